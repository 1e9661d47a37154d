// Dragging a card across a board of 500 cards: the time of one drag-move
// step (the picture follows the pointer, the column under it is checked and
// highlighted or not) against the 16 ms of one frame at 60 Hz. Prints the
// ratio; the target is within 1x.
#include "fake_backend.h"
#include "ratio_reporter.h"
#include "screens/kanban/kanban_board_view.h"
#include "screens/kanban/kanban_screen_controller.h"
#include "services/client/brevant_service.h"
#include "task_runner.h"
#include "offscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <chrono>
#include <thread>

namespace {

QString _board()
{
    QStringList columns;
    for (int c = 0; c < 5; ++c) {
        QStringList cards;
        for (int i = 0; i < 100; ++i)
            cards.append(QStringLiteral("{id: 'K-%1-%2', label: 'Cartão %2', description: 'Rever a montra e o stock', "
                                        "color: 'Teal', priority: 'High', progress: %3, start_date: '2026-05-04'}")
                             .arg(c)
                             .arg(i)
                             .arg(i % 101));
        columns.append(QStringLiteral("{id: '%1', title: 'Coluna %1', max: 100, dragTo: ['0','1','2','3','4'], item: [%2]}")
                           .arg(c)
                           .arg(cards.join(u',')));
    }
    return u'[' + columns.join(u',') + u']';
}

void _move(QWidget *tile, QPoint global)
{
    QMouseEvent event(QEvent::MouseMove, tile->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(tile, &event);
}

struct Board {
    FakeBackend backend;
    KanbanScreenController *controller = nullptr;
    KanbanBoardView *view = nullptr;
    QWidget *tile = nullptr;

    Board()
    {
        backend.listenTrusted();
        backend.setReply("Kanban.Lookup", FakeBackend::ok(FakeBackend::rows({{{"Kind", "Template"}, {"Code", "T1"}}})));
        backend.setReply("Kanban.Query", FakeBackend::ok(FakeBackend::rows({{{"Payload", _board()}}})));
        const BrevantSession session{"s", "1", "Loja", "ana"};
        controller = new KanbanScreenController(BrevantService::create({.api = backend.url().toString()}), session);
        TestSupport::run(controller->prepare());
        view = new KanbanBoardView(controller);
        view->resize(1800, 1000);
        view->show();
        view->rebuild();
        QApplication::processEvents();
        auto *first = view->columns().first();
        tile = first->tiles().first();
        QMouseEvent press(QEvent::MouseButtonPress, tile->rect().center(), tile->mapToGlobal(tile->rect().center()),
                          Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(tile, &press);
        QElapsedTimer held;
        held.start();
        while (!view->dragged() && held.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

void BM_DragMove(benchmark::State &state)
{
    static Board board;
    const QList<KanbanColumnWidget *> columns = board.view->columns();
    int step = 0;
    for (auto _ : state) {
        KanbanColumnWidget *over = columns.at(step % columns.size());
        _move(board.tile, over->mapToGlobal(QPoint(over->width() / 2, 100 + step % 200)));
        // The frame is only done once the moved picture and the highlight are painted.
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

BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("min", RatioReporter::minimum);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3)->ComputeStatistics("min", RatioReporter::minimum);

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_DragMove", "BM_Frame", 1.0);
    benchmark::Shutdown();
    return 0;
}
