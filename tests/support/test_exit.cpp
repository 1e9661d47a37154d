// Linked into every test program. A test's last step can hand objects to
// deleteLater() (a download's socket, a reply the client let go) after the
// event loop has run for the last time; the program would delete them on its
// next turn of the loop, but a test program exits instead, and the leak check
// would report them. They are deleted here, as the application ends.
//
// A network manager that is let go waits five seconds for its thread and
// then leaves it to end by itself; on a heavily loaded machine that thread
// can still be running when the program exits, and then crashes in the TLS
// library's exit clean-up. The program waits for such threads here.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QThread>

namespace {

bool _networkThreadRunning()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile name(tasks.filePath(id + QStringLiteral("/comm")));
        // Thread names are cut to 15 characters.
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM"))
            return true;
    }
    return false;
}

void _deleteWhatWasLeft()
{
    const QDeadlineTimer limit(20000);
    for (;;) {
        // A deletion can hand on further objects; a few rounds settle it.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!_networkThreadRunning() || limit.hasExpired())
            return;
        QThread::msleep(20);
    }
}

void _atStart()
{
    qAddPostRoutine(_deleteWhatWasLeft);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(_atStart)
