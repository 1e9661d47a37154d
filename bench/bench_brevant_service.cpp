// Reading reply rows and running a request, each against the bare Qt work
// it stands on. Prints the ratios at the end (targets: rows within 2x of a
// bare reader pass, execute within 1.3x of a bare post).
#include "fake_backend.h"
#include "ratio_reporter.h"
#include "task_runner.h"

#include "services/brevant_service.h"
#include "services/reply_document.h"
#include "services/xml_request_writer.h"
#include "support/brevant_config.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

namespace {

QByteArray _bigReply()
{
    RowList rows;
    rows.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        rows.append(Row{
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
        });
    }
    return FakeBackend::rows(rows);
}

const QByteArray &_reply()
{
    static const QByteArray reply = _bigReply();
    return reply;
}

// Both sides start from the reply's bytes: the client decodes, checks and
// reads the rows; the bare pass only walks the elements.
void BM_BareReaderPass(benchmark::State &state)
{
    const QByteArray &bytes = _reply();
    for (auto _ : state) {
        QXmlStreamReader reader(bytes);
        reader.setNamespaceProcessing(false);
        qsizetype elements = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        }
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Rows(benchmark::State &state)
{
    const QByteArray &bytes = _reply();
    for (auto _ : state) {
        const std::optional<ReplyDocument> document = ReplyDocument::parse(bytes);
        RowList rows = BrevantService::rows(*document, u"Empresa");
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

struct _Server {
    FakeBackend backend;
    _Server()
    {
        backend.listen();
        backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows(
            {{{QStringLiteral("Codigo"), QStringLiteral("1")}, {QStringLiteral("Nome"), QStringLiteral("Ana")}}})));
    }
};

_Server &_server()
{
    static _Server server;
    return server;
}

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1")};

void BM_Execute(benchmark::State &state)
{
    auto service = BrevantService::create({.api = _server().backend.url().toString()});
    for (auto _ : state) {
        auto outcome = TestSupport::run(service->execute(_session, QStringLiteral("Document.Query")));
        if (!outcome.ok())
            state.SkipWithError("execute failed");
    }
}

void BM_BarePost(benchmark::State &state)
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
    QNetworkRequest request(_server().backend.url());
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    request.setRawHeader("SOAPAction", (BrevantConfig::serviceNamespace() + QStringLiteral("BV")).toUtf8());
    for (auto _ : state) {
        QNetworkReply *reply = manager.post(request, envelope);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}

BENCHMARK(BM_BareReaderPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePost)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Execute)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, {{"BM_Rows", "BM_BareReaderPass", 2.0}, {"BM_Execute", "BM_BarePost", 1.3}});
}
