// The receipt's e-mail reads against the fake back end (the mail settings
// of a document, earlier addresses of a tax number): what each sends and
// what it hands back on every road.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "pos/services/mail/pos_mail_service.h"
#include "services/client/brevant_exception.h"
#include "support/argument_exception.h"

#include <QTest>

using TestSupport::run;
using PosOperationTest::none;
using PosOperationTest::session;
using PosOperationTest::TextOperation;

namespace {

// The mail settings read, or the reader's own complaint about them: only
// the road of the request matters to the caller.
QCoro::Task<> _anySettings(QCoro::Task<PosDocumentEmailPayload> task)
{
    try {
        // An exception of the task comes out at the co_await, so it has to stand inside the try.
        // Only BrevantException is swallowed; anything else passes on to the test, which is how a
        // failed request still shows. The task is a by-value parameter, so it lives as long as
        // this coroutine.
        co_await task;
    } catch (const BrevantException &) {
    }
}

} // namespace

class TestPosMailService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data()
    {
        // Each row holds a function that makes one request for the session it is given, and the
        // elements that request must carry, written as name=value.
        QTest::addColumn<TextOperation>("operation");
        QTest::addColumn<QStringList>("elements");

        // Trimming and dropping the leading zeros turn " 00123 " into 123, which goes out both as
        // Query and as Document. The language is trimmed too, but its case is kept.
        QTest::newRow("e-mail data, identifier normalized") << TextOperation([](GlobalData s) {
            return none(_anySettings(PosMailService::getDocumentEmailPayload(s, " 00123 ", " en ")));
        }) << QStringList{"Action=ReadDocumentEmailPayload", "Version=1.0", "Query=123", "Document=123",
                          "Codigo_Lingua=en"};
        // A language of blanks counts as none given, and the session's own, PT here, is sent in
        // its place.
        QTest::newRow("e-mail data in the session's language") << TextOperation([](GlobalData s) {
            return none(_anySettings(PosMailService::getDocumentEmailPayload(s, "123", "  ")));
        }) << QStringList{"Action=ReadDocumentEmailPayload", "Version=1.0", "Query=123", "Document=123",
                          "Codigo_Lingua=PT"};
        // The trimmed tax number is sent twice, as Query and as VatNumber.
        QTest::newRow("e-mail addresses") << TextOperation([](GlobalData s) {
            return none(PosMailService::searchDocumentEmailsByVat(s, " 123456789 "));
        }) << QStringList{"Action=POS.Email.Candidates", "Version=1.0", "Query=123456789", "VatNumber=123456789"};
    }

    void requests()
    {
        QFETCH(TextOperation, operation);
        QFETCH(QStringList, elements);
        PosOperationTest::checkRequest(operation, elements);
    }

    void emailDataRefusesAnIdentifierThatIsNotOne_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("zero") << "0";
        // Only zeros come to the same as "0" once the leading ones are dropped, so this row must
        // be refused as well.
        QTest::newRow("zeros") << "000";
        // An identifier is taken whole or not at all: this one must not be read as 12.
        QTest::newRow("digits and a letter") << "12a";
        QTest::newRow("negative") << "-5";
        QTest::newRow("blank") << "  ";
    }

    void emailDataRefusesAnIdentifierThatIsNotOne()
    {
        QFETCH(QString, id);
        FakeBackend backend;
        // The back end is really listening, so the count of zero requests below proves that the
        // refusal came before anything was sent, and not that sending failed.
        QVERIFY(backend.listenTrusted());
        const auto failure = TestSupport::failure<ArgumentException>(
            PosMailService::getDocumentEmailPayload(session(backend), id, "PT"));
        QCOMPARE(failure.message(), QStringLiteral("O envio por email exige o ID interno numérico do talão."));
        QCOMPARE(failure.name(), QStringLiteral("documentId"));
        // The exception carries the identifier as the caller wrote it, so "000" and the blanks
        // come back unchanged.
        QCOMPARE(failure.value(), id);
        QCOMPARE(backend.requests().size(), 0);
    }

    // The typed operations complete with what the reply says, and raise the
    // point-of-sale error otherwise, whatever the road.
    void typedRoads_data()
    {
        using PosOperationTest::discard;
        // Each operation is run down the same set of roads. The mail settings go through
        // _anySettings() because a reply that is good for the request need not contain settings,
        // and the reader's complaint would then look like a failed road. The empty language leaves
        // the choice to the session.
        PosOperationTest::addTypedRoads({
            {"getDocumentEmailPayload",
             [](GlobalData s) { return discard(_anySettings(PosMailService::getDocumentEmailPayload(s, "7", ""))); }},
            {"searchDocumentEmailsByVat",
             [](GlobalData s) { return discard(PosMailService::searchDocumentEmailsByVat(s, "123456789")); }},
        });
    }

    void typedRoads()
    {
        // The operation, the reply to give and the expected kind of error come from the rows that
        // addTypedRoads() made.
        QFETCH(PosOperationTest::TypedOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        PosOperationTest::checkTypedRoad(operation, reply, kind);
    }

    void results()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const GlobalData s = session(backend);
        // The mail settings of a document, in the data set the reply carries;
        // a reply without them names what is missing.
        backend.setMobReply(QStringLiteral("ReadDocumentEmailPayload"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"SmtpHost", " mail.loja.pt "},
                                                                  {"SmtpUser", "u"},
                                                                  {"SmtpPassword", "p"},
                                                                  {"FromEmail", "f@loja.pt"},
                                                                  {"DocumentXml", "<x/>"}}})));
        // The value is read without checking the outcome first, so this reply has to be one the
        // reader accepts. The host was sent with blanks around it and must come back trimmed.
        const PosDocumentEmailPayload payload = *run(PosMailService::getDocumentEmailPayload(s, "7", "")).value;
        QCOMPARE(payload.smtpHost, QStringLiteral("mail.loja.pt"));
        QCOMPARE(payload.documentXml, QStringLiteral("<x/>"));
        // Sets another reply for the same action: a well-formed data set with none of the mail
        // fields. The reader must raise its complaint instead of handing back empty settings.
        backend.setMobReply(QStringLiteral("ReadDocumentEmailPayload"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Talao", "41"}}})));
        // This is the exception that _anySettings() swallows in the tests above; here its text is
        // what counts.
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

// No display is needed, only an event loop for the coroutines and the fake back end.
QTEST_GUILESS_MAIN(TestPosMailService)
#include "tst_pos_mail_service.moc"
