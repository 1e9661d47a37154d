// The floor of the start-up benchmark: a minimal Qt program that shows an
// empty window of the program's size and ends once it has painted it,
// printing when that paint began ("painted <ms>", monotonic clock).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

class QuitAfterPaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_done) {
            _done = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("painted %.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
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
