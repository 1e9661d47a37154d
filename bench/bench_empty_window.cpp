// The floor of the start-up benchmark: a minimal Qt program that shows an
// empty window of the program's size and ends once it has painted it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class QuitAfterPaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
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
