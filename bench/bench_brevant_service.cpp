// Reading reply rows and running a request, each against the bare Qt work
// it stands on, measured side by side in one run:
// - rows: ReplyDocument::parse and the rows against a bare QXmlStreamReader
//   pass over the same bytes (goal: within 1.5x), for a long list and for
//   the hostile shapes a reply may take (a very wide row, rows nested in
//   rows, thousands of result sets, a DTD with entities), which must stay
//   linear in the reply;
// - a request: BrevantService::execute against a bare post plus a bare
//   reader pass over the same reply (goal: within 1.1x). The fake back end
//   answers from its own thread, so its work is charged to neither side.
// Each benchmark is repeated; the ratios printed at the end compare the
// least time of the repetitions, the one least disturbed by other work.
#include "fake_backend.h"
#include "ratio_reporter.h"
#include "server_thread.h"
#include "task_runner.h"

#include "services/brevant_service.h"
#include "services/reply_document.h"
#include "services/xml_request_writer.h"
#include "support/brevant_config.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>

namespace {

constexpr int _repetitions = 15;

Row _customer(int i)
{
    return Row{
        {QStringLiteral("Entidade"), QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'))},
        {QStringLiteral("Nome"), QStringLiteral("Cliente número %1, Lda.").arg(i)},
        {QStringLiteral("Contribuinte"), QString::number(500000000 + i)},
        {QStringLiteral("Morada"), QStringLiteral("Rua das Flores, %1").arg(i % 300)},
        {QStringLiteral("Localidade"), QStringLiteral("Lisboa")},
        {QStringLiteral("Codigo_Postal"), QStringLiteral("1000-%1").arg(i % 1000, 3, 10, QLatin1Char('0'))},
        {QStringLiteral("Telefone"), QString::number(210000000 + i)},
        {QStringLiteral("Email"), QStringLiteral("cliente%1@exemplo.pt").arg(i)},
        {QStringLiteral("Saldo"), QStringLiteral("%1.%2").arg(i % 5000).arg(i % 100, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("Activo"), QStringLiteral("1")},
    };
}

QByteArray _customers(int count)
{
    RowList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(_customer(i));
    return FakeBackend::rows(rows);
}

// One row with 80,000 distinct children.
QByteArray _wideRow()
{
    QString xml = QStringLiteral("<Empresa>");
    for (int i = 0; i < 80000; ++i)
        xml += QStringLiteral("<Campo%1>v</Campo%1>").arg(i);
    return FakeBackend::envelope(xml + QStringLiteral("</Empresa>"));
}

// 12,000 rows of the same name, each inside a child of the one before.
QByteArray _nestedRows()
{
    QString xml;
    for (int i = 0; i < 12000; ++i)
        xml += QStringLiteral("<Empresa><A>v%1 ").arg(i % 10);
    for (int i = 0; i < 12000; ++i)
        xml += QStringLiteral("</A></Empresa>");
    return FakeBackend::envelope(xml);
}

// 16,000 result sets of distinct names, one small row each.
QByteArray _manySets()
{
    QString xml;
    for (int i = 0; i < 16000; ++i)
        xml += QStringLiteral("<Empresa%1><C>%1</C></Empresa%1>").arg(i);
    return FakeBackend::envelope(xml);
}

// One 4,000-character entity referenced 100,000 times (about 300 KB).
QByteArray _entityExpansion()
{
    QByteArray body = "<?xml version=\"1.0\"?><!DOCTYPE Envelope [<!ENTITY e \"" + QByteArray(4000, 'x')
        + "\">]><Envelope><Body><Empresa><A>";
    body += QByteArray("&e;").repeated(100000);
    return body + "</A></Empresa></Body></Envelope>";
}

void _bareReaderPass(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    qsizetype elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    benchmark::DoNotOptimize(elements);
}

// The rows of every result set, as the client reads an action reply.
void _rows(const QByteArray &bytes)
{
    const std::optional<ReplyDocument> document = ReplyDocument::parse(bytes);
    qsizetype rows = 0;
    if (document) {
        for (const QString &name : document->resultSetNames())
            rows += BrevantService::rows(*document, name).size();
    }
    benchmark::DoNotOptimize(rows);
}

// Times `read` over the reply `bytesOf` gives, as "<kind>/<shape>".
void _registerReading(const std::string &name, std::function<const QByteArray &()> bytesOf,
                      void (*read)(const QByteArray &))
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [bytesOf, read](benchmark::State &state) {
                                     const QByteArray &reply = bytesOf();
                                     for (auto _ : state)
                                         read(reply);
                                     state.SetBytesProcessed(state.iterations() * reply.size());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(_repetitions)
        ->ComputeStatistics("min", RatioReporter::minimum)
        ->ReportAggregatesOnly(true);
}

void _registerReplyShape(const std::string &name, std::function<QByteArray()> make, bool barePass)
{
    auto bytes = std::make_shared<QByteArray>();
    auto bytesOf = [bytes, make]() -> const QByteArray & {
        if (bytes->isEmpty())
            *bytes = make();
        return *bytes;
    };
    if (barePass)
        _registerReading("BareReaderPass/" + name, bytesOf, _bareReaderPass);
    _registerReading("Rows/" + name, bytesOf, _rows);
}

// A page of a list, as a module load brings it.
const QByteArray &_pageReply()
{
    static const QByteArray reply = _customers(50);
    return reply;
}

BenchServerThread *_serverThread = nullptr; // made in main, ended before the application

BenchServerThread &_server()
{
    return *_serverThread;
}

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1")};

void BM_Execute(benchmark::State &state)
{
    auto service = BrevantService::create({.api = _server().url().toString()});
    for (auto _ : state) {
        auto outcome = TestSupport::run(service->execute(_session, QStringLiteral("Document.Query")));
        if (!outcome.ok() || outcome.value->size() != 50)
            state.SkipWithError("execute failed");
    }
}

// The floor a request cannot go under: the same envelope posted, the whole
// reply read, and one reader pass over it.
void BM_BarePostAndRead(benchmark::State &state)
{
    QNetworkAccessManager manager;
    XmlRequestWriter body;
    body.element(u"Session", _session.sessao).start(u"job").start(u"xml", {{u"xmlns", u""}, {u"ComId", u"1-1"}});
    body.element(u"Action", u"Document.Query")
        .element(u"Version", u"1.0")
        .element(u"Query", u"")
        .element(u"Page", u"0");
    body.end().end();
    const QByteArray envelope = XmlRequestWriter::soapEnvelope(u"BV", BrevantConfig::serviceNamespace(), body);
    QNetworkRequest request(_server().url());
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    request.setRawHeader("SOAPAction", (BrevantConfig::serviceNamespace() + QStringLiteral("BV")).toUtf8());
    for (auto _ : state) {
        QNetworkReply *reply = manager.post(request, envelope);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray bytes = reply->readAll();
        if (bytes.size() != _pageReply().size())
            state.SkipWithError("bare post failed");
        _bareReaderPass(bytes);
        reply->deleteLater();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchServerThread server(_pageReply());
    _serverThread = &server;

    _registerReplyShape(
        "page_50_rows", [] { return _pageReply(); }, true);
    _registerReplyShape(
        "list_20000_rows", [] { return _customers(20000); }, true);
    _registerReplyShape("wide_row_80000_children", _wideRow, true);
    _registerReplyShape("nested_rows_12000", _nestedRows, true);
    _registerReplyShape("result_sets_16000", _manySets, true);
    // A bare reader expands the entities itself, for many seconds: only the
    // client's refusal is timed.
    _registerReplyShape("dtd_entities", _entityExpansion, false);
    using Request = std::pair<const char *, void (*)(benchmark::State &)>;
    for (const auto &[name, request] :
         {Request{"BarePostAndRead", BM_BarePostAndRead}, Request{"Execute", BM_Execute}}) {
        benchmark::RegisterBenchmark(name, request)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(1.0)
            ->Repetitions(_repetitions)
            ->ComputeStatistics("min", RatioReporter::minimum)
            ->ReportAggregatesOnly(true);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string shape :
         {"page_50_rows", "list_20000_rows", "wide_row_80000_children", "nested_rows_12000", "result_sets_16000"})
        reporter.printRatio(("Rows/" + shape).c_str(), ("BareReaderPass/" + shape).c_str(), 1.5);
    reporter.printRatio("Execute", "BarePostAndRead", 1.1);
    benchmark::Shutdown();
    return 0;
}
