// VAT rows of a closed document, as plain elements or escaped documents.
#include "pos/services/tickets/pos_iva_parser.h"
#include "support/xml_parse_exception.h"

#include <QTest>

namespace {

// Checks that PosIvaParser finds the VAT rows of a reply, whether they stand as elements or inside
// escaped documents. This helper wraps a body as the service would, and _rows flattens the parsed
// summaries to text, so a table row can state its expected result in one string. The slots then
// cover the accepted shapes, the replies that must raise XmlParseException, and the helpers of the
// row type.
QString _reply(const QString &body)
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<MobResponse xmlns=\"urn:brevant/\"><MobResult>")
        + body + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

// "imposto|incidencia|taxa|lei|valor" per row.
QStringList _rows(const QString &reply)
{
    // An empty member still takes its place between the bars: "||23||2,30" is a rate and a value
    // without name, base or law.
    QStringList out;
    for (const PosIvaSummary &row : PosIvaParser::parse(reply))
        out.append(QStringList{row.imposto, row.incidencia, row.taxa, row.lei, row.valor}.join(u'|'));
    return out;
}

// Shared by the escaping rows of the table, so they differ only in depth. Its second row has rate
// 0 and value 0,00 and must still count as a row.
const QString _dataSet = QStringLiteral("<NewDataSet>"
                                        "<Table><Imposto>IVA</Imposto><Incidencia>8,13</Incidencia>"
                                        "<Taxa>23</Taxa><Valor>1,87</Valor></Table>"
                                        "<Table><Imposto>IVA</Imposto><Incidencia>1,00</Incidencia>"
                                        "<Taxa>0</Taxa><Lei>M07</Lei><Valor>0,00</Valor></Table>"
                                        "</NewDataSet>");

} // namespace

class TestPosIvaParser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("rows");
        const QStringList dataSetRows{"IVA|8,13|23||1,87", "IVA|1,00|0|M07|0,00"};
        QTest::newRow("plain row without name or law")
            << _reply("<Row><Taxa>23</Taxa><Incidencia>10,00</Incidencia><Valor>2,30</Valor></Row>")
            << QStringList{"|10,00|23||2,30"};
        // The law only qualifies a rate, so alone it does not make a row.
        QTest::newRow("a law alone is no row") << _reply("<Row><Lei>M07</Lei></Row>") << QStringList{};
        // Impostos is looked up before Imposto, so "B" is taken although "A" comes first in the
        // reply.
        QTest::newRow("alias order, not child order")
            << _reply("<Row><Imposto>A</Imposto><Impostos>B</Impostos><Taxa>6</Taxa></Row>") << QStringList{"B||6||"};
        // Names match without their prefix and in either case, and the rate loses its blanks.
        QTest::newRow("prefixed and capitalised names")
            << _reply("<x:Row xmlns:x=\"urn:x\"><x:TAXA> 13 </x:TAXA><x:Valor>1,30</x:Valor></x:Row>")
            << QStringList{"||13||1,30"};
        // The empty Valor is skipped, "2,30" is taken, and the "9" after it is not looked at.
        QTest::newRow("first non-empty of a repeated child")
            << _reply("<Row><Taxa>23</Taxa><Valor></Valor><Valor>2,30</Valor><Valor>9</Valor></Row>")
            << QStringList{"||23||2,30"};
        // Two rows are expected, not four: the text is met again in the elements around it, and
        // must be read only once.
        QTest::newRow("escaped data set, read once") << _reply(_dataSet.toHtmlEscaped()) << dataSetRows;
        QTest::newRow("escaped twice") << _reply(
            ("<Wrap><Xml>" + _dataSet.toHtmlEscaped() + "</Xml></Wrap>").toHtmlEscaped())
                                       << dataSetRows;
        // Two levels of escaping are opened and the third is left as text, which gives no rows and
        // no error.
        QTest::newRow("escaped three times is not read")
            << _reply(("<A><B>" + ("<C><D>" + _dataSet.toHtmlEscaped() + "</D></C>").toHtmlEscaped() + "</B></A>")
                          .toHtmlEscaped())
            << QStringList{};
        QTest::newRow("no VAT rows") << _reply("<Status>OK</Status>") << QStringList{};
        QTest::newRow("empty reply") << QString() << QStringList{};
        // The unreadable text is ignored and the real row beside it is still read.
        QTest::newRow("escaped text that is not a document")
            << _reply("&lt;broken&gt;<Row><Taxa>6</Taxa></Row>") << QStringList{"||6||"};
    }
    void readsRows()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, rows);
        QCOMPARE(_rows(reply), rows);
    }

    void refusesAMalformedReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("malformed") << "<Row><Taxa>23</Row>";
        QTest::newRow("escaped as a whole") << _reply(_dataSet).toHtmlEscaped();
        // Well formed, but too deep: forty elements stand around the row. It raises the same
        // exception as broken markup.
        QTest::newRow("nested too deep") << _reply(QString("<a>").repeated(40) + "<Row><Taxa>23</Taxa></Row>"
                                                   + QString("</a>").repeated(40));
    }
    void refusesAMalformedReply()
    {
        QFETCH(QString, reply);
        try {
            PosIvaParser::parse(reply);
            // Reached only when parse returned normally. An empty list would be wrong here too, as
            // it reads like a document without VAT.
            QFAIL("a malformed reply must not read");
        } catch (const XmlParseException &) {
        }
    }

    void describesARow()
    {
        const PosIvaSummary row{"IVA", "10,00", "23", "", "2,30"};
        QCOMPARE(row.toString(),
                 QStringLiteral("PosIvaSummary(imposto=IVA, incidencia=10,00, taxa=23, lei=, valor=2,30)"));
        QVERIFY(row.hasAnyValue());
        // A blank does not count as a value, so a row of blanks and empty members has none.
        QVERIFY(!PosIvaSummary({" ", "", "", "", ""}).hasAnyValue());
    }
};

QTEST_GUILESS_MAIN(TestPosIvaParser)
#include "tst_pos_iva_parser.moc"
