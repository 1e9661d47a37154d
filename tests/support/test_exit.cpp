// Linked into every test program. A test's last step can hand objects to
// deleteLater() (a download's socket, a reply the client let go) after the
// event loop has run for the last time; the program would delete them on its
// next turn of the loop, but a test program exits instead, and the leak check
// would report them. They are deleted here, as the application ends.
#include <QCoreApplication>
#include <QEvent>

namespace {

void _deleteWhatWasLeft()
{
    // A deletion can hand on further objects; a few rounds settle it.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void _atStart()
{
    qAddPostRoutine(_deleteWhatWasLeft);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(_atStart)
