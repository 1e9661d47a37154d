/*
 * Keeps keys as members of a single JSON object; no method awaits between loading and saving, so
 * calls on one thread cannot interleave.
 */
#include "file_secure_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include "support/whole_file.h"

#include <QSaveFile>

namespace {

// A missing file counts as an empty store, so the first write needs no set-up; unparsable content
// also yields an empty object, and only a failed open throws.
QJsonObject _load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SecureStoreException(QStringLiteral("test store unreadable"), path);
    return QJsonDocument::fromJson(file.readAll()).object();
}

void _save(const QString &path, const QJsonObject &values)
{
    // QSaveFile leaves the old file in place until commit, so a process killed midway keeps the
    // previous values.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !commitWhole(file, QJsonDocument(values).toJson()))
        throw SecureStoreException(QStringLiteral("test store not written"), path);
}

} // namespace

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    const QJsonObject values = _load(_path);
    if (!values.contains(key))
        co_return std::nullopt;
    // A member that is not a string comes back as a null QString, not nullopt.
    co_return values.value(key).toString();
}

QCoro::Task<> FileSecureStore::write(QString key, QString value)
{
    QJsonObject values = _load(_path);
    values.insert(key, value);
    _save(_path, values);
    co_return;
}

QCoro::Task<> FileSecureStore::remove(QString key)
{
    QJsonObject values = _load(_path);
    // An absent key is no error: the file is still rewritten, or created.
    values.remove(key);
    _save(_path, values);
    co_return;
}
