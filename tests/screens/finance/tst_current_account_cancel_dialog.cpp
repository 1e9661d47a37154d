// The cancel dialog of a current-account document: what it allows by the
// document's flags, the reason rule, and a cancellation counted only when
// the reply confirms it.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/finance/current_account_cancel_dialog.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Drives the cancel dialog against a scripted back end, with a new dialog for each data row. The
// flag test reads the dialog's state right after construction; the other two run cancelDocument to
// its end, then compare the error text, the changed flag and the requests recorded. Replies have
// to be set before that task runs, and init and cleanup start and stop the back end around each
// row. Row is declared a metatype so that it can travel through QTest columns and QFETCH.
Q_DECLARE_METATYPE(Row)

using TestSupport::run;

namespace {

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// The blanks around 42 matter: reasonRule expects the request to carry a plain 42, so the number
// has to be trimmed on its way out.
const Row _open{{"Documento", " 42 "}, {"Descricao", "FT A/42"}, {"Motivo_Estado", ""}};

} // namespace

class TestCurrentAccountCancelDialog : public BackendTest {
    Q_OBJECT

    std::unique_ptr<CurrentAccountCancelDialog> _dialog(const Row &row)
    {
        return std::make_unique<CurrentAccountCancelDialog>(
            CurrentAccountService(_service, BrevantSession{.sessao = "S", .empresa = "1"}), row);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
    }
    void cleanup()
    {
        stopBackend();
    }

    void whatTheFlagsAllow_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("cancellable");
        QTest::newRow("open") << _open << "1" << true;
        QTest::newRow("cancelled") << Row{{"Documento", "42"}, {"Anulado", "true"}, {"Motivo_Estado", "Erro"}} << "1"
                                   << false;
        // " 1 " here and "TRUE" in the next row must both count as set, so a flag is read without
        // regard to blanks or case.
        QTest::newRow("paid") << Row{{"Documento", "42"}, {"Abatido", " 1 "}} << "0" << false;
        QTest::newRow("system") << Row{{"Documento", "42"}, {"Sistema", "TRUE"}} << "0" << false;
    }
    void whatTheFlagsAllow()
    {
        QFETCH(Row, row);
        QFETCH(QString, situation);
        QFETCH(bool, cancellable);
        const auto dialog = _dialog(row);
        QCOMPARE(dialog->situation(), situation);
        QCOMPARE(dialog->cancelButton()->isEnabled(), cancellable);
        QCOMPARE(dialog->reasonInput()->isEnabled(), cancellable);
        QCOMPARE(dialog->reasonInput()->text(), row.value(u"Motivo_Estado", QString()));
    }

    void reasonRule_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("error"); // empty: sent
        QTest::newRow("not cancelled chosen") << "0" << "Engano no preço" << "Selecione a situação Anulado.";
        QTest::newRow("five characters") << "1" << "Erro!" << "Indique um motivo com mais de 5 caracteres.";
        // Nine characters as typed, five once trimmed, so the reason is still one short; " Erros!
        // " below trims to six and passes.
        QTest::newRow("blanks do not count") << "1" << "  Erro!  " << "Indique um motivo com mais de 5 caracteres.";
        QTest::newRow("six characters") << "1" << " Erros! " << "";
    }
    void reasonRule()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        QFETCH(QString, error);
        _backend->setReply("Document.Cancel", _ok({Row{{"Documento", "42"}, {"Anulado", "1"}}}));
        const auto dialog = _dialog(_open);
        dialog->setSituation(situation);
        dialog->setReason(reason);
        // The task ends ok for a refused reason too. A refusal shows only in the error text, in
        // changed() and in the absence of a request.
        QVERIFY(run(dialog->cancelDocument()).ok());
        QCOMPARE(dialog->errorText(), error);
        const auto sent = _backend->requestsFor("Document.Cancel");
        QCOMPARE(sent.size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(dialog->changed(), error.isEmpty());
        if (!sent.isEmpty()) {
            QCOMPARE(sent.first().elementText("Query"), QStringLiteral("42"));
            QCOMPARE(sent.first().elementText("Documento"), QStringLiteral("42"));
            QCOMPARE(sent.first().elementText("Motivo"), QStringLiteral("Erros!"));
            return;
        }
        // Still wrong, the message stays; put right, it goes at once.
        dialog->setReason(QStringLiteral("Erro"));
        QCOMPARE(dialog->errorText(), error);
        // Only the field the message was about is put right. In the "not cancelled chosen" row the
        // reason is by now "Erro", too short itself, yet choosing "1" must clear the text:
        // correcting a field takes its own message away and does not raise the next one.
        if (situation != u"1")
            dialog->setSituation(QStringLiteral("1"));
        else
            dialog->setReason(QStringLiteral(" Erros! "));
        QCOMPARE(dialog->errorText(), QString());
        QVERIFY(_backend->requestsFor("Document.Cancel").isEmpty());
    }

    void unconfirmedReplyKeepsTheDialogOpen_data()
    {
        QTest::addColumn<Row>("reply");
        QTest::newRow("another document") << Row{{"Documento", "43"}, {"Anulado", "1"}};
        QTest::newRow("not cancelled") << Row{{"Documento", "42"}, {"Anulado", "0"}};
    }
    // An unconfirmed reply leaves the outcome unknown: the document read
    // again, still open, says the user may repeat.
    void unconfirmedReplyKeepsTheDialogOpen()
    {
        QFETCH(Row, reply);
        _backend->setReply("Document.Cancel", _ok({reply}));
        _backend->setReply("Document.Read", _ok({Row{{"Documento", "42"}, {"Anulado", "0"}}}));
        const auto dialog = _dialog(_open);
        dialog->setReason("Cliente desistiu");
        QVERIFY(run(dialog->cancelDocument()).ok());
        QCOMPARE(dialog->errorText(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(!dialog->changed());
        // The button can be used again only if the busy state ended with the failed attempt, so
        // both are checked after the second read.
        QVERIFY(!dialog->busy());
        QVERIFY(dialog->cancelButton()->isEnabled());
    }
};

QTEST_MAIN(TestCurrentAccountCancelDialog)
#include "tst_current_account_cancel_dialog.moc"
