/*
 * Supplies the preference store in use and implements it over QSettings and over a hash in memory.
 * Reading and replacing the instance go through the same PlatformSlot, which creates the QSettings
 * one when empty. The store methods are coroutines that await nothing, and what they throw reaches
 * the caller through the task.
 */
#include "platform/preference_store.h"

#include "platform/platform_slot.h"

#include <QSettings>

std::shared_ptr<PreferenceStore> PreferenceStore::instance()
{
    return PlatformSlot<PreferenceStore, SettingsPreferenceStore>::get();
}

void PreferenceStore::setInstance(std::shared_ptr<PreferenceStore> store)
{
    PlatformSlot<PreferenceStore, SettingsPreferenceStore>::set(std::move(store));
}

QCoro::Task<std::optional<QString>> SettingsPreferenceStore::getString(QString key)
{
    QSettings settings;
    if (settings.status() != QSettings::NoError)
        throw PreferenceStoreException("the preferences cannot be read");
    const QVariant value = settings.value(key);
    // Only a missing key gives nullopt; a stored empty string is still a value.
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<bool> SettingsPreferenceStore::setString(QString key, QString value)
{
    QSettings settings;
    settings.setValue(key, value);
    // setValue() alone may leave the change in memory: syncing first lets status() tell whether it
    // was written.
    settings.sync();
    co_return settings.status() == QSettings::NoError;
}

QCoro::Task<> SettingsPreferenceStore::remove(QString key)
{
    QSettings settings;
    settings.remove(key);
    settings.sync();
    // A failed removal throws, whereas setString() reports failure by returning false.
    if (settings.status() != QSettings::NoError)
        throw PreferenceStoreException("the preferences cannot be written");
    co_return;
}

QCoro::Task<std::optional<QString>> MemoryPreferenceStore::getString(QString key)
{
    if (failReads)
        throw PreferenceStoreException("the preferences cannot be read");
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        co_return std::nullopt;
    co_return QString(*found);
}

QCoro::Task<bool> MemoryPreferenceStore::setString(QString key, QString value)
{
    if (refuseWrites)
        co_return false;
    values.insert(key, value);
    ++writes;
    co_return true;
}

QCoro::Task<> MemoryPreferenceStore::remove(QString key)
{
    // refuseWrites and the writes counter concern setString() alone; removing an absent key does
    // nothing.
    values.remove(key);
    co_return;
}
