#pragma once

#include "fake_backend.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "pos/services/transport/pos_error.h"

#include <QCoroTask>
#include <QStringList>
#include <QTest>
#include <functional>
#include <optional>

// What the tests of the point-of-sale operations share: a session on the
// fake back end, the request as it was received, and the roads every
// operation with a typed result must take alike.
namespace PosOperationTest {

using TextOperation = std::function<QCoro::Task<std::optional<QString>>(GlobalData)>;

inline const QString sessionId = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0A1B2C3D4E5F");

inline GlobalData session(const FakeBackend &backend)
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = sessionId,
                       .codigoLingua = QStringLiteral("PT"),
                       .apiUrl = backend.url().toString()});
}

// The children of the request's xml element as "Name=text", in order.
inline QStringList sent(const FakeBackend::Request &request)
{
    QStringList sent;
    for (const auto &[name, value] : request.children(QStringLiteral("xml")))
        sent << name + u'=' + value;
    return sent;
}

// The bodies of the roads: data rows, a SOAP fault and a row error.
struct RoadBodies {
    QByteArray rows;
    QByteArray fault;
    QByteArray rowError;
};

inline RoadBodies roadBodies()
{
    return {FakeBackend::mobRows({{{"Talao", "41"}, {"Referencia", "A1"}, {"Entidade", "42"}}}),
            FakeBackend::fault(QStringLiteral("Erro interno")),
            FakeBackend::mobRows({{{"Talao", "41"}, {"Erro", "1"}, {"Erro_Texto", "Bloqueado."}}})};
}

// An operation with a typed result run for what it sends: the result is
// dropped and nothing is handed back.
template<typename T> QCoro::Task<std::optional<QString>> none(QCoro::Task<T> task)
{
    co_await task;
    co_return std::nullopt;
}

// An operation with a typed result, whatever the result.
using TypedOperation = std::function<QCoro::Task<>(GlobalData)>;

template<typename T> QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await task;
}

// Rows "<operation>: <road>" of a table with the columns operation
// (TypedOperation), reply (FakeBackend::Reply) and kind (-1: completes; -2:
// the ended session; else the PosRequestError::Kind): rows complete; a SOAP
// fault, a row error, a web page, no reply and a blank error each raise
// their kind.
inline void addTypedRoads(const QList<std::pair<const char *, TypedOperation>> &operations)
{
    QTest::addColumn<TypedOperation>("operation");
    QTest::addColumn<FakeBackend::Reply>("reply");
    QTest::addColumn<int>("kind");
    const auto [rows, fault, rowError] = roadBodies();
    const QByteArray page = "<html><body><h1>Em manutenção</h1></body></html>";
    using Kind = PosRequestError::Kind;
    for (const auto &[name, operation] : operations) {
        QTest::addRow("%s: rows", name) << operation << FakeBackend::ok(rows) << -1;
        QTest::addRow("%s: fault", name) << operation << FakeBackend::status(500, fault) << int(Kind::fault);
        QTest::addRow("%s: row error", name) << operation << FakeBackend::ok(rowError) << int(Kind::refused);
        QTest::addRow("%s: web page", name) << operation << FakeBackend::ok(page) << int(Kind::unreadable);
        QTest::addRow("%s: no reply", name) << operation << FakeBackend::drop() << int(Kind::noReply);
        QTest::addRow("%s: blank error", name) << operation << FakeBackend::status(502) << int(Kind::noReply);
        QTest::addRow("%s: expired", name) << operation << FakeBackend::sessionExpired() << -2;
    }
}

// One typed road: the operation sends once and completes, or raises the
// point-of-sale error of that kind, or passes the ended session on.
inline void checkTypedRoad(const TypedOperation &operation, const FakeBackend::Reply &reply, int kind)
{
    FakeBackend backend;
    QVERIFY(backend.listenTrusted());
    backend.setMobReply({}, reply);
    const auto outcome = TestSupport::run(operation(session(backend)));
    QVERIFY(outcome.finished);
    QCOMPARE(backend.requests().size(), 1);
    if (kind == -1) {
        QVERIFY(outcome.ok());
    } else if (kind == -2) {
        QVERIFY(outcome.errorAs<PosSessionExpiredException>());
    } else {
        const std::optional<PosRequestError> error = outcome.errorAs<PosRequestError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
    }
}

// One operation's request: sent once, in the full form under a fresh
// ComId, with these children of its xml element.
inline void checkRequest(const TextOperation &operation, const QStringList &elements)
{
    FakeBackend backend;
    QVERIFY(backend.listenTrusted());
    const auto outcome = TestSupport::run(operation(session(backend)));
    QVERIFY(outcome.ok());
    QCOMPARE(backend.requests().size(), 1);
    const FakeBackend::Request request = backend.requests().first();
    QCOMPARE(request.session, sessionId);
    QVERIFY(request.body.startsWith("<?xml")); // the full form
    QCOMPARE(request.comId.size(), 35);
    QCOMPARE(sent(request), elements);
}

} // namespace PosOperationTest

Q_DECLARE_METATYPE(PosOperationTest::TextOperation)
Q_DECLARE_METATYPE(PosOperationTest::TypedOperation)
Q_DECLARE_METATYPE(FakeBackend::Reply)
