// Reading reply rows and running a request, each against the bare Qt work
// it stands on, measured pair by pair (A B A B, median of the pairs'
// ratios, min and max beside it):
// - rows: ReplyDocument::parse and the rows against a bare QXmlStreamReader
//   pass over the same bytes (goal: within 1.5x), for lists of 50 to 100,000
//   rows and for the hostile shapes a reply may take (very wide rows, rows
//   nested in rows, thousands of result sets, a DTD with entities); the cost
//   per byte must stay flat from 1,000 to 100,000 rows and from 20,000 to
//   80,000 children;
// - a request: BrevantService::execute against the bare Qt work a request
//   that hands back rows stands on (goal: within 1.1x): its envelope
//   written, posted, the whole reply read, and one reader pass that keeps
//   every field's text and name, over HTTPS to the fake back end in a
//   process of its own (this program again, with --serve), so its work is
//   charged to neither side. Printed beside it: that floor against a bare
//   post and a pass that keeps nothing (what making rows costs any client,
//   most of a 1.1x allowance on a short list), and the bare side against
//   itself (the spread the loopback gives such a verdict).
// The Google Benchmark runs before the verdicts give each side's own
// figures; --paired-only skips them.
#include "fake_backend.h"
#include "paired.h"
#include "server_process.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/reply_document.h"
#include "services/client/xml_request_writer.h"
#include "support/brevant_config.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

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

// One row with `children` distinct children.
QByteArray _wideRow(int children)
{
    QString xml = QStringLiteral("<Empresa>");
    for (int i = 0; i < children; ++i)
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

// One reader pass, fed as the fastest bare reader is: a short reply whole,
// a longer one through a device, a few kilobytes decoded at a time. Given a
// whole long byte array the reader first decodes all of it into one text,
// twice the reply's size, and then costs more per byte the longer the reply
// (1.8x at 100,000 rows against 1,000): that is no floor.
void _feed(QXmlStreamReader &reader, QBuffer &device, const QByteArray &bytes)
{
    reader.setNamespaceProcessing(false);
    if (bytes.size() <= 64 * 1024) {
        reader.addData(bytes);
    } else {
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        reader.setDevice(&device);
    }
}

void _bareReaderPass(const QByteArray &bytes)
{
    QXmlStreamReader reader;
    QBuffer device;
    _feed(reader, device, bytes);
    qsizetype elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    benchmark::DoNotOptimize(elements);
}

// The least rows a reader pass can leave: every field's text in one store
// with where it ends, and a row's names only where they differ from the row
// before. Returns the rows.
qsizetype _bareRowsPass(const QByteArray &bytes)
{
    QXmlStreamReader reader;
    QBuffer device;
    _feed(reader, device, bytes);
    QString text;
    text.reserve(bytes.size());
    std::vector<qsizetype> ends;
    std::vector<qsizetype> rowStarts;
    std::vector<std::vector<QString>> names; // per row that changed them
    int depth = 0;
    int rowDepth = 0;
    std::size_t field = 0;
    bool rowNamed = false; // the row has a names list of its own
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (!rowDepth && reader.qualifiedName().startsWith(u"Empresa")) {
                rowDepth = depth;
                rowStarts.push_back(qsizetype(ends.size()));
                field = 0;
                rowNamed = false;
            } else if (rowDepth && depth == rowDepth + 1) {
                const QStringView name = reader.qualifiedName();
                if (names.empty() || field >= names.back().size() || names.back()[field] != name) {
                    if (!rowNamed) {
                        // The names so far, once per row that leaves the shape.
                        std::vector<QString> changed;
                        if (!names.empty())
                            changed.assign(names.back().begin(), names.back().begin() + qsizetype(field));
                        names.push_back(std::move(changed));
                        rowNamed = true;
                    }
                    names.back().resize(field);
                    names.back().push_back(name.toString());
                }
            }
            break;
        case QXmlStreamReader::Characters:
            if (rowDepth && depth > rowDepth)
                text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (rowDepth && depth == rowDepth + 1) {
                ends.push_back(text.size());
                ++field;
            } else if (depth == rowDepth) {
                rowDepth = 0;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    benchmark::DoNotOptimize(text.data());
    return reader.hasError() ? -1 : qsizetype(rowStarts.size());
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
        ->Unit(benchmark::kMillisecond);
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

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1")};

// The list sizes a request brings, each under an action of its own.
const std::vector<int> &_listSizes()
{
    static const std::vector<int> sizes{50, 1000, 10000, 100000};
    return sizes;
}

QString _listAction(int rows)
{
    return QStringLiteral("Rows.List%1").arg(rows); // each part of an action starts with a letter
}

// The server side: the lists.
void _serveLists(FakeBackend &backend)
{
    for (const int rows : _listSizes())
        backend.setReply(_listAction(rows), FakeBackend::ok(rows == 50 ? _pageReply() : _customers(rows)));
}

QUrl _serverUrl; // set in main

// One request through the client.
std::function<void()> _execute(std::shared_ptr<BrevantService> service, int rows)
{
    return [service, rows, action = _listAction(rows)] {
        auto outcome = TestSupport::run(service->execute(_session, action));
        if (!outcome.ok() || outcome.value->size() != rows) {
            if (!Paired::failed()) {
                const auto error = outcome.errorAs<BrevantException>();
                std::fprintf(stderr, "execute of %d rows failed: %s\n", rows,
                             error ? error->what() : "no rows");
            }
            Paired::failed() = true;
        }
    };
}

// The envelope a bare client writes for each request: the same elements as
// the client's, through QXmlStreamWriter.
QByteArray _bareEnvelope(const QString &action, qint64 comId)
{
    QByteArray out;
    out.reserve(512);
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(QStringLiteral("soap:Envelope"));
    xml.writeAttribute(QStringLiteral("xmlns:soap"), QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"));
    xml.writeStartElement(QStringLiteral("soap:Body"));
    xml.writeStartElement(QStringLiteral("BV"));
    xml.writeAttribute(QStringLiteral("xmlns"), BrevantConfig::serviceNamespace());
    xml.writeTextElement(QStringLiteral("Session"), _session.sessao);
    xml.writeStartElement(QStringLiteral("job"));
    xml.writeStartElement(QStringLiteral("xml"));
    xml.writeAttribute(QStringLiteral("xmlns"), QString());
    xml.writeAttribute(QStringLiteral("ComId"), QStringLiteral("1-%1").arg(comId));
    xml.writeTextElement(QStringLiteral("Action"), action);
    xml.writeTextElement(QStringLiteral("Version"), QStringLiteral("1.0"));
    xml.writeTextElement(QStringLiteral("Query"), QString());
    xml.writeTextElement(QStringLiteral("Page"), QStringLiteral("0"));
    xml.writeEndDocument();
    return out;
}

// What a bare request does with its reply.
enum class BareRead {
    pass, // one reader pass that keeps nothing
    rows, // one reader pass that keeps the rows (_bareRowsPass)
};

// The floor a request cannot go under: its envelope written, posted, the
// whole reply read, and one reader pass over it.
std::function<void()> _barePostAndRead(std::shared_ptr<QNetworkAccessManager> manager, int rows, BareRead read)
{
    QNetworkRequest request(_serverUrl);
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    request.setRawHeader("SOAPAction", (BrevantConfig::serviceNamespace() + QStringLiteral("BV")).toUtf8());
    auto comId = std::make_shared<qint64>(0);
    return [manager, request, rows, read, comId, action = _listAction(rows)] {
        QNetworkReply *reply = manager->post(request, _bareEnvelope(action, ++*comId));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray bytes = reply->readAll();
        if (read == BareRead::rows ? _bareRowsPass(bytes) != rows : bytes.isEmpty()) {
            if (!Paired::failed())
                std::fprintf(stderr, "bare post of %d rows failed\n", rows);
            Paired::failed() = true;
        }
        if (read == BareRead::pass)
            _bareReaderPass(bytes);
        reply->deleteLater();
    };
}

void BM_Execute(benchmark::State &state)
{
    const std::function<void()> request = _execute(BrevantService::create({.api = _serverUrl.toString()}), 50);
    for (auto _ : state)
        request();
}

void BM_BarePostAndRead(benchmark::State &state)
{
    const std::function<void()> request =
        _barePostAndRead(std::make_shared<QNetworkAccessManager>(), 50, BareRead::rows);
    for (auto _ : state)
        request();
}

// The paired verdicts.
void _verdicts(const std::vector<std::pair<std::string, QByteArray>> &shapes)
{
    for (const auto &[name, bytes] : shapes) {
        const QByteArray reply = bytes;
        Paired::ratio(("Rows/" + name + " vs bare pass").c_str(), [reply] { _rows(reply); },
                      [reply] { _bareReaderPass(reply); }, 1.5);
    }
    // Flat cost per byte: the larger reply once against the smaller one as
    // many times as makes the same bytes; the bare pass shows what the
    // reader itself does across the sizes.
    const auto perByte = [](const char *name, const QByteArray &large, const QByteArray &small) {
        const int times = std::max(1, int(large.size() / small.size()));
        const double scale = double(small.size()) * times / double(large.size());
        const auto repeat = [small, times](void (*read)(const QByteArray &)) {
            return [small, times, read] {
                for (int i = 0; i < times; ++i)
                    read(small);
            };
        };
        // The scale evens out the bytes the repeated side reads.
        std::printf("(per byte: %s, the small side reads %.3f of the large side's bytes)\n", name, scale);
        Paired::ratio((std::string("PerByte/") + name).c_str(), [large] { _rows(large); }, repeat(_rows), 1.3);
        Paired::ratio((std::string("PerByte/bare ") + name).c_str(), [large] { _bareReaderPass(large); },
                      repeat(_bareReaderPass), 1.3);
    };
    perByte("list 100000 rows vs 1000", _customers(100000), _customers(1000));
    perByte("wide row 80000 children vs 20000", _wideRow(80000), _wideRow(20000));

    const auto manager = std::make_shared<QNetworkAccessManager>();
    const auto service = BrevantService::create({.api = _serverUrl.toString()});
    for (const int rows : _listSizes()) {
        Paired::ratio(QStringLiteral("Execute/%1 rows vs bare post+read+rows, HTTPS").arg(rows).toUtf8().constData(),
                      _execute(service, rows), _barePostAndRead(manager, rows, BareRead::rows), 1.1, 31, 0.3);
    }
    // What the rows themselves cost a bare request, and the loopback's own
    // spread: the bare side against itself, on two managers, measured as
    // the verdicts above are.
    for (const int rows : {50, 1000}) {
        Paired::ratio(QStringLiteral("Execute/%1 rows, bare with rows vs without").arg(rows).toUtf8().constData(),
                      _barePostAndRead(manager, rows, BareRead::rows), _barePostAndRead(manager, rows, BareRead::pass),
                      0, 31, 0.3);
    }
    const auto other = std::make_shared<QNetworkAccessManager>();
    Paired::ratio("Execute/1000 rows, bare vs bare (the floor's spread)",
                  _barePostAndRead(other, 1000, BareRead::rows), _barePostAndRead(manager, 1000, BareRead::rows), 0,
                  31, 0.3);
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<QString> folder = ServerProcess::serveFolder(argc, argv)) {
        QCoreApplication app(argc, argv);
        return ServerProcess::serve(*folder, _serveLists);
    }
    QCoreApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);

    const ServerProcess::Child server;
    if (server.url().isEmpty()) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }
    _serverUrl = server.url();

    const std::vector<std::pair<std::string, QByteArray>> shapes{
        {"page_50_rows", _pageReply()},
        {"list_1000_rows", _customers(1000)},
        {"list_10000_rows", _customers(10000)},
        {"list_100000_rows", _customers(100000)},
        {"wide_row_20000_children", _wideRow(20000)},
        {"wide_row_80000_children", _wideRow(80000)},
        {"nested_rows_12000", _nestedRows()},
        {"result_sets_16000", _manySets()},
    };
    if (options.detailed) {
        for (const auto &[name, bytes] : shapes) {
            const QByteArray reply = bytes;
            _registerReplyShape(
                name, [reply] { return reply; }, true);
        }
        // A bare reader expands the entities itself, for many seconds: only
        // the client's refusal is timed.
        _registerReplyShape("dtd_entities", _entityExpansion, false);
        using Request = std::pair<const char *, void (*)(benchmark::State &)>;
        for (const auto &[name, request] :
             {Request{"BarePostAndRead", BM_BarePostAndRead}, Request{"Execute", BM_Execute}}) {
            benchmark::RegisterBenchmark(name, request)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
        }
        benchmark::RunSpecifiedBenchmarks();
    }
    if (options.paired)
        _verdicts(shapes);
    benchmark::Shutdown();
    return 0;
}
