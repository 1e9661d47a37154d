// Dragging a card across a board of 500 cards: one drag-move step, from the
// move event to its paint (the picture follows the pointer, the column under
// it is checked and highlighted or not), against the 16 ms of one frame at
// 60 Hz, over at least 15 samples (min / median / max printed with the
// verdict); --paired-only skips the Google Benchmark run before it.
#include "fake_backend.h"
#include "paired.h"
#include "screens/kanban/kanban_board_view.h"
#include "screens/kanban/kanban_screen_controller.h"
#include "services/client/brevant_service.h"
#include "task_runner.h"
#include "offscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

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

Board &_sharedBoard()
{
    static Board board;
    return board;
}

// One move over the next column, up to its paint.
struct DragStep {
    Board &board = _sharedBoard();
    QList<KanbanColumnWidget *> columns = board.view->columns();
    int step = 0;

    void operator()()
    {
        KanbanColumnWidget *over = columns.at(step % columns.size());
        _move(board.tile, over->mapToGlobal(QPoint(over->width() / 2, 100 + step % 200)));
        // The frame is only done once the moved picture and the highlight are painted.
        QApplication::processEvents();
        ++step;
    }
};

void BM_DragMove(benchmark::State &state)
{
    DragStep step;
    for (auto _ : state)
        step();
}

} // namespace

BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired) {
        if (!_sharedBoard().view->dragged()) {
            std::printf("PERCALL Drag move over 500 cards FAILED (no drag began)\n");
            return 1;
        }
        auto step = std::make_shared<DragStep>();
        Paired::perCall("Drag move over 500 cards, up to its paint", [step] { (*step)(); }, 0.016);
    }
    benchmark::Shutdown();
    return 0;
}
