// Whether a point-of-sale reply reports a failure, judged from its elements.
#include "pos/services/transport/pos_reply_judge.h"
#include "services/client/xml_request_writer.h"

#include <QTest>

namespace {

// The result is inserted as it stands. Passing elements nests them in the envelope, while passing
// escaped text imitates a data set sent as a string; the rows use both forms.
QString _mob(const QString &result)
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"urn:s\"><soap:Body><MobResponse><MobResult>%1</MobResult>"
                          "</MobResponse></soap:Body></soap:Envelope>")
        .arg(result);
}

} // namespace

// Each row gives one reply and the four answers expected of the verdict. Failed is the wider
// answer and faulted the narrower: every faulted row here is also failed, but a refusal or an
// error element fails without faulting, because the reply can still be read.
class TestPosReplyJudge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void verdict_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("faulted");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("detail");

        // Each row fills in the fault string. The detail must be that string alone, without the
        // fault code.
        const QString fault = QStringLiteral("<soap:Envelope xmlns:soap=\"urn:s\"><soap:Body><soap:Fault>"
                                             "<faultcode>soap:Server</faultcode><faultstring>%1</faultstring>"
                                             "</soap:Fault></soap:Body></soap:Envelope>");
        // failed: the reply reports a failure anywhere; faulted: it answers
        // nothing at all (errors inside data rows are the operation's to read).
        QTest::newRow("status ok") << _mob("<Status>OK</Status>") << false << false << false << QString();
        QTest::newRow("fault") << fault.arg("Talão bloqueado") << true << true << false << "Talão bloqueado";
        QTest::newRow("expired fault") << fault.arg("POS_SESSION_EXPIRED") << true << true << true
                                       << "POS_SESSION_EXPIRED";
        // The status is trimmed before it is judged and handed on, so " nok " gives the detail
        // "nok".
        QTest::newRow("refusing status") << _mob("<Status> nok </Status>") << true << false << false << "nok";
        // A 0 in the error element means no error, so the mere presence of the element must not
        // fail the reply.
        QTest::newRow("error element saying none")
            << _mob("<Erro>0</Erro><Status>OK</Status>") << false << false << false << QString();
        QTest::newRow("error element") << _mob("<Codigo_Erro>ERRO_TALAO_SERIE_NULA</Codigo_Erro>") << true << false
                                       << false << "ERRO_TALAO_SERIE_NULA";
        QTest::newRow("error in an escaped result")
            << _mob(XmlRequestWriter::escape(QStringLiteral("<R><Erro>Sem stock</Erro></R>"))) << true << false
            << false << "Sem stock";
        // Joined, the two parts read <R><Status>ERRO</Status></R>. The cut runs through the
        // closing tag, so neither part could be judged alone.
        QTest::newRow("error in an XML_ part")
            << QStringLiteral("<E><XML_1>&lt;R&gt;&lt;Status&gt;ERRO&lt;/St</XML_1><XML_2>atus&gt;&lt;/R&gt;</XML_2></E>")
            << true << false << false << "ERRO";
        // An exception text standing where the result should be leaves nothing to read, so the
        // reply is faulted too. The detail stays empty: the server's internal text is not passed
        // on.
        QTest::newRow("exception as the result")
            << _mob("System.InvalidOperationException: too many arguments") << true << true << false << QString();
        QTest::newRow("exception as the whole reply")
            << QStringLiteral("<x>SqlException</x>") << true << true << false << QString();
        // Data is never judged, whatever words it holds.
        QTest::newRow("data naming an exception")
            << _mob(XmlRequestWriter::escape(QStringLiteral("<NewDataSet><Table><Nome>Exception Lda</Nome>"
                                                            "<Obs>too many arguments</Obs></Table></NewDataSet>")))
            << false << false << false << QString();
        // After the data set has been unescaped once, the name still reads "<fault> Lda" as a
        // value. It must not be parsed again as an element.
        QTest::newRow("a fault word in data")
            << _mob(XmlRequestWriter::escape(QStringLiteral("<Table><Nome>&lt;fault&gt; Lda</Nome></Table>")))
            << false << false << false << QString();
        // The unclosed tags mean that this cannot be read as XML, which counts as no answer at
        // all.
        QTest::newRow("HTML error page")
            << QStringLiteral("<html><body><p>Erro<br></body></html>") << true << true << false << QString();
        // Blanks alone are treated like a missing reply, not like an empty success.
        QTest::newRow("blank") << QStringLiteral("  ") << true << true << false << QString();
    }

    void verdict()
    {
        QFETCH(QString, reply);
        QFETCH(bool, failed);
        QFETCH(bool, faulted);
        QFETCH(bool, expired);
        QFETCH(QString, detail);
        const PosReplyVerdict verdict = PosReplyJudge::judge(reply);
        QCOMPARE(verdict.failed(), failed);
        QCOMPARE(verdict.faulted(), faulted);
        QCOMPARE(verdict.sessionExpired(), expired);
        QCOMPARE(verdict.detail(), detail);
    }

    void noReplyFails()
    {
        // An absent reply fails without being parsed, while one that is present is judged by its
        // text. Callers can therefore pass on the outcome of a request without checking it first.
        QVERIFY(PosReplyJudge::judge(std::optional<QString>()).failed());
        QVERIFY(!PosReplyJudge::judge(std::optional<QString>(_mob("OK"))).failed());
    }
};

QTEST_GUILESS_MAIN(TestPosReplyJudge)
#include "tst_pos_reply_judge.moc"
