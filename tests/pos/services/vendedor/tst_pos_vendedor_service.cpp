// The salesperson terminal's operations against the fake back end (lookup
// lists, the customer save, order lines and the close): what each sends and
// what it hands back on every road.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "models/entity_record_schema.h"
#include "pos/services/vendedor/pos_vendedor_service.h"

#include <QTest>

using TestSupport::run;
using PosOperationTest::none;
using PosOperationTest::session;
using PosOperationTest::TextOperation;

namespace {

PosVendedorService::CustomerFields _customer(QString code)
{
    // Designated initializers must keep the order in which the struct declares its fields. Naming
    // them also keeps neighbouring strings from being swapped unnoticed.
    return {.code = std::move(code),
            .country = " PT ",
            .name = " Ana Lopes ",
            .alias = "Ana",
            .activity = "CAF",
            .vatNumber = "123456789",
            .address = "Rua Direita",
            .number = "12",
            .district = "Porto",
            .state = "13",
            .city = "1312",
            .zipCode = "4000-001",
            .zip = "Porto",
            .contact = "Ana",
            .phone = "220000000",
            .mobile = "910000000",
            .email = " ana@example.pt ",
            .note = "Cliente habitual",
            .stateRegistration = "IE1",
            .municipalRegistration = "IM2",
            .color = "Green"};
}

} // namespace

// Table-driven checks of the four operations: requests compares what goes out and typedRoads how
// each one completes, both through the shared PosOperationTest helpers. The other two tests run
// their own FakeBackend, because they need the sent elements or the returned value itself.
class TestPosVendedorService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row pairs a lambda, which starts one operation on the session it is handed, with the
    // name=value elements expected in the request. Nothing is sent while the rows are built; the
    // lambdas run later, in requests().
    void requests_data()
    {
        QTest::addColumn<TextOperation>("operation");
        QTest::addColumn<QStringList>("elements");

        // Both the action and the query arrive padded and must leave trimmed. No state is passed,
        // so no State element is listed.
        QTest::newRow("countries") << TextOperation([](GlobalData s) {
            return none(PosVendedorService::readVendedorLookup(s, " ReadCountry ", " PT "));
        }) << QStringList{"Action=ReadCountry", "Version=1.0", "Query=PT"};
        QTest::newRow("states of a country") << TextOperation([](GlobalData s) {
            return none(PosVendedorService::readVendedorLookup(s, "ReadState", "BR", QStringLiteral(" SP ")));
        }) << QStringList{"Action=ReadState", "Version=1.0", "Query=BR", "State=SP"};
        // The last argument, false, drops the Version element; the row above leaves it at its
        // default and expects Version=1.0.
        QTest::newRow("cities, no version") << TextOperation([](GlobalData s) {
            return none(PosVendedorService::readVendedorLookup(s, "ReadCity", "BR", QStringLiteral("SP"), false));
        }) << QStringList{"Action=ReadCity", "Query=BR", "State=SP"};
        // A code of blanks counts as no code: "  " gives Query=0 and an empty Entity. The two
        // registrations and the colour each go out twice, under an English and a Portuguese name,
        // so a change to one of them must reach both elements.
        QTest::newRow("new customer") << TextOperation(
            [](GlobalData s) { return none(PosVendedorService::saveEntity(s, _customer("  "))); })
                                      << QStringList{"Action=SaveEntity",
                                                     "Version=2.0",
                                                     "Query=0",
                                                     "Entity=",
                                                     "Country=PT",
                                                     "Name=Ana Lopes",
                                                     "Alias=Ana",
                                                     "Type=C",
                                                     "Activity=CAF",
                                                     "VatNumber=123456789",
                                                     "Address=Rua Direita",
                                                     "Number=12",
                                                     "Address_=",
                                                     "District=Porto",
                                                     "State=13",
                                                     "City=1312",
                                                     "ZipCode=4000-001",
                                                     "Zip=Porto",
                                                     "Contact=Ana",
                                                     "Phone=220000000",
                                                     "Mobile=910000000",
                                                     "Email=ana@example.pt",
                                                     "Note=Cliente habitual",
                                                     "Date=",
                                                     "StateRegistration=IE1",
                                                     "MunicipalRegistration=IM2",
                                                     "Inscricao_Estadual=IE1",
                                                     "Inscricao_Municipal=IM2",
                                                     "Color=Green",
                                                     "Cor=Green"};
        // The arguments are neighbouring strings, so a swap would still compile: here 2 is the
        // address, 5,5 the discount, 42 the customer and 1,95 the price. Decimal commas leave as
        // points (5.5 and 1.95), and the empty last argument becomes Type=Un.
        QTest::newRow("order line") << TextOperation([](GlobalData s) {
            return none(PosVendedorService::saveRequest(s, " 2 ", "5,5", " 42 ", "1,95", "P001", "3", ""));
        }) << QStringList{"Action=SaveRequest", "Version=2.0", "Query=Encomenda", "Entity=42", "Address=2",
                          "Product=P001",       "Qty=3",       "Price=1.95",      "Type=Un",   "Discount=5.5"};
        // The address comes before the customer here too: " 2 " becomes Address=2 and " 42 "
        // becomes Entity=42. Query=Encomenda is put in by the operation, as it is for an order
        // line.
        QTest::newRow("order closed") << TextOperation([](GlobalData s) {
            return none(PosVendedorService::closeRequest(s, " 2 ", " 42 "));
        }) << QStringList{"Action=CloseRequest", "Version=2.0", "Query=Encomenda", "Entity=42", "Address=2"};
    }

    void requests()
    {
        // QFETCH needs the exact type and name declared by addColumn in requests_data(); a
        // mismatch fails at run time, not at compile time.
        QFETCH(TextOperation, operation);
        QFETCH(QStringList, elements);
        PosOperationTest::checkRequest(operation, elements);
    }

    // The typed operations complete with what the reply says, and raise the
    // point-of-sale error otherwise, whatever the road.
    // What a save is judged on is what it sends: every element of the
    // request but the date the server fills in (and a new customer's code)
    // once, read back under its English name or the record's key; a record
    // that holds another phone, or lacks the address complement, does not.
    void savedEntityIsWhatTheSaveSends()
    {
        // An empty code is a new customer and 42 an existing one; they differ in whether the code
        // belongs to what is judged.
        for (const QString &code : {QStringLiteral(""), QStringLiteral("42")}) {
            // A fresh back end for each pass, so that first() below is the request of this pass
            // and not the one before.
            FakeBackend backend;
            QVERIFY(backend.listenTrusted());
            backend.setMobReply(QStringLiteral("SaveEntity"),
                                FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
            QVERIFY(run(PosVendedorService::saveEntity(session(backend), _customer(code))).ok());
            Row sent = backend.mobRequests("SaveEntity").first().children("xml");
            // Action, Version and Query steer the call and are not customer data, and the date is
            // the server's to fill in, so none of them may count in the comparison below.
            for (const char *name : {"Action", "Version", "Query", "Date"})
                sent.remove(QString::fromLatin1(name));
            if (code.isEmpty())
                sent.insert("Entity", "91"); // the code the server gave
            // Built from the same fields as the save but without sending anything, so the two can
            // drift apart; this test holds them together.
            const WriteOutcomes::Sent expected = PosVendedorService::savedEntity(_customer(code));
            QVERIFY(expected.heldBy(sent));
            // The same values again under the record's own keys. Names that carry one value twice,
            // such as StateRegistration and Inscricao_Estadual, are the reason the size below is
            // compared with this record and not with what was sent.
            Row record;
            for (const auto &[name, value] : sent)
                record.insert(EntityRecordSchema::keyOf(name), value);
            // For a new customer the record also holds the code 91, which the save could not have
            // known, so one entry is taken off. With code 42 the two sizes must be equal.
            QCOMPARE(expected.values().size(), record.size() - (code.isEmpty() ? 1 : 0));
            QVERIFY(expected.heldBy(record));
            record.insert("Telefone", "229999999");
            QCOMPARE(expected.match(record), WriteOutcomes::Sent::Match::differs);
            // The right phone goes back first, so the removed key is the only thing left that can
            // fail. An absent key is reported as missing, apart from a key with another value,
            // which is reported as differs.
            record.insert("Telefone", "220000000");
            record.remove(u"Morada2");
            QCOMPARE(expected.match(record), WriteOutcomes::Sent::Match::missing);
        }
    }

    void typedRoads_data()
    {
        using PosOperationTest::discard;
        // The table takes operations without a value, so discard drops the result of three of
        // them; saveRequest fits as it is. Lambdas with valid arguments leave the reply as the
        // only thing that changes between roads.
        PosOperationTest::addTypedRoads({
            {"readVendedorLookup",
             [](GlobalData s) { return discard(PosVendedorService::readVendedorLookup(s, "ReadCountry", "")); }},
            {"saveEntity", [](GlobalData s) { return discard(PosVendedorService::saveEntity(s, _customer("42"))); }},
            {"saveRequest", [](GlobalData s) { return PosVendedorService::saveRequest(s, "1", "0", "42", "1", "P1", "1", ""); }},
            {"closeRequest", [](GlobalData s) { return discard(PosVendedorService::closeRequest(s, "1", "42")); }},
        });
    }

    void typedRoads()
    {
        QFETCH(PosOperationTest::TypedOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        PosOperationTest::checkTypedRoad(operation, reply, kind);
    }

    // What the values are: each operation's own rule.
    void results()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // One session serves the whole test; only the reply registered for an action changes
        // between calls.
        const GlobalData s = session(backend);
        // The code comes back padded under the Portuguese name Entidade and is handed out trimmed,
        // as 77.
        backend.setMobReply(QStringLiteral("SaveEntity"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}, {"Entidade", " 77 "}}})));
        QCOMPARE(*run(PosVendedorService::saveEntity(s, _customer(""))).value, QStringLiteral("77"));
        // Replaces the reply set above for the same action. A bare OK still completes with a
        // value, an empty string, so callers have to tell "saved without a code" from a failure by
        // ok() and not by the text.
        backend.setMobReply(QStringLiteral("SaveEntity"), FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
        QCOMPARE(*run(PosVendedorService::saveEntity(s, _customer(""))).value, QString()); // saved, no code given

        // A closed order whose document does not read is closed all the same.
        backend.setMobReply(QStringLiteral("CloseRequest"),
                            FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status><Documento>ENC 1</Documento>")));
        // The document comes as plain elements and not as table rows. Only success is checked
        // here, not what the value holds.
        const auto closed = run(PosVendedorService::closeRequest(s, "1", "42"));
        QVERIFY(closed.ok());
    }
};

// Runs on a QCoreApplication, which gives the operations an event loop without needing a display.
// The moc include that follows is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPosVendedorService)
#include "tst_pos_vendedor_service.moc"
