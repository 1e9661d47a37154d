// The full and the partial close as the server receives them, and what
// each refuses before anything is sent.
#include "fake_backend.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/secure_store.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/close/pos_close_service.h"
#include "support/argument_exception.h"
#include "support/format_exception.h"
#include "support/xml_tree.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Lets a Reply travel in a QVariant, which the "reply" column of fullCloseIsRecorded_data and its
// QFETCH need. The macro has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(FakeBackend::Reply)

using TestSupport::run;

namespace {

// Every element of the request with this name, in order.
QList<XmlElement> _elements(const FakeBackend::Request &request, const QString &name)
{
    // A body that does not parse leaves this list empty, so a broken request shows up as a failed
    // count or comparison in the test, not as a crash here.
    QList<XmlElement> found;
    const auto root = XmlTree::parse(QString::fromUtf8(request.body));
    if (root)
        XmlTree::walk(*root, [&](const XmlElement &e) {
            if (e.name == name)
                found.append(e);
        });
    return found;
}

// The names of the children of the request's xml element, in order.
QStringList _fieldNames(const FakeBackend::Request &request)
{
    QStringList names;
    // value(0) gives an empty element when the request has no xml element, hence an empty list of
    // names. It also returns a copy, which the loop keeps alive through its children; a reference
    // into the temporary list, as from at(0), would dangle.
    for (const XmlElement &child : _elements(request, QStringLiteral("xml")).value(0).children)
        names.append(child.name);
    return names;
}

// The texts of the element's children, joined by "|".
QString _joined(const XmlElement &element)
{
    QStringList texts;
    for (const XmlElement &child : element.children)
        texts.append(child.text);
    // One string checks texts, order and number of children at once: a line with the children 1,
    // 1, BICA and 0.333 gives "1|1|BICA|0.333". An empty child still keeps its place between two
    // bars.
    return texts.join(u'|');
}

// Two calls with the same arguments give equal requests, which the tests of a repeated close rely
// on. The ticket is 77 throughout, so a second close in one test meets whatever the first left
// recorded for it; a different document type makes it another request for the same ticket.
PosCloseRequest _fullClose(const QString &documentType, const QString &taxId = QStringLiteral("501964843"))
{
    return PosCloseRequest{.amount = QStringLiteral("0"),
                           .taxId = taxId,
                           .documentType = documentType,
                           .paymentType = QStringLiteral("N"),
                           .series = QStringLiteral("A"),
                           .ticket = QStringLiteral("77")};
}

} // namespace

// Runs closes against a local fake server and looks at three things: the outcome handed to the
// caller, the requests that arrived, and the record of the attempt that stays behind. The server
// lives as long as the test object, while the secure store and the journal file are new for each
// test function and data row. Within one test the record of ticket 77 carries over from call to
// call, so it has to be confirmed before a different close of that ticket can go out.
class TestPosServiceCloses : public QObject {
    Q_OBJECT

    FakeBackend _backend;
    // The same object that is installed as the secure store, kept here so that a test can make it
    // fail or look at what was written to it.
    std::shared_ptr<MemorySecureStore> _store;
    // Held by pointer so that init can replace it; the folder and the journal in it are deleted
    // along with the old object.
    std::unique_ptr<QTemporaryDir> _journalFolder;

    // Reads the server's address at each call, so it is of use only once initTestCase has started
    // the server.
    GlobalData _session() const { return CloseFixtures::session(_backend.url()); }

private Q_SLOTS:
    // Runs once, before the first init. If the server cannot listen, Qt Test skips the test
    // functions instead of letting each one fail for want of a server.
    void initTestCase() { QVERIFY(_backend.listenTrusted()); }

    // Called before every test function and every data row. Without a new store and journal, a
    // close of ticket 77 left pending by one row would hold back the next row's close.
    void init()
    {
        _backend.clearRequests();
        _store = std::make_shared<MemorySecureStore>();
        SecureStore::setInstance(_store);
        _journalFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(_journalFolder->isValid());
        // The file does not exist yet. Without this path the journal would be the one in the
        // program's data folder, which outlives the run.
        PosCloseJournal::setPath(_journalFolder->filePath(QStringLiteral("pos-close-journal.json")));
    }

    // Runs after failed tests as well. An empty path puts the journal back in its usual place, so
    // it does not go on pointing into a temporary folder that is about to be deleted.
    void cleanup() { PosCloseJournal::setPath({}); }

    void fullCloseChecks_data()
    {
        QTest::addColumn<QString>("documentType");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("originalType");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("error"); // empty: sent

        // The number is 999999990 once its blanks are dropped, and on this type it counts as no
        // tax number at all.
        QTest::newRow("FT final consumer with blanks") << "FT"
                                                       << "999 999 990"
                                                       << ""
                                                       << ""
                                                       << "TAX_ID_REQUIRED";
        // The counterpart of the row above: this type goes out with no tax number whatever.
        QTest::newRow("VB without tax number") << "VB"
                                               << ""
                                               << ""
                                               << ""
                                               << "";
        // Blanks and lower case do not hide a credit note or the type it refers to, so with a
        // reason given this one is complete and is sent.
        QTest::newRow("credit note in lower case, reference RC") << " nc "
                                                                 << "501964843"
                                                                 << "rc"
                                                                 << "Devolução"
                                                                 << "";
        // The reason, series and number are all there, so it is the referenced type FT alone that
        // is refused.
        QTest::newRow("credit note referring to FT") << "NC"
                                                     << "501964843"
                                                     << "FT"
                                                     << "Devolução"
                                                     << "CREDIT_NOTE_REFERENCE_REQUIRED";
        // Three blanks count as no reason, although the referenced type VB is accepted.
        QTest::newRow("return with a blank reason") << "DB"
                                                    << "501964843"
                                                    << "VB"
                                                    << "   "
                                                    << "CREDIT_NOTE_REFERENCE_REQUIRED";
        // The reference is complete here, so the missing tax number is the one thing left to
        // refuse.
        QTest::newRow("credit note without tax number") << "NC"
                                                        << ""
                                                        << "VB"
                                                        << "Devolução"
                                                        << "TAX_ID_REQUIRED";
    }

    void fullCloseChecks()
    {
        QFETCH(QString, documentType);
        QFETCH(QString, taxId);
        QFETCH(QString, originalType);
        QFETCH(QString, reason);
        QFETCH(QString, error);
        // Set for the refused rows too: a request that slipped past the checks would get a good
        // answer and be found in the list of requests.
        _backend.setMobReply(QStringLiteral("POS.Close"), FakeBackend::ok(FakeBackend::mobResult("<OK>1</OK>")));
        PosCloseRequest request = _fullClose(documentType, taxId);
        request.originalDocumentType = originalType;
        // Series and number are filled in for every row, so the rows differ only in the four
        // values they name.
        request.originalSeries = QStringLiteral("B");
        request.originalNumber = QStringLiteral("12");
        request.reason = reason;

        const auto outcome = run(PosCloseService::closePOS(_session(), request));
        if (!error.isEmpty()) {
            QCOMPARE(outcome.errorAs<FormatException>()->message(), error);
            // The error alone would not show when the refusal came; the empty list shows that it
            // came before sending.
            QVERIFY(_backend.mobRequests().isEmpty());
            return;
        }
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value->soapOk());
        QCOMPARE(_backend.mobRequests(QStringLiteral("POS.Close")).size(), 1);
    }

    void fullCloseRequest()
    {
        _backend.setMobReply(QStringLiteral("POS.Close"), FakeBackend::ok(FakeBackend::mobResult("<x>Erro_1</x>")));
        PosCloseRequest credit = _fullClose(QStringLiteral(" nc "));
        credit.originalDocumentType = QStringLiteral(" rc ");
        credit.originalSeries = QStringLiteral(" B ");
        credit.originalNumber = QStringLiteral("12");
        credit.reason = QStringLiteral("Troca & devolução");
        QVERIFY(run(PosCloseService::closePOS(_session(), credit)).ok());

        const FakeBackend::Request sent = _backend.mobRequests(QStringLiteral("POS.Close")).value(0);
        // Comparing whole lists checks the order of the elements as well as their presence, and
        // fails on one too many.
        QCOMPARE(
            _fieldNames(sent),
            QStringList({"Action", "Version", "Query", "Doc_Type", "Serie", "Payment_Type", "Amount", "Contribuinte",
                         "Nome", "Telefone", "Email", "Original_Doc_Type", "Serial", "Number", "Raison"}));
        // The document type and the series go out as they were given, blanks included, while the
        // type referred to is trimmed and put in upper case: " rc " becomes "RC".
        QCOMPARE(sent.elementText("Doc_Type"), QStringLiteral(" nc "));
        QCOMPARE(sent.elementText("Original_Doc_Type"), QStringLiteral("RC"));
        QCOMPARE(sent.elementText("Serial"), QStringLiteral(" B "));
        QCOMPARE(sent.elementText("Raison"), QStringLiteral("Troca & devolução"));
        // elementText gives the text after parsing, so the escaping has to be looked for in the
        // raw body. The sample stops before the first accented letter and so holds plain ASCII
        // only.
        QVERIFY(sent.body.contains("Troca &amp; devolu"));
        // The customer's details were not set in the request. Their elements are sent all the
        // same, empty, as the list of names above shows.
        QCOMPARE(sent.elementText("Nome"), QString(""));
        QCOMPARE(sent.elementText("Telefone"), QString(""));
        QCOMPARE(sent.elementText("Email"), QString(""));
        QCOMPARE(sent.comId.size(), 35);
        QCOMPARE(sent.session, CloseFixtures::firstSession);

        // Any other type carries none of the reference elements. (The first
        // close stays recorded until its receipt is made.)
        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("77"))).ok());
        // Needed so that value(0) below is the second close and not the credit note.
        _backend.clearRequests();
        QVERIFY(run(PosCloseService::closePOS(_session(), _fullClose(QStringLiteral("FR")))).ok());
        // Email closes the part common to both types; were the reference elements sent, Raison
        // would be last.
        QCOMPARE(_fieldNames(_backend.mobRequests().value(0)).last(), QStringLiteral("Email"));
    }

    void fullCloseFailures()
    {
        // No reply: said with its reason; the close is never repeated here.
        _backend.setMobReply(QStringLiteral("POS.Close"), FakeBackend::drop());
        const auto lost = run(PosCloseService::closePOS(_session(), _fullClose(QStringLiteral("FR"))));
        const std::optional<PosRequestError> error = lost.errorAs<PosRequestError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PosRequestError::Kind::noReply);
        QCOMPARE(error->noReply(), SharedFunctions::NoReply::connection);
        QCOMPARE(_backend.mobRequests().size(), 1);

        _backend.setMobReply(QStringLiteral("POS.Close"), FakeBackend::sessionExpired());
        // The lost close is still pending for ticket 77, so this must be the very same request.
        // With FS in place of FR it would be stopped as uncertain and never reach the expired
        // session.
        const auto expired = run(PosCloseService::closePOS(_session(), _fullClose(QStringLiteral("FR"))));
        QVERIFY(expired.errorAs<PosSessionExpiredException>());
    }

    // The whole close is recorded before it leaves: a lost or unreadable
    // reply leaves it pending, and only the same request goes again, under
    // its first ComId; an accepted reply answers the same request from the
    // record; a refusal the server spelled out frees the ticket.
    void fullCloseIsRecorded_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("sentAgain"); // requests after an identical second call
        QTest::addColumn<bool>("sameComId");
        // Two identical calls make one request in all, 1 + 0. With no second request there are no
        // two ComIds to compare, so the last column is not used in this row.
        QTest::newRow("accepted") << FakeBackend::ok(FakeBackend::mobResult("<Status>OK</Status>")) << true << 0
                                  << true;
        // The refusal frees the ticket, so the second call is a new close: two requests, each
        // under its own ComId.
        QTest::newRow("refused by the server")
            << FakeBackend::ok(FakeBackend::mobResult("<Status>ERRO</Status><Erro>Sem pagamentos</Erro>")) << false << 1
            << false;
        QTest::newRow("no reply") << FakeBackend::drop() << true << 1 << true;
        // An error page does not say whether the close was made, so it is treated like a lost
        // reply and not like a refusal.
        QTest::newRow("an HTML page with 500")
            << FakeBackend::status(500, "<html><body>Erro interno</body></html>") << true << 1 << true;
    }

    void fullCloseIsRecorded()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(bool, pending);
        QFETCH(int, sentAgain);
        QFETCH(bool, sameComId);
        _backend.setMobReply(QStringLiteral("POS.Close"), reply);
        const PosCloseRequest close = _fullClose(QStringLiteral("FR"));
        (void)run(PosCloseService::closePOS(_session(), close));
        const QList<PosPendingCloseRecord> records = *run(PosCloseAttemptStore::pendingCloses()).value;
        QCOMPARE(records.size(), pending ? 1 : 0);
        if (pending) {
            QVERIFY(records.first().summary.whole);
            // The recorded ComId has to be the one that was sent; otherwise a repeat would reach
            // the server as a different close.
            QCOMPARE(records.first().comId, _backend.mobRequests(QStringLiteral("POS.Close")).value(0).comId);
            // Another request for the ticket waits for the review.
            QVERIFY(run(PosCloseService::closePOS(_session(), _fullClose(QStringLiteral("FS"))))
                        .errorAs<PosCloseUncertainException>());
        }

        (void)run(PosCloseService::closePOS(_session(), close));
        const QList<FakeBackend::Request> sent = _backend.mobRequests(QStringLiteral("POS.Close"));
        // Also shows that the FS close above never left: had it been sent, the accepted row would
        // count 2 requests instead of 1.
        QCOMPARE(sent.size(), 1 + sentAgain);
        if (sentAgain)
            QCOMPARE(sent.last().comId == sent.first().comId, sameComId);
    }

    // A device whose store fails still closes a whole ticket, once, and
    // never unrecorded: the close journal holds it, as the store would.
    void fullCloseWithoutTheStore()
    {
        // Affects this test alone, since init installs a new store before the next one.
        _store->unavailable = true;
        _backend.setMobReply(QStringLiteral("POS.Close"),
                             FakeBackend::ok(FakeBackend::mobResult("<Status>OK</Status>")));
        const auto outcome = run(PosCloseService::closePOS(_session(), _fullClose(QStringLiteral("FR"))));
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value->soapOk());
        QCOMPARE(_backend.mobRequests(QStringLiteral("POS.Close")).size(), 1);
        const QList<PosPendingCloseRecord> recorded = *run(PosCloseAttemptStore::pendingCloses()).value;
        QCOMPARE(recorded.size(), 1);
        // Tells a record held by the journal from one held by the store; pendingCloses returns it
        // either way.
        QVERIFY(recorded.first().journaled);
        QCOMPARE(recorded.first().comId, _backend.mobRequests(QStringLiteral("POS.Close")).first().comId);
        // The server's reply is kept with the record, which is what lets an accepted close be
        // answered again without sending it.
        QVERIFY(recorded.first().response);
    }

    // A server whose certificate is refused never sees the close; the
    // user reads what the back office says of it, and the close stays
    // recorded, so only the same request can go later.
    void aRefusedCertificateOnTheCloseIsSaid()
    {
        TestCertificates certificates;
        QVERIFY(certificates.make());
        QFile keyFile(certificates.key());
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        // A second server, with a certificate made for this test, so that the trusted one of the
        // other tests stays as it is.
        FakeBackend untrusted;
        QVERIFY(untrusted.listenTls(QSslCertificate::fromPath(certificates.certificate()).first(),
                                    QSslKey(keyFile.readAll(), QSsl::Rsa)));
        // Taken from the function that supplies the text, so the test holds whatever the wording
        // is.
        const QString said = SharedFunctions::noReplyText(SharedFunctions::NoReply::untrustedCertificate);
        const GlobalData session = CloseFixtures::session(untrusted.url());
        // Has to come before the call that logs the warning. It covers one message and fails the
        // test if that message never comes, which is why it is repeated before the second close.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^TLS: the certificate of .+")));
        const auto outcome = run(PosCloseService::closePOS(session, _fullClose(QStringLiteral("FR"))));
        const std::optional<PosRequestError> error = outcome.errorAs<PosRequestError>();
        QVERIFY(error);
        QCOMPARE(error->noReply(), SharedFunctions::NoReply::untrustedCertificate);
        QCOMPARE(error->message(), said);

        // The first attempt stays recorded for ticket 77. A new store lets closeWhole start
        // without it, and makes the single pending close counted at the end its own.
        _store = std::make_shared<MemorySecureStore>();
        SecureStore::setInstance(_store);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^TLS: the certificate of .+")));
        const auto closed = run(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(session),
                                                         CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                         QStringLiteral("0"), QString()));
        QCOMPARE(closed.errorAs<ClassicCloseError>()->message(), said);
        // The connection ends at the certificate, before any request is written, for both
        // attempts.
        QVERIFY(untrusted.requests().isEmpty());
        QCOMPARE(run(PosCloseAttemptStore::pendingCloses()).value->size(), 1);
    }

    void partialCloseRequest()
    {
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"), CloseFixtures::ack);
        PosPartialCloseRequest request = CloseFixtures::partialClose();
        // Has one decimal more than is sent: 0.3333 goes out as 0.333, and the untouched quantity
        // of the second line as 1.000.
        request.lines[0].selectedQuantity = 0.3333;
        const auto outcome = run(PosCloseService::partialClosePOS(_session(), request));
        QVERIFY2(outcome.ok(), outcome.error ? "failed" : "");
        // The number comes from the server's reply and differs from the ticket being closed, 77.
        QCOMPARE((*outcome.value)->issuedTicket, QStringLiteral("501"));

        const FakeBackend::Request sent = _backend.mobRequests(QStringLiteral("POS.PartialClose")).value(0);
        QCOMPARE(_fieldNames(sent),
                 QStringList({"Action", "Version", "Query", "Table", "Talao", "Doc_Type", "Serie", "Payment_Type",
                              "Amount", "Contribuinte", "Nome", "Telefone", "Email", "Linhas", "Pagamentos"}));
        QCOMPARE(sent.elementText("Table"), QStringLiteral("12"));
        QCOMPARE(sent.elementText("Talao"), QStringLiteral("77"));
        QCOMPARE(sent.elementText("Nome"), QStringLiteral("Ana & Filhos"));
        const QList<XmlElement> lines = _elements(sent, QStringLiteral("Linha"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(_joined(lines[0]), QStringLiteral("1|1|BICA|0.333"));
        QCOMPARE(_joined(lines[1]), QStringLiteral("2|2|TOSTA|1.000"));
        const QList<XmlElement> payments = _elements(sent, QStringLiteral("Pagamento"));
        QCOMPARE(payments.size(), 2);
        // The two parts, 3.10 and 2.00, add up to the 5.10 that a single payment carries further
        // down.
        QCOMPARE(_joined(payments[0]), QStringLiteral("N|3.10"));
        QCOMPARE(_joined(payments[1]), QStringLiteral("V|2.00"));

        // Without parts, one part of the payment type carries the amount.
        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("77"))).ok());
        _backend.clearRequests();
        request.paymentParts.clear();
        QVERIFY(run(PosCloseService::partialClosePOS(_session(), request)).ok());
        const QList<XmlElement> one = _elements(_backend.mobRequests().value(0), QStringLiteral("Pagamento"));
        QCOMPARE(one.size(), 1);
        QCOMPARE(_joined(one[0]), QStringLiteral("N|5.10"));
    }

    void partialCloseRefusals_data()
    {
        // Picks the case of the switch in partialCloseRefusals that spoils the request.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("seven-digit table") << 0 << "Mesa/comanda inválida. Use um número entre 0 e 999999.";
        // The number is written there as "PT 999.999.990", so the country prefix and the points do
        // not disguise the final consumer.
        QTest::newRow("final consumer on an invoice-receipt") << 1 << "TAX_ID_REQUIRED";
        QTest::newRow("no lines") << 2 << "POS.PartialClose exige pelo menos uma linha.";
        QTest::newRow("a line of quantity 0")
            << 3 << "Cada linha parcial exige Numero_Linha, Numero_Linha_Documento e quantidade positiva.";
        QTest::newRow("credit note without reference") << 4 << "CREDIT_NOTE_REFERENCE_REQUIRED";
        // Its comma a point, it would go out as "1.234.50".
        QTest::newRow("grouped payment amount") << 5 << "Cada pagamento exige um valor numérico.";
    }

    // Refused before anything is recorded or sent.
    void partialCloseRefusals()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        // Starts from a request that partialCloseRequest shows to be accepted. Each case spoils
        // one thing in it, so the message can be put down to that change.
        PosPartialCloseRequest request = CloseFixtures::partialClose();
        switch (fault) {
        case 0:
            request.table = QStringLiteral("1234567");
            break;
        case 1:
            request.close.taxId = QStringLiteral("PT 999.999.990");
            break;
        case 2:
            request.lines.clear();
            break;
        case 3:
            request.lines[1].selectedQuantity = 0;
            break;
        case 4:
            // Changing the type is enough, because the request carries no reference to an original
            // document.
            request.close.documentType = QStringLiteral("NC");
            break;
        case 5:
            request.paymentParts[1].amount = QStringLiteral("1.234,50");
            break;
        }
        const auto outcome = run(PosCloseService::partialClosePOS(_session(), request));
        QVERIFY(outcome.error);
        const auto format = outcome.errorAs<FormatException>();
        const auto argument = outcome.errorAs<ArgumentException>();
        // A refusal comes as one of two exception types, depending on the check. If it is neither,
        // the empty text matches no row and the comparison fails.
        QCOMPARE(format ? format->message() : argument ? argument->message() : QString(), message);
        // The exception also says which line is at fault: lines[1] was spoilt, and it is reported
        // as 2, not by its index.
        if (fault == 3)
            QCOMPARE(argument->value(), QStringLiteral("2"));
        // An empty store shows that the refusal came before the attempt was recorded, so the
        // ticket is not held by a close that never left.
        QVERIFY(_store->values.isEmpty());
        QVERIFY(_backend.mobRequests().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPosServiceCloses)
#include "tst_pos_close_service.moc"
