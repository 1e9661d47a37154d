// Which replies say that the point-of-sale session has expired, and what a
// failed write is known to have done.
#include "pos/services/transport/pos_error.h"

#include "services/client/xml_request_writer.h"
#include "support/argument_exception.h"
#include "support/xml_parse_exception.h"

#include <QTest>

namespace {

QString _escape(const QString &text)
{
    return XmlRequestWriter::escape(text);
}

// The text goes into the envelope unescaped, so a row must pass one without markup characters or
// the reply stops being well-formed.
QString _fault(const QString &faultString)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"urn:s\"><soap:Body>"
                          "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>%1</faultstring><detail/>"
                          "</soap:Fault></soap:Body></soap:Envelope>")
        .arg(faultString);
}

// A data set as the server sends it: escaped inside the result.
QString _result(const QString &dataSet)
{
    // Escaping turns the data set into plain text inside MobResult. Its elements appear only after
    // that text has been taken out and parsed a second time.
    return QStringLiteral("<soap:Envelope xmlns:soap=\"urn:s\"><soap:Body><MobResponse><MobResult>%1</MobResult>"
                          "</MobResponse></soap:Body></soap:Envelope>")
        .arg(_escape(dataSet));
}

} // namespace

// These types are used as columns below. The Kind and NoReply aliases inside the tests name the
// same types, so these declarations cover them too.
Q_DECLARE_METATYPE(WriteOutcome)
Q_DECLARE_METATYPE(PosRequestError::Kind)
Q_DECLARE_METATYPE(SharedFunctions::NoReply)

class TestPosError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The same phrases appear in places that report an error and in places that merely hold data,
    // and only the first may count. Taking a customer's note for an expired session would end a
    // session that is still good, so the rows pair each kind of error place with data that uses
    // similar words.
    void responseHasExpiredSession_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("expired");

        QTest::newRow("fault code") << _fault("POS_SESSION_EXPIRED") << true;
        // The phrase is found inside a longer text, whatever its case, and the next row shows that
        // it is also found without its accents.
        QTest::newRow("fault, upper case, accents") << _fault("A SESSÃO TERMINADA no servidor") << true;
        QTest::newRow("fault, no accents") << _fault("Sessao terminada") << true;
        QTest::newRow("fault, english") << _fault("Session Expired.") << true;
        // The fault string says nothing about a session; the phrase sits in an element nested in
        // the detail, so the whole fault has to be searched.
        QTest::newRow("fault detail") << QStringLiteral("<Envelope><Body><Fault><faultstring>Erro</faultstring><detail>"
                                                        "<x>Sessão inválida</x></detail></Fault></Body></Envelope>")
                                      << true;
        // A fault alone is not enough; its words must speak of the session.
        QTest::newRow("other fault") << _fault("Talão inexistente") << false;
        QTest::newRow("error code of a row")
            << _result("<NewDataSet><Table><Erro>1</Erro><Codigo_Erro>session invalid</Codigo_Erro></Table>"
                       "</NewDataSet>")
            << true;
        QTest::newRow("error text of a row")
            << _result("<NewDataSet><Table><Erro>1</Erro><Erro_Texto>Sessão expirada</Erro_Texto></Table>"
                       "</NewDataSet>")
            << true;
        // The cut falls inside the element's name: "<T><Er" and "ro>Sessão terminada</Erro></T>".
        // Neither part can be parsed alone, so the leaves must be joined in order before they are
        // read.
        QTest::newRow("error in split XML_ leaves")
            << QStringLiteral("<R><XML_A>%1</XML_A><XML_B>%2</XML_B></R>")
                   .arg(_escape("<T><Er"), _escape("ro>Sessão terminada</Erro></T>"))
            << true;
        QTest::newRow("customer note") << _result("<NewDataSet><Table><Entidade>7</Entidade><Observacoes>Disse: sessão "
                                                  "terminada às 10h</Observacoes></Table></NewDataSet>")
                                       << false;
        QTest::newRow("article name, plain") << QStringLiteral("<R><Table><Referencia>A</Referencia><Descricao>Livro "
                                                               "Session Expired</Descricao></Table></R>")
                                             << false;
        // The note is escaped twice. Parsing the data set leaves the text "<Erro>sessao
        // terminada</Erro>" as the value of Nota, and it has to stay a value: unescaping once more
        // would turn a customer's words into an error element.
        QTest::newRow("note that is itself XML")
            << _result("<NewDataSet><Table><Nota>&lt;Erro&gt;sessao terminada&lt;/Erro&gt;</Nota></Table></NewDataSet>")
            << false;
        // There are no elements to go by here, so the text of the whole body counts.
        QTest::newRow("plain text body") << QStringLiteral("POS_SESSION_EXPIRED") << true;
        // The unclosed br keeps this page from being well-formed XML, and the phrase must be found
        // all the same.
        QTest::newRow("html error page") << QStringLiteral("<html><body>Session expired<br></body></html>") << true;
        QTest::newRow("nothing") << _result("<NewDataSet><Table><Referencia>1</Referencia></Table></NewDataSet>")
                                 << false;
        // An empty reply is a failure of another kind and says nothing about the session.
        QTest::newRow("empty") << QString() << false;
    }

    void responseHasExpiredSession()
    {
        QFETCH(QString, reply);
        QFETCH(bool, expired);
        QCOMPARE(PosError::responseHasExpiredSession(reply), expired);
    }

    // Refused before it left is safe to repeat; sent and then anything but a
    // readable answer may have been written.
    void outcomeOfAFailedWrite_data()
    {
        using Kind = PosRequestError::Kind;
        using NoReply = SharedFunctions::NoReply;
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<NoReply>("why");
        QTest::addColumn<WriteOutcome>("outcome");
        // For a missing reply the reason decides. In these first three the exchange stops before
        // the request itself is sent, so nothing can have been written.
        QTest::newRow("no address") << Kind::noReply << NoReply::noAddress << WriteOutcome::notSent;
        QTest::newRow("plain http") << Kind::noReply << NoReply::notHttps << WriteOutcome::notSent;
        QTest::newRow("certificate refused") << Kind::noReply << NoReply::untrustedCertificate << WriteOutcome::notSent;
        // From here on the request may have reached the server, so a missing or unusable answer
        // leaves open whether the write was done.
        QTest::newRow("time limit") << Kind::noReply << NoReply::timeout << WriteOutcome::unknown;
        QTest::newRow("connection lost") << Kind::noReply << NoReply::connection << WriteOutcome::unknown;
        QTest::newRow("too large") << Kind::noReply << NoReply::tooLarge << WriteOutcome::unknown;
        QTest::newRow("redirect") << Kind::noReply << NoReply::redirected << WriteOutcome::unknown;
        QTest::newRow("blank body") << Kind::noReply << NoReply::none << WriteOutcome::unknown;
        // The reason matters only together with noReply; in the remaining rows it merely fills the
        // column.
        QTest::newRow("web page or cut-off body") << Kind::unreadable << NoReply::none << WriteOutcome::unknown;
        // The server gave a readable answer and it was a no, so the outcome is known: refused, not
        // unknown.
        QTest::newRow("SOAP fault") << Kind::fault << NoReply::none << WriteOutcome::refused;
        QTest::newRow("refusal") << Kind::refused << NoReply::none << WriteOutcome::refused;
    }
    void outcomeOfAFailedWrite()
    {
        using Kind = PosRequestError::Kind;
        QFETCH(Kind, kind);
        QFETCH(SharedFunctions::NoReply, why);
        QFETCH(WriteOutcome, outcome);
        // Each kind is built the way its constructor or factory offers it. The message "x" shows
        // that for a fault or a refusal the outcome follows from the kind and not from the text.
        const PosRequestError error = kind == Kind::noReply ? PosRequestError::noReplyFor(why)
            : kind == Kind::unreadable                      ? PosRequestError::unreadable()
                                                            : PosRequestError(kind, QStringLiteral("x"));
        QCOMPARE(error.outcome(), outcome);
        // Code that caught the failure as an exception pointer must reach the same outcome as code
        // that holds the error itself.
        QCOMPARE(PosRequestError::outcomeOf(std::make_exception_ptr(error)), outcome);
    }

    void outcomeOfOtherEndings()
    {
        // No exception means that the write ended normally.
        QCOMPARE(PosRequestError::outcomeOf(nullptr), WriteOutcome::confirmed);
        // Refused before anything was built.
        QCOMPARE(PosRequestError::outcomeOf(std::make_exception_ptr(ArgumentException("x", "documentId", "0"))),
                 WriteOutcome::notSent);
        // This and the next check both use a FormatException but expect different outcomes, so the
        // type alone does not settle it: the message has to be looked at.
        QCOMPARE(PosRequestError::outcomeOf(std::make_exception_ptr(FormatException("INVALID_REQUEST"))),
                 WriteOutcome::notSent);
        // Some operations say so of a reply that does not confirm them.
        QCOMPARE(PosRequestError::outcomeOf(std::make_exception_ptr(
                     FormatException("Não foi possível confirmar POS.Copy. Atualize o talão antes de repetir."))),
                 WriteOutcome::unknown);
        // The reader has to run into the missing end tags before the exception is made from it. An
        // error also makes atEnd true, so the loop stops there.
        QXmlStreamReader cutOff(QStringLiteral("<a><b>"));
        while (!cutOff.atEnd())
            cutOff.readNext();
        QCOMPARE(PosRequestError::outcomeOf(std::make_exception_ptr(XmlParseException(cutOff))),
                 WriteOutcome::unknown);
        // An exception of a type that says nothing about sending counts as unknown, so the write
        // is not taken for undone.
        QCOMPARE(PosRequestError::outcomeOf(std::make_exception_ptr(std::runtime_error("x"))), WriteOutcome::unknown);
    }
};

QTEST_GUILESS_MAIN(TestPosError)
#include "tst_pos_error.moc"
