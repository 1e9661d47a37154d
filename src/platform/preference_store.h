#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// A preference store failed to read or write.
class PreferenceStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's key-value preferences (settings document, installation
// identity, PIN lock, e-mail suggestions). Every access is asynchronous and
// completes with a result or throws PreferenceStoreException.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    // Whether the store confirms the write.
    virtual QCoro::Task<bool> setString(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    // The store in use: the real one unless a test put another.
    static std::shared_ptr<PreferenceStore> instance();
    static void setInstance(std::shared_ptr<PreferenceStore> store);
};

// Preferences in QSettings, in the user's configuration folder.
class SettingsPreferenceStore : public PreferenceStore {
public:
    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<bool> setString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

// Preferences in memory, for tests; can be told to fail.
class MemoryPreferenceStore : public PreferenceStore {
public:
    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<bool> setString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> values;
    bool failReads = false;
    bool refuseWrites = false; // writes report that they did not happen
    int writes = 0;
};
