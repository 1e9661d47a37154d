// The cancellation of a current-account document without its window: a
// write whose answer is lost or unconfirmed is settled by the document read
// again, a document found cancelled counts as done and cannot be sent
// again, and a controller that goes mid-request is left alone.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/finance/current_account_cancel_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

using TestSupport::run;
using Reread = WriteOutcomes::Reread;

namespace {

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

const Row _open{{"Documento", " 42 "}, {"Descricao", "FT A/42"}, {"Motivo_Estado", ""}};

} // namespace

class TestCurrentAccountCancelController : public BackendTest {
    Q_OBJECT

    std::unique_ptr<CurrentAccountCancelController> _controller()
    {
        auto controller = std::make_unique<CurrentAccountCancelController>(
            CurrentAccountService(_service, BrevantSession{.sessao = "S", .empresa = "1"}), _open);
        controller->setReason(QStringLiteral("Cliente desistiu"));
        return controller;
    }

private Q_SLOTS:
    void init() { QVERIFY(startBackend()); }
    void cleanup() { stopBackend(); }

    void confirmedCancellationCloses()
    {
        _backend->setReply("Document.Cancel", _ok({Row{{"Documento", "42"}, {"Anulado", "1"}}}));
        const auto controller = _controller();
        QSignalSpy confirmed(controller.get(), &CurrentAccountCancelController::confirmed);
        QVERIFY(run(controller->cancelDocument()).ok());
        QCOMPARE(confirmed.size(), 1);
        QVERIFY(controller->documentChanged());
        QVERIFY(!controller->canCancelHere());
        QVERIFY(!controller->busy());
        QCOMPARE(_backend->requestsFor("Document.Read").size(), 0);
    }

    // No usable answer: the document read again decides; found cancelled
    // for this reason it is done and a second "Anular" sends nothing.
    void unknownOutcomeReadsTheDocument_data()
    {
        QTest::addColumn<FakeBackend::Reply>("answer");
        QTest::addColumn<FakeBackend::Reply>("reread");
        QTest::addColumn<Reread>("found");
        const auto cancelled = _ok({Row{{"Documento", "42"}, {"Anulado", "1"}, {"Motivo", "Cliente desistiu"}}});
        QTest::newRow("reply lost, read cancelled") << FakeBackend::drop() << cancelled << Reread::shown;
        QTest::newRow("html page, state cancelled")
            << FakeBackend::htmlPage()
            << _ok({Row{{"Documento", "42"}, {"Estado", "Anulado"}, {"Motivo", "Cliente desistiu"}}}) << Reread::shown;
        // Another user's cancellation, or one whose reason the read leaves out.
        QTest::newRow("reply lost, read cancelled for another reason")
            << FakeBackend::drop() << _ok({Row{{"Documento", "42"}, {"Anulado", "1"}, {"Motivo", "Duplicado"}}})
            << Reread::unclear;
        QTest::newRow("reply lost, read cancelled without its reason")
            << FakeBackend::drop() << _ok({Row{{"Documento", "42"}, {"Anulado", "1"}}}) << Reread::unclear;
        QTest::newRow("another document confirmed, read open")
            << _ok({Row{{"Documento", "43"}, {"Anulado", "1"}}}) << _ok({Row{{"Documento", "42"}, {"Anulado", "0"}}})
            << Reread::notShown;
        QTest::newRow("reply lost, read fails")
            << FakeBackend::drop() << FakeBackend::status(500, FakeBackend::fault("Falha")) << Reread::failed;
    }
    void unknownOutcomeReadsTheDocument()
    {
        QFETCH(FakeBackend::Reply, answer);
        QFETCH(FakeBackend::Reply, reread);
        QFETCH(Reread, found);
        _backend->setReply("Document.Cancel", answer);
        _backend->setReply("Document.Read", reread);
        const auto controller = _controller();
        QSignalSpy confirmed(controller.get(), &CurrentAccountCancelController::confirmed);
        QVERIFY(run(controller->cancelDocument()).ok());
        QCOMPARE(controller->error(), std::optional<QString>(WriteOutcomes::rereadText(found)));
        QCOMPARE(_backend->requestsFor("Document.Read").size(), 1);
        QCOMPARE(_backend->requestsFor("Document.Read").first().elementText("Query"), QStringLiteral("42"));
        // Done is said in the dialog, which stays open for the user to read it.
        QCOMPARE(confirmed.size(), 0);
        const bool done = found == Reread::shown;
        QCOMPARE(controller->documentChanged(), done);
        QCOMPARE(controller->canCancelHere(), !done);
        QCOMPARE(controller->reason(), QStringLiteral("Cliente desistiu"));
        QVERIFY(!controller->busy());
        run(controller->cancelDocument());
        QCOMPARE(_backend->requestsFor("Document.Cancel").size(), done ? 1 : 2);
    }

    // The dialog closed while the request waited: the reply is left alone.
    void goneMidRequest()
    {
        auto late = _ok({Row{{"Documento", "42"}, {"Anulado", "1"}}});
        late.delayMs = 200;
        _backend->setReply("Document.Cancel", late);
        auto controller = _controller();
        QCoro::Task<> cancelling = controller->cancelDocument();
        QVERIFY(controller->busy());
        controller.reset();
        QVERIFY(run(std::move(cancelling)).ok());
        QCOMPARE(_backend->requestsFor("Document.Cancel").size(), 1);
        QCOMPARE(_backend->requestsFor("Document.Read").size(), 0);
    }
};

QTEST_MAIN(TestCurrentAccountCancelController)
#include "tst_current_account_cancel_controller.moc"
