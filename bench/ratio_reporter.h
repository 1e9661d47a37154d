#pragma once

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's time per iteration so that ratios between two of
// them can be printed after the run: the "min" aggregate when a benchmark
// computes one (least disturbed by other work on the machine), else the
// mean, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string &name = run.run_name.function_name;
            const bool isMin = run.aggregate_name == "min";
            if (isMin || (!_fromMin.count(name) && (run.aggregate_name.empty() || run.aggregate_name == "mean"))) {
                _seconds[name] = run.GetAdjustedRealTime();
                if (isMin)
                    _fromMin[name] = true;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The least time of the repetitions, for ComputeStatistics.
    static double minimum(const std::vector<double> &values)
    {
        return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    }

    // "a / b = 1.23x (target: within 1.5x) ok", when both ran.
    void printRatio(const char *a, const char *b, double target)
    {
        if (!_seconds.count(a) || !_seconds.count(b))
            return;
        const double r = _seconds[a] / _seconds[b];
        std::printf("%-24s / %-24s = %.2fx (target: within %.1fx) %s\n", a, b, r, target, r <= target ? "ok" : "OVER");
    }

private:
    std::map<std::string, double> _seconds;
    std::map<std::string, bool> _fromMin;
};

// A benchmark program's main: runs the benchmarks asked for on the command
// line, then prints each ratio "a / b" against its target.
struct BenchRatio {
    const char *measured;
    const char *baseline;
    double target;
};

inline int runBenchmarks(int argc, char **argv, std::initializer_list<BenchRatio> ratios)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchRatio &ratio : ratios)
        reporter.printRatio(ratio.measured, ratio.baseline, ratio.target);
    benchmark::Shutdown();
    return 0;
}
