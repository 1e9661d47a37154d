// Entity rows of point-of-sale search replies, wherever the server put them.
#include "pos/services/customers/entity_search_rows.h"
#include "support/xml_parse_exception.h"
#include "support/xml_tree.h"

#include <QTest>

namespace {

// Puts `result` into the envelope verbatim, so a test can pass broken markup and get a broken
// reply. Elements without a prefix in `result` fall under the default namespace of BVResponse,
// while a `d:` or `b:` prefix puts them in a namespace of their own.
QString _reply(const QString &result)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<BVResponse xmlns=\"urn:brevant/\"><BVResult>")
        + result + QStringLiteral("</BVResult></BVResponse></soap:Body></soap:Envelope>");
}

// The text of `xml` as it reads once escaped inside an element.
QString _carried(const QString &xml, const QString &element = QStringLiteral("Xml"))
{
    // The tags of `element` are added after the escaping, so each call adds exactly one level: `<`
    // in the inner text becomes `&lt;`, and a second call around it turns that into `&amp;lt;`.
    // The depth rows below are built by nesting calls.
    return u'<' + element + u'>' + xml.toHtmlEscaped() + QLatin1String("</") + element + u'>';
}

// Holds both a code and a name, the pair that makes an Empresa count as a row; the rows below take
// one or the other away.
const QString _customer = QStringLiteral("<Empresa><Entidade>7</Entidade><Nome>Ana</Nome></Empresa>");

// Gives one entry per row, empty where none of the code names has a value, so comparing the lists
// checks the number of rows and their order as well as the codes.
QStringList _codes(const RowList &rows)
{
    QStringList codes;
    for (const Row &row : rows)
        codes << row.firstNonBlank({u"Entidade", u"ENTIDADE", u"Entity", u"Codigo"});
    return codes;
}

} // namespace

class TestEntitySearchRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsRows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("codes");

        // The company between the two tables is dropped because tables are present. The second
        // table has no code and still counts, which shows as the empty second entry.
        QTest::newRow("tables win over companies, even without a code")
            << _reply("<Table><Codigo>1</Codigo></Table>" + _customer + "<Table><Nome>x</Nome></Table>")
            << QStringList{"1", ""};
        QTest::newRow("company with a code and a name") << _reply(_customer) << QStringList{"7"};
        QTest::newRow("company with a name only") << _reply("<Empresa><Nome>Ana</Nome></Empresa>") << QStringList{};
        QTest::newRow("company with a code only")
            << _reply("<Empresa><Entidade>7</Entidade></Empresa>") << QStringList{};
        // There is no Nome here: the code is found as ENTIDADE, and the second value that lets the
        // company count is the prefixed VatNumber.
        QTest::newRow("child names without prefix, any case")
            << _reply("<Empresa xmlns:b=\"urn:b\"><ENTIDADE>8</ENTIDADE><b:VatNumber>1</b:VatNumber></Empresa>")
            << QStringList{"8"};
        // The prefix is ignored on the children of a row but not on the row element itself. Both
        // elements here would otherwise qualify, the second with a code and a name.
        QTest::newRow("prefixed row elements are not rows")
            << _reply("<d:Table xmlns:d=\"urn:d\"><Entidade>1</Entidade><Nome>a</Nome></d:Table>"
                      "<d:Empresa xmlns:d=\"urn:d\"><Entidade>2</Entidade><Nome>b</Nome></d:Empresa>")
            << QStringList{};
        // The inner table is a row of its own and comes after the one that holds it.
        QTest::newRow("nested tables, in document order")
            << _reply("<Table><Codigo>1</Codigo><Table><Codigo>2</Codigo></Table></Table>") << QStringList{"1", "2"};
        QTest::newRow("escaped once") << _reply(_carried("<NewDataSet>" + _customer + "</NewDataSet>"))
                                      << QStringList{"7"};
        // The first escape carries an Empresa whose only child is Xml. Having no code or name, it
        // gives no row, and the search goes on into the text one level further down.
        QTest::newRow("escaped twice") << _reply(_carried("<Empresa><Xml>" + _carried(_customer) + "</Xml></Empresa>"))
                                       << QStringList{"7"};
        QTest::newRow("escaped three times")
            << _reply(_carried("<Table1>" + _carried("<Table1>" + _carried(_customer) + "</Table1>") + "</Table1>"))
            << QStringList{"7"};
        // Four nested calls of _carried, one more than the row above, which pins the limit at
        // three levels. Table1 is only a wrapper in both rows and is not taken for a Table.
        QTest::newRow("escaped four times is too deep") << _reply(_carried(
            "<Table1>" + _carried("<Table1>" + _carried("<Table1>" + _carried(_customer) + "</Table1>") + "</Table1>")
            + "</Table1>")) << QStringList{};
        // Escapes the customer directly instead of through _carried, so that line breaks and
        // spaces stand before the first `<` of the carried text.
        QTest::newRow("blanks around an escaped document")
            << _reply("<Xml>\n   " + _customer.toHtmlEscaped() + "  \n</Xml>") << QStringList{"7"};
        // A parses but its empty Empresa is no row, B lacks the closing Table tag, and C holds a
        // good row. Code 2 alone comes back, so neither of the first two ends the search and the
        // code 1 of the cut table is not salvaged.
        QTest::newRow("markup without rows is not read, a cut one is passed over")
            << _reply(_carried("<Other><Empresa/></Other>", "A") + _carried("<Table><Codigo>1</Codigo>", "B")
                      + _carried("<Table><Codigo>2</Codigo></Table>", "C"))
            << QStringList{"2"};
        QTest::newRow("no rows") << _reply("<NewDataSet/>") << QStringList{};
    }
    void findsRows()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, codes);
        QCOMPARE(_codes(entitySearchRows(reply)), codes);
    }

    // A row is a list of entries, not a map: Nome appears twice and both stay. The prefix of
    // `e:Entidade` is dropped, the blanks around 9 are kept, and the nested Morada becomes one
    // value by joining its texts without a separator, "R. Um" and "2" giving "R. Um2".
    void rowsKeepEveryChildInOrder()
    {
        const RowList rows = entitySearchRows(
            _reply("<Table><e:Entidade xmlns:e=\"urn:e\"> 9 </e:Entidade><Nome>A &amp; B</Nome><Nome>Lda</Nome>"
                   "<Morada><Rua>R. Um</Rua><Numero>2</Numero></Morada></Table>"));
        QCOMPARE(rows.size(), 1);
        const QList<Row::Entry> expected{{"Entidade", " 9 "}, {"Nome", "A & B"}, {"Nome", "Lda"}, {"Morada", "R. Um2"}};
        QCOMPARE(rows.first().entries(), expected);
    }

    void malformedReplyFails()
    {
        // Broken markup in the reply itself raises, unlike broken markup carried as text inside
        // it, which is passed over.
        QVERIFY_THROWS_EXCEPTION(XmlParseException, entitySearchRows(_reply("<Table><Codigo>1</Table>")));
        // A null reply raises as well, so it cannot be mistaken for a search that found nothing.
        QVERIFY_THROWS_EXCEPTION(XmlParseException, entitySearchRows(QString()));
        // Rows in rows repeat their text: a reply nested past any real one is refused.
        const QString deep = QString("<Table>").repeated(XmlTree::maxDepth + 1) + "<Codigo>1</Codigo>"
            + QString("</Table>").repeated(XmlTree::maxDepth + 1);
        QVERIFY_THROWS_EXCEPTION(XmlParseException, entitySearchRows(deep));
    }
};

QTEST_GUILESS_MAIN(TestEntitySearchRows)
#include "tst_entity_search_rows.moc"
