// The service order's reading rules and what each state lets the user change.
#include "services/repair/service_order_rules.h"

#include <QTest>

// Checks the rules that decide how a service order is read and edited, as plain calls without a
// back end. Editability takes the order's situation and answers for each field whether it is read
// only, so one table of cases covers the whole form. The other tests cover matching a customer by
// tax number, telling which company a row belongs to, and turning dates and flags from the server
// or the user into the form's own values. Row is declared as a meta type for the test data column
// that holds one.
Q_DECLARE_METATYPE(Row)

using namespace ServiceOrderRules;

class TestServiceOrderRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which fields of each state may be typed in: `writable` lists them.
    void editability_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<bool>("fromEditor");
        QTest::addColumn<bool>("canEdit");
        QTest::addColumn<QStringList>("writable");
        // The three fields that stay open once an order has its repair. They are listed in the
        // order of fieldKeys(), which the comparison below depends on.
        const QStringList saved{"PrevisaoDiagnostico", "IMEI", "PinSIM"};
        // NIF follows its own rule and not canEdit: it can be typed here although nothing else
        // can. Coming from the editor locks it, as the next row shows.
        QTest::newRow("empty") << false << "" << "" << false << false << QStringList{"NIF"};
        QTest::newRow("empty, from the editor") << false << "" << "" << true << false << QStringList{};
        QTest::newRow("open") << false << "41" << "0" << false << true
                              << QStringList{"PrevisaoDiagnostico", "NIF", "IMEI", "PinSIM"};
        QTest::newRow("open, from the editor") << false << "41" << "0" << true << true << saved;
        QTest::newRow("closed") << false << "41" << "1" << false << false << QStringList{"NIF"};
        // An unknown closed state is treated like a closed order. Only "0" opens the fields, so a
        // state that could not be read does not allow changes.
        QTest::newRow("without state") << false << "41" << "" << false << false << QStringList{"NIF"};
        // A new order without a repair opens eleven fields, among them the customer's contact and
        // the device's details.
        QTest::newRow("new") << true << "" << "0" << false << true
                             << QStringList{"PrevisaoDiagnostico", "NIF",  "Contacto", "Email",  "Tipo",
                                            "NumeroSerie",         "IMEI", "Senha",    "PinSIM", "Acessorios",
                                            "DescricaoCliente"};
        // Once a new order has its repair it is limited to the same three fields as a saved one.
        // NIF is locked too, even though the order was not opened from the editor.
        QTest::newRow("new with repair") << true << "57" << "0" << false << true << saved;
    }
    void editability()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, repair);
        QFETCH(QString, closed);
        QFETCH(bool, fromEditor);
        QFETCH(bool, canEdit);
        QFETCH(QStringList, writable);
        // The values are given by position, with two texts side by side and a flag at each end, so
        // swapping two of them would still compile.
        const Editability rules{isNew, repair, closed, fromEditor};
        QCOMPARE(rules.canEdit(), canEdit);
        QStringList found;
        // The fields are gathered in the order of fieldKeys(), so the comparison checks their
        // order along with their presence.
        for (const QString &key : fieldKeys()) {
            if (!rules.readOnly(key))
                found.append(key);
        }
        QCOMPARE(found, writable);
    }

    void taxNumbersAndCustomers_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // Blanks, dots and hyphens are dropped, so the typed text becomes "501964843" and equals
        // the stored number.
        QTest::newRow("spaces, dots and hyphens") << Row{{"Contribuinte", "501964843"}} << " 501.964-843 " << true;
        // The stored number is cleaned as well as the typed one: its inner blanks go, and the
        // letters PT stay on both sides.
        QTest::newRow("NIF when no Contribuinte") << Row{{"NIF", "PT 501 964 843"}} << "PT501964843" << true;
        // The number is looked for under Contribuinte, then NIF, then VatNumber. As the next row
        // shows, an empty entry counts as absent and does not end the search.
        QTest::newRow("VatNumber last") << Row{{"VatNumber", "B12345674"}} << "B-12345674" << true;
        QTest::newRow("empty Contribuinte falls through")
            << Row{{"Contribuinte", ""}, {"NIF", "123"}} << "123" << true;
        QTest::newRow("own company") << Row{{"Contribuinte", "123"}, {"Empresa", "1"}} << "123" << true;
        // The same number is not enough when the row names a company other than the session's. A
        // row that names none, as in the cases above, does match.
        QTest::newRow("another company") << Row{{"Contribuinte", "123"}, {"Empresa", "2"}} << "123" << false;
        // The whole number has to be equal; "123" does not match as the beginning of "1234".
        QTest::newRow("other number") << Row{{"Contribuinte", "1234"}} << "123" << false;
    }
    void taxNumbersAndCustomers()
    {
        QFETCH(Row, row);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const BrevantSession session{"s", "1", "Loja"};
        QCOMPARE(customerMatches(row, nif(typed), session), matches);
    }

    void companies()
    {
        const BrevantSession session{"s", "1", "Loja"};
        // The repair's own company comes before the row's general one, and the session's "1" is
        // used only when the row has neither.
        QCOMPARE(owner(Row{{"Empresa_Reparacao", "3"}, {"Empresa", "1"}}, session), QStringLiteral("3"));
        QCOMPARE(owner(Row{{"Empresa", "2"}}, session), QStringLiteral("2"));
        QCOMPARE(owner(Row{}, session), QStringLiteral("1"));
        QVERIFY(inSession(Row{}, session));
        // Being affiliated with the session's company is enough, even though the row's own company
        // is another. Without that entry, the next row is refused.
        QVERIFY(inSession(Row{{"Empresa", "2"}, {"Empresa_Afiliada", "1"}}, session));
        QVERIFY(!inSession(Row{{"Empresa", "2"}}, session));
        QCOMPARE(repairIdentifier(Row{{"FERV", "9"}}), QStringLiteral("9"));
        // Reparacao wins over FERV when a row carries both; FERV alone also serves.
        QCOMPARE(repairIdentifier(Row{{"Reparacao", "8"}, {"FERV", "9"}}), QStringLiteral("8"));
    }

    void datesAndFlags_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        QTest::newRow("year first") << "2026-03-09" << "09/03/2026";
        QTest::newRow("year first with time") << "2026-03-09T17:20:00" << "09/03/2026";
        QTest::newRow("already day first") << "09/03/2026" << "09/03/2026";
        // Text that is not a year-first date is shown as it came, so the user still sees what the
        // server holds.
        QTest::newRow("not a date") << "amanhã" << "amanhã";
        QTest::newRow("empty") << "" << "";
    }
    void datesAndFlags()
    {
        QFETCH(QString, server);
        QFETCH(QString, shown);
        QCOMPARE(displayDate(server), shown);
    }

    void closedAndChecked()
    {
        QCOMPARE(normaliseClosed("TRUE"), QStringLiteral("1"));
        QCOMPARE(normaliseClosed("false"), QStringLiteral("0"));
        // Anything other than the known truths gives an empty state, which Editability above takes
        // as not editable.
        QCOMPARE(normaliseClosed("2"), QString());
        QCOMPARE(normaliseClosed(""), QString());
        // "TRUE" counts here, although RepairRecord::isTrue refuses it. The two rules are not
        // interchangeable.
        QVERIFY(checked("Sim") && checked("TRUE") && checked("1"));
        QVERIFY(!checked("0") && !checked("") && !checked("yes"));
        // There are three answers to tell apart: blank text gives no date at all, a well-formed
        // day gives a valid one, and anything else gives a date that is present but invalid. A
        // caller has to test for both.
        QVERIFY(!typedDate("  "));
        QCOMPARE(*typedDate(" 31/12/2026 "), QDate(2026, 12, 31));
        QVERIFY(!typedDate("2026-12-31")->isValid());
        // The day has to exist in the calendar as well as have the right form.
        QVERIFY(!typedDate("31/02/2026")->isValid());
    }
};

QTEST_MAIN(TestServiceOrderRules)
#include "tst_service_order_rules.moc"
