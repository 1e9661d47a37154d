// Session expiry on the point-of-sale road: one warning however many
// requests expire together, an exception for each of them.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/http_client.h"
#include "platform/network/ready_connection.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_session_navigation.h"
#include "pos/services/transport/shared_functions.h"

#include <QCoroTimer>
#include <QTest>
#include <stdexcept>

using namespace std::chrono_literals;
using TestSupport::run;

namespace {

struct Outcomes {
    int replies = 0;
    int expired = 0;
    int other = 0;
    int finished() const { return replies + expired + other; }
};

QCoro::Task<> _collect(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Outcomes> out)
{
    try {
        co_await std::move(task);
        ++out->replies;
    } catch (const PosSessionExpiredException &) {
        ++out->expired;
    } catch (...) {
        ++out->other;
    }
}

// A reaction that takes a while, as a dialog does.
QCoro::Task<> _slowReaction(std::shared_ptr<int> calls)
{
    ++*calls;
    co_await QCoro::sleepFor(1s);
}

QCoro::Task<> _failingReaction(std::shared_ptr<int> calls)
{
    ++*calls;
    co_await QCoro::sleepFor(10ms);
    throw std::runtime_error("the host is gone");
}

PosSessionNavigation::Reaction _counting(std::shared_ptr<int> calls)
{
    return [calls] { return _slowReaction(calls); };
}

} // namespace

class TestPosSessionNavigation : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::optional<PosSessionNavigation::ReactionId> _handler;
    std::optional<PosSessionNavigation::ReactionId> _navigator;

    QCoro::Task<std::optional<QString>> _post()
    {
        return SharedFunctions::soapPost(QStringLiteral("urn:x/Mob"), QStringLiteral("<Mob/>"), _backend->url());
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(FakeBackend::sessionExpired());
    }

    void cleanup()
    {
        if (_handler)
            PosSessionNavigation::clearExpiredHandler(*_handler);
        if (_navigator)
            PosSessionNavigation::clearNavigator(*_navigator);
        _handler.reset();
        _navigator.reset();
        QTRY_VERIFY(!PosSessionNavigation::isWarningInFlight());
        delete _backend;
    }

    void requestsExpiringTogetherWarnOnce()
    {
        auto calls = std::make_shared<int>(0);
        _handler = PosSessionNavigation::setExpiredHandler(_counting(calls));
        auto outcomes = std::make_shared<Outcomes>();
        for (int i = 0; i < 3; ++i)
            _collect(_post(), outcomes);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes->finished(), 3, TestSupport::waitLimitMs);
        QCOMPARE(outcomes->expired, 3);
        QCOMPARE(*calls, 1);
        QCOMPARE(_backend->requests().size(), 3);
        QVERIFY(!PosSessionNavigation::isWarningInFlight());

        // Once it has run, a later expiry warns again.
        QVERIFY(run(_post()).errorAs<PosSessionExpiredException>());
        QCOMPARE(*calls, 2);
    }

    // The server ended the session: nothing of it is kept, the connection
    // opened ahead included.
    void anEndedSessionLeavesNoReadyConnection()
    {
        _backend->enqueuePost({}, FakeBackend::ok("<r>ok</r>"));
        QVERIFY(run(_post()).ok());
        ReadyConnection *ready = ReadyConnection::ofThisThread();
        QTRY_VERIFY(ready->isReady(_backend->url()));
        QVERIFY(run(_post()).errorAs<PosSessionExpiredException>());
        QVERIFY(!ready->isReady(_backend->url()));
        QVERIFY(!HttpClient::keepsTlsSession(_backend->url()));
    }

    void theHandlerComesBeforeTheNavigator()
    {
        auto handlerCalls = std::make_shared<int>(0);
        auto navigatorCalls = std::make_shared<int>(0);
        _navigator = PosSessionNavigation::setNavigator(_counting(navigatorCalls));
        QVERIFY(run(_post()).errorAs<PosSessionExpiredException>());
        QCOMPARE(*navigatorCalls, 1);

        _handler = PosSessionNavigation::setExpiredHandler(_counting(handlerCalls));
        QVERIFY(run(_post()).errorAs<PosSessionExpiredException>());
        QCOMPARE(*handlerCalls, 1);
        QCOMPARE(*navigatorCalls, 1);
    }

    void withNoReactionTheCallerStillGetsTheException()
    {
        QVERIFY(!PosSessionNavigation::hasExpiredHandler());
        const auto outcome = run(_post());
        const auto error = outcome.errorAs<PosSessionExpiredException>();
        QVERIFY(error);
        QCOMPARE(error->message(), PosError::sessionMessage());
    }

    void aFailedWarningGivesNoReply()
    {
        auto calls = std::make_shared<int>(0);
        _handler = PosSessionNavigation::setExpiredHandler([calls] { return _failingReaction(calls); });
        const auto outcome = run(_post());
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, std::nullopt);
        QCOMPARE(*calls, 1);
    }

    void theExpiryPhraseInDataDoesNotEndTheSession()
    {
        auto calls = std::make_shared<int>(0);
        _handler = PosSessionNavigation::setExpiredHandler(_counting(calls));
        const QByteArray body = FakeBackend::mobRows(
            {{{"Entidade", "7"}, {"Nome", "Ana"}, {"Observacoes", "Ligou: SESSÃO TERMINADA às 10h, session expired"}}});
        _backend->setDefaultReply(FakeBackend::ok(body));
        const auto outcome = run(_post());
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, std::optional<QString>(QString::fromUtf8(body)));
        QCOMPARE(*calls, 0);
    }

    void aHandlerIsClearedOnlyByItsOwner()
    {
        const auto first = PosSessionNavigation::setExpiredHandler(_counting(std::make_shared<int>(0)));
        const auto second = PosSessionNavigation::setExpiredHandler(_counting(std::make_shared<int>(0)));
        PosSessionNavigation::clearExpiredHandler(first);
        QVERIFY(PosSessionNavigation::hasExpiredHandler());
        PosSessionNavigation::clearExpiredHandler(second);
        QVERIFY(!PosSessionNavigation::hasExpiredHandler());
    }
};

QTEST_GUILESS_MAIN(TestPosSessionNavigation)
#include "tst_pos_session_navigation.moc"
