// What every point-of-sale request shares: its identifier, its address and
// its Mob envelope, sent to the fake back end.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/network/ready_connection.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/mail/pos_mail_service.h"
#include "pos/services/stock/pos_stock_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/vendedor/pos_vendedor_service.h"
#include "support/brevant_config.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>
#include <functional>

using TestSupport::run;

namespace {

// Checks how a request identifier, a service address and an envelope's text are formed, then sends
// real operations to a FakeBackend and compares what arrived. The network tests start their
// backend before they build a session, because the session carries the backend's address. Their
// data rows hold an operation as a function that takes the session, so one test body serves reads,
// writes and free texts alike. run drives a coroutine to its end and hands back an outcome holding
// its value or its error. The counter behind newComId outlives a single test, so no test assumes
// where it starts.
GlobalData _session(const QString &sessao, const QString &apiUrl = {})
{
    return GlobalData({.empresa = QStringLiteral("1"), .sessao = sessao, .apiUrl = apiUrl});
}

// The last twelve characters are upper case and the rest lower, so an identifier that folded case,
// or took the wrong end, would not match the expected tail.
const QString _guid = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0A1B2C3D4E5F");

// An operation given the session and one free text.
using FreeTextOperation = std::function<QCoro::Task<>(GlobalData, QString)>;

// Runs an operation to its end whatever it ends with: only what it sent
// matters here.
template<typename T> QCoro::Task<> _settled(QCoro::Task<T> task)
{
    // The await stands inside the try, so an operation that refuses its text ends as normally as
    // one that sends it. That is why freeTextStaysText can ask for an ok outcome in both cases and
    // judge by the backend alone.
    try {
        co_await task;
    } catch (...) {
    }
}

// An operation given the session; what it hands back is dropped.
using Operation = std::function<QCoro::Task<>(GlobalData)>;

template<typename T> QCoro::Task<> _discarded(QCoro::Task<T> task)
{
    // Only the value is dropped here. An exception passes on, unlike in _settled, because the test
    // of closed connections has to look at the error a write ends with.
    co_await task;
}

} // namespace

// QTest stores column values as QVariant, which needs the type declared. The macro specializes a
// global template, so it must stay outside the unnamed namespace and before the first addColumn
// that uses the type.
Q_DECLARE_METATYPE(FreeTextOperation)
Q_DECLARE_METATYPE(Operation)

class TestPosService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a session and the part of it that opens the identifier: its ASCII letters and
    // digits, at most the last twelve, or a single 0 when none remain.
    void newComId_data()
    {
        QTest::addColumn<QString>("sessao");
        QTest::addColumn<QString>("tail");
        QTest::newRow("guid: last 12, case kept") << _guid << "0A1B2C3D4E5F";
        // Shorter than twelve once the hyphen is gone, so it is used whole and not padded: ab-1
        // gives ab1.
        QTest::newRow("short") << "ab-1"
                               << "ab1";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("nothing usable") << "-- çã --"
                                        << "0";
        QTest::newRow("letters beyond ASCII dropped") << "çã-12"
                                                      << "12";
    }

    // Splits a new identifier into tail, time, six digits and counter, and checks the tail and the
    // time against what was known before the call.
    void newComId()
    {
        QFETCH(QString, sessao);
        QFETCH(QString, tail);
        // A second of slack on both sides keeps the comparison from failing when the clock ticks
        // between the calls.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QString id = PosService::newComId(_session(sessao));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        // The three digit groups have fixed lengths and end at the anchor, so the greedy first
        // group gets just what stands before the last 23 digits. A tail that itself ends in
        // digits, such as 12, is still told apart from the time.
        static const QRegularExpression shape(QStringLiteral("^(.*)(\\d{14})(\\d{6})(\\d{3})$"));
        const auto match = shape.match(id);
        QVERIFY2(match.hasMatch(), qPrintable(id));
        QCOMPARE(match.captured(1), tail);
        const QDateTime stamp = QDateTime::fromString(match.captured(2), QStringLiteral("yyyyMMddHHmmss"));
        // The stamp has no milliseconds, so the lower bound is cut to its whole second first. With
        // a bound of 10:00:04.700, a stamp of 10:00:04 would otherwise count as too early.
        QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after, qPrintable(id));
        // 12 characters of the session, 14 of time, 6 digits and 3 of counter make 35. The other
        // rows have shorter tails and so shorter identifiers.
        if (sessao == _guid)
            QCOMPARE(id.size(), 35);
        // What the logs show keeps the time and counter, none of the session.
        const QString logged = PosService::loggableComId(id);
        QCOMPARE(logged, match.captured(2) + match.captured(3) + match.captured(4));
        // An identifier too short to hold the time and counter is not shown even in part, since
        // what it does hold might come from the session.
        QCOMPARE(PosService::loggableComId(QStringLiteral("123")), QStringLiteral("?"));
    }

    // Follows the last three digits from wherever they stand up to 999 and past it. It calls
    // newComId up to a thousand times or so, which is why it uses one session and no backend.
    void theCounterAdvancesAndWraps()
    {
        const GlobalData session = _session(_guid);
        int counter = PosService::newComId(session).right(3).toInt();
        // The compare inside also bounds the loop: the first number that is not the successor of
        // the last leaves the test. If the counter already stands at 999 the loop is skipped.
        while (counter != 999) {
            const int next = PosService::newComId(session).right(3).toInt();
            QCOMPARE(next, counter + 1);
            counter = next;
        }
        // The wrap keeps three digits, 000 and not 0, so the identifier keeps its length and the
        // pattern in newComId still splits it.
        QCOMPARE(PosService::newComId(session).right(3), QStringLiteral("000"));
        QCOMPARE(PosService::newComId(session).right(3), QStringLiteral("001"));
    }

    // An empty address means no override at all. Blanks around an address are cut, and
    // service.asmx is added to a path that does not already end in it, so /api becomes
    // /api/service.asmx.
    void apiOverride_data()
    {
        QTest::addColumn<QString>("apiUrl");
        QTest::addColumn<QString>("address");
        QTest::newRow("blank") << "  "
                               << "";
        // Never the configured server; the scheme as written, which the
        // transport asks over https at the same host (and names so when no
        // https answers there).
        QTest::newRow("http kept for the transport") << " http://host/api "
                                                     << "http://host/api/service.asmx";
        QTest::newRow("service address") << "https://host/service.asmx"
                                         << "https://host/service.asmx";
        // An address that carries a user and a password is refused as a whole. It is not used with
        // that part removed.
        QTest::newRow("user information") << "https://u:p@host"
                                          << "";
        QTest::newRow("not an address") << "host"
                                        << "";
    }

    void apiOverride()
    {
        QFETCH(QString, apiUrl);
        QFETCH(QString, address);
        const std::optional<QUrl> url = PosService::_apiOverride(_session(_guid, apiUrl));
        // A missing override is compared as an empty string, which lets the refused rows share one
        // column with the accepted ones.
        QCOMPARE(url ? url->toString() : QString(), address);
    }

    // The two forms differ only in what precedes the body, so the rows hold just that head and the
    // test appends the rest.
    void envelopeForms_data()
    {
        QTest::addColumn<PosServiceEnvelope::Form>("form");
        QTest::addColumn<QString>("head");
        const QString soap = QStringLiteral("xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"");
        // The full form adds the XML declaration and the xsi and xsd namespaces; the compact form
        // starts at the envelope and declares soap alone.
        QTest::newRow("full") << PosServiceEnvelope::Form::full
                              << "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope " + soap
                + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
        QTest::newRow("compact") << PosServiceEnvelope::Form::compact << "<soap:Envelope " + soap + ">";
    }

    void envelopeForms()
    {
        QFETCH(PosServiceEnvelope::Form, form);
        QFETCH(QString, head);
        // The session lands in an element, the identifier in an attribute and the query below in
        // an element. Between them they hold all five characters that XML escapes, so each place
        // is checked for its own escaping.
        PosServiceEnvelope envelope(_session("s<1>"), u"C\"&'", u"POS.Get", form);
        // Elements are written in the order of the calls. What stands between start and end is
        // nested, so Linha falls inside Linhas, while Mesa comes after it and is written as an
        // open and close pair although it is empty.
        envelope.version(u"2.0")
            .query(u"a & <b> \"c\" 'd'")
            .start(u"Linhas")
            .element(u"Linha", u"1")
            .end()
            .element(u"Mesa", u"");
        QVERIFY(envelope.isValid());
        QCOMPARE(envelope.text(),
                 head
                     + QStringLiteral(
                           "<soap:Body><Mob xmlns=\"%1\"><Session>s&lt;1&gt;</Session><job><xml ComId=\"C&quot;&amp;"
                           "&apos;\"><Action>POS.Get</Action><Version>2.0</Version><Query>a &amp; &lt;b&gt; &quot;c"
                           "&quot; &apos;d&apos;</Query><Linhas><Linha>1</Linha></Linhas><Mesa></Mesa></xml></job>"
                           "</Mob></soap:Body></soap:Envelope>")
                           .arg(BrevantConfig::serviceNamespace()));
    }

    // Three misuses of the builder, each of which would give XML that is broken or wrongly nested.
    // A null text is the sign of refusal, and send relies on validity in the same way.
    void invalidEnvelopesHaveNoText()
    {
        // A space cannot stand in an XML name, so the element is refused and not written under a
        // changed name.
        PosServiceEnvelope badName(_session(_guid), u"1", u"POS.Get");
        badName.element(u"Nome Completo", u"x");
        QVERIFY(!badName.isValid());
        QVERIFY(badName.text().isNull());

        // The caller opened nothing, so this end would close one of the envelope's own elements.
        PosServiceEnvelope tooManyEnds(_session(_guid), u"1", u"POS.Get");
        tooManyEnds.end();
        QVERIFY(tooManyEnds.text().isNull());

        // Asking for the text does not close what the caller left open; every start needs its end
        // first.
        PosServiceEnvelope leftOpen(_session(_guid), u"1", u"POS.Get");
        leftOpen.start(u"Linhas");
        QVERIFY(leftOpen.text().isNull());
    }

    void sendPostsToTheSessionAddress()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.Get"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Referencia", "A1"}, {"Descricao", "Bica"}}})));
        // The address stops at /api, so the path the backend sees also shows that the service name
        // was added on the way.
        const GlobalData session = _session(_guid, QStringLiteral("https://127.0.0.1:%1/api").arg(backend.port()));
        const QString comId = PosService::newComId(session);
        const auto outcome = run(
            PosService::send(session, PosServiceEnvelope(session, comId, u"POS.Get").version(u"1.0").query(u"7")));
        QVERIFY(outcome.ok());
        // Two layers: the outcome's value is what the coroutine returned, and that is itself an
        // optional, empty when nothing was sent.
        QVERIFY(outcome.value->has_value());
        // The reply is handed back as received. The carried document is still escaped, and reading
        // it into rows is left to the callers of send.
        QVERIFY((*outcome.value)->contains(QStringLiteral("&lt;Referencia&gt;A1&lt;/Referencia&gt;")));

        const QList<FakeBackend::Request> requests = backend.mobRequests(QStringLiteral("POS.Get"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().key, QStringLiteral("Mob/POS.Get"));
        QCOMPARE(requests.first().path, QByteArray("/api/service.asmx"));
        QCOMPARE(requests.first().header("SOAPAction"), (BrevantConfig::serviceNamespace() + "Mob").toUtf8());
        QCOMPARE(requests.first().session, _guid);
        // The identifier on the wire is the one given to the envelope; send does not make a new
        // one.
        QCOMPARE(requests.first().comId, comId);
        QCOMPARE(requests.first().elementText(QStringLiteral("Query")), QStringLiteral("7"));

        // A refused envelope is not sent.
        PosServiceEnvelope refused(session, comId, u"POS.Get");
        // An XML name cannot begin with a digit, so this envelope has no text to send.
        refused.element(u"1x", u"");
        const auto none = run(PosService::send(session, refused));
        QVERIFY(none.ok());
        QCOMPARE(*none.value, std::nullopt);
        // Still the one request from above. The refusal ends without an error and without reaching
        // the backend.
        QCOMPARE(backend.requests().size(), 1);
    }

    // A read (as the operation marks itself) whose connection opened ahead
    // the server closed with the request on it, unanswered (as a server
    // closes a connection it kept idle), goes once more on a fresh
    // connection. A write in the same place is never sent again: what
    // became of it is unknown.
    void aReadGoesOnceMoreWhenItsConnectionOpenedAheadCloses_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("read");
        // These two helpers set the flag along with the row, so whether a request may be repeated
        // is stated once, where the operation is listed.
        const auto read = [](const char *name, Operation operation) { QTest::newRow(name) << operation << true; };
        const auto write = [](const char *name, Operation operation) { QTest::newRow(name) << operation << false; };
        read("open tickets", [](GlobalData s) { return _discarded(PosTicketService::getMesasAbertas(s)); });
        read("customer record", [](GlobalData s) { return _discarded(PosCustomerService::readEntityDetail(s, "42")); });
        read("back-office customer search",
             [](GlobalData s) { return _discarded(PosBvEntityService::searchEntities(s, "Ana")); });
        write("line", [](GlobalData s) { return PosTicketService::insertPOS(s, "I", "12", "", 1, "A1", "1.0"); });
        write("back-office customer saved", [](GlobalData s) {
            return _discarded(PosBvEntityService::saveEntityValues(true, s, Row{{"Nome", "Ana"}}));
        });
    }

    void aReadGoesOnceMoreWhenItsConnectionOpenedAheadCloses()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, read);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // One reply serves every row, so it carries a ticket, an article and a customer code
        // together, and each reading operation can make something of it.
        backend.setDefaultReply(
            FakeBackend::ok(FakeBackend::mobRows({{{"Talao", "41"}, {"Referencia", "A1"}, {"Entidade", "42"}}})));
        const GlobalData session = _session(_guid, backend.url().toString());
        // An answered request leaves a connection opened ahead.
        QVERIFY(run(PosTicketService::getPosConfig(session)).ok());
        // The client opens the spare connection on its own after the answer, so the test waits for
        // it. Without the wait the operation might open a connection of its own and the case would
        // not arise.
        QTRY_VERIFY(ReadyConnection::ofThisThread()->isReady(backend.url()));
        // The client may finish its handshake before the server has taken
        // the connection in.
        QTRY_COMPARE(backend.connectionCount(), 2);
        // Drops the configuration request, so the counts below concern the operation alone.
        backend.clearRequests();
        // The request is written on it at once; the server closes it before
        // reading a byte.
        QCoro::Task<> task = operation(session);
        // The order matters: the operation starts when its task is created, so its request is
        // already on the spare connection when this closes it. Exactly one closed connection shows
        // that the case was really set up.
        QCOMPARE(backend.abortIdleConnections(), 1);
        const auto outcome = run(std::move(task));
        if (read) {
            QVERIFY(outcome.ok());
            QCOMPARE(backend.requests().size(), 1);
            // Connections 1 and 2 existed before the operation, so a higher number proves that the
            // repeated request went over a new one.
            QVERIFY(backend.requests().first().connection > 2);
        } else {
            // The write fails with the point-of-sale error and says that its outcome is unknown,
            // so a caller cannot take it for a write that surely did not happen.
            const std::optional<PosRequestError> error = outcome.errorAs<PosRequestError>();
            QVERIFY(error);
            QCOMPARE(error->outcome(), WriteOutcome::unknown);
            // An empty list here shows that no second attempt was made, as the backend would have
            // recorded it.
            QVERIFY(backend.requests().isEmpty());
        }
    }

    // Free text of every kind reaches the server as text: the bytes the
    // back end received are well-formed XML, and each value reads back as
    // it was given. A text with a character XML cannot carry is refused,
    // never sent as another value.
    void freeTextStaysText_data()
    {
        QTest::addColumn<FreeTextOperation>("operation");
        QTest::addColumn<QString>("element"); // "@ComId": the identifier attribute
        // The operation comes last so that each row reads as name, element and call. The element
        // is the place in the request where the text must turn up.
        auto row = [](const char *name, const char *element, FreeTextOperation operation) {
            QTest::newRow(name) << operation << QString::fromLatin1(element);
        };
        row("keypad reference", "Reference",
            [](GlobalData s, QString t) { return _settled(PosTicketService::insertPOS(s, "I", "1", "", 1, t, "1.0")); });
        // A keypad price is a number, refused unless it reads as one
        // (tst_pos_service_tickets), so it is no free text.
        row("keypad discount", "Discount",
            [](GlobalData s, QString t) { return _settled(PosTicketService::insertPOS(s, "I", "1", "", 1, "A", "1.0", "0", t)); });
        row("position", "Position",
            [](GlobalData s, QString t) { return _settled(PosTicketService::insertPOS(s, "I", "1", t, 1, "A", "1.0")); });
        // The braces hold document type, series and number in that order. This row and the next
        // two put the text in one slot each and leave plain values in the others.
        row("copy series", "Serie", [](GlobalData s, QString t) {
            return _settled(PosTicketService::editTicket(s, "POS.Copy", "C1", "1", "0", {"FS", t, "12"}));
        });
        row("copy document type", "Doc_Type", [](GlobalData s, QString t) {
            return _settled(PosTicketService::editTicket(s, "POS.Copy", "C1", "1", "0", {t, "A", "12"}));
        });
        row("copy number", "Number", [](GlobalData s, QString t) {
            return _settled(PosTicketService::editTicket(s, "POS.Copy", "C1", "1", "0", {"FS", "A", t}));
        });
        // The only text that goes into an attribute, where quotes have to be escaped as well.
        row("caller's request identifier", "@ComId",
            [](GlobalData s, QString t) { return _settled(PosTicketService::editTicket(s, "POS.Discount", t, "1", "41")); });
        row("ticket", "Query", [](GlobalData s, QString t) { return _settled(PosTicketService::getTalaoCompleto(s, t)); });
        row("customer name", "Name",
            [](GlobalData s, QString t) { return _settled(PosVendedorService::saveEntity(s, {.name = t, .email = "a@b.pt"})); });
        row("customer e-mail", "Email",
            [](GlobalData s, QString t) { return _settled(PosVendedorService::saveEntity(s, {.name = "Ana", .email = t})); });
        row("customer note", "Note", [](GlobalData s, QString t) { return _settled(PosVendedorService::saveEntity(s, {.note = t})); });
        row("tax number on the ticket", "VatNumber",
            [](GlobalData s, QString t) { return _settled(PosTicketService::posVat(s, "", "1", "", "41", t)); });
        row("customer on the ticket", "Entity",
            [](GlobalData s, QString t) { return _settled(PosTicketService::posVat(s, t, "1", "", "41", "")); });
        row("payment label", "Method", [](GlobalData s, QString t) {
            return _settled(PosTicketService::addTalaoPaymentPOS(s, {"N", t, "1.00"}, "41"));
        });
        row("article search", "Query", [](GlobalData s, QString t) { return _settled(PosTicketService::searchArticles(s, "", t)); });
        row("customer search", "Query", [](GlobalData s, QString t) { return _settled(PosCustomerService::searchEntities(s, t)); });
        row("lookup state", "State",
            [](GlobalData s, QString t) { return _settled(PosVendedorService::readVendedorLookup(s, "ReadCity", "BR", t, false)); });
        row("stock article", "Product",
            [](GlobalData s, QString t) { return _settled(PosStockService::saveStock(s, "", "1", "1", "Stock", t, "")); });
        row("order article", "Product",
            [](GlobalData s, QString t) { return _settled(PosVendedorService::saveRequest(s, "1", "0", "42", "1", t, "1", "")); });
        row("e-mail language", "Codigo_Lingua",
            [](GlobalData s, QString t) { return _settled(PosMailService::getDocumentEmailPayload(s, "7", t)); });
        row("e-mail tax number", "VatNumber",
            [](GlobalData s, QString t) { return _settled(PosMailService::searchDocumentEmailsByVat(s, t)); });
        // The session is itself the free text here, so a second session is built that keeps only
        // the backend's address from the first.
        row("session", "Session", [](GlobalData s, QString t) {
            return _settled(PosTicketService::getMesasAbertas(GlobalData({.sessao = t, .apiUrl = s.apiUrl()})));
        });
    }

    void freeTextStaysText()
    {
        QFETCH(FreeTextOperation, operation);
        QFETCH(QString, element);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Holds markup, both quotes, the end of a CDATA section and an entity already written out,
        // which must come back as those five characters and not as a bare ampersand. It has no
        // blanks at its ends, since several operations trim what they are given.
        const QString text = QStringLiteral("a & b < c ]]> d  e \" f ' g &amp; <x/>");
        // U+001D is not allowed in XML 1.0 even when escaped. The refused text goes first, so the
        // empty request list after it can only mean that it was not sent.
        QVERIFY(run(operation(_session(_guid, backend.url().toString()), text + QChar(0x1D))).ok());
        QVERIFY(backend.requests().isEmpty());
        QVERIFY(run(operation(_session(_guid, backend.url().toString()), text)).ok());

        QCOMPARE(backend.requests().size(), 1);
        const FakeBackend::Request request = backend.requests().first();
        QXmlStreamReader reader(request.body);
        // atEnd also turns true at the first error, so the loop ends on malformed bytes too, and
        // the check after it tells the two apart.
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        const QString received = element == u"@ComId" ? request.comId : request.elementText(element);
        QCOMPARE(received, text);
    }
};

QTEST_GUILESS_MAIN(TestPosService)
#include "tst_pos_service.moc"
