// The shared HTTP client: its time limit, a cancel, posts that are never
// sent twice, https only, the size cap on a reply that never ends, TLS
// sessions resumed across clients and connections kept in the shared pool.
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/http_client.h"
#include "platform/network/https_get.h"
#include "platform/network/ready_connection.h"
#include "support/request_abort.h"

#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;
using TestSupport::run;
using Failure = HttpClient::Response::Failure;

Q_DECLARE_METATYPE(HttpClient::Response::Failure)

class TestHttpClient : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    HttpClient::Response _post(HttpClient &client, std::chrono::milliseconds limit = 5s)
    {
        const auto outcome = run(client.post(_backend->url(), "<a/>", {{"Content-Type", "text/xml"}}, limit));
        if (!outcome.ok())
            qFatal("the post failed");
        return *outcome.value;
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }

    void cleanup() { delete _backend; }

    // Qt would send a post again when the connection closes before any
    // answer; a sale must never be sent twice.
    void aDroppedPostIsNotSentAgain()
    {
        _backend->setDefaultReply(FakeBackend::drop());
        HttpClient client;
        QCOMPARE(_post(client).failure, Failure::Connection);
        QTest::qWait(100);
        QCOMPARE(_backend->requests().size(), 1);
    }

    // A read, as its caller says, changes nothing: dropped before any
    // answer, it goes once more and is answered; dropped again, it fails
    // rather than go on being sent (Qt alone would try it several times).
    void aDroppedReadGoesOnceMore_data()
    {
        QTest::addColumn<int>("drops");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("dropped once") << 1 << Failure::None;
        QTest::newRow("dropped every time") << 3 << Failure::Connection;
    }

    void aDroppedReadGoesOnceMore()
    {
        QFETCH(int, drops);
        QFETCH(Failure, failure);
        for (int i = 0; i < drops; ++i)
            _backend->enqueuePost({}, FakeBackend::drop());
        _backend->setDefaultReply(FakeBackend::ok("<r/>"));
        HttpClient client;
        const auto outcome = run(
            client.post(_backend->url(), "<a/>", {{"Content-Type", "text/xml"}}, 60s, {}, HttpClient::PostKind::read));
        QCOMPARE(outcome.value->failure, failure);
        if (failure == Failure::None)
            QCOMPARE(outcome.value->body, QByteArray("<r/>"));
        QCOMPARE(_backend->requests().size(), 2);
    }

    // How far a failed exchange got tells a server that does not speak TLS
    // at the address (it answers the handshake with plain http, or never)
    // from one that is not there and from one that speaks TLS but is slow.
    void aServerWithoutTlsIsToldApart_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("download");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("tlsNotAnswered");
        QTest::newRow("plain http") << "plain" << false << Failure::Connection << true;
        QTest::newRow("plain http, a download") << "plain" << true << Failure::Connection << true;
        QTest::newRow("silent") << "silent" << false << Failure::Timeout << true;
        QTest::newRow("nothing there") << "none" << false << Failure::Connection << false;
        QTest::newRow("https, never answering") << "https" << false << Failure::Timeout << false;
    }

    void aServerWithoutTlsIsToldApart()
    {
        QFETCH(QString, server);
        QFETCH(bool, download);
        QFETCH(Failure, failure);
        QFETCH(bool, tlsNotAnswered);
        FakeBackend plain;
        QVERIFY(plain.listen());
        QTcpServer silent; // accepts nothing and says nothing
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        quint16 port = plain.port();
        std::chrono::milliseconds limit = 60s;
        if (server == u"silent") {
            port = silent.serverPort();
            limit = 300ms;
        } else if (server == u"none") {
            port = silent.serverPort();
            silent.close();
        } else if (server == u"https") {
            // On the connection opened ahead, encrypted before the post.
            port = _backend->port();
            limit = 300ms;
            HttpClient first(HttpClient::Pool::ready);
            QCOMPARE(_post(first).failure, Failure::None);
            QTRY_VERIFY(ReadyConnection::ofThisThread()->isReady(_backend->url()));
            _backend->setDefaultReply(FakeBackend::never());
        }
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(port));
        HttpClient client(HttpClient::Pool::ready);
        const auto outcome = run(download ? client.get(url, {}, limit) : client.post(url, "<a/>", {}, limit));
        QCOMPARE(outcome.value->failure, failure);
        QCOMPARE(outcome.value->tlsNotAnswered(), tlsNotAnswered);
        QVERIFY(plain.requests().isEmpty());
        ReadyConnection::dropAll();
    }

    void theLimitIsATimeOutAndACloseIsNot()
    {
        _backend->setDefaultReply(FakeBackend::never());
        HttpClient limited;
        QCOMPARE(_post(limited, 200ms).failure, Failure::Timeout);

        HttpClient closed;
        QTimer::singleShot(100, [&closed] { closed.close(); });
        QCOMPARE(_post(closed).failure, Failure::Connection);
    }

    // A post nobody waits for any more ends at once, its answer unread; one
    // aborted before it starts is never sent.
    void anAbortedPostEndsUnread()
    {
        FakeBackend::Reply late = FakeBackend::ok("<late/>");
        late.delayMs = 20000;
        _backend->setDefaultReply(late);
        HttpClient client;
        const RequestAbort::Handle abort = RequestAbort::create();
        QCoro::Task<HttpClient::Response> post =
            client.post(_backend->url(), "<a/>", {{"Content-Type", "text/xml"}}, 30s, abort);
        QTRY_COMPARE(_backend->requests().size(), 1);
        abort->abort();
        const auto outcome = run(std::move(post));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->failure, Failure::Connection);
        QVERIFY(outcome.value->body.isEmpty());
        QTRY_COMPARE(_backend->abandonedRequests(), 1);

        const auto never = run(client.post(_backend->url(), "<a/>", {}, 30s, abort));
        QVERIFY(never.ok());
        QCOMPARE(never.value->failure, Failure::Connection);
        QCOMPARE(_backend->requests().size(), 1);

        // A stop that was not used leaves the post alone.
        _backend->setDefaultReply(FakeBackend::ok("<kept/>"));
        const auto kept = run(client.post(_backend->url(), "<a/>", {}, 30s, RequestAbort::create()));
        QVERIFY(kept.ok());
        QCOMPARE(kept.value->failure, Failure::None);
        QVERIFY(kept.value->body.contains("<kept/>"));
    }

    void anAnswerKeepsStatusBodyAndContentType()
    {
        FakeBackend::Reply reply = FakeBackend::status(500, "<f/>");
        reply.contentType = "text/xml; charset=iso-8859-1";
        _backend->setDefaultReply(reply);
        HttpClient client;
        const HttpClient::Response response = _post(client);
        QCOMPARE(response.failure, Failure::None);
        QCOMPARE(response.status, 500);
        QCOMPARE(response.body, QByteArray("<f/>"));
        QCOMPARE(response.contentType, QByteArray("text/xml; charset=iso-8859-1"));
        QCOMPARE(_backend->requests().first().body, QByteArray("<a/>"));
    }

    // A reply's head is read line by line up to 64 KB, on the connection of
    // its own a point-of-sale post uses: a long header line within that is
    // read whole, one past it fails the post.
    void aReplyHeadIsReadUpToItsLimit_data()
    {
        QTest::addColumn<int>("headerBytes");
        QTest::addColumn<bool>("answered");
        QTest::newRow("short line") << 10 << true;
        QTest::newRow("long line within the limit") << 60 * 1024 << true;
        QTest::newRow("line past the limit") << 70 * 1024 << false;
    }

    void aReplyHeadIsReadUpToItsLimit()
    {
        QFETCH(int, headerBytes);
        QFETCH(bool, answered);
        FakeBackend::Reply reply = FakeBackend::ok("<r/>");
        reply.headers = {{"X-Filler", QByteArray(headerBytes, 'x')}};
        _backend->setDefaultReply(reply);
        HttpClient client(HttpClient::Pool::ready);
        const HttpClient::Response response = _post(client);
        QCOMPARE(response.failure, answered ? Failure::None : Failure::Connection);
        QCOMPARE(response.body, answered ? QByteArray("<r/>") : QByteArray());
        QCOMPARE(_backend->requests().size(), 1);
        // Nothing opened ahead outlives the test.
        HttpClient::forgetTlsSessions();
    }

    // Each point-of-sale request makes a client of its own and closes its
    // connection: the later ones resume the first one's TLS session rather
    // than pay a full handshake, until the sessions are forgotten (sign-out,
    // another server).
    void aNewClientResumesTheTlsSession()
    {
        FakeBackend resuming;
        QVERIFY(resuming.listenTrustedResuming());
        HttpClient::forgetTlsSessions();
        const auto post = [&resuming] {
            HttpClient client;
            const QList<HttpClient::Header> headers{{"Content-Type", "text/xml"}, {"Connection", "close"}};
            return run(client.post(resuming.url(), "<a/>", headers, 5s)).value->failure;
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(post(), Failure::None);
        QCOMPARE(resuming.connectionCount(), 3);
        QCOMPARE(resuming.tlsHandshakes(), 3);
        QCOMPARE(resuming.resumedTlsHandshakes(), 2);

        HttpClient::forgetTlsSessions();
        QVERIFY(!HttpClient::keepsTlsSession(resuming.url()));
        QCOMPARE(post(), Failure::None);
        QCOMPARE(resuming.tlsHandshakes(), 4);
        QCOMPARE(resuming.resumedTlsHandshakes(), 2);
        QCOMPARE(resuming.requests().size(), 4);
    }

    // A server whose certificate is refused leaves no session to resume,
    // whatever an earlier server on the same address had issued.
    void aRefusedCertificateForgetsTheTlsSession()
    {
        auto trusted = std::make_unique<FakeBackend>();
        QVERIFY(trusted->listenTrustedResuming());
        const QUrl address = trusted->url();
        {
            HttpClient client;
            QCOMPARE(run(client.post(address, "<a/>", {}, 5s)).value->failure, Failure::None);
        }
        QVERIFY(HttpClient::keepsTlsSession(address));
        trusted.reset();

        TestCertificates unknown;
        QVERIFY(unknown.make());
        FakeBackend impostor;
        QVERIFY(unknown.serve(impostor, quint16(address.port())));
        HttpClient client;
        QCOMPARE(run(client.post(address, "<a/>", {}, 5s)).value->failure, Failure::UntrustedCertificate);
        QVERIFY(!HttpClient::keepsTlsSession(address));
        QVERIFY(impostor.requests().isEmpty());
    }

    // Downloads on the shared pool find the first one's connection open;
    // closing one shared client ends its own exchange and no other.
    void sharedClientsKeepOneConnectionAndCloseOnlyTheirOwn()
    {
        const QUrl slow = _backend->url().resolved(QUrl(QStringLiteral("/slow")));
        const QUrl quick = _backend->url().resolved(QUrl(QStringLiteral("/quick")));
        FakeBackend::Reply late = FakeBackend::ok("late");
        late.delayMs = 300;
        _backend->setGetReply(QStringLiteral("/slow"), late);
        _backend->setGetReply(QStringLiteral("/quick"), FakeBackend::ok("quick"));
        for (int i = 0; i < 2; ++i) {
            HttpClient client(HttpClient::Pool::shared);
            QCOMPARE(run(client.get(quick, {}, 5s)).value->body, QByteArray("quick"));
        }
        QCOMPARE(_backend->connectionCount(), 1);

        HttpClient closed(HttpClient::Pool::shared);
        HttpClient kept(HttpClient::Pool::shared);
        auto closedGet = closed.get(slow, {}, 5s);
        QTimer::singleShot(100, [&closed] { closed.close(); });
        const auto keptOutcome = run(kept.get(slow, {}, 5s));
        QCOMPARE(run(std::move(closedGet)).value->failure, Failure::Connection);
        QCOMPARE(keptOutcome.value->failure, Failure::None);
        QCOMPARE(keptOutcome.value->body, QByteArray("late"));
    }

    // A download comes whole and in order on each road: small, written
    // straight into one buffer, streamed past that size, without a length,
    // and at the edge of its allowance (which bounds the direct road).
    void aDownloadArrivesWhole_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<bool>("fits");
        constexpr qint64 mebibyte = 1024 * 1024;
        const qint64 direct = HttpsGet::reservedAtOnce;
        QTest::newRow("small") << qint64(1000) << true << qint64(-1) << true;
        QTest::newRow("3 MiB, one buffer") << 3 * mebibyte + 17 << true << qint64(-1) << true;
        QTest::newRow("past the direct size, streamed") << direct + 1 << true << qint64(-1) << true;
        QTest::newRow("3 MiB without a length") << 3 * mebibyte + 17 << false << qint64(-1) << true;
        QTest::newRow("exactly the allowance") << 3 * mebibyte << true << 3 * mebibyte << true;
        QTest::newRow("one byte past the allowance") << 3 * mebibyte + 1 << true << 3 * mebibyte << false;
    }

    void aDownloadArrivesWhole()
    {
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        QFETCH(qint64, allowance);
        QFETCH(bool, fits);
        QByteArray body(size, Qt::Uninitialized);
        char *out = body.data();
        for (qint64 i = 0; i < size; ++i)
            out[i] = char((i * 7 + i / 4096) % 251);
        FakeBackend::Reply reply = FakeBackend::ok(body);
        reply.lengthHeader = announced;
        _backend->setGetReply(QStringLiteral("/file"), reply);
        HttpClient client(HttpClient::Pool::shared);
        const auto outcome = run(client.get(_backend->url().resolved(QUrl(QStringLiteral("/file"))), {}, 30s, allowance),
                                 30000);
        QVERIFY(outcome.ok());
        if (!fits) {
            QCOMPARE(outcome.value->failure, Failure::TooLarge);
            return;
        }
        QCOMPARE(outcome.value->failure, Failure::None);
        QCOMPARE(outcome.value->body.size(), size);
        QVERIFY(outcome.value->body == body);
    }

    // A download stops as soon as the body passes its allowance, whether
    // the server announced the size or not.
    void aGetPastItsAllowanceIsCutOff()
    {
        _backend->setGetReply(QStringLiteral("/big"), FakeBackend::ok(QByteArray(5000, 'x')));
        _backend->setGetReply(QStringLiteral("/fits"), FakeBackend::ok(QByteArray(4096, 'x')));
        HttpClient client;
        const auto big = run(client.get(_backend->url().resolved(QUrl(QStringLiteral("/big"))), {}, 5s, 4096));
        QCOMPARE(big.value->failure, Failure::TooLarge);
        const auto fits = run(client.get(_backend->url().resolved(QUrl(QStringLiteral("/fits"))), {}, 5s, 4096));
        QCOMPARE(fits.value->failure, Failure::None);
        QCOMPARE(fits.value->status, 200);
        QCOMPARE(fits.value->body.size(), 4096);
        QCOMPARE(_backend->getRequests(QStringLiteral("/fits")).size(), 1);
    }

    // A body sent in chunks arrives decoded, extensions and trailers
    // skipped, and is cut off once the chunks pass the allowance.
    void aChunkedDownloadIsDecodedAndCapped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<QByteArray>("body"); // null: too large
        QTest::newRow("chunks") << QByteArray("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n") << qint64(-1)
                                << QByteArray("hello world");
        QTest::newRow("extension and trailer")
            << QByteArray("A;name=x\r\n0123456789\r\n0\r\nExpires: never\r\n\r\n") << qint64(-1)
            << QByteArray("0123456789");
        QTest::newRow("past the allowance") << QByteArray("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
                                            << qint64(10) << QByteArray();
        // A size that would wrap past the allowance if added to what came.
        QTest::newRow("largest chunk size") << QByteArray("5\r\nhello\r\n7FFFFFFFFFFFFFFF\r\nworld")
                                            << qint64(1000) << QByteArray();
    }

    void aChunkedDownloadIsDecodedAndCapped()
    {
        QFETCH(QByteArray, sent);
        QFETCH(qint64, allowance);
        QFETCH(QByteArray, body);
        FakeBackend::Reply reply = FakeBackend::ok(sent);
        reply.lengthHeader = false;
        reply.headers = {{"Transfer-Encoding", "chunked"}};
        _backend->setGetReply(QStringLiteral("/chunked"), reply);
        HttpClient client;
        const auto outcome =
            run(client.get(_backend->url().resolved(QUrl(QStringLiteral("/chunked"))), {}, 5s, allowance));
        QVERIFY(outcome.ok());
        if (body.isNull()) {
            QCOMPARE(outcome.value->failure, Failure::TooLarge);
            return;
        }
        QCOMPARE(outcome.value->failure, Failure::None);
        QCOMPARE(outcome.value->body, body);
    }

    // A redirect is followed on the server asked (same scheme, host and
    // port); one to another port of the same host, or to plain http, is
    // not: the redirect comes back as the answer, nothing is sent there.
    void aRedirectIsFollowedOnlyOnTheSameServer_data()
    {
        QTest::addColumn<bool>("secure"); // where the redirect points: https or plain http
        QTest::newRow("another port, https") << true;
        QTest::newRow("another port, plain http") << false;
    }

    void aRedirectIsFollowedOnlyOnTheSameServer()
    {
        QFETCH(bool, secure);
        FakeBackend other;
        QVERIFY(secure ? other.listenTrusted() : other.listen());
        other.setDefaultReply(FakeBackend::ok("elsewhere"));
        FakeBackend::Reply moved = FakeBackend::status(302);
        moved.headers = {{"Location", "/new?x=1"}};
        _backend->setGetReply(QStringLiteral("/old"), moved);
        _backend->setGetReply(QStringLiteral("/new"), FakeBackend::ok("new"));
        FakeBackend::Reply away = FakeBackend::status(302, "moved");
        away.headers = {{"Location", other.url().resolved(QUrl(QStringLiteral("/x"))).toEncoded()}};
        _backend->setGetReply(QStringLiteral("/away"), away);

        HttpClient client;
        const auto followed = run(client.get(_backend->url().resolved(QUrl(QStringLiteral("/old"))), {}, 5s));
        QCOMPARE(followed.value->failure, Failure::None);
        QCOMPARE(followed.value->status, 200);
        QCOMPARE(followed.value->body, QByteArray("new"));
        QCOMPARE(_backend->getRequests(QStringLiteral("/new")).value(0).path, QByteArray("/new?x=1"));
        const auto kept = run(client.get(_backend->url().resolved(QUrl(QStringLiteral("/away"))), {}, 5s));
        QCOMPARE(kept.value->failure, Failure::None);
        QCOMPARE(kept.value->status, 302);
        QCOMPARE(kept.value->body, QByteArray("moved"));
        QVERIFY(other.requests().isEmpty());
        QCOMPARE(other.connectionCount(), 0);
    }

    // A connection the server closed after its answer is not used again:
    // the next download gets a new one and succeeds.
    void aConnectionTheServerClosedIsNotReused()
    {
        FakeBackend::Reply closing = FakeBackend::ok("closing");
        closing.cutAfter = closing.body.size();
        _backend->setGetReply(QStringLiteral("/a"), closing);
        const QUrl url = _backend->url().resolved(QUrl(QStringLiteral("/a")));
        for (int i = 0; i < 2; ++i) {
            HttpClient client(HttpClient::Pool::shared);
            const auto outcome = run(client.get(url, {}, 5s));
            QCOMPARE(outcome.value->failure, Failure::None);
            QCOMPARE(outcome.value->body, QByteArray("closing"));
        }
        QCOMPARE(_backend->connectionCount(), 2);
    }

    // Plain http is refused before anything is sent, never upgraded.
    void onlyHttpsIsServed()
    {
        FakeBackend plain;
        QVERIFY(plain.listen());
        HttpClient client;
        QCOMPARE(run(client.post(plain.url(), "<a/>", {}, 5s)).value->failure, Failure::Connection);
        QCOMPARE(run(client.get(plain.url(), {}, 5s)).value->failure, Failure::Connection);
        QCOMPARE(run(client.get(QUrl(QStringLiteral("ftp://127.0.0.1/a.png")), {}, 5s)).value->failure,
                 Failure::Connection);
        QTest::qWait(50);
        QVERIFY(plain.requests().isEmpty());
    }

    // A reply without a length that keeps coming is read no further than
    // the cap: what the server could hand over is bounded by the cap, not by
    // how fast it sends. The server runs on a thread of its own, so that it
    // sends as fast as the network takes it.
    void aFloodIsReadNoFurtherThanTheCap()
    {
        constexpr qint64 cap = 4 * 1024 * 1024;
        QThread thread;
        thread.start();
        QObject context;
        context.moveToThread(&thread);
        FakeBackend *server = nullptr;
        QMetaObject::invokeMethod(
            &context,
            [&server] {
                server = new FakeBackend;
                if (!server->listenTrusted())
                    qFatal("no server");
                server->setDefaultReply(FakeBackend::flood(qint64(1) << 30));
            },
            Qt::BlockingQueuedConnection);

        HttpClient client;
        client.setReplyLimit(cap);
        const auto outcome = run(client.post(server->url(), "<a/>", {}, 60s), 60000);
        qint64 sent = 0;
        QMetaObject::invokeMethod(
            &context,
            [&server, &sent] {
                sent = server->floodSent();
                delete server;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();

        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->failure, Failure::TooLarge);
        QVERIFY2(sent < cap + 24 * 1024 * 1024, qPrintable(QString::number(sent)));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
