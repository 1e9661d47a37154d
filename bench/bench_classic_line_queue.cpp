// The touch point of sale's line queue against bare insertion requests, the
// fake back end answering from a thread of its own:
// - tap latency: from an article tap (ClassicWorkspace::insert) on an idle
//   queue until its POS.Insert request has reached the server, against a
//   bare PosService::insertPOS started at the same point (goal: within 1.1x);
// - burst: thirty taps in one go until the last is answered, per tap,
//   against thirty bare insertions awaited one after another with the same
//   reply check (goal: within 1.1x): the queue's own cost per tap.
// Each benchmark is repeated; the ratios compare the least time of the
// repetitions.
#include "fake_backend.h"
#include "ratio_reporter.h"
#include "server_thread.h"
#include "task_runner.h"

#include "pos/models/classic_keypad.h"
#include "pos/models/global_data.h"
#include "pos/services/classic_pos_repository.h"
#include "pos/services/pos_service.h"
#include "screens/pos/classic_workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int _repetitions = 15;
constexpr int _burst = 30;

BenchServerThread *_server = nullptr;

GlobalData _session()
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"),
                       .codigoLingua = QStringLiteral("PT"),
                       .apiUrl = _server->url().toString()});
}

const ClassicArticle _coffee{.code = QStringLiteral("CAF1"), .description = QStringLiteral("Café")};

void _waitIdle(ClassicWorkspace &workspace)
{
    TestSupport::run(workspace.lineQueue()->drained());
}

QCoro::Task<> _bareInsert()
{
    const std::optional<QString> reply = co_await PosService::insertPOS(_session(), QStringLiteral("I"),
                                                                        QStringLiteral("0"), QStringLiteral("00"), 1,
                                                                        _coffee.code, QStringLiteral("1.0"));
    ClassicPosRepository::requireNoFault(reply);
}

void BM_TapToRequest(benchmark::State &state)
{
    ClassicWorkspace workspace(_session(), PosTerminal::mesaZero);
    ClassicKeypad keypad;
    for (auto _ : state) {
        const int before = _server->received();
        QElapsedTimer clock;
        clock.start();
        if (!workspace.insert(_coffee, &keypad, {}))
            state.SkipWithError("tap refused");
        _server->waitFor(before + 1);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        _waitIdle(workspace);
    }
}

void BM_BareRequest(benchmark::State &state)
{
    for (auto _ : state) {
        const int before = _server->received();
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<> task = _bareInsert();
        _server->waitFor(before + 1);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        TestSupport::run(std::move(task));
    }
}

void BM_QueueBurstPerTap(benchmark::State &state)
{
    ClassicWorkspace workspace(_session(), PosTerminal::mesaZero);
    ClassicKeypad keypad;
    for (auto _ : state) {
        for (int i = 0; i < _burst; ++i) {
            if (!workspace.insert(_coffee, &keypad, {}))
                state.SkipWithError("tap refused");
        }
        _waitIdle(workspace);
    }
    state.SetItemsProcessed(state.iterations() * _burst);
}

void BM_BareSequentialPerTap(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < _burst; ++i) {
            if (!TestSupport::run(_bareInsert()).ok())
                state.SkipWithError("bare insertion failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * _burst);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchServerThread server(FakeBackend::mobRows({{{"Status", "OK"}}}), BenchServerThread::Transport::TrustedHttps,
                             QStringLiteral("POS.Insert"));
    _server = &server;

    using Benchmark = std::pair<const char *, void (*)(benchmark::State &)>;
    for (const auto &[name, run] :
         {Benchmark{"TapToRequest", BM_TapToRequest}, Benchmark{"BareRequest", BM_BareRequest}}) {
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->MinTime(0.5)
            ->Repetitions(_repetitions)
            ->ComputeStatistics("min", RatioReporter::minimum)
            ->ReportAggregatesOnly(true);
    }
    for (const auto &[name, run] : {Benchmark{"QueueBurstPerTap", BM_QueueBurstPerTap},
                                    Benchmark{"BareSequentialPerTap", BM_BareSequentialPerTap}}) {
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(_repetitions)
            ->ComputeStatistics("min", RatioReporter::minimum)
            ->ReportAggregatesOnly(true);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("TapToRequest", "BareRequest", 1.1);
    reporter.printRatio("QueueBurstPerTap", "BareSequentialPerTap", 1.1);
    benchmark::Shutdown();
    return 0;
}
