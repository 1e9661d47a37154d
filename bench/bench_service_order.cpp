// The service order on a loaded sheet: printing it (the sheet pictured at
// ratio 2 and written as one A4 page) against a 300 ms budget, and one move
// of a drag across the nine dots of the unlock pattern (handled, the value
// set back as the form does, and repainted) against one 16 ms frame.
#include "fake_backend.h"
#include "ratio_reporter.h"
#include "screens/repairs/service_order_controller.h"
#include "screens/repairs/service_order_pattern.h"
#include "screens/repairs/service_order_screen.h"
#include "services/client/brevant_service.h"
#include "task_runner.h"
#include "widgets/document_preview/pdf_bytes_preview.h"
#include "offscreen.h"

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <thread>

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

void BM_PrintSheet(benchmark::State &state)
{
    static Sheet sheet;
    for (auto _ : state)
        TestSupport::run(sheet.screen->print());
    if (sheet.printed == 0)
        state.SkipWithError("nothing printed");
}

void BM_PrintBudget(benchmark::State &state)
{
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void _move(QWidget *grid, QPointF at)
{
    QMouseEvent event(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid, &event);
}

void BM_PatternDragMove(benchmark::State &state)
{
    static ServiceOrderPattern *grid = [] {
        auto *pattern = new ServiceOrderPattern;
        // As the form does: the control keeps no pattern, the value comes back.
        QObject::connect(pattern, &ServiceOrderPattern::changeRequested, pattern,
                         [pattern](const QString &value) { pattern->setValue(value); });
        pattern->show();
        QApplication::processEvents();
        return pattern;
    }();
    // Across the nine dots and back, one point of the path per move, the
    // pattern cleared whenever it is full.
    QList<QPointF> path;
    for (int dot = 1; dot <= 9; ++dot) {
        const QPointF centre = ServiceOrderPattern::centre(dot);
        path << centre - QPointF(6, 0) << centre << centre + QPointF(6, 0);
    }
    int step = 0;
    for (auto _ : state) {
        if (step % path.size() == 0)
            grid->setValue(QString());
        _move(grid, path.at(step % path.size()));
        QApplication::processEvents();
        ++step;
    }
}

void BM_Frame(benchmark::State &state)
{
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
}

} // namespace

BENCHMARK(BM_PrintSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5)->ComputeStatistics("min", RatioReporter::minimum);
BENCHMARK(BM_PrintBudget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ComputeStatistics("min", RatioReporter::minimum);
BENCHMARK(BM_PatternDragMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("min", RatioReporter::minimum);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3)->ComputeStatistics("min", RatioReporter::minimum);

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_PrintSheet", "BM_PrintBudget", 1.0);
    reporter.printRatio("BM_PatternDragMove", "BM_Frame", 1.0);
    benchmark::Shutdown();
    return 0;
}
