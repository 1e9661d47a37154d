// Start-up, whole processes: the real program from its start to its sign-in
// screen painted with the settings read from the real stores (the
// preferences file; the saved sign-in from the Secret Service follows the
// paint, and the process ends once it is read), against a minimal Qt
// program that shows an empty window. Both print the moment of that paint
// and end; the two run in pairs, in turn first. Verdicts are medians of the
// pairs' ratios, with the least and greatest beside them: to the first
// paint (goal: within 1.7x) and CPU time of the whole process (goal: under
// 2x); the whole process up to its end, teardown included, is shown beside
// them, and so are the libraries each had mapped by its paint and those
// only the program had.
//
// BREVANT_BENCH_BEFORE naming another build of the program (an older one)
// runs it in every pair too, between the two, and shows its ratios beside.
//
// Without a session bus the benchmark runs itself again under one, with a
// keyring of its own; the stores' files go to a scratch folder, never the
// user's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include "paired.h"

#include <cstdio>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int _defaultPairs = 21;
constexpr double _paintGoal = 1.7;
constexpr double _cpuGoal = 2.0;

double _monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double _childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One run: milliseconds to the paint the process reports ("painted <ms>" on
// its standard output, on the monotonic clock), to its end, and CPU time.
struct Run {
    double paintMs = -1;
    double exitMs = -1;
    double cpuMs = -1;
    int libraries = -1; // mapped by the paint ("libraries <n>")
    QSet<QByteArray> files; // their paths ("library <path>")
};

Run _run(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuBefore = _childrenCpuMs();
    const double start = _monotonicMs();
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    Run run;
    run.exitMs = _monotonicMs() - start;
    run.cpuMs = _childrenCpuMs() - cpuBefore;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("painted "))
            run.paintMs = line.mid(8).toDouble() - start;
        if (line.startsWith("libraries "))
            run.libraries = line.mid(10).toInt();
        else if (line.startsWith("library "))
            run.files.insert(line.mid(8));
    }
    return run;
}

bool _failed(const Run &run)
{
    return run.paintMs <= 0 || run.exitMs <= 0;
}

void _verdict(const char *name, const std::vector<double> &ours, const std::vector<double> &floor,
              const std::vector<double> &ratios, double goal)
{
    const Paired::Spread spread = Paired::spread(ratios);
    std::printf("PAIRED %-32s %2zu pairs: program %7.1f ms, empty window %7.1f ms (medians); ratio min %.2fx "
                "median %.2fx max %.2fx",
                name, ratios.size(), Paired::spread(ours).median, Paired::spread(floor).median, spread.min,
                spread.median, spread.max);
    if (goal > 0)
        std::printf(" (goal: within %.2fx) %s", goal, spread.median <= goal ? "ok" : "OVER");
    std::printf("  [load %s]\n", qPrintable(Paired::load()));
}

// Under a session bus with an unlocked keyring of its own.
int _again(int argc, char **argv)
{
    const char *script =
        "echo -n bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec \"$0\" \"$@\"";
    std::vector<char *> arguments{const_cast<char *>("dbus-run-session"), const_cast<char *>("--"),
                                  const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(script)};
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execvp("dbus-run-session", arguments.data());
    std::perror("dbus-run-session");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") && !qEnvironmentVariableIsSet("BREVANT_BENCH_NO_BUS"))
        return _again(argc, argv);
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : _defaultPairs;

    QTemporaryDir scratch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), scratch.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("BREVANT_QUIT_AT_SIGN_IN"), QStringLiteral("1"));
    const QString program = QString::fromUtf8(BREVANT_PROGRAM);
    const QString empty = QString::fromUtf8(BREVANT_EMPTY_WINDOW);
    const QString before = qEnvironmentVariable("BREVANT_BENCH_BEFORE");

    // Once each first: files in the page cache, the stores written once.
    if (_failed(_run(program, environment)) || _failed(_run(empty, environment))
        || (!before.isEmpty() && _failed(_run(before, environment)))) {
        std::fprintf(stderr, "a warm-up run failed (each side must print \"painted <ms>\")\n");
        return 1;
    }
    struct Side {
        std::vector<double> paint, exit, cpu, libraries;
    };
    Side ours;
    Side floor;
    Side ratios;
    Side older;
    Side olderRatios;
    QSet<QByteArray> extra; // mapped by the program's paint, not the empty window's
    for (int i = 0; i < pairs; ++i) {
        Run a;
        Run b;
        Run c;
        if (i % 2 == 0) {
            a = _run(program, environment);
            if (!before.isEmpty())
                c = _run(before, environment);
            b = _run(empty, environment);
        } else {
            b = _run(empty, environment);
            if (!before.isEmpty())
                c = _run(before, environment);
            a = _run(program, environment);
        }
        if (_failed(a) || _failed(b) || (!before.isEmpty() && _failed(c))) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        for (auto [side, run] : {std::pair{&ours, a}, std::pair{&floor, b}}) {
            side->paint.push_back(run.paintMs);
            side->exit.push_back(run.exitMs);
            side->cpu.push_back(run.cpuMs);
            side->libraries.push_back(run.libraries);
        }
        extra = a.files - b.files;
        ratios.paint.push_back(a.paintMs / b.paintMs);
        ratios.exit.push_back(a.exitMs / b.exitMs);
        ratios.cpu.push_back(a.cpuMs / std::max(b.cpuMs, 0.001));
        if (!before.isEmpty()) {
            older.paint.push_back(c.paintMs);
            older.cpu.push_back(c.cpuMs);
            older.libraries.push_back(c.libraries);
            olderRatios.paint.push_back(c.paintMs / b.paintMs);
            olderRatios.cpu.push_back(c.cpuMs / std::max(b.cpuMs, 0.001));
        }
    }
    _verdict("Startup/to the first paint", ours.paint, floor.paint, ratios.paint, _paintGoal);
    _verdict("Startup/CPU, whole process", ours.cpu, floor.cpu, ratios.cpu, _cpuGoal);
    _verdict("Startup/to the end, teardown", ours.exit, floor.exit, ratios.exit, 0);
    if (!before.isEmpty()) {
        _verdict("Before/to the first paint", older.paint, floor.paint, olderRatios.paint, _paintGoal);
        _verdict("Before/CPU, whole process", older.cpu, floor.cpu, olderRatios.cpu, _cpuGoal);
    }
    const Paired::Spread mine = Paired::spread(ours.libraries);
    const Paired::Spread bare = Paired::spread(floor.libraries);
    std::printf("LIBRARIES mapped by the first paint: program %.0f (min %.0f, max %.0f), empty window %.0f\n",
                mine.median, mine.min, mine.max, bare.median);
    if (!before.isEmpty())
        std::printf("LIBRARIES mapped by the first paint before: %.0f\n", Paired::spread(older.libraries).median);
    QList<QByteArray> names = extra.values();
    std::sort(names.begin(), names.end());
    std::printf("LIBRARIES the program had mapped by its paint and the empty window had not:%s\n",
                names.isEmpty() ? " none" : "");
    for (const QByteArray &name : names)
        std::printf("  %s\n", name.constData());
    return 0;
}
