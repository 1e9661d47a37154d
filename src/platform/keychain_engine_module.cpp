// The module behind KeychainEngine: QtKeychain, built as a library of its
// own that uses nothing of the program but the interface.
#include "platform/keychain_engine.h"

#include <qt6keychain/keychain.h>

namespace {

// Turns each start into one QtKeychain job and its outcome into the interface's Result. The engine
// holds no state of its own, so jobs do not depend on each other.
class QtKeychainEngine : public KeychainEngine {
public:
    void start(Kind kind, const QString &service, const QString &key, const QString &text, Finished finished) override
    {
        QKeychain::Job *job = nullptr;
        switch (kind) {
        case Kind::read:
            job = new QKeychain::ReadPasswordJob(service);
            break;
        case Kind::write: {
            auto *write = new QKeychain::WritePasswordJob(service);
            write->setTextData(text);
            job = write;
            break;
        }
        case Kind::remove:
            job = new QKeychain::DeletePasswordJob(service);
            break;
        }
        job->setKey(key);
        // The job deletes itself after it has emitted finished, so the handler below may still use
        // the pointer, but nothing may keep it longer.
        job->setAutoDelete(true);
        // Secrets never fall back to a plain file.
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [job, finished = std::move(finished)] {
            Result result = Result::failed;
            if (job->error() == QKeychain::NoError)
                result = Result::done;
            else if (job->error() == QKeychain::EntryNotFound)
                result = Result::notFound;
            QString read;
            // Only a read job has text to give; for a write or a removal the cast yields null and
            // the text passed on stays empty.
            if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(job))
                read = reader->textData();
            finished(result, job->errorString(), read);
        });
        job->start();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT KeychainEngine *brevantKeychainEngine()
{
    // The engine lives as long as the module, and the caller gets a plain pointer that it must not
    // delete.
    static QtKeychainEngine engine;
    return &engine;
}
