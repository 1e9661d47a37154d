/*
 * Stores keyed texts as one JSON object in a file. Each call starts with _load; write and remove
 * then change one key in memory and hand the whole object to _save. No entry is kept in memory
 * between calls, so separate PosCloseJournal objects on the same path see the same entries.
 */
#include "pos/services/close/pos_close_journal.h"
#include "support/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

namespace {

constexpr QFileDevice::Permissions _userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Built on first use and returned by reference, so setPath assigns straight into it.
QString &_pathOverride()
{
    static QString path;
    return path;
}

QJsonObject _load(const QString &path)
{
    QFile file(path);
    // A missing file is the ordinary state before the first entry and after the last is removed,
    // so it reads as empty instead of throwing.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw PosCloseJournalException(path, file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw PosCloseJournalException(path, error.errorString());
    if (!document.isObject())
        throw PosCloseJournalException(path, QStringLiteral("not a JSON object"));
    const QJsonObject values = document.object();
    // Checked for every key, not just the one asked for: toString() on a number or object gives an
    // empty text, which would pass for a recorded value.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!it.value().isString())
            throw PosCloseJournalException(path, QStringLiteral("the value of %1 is not a text").arg(it.key()));
    }
    return values;
}

void _save(const QString &path, const QJsonObject &values)
{
    // An empty object is kept as no file at all, which _load reads back as empty.
    if (values.isEmpty()) {
        QFile file(path);
        if (file.exists() && !file.remove())
            throw PosCloseJournalException(path, file.errorString());
        return;
    }
    // currentPath() is empty when the platform names no data folder. _load then finds no file and
    // gives no entries, so a write is first stopped here.
    if (path.isEmpty())
        throw PosCloseJournalException(path, QStringLiteral("no data folder"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw PosCloseJournalException(path, QStringLiteral("the folder cannot be made"));
    QSaveFile file(path);
    // The user's alone before a byte is written, whatever the file was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(_userOnly)
        || !commitWhole(file, QJsonDocument(values).toJson(QJsonDocument::Compact)))
        throw PosCloseJournalException(path, file.errorString());
    if (!QFile::setPermissions(path, _userOnly))
        throw PosCloseJournalException(path, QStringLiteral("its permissions cannot be set"));
}

} // namespace

// The base is initialised before the members, so path and cause are still whole when its detail is
// joined and are moved out only afterwards.
PosCloseJournalException::PosCloseJournalException(QString path, QString cause)
    : SecureStoreException(QStringLiteral("O diário de fechos deste posto não pode ser lido ou escrito."),
                           path + QStringLiteral(": ") + cause),
      _path(std::move(path)), _cause(std::move(cause))
{ }

QString PosCloseJournalException::text()
{
    return QStringLiteral("O diário de fechos deste posto não pode ser lido ou escrito ({p1}): {p0}. Nenhum fecho é "
                          "enviado até que seja verificado.");
}

PosCloseJournal::PosCloseJournal(QString path) : _path(std::move(path)) { }

QCoro::Task<std::optional<QString>> PosCloseJournal::read(QString key)
{
    const QJsonObject values = _load(_path);
    // No value means the key is absent; a key kept with an empty text still returns that text.
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key).toString();
}

QCoro::Task<> PosCloseJournal::write(QString key, QString value)
{
    // A journal that does not read is never written over: it may hold a close.
    QJsonObject values = _load(_path);
    // Replaces the value when the key is already there.
    values.insert(key, value);
    _save(_path, values);
    co_return;
}

QCoro::Task<> PosCloseJournal::remove(QString key)
{
    QJsonObject values = _load(_path);
    // Removing an absent key succeeds without touching the file.
    if (!values.contains(key))
        co_return;
    values.remove(key);
    // When that was the last key, _save deletes the file.
    _save(_path, values);
}

std::shared_ptr<SecureStore> PosCloseJournal::instance()
{
    return std::make_shared<PosCloseJournal>(currentPath());
}

QString PosCloseJournal::currentPath()
{
    if (!_pathOverride().isEmpty())
        return _pathOverride();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/pos-close-journal.json");
}

void PosCloseJournal::setPath(QString path)
{
    _pathOverride() = std::move(path);
}
