// Which replies say that the point-of-sale session has expired.
#include "pos/services/transport/pos_error.h"

#include "services/xml_request_writer.h"

#include <QTest>

namespace {

QString _escape(const QString &text)
{
    return XmlRequestWriter::escape(text);
}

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
    return QStringLiteral("<soap:Envelope xmlns:soap=\"urn:s\"><soap:Body><MobResponse><MobResult>%1</MobResult>"
                          "</MobResponse></soap:Body></soap:Envelope>")
        .arg(_escape(dataSet));
}

} // namespace

class TestPosError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void responseHasExpiredSession_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("expired");

        QTest::newRow("fault code") << _fault("POS_SESSION_EXPIRED") << true;
        QTest::newRow("fault, upper case, accents") << _fault("A SESSÃO TERMINADA no servidor") << true;
        QTest::newRow("fault, no accents") << _fault("Sessao terminada") << true;
        QTest::newRow("fault, english") << _fault("Session Expired.") << true;
        QTest::newRow("fault detail") << QStringLiteral("<Envelope><Body><Fault><faultstring>Erro</faultstring><detail>"
                                                        "<x>Sessão inválida</x></detail></Fault></Body></Envelope>")
                                      << true;
        QTest::newRow("other fault") << _fault("Talão inexistente") << false;
        QTest::newRow("error code of a row")
            << _result("<NewDataSet><Table><Erro>1</Erro><Codigo_Erro>session invalid</Codigo_Erro></Table>"
                       "</NewDataSet>")
            << true;
        QTest::newRow("error text of a row")
            << _result("<NewDataSet><Table><Erro>1</Erro><Erro_Texto>Sessão expirada</Erro_Texto></Table>"
                       "</NewDataSet>")
            << true;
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
        QTest::newRow("note that is itself XML")
            << _result("<NewDataSet><Table><Nota>&lt;Erro&gt;sessao terminada&lt;/Erro&gt;</Nota></Table></NewDataSet>")
            << false;
        QTest::newRow("plain text body") << QStringLiteral("POS_SESSION_EXPIRED") << true;
        QTest::newRow("html error page") << QStringLiteral("<html><body>Session expired<br></body></html>") << true;
        QTest::newRow("nothing") << _result("<NewDataSet><Table><Referencia>1</Referencia></Table></NewDataSet>")
                                 << false;
        QTest::newRow("empty") << QString() << false;
    }

    void responseHasExpiredSession()
    {
        QFETCH(QString, reply);
        QFETCH(bool, expired);
        QCOMPARE(PosError::responseHasExpiredSession(reply), expired);
    }
};

QTEST_GUILESS_MAIN(TestPosError)
#include "tst_pos_error.moc"
