// Command cards: who holds a card, read and registered with a reply that
// must echo the request.
#include "fake_backend.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "pos/services/device/pos_command_service.h"
#include "pos/services/transport/pos_error.h"
#include "services/client/brevant_error_text.h"
#include "support/format_exception.h"

#include <QTest>

using TestSupport::run;

namespace {

// Builds the answer a card request expects. All four values go in with one arg call, so a percent
// sign in one is not filled by the next; extra is placed as raw XML.
QString _command(const QString &comId, const QString &operation, const QString &card, const QString &extra)
{
    return QStringLiteral("<PosCommand><Command_Contract>1</Command_Contract><Status>OK</Status><ComId>%1</ComId>"
                          "<Operation>%2</Operation><Table>%3</Table>%4</PosCommand>")
        .arg(comId, operation, card, extra);
}

} // namespace

// One backend serves the whole class, so requests pile up in it until clearRequests. replyChecks
// skips it and hands text straight to the parser.
class TestPosCommandService : public QObject {
    Q_OBJECT

    FakeBackend _backend;
    GlobalData _session() const { return CloseFixtures::session(_backend.url()); }

private Q_SLOTS:
    // Runs once before the tests; if listening fails here, Qt Test runs none of them.
    void initTestCase() { QVERIFY(_backend.listenTrusted()); }

    void registerAndRead()
    {
        // The responder is copied into the backend, so the counter is shared through a pointer. It
        // keeps counting through the later read, hence only the very first request is dropped.
        auto count = std::make_shared<int>(0);
        _backend.setMobResponder(QStringLiteral("POS.Command"), [count](const FakeBackend::Request &request) {
            if (++*count == 1)
                return FakeBackend::drop(); // the one repeat brings the answer
            return FakeBackend::ok(FakeBackend::mobResult(
                _command(request.comId, request.elementText("Query"), request.elementText("Table"),
                         "<Talao>88</Talao><Name>" + request.elementText("Name") + "</Name><Phone>"
                             + request.elementText("Phone") + "</Phone>")));
        });
        // Exactly the limit. With a space on both sides the argument has 52 characters and passes
        // only because the spaces are trimmed before the length is measured.
        const QString fifty(50, u'n');
        const auto registered = run(
            PosCommandService::registerCommand(_session(), " 0042 ", " " + fifty + " ", " 912 345 678 "));
        QVERIFY(registered.ok());
        QCOMPARE(registered.value->name, fifty);
        QCOMPARE(registered.value->phone, QStringLiteral("912 345 678"));
        const QList<FakeBackend::Request> sent = _backend.mobRequests(QStringLiteral("POS.Command"));
        QCOMPARE(sent.size(), 2);
        // The repeat goes out under the same ComId, so it is the same registration and not a
        // second one.
        QCOMPARE(sent[1].comId, sent[0].comId);
        QCOMPARE(sent[0].children("xml").keys(),
                 QStringList({"Action", "Version", "Query", "Table", "Name", "Phone", "RequestId"}));
        // The card given as 0042 with spaces travels as 42, and the reply must echo that form.
        QCOMPARE(sent[0].elementText("Table"), QStringLiteral("42"));

        // Read sends an empty name and telephone.
        const auto read = run(PosCommandService::read(_session(), "42"));
        QVERIFY(read.ok());
        // The echoed name and telephone are empty, and the ticket 88 in the reply does not make
        // the result differ from a default registration.
        QCOMPARE(*read.value, PosCommandRegistration{});
        QCOMPARE(_backend.mobRequests(QStringLiteral("POS.Command")).last().elementText("Query"),
                 QStringLiteral("Read"));

        // Over 50 characters: refused before anything is sent.
        _backend.clearRequests();
        // 50 characters plus one is 51, the smallest length that is refused.
        const auto tooLong = run(PosCommandService::registerCommand(_session(), "42", fifty + "n", ""));
        QCOMPARE(tooLong.errorAs<FormatException>()->message(),
                 QStringLiteral("Nome e telefone permitem até 50 caracteres."));
        QVERIFY(_backend.mobRequests().isEmpty());

        // A character XML cannot carry: the request writer refuses the
        // envelope, nothing is sent (not even an empty body), and the user
        // is told the input is not valid.
        const auto refused = run(PosCommandService::registerCommand(_session(), "42", "Ana\u0001", ""));
        QCOMPARE(refused.errorAs<FormatException>()->message(), QStringLiteral("INVALID_REQUEST"));
        // notSent tells the caller that the card cannot have been registered.
        QCOMPARE(PosRequestError::outcomeOf(refused.error), WriteOutcome::notSent);
        QCOMPARE(BrevantErrorText::forDisplay(refused.error),
                 BrevantErrorText::localize(QStringLiteral("INVALID_REQUEST")));
        QVERIFY(_backend.mobRequests().isEmpty());
    }

    void replyChecks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error"); // empty: accepted

        // C1 and 42 are the values replyChecks passes to the parser, so this reply matches its
        // request. A read may come back without Talao; a registration, in the next row, may not.
        QTest::newRow("read without ticket") << "Read" << _command("C1", "Read", "42", "<Name>Rui</Name>") << "";
        QTest::newRow("register without ticket")
            << "Register" << _command("C1", "Register", "42", "") << "O servidor não confirmou o talão da comanda.";
        QTest::newRow("operation in lower case") << "Register" << _command("C1", "register", "42", "<Talao>1</Talao>")
                                                 << "A confirmação da comanda não corresponde ao pedido.";
        // The echo is compared as text: 0042 is refused although it is the same card number.
        QTest::newRow("card echoed with zeros")
            << "Read" << _command("C1", "Read", "0042", "") << "A confirmação da comanda não corresponde ao pedido.";
        QTest::newRow("no PosCommand") << "Read"
                                       << "<R/>"
                                       << "O servidor não suporta o registo da comanda.";
        QTest::newRow("a fault") << "Read" << QString::fromUtf8(FakeBackend::fault("x"))
                                 << "O servidor recusou o registo da comanda.";
        QTest::newRow("blank") << "Read"
                               << ""
                               << "Sem resposta ao registo da comanda.";
    }

    void replyChecks()
    {
        QFETCH(QString, query);
        QFETCH(QString, reply);
        QFETCH(QString, error);
        try {
            const PosCommandRegistration registration = PosCommandService::parseResponse(reply, "C1", "42", query);
            // Reached only when the reply was accepted, so a row that expects an error fails here.
            QVERIFY(error.isEmpty());
            QCOMPARE(registration.name, QStringLiteral("Rui"));
        } catch (const FormatException &failure) {
            // An accepted row that throws fails here, since its expected text is empty.
            QCOMPARE(failure.message(), error);
        }
    }
};

QTEST_GUILESS_MAIN(TestPosCommandService)
#include "tst_pos_command_service.moc"
