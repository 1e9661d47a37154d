#include "platform/secure_store.h"

#include "platform/platform_slot.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

const QString _unavailable = QStringLiteral(
    "O cofre de senhas do sistema não está disponível. Desbloqueie-o ou contacte o suporte.");

// Runs a keychain job to its end; the job deletes itself afterwards.
QCoro::Task<QKeychain::Job *> _run(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job;
}

} // namespace

SecureStoreException::SecureStoreException(const QString &message, const QString &detail)
    : std::runtime_error(message.toStdString()), _message(message), _detail(detail)
{ }

std::shared_ptr<SecureStore> SecureStore::instance()
{
    return PlatformSlot<SecureStore, KeychainSecureStore>::get();
}

void SecureStore::setInstance(std::shared_ptr<SecureStore> store)
{
    PlatformSlot<SecureStore, KeychainSecureStore>::set(std::move(store));
}

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service))
{ }

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    QKeychain::Job *finished = co_await _run(job);
    std::unique_ptr<QKeychain::Job> done(finished);
    if (done->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (done->error() != QKeychain::NoError)
        throw SecureStoreException(_unavailable, done->errorString());
    co_return static_cast<QKeychain::ReadPasswordJob *>(done.get())->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    QKeychain::Job *finished = co_await _run(job);
    std::unique_ptr<QKeychain::Job> done(finished);
    if (done->error() != QKeychain::NoError)
        throw SecureStoreException(_unavailable, done->errorString());
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    QKeychain::Job *finished = co_await _run(job);
    std::unique_ptr<QKeychain::Job> done(finished);
    if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
        throw SecureStoreException(_unavailable, done->errorString());
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    if (unavailable)
        throw SecureStoreException(_unavailable);
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        co_return std::nullopt;
    co_return QString(*found);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    if (unavailable)
        throw SecureStoreException(_unavailable);
    values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    if (unavailable)
        throw SecureStoreException(_unavailable);
    values.remove(key);
    co_return;
}
