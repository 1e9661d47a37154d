// Reading point-of-sale replies into rows, embedded documents included.
#include "row_texts.h"

#include "pos/services/transport/pos_soap_rows.h"
#include "support/xml_parse_exception.h"

#include "services/client/xml_request_writer.h"

#include <QTest>

namespace {

QString _escape(const QString &text)
{
    return XmlRequestWriter::escape(text);
}

// The document carried `levels` deep, each level a result element holding
// the next one escaped.
QString _nested(QString document, int levels)
{
    for (int i = 0; i < levels; ++i)
        document = QStringLiteral("<Envelope><MobResult>%1</MobResult></Envelope>").arg(_escape(document));
    return document;
}

const QString _threeTables = QStringLiteral("<NewDataSet><Table><Referencia>A1</Referencia></Table>"
                                            "<Table><Referencia>A2</Referencia></Table>"
                                            "<Table><Referencia>A3</Referencia></Table></NewDataSet>");
const QStringList _threeRows{"Referencia=A1", "Referencia=A2", "Referencia=A3"};

} // namespace

class TestPosSoapRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("plain rows, trimmed, leaves only")
            << QStringLiteral("<NewDataSet><Table><Referencia>A</Referencia><Descricao> Bica \n</Descricao>"
                              "<Sub><X>1</X></Sub></Table><Table><Talao>7</Talao></Table></NewDataSet>")
            << QStringList{"Referencia=A|Descricao=Bica", "Talao=7"};
        QTest::newRow("no row key, no row")
            << QStringLiteral("<R><Linha><Descricao>a</Descricao><Valor>1</Valor></Linha></R>") << QStringList{};
        QTest::newRow("each key makes a row")
            << QStringLiteral("<R><A><Tipo_Documento>FS</Tipo_Documento></A><B><Numero_Documento>3</Numero_Documento>"
                              "</B><C><Talao>1</Talao></C></R>")
            << QStringList{"Tipo_Documento=FS", "Numero_Documento=3", "Talao=1"};
        QTest::newRow("prefixes dropped, a later name replaces")
            << QStringLiteral("<a:R xmlns:a=\"urn:x\"><a:Doc><a:Referencia>P</a:Referencia><a:Nome>n</a:Nome>"
                              "<a:Referencia>Q</a:Referencia></a:Doc></a:R>")
            << QStringList{"Referencia=Q|Nome=n"};
        QTest::newRow("a parent row comes before the rows inside it")
            << QStringLiteral("<R><Doc><Referencia>P</Referencia><Linha><Referencia>L</Referencia></Linha></Doc></R>")
            << QStringList{"Referencia=P", "Referencia=L"};
        QTest::newRow("escaped data set in a result") << _nested(_threeTables, 1) << _threeRows;
        QTest::newRow("doubly escaped data set")
            << QStringLiteral("<Envelope><MobResult>%1</MobResult></Envelope>").arg(_escape(_escape(_threeTables)))
            << _threeRows;
        QTest::newRow("data set in CDATA")
            << QStringLiteral("<E><POSGetResult><![CDATA[%1]]></POSGetResult></E>").arg(_threeTables) << _threeRows;
        QTest::newRow("a .NET string reply")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<string xmlns=\"urn:x\">%1</string>")
                   .arg(_escape(_threeTables))
            << _threeRows;
        QTest::newRow("a whole escaped reply") << _escape(_threeTables) << _threeRows;
        QTest::newRow("embedded rows stand where their result stands")
            << QStringLiteral("<R><Table><Talao>1</Talao></Table><XResult>%1</XResult><Table><Talao>3</Talao></Table>"
                              "</R>")
                   .arg(_escape(QStringLiteral("<D><Table><Talao>2</Talao></Table></D>")))
            << QStringList{"Talao=1", "Talao=2", "Talao=3"};
        QTest::newRow("a leaf of another name is data, not a document")
            << QStringLiteral("<R><Table><Referencia>1</Referencia><Nota>%1</Nota></Table></R>")
                   .arg(_escape(QStringLiteral("<Table><Referencia>2</Referencia></Table>")))
            << QStringList{"Referencia=1|Nota=<Table><Referencia>2</Referencia></Table>"};
        // One document split over two XML_ leaves; read before the other rows.
        const QString split = QStringLiteral("<D><Table><Referencia>X</Referencia></Table></D>");
        QTest::newRow("XML_ leaves joined")
            << QStringLiteral("<R><Table><Numero_Documento>9</Numero_Documento><XML_A>%1</XML_A><XML_B>%2</XML_B>"
                              "</Table></R>")
                   .arg(_escape(split.left(20)), _escape(split.mid(20)))
            << QStringList{"Referencia=X", "Numero_Documento=9"};
        QTest::newRow("blank XML_ leaf holds nothing")
            << QStringLiteral("<R><Table><Talao>1</Talao><XML_Data> </XML_Data></Table></R>") << QStringList{"Talao=1"};
        QTest::newRow("depth 8 is read") << _nested(_threeTables, 8) << _threeRows;
        // Each unescaping counts: four results doubly escaped are eight levels.
        QString doubled = _threeTables;
        for (int i = 0; i < 4; ++i)
            doubled = QStringLiteral("<E><MobResult>%1</MobResult></E>").arg(_escape(_escape(doubled)));
        QTest::newRow("depth 8 by double escapes") << doubled << _threeRows;
    }

    void rows()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, rows);
        QCOMPARE(TestSupport::rowTexts(readPosSoapRows(reply)), rows);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");

        const QString expired = QStringLiteral("<soap:Envelope xmlns:soap=\"urn:s\"><soap:Body><soap:Fault>"
                                               "<faultcode>soap:Server</faultcode><faultstring>POS_SESSION_EXPIRED"
                                               "</faultstring></soap:Fault></soap:Body></soap:Envelope>");
        const QString other = QStringLiteral("<E><Table><Referencia>1</Referencia></Table><Fault><faultstring>Erro"
                                             "</faultstring></Fault></E>");
        QTest::newRow("depth 9") << _nested(_threeTables, 9) << "Resposta SOAP demasiado aninhada.";
        QTest::newRow("expired fault") << expired << "Sessão terminada. Volte a entrar no POS.";
        QTest::newRow("other fault, rows lost") << other << "O servidor devolveu um erro SOAP.";
        QTest::newRow("fault one level down") << _nested(other, 1) << "O servidor devolveu um erro SOAP.";
        QTest::newRow("expired fault two levels down")
            << _nested(expired, 2) << "Sessão terminada. Volte a entrar no POS.";
        // A page that happens to be well-formed would read as no rows.
        const QString unreadable = QStringLiteral("Não foi possível ler a resposta do servidor. Tente novamente.");
        QTest::newRow("an HTML page") << QStringLiteral("<html><body><h1>Em manutenção</h1></body></html>")
                                      << unreadable;
        QTest::newRow("an HTML page, declared, upper case")
            << QStringLiteral("<?xml version=\"1.0\"?>\n<!-- proxy --><HTML><BODY>502</BODY></HTML>") << unreadable;
        QTest::newRow("an XHTML page with a document type")
            << QStringLiteral("<!DOCTYPE html><html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>")
            << unreadable;
    }

    void failures()
    {
        QFETCH(QString, reply);
        QFETCH(QString, message);
        try {
            readPosSoapRows(reply);
            QFAIL("no failure");
        } catch (const XmlParseException &error) {
            QFAIL(qPrintable(error.message()));
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void notXml_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("  ");
        QTest::newRow("unclosed") << QStringLiteral("<R><Table><Referencia>1</Referencia></Table>");
        QTest::newRow("plain text") << QStringLiteral("Service Unavailable");
        QTest::newRow("bad embedded document") << QStringLiteral("<R><XResult>&lt;a&gt;&lt;b&gt;</XResult></R>");
    }

    void notXml()
    {
        QFETCH(QString, reply);
        QVERIFY_THROWS_EXCEPTION(XmlParseException, readPosSoapRows(reply));
    }
};

QTEST_GUILESS_MAIN(TestPosSoapRows)
#include "tst_pos_soap_rows.moc"
