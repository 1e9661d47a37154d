// The shared HTTP client: its time limit, a cancel, and posts that are
// never sent twice.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/http_client.h"

#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;
using Failure = HttpClient::Response::Failure;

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
        QVERIFY(_backend->listen());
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

    void theLimitIsATimeOutAndACloseIsNot()
    {
        _backend->setDefaultReply(FakeBackend::never());
        HttpClient limited;
        QCOMPARE(_post(limited, 200ms).failure, Failure::Timeout);

        HttpClient closed;
        QTimer::singleShot(100, [&closed] { closed.close(); });
        QCOMPARE(_post(closed).failure, Failure::Connection);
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
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
