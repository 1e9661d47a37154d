// The value lists of the point-of-sale customer card: the country, state and
// municipality cascade, and the helpers that read a list.
#include "pos_entity_form_test.h"
#include "task_runner.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

// Follows the country, state and municipality lists from a choice to the request it sends and the
// entries that come back. A new country empties the state and municipality below it, and a late
// answer for the country left behind must not replace the current list. The list helpers are
// checked on plain values, without a form.
class TestPosEntityFormLists : public PosEntityFormTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

    void countryCascade()
    {
        _backend->setResponder("Lookup.State", [](const FakeBackend::Request &request) {
            const QString country = request.elementText("Query");
            FakeBackend::Reply reply = FakeBackend::ok(
                FakeBackend::rows({{{"Estado", country + "-1"}, {"Descricao", "Estado de " + country}}}));
            // Makes PT's answer arrive after the one for ES, although it was asked for first.
            reply.delayMs = country == u"PT" ? 300 : 0;
            return reply;
        });
        _backend->setReply("Lookup.City", FakeBackend::ok(FakeBackend::rows({{{"Municipio", "M1"}}})));
        auto *form = _form(Row{{"Entidade", "7"}, {"Pais", "PT"}, {"Estado", "PT-9"}, {"Municipio", "X"}}, false);
        QTRY_VERIFY(!_backend->requestsFor("Lookup.State").isEmpty()); // PT's states, slowly
        form->lists().choose("Pais", "ES");
        QCOMPARE(form->field("Estado"), "");
        QCOMPARE(form->field("Municipio"), "");
        QVERIFY(form->lists().list(PosEntityFormController::List::cities).isEmpty());
        QTRY_COMPARE(form->lists().list(PosEntityFormController::List::states), (QList<LookupEntry>{{"ES-1", "Estado de ES"}}));
        // Outlasts the 300 ms delay, so the late answer has had its chance to spoil the list.
        QTest::qWait(400); // PT's answer is dropped
        QCOMPARE(form->lists().list(PosEntityFormController::List::states), (QList<LookupEntry>{{"ES-1", "Estado de ES"}}));

        // A country alone asks for no municipalities; a state has to be chosen first.
        QVERIFY(_backend->requestsFor("Lookup.City").isEmpty());
        form->lists().choose("Estado", "ES-1");
        QTRY_COMPARE(form->lists().list(PosEntityFormController::List::cities), (QList<LookupEntry>{{"M1", "M1"}}));
        QCOMPARE(_backend->requestsFor("Lookup.City").first().elementText("Query"), "ES|ES-1");
    }

    void lookupHelpers()
    {
        const QList<LookupEntry> list{{"PT", "Portugal"}};
        // Case is ignored, so "pt" is found and nothing is added; " ES " is trimmed, missing, and
        // put first with its code as name.
        QCOMPARE(PosEntityFormLists::withCurrent(list, "pt"), list);
        QCOMPARE(PosEntityFormLists::withCurrent(list, " ES "), (QList<LookupEntry>{{"ES", "ES"}, {"PT", "Portugal"}}));
        // The entry without a code is dropped, and A, having no description, is named by its code.
        QCOMPARE(PosEntityFormLists::parseLookup({{{"Codigo", "A"}}, {{"Nome", "sem código"}}}, {"Codigo"},
                                                      {"Descricao"}),
                 (QList<LookupEntry>{{"A", "A"}}));
    }
};

QTEST_GUILESS_MAIN(TestPosEntityFormLists)
#include "tst_pos_entity_form_lists.moc"
