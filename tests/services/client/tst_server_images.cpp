// Images named by the server's HTML: only https addresses on the server's
// own host and port are fetched, relative ones read against its address;
// failures and non-images are left out; big ones are scaled down.
#include "fake_backend.h"
#include "task_runner.h"

#include "services/client/server_images.h"

#include <QBuffer>
#include <QTest>

namespace {

// Encodes a real PNG of the given size in memory, so a fake reply has to be decoded like any
// other. The tests tell images apart by size alone.
QByteArray _png(const QSize &size)
{
    // A new QImage of a given size holds uninitialised pixels, hence the fill before saving.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Address picking is tested on plain strings with no network; the fetch tests run against local
// back ends and take their addresses from the running server's own url.
class TestServerImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addresses_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("kept");
        const QString base = "https://loja.example.pt:8443/app/";
        QTest::newRow("relative to the address") << "<img src=\"img/logo.png\">"
                                                 << QStringList{base + "img/logo.png"};
        // A leading slash resolves from the host's root, so the /app/ part is dropped while port
        // 8443 stays.
        QTest::newRow("rooted, single quotes, upper case")
            << "<IMG alt='x' SRC='/logo.png'>" << QStringList{"https://loja.example.pt:8443/logo.png"};
        // An unquoted value ends at the space, leaving width out, and &amp; is decoded to & before
        // the address is resolved.
        QTest::newRow("unquoted with query") << "<img src=logo.php?e=1&amp;t=2 width=20>"
                                             << QStringList{base + "logo.php?e=1&t=2"};
        // Host names ignore case, so both tags name one address, which must be listed once.
        QTest::newRow("same server in full, once")
            << "<img src=\"https://LOJA.example.pt:8443/a.png\"><img src=\"/a.png\">"
            << QStringList{"https://loja.example.pt:8443/a.png"};
        // In order: another host; the default port 443 instead of 8443; plain http; another host
        // that inherits https; a local file; inline data; and the right server but with a user
        // name in the address.
        QTest::newRow("elsewhere refused")
            << "<img src=\"https://cdn.example.com/a.png\"><img src=\"https://loja.example.pt/a.png\">"
               "<img src=\"http://loja.example.pt:8443/a.png\"><img src=\"//cdn.example.com/b.png\">"
               "<img src=\"file:///etc/hostname\"><img src=\"data:image/png;base64,AAAA\">"
               "<img src=\"https://ana@loja.example.pt:8443/a.png\">"
            << QStringList{};
        QTest::newRow("no images") << "<p style=\"background-image:url(x.png)\">Loja</p>" << QStringList{};
    }
    void addresses()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, kept);
        QStringList found;
        // The last path segment, service.asmx, is replaced when a relative source is resolved,
        // which gives the /app/ base the rows expect.
        for (const QUrl &url : ServerImages::addresses(html, QUrl("https://loja.example.pt:8443/app/service.asmx")))
            found.append(url.toString());
        QCOMPARE(found, kept);
    }

    void plainHttpServerGivesNothing()
    {
        // The image would share the server's host and port, so only the scheme can rule it out.
        QVERIFY(ServerImages::addresses("<img src=\"a.png\">", QUrl("http://loja.example.pt/service.asmx")).isEmpty());
    }

    void fetchKeepsOnlyImagesThatCame()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setGetReply("/logo.png", FakeBackend::ok(_png(QSize(600, 100))));
        backend.setGetReply("/text.png", FakeBackend::ok("not an image"));
        backend.setGetReply("/missing.png", FakeBackend::status(404));
        const QUrl server = backend.url();
        const QList<QUrl> addresses{server.resolved(QUrl("/logo.png")), server.resolved(QUrl("/text.png")),
                                    server.resolved(QUrl("/missing.png"))};
        const auto fetched = TestSupport::run(ServerImages::fetch(addresses));
        QVERIFY(fetched.ok());
        const QHash<QUrl, QImage> &images = *fetched.value;
        // An undecodable body and a 404 leave no entry, yet the fetch as a whole still succeeds.
        QCOMPARE(images.keys(), QList<QUrl>{addresses.first()});
        QCOMPARE(images.value(addresses.first()).size(), QSize(600, 100));
        // Width is the tighter limit: 260/600 is about 0.433, and 100 times that gives 43. An
        // image already inside the box is not enlarged.
        QCOMPARE(ServerImages::fitted(images.value(addresses.first()), QSize(260, 70)).size(), QSize(260, 43));
        QCOMPARE(ServerImages::fitted(QImage(20, 10, QImage::Format_RGB32), QSize(260, 22)).size(), QSize(20, 10));
    }

    // The server's images come from that server only: a redirect on it is
    // followed, one to another port of the same host is not (nothing is
    // asked there and the image is left out).
    void fetchFollowsRedirectsOnlyOnTheServer()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        FakeBackend other;
        QVERIFY(other.listenTrusted());
        // The other server would answer with a valid image, so a redirect wrongly followed would
        // show up in the result.
        other.setDefaultReply(FakeBackend::ok(_png(QSize(10, 10))));
        FakeBackend::Reply moved = FakeBackend::status(302);
        moved.headers = {{"Location", "/logo-2.png"}};
        backend.setGetReply("/logo.png", moved);
        backend.setGetReply("/logo-2.png", FakeBackend::ok(_png(QSize(40, 20))));
        FakeBackend::Reply away = FakeBackend::status(302);
        away.headers = {{"Location", other.url().resolved(QUrl("/footer.png")).toEncoded()}};
        backend.setGetReply("/footer.png", away);

        const QUrl server = backend.url();
        const QList<QUrl> addresses{server.resolved(QUrl("/logo.png")), server.resolved(QUrl("/footer.png"))};
        const auto fetched = TestSupport::run(ServerImages::fetch(addresses));
        QVERIFY(fetched.ok());
        // The image is filed under the address asked for, /logo.png, though its 40x20 size shows
        // that it came from /logo-2.png.
        QCOMPARE(fetched.value->keys(), QList<QUrl>{addresses.first()});
        QCOMPARE(fetched.value->value(addresses.first()).size(), QSize(40, 20));
        // Shows that the redirect was stopped before any request, not merely that its image was
        // discarded.
        QVERIFY(other.requests().isEmpty());
    }
};

QTEST_MAIN(TestServerImages)
#include "tst_server_images.moc"
