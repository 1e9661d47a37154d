// The floor of the start-up benchmark: a minimal Qt program that shows an
// empty window of the program's size and ends once it has painted it,
// printing when that paint began ("painted <ms>", monotonic clock) and how
// many libraries it had loaded ("libraries <n>" and "library <path>" for
// each, as the program prints them in src/main.cpp).
#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

QSet<QByteArray> _mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) >= 0)
            files.insert(line.mid(path));
    }
    return files;
}

class QuitAfterPaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_done) {
            _done = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("painted %.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
            const QSet<QByteArray> libraries = _mappedLibraries();
            std::printf("libraries %d\n", libraries.isEmpty() ? -1 : int(libraries.size()));
            for (const QByteArray &library : libraries)
                std::printf("library %s\n", library.constData());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QuitAfterPaint quit;
    window.installEventFilter(&quit);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
