// Loading the touch point of sale's button layout of 20,000 articles (the
// size that users of other point-of-sale systems report as slow), against a
// bare QXmlStreamReader pass over the same replies. Both replies come in the
// server's shape: the layout as FOR XML pieces in XML_ cells, the catalogue
// as rows, each data set escaped inside MobResult. Half the articles name
// their image in the layout, the other half take it from the catalogue.
//
// BM_ReadLayout reads both replies into the repository's lists (categories,
// articles with their https image addresses); BM_BareLayout is the least any
// reader does: a pass that takes the result's text, a pass over the data set
// in it, and for the layout a pass over the joined document. BM_LoadLayout
// adds the two requests over loopback HTTPS. BM_ResidentAfterLoad reports
// the process's resident memory once the layout is loaded.
//
// The verdicts pair reading with the bare passes, and loading with its
// floor: the same two requests posted bare on a live connection to the
// fake back end on a thread of its own, then the bare passes (A B A B,
// median of the pairs' ratios; goal: within 2x for both); --paired-only
// skips the Google Benchmark runs before them.
#include "bare_xml.h"
#include "fake_backend.h"
#include "paired.h"
#include "server_thread.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "pos/services/tickets/classic_pos_repository.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int _articles = 20000;
constexpr int _families = 100;

QString _layoutXml()
{
    QString xml = QStringLiteral("<Familias>");
    xml.reserve(_articles * 130);
    const int perFamily = _articles / _families;
    for (int f = 0; f < _families; ++f) {
        xml += QStringLiteral("<Codigo_Familia Codigo=\"F%1\" Descricao=\"Família %1 &amp; companhia\">").arg(f);
        for (int i = 0; i < perFamily; ++i) {
            const int n = f * perFamily + i;
            const QString image = n % 2 ? QString() : QStringLiteral("imagens\\artigos\\art%1.png").arg(n);
            xml += QStringLiteral("<Produto Codigo_Produto=\"ART%1\" Descricao_Produto=\"Artigo número %1\" "
                                  "Imagem=\"%2\"/>")
                       .arg(n, 6, 10, QLatin1Char('0'))
                       .arg(image);
        }
        xml += QStringLiteral("</Codigo_Familia>");
    }
    return xml + QStringLiteral("</Familias>");
}

struct Replies {
    QString layout;
    QString catalogue;
};

const Replies &_replies()
{
    static const Replies replies = [] {
        const QString layout = _layoutXml();
        RowList cells;
        for (qsizetype at = 0; at < layout.size(); at += 2033)
            cells.append(Row{{QStringLiteral("XML_F52E2B61-18A1-11d1-B105-00805F49916B"), layout.mid(at, 2033)}});
        RowList rows;
        rows.reserve(_articles);
        for (int n = 0; n < _articles; ++n) {
            rows.append(Row{
                {QStringLiteral("Referencia"), QStringLiteral("ART%1").arg(n, 6, 10, QLatin1Char('0'))},
                {QStringLiteral("Descricao"), QStringLiteral("Artigo número %1").arg(n)},
                {QStringLiteral("Preco_Venda"),
                 QStringLiteral("%1,%2").arg(n % 90 + 1).arg(n % 100, 2, 10, QLatin1Char('0'))},
                {QStringLiteral("Unidade"), QStringLiteral("UN")},
                {QStringLiteral("Familia"), QStringLiteral("F%1").arg(n / (_articles / _families))},
                {QStringLiteral("Taxa_Iva"), QStringLiteral("23")},
                {QStringLiteral("Stock"), QStringLiteral("1")},
                {QStringLiteral("Existencias"), QString::number(n % 300)},
                {QStringLiteral("Imagem"), QStringLiteral("/imagens/artigos/art%1.png").arg(n)},
            });
        }
        return Replies{QString::fromUtf8(FakeBackend::mobRows(cells)), QString::fromUtf8(FakeBackend::mobRows(rows))};
    }();
    return replies;
}

GlobalData _session(const QString &apiUrl = {})
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"),
                       .caminho = QStringLiteral("https://img.example/pos/"),
                       .apiUrl = apiUrl});
}

// The least any reader does with both replies.
void _bareLayout(const Replies &replies)
{
    // Layout: result, data set (joining the cells), document.
    QXmlStreamReader cells(BareXml::mobResult(replies.layout));
    cells.setNamespaceProcessing(false);
    QString document;
    while (!cells.atEnd()) {
        if (cells.readNext() == QXmlStreamReader::Characters)
            document += cells.text();
    }
    QXmlStreamReader layout(document);
    layout.setNamespaceProcessing(false);
    benchmark::DoNotOptimize(BareXml::walk(layout));
    // Catalogue: result, data set.
    QXmlStreamReader catalogue(BareXml::mobResult(replies.catalogue));
    catalogue.setNamespaceProcessing(false);
    benchmark::DoNotOptimize(BareXml::walk(catalogue));
}

void BM_BareLayout(benchmark::State &state)
{
    const Replies &replies = _replies();
    for (auto _ : state)
        _bareLayout(replies);
    state.SetBytesProcessed(state.iterations() * (replies.layout.size() + replies.catalogue.size()) * 2);
}

void BM_ReadLayout(benchmark::State &state)
{
    const Replies &replies = _replies();
    ClassicPosRepository repository(_session());
    for (auto _ : state) {
        repository.applyLayout(replies.layout, replies.catalogue);
        if (repository.allArticles().size() != _articles || !repository.allArticles().last().image)
            state.SkipWithError("wrong layout");
    }
    state.counters["replies_MiB"] = double(replies.layout.toUtf8().size() + replies.catalogue.toUtf8().size())
        / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * (replies.layout.size() + replies.catalogue.size()) * 2);
}

void BM_LoadLayout(benchmark::State &state)
{
    FakeBackend backend;
    if (!backend.listenTrusted()) {
        state.SkipWithError("no server");
        return;
    }
    backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(_replies().layout.toUtf8()));
    backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(_replies().catalogue.toUtf8()));
    ClassicPosRepository repository(_session(backend.url().toString()));
    for (auto _ : state) {
        if (!TestSupport::run(repository.loadLayout()).ok() || repository.allArticles().size() != _articles)
            state.SkipWithError("load failed");
    }
}

// Loading against its floor. The requests the repository sends are taken
// from one load against a recording server, then posted as they were.
void _loadVerdict()
{
    const Replies &replies = _replies();
    const auto configure = [&replies](FakeBackend &backend) {
        backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(replies.layout.toUtf8()));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(replies.catalogue.toUtf8()));
    };
    QList<FakeBackend::Request> sent;
    {
        FakeBackend recorder;
        if (!recorder.listenTrusted())
            return;
        configure(recorder);
        ClassicPosRepository repository(_session(recorder.url().toString()));
        if (!TestSupport::run(repository.loadLayout()).ok())
            return;
        sent = recorder.requests();
    }
    BenchServerThread server({}, BenchServerThread::Transport::TrustedHttps, {}, configure);
    auto repository = std::make_shared<ClassicPosRepository>(_session(server.url().toString()));
    auto manager = std::make_shared<QNetworkAccessManager>();
    const QUrl url = server.url();
    Paired::ratio(
        "LoadLayout over HTTPS vs bare posts and passes",
        [repository] {
            if (!TestSupport::run(repository->loadLayout()).ok() || repository->allArticles().size() != _articles)
                Paired::failed() = true;
        },
        [manager, url, sent, &replies] {
            for (const FakeBackend::Request &request : sent) {
                QNetworkRequest bare(url);
                for (const auto &[name, value] : request.headers) {
                    if (name.compare("content-type", Qt::CaseInsensitive) == 0
                        || name.compare("soapaction", Qt::CaseInsensitive) == 0)
                        bare.setRawHeader(name, value);
                }
                QNetworkReply *reply = manager->post(bare, request.body);
                QEventLoop loop;
                QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
                benchmark::DoNotOptimize(reply->readAll().size());
                reply->deleteLater();
            }
            _bareLayout(replies);
        },
        2.0);
}

// Bytes the allocator has handed out and not had back.
double _heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double _residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The replies are built first, so the difference is the loaded lists and
// whatever the reading left behind.
void BM_ResidentAfterLoad(benchmark::State &state)
{
    const Replies &replies = _replies();
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double before = _residentMiB();
        const double heapBefore = _heapMiB();
        state.ResumeTiming();
        auto repository = std::make_unique<ClassicPosRepository>(_session());
        repository->applyLayout(replies.layout, replies.catalogue);
        state.PauseTiming();
        malloc_trim(0);
        const double after = _residentMiB();
        state.counters["resident_MiB"] = after;
        state.counters["resident_growth_MiB"] = after - before;
        state.counters["lists_heap_MiB"] = _heapMiB() - heapBefore;
        repository.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_BareLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLayout)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ResidentAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired) {
        const Replies &replies = _replies();
        auto repository = std::make_shared<ClassicPosRepository>(_session());
        Paired::ratio(
            "ReadLayout vs bare passes",
            [repository, &replies] { repository->applyLayout(replies.layout, replies.catalogue); },
            [&replies] { _bareLayout(replies); }, 2.0);
        _loadVerdict();
    }
    benchmark::Shutdown();
    return 0;
}
