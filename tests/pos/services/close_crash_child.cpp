// The point of sale that dies mid-close: records a partial close of ticket
// 77 and sends it through the close service, and is killed by the test
// before the reply arrives or, with "accepted", once the accepted reply is
// stored and before the receipt is made ("accepted" is then written to
// stdout). Arguments: the server's address, the file of the secure store
// shared with the test, and optionally "accepted". The server's authority
// comes from BREVANT_EXTRA_CA_FILE.
#include "file_secure_store.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "platform/tls_trust.h"
#include "pos/services/close/pos_close_flow.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: close_crash_child <server> <store file> [accepted]\n");
        return 2;
    }
    TlsTrust::installFromEnvironment();
    SecureStore::setInstance(std::make_shared<FileSecureStore>(arguments[2]));
    const GlobalData session = CloseFixtures::session(QUrl(arguments[1]));
    const auto closed = TestSupport::run(PosCloseFlow::closePartial(CloseFixtures::partialCloseSetup(session),
                                                                    CloseFixtures::partialCloseValues(),
                                                                    QStringLiteral("77")),
                                         60000);
    if (!closed.ok()) {
        try {
            std::rethrow_exception(closed.error);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "close_crash_child: the close failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "close_crash_child: the close failed\n");
        }
    }
    if (arguments.size() == 4 && closed.ok()) {
        std::fputs("accepted\n", stdout);
        std::fflush(stdout);
        QThread::sleep(60);
    }
    // Only reached when the test failed to kill this process in time.
    return 3;
}
