#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

// Verdicts that a loaded machine cannot flatter. Two sides of a ratio run
// pair by pair, A B A B ..., each sample a batch of the same number of calls
// on both sides, so a slow spell falls on both halves of a pair rather than
// on one side's whole run; the verdict is the median of the pairs' ratios,
// printed with the least and the greatest. A goal in time per call is
// checked the same way, over as many samples.
namespace Paired {

constexpr int defaultPairs = 21; // never under 15

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

enum class Clock { wall, cpu };

inline double now(Clock clock)
{
    if (clock == Clock::wall)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds of `calls` calls of `side`.
inline double timeCalls(const std::function<void()> &side, int calls, Clock clock = Clock::wall)
{
    const double start = now(clock);
    for (int i = 0; i < calls; ++i)
        side();
    return now(clock) - start;
}

// Work run outside the clocks of a verdict, timed all the same and printed
// under it (an UNTIMED line), so that a cost moved out of a clock still
// shows: each side's first call (warming caches and lazy set-up), and every
// step a side takes before its clock starts.
struct Untimed {
    std::vector<double> first; // each side's first call, in turn
    std::vector<double> before; // each step run before a clock started
};

inline Untimed &untimed()
{
    static Untimed log;
    return log;
}

// Notes a step run before a clock started.
inline void noteUntimed(double seconds)
{
    untimed().before.push_back(seconds);
}

// Runs `step` outside any clock and notes how long it took.
inline void untimedStep(const std::function<void()> &step)
{
    const double start = now(Clock::wall);
    step();
    noteUntimed(now(Clock::wall) - start);
}

// Runs a side's first call, untimed, and notes how long it took.
inline void firstCall(const std::function<void()> &side)
{
    untimed().first.push_back(timeCalls(side, 1));
}

// Prints what was noted since the verdict before, and forgets it.
inline void printUntimed(const char *name)
{
    Untimed &log = untimed();
    if (log.first.empty() && log.before.empty())
        return;
    std::printf("UNTIMED %-43s", name);
    if (!log.first.empty()) {
        std::printf(" first call of each side:");
        for (const double seconds : log.first)
            std::printf(" %.2f ms", seconds * 1e3);
    }
    if (!log.before.empty()) {
        std::vector<double> sorted = log.before;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%s before each clock, %d steps: min %.2f ms median %.2f ms max %.2f ms", log.first.empty() ? "" : ";",
                    int(sorted.size()), sorted.front() * 1e3, sorted[sorted.size() / 2] * 1e3, sorted.back() * 1e3);
    }
    std::printf("\n");
    std::fflush(stdout);
    log = {};
}

// Calls per sample so that the slower side takes about `sampleSeconds`;
// each side runs once untimed first, warming caches and lazy set-up.
inline int callsPerSample(const std::function<void()> &a, const std::function<void()> &b, double sampleSeconds)
{
    firstCall(a);
    if (b)
        firstCall(b);
    const double once = std::max(timeCalls(a, 1), b ? timeCalls(b, 1) : 0.0);
    return std::max(1, int(sampleSeconds / std::max(once, 1e-9)));
}

// Set by a side whose call failed: its verdict then says FAILED, whatever
// the figures.
inline bool &failed()
{
    static bool flag = false;
    return flag;
}

// The one-minute load average, printed beside each verdict: a figure taken
// on a busy machine says so.
inline QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

// Prints the verdict over the pairs' ratios; a goal of 0 prints the figures
// for information only.
inline Spread report(const char *name, const std::vector<double> &ratios, double goal, int calls)
{
    const Spread s = spread(ratios);
    std::printf("PAIRED %-44s %2d pairs x %4d calls: min %.2fx median %.2fx max %.2fx", name, int(ratios.size()),
                calls, s.min, s.median, s.max);
    if (goal > 0)
        std::printf(" (goal: within %.2fx) %s", goal, failed() ? "FAILED" : s.median <= goal ? "ok" : "OVER");
    else
        std::printf(" (for information)%s", failed() ? " FAILED" : "");
    std::printf("  [load %s]\n", qPrintable(load()));
    std::fflush(stdout);
    printUntimed(name);
    return s;
}

// "name: a / b over 21 pairs: min 1.02x median 1.10x max 1.31x (goal:
// within 1.5x) ok". Returns the spread.
inline Spread ratio(const char *name, const std::function<void()> &a, const std::function<void()> &b, double goal,
                    int pairs = defaultPairs, double sampleSeconds = 0.02)
{
    pairs = std::max(pairs, 15);
    failed() = false;
    const int calls = callsPerSample(a, b, sampleSeconds);
    std::vector<double> ratios;
    ratios.reserve(std::size_t(pairs));
    for (int pair = 0; pair < pairs; ++pair) {
        const double timeA = timeCalls(a, calls);
        const double timeB = timeCalls(b, calls);
        ratios.push_back(timeA / std::max(timeB, 1e-12));
    }
    return report(name, ratios, goal, calls);
}

// Time per call of `side` over `samples` samples, against a goal in
// seconds per call: "name: min 3.1 ms median 3.4 ms max 5.0 ms per call
// (goal: under 16 ms) ok".
inline Spread perCall(const char *name, const std::function<void()> &side, double goalSeconds,
                      Clock clock = Clock::wall, int samples = defaultPairs, double sampleSeconds = 0.02)
{
    samples = std::max(samples, 15);
    failed() = false;
    const int calls = callsPerSample(side, {}, sampleSeconds);
    std::vector<double> seconds;
    seconds.reserve(std::size_t(samples));
    for (int sample = 0; sample < samples; ++sample)
        seconds.push_back(timeCalls(side, calls, clock) / calls);
    const Spread s = spread(seconds);
    const bool ms = goalSeconds >= 1e-3 * 5;
    const double unit = ms ? 1e3 : 1e6;
    const char *unitName = ms ? "ms" : "us";
    std::printf("PERCALL %-43s %2d samples x %4d calls: min %.3f %s median %.3f %s max %.3f %s %s per call "
                "(goal: under %.3f %s) %s  [load %s]\n",
                name, samples, calls, s.min * unit, unitName, s.median * unit, unitName, s.max * unit, unitName,
                clock == Clock::cpu ? "CPU" : "wall", goalSeconds * unit, unitName,
                failed() ? "FAILED" : s.median <= goalSeconds ? "ok" : "OVER", qPrintable(load()));
    std::fflush(stdout);
    printUntimed(name);
    return s;
}

// Whether the verdicts were asked for: by default they run after the
// detailed benchmarks; --paired-only skips those, --no-paired skips these.
struct Options {
    bool paired = true;
    bool detailed = true;
};

inline Options options(int &argc, char **argv)
{
    Options out;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--paired-only")
            out.detailed = false;
        else if (arg == "--no-paired")
            out.paired = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return out;
}

} // namespace Paired
