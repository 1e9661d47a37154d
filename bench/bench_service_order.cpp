// The service order on a loaded sheet: printing it (from the print asked
// to the PDF's bytes handed on: the sheet pictured at ratio 2 and written as
// one A4 page) against a 300 ms budget, and one move of a drag across the
// nine dots of the unlock pattern (from the move event to its repaint, the
// value set back as the form does) against one 16 ms frame. Each verdict
// prints min / median / max over at least 15 samples; --paired-only skips
// the Google Benchmark runs before them.
#include "fake_backend.h"
#include "paired.h"
#include "screens/repairs/service_order_controller.h"
#include "screens/repairs/service_order_pattern.h"
#include "screens/repairs/service_order_screen.h"
#include "services/client/brevant_service.h"
#include "task_runner.h"
#include "widgets/document_preview/pdf_bytes_preview.h"
#include "offscreen.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

struct Sheet {
    FakeBackend backend;
    ServiceOrderScreen *screen = nullptr;
    qsizetype printed = 0;

    Sheet()
    {
        backend.listenTrusted();
        backend.setReply("FERV/Order.Read",
                         FakeBackend::ok(FakeBackend::rows({Row{{"Reparacao", "1001"},
                                                                {"Fechado", "0"},
                                                                {"NumeroOrdem", "1001"},
                                                                {"Nome", "Maria Fernandes"},
                                                                {"Morada", "Rua da Sofia 12, Coimbra"},
                                                                {"DescricaoCliente", "Ecrã partido após queda"},
                                                                {"PadraoDesbloqueio", "1-2-3-5-7-8-9"}}})));
        setPdfBytesHandler([this](QWidget *, QByteArray pdf, QString) -> QCoro::Task<> {
            printed += pdf.size();
            co_return;
        });
        const BrevantSession session{"s", "1", "Loja do Centro", "ana"};
        screen = new ServiceOrderScreen(BrevantService::create({.api = backend.url().toString()}), session, "1001", "",
                                        true, {});
        screen->resize(1000, 1300);
        screen->show();
        screen->start();
        while (screen->controller()->loading())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

Sheet &_sheet()
{
    static Sheet sheet;
    return sheet;
}

void _print()
{
    Sheet &sheet = _sheet();
    const qsizetype before = sheet.printed;
    TestSupport::run(sheet.screen->print());
    if (sheet.printed == before)
        Paired::failed() = true;
}

void BM_PrintSheet(benchmark::State &state)
{
    for (auto _ : state)
        _print();
    if (Paired::failed())
        state.SkipWithError("nothing printed");
}

void _move(QWidget *grid, QPointF at)
{
    QMouseEvent event(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid, &event);
}

// Across the nine dots and back, one point of the path per move, the
// pattern cleared whenever it is full.
struct PatternDrag {
    ServiceOrderPattern *grid = [] {
        auto *pattern = new ServiceOrderPattern;
        // As the form does: the control keeps no pattern, the value comes back.
        QObject::connect(pattern, &ServiceOrderPattern::changeRequested, pattern,
                         [pattern](const QString &value) { pattern->setValue(value); });
        pattern->show();
        QApplication::processEvents();
        return pattern;
    }();
    QList<QPointF> path = [] {
        QList<QPointF> points;
        for (int dot = 1; dot <= 9; ++dot) {
            const QPointF centre = ServiceOrderPattern::centre(dot);
            points << centre - QPointF(6, 0) << centre << centre + QPointF(6, 0);
        }
        return points;
    }();
    int step = 0;

    ~PatternDrag() { delete grid; }

    void operator()()
    {
        if (step % path.size() == 0)
            grid->setValue(QString());
        _move(grid, path.at(step % path.size()));
        QApplication::processEvents();
        ++step;
    }
};

void BM_PatternDragMove(benchmark::State &state)
{
    PatternDrag drag;
    for (auto _ : state)
        drag();
}

} // namespace

BENCHMARK(BM_PrintSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PatternDragMove)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired) {
        Paired::perCall("Service order printed, up to its PDF", _print, 0.300, Paired::Clock::wall,
                        Paired::defaultPairs, 0.0);
        auto drag = std::make_shared<PatternDrag>();
        Paired::perCall("Unlock pattern drag move, up to its paint", [drag] { (*drag)(); }, 0.016);
    }
    benchmark::Shutdown();
    return 0;
}
