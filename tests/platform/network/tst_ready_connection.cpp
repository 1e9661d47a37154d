// The connection opened ahead for one-request posts: each post takes it
// once and the next opens at once; one the server closed or kept too long
// is replaced before anything is written; a write written on a connection
// that then fails is never sent again, a read that got no answer goes once
// more; the sessions forgotten or a refused certificate leave none behind.
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/http_client.h"
#include "platform/network/ready_connection.h"

#include <QSet>
#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;
using Failure = HttpClient::Response::Failure;

Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(HttpClient::PostKind)

namespace {

// As the point of sale posts: a fresh client, one request per connection.
HttpClient::Response _post(const QUrl &url, HttpClient::PostKind kind = HttpClient::PostKind::write)
{
    HttpClient client(HttpClient::Pool::ready);
    const QList<HttpClient::Header> headers{{"Content-Type", "text/xml"}, {"Connection", "close"}};
    const auto outcome = run(client.post(url, "<a/>", headers, 30s, {}, kind));
    if (!outcome.ok())
        qFatal("the post failed");
    return *outcome.value;
}

} // namespace

class TestReadyConnection : public QObject {
    Q_OBJECT

    ReadyConnection *_ready = nullptr;

private Q_SLOTS:
    void init()
    {
        HttpClient::forgetTlsSessions();
        _ready = ReadyConnection::ofThisThread();
        QVERIFY(_ready);
    }

    void cleanup() { ReadyConnection::dropAll(); }

    // The first post opens its own connection; each later one goes on the
    // connection opened ahead, which carries nothing else, and resumes the
    // TLS session where the server lets it.
    void eachPostTakesTheReadyConnectionOnce_data()
    {
        QTest::addColumn<bool>("resuming");
        QTest::newRow("full handshakes") << false;
        QTest::newRow("sessions resumed") << true;
    }

    void eachPostTakesTheReadyConnectionOnce()
    {
        QFETCH(bool, resuming);
        FakeBackend backend;
        QVERIFY(resuming ? backend.listenTrustedResuming() : backend.listenTrusted());
        const int opened = _ready->opened();
        constexpr int posts = 4;
        for (int i = 0; i < posts; ++i) {
            QCOMPARE(_post(backend.url()).failure, Failure::None);
            QTRY_VERIFY(_ready->isReady(backend.url()));
        }
        QCOMPARE(_ready->opened() - opened, posts);
        QCOMPARE(backend.requests().size(), posts);
        QSet<int> connections;
        for (const FakeBackend::Request &request : backend.requests()) {
            QCOMPARE(request.header("Connection"), QByteArray("close"));
            connections.insert(request.connection);
        }
        QCOMPARE(connections.size(), posts);
        // The first request's own connection, then one opened ahead per post.
        QCOMPARE(backend.requests().last().connection, posts);
        if (resuming)
            QTRY_COMPARE(backend.resumedTlsHandshakes(), posts);
    }

    // Closed by the server while it waited: replaced, and the next post
    // goes once, on the replacement.
    void aConnectionTheServerClosedIsReplaced()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QTRY_VERIFY(_ready->isReady(backend.url()));
        const int opened = _ready->opened();
        backend.closeIdle(50, 1);
        // Only a connection accepted from now on is closed: the replacement.
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QTRY_COMPARE(backend.idleClosed(), 1);
        QTRY_COMPARE(_ready->opened(), opened + 2);
        QTRY_VERIFY(_ready->isReady(backend.url()));
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QCOMPARE(backend.requests().size(), 3);
        // The first post's own, the one opened ahead, the one the server
        // closed, its replacement.
        QCOMPARE(backend.requests().last().connection, 4);
    }

    // Closed by the server just before the post, the news not yet read: it
    // is found dead before anything is written, and the post goes once, on
    // another connection.
    void aConnectionClosedUnnoticedIsFoundBeforeWriting()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QTRY_VERIFY(_ready->isReady(backend.url()));
        QTRY_COMPARE(backend.connectionCount(), 2);
        QCOMPARE(backend.abortIdleConnections(), 1);
        QVERIFY(_ready->isReady(backend.url()));
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QCOMPARE(backend.requests().size(), 2);
        QVERIFY(backend.requests().last().connection > 2);
    }

    // One kept past what the server says it keeps is replaced, unused.
    void aConnectionKeptTooLongIsReplaced()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        FakeBackend::Reply brief = FakeBackend::ok("<r/>");
        brief.headers = {{"Keep-Alive", "timeout=1"}};
        backend.setDefaultReply(brief);
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QTRY_VERIFY(_ready->isReady(backend.url()));
        const int opened = _ready->opened();
        QTRY_VERIFY(_ready->opened() > opened);
        QTRY_VERIFY(_ready->isReady(backend.url()));
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QCOMPARE(backend.requests().size(), 2);
    }

    // A write written on a connection that then breaks has an unknown
    // outcome: it fails, and is never sent again on another connection. A
    // read whose connection opened ahead closed before any answer (as a
    // server closes one it kept idle) changes nothing: it goes once more on
    // a fresh connection. Once its answer has begun, or on a connection of
    // its own, its failure is the answer too.
    void onlyAnUnansweredReadIsSentAgain_data()
    {
        QTest::addColumn<HttpClient::PostKind>("kind");
        QTest::addColumn<bool>("onReadyConnection");
        QTest::addColumn<FakeBackend::Reply>("first");
        QTest::addColumn<int>("sent");
        using Kind = HttpClient::PostKind;
        FakeBackend::Reply cut = FakeBackend::ok("<r>answer</r>");
        cut.cutAfter = 4;
        QTest::newRow("write, its own connection") << Kind::write << false << FakeBackend::drop() << 1;
        QTest::newRow("write, the ready connection") << Kind::write << true << FakeBackend::drop() << 1;
        QTest::newRow("read, the ready connection") << Kind::read << true << FakeBackend::drop() << 2;
        QTest::newRow("read, answer cut off") << Kind::read << true << cut << 1;
        QTest::newRow("read, its own connection") << Kind::read << false << FakeBackend::drop() << 1;
    }

    void onlyAnUnansweredReadIsSentAgain()
    {
        QFETCH(HttpClient::PostKind, kind);
        QFETCH(bool, onReadyConnection);
        QFETCH(FakeBackend::Reply, first);
        QFETCH(int, sent);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setDefaultReply(FakeBackend::ok("<r/>"));
        if (onReadyConnection) {
            QCOMPARE(_post(backend.url()).failure, Failure::None);
            QTRY_VERIFY(_ready->isReady(backend.url()));
            backend.clearRequests();
        }
        backend.enqueuePost({}, first);
        const HttpClient::Response response = _post(backend.url(), kind);
        QCOMPARE(response.failure, sent == 2 ? Failure::None : Failure::Connection);
        QCOMPARE(backend.requests().size(), sent);
        if (sent == 2) {
            QCOMPARE(response.body, QByteArray("<r/>"));
            QVERIFY(backend.requests().last().connection != backend.requests().first().connection);
        }
        // Whatever else opens meanwhile carries nothing.
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QCOMPARE(backend.requests().size(), sent + 1);
    }

    // Sign-out, the end of a session and another server forget the TLS
    // sessions: the connection opened ahead goes with them.
    void forgottenSessionsDropTheReadyConnection()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrustedResuming());
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        QTRY_VERIFY(_ready->isReady(backend.url()));
        HttpClient::forgetTlsSessions();
        QVERIFY(!_ready->isReady(backend.url()));
        QCOMPARE(_post(backend.url()).failure, Failure::None);
        // On a connection of its own, with a full handshake; the next is
        // opened ahead with the new session.
        QCOMPARE(backend.requests().last().connection, 3);
        QTRY_VERIFY(_ready->isReady(backend.url()));
        QTRY_COMPARE(backend.tlsHandshakes(), 4);
        QCOMPARE(backend.resumedTlsHandshakes(), 2);
    }

    // A server whose certificate is refused gets no connection opened ahead
    // and no request.
    void aRefusedCertificateLeavesNoReadyConnection()
    {
        auto trusted = std::make_unique<FakeBackend>();
        QVERIFY(trusted->listenTrustedResuming());
        const QUrl address = trusted->url();
        QCOMPARE(_post(address).failure, Failure::None);
        QTRY_VERIFY(_ready->isReady(address));
        trusted.reset();
        QTRY_VERIFY(!_ready->isReady(address));

        TestCertificates unknown;
        QVERIFY(unknown.make());
        FakeBackend impostor;
        QVERIFY(unknown.serve(impostor, quint16(address.port())));
        QCOMPARE(_post(address).failure, Failure::UntrustedCertificate);
        QVERIFY(!_ready->isReady(address));
        QVERIFY(!HttpClient::keepsTlsSession(address));
        QVERIFY(impostor.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReadyConnection)
#include "tst_ready_connection.moc"
