// The sub-record tabs of the point-of-sale customer card: each read once,
// written through its dialog's request, read again after; a new customer's
// tabs inert; against the fake back end.
#include "pos_entity_form_test.h"
#include "task_runner.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_form_tabs.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

class TestPosEntityFormTabs : public PosEntityFormTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

    void tabsReadOnceAndWrite()
    {
        _backend->setReply(
            "Entity.Contact.Query",
            FakeBackend::ok(FakeBackend::rows({{{"Contacto", "2"}, {"Nome", "Rui"}, {"Sistema", "0"}}})));
        auto *form = _form(Row{{"Entidade", "7"}, {"Pais", "PT"}}, false);
        form->tabs().selectTab(5);
        QCOMPARE(form->tabs().tabIndex(), 0);
        form->tabs().selectTab(1);
        QTRY_VERIFY(form->tabs().tabRows(1).has_value());
        QCOMPARE(form->tabs().tabRows(1)->size(), 1);
        form->tabs().selectTab(1);
        QTest::qWait(100);
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").first().elementText("Query"), "7");

        // Deleting sends the row as it was read, with no question asked.
        const Row row = form->tabs().tabRows(1)->first();
        QVERIFY(PosEntityFormTabs::canDelete(row));
        QVERIFY(!PosEntityFormTabs::canDelete(Row{{"Sistema", "1"}}));
        QCOMPARE(form->tabs().tabDialogFields(1, row),
                 (Row{{"Entidade", "7"},
                      {"Contacto", "2"},
                      {"Nome", "Rui"},
                      {"Observacoes", ""},
                      {"Sistema", "0"},
                      {"Data", ""}}));
        _backend->setReply("Eliminar_Contacto", FakeBackend::ok(FakeBackend::rows({{{"Confirmado", "1"}}})));
        QVERIFY(run(form->tabs().executeTab(1, "Eliminar", row)).ok());
        const FakeBackend::Request deleted = _backend->requestsFor("Eliminar_Contacto").first();
        QCOMPARE(deleted.elementText("Query"), "7");
        QCOMPARE(deleted.children("EntidadeFicha").value(u"Contacto"), "2");
        QVERIFY(run(form->tabs().reloadTab(1)).ok());
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 2);

        // A failed read shows the error and is read again next time.
        _backend->setReply("Entity.Address.Query", FakeBackend::ok("not xml"));
        form->tabs().selectTab(2);
        QTRY_VERIFY(form->tabs().tabError().has_value());
        QVERIFY(!form->tabs().tabRows(2));

        // A new customer's tabs are inert.
        auto *fresh = _newForm();
        fresh->tabs().selectTab(1);
        QCOMPARE(fresh->tabs().tabIndex(), 0);
        // Its lists, then its country's states, arrive before teardown, so
        // no read is left in flight when the test ends.
        QSignalSpy changes(fresh, &PosEntityFormController::changed);
        QTRY_VERIFY(!fresh->lists().lookupsLoading() && changes.size() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestPosEntityFormTabs)
#include "tst_pos_entity_form_tabs.moc"
