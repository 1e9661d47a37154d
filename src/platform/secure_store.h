#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// The secure store could not be reached or refused the request. Its text is
// for users: plain words, no technical detail.
class SecureStoreException : public std::runtime_error {
public:
    explicit SecureStoreException(const QString &message, const QString &detail = {}, bool unanswered = false);
    const QString &message() const { return _message; }
    const QString &detail() const { return _detail; }
    // The store gave no answer in time, as opposed to answering with a refusal.
    bool unanswered() const { return _unanswered; }

private:
    QString _message;
    QString _detail;
    bool _unanswered = false;
};

// The platform's store for secrets (saved sign-ins, the configuration PIN,
// pending partial closes). Secrets never fall back to a plain file.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // Nothing when no entry exists; throws SecureStoreException when the
    // store cannot answer.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    static std::shared_ptr<SecureStore> instance();
    static void setInstance(std::shared_ptr<SecureStore> store);
};

// The desktop's Secret Service, through QtKeychain on a thread of its own;
// callers are resumed on their own thread.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Brevant"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _service;
};

// Gives up on a store that does not answer in time, such as a keyring
// waiting for a password nobody types: the caller gets SecureStoreException
// and goes on. The request left behind may still end; its answer is dropped.
class TimeLimitedSecureStore : public SecureStore {
public:
    static constexpr std::chrono::milliseconds defaultLimit{15000};

    TimeLimitedSecureStore(std::shared_ptr<SecureStore> inner, std::chrono::milliseconds limit = defaultLimit);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    std::shared_ptr<SecureStore> _inner;
    std::chrono::milliseconds _limit;
};

// Secrets in memory, for tests; can be told to fail.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> values;
    bool unavailable = false; // refuses every request
    bool silent = false; // fails every request as one left unanswered in time

private:
    void _failIfTold() const;
};
