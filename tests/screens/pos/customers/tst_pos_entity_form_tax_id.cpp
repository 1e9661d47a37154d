// The tax number on the point-of-sale customer card: the EU note and the
// register's name and address, a stale check dropped, the notice of a
// number the EU service does not know, against the fake back end.
#include "pos_entity_form_test.h"
#include "task_runner.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_form_tax_id.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

// Drives the form's tax number check against scripted checkVat replies and reads the outcome back
// from the form's fields and signals. A test sets the reply first, then makes the form and types a
// number. Some tests run checkTaxId to its end, so plain checks can follow; another starts it with
// taxIdFocusLost and changes the form while the reply is still on its way.
class TestPosEntityFormTaxId : public PosEntityFormTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

    void euNoteAddedOnceAndRemoved()
    {
        _backend->answerCheckVat({{"PT501964843", {"Loja Exemplo, Lda", "Rua 1, Lisboa"}}});
        auto *form = _newForm();
        form->setField("Observacoes", "Cliente antigo");
        form->setField("Contribuinte", "PT 501 964 843");
        QVERIFY(run(form->taxId().checkTaxId()).ok());
        const QString note = "IVA intracomunitário (VIES): PT501964843";
        QCOMPARE(form->field("Observacoes"), "Cliente antigo\n" + note);
        QCOMPARE(form->field("Nome"), "Loja Exemplo, Lda");
        QCOMPARE(form->field("Morada1"), "Rua 1, Lisboa");
        QVERIFY(!form->taxId().taxIdChecking());

        // A second check of the same number must find its note already there: the count stays 1.
        QVERIFY(run(form->taxId().checkTaxId()).ok());
        QCOMPARE(form->field("Observacoes").count(note), 1);

        QSignalSpy changes(form, &PosEntityFormController::fieldChanged);
        // One digit short, the number no longer matches the note, so the edit alone takes away the
        // note and its line break.
        form->setField("Contribuinte", "PT 501 964 84");
        QCOMPARE(form->field("Observacoes"), "Cliente antigo");
        QVERIFY(changes.contains(QVariantList{"Observacoes"}));

        // The final consumer is checked without a note; Greece notes "EL".
        form->setField("Contribuinte", "999999990");
        QVERIFY(run(form->taxId().checkTaxId()).ok());
        QCOMPARE(form->field("Observacoes"), "Cliente antigo");
        _backend->answerCheckVat({{"EL094259216", {"Athens", ""}}});
        // Country and typed prefix are both GR, while the number answered and noted is
        // EL094259216.
        form->lists().choose("Pais", "GR");
        form->setField("Contribuinte", "GR094259216");
        QVERIFY(run(form->taxId().checkTaxId()).ok());
        QVERIFY(form->field("Observacoes").endsWith("IVA intracomunitário (VIES): EL094259216"));
    }

    void typingDropsAStaleCheck()
    {
        FakeBackend::Reply slow = FakeBackend::ok(
            FakeBackend::checkVatReply("PT", "501964843", "true", "Loja Exemplo, Lda", "Rua 1"));
        // The 400 ms leave time to change the form during the check; the 600 ms waits below
        // outlast them, so a late reply would show in the fields.
        slow.delayMs = 400;
        _backend->setReply("checkVat", slow);
        auto *form = _newForm();
        form->setField("Contribuinte", "501964843");
        form->taxId().taxIdFocusLost();
        QTRY_VERIFY(form->taxId().taxIdChecking());
        // Taken while the check runs: the edit below must raise this number, which marks the
        // running check as out of date.
        const int check = form->taxId().taxIdRequest();
        form->setField("Contribuinte", "50196484");
        QVERIFY(form->taxId().taxIdRequest() > check);
        QVERIFY(!form->taxId().taxIdChecking());
        // The request did go out, so the empty fields below mean that its reply was ignored.
        QTRY_COMPARE(_backend->checkVatRequests().size(), 1);
        QTest::qWait(600);
        QCOMPARE(form->field("Observacoes"), "");
        QCOMPARE(form->field("Nome"), "");
        QVERIFY(!form->taxId().taxIdError());

        // Changing the country drops it too.
        form->setField("Contribuinte", "501964843");
        form->taxId().taxIdFocusLost();
        QTRY_VERIFY(form->taxId().taxIdChecking());
        form->lists().choose("Pais", "ES");
        QVERIFY(!form->taxId().taxIdChecking());
        QTest::qWait(600);
        QCOMPARE(form->field("Observacoes"), "");
    }

    void notRegisteredShowsANotice()
    {
        // With no number known the check still ends well: one notice, and no error on the field.
        _backend->answerCheckVat({});
        auto *form = _newForm();
        form->setField("Contribuinte", "501964843");
        QSignalSpy notices(form, &PosEntityFormController::notice);
        QVERIFY(run(form->taxId().checkTaxId()).ok());
        QCOMPARE(notices.size(), 1);
        QVERIFY(!form->taxId().taxIdError());
    }
};

QTEST_GUILESS_MAIN(TestPosEntityFormTaxId)
#include "tst_pos_entity_form_tax_id.moc"
