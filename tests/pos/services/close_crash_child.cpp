// The point of sale that dies mid-close: records a partial close of ticket
// 77 and sends it, and is killed by the test before the reply arrives.
// Arguments: the server's address and the file of the secure store shared
// with the test. The server's authority comes from BREVANT_EXTRA_CA_FILE.
#include "file_secure_store.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "platform/tls_trust.h"
#include "pos/services/pos_service.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: close_crash_child <server> <store file>\n");
        return 2;
    }
    TlsTrust::installFromEnvironment();
    SecureStore::setInstance(std::make_shared<FileSecureStore>(arguments[2]));
    const GlobalData session = CloseFixtures::session(QUrl(arguments[1]));
    TestSupport::run(PosService::partialClosePOS(session, CloseFixtures::partialClose()), 60000);
    // Only reached when the test failed to kill this process in time.
    return 3;
}
