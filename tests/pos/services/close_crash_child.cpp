// The point of sale that dies mid-close: records a close of ticket 77,
// partial or whole, and sends it through the close service, and is killed
// by the test before the reply arrives; with "accepted", once the accepted
// reply is stored and before the receipt is made ("accepted" is then written
// to stdout); with "before", once the close is recorded and before its
// request leaves ("recorded" is written, and the process stops there). With
// "nostore" the secure store is unavailable, and with "givenup" it gives up
// on each entry's write, which lands in the file all the same: the close
// goes to the close journal, named by BREVANT_CLOSE_CRASH_JOURNAL.
// Arguments: the server's address, the file of the secure store shared with
// the test, "partial" or "whole", and optionally "accepted", "before",
// "nostore" or "givenup". The server's authority comes from
// BREVANT_EXTRA_CA_FILE.
#include "file_secure_store.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "platform/tls_trust.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_close_journal.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

// Stops the process for good once a close's entry is written: the request
// it records never leaves.
class StoreThatStopsAfterRecording : public FileSecureStore {
public:
    using FileSecureStore::FileSecureStore;

    QCoro::Task<> write(QString key, QString value) override
    {
        co_await FileSecureStore::write(key, std::move(value));
        if (key.startsWith(PosCloseAttemptStore::keyPrefix)) {
            std::fputs("recorded\n", stdout);
            std::fflush(stdout);
            QThread::sleep(60);
        }
    }
};

// Gives up on each entry's write, which lands all the same, as a keyring
// answering past its time limit does.
class StoreThatGivesUp : public FileSecureStore {
public:
    using FileSecureStore::FileSecureStore;

    QCoro::Task<> write(QString key, QString value) override
    {
        co_await FileSecureStore::write(key, std::move(value));
        if (key.startsWith(PosCloseAttemptStore::keyPrefix))
            throw SecureStoreException(QStringLiteral("O armazenamento seguro não respondeu a tempo."),
                                       QStringLiteral("no answer in time"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if ((arguments.size() != 4 && arguments.size() != 5) || (arguments[3] != u"partial" && arguments[3] != u"whole")) {
        std::fprintf(stderr, "usage: close_crash_child <server> <store file> partial|whole [accepted|before|nostore|givenup]\n");
        return 2;
    }
    const QString point = arguments.value(4);
    TlsTrust::installFromEnvironment();
    PosCloseJournal::setPath(qEnvironmentVariable("BREVANT_CLOSE_CRASH_JOURNAL"));
    if (point == u"before") {
        SecureStore::setInstance(std::make_shared<StoreThatStopsAfterRecording>(arguments[2]));
    } else if (point == u"nostore") {
        auto unavailable = std::make_shared<MemorySecureStore>();
        unavailable->unavailable = true;
        SecureStore::setInstance(unavailable);
    } else if (point == u"givenup") {
        SecureStore::setInstance(std::make_shared<StoreThatGivesUp>(arguments[2]));
    } else {
        SecureStore::setInstance(std::make_shared<FileSecureStore>(arguments[2]));
    }
    const GlobalData session = CloseFixtures::session(QUrl(arguments[1]));
    struct Closed {
        bool ok = false;
        std::exception_ptr error;
    };
    const auto closedBy = [](const auto &outcome) { return Closed{outcome.ok(), outcome.error}; };
    const Closed closed = arguments[3] == u"whole"
        ? closedBy(TestSupport::run(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(session),
                                                             CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                             QStringLiteral("0"), QString()),
                                    60000))
        : closedBy(
            TestSupport::run(PosCloseFlow::closePartial(CloseFixtures::partialCloseSetup(session),
                                                        CloseFixtures::partialCloseValues(), QStringLiteral("77")),
                             60000));
    if (closed.error) {
        try {
            std::rethrow_exception(closed.error);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "close_crash_child: the close failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "close_crash_child: the close failed\n");
        }
    }
    if (point == u"accepted" && closed.ok) {
        std::fputs("accepted\n", stdout);
        std::fflush(stdout);
        QThread::sleep(60);
    }
    // Only reached when the test failed to kill this process in time.
    return 3;
}
