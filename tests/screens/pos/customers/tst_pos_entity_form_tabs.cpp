// The sub-record tabs of the point-of-sale customer card: each read once,
// written through its dialog's request, read again after; a new customer's
// tabs inert; against the fake back end.
#include "pos_entity_form_test.h"
#include "task_runner.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_form_tabs.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "services/client/write_outcome.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(WriteOutcomes::Reread)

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
        // Read as the write started, and again after it.
        QVERIFY(run(form->tabs().reloadTab(1)).ok());
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 3);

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

    // A contact's write with no clear answer: the tab is read as the write
    // starts and again after (and then shows what was read); only this
    // write's own trace counts as done. Another user's like write, in its
    // place, never does.
    void subRecordWriteWithoutReply_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("server"); // what the server did with the write
        QTest::addColumn<WriteOutcomes::Reread>("found");
        using Reread = WriteOutcomes::Reread;
        QTest::newRow("create, applied") << "Criar" << "applied" << Reread::shown;
        QTest::newRow("create, not applied") << "Criar" << "nothing" << Reread::notShown;
        QTest::newRow("create, another's instead") << "Criar" << "another's" << Reread::unclear;
        QTest::newRow("update, applied") << "Alterar" << "applied" << Reread::shown;
        QTest::newRow("update, not applied") << "Alterar" << "nothing" << Reread::notShown;
        QTest::newRow("update, another's instead") << "Alterar" << "another's" << Reread::unclear;
        QTest::newRow("delete, applied") << "Eliminar" << "applied" << Reread::shown;
        QTest::newRow("delete, another contact deleted instead") << "Eliminar" << "another's" << Reread::notShown;
    }

    void subRecordWriteWithoutReply()
    {
        QFETCH(QString, operation);
        QFETCH(QString, server);
        QFETCH(WriteOutcomes::Reread, found);
        auto contacts = std::make_shared<RowList>(
            RowList{{{"Contacto", "2"}, {"Nome", "Rui"}, {"Sistema", "0"}}, {{"Contacto", "3"}, {"Nome", "Ana"}}});
        _backend->setResponder("Entity.Contact.Query",
                               [contacts](const FakeBackend::Request &) { return FakeBackend::okRows(*contacts); });
        _backend->setResponder(operation + "_Contacto", [=](const FakeBackend::Request &request) {
            Row sent = request.children("EntidadeFicha");
            if (server == u"another's")
                sent.insert(operation == u"Eliminar" ? "Contacto" : "Nome",
                            operation == u"Eliminar" ? "3" : "Rui Costa");
            const QString code = operation == u"Criar" ? QString::number(contacts->size() + 2) : sent.value(u"Contacto");
            if (server == u"nothing")
                return FakeBackend::drop();
            if (operation == u"Criar") {
                sent.insert("Contacto", code);
                contacts->append(sent);
            }
            for (qsizetype i = 0; i < contacts->size(); ++i) {
                if ((*contacts)[i].value(u"Contacto") != code || operation == u"Criar")
                    continue;
                if (operation == u"Eliminar") {
                    contacts->removeAt(i);
                    break;
                }
                for (const auto &[key, value] : sent)
                    (*contacts)[i].insert(key, value);
            }
            return FakeBackend::drop();
        });
        auto *form = _form(Row{{"Entidade", "7"}, {"Pais", "PT"}}, false);
        QSignalSpy notices(form, &PosEntityFormController::notice);
        form->tabs().selectTab(1);
        QTRY_VERIFY(form->tabs().tabRows(1).has_value());
        const Row rui = form->tabs().tabRows(1)->first();
        Row fields = operation == u"Eliminar" ? rui : form->tabs().tabDialogFields(1, operation == u"Criar" ? Row() : rui);
        if (operation != u"Eliminar")
            fields.insert("Nome", operation == u"Criar" ? "Rita" : "Rui Silva");

        const auto done = run(form->tabs().executeTab(1, operation, fields));
        QCOMPARE(_backend->requestsFor(operation + "_Contacto").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 3); // chosen, as the write starts, after
        QCOMPARE(*form->tabs().tabRows(1), *contacts);
        const QString said = WriteOutcomes::rereadText(found);
        if (found == WriteOutcomes::Reread::shown) {
            QVERIFY(done.ok());
            QCOMPARE(notices.last().first().toString(), said);
        } else {
            QCOMPARE(done.errorAs<PosEntityActionError>()->userText(), said);
        }
    }
};

QTEST_GUILESS_MAIN(TestPosEntityFormTabs)
#include "tst_pos_entity_form_tabs.moc"
