/*
 * Keeps images on disk as one file per key and holds the folder to a size limit. A key becomes a
 * path only after isKey has accepted it, and read, write and remove each check that first. A read
 * renews the file's modification time, and the trim after a write uses those times to choose what
 * to delete. The tasks await nothing, so the disk work runs on the calling thread.
 */
#include "platform/image_store_io.h"
#include "support/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(_imageStoreLog, "brevant.pos.images")

} // namespace

FileImageStore::FileImageStore(QString directory, qint64 maxBytes)
    : _directory(std::move(directory)), _maxBytes(maxBytes)
{ }

QString FileImageStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/pos_product_images_v1");
}

bool FileImageStore::isKey(const QString &key)
{
    if (key.size() != 64)
        return false;
    for (const QChar c : key) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString FileImageStore::_path(const QString &key) const
{
    return _directory + u'/' + key;
}

bool FileImageStore::_ensureDirectory() const
{
    return QDir().mkpath(_directory);
}

QCoro::Task<std::optional<QByteArray>> FileImageStore::read(QString key)
{
    if (!isKey(key))
        co_return std::nullopt;
    _ensureDirectory();
    QFile file(_path(key));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        co_return std::nullopt;
    // A use: the trim keeps the images in use.
    file.close();
    // Setting the time needs a file open for writing; ReadWrite gives that without emptying it, as
    // WriteOnly alone would. A failure here costs only the renewed time, as the bytes are already
    // read.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    co_return bytes;
}

QCoro::Task<bool> FileImageStore::write(QString key, QByteArray bytes)
{
    if (!isKey(key) || !_ensureDirectory())
        co_return false;
    // QSaveFile writes a temporary file beside the target, flushes it to the
    // disk and renames it over the target only on commit.
    QSaveFile file(_path(key));
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(_imageStoreLog) << "cannot write" << file.fileName() << file.errorString();
        co_return false;
    }
    if (!commitWhole(file, bytes))
        co_return false;
    _trimTo(_maxBytes, key);
    co_return true;
}

void FileImageStore::_trimTo(qint64 maxBytes, const QString &kept) const
{
    QDir directory(_directory);
    // Newest first: the oldest are at the end, and go first.
    const QFileInfoList files = directory.entryInfoList(QDir::Files, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo &info : files) {
        if (isKey(info.fileName()))
            total += info.size();
    }
    // With a limit of 100 and three images of 40, the total is 120: the oldest goes, 80 remain and
    // the loop stops.
    for (auto it = files.crbegin(); it != files.crend() && total > maxBytes; ++it) {
        // Files with other names are neither counted nor deleted. The image just written stays
        // even if it alone exceeds the limit.
        if (!isKey(it->fileName()) || it->fileName() == kept)
            continue;
        if (QFile::remove(it->absoluteFilePath()))
            total -= it->size();
    }
}

QCoro::Task<> FileImageStore::remove(QString key)
{
    if (isKey(key))
        QFile::remove(_path(key));
    co_return;
}

QCoro::Task<> FileImageStore::clearAll()
{
    QDir directory(_directory);
    if (directory.exists() && !directory.removeRecursively())
        qCWarning(_imageStoreLog) << "cannot empty" << _directory;
    // removeRecursively deletes the folder itself as well, so it has to be made again.
    _ensureDirectory();
    co_return;
}

std::unique_ptr<FileImageStore> createImageStore()
{
    return std::make_unique<FileImageStore>(FileImageStore::defaultDirectory());
}
