/*
 * Fetches product images and keeps them in memory and on disk under a key made from scope and
 * address. A load looks in memory first, then joins or starts a shared task for that key, which
 * tries the disk store and finally the network. Images read from disk or downloaded must pass
 * isWholeImage before they are remembered. The memory list runs from least to most recently used,
 * and its index and byte count must change along with it. Because coroutines can outlive the
 * object, they hold a shared flag and check it before touching members again.
 */
#include "pos/services/tickets/product_image_cache.h"

#include "platform/https_only.h"
#include "support/format_exception.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(_imagesLog, "brevant.pos.images")

bool _isImageAddress(const QUrl &address)
{
    // An http address passes here and is moved to https in _download. Addresses without a host or
    // with a user name or password in them are refused.
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == u"http" || scheme == u"https") && !address.host().isEmpty()
        && address.userInfo().isEmpty();
}

// The end of a JPEG may be followed by padding, never by more data.
bool _jpegEnds(const QByteArray &bytes)
{
    // At most 64 trailing bytes are skipped, so the search stays short on any input. The check for
    // two remaining bytes comes before the indexing, which protects very short data.
    qsizetype end = bytes.size();
    while (end > 0 && end > bytes.size() - 64
           && (bytes[end - 1] == '\0' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r' || bytes[end - 1] == ' '))
        --end;
    return end >= 2 && uchar(bytes[end - 2]) == 0xFF && uchar(bytes[end - 1]) == 0xD9;
}

// The byte count a RIFF container (WebP) announces is all there.
bool _riffComplete(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF"))
        return false;
    // The size is stored lowest byte first and leaves out the first 8 bytes of the file. A file
    // announcing 100 needs 108 bytes, and at 107 it counts as cut off. The uchar casts stop bytes
    // above 127 from turning negative, and the sum is made in 64 bits so that it cannot wrap.
    const quint32 size = quint32(uchar(bytes[4])) | quint32(uchar(bytes[5])) << 8 | quint32(uchar(bytes[6])) << 16
        | quint32(uchar(bytes[7])) << 24;
    return qint64(size) + 8 <= bytes.size();
}

} // namespace

ProductImageCache::ProductImageCache(std::unique_ptr<FileImageStore> store)
    : ProductImageCache(std::move(store), Limits{})
{ }

ProductImageCache::ProductImageCache(std::unique_ptr<FileImageStore> store, Limits limits)
    : _store(std::move(store)), _limits(limits)
{ }

// Running coroutines hold their own shared_ptr to the flag, so it can still be read after the
// cache and its members are gone.
ProductImageCache::~ProductImageCache()
{
    // Loads still running find out when they resume and touch nothing.
    *_alive = false;
}

ProductImageCache &ProductImageCache::shared()
{
    // Lives for the whole process, past the application object: never
    // destroyed, so no download is torn down at exit.
    static ProductImageCache *instance = new ProductImageCache(createImageStore());
    return *instance;
}

QString ProductImageCache::keyFor(const QString &scope, const QUrl &address)
{
    // The JSON array keeps the two parts distinct: scope "a" with "bc" and scope "ab" with "c"
    // would be equal if simply joined. The same address in two scopes gets two entries. Changing
    // this text or the hash makes images already on disk unreachable.
    const QByteArray json =
        QJsonDocument(QJsonArray{scope, address.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

bool ProductImageCache::isWholeImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage image;
    // The image is decoded in full, not just recognised by its header, so unreadable data fails
    // here before the end marks are looked at.
    if (format.isEmpty() || !reader.read(&image) || image.isNull())
        return false;
    // Decoders show what they got of a cut-off file; the end marks tell.
    if (format == "png")
        return bytes.endsWith(QByteArray::fromHex("0000000049454e44ae426082"));
    if (format == "jpeg" || format == "jpg")
        return _jpegEnds(bytes);
    if (format == "gif")
        return bytes.endsWith(';');
    if (format == "webp")
        return _riffComplete(bytes);
    // For other formats the successful decoding above is the only test.
    return true;
}

QCoro::Task<QByteArray> ProductImageCache::load(QString scope, QUrl address)
{
    if (!_isImageAddress(address))
        throw FormatException(invalidAddressMessage());
    const QString key = keyFor(scope, address);
    if (const auto hit = _memoryIndex.find(key); hit != _memoryIndex.end()) {
        // Moves the hit to the recently used end, so eviction reaches it last. Splicing a
        // std::list keeps its iterators valid, so the index needs no update.
        _memory.splice(_memory.end(), _memory, *hit);
        // A copy: co_return of a member's lvalue would move the bytes out of
        // the cache (QCoro's return_value takes a forwarded lvalue by
        // std::move), leaving the next hit empty.
        QByteArray bytes = _memory.back().bytes;
        co_return bytes;
    }

    // Loads of the same key that overlap find the entry and wait for the same task, so the image
    // is fetched once for all of them.
    auto running = _inFlight.find(key);
    if (running == _inFlight.end())
        running = _inFlight.insert(key, SharedTask<QByteArray>([this, key, address] { return _read(key, address); }));
    // Copied out of the hash because the iterator may not survive the wait: other loads can insert
    // entries and clearAll can empty it meanwhile.
    const SharedTask<QByteArray> task = *running;
    const std::shared_ptr<bool> alive = _alive;
    std::exception_ptr failure;
    QByteArray bytes;
    // The exception is held back so that the entry is removed after a failure too. Otherwise later
    // loads would keep joining the failed task instead of trying again.
    try {
        bytes = co_await task.result();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        // Only this load's own entry: clearAll may have put another since.
        if (const auto own = _inFlight.constFind(key); own != _inFlight.constEnd() && *own == task)
            _inFlight.remove(key);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return bytes;
}

QCoro::Task<QByteArray> ProductImageCache::_read(QString key, QUrl address)
{
    const std::shared_ptr<bool> alive = _alive;
    std::optional<QByteArray> cached;
    // A disk read that throws counts as a miss: it is logged, cached stays empty and the image is
    // downloaded.
    try {
        cached = co_await _store->read(key);
    } catch (const std::exception &error) {
        qCInfo(_imagesLog) << "disk cache not read:" << error.what();
    }
    if (!*alive)
        throw ImageLoadException(ImageLoadException::Kind::Connection, connectionMessage());
    if (cached && !cached->isEmpty()) {
        if (isWholeImage(*cached)) {
            _remember(key, *cached);
            co_return *cached;
        }
        // Damaged on disk (cut short, overwritten): fetched again below.
        qCWarning(_imagesLog) << "discarding a damaged cached image" << key;
        co_await _store->remove(key);
    }

    QByteArray bytes = co_await _download(address);
    // The cache may have been destroyed during the download, so this check must come before _store
    // is used.
    if (!*alive)
        throw ImageLoadException(ImageLoadException::Kind::Connection, connectionMessage());
    // A failed write does not fail the load; the caller still gets the bytes. The flag is checked
    // again afterwards, because the write is another point where the cache can go away.
    const bool stored = co_await _store->write(key, bytes);
    if (!stored)
        qCInfo(_imagesLog) << "image kept in memory only" << key;
    if (!*alive)
        throw ImageLoadException(ImageLoadException::Kind::Connection, connectionMessage());
    _remember(key, bytes);
    co_return bytes;
}

QCoro::Task<QByteArray> ProductImageCache::_download(QUrl address)
{
    // Nothing goes over plain http: an http image is fetched over https
    // from the same host.
    const QUrl written = address;
    if (HttpsOnly::isPlainHttp(address))
        address.setScheme(QStringLiteral("https"));
    // Copied before the wait because the size check further down runs after it, when the cache may
    // no longer exist.
    const Limits limits = _limits;
    const QList<HttpClient::Header> headers{{"Accept", "image/*"}};
    const HttpClient::Response response = co_await _http.get(address, headers, limits.downloadTime,
                                                             limits.maxImageBytes);
    using Failure = HttpClient::Response::Failure;
    // An image server that speaks only plain http where the address says so.
    if (HttpsOnly::isPlainHttp(written) && response.tlsNotAnswered()) {
        const QString text = HttpsOnly::notAnsweredOverHttps(written);
        qCInfo(_imagesLog).noquote() << text;
        throw ImageLoadException(response.failure == Failure::Timeout ? ImageLoadException::Kind::Timeout
                                                                      : ImageLoadException::Kind::Connection,
                                 text);
    }
    if (response.failure != Failure::None) {
        // Indexed by the numeric value of the failure, so the texts must follow the order of the
        // enum. A new failure needs a text here and a case in the switch below.
        static const char *const kinds[] = {"", "timed out", "no connection", "untrusted certificate", "too large"};
        qCWarning(_imagesLog).noquote() << "image not downloaded:" << address.toDisplayString() << "-"
                                        << kinds[int(response.failure)] << response.error;
    }
    switch (response.failure) {
    case Failure::Timeout:
        throw ImageLoadException(ImageLoadException::Kind::Timeout, timeoutMessage());
    case Failure::Connection:
    // Reported to the caller as a connection failure; only the log line above tells the two apart.
    case Failure::UntrustedCertificate:
        throw ImageLoadException(ImageLoadException::Kind::Connection, connectionMessage());
    case Failure::TooLarge:
        throw ImageLoadException(ImageLoadException::Kind::InvalidReply, invalidReplyMessage());
    case Failure::None:
        break;
    }
    // Tested before the general check so that a redirect gets its own message. It is not followed
    // to its new address.
    if (HttpsOnly::isRedirect(response.status)) {
        qCWarning(_imagesLog).noquote() << "image refused:" << address.toDisplayString() << "- a redirect elsewhere"
                                        << response.status;
        throw ImageLoadException(ImageLoadException::Kind::InvalidReply, HttpsOnly::redirectedElsewhere());
    }
    // Status 200 alone is not enough: an HTML error page sent with 200 fails on its content type,
    // and a body cut short fails in isWholeImage.
    const bool accepted = response.status == 200 && response.contentType.toLower().startsWith("image/")
        && !response.body.isEmpty() && response.body.size() <= limits.maxImageBytes && isWholeImage(response.body);
    if (!accepted) {
        qCWarning(_imagesLog).noquote() << "image refused:" << address.toDisplayString() << "- status"
                                        << response.status << response.contentType << response.body.size() << "bytes";
        throw ImageLoadException(ImageLoadException::Kind::InvalidReply, invalidReplyMessage());
    }
    co_return response.body;
}

void ProductImageCache::_remember(const QString &key, const QByteArray &bytes)
{
    // A key is held once at most. The old entry's size is taken off first, so _memoryBytes stays
    // the sum of the listed images.
    if (const auto old = _memoryIndex.find(key); old != _memoryIndex.end()) {
        _memoryBytes -= (*old)->bytes.size();
        _memory.erase(*old);
        _memoryIndex.erase(old);
    }
    // One image above the whole budget stays on disk only.
    if (bytes.size() > _limits.memoryBytes)
        return;
    _memory.push_back({key, bytes});
    _memoryIndex.insert(key, std::prev(_memory.end()));
    _memoryBytes += bytes.size();
    // The newest image is at the back, so the longest unused go first. With a budget of 100 bytes,
    // 60 and 30 held and 40 added, the sum is 130; dropping the 60 leaves 70 and the loop ends.
    while (int(_memory.size()) > _limits.memoryEntries || _memoryBytes > _limits.memoryBytes) {
        _memoryBytes -= _memory.front().bytes.size();
        // Must come before pop_front, since the key is read from the entry about to be destroyed.
        _memoryIndex.remove(_memory.front().key);
        _memory.pop_front();
    }
}

QCoro::Task<> ProductImageCache::clearAll()
{
    // Memory is emptied at once, before the wait for the disk. Loads already running keep their
    // own copy of the task and still finish for their callers.
    _inFlight.clear();
    _memory.clear();
    _memoryIndex.clear();
    _memoryBytes = 0;
    co_await _store->clearAll();
}

QString ProductImageCache::invalidAddressMessage()
{
    return QStringLiteral("URL de imagem inválida");
}

QString ProductImageCache::invalidReplyMessage()
{
    return QStringLiteral("Resposta de imagem inválida");
}

QString ProductImageCache::timeoutMessage()
{
    return QStringLiteral("O servidor de imagens não respondeu a tempo.");
}

// Also the text _read gives to loads that were still waiting when the cache was destroyed.
QString ProductImageCache::connectionMessage()
{
    return QStringLiteral("Não foi possível ligar ao servidor de imagens.");
}
