#pragma once

#include "platform/http_client.h"
#include "platform/image_store_io.h"
#include "support/shared_task.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>
#include <chrono>
#include <list>
#include <memory>
#include <stdexcept>

// An article image could not be had: the download was refused (not an
// image, a status other than 200, too large, cut short), timed out or found
// no server. An address that cannot be an image address is a
// FormatException instead.
class ImageLoadException : public std::runtime_error {
public:
    enum class Kind { InvalidReply, Timeout, Connection };

    ImageLoadException(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), _kind(kind), _message(message)
    { }
    Kind kind() const { return _kind; }
    const QString &message() const { return _message; }

private:
    Kind _kind;
    QString _message;
};

// The bytes of the article images of the touch point of sale: from memory,
// else from the disk cache, else downloaded over https and checked. Bytes are
// handed out only when they decode as one whole image, so a picture is never
// shown half: a file on disk that does not is deleted and fetched again, and
// a download that does not is refused and stored nowhere.
//
// One key per scope and address (the scope keeps companies and image
// servers apart); loads of one key at the same time share one read and one
// download. Every call comes from the interface thread.
class ProductImageCache {
public:
    struct Limits {
        std::chrono::milliseconds downloadTime{20000}; // the whole exchange
        qint64 maxImageBytes = 10 * 1024 * 1024;
        int memoryEntries = 64;
        qint64 memoryBytes = 32 * 1024 * 1024; // the least recently used go first
    };

    explicit ProductImageCache(std::unique_ptr<FileImageStore> store);
    ProductImageCache(std::unique_ptr<FileImageStore> store, Limits limits);
    ~ProductImageCache();
    ProductImageCache(const ProductImageCache &) = delete;
    ProductImageCache &operator=(const ProductImageCache &) = delete;

    // The process-wide cache, on disk in the user's cache folder.
    static ProductImageCache &shared();

    // The image's bytes. An address that is not http or https, has no host
    // or carries user information fails at once with FormatException "URL
    // de imagem inválida", nothing requested; an http address is fetched
    // over https from the same host, and when no TLS answers there (the
    // handshake fails or the time runs out before it) the failure says so,
    // naming the server (HttpsOnly::notAnsweredOverHttps). A failed load
    // leaves no trace, so the next one tries again.
    QCoro::Task<QByteArray> load(QString scope, QUrl address);
    // Empties the loads in flight, the memory and the disk. A load still
    // running completes and keeps its image.
    QCoro::Task<> clearAll();

    // Lower-case hexadecimal SHA-256 of the compact JSON ["scope","address"].
    static QString keyFor(const QString &scope, const QUrl &address);
    // Whether the bytes decode as one image, whole: formats whose end is
    // marked (PNG, JPEG, GIF, WebP) must reach that end.
    static bool isWholeImage(const QByteArray &bytes);

    static QString invalidAddressMessage();
    static QString invalidReplyMessage();
    static QString timeoutMessage();
    static QString connectionMessage();

    // What the memory holds now, for tests and the menu.
    bool inMemory(const QString &key) const { return _memoryIndex.contains(key); }
    int memoryEntries() const { return int(_memory.size()); }
    qint64 memoryBytes() const { return _memoryBytes; }
    FileImageStore &store() { return *_store; }

private:
    struct Entry {
        QString key;
        QByteArray bytes;
    };

    QCoro::Task<QByteArray> _read(QString key, QUrl address);
    QCoro::Task<QByteArray> _download(QUrl address);
    void _remember(const QString &key, const QByteArray &bytes);

    std::unique_ptr<FileImageStore> _store;
    Limits _limits;
    HttpClient _http;
    QHash<QString, SharedTask<QByteArray>> _inFlight;
    std::list<Entry> _memory; // most recently used last
    QHash<QString, std::list<Entry>::iterator> _memoryIndex;
    qint64 _memoryBytes = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
