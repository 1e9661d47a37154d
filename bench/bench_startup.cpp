// Start-up, whole processes: the real program from its start to its sign-in
// screen painted with the settings read from the real stores (preferences
// file, Secret Service), against a minimal Qt program that shows an empty
// window (goal: within 2x). The two run in pairs, in turn first; the figure
// is the median of the pairs' ratios.
//
// Without a session bus the benchmark runs itself again under one, with a
// keyring of its own; the stores' files go to a scratch folder, never the
// user's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int _defaultPairs = 21;

double _median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds from start to exit; negative when the process failed.
double _run(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ms : -1;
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

    // Once each first: files in the page cache, the stores written once.
    if (_run(program, environment) < 0 || _run(empty, environment) < 0) {
        std::fprintf(stderr, "a warm-up run failed\n");
        return 1;
    }
    std::vector<double> programMs;
    std::vector<double> emptyMs;
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        double a = 0;
        double b = 0;
        if (i % 2 == 0) {
            a = _run(program, environment);
            b = _run(empty, environment);
        } else {
            b = _run(empty, environment);
            a = _run(program, environment);
        }
        if (a < 0 || b <= 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        programMs.push_back(a);
        emptyMs.push_back(b);
        ratios.push_back(a / b);
    }
    const double ratio = _median(ratios);
    std::printf("%d paired runs, whole processes (median)\n", pairs);
    std::printf("program to its sign-in screen: %8.1f ms\n", _median(programMs));
    std::printf("empty Qt window:               %8.1f ms\n", _median(emptyMs));
    std::printf("ratio (median of pairs):       %8.2fx (target: within 2.0x) %s\n", ratio,
                ratio <= 2.0 ? "ok" : "OVER");
    return 0;
}
