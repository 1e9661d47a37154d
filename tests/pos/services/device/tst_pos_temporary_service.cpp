// Temporary entries: the compact request, its one repeat when nothing came
// back, and the reply that must echo the request exactly.
#include "fake_backend.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "pos/services/transport/pos_error.h"
#include "pos/services/device/pos_temporary_service.h"
#include "support/argument_exception.h"
#include "support/format_exception.h"
#include "support/xml_tree.h"

#include <QTest>

// Lets a Reply be a column type in the test data.
Q_DECLARE_METATYPE(FakeBackend::Reply)

using TestSupport::run;

namespace {

// The first line is complete, with decimal commas. The second lacks line number, quantity and
// value, has spaces around its reference and carries Lei under a namespace prefix;
// rowsBecomeTicketLines depends on each of these gaps.
const QString _twoLines = QStringLiteral(
    "<Lines><Line><Numero_Linha>1</Numero_Linha><Numero_Linha_Documento>1</Numero_Linha_Documento>"
    "<Referencia>BICA</Referencia><Descricao>Bica</Descricao><Quantidade>2</Quantidade><Valor>0,80</Valor>"
    "<Valor_Linha_Total>1,60</Valor_Linha_Total></Line><Line><Numero_Linha_Documento>2</Numero_Linha_Documento>"
    "<Referencia> TOSTA </Referencia><x:Lei xmlns:x=\"urn:x\">M07</x:Lei></Line></Lines>");

// The defaults give a reply that is accepted when the other three values match the request. Each
// refused row below changes one thing, so the error can come from nothing else.
QString _entry(const QString &comId, const QString &operation, const QString &table,
               const QString &status = QStringLiteral("OK"), const QString &lines = _twoLines)
{
    // The placeholders follow the order of the elements, not of the parameters: the status comes
    // first. The lines are inserted as raw XML and may be empty.
    return QStringLiteral("<PosEntry><Entry_Contract>1</Entry_Contract><Status>%1</Status><ComId>%2</ComId>"
                          "<Entry_Operation>%3</Entry_Operation><Table>%4</Table>%5</PosEntry>")
        .arg(status, comId, operation, table, lines);
}

// The server's echo of whatever it was asked.
FakeBackend::Reply _echo(const FakeBackend::Request &request)
{
    // Query comes back as Entry_Operation, and Table in the form it was sent, so this answer suits
    // a read, an insert or a commit alike.
    return FakeBackend::ok(
        FakeBackend::mobResult(_entry(request.comId, request.elementText("Query"), request.elementText("Table"))));
}

QString _escaped(QString xml)
{
    // The ampersand must go first. In the other order the new &lt; would itself be escaped to
    // &amp;lt; and need two readings. A closing bracket may stand as it is in XML text.
    return xml.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
}

} // namespace

// The backend is shared by all tests, and init gives each of them an empty request list and the
// plain echo again. The reply tests need no backend and call parseResponse directly.
class TestPosTemporaryService : public QObject {
    Q_OBJECT

    FakeBackend _backend;
    // Built anew at each call, so the url is asked for after initTestCase has started listening.
    GlobalData _session() const { return CloseFixtures::session(_backend.url()); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_backend.listenTrusted()); }

    // Qt Test calls this before every data row too. Without it the counting responder of
    // oneRepeatOnlyWhenNoReplyCame would stay in place for the next test, and the request counts
    // would include earlier rows.
    void init()
    {
        _backend.clearRequests();
        _backend.setMobResponder(QStringLiteral("POS.Entry"), _echo);
    }

    void requests()
    {
        const auto read = run(PosTemporaryService::readTemporary(_session(), QStringLiteral(" 007 "), "00"));
        QVERIFY(read.ok());
        QCOMPARE(read.value->rows.size(), 2);
        // value(0) gives an empty request if none was sent, so the comparisons below fail instead
        // of reading past the list.
        const FakeBackend::Request sent = _backend.mobRequests(QStringLiteral("POS.Entry")).value(0);
        QVERIFY(sent.body.startsWith("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"));
        const Row fields = sent.children(QStringLiteral("xml"));
        // The order is checked as well as the names. A read carries the same thirteen fields as an
        // insert, filled with the neutral values checked below.
        QCOMPARE(fields.keys(),
                 QStringList({"Action", "Version", "Query", "Empresa", "User", "Table", "Command", "Reference",
                              "Quantity", "Price", "Discount", "Position", "RequestId"}));
        // The table was given as 007 with spaces; the trimmed number without leading zeros is what
        // the reply has to echo.
        QCOMPARE(fields.value(u"Table"), QStringLiteral("7"));
        QCOMPARE(fields.value(u"Command"), QStringLiteral("I"));
        QCOMPARE(fields.value(u"Reference"), QString(""));
        // Quantities are written with three decimals and a point, even for a read, where the
        // caller names no quantity.
        QCOMPARE(fields.value(u"Quantity"), QStringLiteral("1.000"));
        QCOMPARE(fields.value(u"Price"), QStringLiteral("0"));
        QCOMPARE(fields.value(u"Discount"), QStringLiteral("0"));
        QCOMPARE(fields.value(u"Empresa"), QStringLiteral("1"));
        QCOMPARE(fields.value(u"User"), QStringLiteral("ana"));
        // The id inside the body is the one the reply is matched against.
        QCOMPARE(fields.value(u"RequestId"), sent.comId);

        // A reference with a character XML cannot carry is refused, not
        // sent as another value.
        _backend.clearRequests();
        const auto refused = run(PosTemporaryService::insertTemporary(
            "I", _session(), "7", "-1", 3, QStringLiteral(" A&B<\x01> "), QStringLiteral("1.5")));
        QVERIFY(!refused.ok());
        QVERIFY(_backend.mobRequests().isEmpty());

        // A reference with markup: escaped, the request still XML.
        const auto insert = run(PosTemporaryService::insertTemporary(
            "I", _session(), "7", "-1", 3, QStringLiteral(" A&B<> "), QStringLiteral("1.5")));
        QVERIFY(insert.ok());
        const FakeBackend::Request inserted = _backend.mobRequests().value(0);
        QVERIFY(XmlTree::parse(QString::fromUtf8(inserted.body)).has_value());
        // The outer spaces are trimmed and each markup character is escaped once, so the server
        // reads back A&B<>.
        QVERIFY(inserted.body.contains("<Reference>A&amp;B&lt;&gt;</Reference>"));
        QCOMPARE(inserted.elementText("Quantity"), QStringLiteral("3.000"));
        // The price is passed on as the caller wrote it, unlike the quantity, where 3 becomes
        // 3.000.
        QCOMPARE(inserted.elementText("Price"), QStringLiteral("1.5"));
        QCOMPARE(inserted.elementText("Position"), QStringLiteral("-1"));
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("refused"); // the argument, or the message; empty: sent
        // Zero is allowed for R only; the next row refuses the same quantity for I.
        QTest::newRow("remove all with quantity 0") << "R" << qint64(0) << "7" << "BICA"
                                                    << "";
        QTest::newRow("add with quantity 0") << "I" << qint64(0) << "7" << "BICA"
                                             << "quantity";
        // One above the largest quantity, 999999, which the following row accepts.
        QTest::newRow("a million") << "E" << qint64(1000000) << "7" << "BICA"
                                   << "quantity";
        QTest::newRow("the largest quantity") << "I" << qint64(999999) << "7" << "BICA"
                                              << "";
        // Refusals of the command or the quantity name the argument, while a bad table gives a
        // sentence for the user.
        QTest::newRow("unknown command") << "X" << qint64(1) << "7" << "BICA"
                                         << "command";
        // One digit more than the six allowed.
        QTest::newRow("seven digits") << "I" << qint64(1) << "1234567" << "BICA"
                                      << "Mesa/comanda deve ter até 6 dígitos numéricos.";
        QTest::newRow("not a number") << "I" << qint64(1) << "7a" << "BICA"
                                      << "Mesa/comanda deve ter até 6 dígitos numéricos.";
        // XML cannot carry the character: the request writer refuses it.
        QTest::newRow("a control character in the reference")
            << "I" << qint64(1) << "7" << QStringLiteral("BI\u0001CA") << "INVALID_REQUEST";
    }

    void refusedBeforeSending()
    {
        QFETCH(QString, command);
        QFETCH(qint64, quantity);
        QFETCH(QString, table);
        QFETCH(QString, reference);
        QFETCH(QString, refused);
        const auto outcome = run(
            PosTemporaryService::insertTemporary(command, _session(), table, "00", quantity, reference));
        // For an accepted row the echo answers at once, so exactly one request must have gone out.
        if (refused.isEmpty()) {
            QVERIFY(outcome.ok());
            QCOMPARE(_backend.mobRequests().size(), 1);
            return;
        }
        // Two exception types are possible: one is known by its argument name, the other by its
        // message. If neither was thrown the text is empty, and the comparison fails because this
        // point is reached only with a non-empty expectation.
        const auto argument = outcome.errorAs<ArgumentException>();
        const auto format = outcome.errorAs<FormatException>();
        QCOMPARE(argument ? argument->name() : format ? format->message() : QString(), refused);
        if (refused == u"INVALID_REQUEST")
            QCOMPARE(PosRequestError::outcomeOf(outcome.error), WriteOutcome::notSent);
        // Each of these refusals must happen before the network is used, with no half-made request
        // left behind.
        QVERIFY(_backend.mobRequests().isEmpty());
    }

    void oneRepeatOnlyWhenNoReplyCame_data()
    {
        QTest::addColumn<FakeBackend::Reply>("first");
        QTest::addColumn<FakeBackend::Reply>("second");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error"); // empty: accepted
        // A fault arrives with HTTP status 500, so this row also shows that an error status still
        // counts as a reply.
        const FakeBackend::Reply fault = FakeBackend::status(500, FakeBackend::fault("Erro"));
        // A default Reply as the second answer means the plain echo; the responder below swaps it
        // in.
        QTest::newRow("dropped, then answered") << FakeBackend::drop() << FakeBackend::Reply{} << 2 << "";
        // There is no third attempt: after two drops the user is told that no confirmation came.
        QTest::newRow("dropped twice") << FakeBackend::drop() << FakeBackend::drop() << 2
                                       << "Sem confirmação da entrada pelo servidor.";
        QTest::newRow("a fault is a reply")
            << fault << FakeBackend::Reply{} << 1 << "O Vuda_Dur devolveu um erro na entrada.";
        // The text is the same as after two drops, but only one request is sent, because something
        // did come back.
        QTest::newRow("a blank reply is a reply")
            << FakeBackend::ok(" ") << FakeBackend::Reply{} << 1 << "Sem confirmação da entrada pelo servidor.";
        // The word expired is not a message; the test takes it as a sign to look for the exception
        // type.
        QTest::newRow("an expired session is not repeated")
            << FakeBackend::sessionExpired() << FakeBackend::Reply{} << 1 << "expired";
    }

    void oneRepeatOnlyWhenNoReplyCame()
    {
        QFETCH(FakeBackend::Reply, first);
        QFETCH(FakeBackend::Reply, second);
        QFETCH(int, requests);
        QFETCH(QString, error);
        // A new counter for each row. The lambda copies the pointer and both replies, so it does
        // not depend on this function's variables.
        auto count = std::make_shared<int>(0);
        _backend.setMobResponder(QStringLiteral("POS.Entry"), [=](const FakeBackend::Request &request) {
            ++*count;
            if (*count == 1)
                return first;
            // The mode is checked as well as the body, so that a drop given as the second reply
            // stays a drop and is not turned into the echo.
            return second.body.isEmpty() && second.mode == FakeBackend::Reply::Mode::Answer ? _echo(request) : second;
        });
        const auto outcome = run(PosTemporaryService::commitTemporary(_session(), "7", "00"));
        const QList<FakeBackend::Request> sent = _backend.mobRequests();
        QCOMPARE(sent.size(), requests);
        // The whole body must be equal, RequestId included. A repeat with a new id would look like
        // a second entry if the first had arrived after all.
        if (requests == 2)
            QCOMPARE(sent[1].body, sent[0].body);
        if (error.isEmpty())
            QVERIFY(outcome.ok());
        else if (error == u"expired")
            QVERIFY(outcome.errorAs<PosSessionExpiredException>());
        else
            QCOMPARE(outcome.errorAs<FormatException>()->message(), error);
    }

    void replyChecks_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("result"); // rows found, or the error

        // C1, Read and 7 are what replyChecks passes as the request, so this entry is the accepted
        // base for the rows that follow.
        const QString accepted = _entry("C1", "Read", "7");
        const auto wrapped = [](const QString &xml) { return QString::fromUtf8(FakeBackend::mobResult(xml)); };
        QTest::newRow("accepted") << wrapped(accepted) << "2";
        // The parser finds the entry without the SOAP wrapping too.
        QTest::newRow("accepted, not wrapped") << accepted << "2";
        // An empty list is a valid answer with no rows, while a missing list, further down, is an
        // error.
        QTest::newRow("empty line list") << wrapped(_entry("C1", "Read", "7", "OK", "<Lines/>")) << "0";
        // Status, table, ComId and operation are all compared exactly, and one mismatch in any of
        // them gives the same message.
        QTest::newRow("status ok in lower case")
            << wrapped(_entry("C1", "Read", "7", "ok")) << "A confirmação POS.Entry não corresponde ao pedido.";
        QTest::newRow("table echoed with zeros")
            << wrapped(_entry("C1", "Read", "007")) << "A confirmação POS.Entry não corresponde ao pedido.";
        QTest::newRow("another ComId") << wrapped(_entry("C2", "Read", "7"))
                                       << "A confirmação POS.Entry não corresponde ao pedido.";
        QTest::newRow("another operation")
            << wrapped(_entry("C1", "Commit", "7")) << "A confirmação POS.Entry não corresponde ao pedido.";
        // The search looks into escaped text as well, so it finds two entries here. It refuses
        // both instead of choosing one, even though they are identical.
        QTest::newRow("one on top, one escaped inside")
            << "<R>" + accepted + "<Data>" + _escaped(accepted) + "</Data></R>"
            << "O servidor não confirmou o contrato POS.Entry.";
        // The cut after 40 characters falls inside the closing Entry_Contract tag, which covers
        // characters 28 to 44, so neither part is XML alone. The parts must be joined in order
        // before they are parsed.
        QTest::newRow("one in split XML_ parts") << "<R><XML_1>" + _escaped(accepted.left(40)) + "</XML_1><XML_2>"
                + _escaped(accepted.mid(40)) + "</XML_2></R>"
                                                 << "2";
        QTest::newRow("none") << wrapped("<Other/>") << "O servidor não confirmou o contrato POS.Entry.";
        QTest::newRow("a fault") << QString::fromUtf8(FakeBackend::fault("x"))
                                 << "O Vuda_Dur devolveu um erro na entrada.";
        // The entry matches the request in every field, so only the missing list can be the cause.
        QTest::newRow("no line list") << wrapped(_entry("C1", "Read", "7", "OK", ""))
                                      << "Resposta POS.Entry sem lista de linhas.";
        // The second list has two lines; a count of 0 shows that lists are not added together.
        QTest::newRow("only the first line list counts")
            << wrapped(_entry("C1", "Read", "7", "OK", "<Lines/>" + _twoLines)) << "0";
        // Lines must be a direct child of the entry; one inside Data is not searched for.
        QTest::newRow("a line list further down is none")
            << wrapped(_entry("C1", "Read", "7", "OK", "<Data>" + _twoLines + "</Data>"))
            << "Resposta POS.Entry sem lista de linhas.";
        // Line must in turn be a direct child of Lines. With a Group between them the list counts
        // as empty, which is no error.
        QTest::newRow("only the list's own lines")
            << wrapped(_entry("C1", "Read", "7", "OK", QString(_twoLines).replace("<Lines>", "<Lines><Group>")
                                                          .replace("</Lines>", "</Group></Lines>")))
            << "0";
        // One line without Referencia refuses the whole reply, so a ticket is not shown with a
        // line missing.
        QTest::newRow("a line without reference")
            << wrapped(_entry("C1", "Read", "7", "OK",
                              "<Lines><Line><Numero_Linha_Documento>1</Numero_Linha_Documento>"
                              "</Line></Lines>"))
            << "Resposta POS.Entry contém uma linha inválida.";
        QString six = accepted;
        QString seven = accepted;
        // Each turn escapes everything inside once more, so the entry ends up under six layers of
        // escaped text. seven adds one layer to that finished result and is the first depth
        // refused.
        for (int i = 0; i < 6; ++i)
            six = "<L>" + _escaped(six) + "</L>";
        seven = "<L>" + _escaped(six) + "</L>";
        QTest::newRow("six levels down") << six << "2";
        QTest::newRow("seven levels down") << seven << "Resposta POS.Entry demasiado aninhada.";
        QTest::newRow("blank") << " "
                               << "Sem confirmação da entrada pelo servidor.";
    }

    void replyChecks()
    {
        QFETCH(QString, reply);
        QFETCH(QString, result);
        try {
            // Wrong replies are reported by throwing, so the same column can hold a row count or
            // an error text.
            const PosTemporaryResult read = PosTemporaryService::parseResponse(reply, "C1", "7", "Read");
            // A row that expects an error but is accepted fails here, as a number never equals the
            // message.
            QCOMPARE(QString::number(read.rows.size()), result);
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), result);
        }
    }

    void rowsBecomeTicketLines()
    {
        // The rows keep the fields of the reply; lines() turns them into ticket lines and fills
        // the gaps.
        const PosTemporaryResult read = PosTemporaryService::parseResponse(_entry("C1", "Read", "7"), "C1", "7",
                                                                           "Read");
        const QList<LinhaPos> lines = read.lines();
        QCOMPARE(lines.size(), 2);
        // The server's amount keeps its decimal comma; nothing is converted at this stage.
        QCOMPARE(lines[0].Valor_Linha_Total, QStringLiteral("1,60"));
        QCOMPARE(lines[1].Referencia, QStringLiteral("TOSTA"));
        // A missing line number stays empty, while missing quantity and value become 0, so later
        // sums have a number to work with.
        QCOMPARE(lines[1].Numero_Linha, QString());
        QCOMPARE(lines[1].Quantidade, QStringLiteral("0"));
        QCOMPARE(lines[1].Valor, QStringLiteral("0"));
        // The prefix is ignored: x:Lei fills the same field as Lei would.
        QCOMPARE(lines[1].Lei, QStringLiteral("M07"));
    }
};

QTEST_GUILESS_MAIN(TestPosTemporaryService)
#include "tst_pos_temporary_service.moc"
