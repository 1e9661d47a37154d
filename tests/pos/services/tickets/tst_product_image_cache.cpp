// Article images: memory, then disk, then a checked download; a damaged
// file or a reply that is not a whole image is never handed out.
#include "fake_backend.h"
#include "task_runner.h"

#include "pos/services/tickets/product_image_cache.h"
#include "support/format_exception.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;

// QTest keeps column values as metatypes, so a reply type has to be declared before a data table
// can hold it. The macro works only at global scope, which is why it stands outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

// Draws a filled ellipse on white and encodes it in the given format. The same arguments are
// expected to give the same bytes: several tests encode the picture a second time and compare it
// with what was loaded. A change of colour changes the bytes but hardly the length, which the
// memory test by bytes relies on.
QByteArray _encoded(const char *format, QColor color = Qt::darkCyan, int size = 48)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(color);
    painter.drawEllipse(4, 4, size - 8, size - 8);
    // The drawing has to be finished before the image is read for encoding.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray _png(QColor color = Qt::darkCyan)
{
    return _encoded("PNG", color);
}

// Starts from an ordinary successful reply and replaces just the content type, so a test can pair
// image bytes with a wrong label or a label with wrong bytes.
FakeBackend::Reply _image(QByteArray bytes, QByteArray contentType = "image/png")
{
    FakeBackend::Reply reply = FakeBackend::ok(std::move(bytes));
    reply.contentType = std::move(contentType);
    return reply;
}

// The scope is hashed into the cache key together with the address. _fileOf uses this same value,
// so a test that looks at the disk must also load with it, or it looks for another file.
const QString _scope = QStringLiteral("https://img.example/|1");
constexpr qint64 _limit = 8192; // well above the size of the drawn images

} // namespace

// Every test, and every row of a data table, runs between its own init and cleanup, so it starts
// with an empty request log and an empty folder. A test sets a reply on the backend, loads through
// a cache built on the folder, and then judges three things: the bytes or the exception, the
// number of requests that reached the backend, and the files left behind. The request count is
// what tells a memory or disk hit from a download, since the bytes are the same either way.
class TestProductImageCache : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    QTemporaryDir *_folder = nullptr;

    // A subfolder that init does not create. A test that wants a file there before the first load
    // has to make the folder itself.
    QString _directory() const { return _folder->path() + QStringLiteral("/pos_product_images_v1"); }

    // Each call builds a new store and a new cache over the same folder. A second cache therefore
    // starts with empty memory but sees the files the first one wrote, which is how the tests
    // imitate a restart. Limits that a test does not name keep their defaults.
    std::unique_ptr<ProductImageCache> _cache(ProductImageCache::Limits limits = {})
    {
        return std::make_unique<ProductImageCache>(std::make_unique<FileImageStore>(_directory()), limits);
    }

    // Taken from the running backend, port included. Keys made from it are therefore worked out
    // while the test runs and cannot be written down as constants.
    QUrl _address(const QString &path) const
    {
        QUrl url = _backend->url();
        url.setPath(path);
        return url;
    }

    // The file name is the bare key, with no extension from the address.
    QString _fileOf(const QString &path) const
    {
        return _directory() + u'/' + ProductImageCache::keyFor(_scope, _address(path));
    }

    // A missing file and an empty one both come back as empty bytes, so this can confirm what a
    // file holds but not that it is absent. Tests for absence list the folder instead.
    QByteArray _onDisk(const QString &path) const
    {
        QFile file(_fileOf(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _folder = new QTemporaryDir;
        QVERIFY(_folder->isValid());
    }

    void cleanup()
    {
        // The backend is also a child of this object; deleting it here takes it off the parent's
        // list, so it is not deleted twice. Deleting the folder object removes the directory with
        // everything the test stored.
        delete _backend;
        delete _folder;
    }

    // One row for each way an address can be unusable: a foreign scheme, an empty host, a user
    // name and password in it, and no scheme or host at all.
    void invalidAddressesAreRefusedWithoutARequest_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://img.example/a.png"));
        QTest::newRow("no host") << QUrl(QStringLiteral("https:///a.png"));
        QTest::newRow("user information") << QUrl(QStringLiteral("https://user:pw@img.example/a.png"));
        QTest::newRow("relative") << QUrl(QStringLiteral("a.png"));
    }

    void invalidAddressesAreRefusedWithoutARequest()
    {
        QFETCH(QUrl, address);
        const auto cache = _cache();
        // A bad address ends in a FormatException, while a failed download ends in an
        // ImageLoadException. A caller can tell the two apart by type.
        const FormatException error = TestSupport::failure<FormatException>(cache->load(_scope, address));
        QCOMPARE(error.message(), QStringLiteral("URL de imagem inválida"));
        QVERIFY(_backend->requests().isEmpty());
    }

    // Downloaded once; then from memory, whole at every hit (a hit hands
    // out a copy, never the memory's own bytes); a new cache (a new start
    // of the program) finds it on disk.
    void memoryThenDiskThenDownload()
    {
        const QByteArray png = _png();
        // The label is in mixed case on purpose: the content type has to be recognised whatever
        // its case.
        _backend->setGetReply(QStringLiteral("/imagens/cafe.png"), _image(png, "Image/PNG"));
        const auto cache = _cache();
        QCOMPARE(*run(cache->load(_scope, _address(QStringLiteral("/imagens/cafe.png")))).value, png);
        QCOMPARE(_onDisk(QStringLiteral("/imagens/cafe.png")), png);
        for (int hit = 1; hit <= 3; ++hit)
            QCOMPARE(*run(cache->load(_scope, _address(QStringLiteral("/imagens/cafe.png")))).value, png);
        // The count is of encoded bytes, not decoded pixels, and the three hits must not add to
        // it.
        QCOMPARE(cache->memoryBytes(), png.size());
        QCOMPARE(_backend->getRequests().size(), 1);

        // Its memory is empty, and the request count stays at 1 after the load, so the bytes can
        // only have come from the file.
        const auto restarted = _cache();
        QCOMPARE(*run(restarted->load(_scope, _address(QStringLiteral("/imagens/cafe.png")))).value, png);
        QCOMPARE(_backend->getRequests().size(), 1);

        // The same address in another scope is another image.
        QCOMPARE(*run(restarted->load(QStringLiteral("other|2"), _address(QStringLiteral("/imagens/cafe.png")))).value,
                 png);
        // The bytes are equal, yet the other scope gives another key, so there is a second request
        // and a second file.
        QCOMPARE(_backend->getRequests().size(), 2);
        QCOMPARE(QDir(_directory()).entryList(QDir::Files).size(), 2);
    }

    // An http address is fetched over https from the same host and port:
    // nothing goes over plain http.
    void anHttpAddressIsFetchedOverHttps()
    {
        _backend->setGetReply(QStringLiteral("/a.png"), _image(_png()));
        QUrl address = _address(QStringLiteral("/a.png"));
        // Only the scheme changes. The port is still the one where the backend speaks https, so a
        // request can arrive there only if the cache switched the scheme and kept the port.
        address.setScheme(QStringLiteral("http"));
        const auto cache = _cache();
        const auto loaded = TestSupport::run(cache->load(_scope, address));
        QVERIFY(loaded.ok());
        QCOMPARE(*loaded.value, _png());
        QCOMPARE(_backend->getRequests().size(), 1);
        QCOMPARE(_backend->getRequests().first().path, QByteArray("/a.png"));
    }

    // An image server that speaks only plain http where the address says
    // http:// gets no request, and the failure names it as not answering
    // over https; one written https gets the usual words.
    void anHttpImageServerWithoutHttpsIsNamed_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("named");
        QTest::newRow("written http") << "http" << true;
        QTest::newRow("written https") << "https" << false;
    }

    void anHttpImageServerWithoutHttpsIsNamed()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, named);
        FakeBackend plain;
        // Unlike listenTrusted in init, this server speaks plain http, so the attempt over https
        // fails while connecting.
        QVERIFY(plain.listen());
        plain.setGetReply(QStringLiteral("/a.png"), _image(_png()));
        const QUrl address(QStringLiteral("%1://127.0.0.1:%2/a.png").arg(scheme).arg(plain.port()));
        const auto cache = _cache();
        // The message has to be announced before the load that logs it. QTest also fails a test
        // whose announced message never comes, so this checks the log line as well, and it must be
        // left out for the row that logs nothing.
        if (named)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^O servidor não respondeu por https")));
        const auto error = TestSupport::failure<ImageLoadException>(cache->load(_scope, address));
        // Both rows fail with the same kind; only the wording depends on how the address was
        // written.
        QCOMPARE(error.kind(), ImageLoadException::Kind::Connection);
        QCOMPARE(error.message(),
                 named ? QStringLiteral("O servidor não respondeu por https em 127.0.0.1:%1. O programa só usa "
                                        "ligações https.")
                             .arg(plain.port())
                       : ProductImageCache::connectionMessage());
        QVERIFY(plain.requests().isEmpty());
    }

    // A redirect to another server (here another port of 127.0.0.1) is not
    // followed: the image is refused, saying why, and nothing is asked of
    // that server.
    void aRedirectElsewhereIsRefused()
    {
        FakeBackend other;
        QVERIFY(other.listenTrusted());
        // The other server would hand out a good image. If the redirect were followed, the load
        // would succeed and the test would fail.
        other.setDefaultReply(_image(_png()));
        FakeBackend::Reply moved = FakeBackend::status(302);
        moved.headers = {{"Location", other.url().resolved(QUrl(QStringLiteral("/a.png"))).toEncoded()}};
        _backend->setGetReply(QStringLiteral("/a.png"), moved);
        const auto cache = _cache();
        const auto error = TestSupport::failure<ImageLoadException>(
            cache->load(_scope, _address(QStringLiteral("/a.png"))));
        QCOMPARE(error.kind(), ImageLoadException::Kind::InvalidReply);
        QCOMPARE(error.message(), QStringLiteral("O servidor respondeu com um redirecionamento para outro endereço."));
        QVERIFY(other.requests().isEmpty());
        QVERIFY(QDir(_directory()).entryList(QDir::Files).isEmpty());
    }

    void loadsOfOneImageShareOneDownload()
    {
        const QByteArray png = _png();
        FakeBackend::Reply slow = _image(png);
        // The delay keeps the first download under way while the second load starts. Without it
        // the second could be answered from memory and show nothing about sharing.
        slow.delayMs = 200;
        _backend->setGetReply(QStringLiteral("/a.png"), slow);
        const auto cache = _cache();
        // The tasks are taken by value, so they live in the coroutine's own frame until both have
        // been awaited. A QCoro task starts running when it is created, so both loads are already
        // under way before the first co_await.
        auto both = [](QCoro::Task<QByteArray> a, QCoro::Task<QByteArray> b) -> QCoro::Task<QList<QByteArray>> {
            QByteArray x = co_await std::move(a);
            QByteArray y = co_await std::move(b);
            co_return QList<QByteArray>{x, y};
        };
        const auto outcome = run(both(cache->load(_scope, _address(QStringLiteral("/a.png"))),
                                      cache->load(_scope, _address(QStringLiteral("/a.png")))));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->at(0), png);
        QCOMPARE(outcome.value->at(1), png);
        QCOMPARE(_backend->getRequests().size(), 1);
    }

    // A file cut short by a crash, or damaged on disk, is never shown: it is
    // fetched again and replaced.
    void aDamagedFileOnDiskIsFetchedAgain_data()
    {
        // The damaged picture is red and the served one dark cyan, so a result that came from the
        // old file would not compare equal.
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QByteArray>("served");
        const QByteArray png = _png(Qt::red);
        const QByteArray jpeg = _encoded("JPEG", Qt::red);
        // A PNG closes with a 12-byte end chunk, so losing 20 bytes removes that chunk and cuts
        // into the one before it.
        QTest::newRow("truncated PNG") << png.left(png.size() - 20) << _png();
        QTest::newRow("PNG cut in half") << png.left(png.size() / 2) << _png();
        // Cutting 10 bytes takes away the end marker that closes a JPEG, though most of the
        // picture could still be decoded.
        QTest::newRow("truncated JPEG") << jpeg.left(jpeg.size() - 10) << _encoded("JPEG");
        QTest::newRow("not an image") << QByteArray("<html>error</html>") << _png();
        QTest::newRow("empty file") << QByteArray() << _png();
    }

    void aDamagedFileOnDiskIsFetchedAgain()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(QByteArray, served);
        QVERIFY(QDir().mkpath(_directory()));
        // The damaged bytes are put under the very key the load will look up. The address ends in
        // .img, so nothing can be inferred from an extension.
        QFile file(_fileOf(QStringLiteral("/a.img")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(onDisk);
        file.close();
        // Guards the table itself: a row whose bytes passed as whole would be served from disk and
        // test nothing.
        QVERIFY(!ProductImageCache::isWholeImage(onDisk));
        // The label says JPEG even in the rows that serve a PNG, so a reply must be an image but
        // need not match the format it is labelled with.
        _backend->setGetReply(QStringLiteral("/a.img"), _image(served, "image/jpeg"));

        const auto cache = _cache();
        QCOMPARE(*run(cache->load(_scope, _address(QStringLiteral("/a.img")))).value, served);
        QCOMPARE(_backend->getRequests().size(), 1);
        QCOMPARE(_onDisk(QStringLiteral("/a.img")), served);
    }

    // Whatever is not one whole image of the allowed size is refused,
    // stored nowhere, and asked for again next time.
    void aReplyThatIsNotAWholeImageIsRefused_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        const QByteArray png = _png();
        QTest::newRow("HTML error page") << _image("<html><body>Not found</body></html>", "text/html");
        QTest::newRow("labelled an image, but HTML") << _image("<html><body>Erro</body></html>", "image/png");
        QTest::newRow("truncated PNG") << _image(png.left(png.size() - 30));
        QTest::newRow("not labelled an image") << _image(png, "application/octet-stream");
        // The body and the label are good here, so the status alone must cause the refusal. The
        // lambda is called at once and gives the finished reply.
        QTest::newRow("status 404") << [&] {
            FakeBackend::Reply reply = _image(png);
            reply.status = 404;
            return reply;
        }();
        QTest::newRow("empty body") << _image({});
        // Zeros fill the PNG up to 8193 bytes against a limit of 8192. The front is still a
        // complete image, so it is the length that is tested.
        QTest::newRow("one byte over the limit") << _image(png + QByteArray(_limit - png.size() + 1, '\0'));
    }

    void aReplyThatIsNotAWholeImageIsRefused()
    {
        QFETCH(FakeBackend::Reply, reply);
        _backend->setGetReply(QStringLiteral("/a.png"), reply);
        const auto cache = _cache({.maxImageBytes = _limit});
        // The second attempt must reach the backend again, so the count follows the attempt
        // number. A refusal that was remembered would leave it at 1.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const auto error = TestSupport::failure<ImageLoadException>(
                cache->load(_scope, _address(QStringLiteral("/a.png"))));
            QCOMPARE(error.kind(), ImageLoadException::Kind::InvalidReply);
            QCOMPARE(error.message(), QStringLiteral("Resposta de imagem inválida"));
            QCOMPARE(_backend->getRequests().size(), attempt);
        }
        QCOMPARE(cache->memoryEntries(), 0);
        QVERIFY(QDir(_directory()).entryList(QDir::Files).isEmpty());
    }

    void anImageOfExactlyTheLimitIsAccepted()
    {
        const QByteArray png = _png();
        _backend->setGetReply(QStringLiteral("/a.png"), _image(png));
        // The limit equals the length of the image, which fixes it as inclusive; the row one byte
        // over the limit above covers the other side.
        const auto cache = _cache({.maxImageBytes = png.size()});
        QVERIFY(run(cache->load(_scope, _address(QStringLiteral("/a.png")))).ok());
    }

    void aDownloadHasATimeLimit()
    {
        _backend->setGetReply(QStringLiteral("/a.png"), FakeBackend::never());
        // The backend accepts the request and never replies, so only the cache's own limit can end
        // the load. The short time keeps the test quick.
        const auto cache = _cache({.downloadTime = 300ms});
        const auto error = TestSupport::failure<ImageLoadException>(
            cache->load(_scope, _address(QStringLiteral("/a.png"))));
        QCOMPARE(error.kind(), ImageLoadException::Kind::Timeout);
    }

    // At most so many images, and so many bytes, stay in memory; a hit makes
    // an image the most recent.
    void memoryIsBoundedLeastRecentlyUsedFirst()
    {
        // The digit in the path picks the red part of the colour: '1' is 49, and 49 * 40 % 255
        // gives 175; the others give 215, 0 and 40. The four images therefore differ.
        for (const char *path : {"/1.png", "/2.png", "/3.png", "/4.png"})
            _backend->setGetReply(QString::fromLatin1(path), _image(_png(QColor(path[1] * 40 % 255, 80, 120))));
        const auto cache = _cache({.memoryEntries = 3});
        auto key = [this](const char *path) {
            return ProductImageCache::keyFor(_scope, _address(QString::fromLatin1(path)));
        };
        // QVERIFY returns from the function it stands in, here the lambda. A failed load marks the
        // test as failed, but the lines after the call still run.
        auto load = [&](const char *path) {
            QVERIFY(run(cache->load(_scope, _address(QString::fromLatin1(path)))).ok());
        };
        load("/1.png");
        load("/2.png");
        load("/3.png");
        load("/1.png"); // most recent again
        // From most to least recent, memory held 3, 2, 1 and then, after the hit, 1, 3, 2. The
        // fourth image pushes out 2, where plain order of arrival would have dropped 1.
        load("/4.png");
        QVERIFY(cache->inMemory(key("/1.png")));
        QVERIFY(!cache->inMemory(key("/2.png")));
        QCOMPARE(cache->memoryEntries(), 3);
        load("/2.png"); // from disk, not downloaded again
        QCOMPARE(_backend->getRequests().size(), 4);

        const qint64 size = _png().size();
        // Room for two and a half images: with 400 bytes each the limit would be 1000, so two fit
        // at 800 and a third at 1200 does not. The spare half absorbs small differences in length
        // between the colours.
        const auto byBytes = _cache({.memoryBytes = size * 2 + size / 2});
        for (const char *path : {"/1.png", "/2.png", "/3.png"})
            QVERIFY(run(byBytes->load(_scope, _address(QString::fromLatin1(path)))).ok());
        QCOMPARE(byBytes->memoryEntries(), 2);
        QVERIFY(byBytes->memoryBytes() <= size * 2 + size / 2);
        QVERIFY(!byBytes->inMemory(key("/1.png")));
    }

    void clearAllEmptiesMemoryAndDisk()
    {
        _backend->setGetReply(QStringLiteral("/a.png"), _image(_png()));
        const auto cache = _cache();
        QVERIFY(run(cache->load(_scope, _address(QStringLiteral("/a.png")))).ok());
        QVERIFY(run(cache->clearAll()).ok());
        QVERIFY(QDir(_directory()).exists());
        // Hidden and system entries are counted too, so a leftover with such attributes would also
        // fail the test. The folder itself stays.
        QVERIFY(QDir(_directory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        QCOMPARE(cache->memoryEntries(), 0);
        QVERIFY(run(cache->load(_scope, _address(QStringLiteral("/a.png")))).ok());
        // A second request shows that neither memory nor disk could answer after the clearing.
        QCOMPARE(_backend->getRequests().size(), 2);
    }

    void keyFor()
    {
        // Scope and address are hashed as a JSON array of two strings. The quotes keep the parts
        // distinct, so moving a character from one to the other gives another key. The blank in
        // the path is encoded as %20 first.
        const QString key = ProductImageCache::keyFor(QStringLiteral("s|1"), QUrl(QStringLiteral("https://h/a b.png")));
        // A SHA-256 digest is 32 bytes, two hex digits each.
        QCOMPARE(key.size(), 64);
        QVERIFY(FileImageStore::isKey(key));
        // SHA-256 of ["s|1","https://h/a%20b.png"]
        QCOMPARE(
            key,
            QString::fromLatin1(
                QCryptographicHash::hash("[\"s|1\",\"https://h/a%20b.png\"]", QCryptographicHash::Sha256).toHex()));
    }
};

// Encoding and painting a QImage need no window system, so a core application is enough. The moc
// include must follow because a Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestProductImageCache)
#include "tst_product_image_cache.moc"
