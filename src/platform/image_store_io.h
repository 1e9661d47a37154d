#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// The disk part of the article image cache: one file per image in one
// folder, named by the image's cache key (64 lower-case hexadecimal
// characters) and holding its bytes unchanged. The folder holds at most
// maxBytes: after each write the images used longest ago go first (a read
// counts as a use), never the one just written. Files are replaced
// atomically, so a reader never sees half an image, even after a crash
// during a write.
class FileImageStore {
public:
    static constexpr qint64 defaultMaxBytes = 256 * 1024 * 1024;

    // The store in `directory`, created with its parents when it is needed.
    explicit FileImageStore(QString directory, qint64 maxBytes = defaultMaxBytes);

    // "pos_product_images_v1" in the user's cache folder.
    static QString defaultDirectory();

    const QString &directory() const { return _directory; }

    // The file's whole content; none when there is no file, it cannot be
    // read, or the key is not a cache key.
    QCoro::Task<std::optional<QByteArray>> read(QString key);
    // Stores the bytes through a temporary file moved into place; whether
    // it was stored.
    QCoro::Task<bool> write(QString key, QByteArray bytes);
    // Deletes the key's file, when there is one.
    QCoro::Task<> remove(QString key);
    // Deletes the folder with everything in it and creates it again, empty.
    QCoro::Task<> clearAll();

    // 64 lower-case hexadecimal characters: never a path of any other shape.
    static bool isKey(const QString &key);

private:
    QString _path(const QString &key) const;
    bool _ensureDirectory() const;
    void _trimTo(qint64 maxBytes, const QString &kept) const;

    QString _directory;
    qint64 _maxBytes;
};

// The disk store of the shared image cache; the file store is the only kind.
std::unique_ptr<FileImageStore> createImageStore();
