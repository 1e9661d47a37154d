// Entity, stock, order, report, history and e-mail operations against the
// fake back end: what each sends and what it hands back on every road.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/mail/pos_mail_service.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/stock/pos_stock_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/vendedor/pos_vendor_service.h"
#include "services/client/brevant_exception.h"
#include "support/argument_exception.h"

#include <QTest>
#include <functional>

using TestSupport::run;

namespace {

using PosOperationTest::sent;
using PosOperationTest::session;
using PosOperationTest::TextOperation;

// Runs the document operations against a FakeBackend from three sides: the exact elements each one
// sends, how each ends for a range of replies, and what it makes of a reply's values. Operations
// stand in tables as functions that take a session, and PosOperationTest supplies that session and
// the checks shared by the typed roads. Each test starts its own backend first and builds the
// session from it. The customer record made here serves all the tests that save one, with the code
// left to the caller because it decides between a new customer and a known one.
PosVendorService::EntityFields _customer(QString code)
{
    // Country, name and e-mail have blanks around them on purpose, and the expected request shows
    // them trimmed. Designated fields must keep the order in which EntityFields declares them.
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

// The mail settings read, or the reader's own complaint about them: only
// the road of the request matters to the caller.
QCoro::Task<> _anySettings(QCoro::Task<PosDocumentEmailPayload> task)
{
    // The replies used for checking requests need not hold mail settings, and the reader then
    // raises a BrevantException after the request has gone out. Errors of unrelated types still
    // pass, so a failed request is not hidden.
    try {
        co_await task;
    } catch (const BrevantException &) {
    }
}

} // namespace

class TestPosServiceDocuments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a call with the full list of elements it must send, written as name=value in
    // the order sent. Many arguments have blanks around them to show that they are trimmed first.
    void requests_data()
    {
        QTest::addColumn<TextOperation>("operation");
        QTest::addColumn<QStringList>("elements");

        QTest::newRow("customer search") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosCustomerService::searchEntities(s, " Ana "));
        }) << QStringList{"Action=ReadEntity", "Version=2.0", "Query=Ana"};
        // A search for blanks is still sent, with an empty query; it is not turned into an error
        // or answered locally.
        QTest::newRow("customer search of blanks")
            << TextOperation([](GlobalData s) { return PosOperationTest::none(PosCustomerService::searchEntities(s, "   ")); })
            << QStringList{"Action=ReadEntity", "Version=2.0", "Query="};
        QTest::newRow("supplier search") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosCustomerService::searchSuppliers(s, "Moagem"));
        }) << QStringList{"Action=ReadSupplier", "Version=2.0", "Query=Moagem"};
        // Same action as the customer search. Only the version differs, 1.0 here and 2.0 there, so
        // changing it would ask for the other kind of answer.
        QTest::newRow("customer record") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosCustomerService::readEntityDetail(s, " 42 "));
        }) << QStringList{"Action=ReadEntity", "Version=1.0", "Query=42"};
        // The customer goes in Entity, and Query is sent empty; it is not left out.
        QTest::newRow("customer addresses")
            << TextOperation([](GlobalData s) { return PosOperationTest::none(PosCustomerService::readEntityAddresses(s, " 42 ")); })
            << QStringList{"Action=ReadAddress", "Version=2.0", "Query=", "Entity=42"};
        // No state is given, so no State element is sent at all, which is not the same as an empty
        // one.
        QTest::newRow("countries") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosVendorService::readVendorLookup(s, " ReadCountry ", " PT "));
        }) << QStringList{"Action=ReadCountry", "Version=1.0", "Query=PT"};
        QTest::newRow("states of a country") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosVendorService::readVendorLookup(s, "ReadState", "BR", QStringLiteral(" SP ")));
        }) << QStringList{"Action=ReadState", "Version=1.0", "Query=BR", "State=SP"};
        // The last argument drops the Version element entirely. The list would fail if it were
        // sent empty.
        QTest::newRow("cities, no version") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosVendorService::readVendorLookup(s, "ReadCity", "BR", QStringLiteral("SP"), false));
        }) << QStringList{"Action=ReadCity", "Query=BR", "State=SP"};
        // A code of blanks makes a new customer: Query is 0 and Entity is empty. Address_ and Date
        // go out empty because the record gives nothing for them, and the registrations and the
        // colour are each sent twice, under two names.
        QTest::newRow("new customer") << TextOperation(
            [](GlobalData s) { return PosOperationTest::none(PosVendorService::saveEntity(s, _customer("  "))); })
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
        // The gross quantity comes before the quantity in the arguments but after it in the
        // request: 2,25 becomes GrossQty=2.25 and 1,5 becomes Qty=1.5. Decimal commas turn into
        // points, an empty entity into 0 and a blank unit into Un.
        QTest::newRow("stock count") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosStockService::saveStock(s, "", "2,25", " 1,5 ", " Stock ", " P001 ", " "));
        }) << QStringList{"Action=SaveStock", "Version=2.0", "Query=Stock",   "Entity=0",
                          "Product=P001",     "Qty=1.5",     "GrossQty=2.25", "Type=Un"};
        // Here the entity and the unit are given, so neither default applies: 7 is sent trimmed,
        // and Kg as it is.
        QTest::newRow("goods receipt") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosStockService::saveStock(s, " 7 ", "10", "10", "Entrance", "P001", "Kg"));
        }) << QStringList{"Action=SaveStock", "Version=2.0", "Query=Entrance", "Entity=7",
                          "Product=P001",     "Qty=10",      "GrossQty=10",    "Type=Kg"};
        // The arguments are address, discount, customer, price, article, quantity and unit. The
        // request has its own order, with the discount last, so 5,5 ends up as Discount=5.5 and
        // 1,95 as Price=1.95.
        QTest::newRow("order line") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosVendorService::saveRequest(s, " 2 ", "5,5", " 42 ", "1,95", "P001", "3", ""));
        }) << QStringList{"Action=SaveRequest", "Version=2.0", "Query=Encomenda", "Entity=42", "Address=2",
                          "Product=P001",       "Qty=3",       "Price=1.95",      "Type=Un",   "Discount=5.5"};
        // Takes the address before the customer, as the order line does, so swapped arguments
        // would show here as Entity=2.
        QTest::newRow("order closed") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosVendorService::closeRequest(s, " 2 ", " 42 "));
        }) << QStringList{"Action=CloseRequest", "Version=2.0", "Query=Encomenda", "Entity=42", "Address=2"};
        QTest::newRow("report") << TextOperation([](GlobalData s) { return PosOperationTest::none(PosReportService::getPosReport(s, "3")); })
                                << QStringList{"Action=Pos.Report", "Version=1.0", "Query=3"};
        // The history has no argument of its own; its query is always the percent sign, and its
        // version is 0.2.
        QTest::newRow("history") << TextOperation([](GlobalData s) { return PosOperationTest::none(PosReportService::lastDocuments(s)); })
                                 << QStringList{"Action=POS.Get", "Version=0.2", "Query=%"};
        // Blanks and leading zeros go, so 00123 is sent as 123, and the same normalized number
        // fills both Query and Document.
        QTest::newRow("e-mail data, identifier normalized") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(_anySettings(PosMailService::getDocumentEmailPayload(s, " 00123 ", " en ")));
        }) << QStringList{"Action=ReadDocumentEmailPayload", "Version=1.0", "Query=123", "Document=123",
                          "Codigo_Lingua=en"};
        // A language of blanks is replaced by the session's, PT here, so Codigo_Lingua is not sent
        // empty.
        QTest::newRow("e-mail data in the session's language") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(_anySettings(PosMailService::getDocumentEmailPayload(s, "123", "  ")));
        }) << QStringList{"Action=ReadDocumentEmailPayload", "Version=1.0", "Query=123", "Document=123",
                          "Codigo_Lingua=PT"};
        // The tax number is sent twice, as Query and as VatNumber, trimmed in both.
        QTest::newRow("e-mail addresses") << TextOperation([](GlobalData s) {
            return PosOperationTest::none(PosMailService::searchDocumentEmailsByVat(s, " 123456789 "));
        }) << QStringList{"Action=POS.Email.Candidates", "Version=1.0", "Query=123456789", "VatNumber=123456789"};
    }

    // Runs one row's operation and looks at the single request it made. The ok outcome comes
    // first, so an operation that failed is reported as such and not as a wrong request.
    void requests()
    {
        QFETCH(TextOperation, operation);
        QFETCH(QStringList, elements);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const auto outcome = run(operation(session(backend)));
        QVERIFY(outcome.ok());
        // Exactly one, so an operation that asks twice, or looks something up beforehand, fails
        // here.
        QCOMPARE(backend.requests().size(), 1);
        const FakeBackend::Request request = backend.requests().first();
        QCOMPARE(request.session, PosOperationTest::sessionId);
        QVERIFY(request.body.startsWith("<?xml")); // the full form
        // 12 characters of the session and 23 of time, digits and counter, which is the full
        // length for a session long enough to fill its part.
        QCOMPARE(request.comId.size(), 35);
        // The lists are compared whole, so a missing, extra or reordered element fails just as a
        // wrong value does.
        QCOMPARE(sent(request), elements);
    }

    // Zero in any spelling, a sign, a letter or nothing at all: none of these is a positive whole
    // number, which is what the operation asks for.
    void emailDataRefusesAnIdentifierThatIsNotOne_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("zero") << "0";
        QTest::newRow("zeros") << "000";
        QTest::newRow("digits and a letter") << "12a";
        QTest::newRow("negative") << "-5";
        QTest::newRow("blank") << "  ";
    }

    void emailDataRefusesAnIdentifierThatIsNotOne()
    {
        QFETCH(QString, id);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // failure runs the task and hands back the exception it ended with, so the type, the text
        // and the details can be checked one by one.
        const auto failure = TestSupport::failure<ArgumentException>(
            PosMailService::getDocumentEmailPayload(session(backend), id, "PT"));
        QCOMPARE(failure.message(), QStringLiteral("O envio por email exige o ID interno numérico do talão."));
        QCOMPARE(failure.name(), QStringLiteral("documentId"));
        // The exception keeps the identifier as the caller gave it. For the blank row that is the
        // two blanks and not the trimmed text.
        QCOMPARE(failure.value(), id);
        // The refusal comes before any request, so a bad identifier costs no trip to the server.
        QCOMPARE(backend.requests().size(), 0);
    }

    // The typed operations complete with what the reply says, and raise the
    // point-of-sale error otherwise, whatever the road.
    void typedRoads_data()
    {
        using PosOperationTest::discard;
        // The names label the test rows. discard brings operations with different results to one
        // type; saveStock and saveRequest hand back nothing, so they stand without it. An
        // operation added to these services belongs in this list too, as nothing else puts it
        // through the replies.
        const QList<std::pair<const char *, PosOperationTest::TypedOperation>> operations = {
            {"searchArticles", [](GlobalData s) { return discard(PosTicketService::searchArticles(s, "", "bica")); }},
            {"searchEntities", [](GlobalData s) { return discard(PosCustomerService::searchEntities(s, "Ana")); }},
            {"searchSuppliers", [](GlobalData s) { return discard(PosCustomerService::searchSuppliers(s, "Moagem")); }},
            {"readEntityDetail", [](GlobalData s) { return discard(PosCustomerService::readEntityDetail(s, "42")); }},
            {"readEntityAddresses", [](GlobalData s) { return discard(PosCustomerService::readEntityAddresses(s, "42")); }},
            {"readVendorLookup",
             [](GlobalData s) { return discard(PosVendorService::readVendorLookup(s, "ReadCountry", "")); }},
            {"saveEntity", [](GlobalData s) { return discard(PosVendorService::saveEntity(s, _customer("42"))); }},
            {"saveStock", [](GlobalData s) { return PosStockService::saveStock(s, "", "1", "1", "Stock", "P1", ""); }},
            {"saveRequest", [](GlobalData s) { return PosVendorService::saveRequest(s, "1", "0", "42", "1", "P1", "1", ""); }},
            {"closeRequest", [](GlobalData s) { return discard(PosVendorService::closeRequest(s, "1", "42")); }},
            {"getPosReport", [](GlobalData s) { return discard(PosReportService::getPosReport(s, "1")); }},
            {"lastDocuments", [](GlobalData s) { return discard(PosReportService::lastDocuments(s)); }},
            {"getDocumentEmailPayload",
             [](GlobalData s) { return discard(_anySettings(PosMailService::getDocumentEmailPayload(s, "7", ""))); }},
            {"searchDocumentEmailsByVat",
             [](GlobalData s) { return discard(PosMailService::searchDocumentEmailsByVat(s, "123456789")); }},
        };
        // Fills the table from the list. The columns operation, reply and kind that typedRoads
        // fetches come from here, so their names and types must match on both sides.
        PosOperationTest::addTypedRoads(operations);
    }

    // The checking is shared, so this test only passes on the row: the operation to run, the reply
    // to give and the kind of ending that goes with it.
    void typedRoads()
    {
        QFETCH(PosOperationTest::TypedOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        PosOperationTest::checkTypedRoad(operation, reply, kind);
    }

    // What the rows and values are: each operation's own rule.
    void results()
    {
        // One backend serves all the cases below. Replies are set by action, and setting one again
        // replaces the earlier, so each reply must be set just before the call it is meant for.
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const GlobalData s = session(backend);
        backend.setMobReply(QStringLiteral("SaveEntity"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}, {"Entidade", " 77 "}}})));
        // The code comes back trimmed, 77 from a value with blanks around it, ready to be sent
        // again as a customer.
        QCOMPARE(*run(PosVendorService::saveEntity(s, _customer(""))).value, QStringLiteral("77"));
        backend.setMobReply(QStringLiteral("SaveEntity"), FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
        QCOMPARE(*run(PosVendorService::saveEntity(s, _customer(""))).value, QString()); // saved, no code given

        // Customers: every Table of the data set the reply carries, in order.
        backend.setMobReply(QStringLiteral("ReadEntity"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Entidade", "42"}, {"Nome", "Ana"}},
                                                                  {{"Entidade", "43"}, {"Nome", "Rui"}}})));
        const RowList customers = *run(PosCustomerService::searchEntities(s, "Ana")).value;
        // Two tables give two rows. Checking the name of the last one also shows that their order
        // is kept.
        QCOMPARE(customers.size(), 2);
        QCOMPARE(customers.last().value(u"Nome"), QStringLiteral("Rui"));

        // A closed order whose document does not read is closed all the same.
        backend.setMobReply(QStringLiteral("CloseRequest"),
                            FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status><Documento>ENC 1</Documento>")));
        // The reply has a status and a document but no rows. The status alone decides, so the
        // caller is not led to close the order a second time.
        const auto closed = run(PosVendorService::closeRequest(s, "1", "42"));
        QVERIFY(closed.ok());

        // A report's rows are its own reader's.
        backend.setMobReply(QStringLiteral("Pos.Report"),
                            FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral(
                                "<Table><Documento>FS A/1</Documento><Total>3.51</Total></Table>"))));
        // The rows stand directly in this reply and not in a carried document, and the report's
        // reader still finds them.
        const QList<PosReportRow> report = *run(PosReportService::getPosReport(s, "1")).value;
        QCOMPARE(report.size(), 1);
        // Values are kept as the text the server wrote, under the name of their element, so 3.51
        // is not turned into a number on the way.
        QCOMPARE(report.first().values.value(u"Total"), QStringLiteral("3.51"));

        // The mail settings of a document, in the data set the reply carries;
        // a reply without them names what is missing.
        backend.setMobReply(QStringLiteral("ReadDocumentEmailPayload"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"SmtpHost", " mail.loja.pt "},
                                                                  {"SmtpUser", "u"},
                                                                  {"SmtpPassword", "p"},
                                                                  {"FromEmail", "f@loja.pt"},
                                                                  {"DocumentXml", "<x/>"}}})));
        // The host is trimmed. The document is XML inside XML and comes back as the text it was,
        // not as elements of the reply.
        const PosDocumentEmailPayload payload = *run(PosMailService::getDocumentEmailPayload(s, "7", "")).value;
        QCOMPARE(payload.smtpHost, QStringLiteral("mail.loja.pt"));
        QCOMPARE(payload.documentXml, QStringLiteral("<x/>"));
        // A row that is well formed but holds no mail settings, so the failure comes from the
        // reader of the settings and not from the transport.
        backend.setMobReply(QStringLiteral("ReadDocumentEmailPayload"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Talao", "41"}}})));
        QCOMPARE(TestSupport::failure<BrevantException>(PosMailService::getDocumentEmailPayload(s, "7", "")).rawMessage(),
                 QStringLiteral("O servidor não devolveu os dados de envio."));

        // Earlier addresses: every e-mail element, once, in the order found.
        backend.setMobReply(QStringLiteral("POS.Email.Candidates"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Contribuinte", "123456789"}, {"Email", "a@x.pt"}},
                                                                  {{"Contribuinte", "123456789"}, {"E_Mail", "A@X.PT"}},
                                                                  {{"Nome", "n@x.pt"}, {"Email", "b@x.pt"}}})));
        QCOMPARE(*run(PosMailService::searchDocumentEmailsByVat(s, "123456789")).value,
                 (QStringList{"a@x.pt", "b@x.pt"}));
    }
};

// The coroutines need an event loop but no window, so the main made here uses a core application.
// The moc file has to be included after the class, which is declared in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestPosServiceDocuments)
#include "tst_pos_service_documents.moc"
