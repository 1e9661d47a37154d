// Ticket, table and payment operations against the fake back end: what each
// sends, what it hands back on every road, and the confirmation rules of
// copy, discount and table joining.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/models/pos_pedido_utils.h"
#include "pos/services/tickets/linha_pos_reader.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "support/argument_exception.h"
#include "support/format_exception.h"
#include "support/money_text.h"

#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <limits>

using TestSupport::run;

namespace {

// Runs the ticket operations against a FakeBackend, which plays back a set reply and records what
// was sent. Most slots follow one path: set the reply, build a session for that back end, run the
// coroutine to its end, then compare the outcome and the number of requests. Tables hold the
// operations as functions, so one slot can drive many of them. The last slots follow a reply
// through LinhaPosReader, sorting and grouping to the panel. This text is the refusal expected for
// a bad table number.
const QString _invalidTable = QStringLiteral("Mesa/comanda inválida. Use um número entre 0 e 999999.");

using PosOperationTest::sent;
using PosOperationTest::session;
using PosOperationTest::TextOperation;

// A read of rows, as the typed roads run it.
using RowsOperation = std::function<QCoro::Task<RowList>(GlobalData)>;

// Reduces a ticket document to its rows, so that reading one fits RowsOperation. The task is taken
// by value and lives as long as this coroutine; an error raised in it passes through the co_await
// to the caller.
QCoro::Task<RowList> _documentRows(QCoro::Task<PosTicketDocument> task)
{
    co_return (co_await task).rows;
}

// The names become the labels of the table rows. The ticket read is listed twice because its
// version argument takes it down two roads: the default reads lines, "2.0" reads a closed
// document. A new read added here is put through all the replies of readRoads_data.
QList<std::pair<const char *, RowsOperation>> _rowsOperations()
{
    return {
        {"getMesaTalao", [](GlobalData s) { return PosTicketService::getMesaTalao(s, "12", false); }},
        {"getMesasAbertas", [](GlobalData s) { return PosTicketService::getMesasAbertas(s); }},
        {"getTalaoCompleto", [](GlobalData s) { return _documentRows(PosTicketService::getTalaoCompleto(s, "41")); }},
        {"closed document", [](GlobalData s) { return _documentRows(PosTicketService::getTalaoCompleto(s, "41", "2.0")); }},
        {"getMesaLinhas", [](GlobalData s) { return PosTicketService::getMesaLinhas(s, "12"); }},
        {"getPosTables", [](GlobalData s) { return PosTicketService::getPosTables(s); }},
        {"getPosConfig", [](GlobalData s) { return PosTicketService::getPosConfig(s); }},
    };
}

// Builds a reply of flat fields, one element per entry. Names and values go in unescaped, so a
// value with markup characters would break the reply.
QByteArray _fields(const Row &fields)
{
    QString xml = QStringLiteral("<Resposta>");
    for (const auto &[name, value] : fields)
        xml += QStringLiteral("<%1>%2</%1>").arg(name, value);
    return FakeBackend::mobResult(xml + QStringLiteral("</Resposta>"));
}

} // namespace

Q_DECLARE_METATYPE(PosServiceEnvelope::Form)
Q_DECLARE_METATYPE(RowsOperation)

class TestPosServiceTickets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatMesa_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sent"); // empty: refused
        QTest::newRow("leading zeros go") << "007"
                                          << "7";
        QTest::newRow("zero") << "0"
                              << "0";
        QTest::newRow("blanks around") << " 12 "
                                       << "12";
        QTest::newRow("six digits") << "999999"
                                    << "999999";
        QTest::newRow("seven digits") << "1234567" << QString();
        // Length is checked before the zeros are dropped: the number would be 1, but seven digits
        // are refused.
        QTest::newRow("seven with zeros") << "0000001" << QString();
        QTest::newRow("minus") << "-1" << QString();
        // A sign is refused even where the number would be in range. Integer parsing that accepts
        // "+1" is therefore not enough here.
        QTest::newRow("plus") << "+1" << QString();
        QTest::newRow("letter among digits") << "1a2" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("blank") << "   " << QString();
        QTest::newRow("decimal") << "1.0" << QString();
        // These are digits to a Unicode-aware test such as QChar::isDigit. Only 0 to 9 may pass.
        QTest::newRow("other script digits") << "١٢" << QString();
    }

    void formatMesa()
    {
        QFETCH(QString, table);
        QFETCH(QString, sent);
        if (!sent.isEmpty()) {
            QCOMPARE(PosService::_formatMesa(table), sent);
            // Accepted rows end here, so the code below runs only for the refused ones.
            return;
        }
        try {
            PosService::_formatMesa(table);
            QFAIL("accepted");
        } catch (const FormatException &e) {
            QCOMPARE(e.message(), _invalidTable);
        }
    }

    // A refused table sends nothing, from every operation that sends one.
    void aRefusedTableSendsNothing()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const GlobalData s = session(backend);
        // Kept as functions because a QCoro task starts running when it is called; this way each
        // one starts only in its turn. The bad tables differ on purpose: too long, negative, a
        // letter, empty, and "1e3", which floating point parsing would accept as 1000.
        const QList<std::function<QCoro::Task<>()>> operations = {
            [s] { return _discard(PosTicketService::getMesaTalao(s, "1234567", false)); },
            [s] { return _discard(PosTicketService::getMesaLinhas(s, "-1")); },
            [s] { return _discard(PosTicketService::insertPOS(s, "I", "x", "", 1, "A1", "1.0")); },
            [s] { return _discard(PosTicketService::posVat(s, "", "", "", "41", "")); },
            [s] { return _discard(PosTicketService::editTicket(s, "POS.Copy", "C1", "1e3", "0")); },
        };
        for (const auto &operation : operations) {
            const auto outcome = run(operation());
            QVERIFY(outcome.finished);
            const auto error = outcome.errorAs<FormatException>();
            QVERIFY(error);
            QCOMPARE(error->message(), _invalidTable);
        }
        // Counted after the loop, so a single request from one of the five operations would show.
        QCOMPARE(backend.requests().size(), 0);
    }

    // A line the server would misread is refused before it is sent: a
    // quantity no till means, or a price that is no number (read as the
    // article's own price).
    void anInsertOutOfBoundsSendsNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message"); // empty: sent
        // The range text comes from the service itself, so changing the limit does not break the
        // expected message.
        const QString range = PosTicketService::quantityRangeText();
        // The limit itself is still allowed; the next row, one higher, is the first to be refused.
        QTest::newRow("the most a tap may add") << "I" << PosTicketService::maxInsertQuantity << "0" << "";
        QTest::newRow("one more") << "I" << PosTicketService::maxInsertQuantity + 1 << "0" << range;
        // Guards against a check that adds to the quantity before comparing, which would overflow
        // at this value.
        QTest::newRow("the largest int") << "I" << std::numeric_limits<int>::max() << "0" << range;
        // Zero is refused for E but accepted for R in the next row, where the command covers every
        // line and needs no quantity.
        QTest::newRow("no quantity") << "E" << 0 << "0" << range;
        QTest::newRow("every line, no quantity") << "R" << 0 << "0" << "";
        QTest::newRow("price that is no number") << "I" << 1 << "1,2,3"
                                                 << "O preço indicado não é um número válido.";
        // A comma has no digits around it, and must not slip through as zero.
        QTest::newRow("a bare comma") << "I" << 1 << "," << "O preço indicado não é um número válido.";
    }

    void anInsertOutOfBoundsSendsNothing()
    {
        QFETCH(QString, command);
        QFETCH(int, quantity);
        QFETCH(QString, price);
        QFETCH(QString, message);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Needed by the rows that are accepted, since their request has to be answered before the
        // operation can complete.
        backend.setMobReply(QStringLiteral("POS.Insert"), FakeBackend::ok(FakeBackend::envelope(QStringLiteral("OK"))));
        const auto outcome = run(_discard(PosTicketService::insertPOS(session(backend), command, "4", "", quantity, "A1",
                                                                "1.0", price)));
        QVERIFY(outcome.finished);
        const auto error = outcome.errorAs<FormatException>();
        // Without a FormatException the left side is an empty text, which matches the empty
        // message of an accepted row.
        QCOMPARE(error ? error->message() : QString(), message);
        // An accepted row sends exactly one request; a refused one must stop before the network.
        QCOMPARE(backend.requests().size(), message.isEmpty() ? 1 : 0);
    }

    // Each operation's request: action, form, identifier and elements, in
    // order.
    void requests_data()
    {
        QTest::addColumn<TextOperation>("operation");
        QTest::addColumn<PosServiceEnvelope::Form>("form");
        QTest::addColumn<QStringList>("elements");
        const auto full = PosServiceEnvelope::Form::full;
        const auto compact = PosServiceEnvelope::Form::compact;

        // A table is asked for as a negative number in Query, which keeps it apart from a ticket
        // number: "012" becomes -12, with its leading zero gone.
        QTest::newRow("table's ticket") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::getMesaTalao(s, "012", false));
        }) << full << QStringList{"Action=POS.Get", "Version=0.1", "Query=-12"};
        // Table and command card share the same query. Only the version tells them apart, 0.1
        // against 0.3.
        QTest::newRow("command card's ticket")
            << TextOperation([](GlobalData s) { return _none(PosTicketService::getMesaTalao(s, "12", true)); }) << full
            << QStringList{"Action=POS.Get", "Version=0.3", "Query=-12"};
        // The percent sign stands in Query where the other reads name one ticket or table.
        QTest::newRow("open tickets") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::getMesasAbertas(s));
        }) << full << QStringList{"Action=POS.Get", "Version=0.1", "Query=%"};
        // Without a version argument the read goes out as 1.0. A positive Query is a ticket
        // number, unlike the negative table above.
        QTest::newRow("ticket lines") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::getTalaoCompleto(s, "41"));
        }) << full << QStringList{"Action=POS.Get", "Version=1.0", "Query=41"};
        QTest::newRow("closed document") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::getTalaoCompleto(s, "41", "2.0"));
        }) << full << QStringList{"Action=POS.Get", "Version=2.0", "Query=41"};
        // Here the table has an element of its own, positive and normalised from " 007 " to 7, and
        // Query stays empty but is still sent.
        QTest::newRow("table lines") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::getMesaLinhas(s, " 007 "));
        }) << full << QStringList{"Action=POS.Lines", "Version=1.0", "Query=", "Table=7"};
        QTest::newRow("tables") << TextOperation([](GlobalData s) { return _none(PosTicketService::getPosTables(s)); })
                                << full << QStringList{"Action=POS.Tables", "Version=1.0", "Query=%"};
        QTest::newRow("configuration") << TextOperation([](GlobalData s) { return _none(PosTicketService::getPosConfig(s)); })
                                       << full << QStringList{"Action=POS.Config", "Version=1.0", "Query="};
        // Command and reference are trimmed, a blank position becomes "00", and price and discount
        // default to 0. The order of the elements is compared too.
        QTest::newRow("insert, defaults") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::insertPOS(s, " I ", "7", "  ", 3, " A1 ", "1.0"));
        }) << full << QStringList{"Action=POS.Insert", "Version=1.0", "Query=",     "Command=I", "Reference=A1",
                                  "Quantity=3",        "Price=0",     "Discount=0", "Table=7",   "Position=00"};
        // Table 0 is a valid table and is sent as such, and a position of -1 passes unchanged. The
        // price is trimmed but keeps its two decimals.
        QTest::newRow("insert on a card terminal") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::insertPOS(s, "E", "0", "-1", 1, "B2", "2.0", " 3.00 ", "10.5"));
        }) << full << QStringList{"Action=POS.Insert", "Version=2.0", "Query=",        "Command=E", "Reference=B2",
                                  "Quantity=1",        "Price=3.00",  "Discount=10.5", "Table=0",   "Position=-1"};
        // The discount elements are sent even though none was given, as zeros with five and two
        // decimals. The table "03" is normalised to 3.
        QTest::newRow("copy into a new ticket")
            << TextOperation([](GlobalData s) -> QCoro::Task<std::optional<QString>> {
                   return _none(PosTicketService::editTicket(s, "POS.Copy", "C1", "03", "0", {"FS", "A", "12"}));
               })
            << compact << QStringList{"Action=POS.Copy", "Version=1.0", "Query=0",          "Table=3",    "Doc_Type=FS",
                                      "Serie=A",         "Number=12",   "Discount=0.00000", "Amount=0.00"};
        // The amounts are integers until they are written out: 1000000 scaled by 100000 gives
        // 10.00000 percent, and 250 cents give 2.50. The document elements go out empty.
        QTest::newRow("discount") << TextOperation([](GlobalData s) -> QCoro::Task<std::optional<QString>> {
            return _none(PosTicketService::editTicket(s, "POS.Discount", "C1", "3", "41",
                                                {.percentScaled = 1000000, .discountCents = 250}));
        }) << compact << QStringList{"Action=POS.Discount", "Version=1.0", "Query=41", "Table=3",
                                     "Doc_Type=",           "Serie=",      "Number=",  "Discount=10.00000",
                                     "Amount=2.50"};
        // The sources travel as one text joined by commas, which is why a source that contains a
        // comma has to be refused.
        QTest::newRow("join tables, no query")
            << TextOperation([](GlobalData s) -> QCoro::Task<std::optional<QString>> {
                   return _none(PosTicketService::joinTables(s, "C1", "5", {"7", "9"}));
               })
            << compact
            << QStringList{"Action=POS.JoinTables", "Version=1.0", "DestinationTicket=5", "SourceTickets=7,9"};
        // Ticket and VAT number are trimmed. Neither the " -1 " nor the empty argument is sent as
        // given: Position goes out as 00 and Entity as 0.
        QTest::newRow("customer on the ticket") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::posVat(s, " -1 ", "3", "", " 41 ", " 123456789 "));
        }) << full << QStringList{"Action=Pos.Vat", "Version=2.0",         "Query=41", "Table=3",
                                  "Position=00",    "VatNumber=123456789", "Entity=0"};
        // The payment type keeps its blanks, " M ", unlike the texts of the other writes. The
        // ticket number is sent twice, in Query and in Talao.
        QTest::newRow("payment part, untrimmed") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::addTalaoPaymentPOS(s, {" M ", "Multibanco", "12.50"}, "41"));
        }) << full << QStringList{"Action=POS.Payment.Add", "Version=1.0",  "Query=41",         "Talao=41",
                                  "Payment_Type= M ",       "Amount=12.50", "Method=Multibanco"};
        QTest::newRow("payments cleared")
            << TextOperation([](GlobalData s) { return _none(PosTicketService::clearTalaoPaymentsPOS(s, "41")); }) << full
            << QStringList{"Action=POS.Payment.Clear", "Version=1.0", "Query=41", "Talao=41"};
        QTest::newRow("VAT summary") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::getIvaResumo(s, "41"));
        }) << full << QStringList{"Action=Pos.IVA", "Version=1.0", "Query=41"};
        // A blank customer becomes entity 0, and the search text is trimmed. Reference stays
        // empty, as the text goes in Query.
        QTest::newRow("article search") << TextOperation([](GlobalData s) {
            return _none(PosTicketService::searchArticles(s, " ", " bica "));
        }) << full << QStringList{"Action=POS.ReadProduct", "Version=2.0", "Query=bica", "Entity=0", "Reference="};
        QTest::newRow("article search for a customer")
            << TextOperation([](GlobalData s) { return _none(PosTicketService::searchArticles(s, " 42 ", "")); }) << full
            << QStringList{"Action=POS.ReadProduct", "Version=2.0", "Query=", "Entity=42", "Reference="};
    }

    void requests()
    {
        QFETCH(TextOperation, operation);
        QFETCH(PosServiceEnvelope::Form, form);
        QFETCH(QStringList, elements);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // No reply is set for the operation, so its outcome may well be an error. Only the end of
        // the run is checked; what matters is the request recorded.
        const auto outcome = run(operation(session(backend)));
        QVERIFY(outcome.finished);

        QCOMPARE(backend.requests().size(), 1);
        const FakeBackend::Request request = backend.requests().first();
        QCOMPARE(request.bodyElement, QStringLiteral("Mob"));
        QCOMPARE(request.session, PosOperationTest::sessionId);
        QCOMPARE(sent(request), elements);
        // The compact form carries the identifier given by the caller, because copy and discount
        // later look for that same value in the reply. The full form makes its own for the
        // request.
        if (form == PosServiceEnvelope::Form::compact) {
            QVERIFY(!request.body.startsWith("<?xml"));
            QCOMPARE(request.comId, QStringLiteral("C1")); // the caller's
        } else {
            QVERIFY(request.body.startsWith("<?xml"));
            QCOMPARE(request.comId.size(), 35); // a fresh one
        }
    }

    // The close's writes and the VAT summary hand back what they read or
    // confirm, and raise the point-of-sale error otherwise: why no reply
    // came, an unreadable reply, a fault, a write not confirmed.
    void typedRoads_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<int>("kind"); // -1: completes
        QTest::addColumn<QString>("text"); // the error's message, or its detail for a refusal
        const auto noReply = int(PosRequestError::Kind::noReply);
        const auto unreadable = int(PosRequestError::Kind::unreadable);
        const auto fault = int(PosRequestError::Kind::fault);
        const auto refused = int(PosRequestError::Kind::refused);
        const QString unread = QStringLiteral("Não foi possível ler a resposta do servidor. Tente novamente.");
        const FakeBackend::Reply ok = FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Status>OK</Status>")));
        const FakeBackend::Reply page = FakeBackend::ok("<html><body><h1>Em manutenção</h1></body></html>");
        // The status is 500, but the body holds a fault that can be read, so the expected kind is
        // fault and not noReply.
        const FakeBackend::Reply faulted = FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro interno")));
        // These names are matched again in typedRoads. A name without a branch there would run the
        // VAT summary instead, so both places must change together.
        for (const char *operation : {"clear", "add", "vat", "insert"}) {
            QTest::addRow("%s: confirmed", operation) << operation << ok << -1 << QString();
            // The reply arrived and was read, but its status is not OK. The server's own text is
            // then expected as the error's detail.
            QTest::addRow("%s: refused", operation)
                << operation
                << FakeBackend::ok(
                       FakeBackend::mobPlain(QStringLiteral("<Status>ERRO</Status><Error>Caixa fechada</Error>")))
                << refused << "Caixa fechada";
            QTest::addRow("%s: fault", operation) << operation << faulted << fault << "Erro interno";
            QTest::addRow("%s: HTML page", operation) << operation << page << unreadable << unread;
            // The connection is dropped without an answer, which leads to the text about
            // contacting the server.
            QTest::addRow("%s: no reply", operation)
                << operation << FakeBackend::drop() << noReply
                << "Não foi possível contactar o servidor. Verifique a ligação à Internet.";
        }
        const QByteArray vat = FakeBackend::mobRows(
            {{{"Taxa", "23"}, {"Incidencia", "1,00"}, {"Valor", "0,23"}, {"Talao", "41"}}});
        // A web page is unreadable whatever its status: 500 here gives the same kind as the page
        // sent with success above.
        QTest::newRow("summary: HTML page with 500")
            << "summary" << FakeBackend::status(500, "<html><body>Erro</body></html>") << unreadable << unread;
        QTest::newRow("summary: fault") << "summary" << faulted << fault << "Erro interno";
        QTest::newRow("summary: rows") << "summary" << FakeBackend::ok(vat) << -1 << QString();
    }

    void typedRoads()
    {
        QFETCH(QString, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        QFETCH(QString, text);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // The empty action name makes this reply serve whichever action the operation sends.
        backend.setMobReply({}, reply);
        const GlobalData s = session(backend);
        // The branches need one common type. The writes give no value, so the rows of the summary
        // are thrown away to match them.
        const auto outcome = operation == u"clear" ? run(PosTicketService::clearTalaoPaymentsPOS(s, "41"))
            : operation == u"add"    ? run(PosTicketService::addTalaoPaymentPOS(s, {"N", "Dinheiro", "1.00"}, "41"))
            : operation == u"vat"    ? run(PosTicketService::posVat(s, "", "12", "", "41", "501234560"))
            : operation == u"insert" ? run(PosTicketService::insertPOS(s, "I", "12", "", 1, "A1", "1.0"))
                                     : run(_discard(PosTicketService::getIvaResumo(s, "41")));
        QVERIFY(outcome.finished);
        // One request even when the connection was dropped: a write must not be repeated silently,
        // or a payment or line could be entered twice.
        QCOMPARE(backend.requests().size(), 1);
        if (kind < 0) {
            QVERIFY(outcome.ok());
            return;
        }
        const std::optional<PosRequestError> error = outcome.errorAs<PosRequestError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        // A different text is compared for each kind. The unreadable and noReply errors carry
        // their wording in the message, while a fault or refusal keeps the server's words in the
        // detail.
        QCOMPARE(error->kind() == PosRequestError::Kind::unreadable || error->kind() == PosRequestError::Kind::noReply
                     ? error->message()
                     : error->detail(),
                 text);
    }

    // The reads hand back the reply's rows, the rows of an error too (the
    // caller judges them), and raise the point-of-sale error when nothing
    // answers: no reply, a web page, a fault, rows that do not read; the
    // ended session passes through.
    void readRoads_data()
    {
        QTest::addColumn<RowsOperation>("operation");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<int>("kind"); // -1: completes with one row, -2: the session ended
        const QByteArray rows = FakeBackend::mobRows({{{"Talao", "41"}, {"Referencia", "A1"}, {"Entidade", "42"}}});
        // The error row also carries Talao 41, so the check for a completed read holds for it as
        // well. Raising an error here would take the judgement away from the caller.
        const QByteArray rowError = FakeBackend::mobRows({{{"Talao", "41"}, {"Erro", "1"}, {"Erro_Texto", "X."}}});
        for (const auto &[name, operation] : _rowsOperations()) {
            QTest::addRow("%s: rows", name) << operation << FakeBackend::ok(rows) << -1;
            QTest::addRow("%s: row error", name) << operation << FakeBackend::ok(rowError) << -1;
            QTest::addRow("%s: fault", name)
                << operation << FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro interno")))
                << int(PosRequestError::Kind::fault);
            QTest::addRow("%s: HTML page", name)
                << operation << FakeBackend::ok("<html><body>Bad gateway</body></html>")
                << int(PosRequestError::Kind::unreadable);
            // The data set breaks off in the middle of a row. It must count as unreadable, and not
            // as a reply with no rows.
            QTest::addRow("%s: rows that do not read", name)
                << operation << FakeBackend::ok(FakeBackend::mobResult(QStringLiteral("<NewDataSet><Table><Talao>")))
                << int(PosRequestError::Kind::unreadable);
            QTest::addRow("%s: no reply", name)
                << operation << FakeBackend::drop() << int(PosRequestError::Kind::noReply);
            // An ended session has an exception type of its own, so it gets -2 and no
            // PosRequestError kind.
            QTest::addRow("%s: expired", name) << operation << FakeBackend::sessionExpired() << -2;
        }
    }

    void readRoads()
    {
        QFETCH(RowsOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply({}, reply);
        const auto outcome = run(operation(session(backend)));
        QVERIFY(outcome.finished);
        QCOMPARE(backend.requests().size(), 1);
        if (kind == -2) {
            QVERIFY(outcome.errorAs<PosSessionExpiredException>());
        } else if (kind == -1) {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->size(), 1);
            // Holds for plain and error rows alike and shows that the row came through with its
            // columns.
            QCOMPARE(outcome.value->first().value(u"Talao"), QStringLiteral("41"));
        } else {
            const std::optional<PosRequestError> error = outcome.errorAs<PosRequestError>();
            QVERIFY(error);
            QCOMPARE(int(error->kind()), kind);
        }
    }

    // The closed document carries its fiscal data and VAT rates; the
    // lines read does not look for them.
    void aClosedDocumentCarriesItsFiscalData()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // One row serves three readers: its ticket number as a row, its ATCUD as fiscal data, and
        // rate, base and value as a VAT row. Both reads below get this same reply, so the
        // difference in result comes from the version alone.
        backend.setMobReply(
            "POS.Get",
            FakeBackend::ok(FakeBackend::mobRows({
                {{"Talao", "41"}, {"ATCUD", "JJ4TK-7"}, {"Taxa", "23"}, {"Incidencia", "10,00"}, {"Valor", "2,30"}},
            })));
        const auto closed = run(PosTicketService::getTalaoCompleto(session(backend), "41", "2.0"));
        QVERIFY(closed.ok());
        QCOMPARE(closed.value->fiscal.atcud, std::optional<QString>(QStringLiteral("JJ4TK-7")));
        QCOMPARE(closed.value->vatRows.size(), 1);
        // The default version must leave fiscal data and VAT rows empty although the reply has
        // them.
        const auto lines = run(PosTicketService::getTalaoCompleto(session(backend), "41"));
        QVERIFY(lines.ok());
        QCOMPARE(lines.value->rows.size(), 1);
        QVERIFY(lines.value->fiscal.fields.isEmpty());
        QVERIFY(lines.value->vatRows.isEmpty());
    }

    // A server whose certificate is refused was not "silent": the close's
    // writes say why, in the back office's words.
    void aRefusedCertificateIsSaid()
    {
        // A certificate made for this run, which the client has no reason to trust.
        TestCertificates certificates;
        QVERIFY(certificates.make());
        QFile keyFile(certificates.key());
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        FakeBackend untrusted;
        // Listens with the certificate just made, where the other slots use listenTrusted.
        QVERIFY(untrusted.listenTls(QSslCertificate::fromPath(certificates.certificate()).first(),
                                    QSslKey(keyFile.readAll(), QSsl::Rsa)));
        // Keeps the expected warning out of the log. QTest also fails the slot if no such message
        // appears, so this checks that the refusal is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^TLS: the certificate of .+")));
        const auto outcome = run(PosTicketService::clearTalaoPaymentsPOS(session(untrusted), "41"));
        const std::optional<PosRequestError> error = outcome.errorAs<PosRequestError>();
        QVERIFY(error);
        // The kind is the same as for a dropped connection; only the message tells the two causes
        // apart.
        QCOMPARE(error->kind(), PosRequestError::Kind::noReply);
        QCOMPARE(error->message(), QStringLiteral("O certificado do servidor não é de confiança."));
        // The handshake fails before anything is sent, so the session identifier never reaches
        // this server.
        QVERIFY(untrusted.requests().isEmpty());
    }

    // Copy and discount count only a reply that echoes the request.
    void editTicket_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("error"); // empty: confirmed
        const QString copyRefused = QStringLiteral(
            "Não foi possível confirmar POS.Copy. Atualize o talão antes de repetir.");
        const QString discountRefused = QStringLiteral(
            "Não foi possível confirmar POS.Discount. Atualize o talão antes de repetir.");
        auto reply = [](Row fields) { return FakeBackend::ok(_fields(fields)); };

        // Ticket "0" asks for a new ticket, so the reply may name another number. It must be a
        // real one: 58 confirms, while "0" and "5a" in the next rows do not.
        QTest::newRow("copy into a new ticket")
            << "POS.Copy"
            << "0" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "58"}}) << QString();
        QTest::newRow("copy naming no new ticket")
            << "POS.Copy"
            << "0" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "0"}}) << copyRefused;
        QTest::newRow("copy naming a text")
            << "POS.Copy"
            << "0" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "5a"}}) << copyRefused;
        QTest::newRow("copy into the open ticket")
            << "POS.Copy"
            << "41" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "41"}}) << QString();
        // Once a ticket is given, the reply must name that ticket. Here 41 was asked for and 58
        // answered, so the copy is not confirmed.
        QTest::newRow("copy into the open ticket, another named")
            << "POS.Copy"
            << "41" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "58"}}) << copyRefused;
        QTest::newRow("discount") << "POS.Discount"
                                  << "41" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "41"}}) << QString();
        // The reply fails the check because it names ticket 40. Since it brings a text of its own,
        // that text replaces the general message.
        QTest::newRow("discount on another ticket, with a fault string")
            << "POS.Discount"
            << "41" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "40"}, {"faultstring", "Talão fechado."}})
            << "Talão fechado.";
        QTest::newRow("discount on another ticket, with an error")
            << "POS.Discount"
            << "41" << reply({{"Status", "OK"}, {"ComId", "C1"}, {"Talao", "40"}, {"Error", "Sem talão."}})
            << "Sem talão.";
        // The status is compared exactly, and "ok" does not confirm.
        QTest::newRow("status in lower case")
            << "POS.Discount"
            << "41" << reply({{"Status", "ok"}, {"ComId", "C1"}, {"Talao", "41"}}) << discountRefused;
        // The identifier ties a reply to its request. Without this check the answer to an earlier
        // request could confirm this one.
        QTest::newRow("another request's identifier")
            << "POS.Discount"
            << "41" << reply({{"Status", "OK"}, {"ComId", "C2"}, {"Talao", "41"}}) << discountRefused;
        QTest::newRow("no identifier") << "POS.Discount"
                                       << "41" << reply({{"Status", "OK"}, {"Talao", "41"}}) << discountRefused;
        QTest::newRow("a SOAP fault") << "POS.Discount"
                                      << "41"
                                      << FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro interno")))
                                      << "Erro interno";
        // After a lost connection the caller cannot know whether the discount was applied, so the
        // message asks for a refresh of the ticket before a repeat.
        QTest::newRow("no reply") << "POS.Discount"
                                  << "41" << FakeBackend::drop() << discountRefused;
        QTest::newRow("not XML") << "POS.Copy"
                                 << "0" << FakeBackend::ok("<html><body>Bad gateway") << copyRefused;
    }

    void editTicket()
    {
        QFETCH(QString, action);
        QFETCH(QString, ticket);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, error);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(action, reply);
        const auto outcome = run(PosTicketService::editTicket(session(backend), action, "C1", "3", ticket));
        QVERIFY(outcome.finished);
        // Exactly one request, also for the rows that fail: an unconfirmed copy must not be sent
        // again, as that could create a second ticket.
        QCOMPARE(backend.mobRequests(action).size(), 1);
        if (error.isEmpty()) {
            QVERIFY(outcome.ok());
            // On success the fields of the reply are handed back, so a caller can read from them
            // the number of the new ticket.
            QCOMPARE(outcome.value->value(u"Status"), QStringLiteral("OK"));
        } else {
            const auto failure = outcome.errorAs<FormatException>();
            QVERIFY(failure);
            QCOMPARE(failure->message(), error);
        }
    }

    void editTicketRefusesAnotherAction()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Only known actions may go through this method. The exception names the argument and the
        // value, and the request count below shows that nothing was sent.
        const auto failure = TestSupport::failure<ArgumentException>(
            PosTicketService::editTicket(session(backend), "POS.Delete", "C1", "3", "41"));
        QCOMPARE(failure.name(), QStringLiteral("action"));
        QCOMPARE(failure.value(), QStringLiteral("POS.Delete"));
        QCOMPARE(backend.requests().size(), 0);
    }

    void joinTables_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("error"); // empty: confirmed
        const QString noConfirmation = QStringLiteral("POS.JoinTables: no confirmation");
        auto reply = [](Row fields) { return FakeBackend::ok(_fields(fields)); };
        // Also set for the rows refused in advance. If one of those were sent by mistake it would
        // succeed, and the slot would notice.
        const auto confirmed = reply({{"OK", "Ok"}, {"Talao_Destino", "5"}});

        QTest::newRow("joined") << "5" << QStringList{"7", "9"} << confirmed << QString();
        // Only the exact text "Ok" confirms a join. Copy and discount expect "OK" in their Status,
        // so the two checks cannot share one comparison.
        QTest::newRow("OK in capitals") << "5" << QStringList{"7"} << reply({{"OK", "OK"}, {"Talao_Destino", "5"}})
                                        << noConfirmation;
        // The reply has to name the destination asked for: 6 in place of 5 means the join is not
        // confirmed, even with "Ok".
        QTest::newRow("another destination")
            << "5" << QStringList{"7"} << reply({{"OK", "Ok"}, {"Talao_Destino", "6"}}) << noConfirmation;
        QTest::newRow("fault string") << "5" << QStringList{"7"}
                                      << reply({{"OK", "No"}, {"faultstring", "Mesa ocupada."}}) << "Mesa ocupada.";
        QTest::newRow("error") << "5" << QStringList{"7"} << reply({{"Error", "Talão 7 fechado."}})
                               << "Talão 7 fechado.";
        QTest::newRow("no reply") << "5" << QStringList{"7"} << FakeBackend::drop() << noConfirmation;
        // Refused before anything is sent.
        QTest::newRow("the destination among the sources")
            << "5" << QStringList{"7", "5"} << confirmed << "Invalid tickets";
        QTest::newRow("no source") << "5" << QStringList{} << confirmed << "Invalid tickets";
        QTest::newRow("destination not a number") << "x" << QStringList{"7"} << confirmed << "Invalid tickets";
        QTest::newRow("source not a number") << "5" << QStringList{"7a"} << confirmed << "Invalid tickets";
        // Joined with commas, this one entry would reach the server as two tickets, 7 and 8.
        QTest::newRow("source with a comma") << "5" << QStringList{"7,8"} << confirmed << "Invalid tickets";
    }

    void joinTables()
    {
        QFETCH(QString, destination);
        QFETCH(QStringList, sources);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, error);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply("POS.JoinTables", reply);
        const auto outcome = run(PosTicketService::joinTables(session(backend), "C1", destination, sources));
        QVERIFY(outcome.finished);
        if (error.isEmpty()) {
            QVERIFY(outcome.ok());
        } else {
            // Rows refused in advance pass through here too, so their error must be readable as a
            // FormatException as well as an ArgumentException.
            const auto failure = outcome.errorAs<FormatException>();
            QVERIFY(failure);
            QCOMPARE(failure->message(), error);
        }
        const bool refused = error == u"Invalid tickets";
        // ArgumentException is kept for bad input. A reply that fails to confirm must not raise
        // it, or a caller could not tell the two apart.
        QCOMPARE(outcome.errorAs<ArgumentException>().has_value(), refused);
        QCOMPARE(backend.requests().size(), refused ? 0 : 1);
    }

    void confirmingOperationsPassTheExpiredSessionOn()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply({}, FakeBackend::sessionExpired());
        const GlobalData s = session(backend);
        // Both operations turn other failures into their own message about confirmation. An ended
        // session must keep its type, so that the caller can ask for a new login.
        QVERIFY(run(PosTicketService::editTicket(s, "POS.Copy", "C1", "3", "0")).errorAs<PosSessionExpiredException>());
        QVERIFY(run(PosTicketService::joinTables(s, "C1", "5", {"7"})).errorAs<PosSessionExpiredException>());
    }

    // A realistic ticket read: lines out of order, detail lines and notes,
    // amounts in both decimal forms, become the panel's rows, exact to the
    // cent.
    void aTicketReadBecomesTheTicketPanel()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Fills in the columns that do not matter here, so that the list below shows only what
        // differs between the lines.
        auto line = [](QString number, QString reference, QString description, QString quantity, QString value,
                       QString total, QString flavours = {}) {
            return Row{{"Talao", "41"},
                       {"Numero_Linha", number},
                       {"Referencia", reference},
                       {"Descricao", description},
                       {"Quantidade", quantity},
                       {"Valor", value},
                       {"Valor_Linha_Total", total},
                       {"Iva", "23"},
                       {"Flavours", flavours}};
        };
        backend.setMobReply("POS.Get",
                            FakeBackend::ok(FakeBackend::mobRows({
                                line("3", "V01", "Vinho tinto", "1", "1.234,50", "1.234,50"),
                                line("1", "B10", "Bife da casa", "2", "6,25", "12.5", "Mal passado;Sem sal\n-"),
                                line("1", "X01", "Molho à parte", "1", "0", "0"),
                                line("", "NOTA", "Servir primeiro", "0", "0,00", "0"),
                                line("2", "D01", "Acerto", "1", "-0,01", "-0,01"),
                            })));
        const auto reply = run(PosTicketService::getTalaoCompleto(session(backend), "41"));
        QVERIFY(reply.ok());

        const QList<LinhaPos> linhas = ordenarLinhasPorNumero(LinhaPosReader::fromTicketRows(reply.value->rows));
        const QList<LinhaUI> rows = agruparLinhas(linhas);
        // Five lines give three rows: the second line numbered 1 and the note without a number
        // become details of other rows.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].referencia, QStringLiteral("B10"));
        QCOMPARE(rows[0].quantidade, QStringLiteral("2"));
        QCOMPARE(rows[0].total, QStringLiteral("12,50"));
        // The line's own flavours come first, followed by the description of the second line
        // numbered 1.
        QCOMPARE(rows[0].detalhe, QStringLiteral("Mal passado\nSem sal\nMolho à parte"));
        // A negative amount with a positive quantity keeps its row, sign included.
        QCOMPARE(rows[1].total, QStringLiteral("-0,01"));
        QCOMPARE(rows[2].referencia, QStringLiteral("V01"));
        QCOMPARE(rows[2].total, QStringLiteral("1234,50"));
        // The unnumbered note goes with the last row made.
        QCOMPARE(rows[2].detalhe, QStringLiteral("Servir primeiro"));

        qint64 total = 0;
        // Sums the lines and not the panel rows, in whole cents, so no rounding can creep in.
        for (const LinhaPos &linha : linhas)
            total += MoneyText::readCentsOr0(linha.Valor_Linha_Total);
        // 1234,50 and 12.5 and -0,01 make 124699 cents; the detail line and the note add zero.
        QCOMPARE(total, 123450 + 1250 - 1);
    }

    // The article search completes with the rows the reply carries, and
    // raises the point-of-sale error otherwise, whatever the road.
    void searchArticlesRoads_data()
    {
        // The replies and expected kinds come from the shared helper, so this search is held to
        // the same rules as other operations that use it.
        PosOperationTest::addTypedRoads({
            {"searchArticles",
             [](GlobalData s) { return PosOperationTest::discard(PosTicketService::searchArticles(s, "", "bica")); }},
        });
    }

    void searchArticlesRoads()
    {
        QFETCH(PosOperationTest::TypedOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        PosOperationTest::checkTypedRoad(operation, reply, kind);
    }

private:
    // Throws away the result so that tasks of different types fit one list, while errors still
    // pass through the co_await. Being members, these helpers can be used in the slots above their
    // declaration.
    template<typename T> static QCoro::Task<> _discard(QCoro::Task<T> task) { co_await task; }
    // Gives a typed operation the shape of TextOperation. The value is always empty, as the
    // request table looks only at what was sent.
    template<typename T> static QCoro::Task<std::optional<QString>> _none(QCoro::Task<T> task)
    {
        co_await task;
        co_return std::nullopt;
    }
};

QTEST_GUILESS_MAIN(TestPosServiceTickets)
#include "tst_pos_ticket_service.moc"
