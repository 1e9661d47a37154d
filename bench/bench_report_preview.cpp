// A 40-page report of about 3 MB from the local report server, shown in the
// preview until its first page is drawn, against a bare Qt PDF load and
// first-page render of the same bytes already in memory. Goal: within 2x.
// The preview side counts the viewer's build and first show, the download
// over HTTPS (on the connection an earlier print left open, as a second
// print finds it), the load and the first page; the bare side only the load
// and the first page. Both draw the first page once, the same call at the
// same size (the viewer's own paint comes after the clock stops, on its
// next turn of the event loop). The report server runs on a thread of its
// own in this process, so on a loaded machine it waits for a core like the
// preview's own thread, which reads and decrypts the download. The two are
// run in pairs, one after the other, and the ratio of each pair is kept, so
// that load on the machine touches both sides alike; min, median and max of
// the ratios are printed, with the preview's median time split into its
// phases.
#include "paired.h"
#include "server_thread.h"

#include "services/print/document_print.h"
#include "widgets/document_preview/document_pdf_view.h"
#include "offscreen.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int pages = 40;
const QSize firstPageSize(794, 1123); // A4 at 96 dpi

// Runs the event loop until `done` holds, checked after each `signal` of
// `sender`. The loop sleeps between events, as the program's does: a
// polling wait would take a core from the download's own threads.
template<typename Sender, typename Signal>
bool _waitFor(const Sender *sender, Signal signal, const std::function<bool()> &done, int limitMs = 60000)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Each page carries text and a noisy picture, which does not compress, so
// the file reaches the size of a real scanned-in report.
QByteArray _report()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QRandomGenerator random(37);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(50, 60), QStringLiteral("Extrato de conta corrente, página %1").arg(page + 1));
        QImage noise(270, 235, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random.generate();
        }
        painter.drawImage(QRectF(50, 80, 450, 390), noise);
    }
    painter.end();
    return bytes;
}

QUrl _reportUrl(const QUrl &server)
{
    return documentPrintUri(Row{{"Servidor", QStringLiteral("127.0.0.1:%1/rel/doc.aspx").arg(server.port())},
                                {"Relatorio", "CC"},
                                {"Empresa", "1"},
                                {"Documento", "42"},
                                {"Tipo_Documento", "FT"},
                                {"Pais", "PT"},
                                {"Sessao", "S-1"}});
}

// Where the preview's time goes, per run: the view built and shown, the
// report downloaded and loaded, the first page drawn.
struct Phases {
    std::vector<double> shown;
    std::vector<double> loaded;
    std::vector<double> drawn;
};

double _ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The preview: download, load, first page drawn.
double _preview(const QUrl &url, Phases *phases = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    DocumentPdfView view(url);
    view.resize(900, 1000);
    view.show();
    const double shown = _ms(timer);
    if (!_waitFor(&view, &DocumentPdfView::stateChanged,
                  [&view] { return view.state() == DocumentPdfView::State::shown
                                || view.state() == DocumentPdfView::State::failed; })
        || view.state() != DocumentPdfView::State::shown)
        qFatal("the report was not shown");
    const double loaded = _ms(timer);
    const QImage first = view.document()->render(0, firstPageSize);
    benchmark::DoNotOptimize(first.constBits());
    const double drawn = _ms(timer);
    if (phases) {
        phases->shown.push_back(shown);
        phases->loaded.push_back(loaded - shown);
        phases->drawn.push_back(drawn - loaded);
    }
    return drawn;
}

// The same bytes already in memory, straight into Qt PDF.
double _bare(const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (!_waitFor(&document, &QPdfDocument::statusChanged,
                  [&document] { return document.status() == QPdfDocument::Status::Ready
                                    || document.status() == QPdfDocument::Status::Error; })
        || document.pageCount() != pages)
        qFatal("the report did not load");
    const QImage first = document.render(0, firstPageSize);
    benchmark::DoNotOptimize(first.constBits());
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const QByteArray bytes = _report();
    BenchServerThread server(bytes, BenchServerThread::Transport::TrustedHttps);
    const QUrl url = _reportUrl(server.url());
    std::printf("report: %d pages, %.2f MB\n", pages, double(bytes.size()) / (1024.0 * 1024.0));

    // Warm both roads once (TLS session, fonts, the PDF library).
    _preview(url);
    _bare(bytes);
    std::vector<double> ratios;
    std::vector<double> previews;
    std::vector<double> bares;
    Phases phases;
    for (int pair = 0; pair < Paired::defaultPairs; ++pair) {
        const double preview = _preview(url, &phases);
        const double bare = _bare(bytes);
        previews.push_back(preview);
        bares.push_back(bare);
        ratios.push_back(preview / bare);
    }
    std::printf("preview (download, load, first page): median %.1f ms\n", Paired::spread(previews).median);
    std::printf("  of which: view built and shown %.1f ms, download and load %.1f ms, first page %.1f ms\n",
                Paired::spread(phases.shown).median, Paired::spread(phases.loaded).median,
                Paired::spread(phases.drawn).median);
    std::printf("bare Qt PDF load and first page:      median %.1f ms\n", Paired::spread(bares).median);
    const Paired::Spread spread = Paired::spread(ratios);
    std::printf("paired ratio preview / bare over %d pairs: min %.2fx, median %.2fx, max %.2fx (target: within 2.0x) "
                "%s  [load %s]\n",
                Paired::defaultPairs, spread.min, spread.median, spread.max, spread.median <= 2.0 ? "ok" : "OVER",
                qPrintable(Paired::load()));
    return 0;
}
