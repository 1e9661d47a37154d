// The point of sale's document history with 5,000 documents: each keystroke
// in its search field filters the whole list and the list is drawn anew,
// against the 16 ms of one frame at 60 Hz. The list is read once from the
// fake back end (in a thread of its own); the keystrokes then type and
// erase a document number, a customer and a total in turn, so every call
// filters a different text. The verdict times a keystroke over at least 15
// samples; --paired-only skips the Google Benchmark runs before it.
#include "paired.h"
#include "server_thread.h"

#include "pos/models/global_data.h"
#include "pos/services/reports/pos_history_search.h"
#include "screens/pos/reports/pos_history_controller.h"
#include "screens/pos/reports/pos_history_screen.h"
#include "offscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int _documents = 5000;
constexpr double _frameSeconds = 0.016;

RowList _rows()
{
    const QStringList types{"FS", "FT", "FR", "NC", "VD"};
    const QStringList names{"Maria Fernandes", "Café Avenida, Lda.", "", "Restaurante O Farol", "Ana Lopes"};
    RowList rows;
    for (int i = 0; i < _documents; ++i) {
        const QString type = types.at(i % types.size());
        rows.append(Row{{"Talao", QString::number(100000 + i)},
                        {"Tipo_Documento", type},
                        {"Serie", i % 2 ? QStringLiteral("A") : QStringLiteral("2024")},
                        {"Numero_Documento", QString::number(i / 5 + 1)},
                        {"Data", QStringLiteral("2024-05-%1 %2:%3").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(i % 24, 2, 10, QLatin1Char('0'))
                                     .arg(i % 60, 2, 10, QLatin1Char('0'))},
                        {"Valor_Total", QStringLiteral("%1,%2").arg(i % 400).arg(i % 100, 2, 10, QLatin1Char('0'))},
                        {"Nome", names.at(i % names.size())},
                        {"Contribuinte", QString::number(501000000 + i * 7)},
                        {"Mesa", QString::number(i % 12)}});
    }
    return rows;
}

// Every prefix of each text, typed and then erased.
QStringList _keystrokes()
{
    QStringList strokes;
    for (const QString &text : {QStringLiteral("ft 2024/15"), QStringLiteral("maria"), QStringLiteral("12,50")}) {
        for (qsizetype i = 1; i <= text.size(); ++i)
            strokes.append(text.left(i));
        for (qsizetype i = text.size() - 1; i >= 0; --i)
            strokes.append(text.left(i));
    }
    return strokes;
}

struct History {
    BenchServerThread server{FakeBackend::mobRows(_rows())};
    PosHistoryScreen screen{GlobalData({.empresa = "1", .sessao = "bench", .apiUrl = server.url().toString()}), {}};
    QStringList strokes = _keystrokes();
    int turn = 0;

    History()
    {
        screen.resize(800, 700);
        screen.show();
        QElapsedTimer waited;
        waited.start();
        while (screen.controller()->documents().size() != _documents && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    bool loaded() const { return screen.controller()->documents().size() == _documents; }

    // One keystroke: the field's text changes, the list is filtered and
    // drawn.
    void operator()()
    {
        screen.searchField()->setText(strokes.at(turn));
        turn = (turn + 1) % int(strokes.size());
        const QPixmap drawn = screen.list()->viewport()->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
    }
};

void BM_FilterOnly(benchmark::State &state)
{
    PosHistorySearch search;
    search.setDocuments(PosHistoryDocument::listFromRows(_rows()));
    const QStringList strokes = _keystrokes();
    int turn = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.filtered(strokes.at(turn)).size());
        turn = (turn + 1) % int(strokes.size());
    }
}

void BM_Keystroke(benchmark::State &state)
{
    History history;
    if (!history.loaded())
        state.SkipWithError("the history did not load");
    for (auto _ : state)
        history();
}

BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

void _verdicts()
{
    auto history = std::make_shared<History>();
    if (!history->loaded()) {
        std::printf("PERCALL History of 5,000, one keystroke filtered and drawn FAILED (not loaded)\n");
        return;
    }
    Paired::perCall("History of 5,000, one keystroke filtered and drawn", [history] { (*history)(); },
                    _frameSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired)
        _verdicts();
    benchmark::Shutdown();
    return 0;
}
