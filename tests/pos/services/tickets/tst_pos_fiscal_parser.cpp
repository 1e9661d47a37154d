// The fiscal data of a closed document from every reply shape: prefixed,
// escaped once or twice, loosely named, with placeholder zeros.
#include "pos/services/tickets/pos_fiscal_parser.h"
#include "support/xml_parse_exception.h"

#include <QTest>

// Checks how PosFiscalParser turns a reply into fields and then into PosFiscalData. The helpers
// build a wrapped reply, escape documents to be carried inside it, and fetch one member by name,
// so that a single table can cover the different members. Further slots look at the raw field
// list, the identity test, dates, and the replies that must raise XmlParseException. The metatype
// declared here lets a table column hold an optional text, which keeps "no value" apart from an
// empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Each pass also escapes the ampersands of the pass before, so text escaped twice must be decoded
// twice before its markup shows.
QString _escaped(const QString &xml)
{
    return xml.toHtmlEscaped();
}

// A reply as the service wraps it, with `body` inside the result element.
QString _reply(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                          "  <soap:Body>\n"
                          "    <MobResponse xmlns=\"urn:brevant/\"><MobResult>")
        + body + QStringLiteral("</MobResult></MobResponse>\n  </soap:Body>\n</soap:Envelope>");
}

// Gives the members one common type for the table. The two customer members are plain strings, so
// empty is turned into no value here, while the others are handed over as they are.
std::optional<QString> _field(const PosFiscalData &data, const QString &name)
{
    if (name == u"documentNumber")
        return data.documentNumber;
    if (name == u"atcud")
        return data.atcud;
    if (name == u"qrText")
        return data.qrText;
    if (name == u"hash")
        return data.hash;
    if (name == u"totalAmount")
        return data.totalAmount;
    if (name == u"taxAmount")
        return data.taxAmount;
    if (name == u"companyVat")
        return data.companyVat;
    if (name == u"customerVat")
        return data.customerVat.isEmpty() ? std::nullopt : std::optional(data.customerVat);
    if (name == u"customerName")
        return data.customerName.isEmpty() ? std::nullopt : std::optional(data.customerName);
    if (name == u"companyHeader")
        return data.companyHeader;
    if (name == u"internalId")
        return data.internalId;
    // A mistyped name in the table stops the program instead of passing as a missing value. A new
    // member needs its branch above before a row can name it.
    qFatal("unknown field %s", qPrintable(name));
}

} // namespace

class TestPosFiscalParser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsValues_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("field");
        QTest::addColumn<std::optional<QString>>("expected");
        using Text = std::optional<QString>;
        const Text none;

        QTest::newRow("prefixed element")
            << _reply("<a:Numero_Documento xmlns:a=\"urn:a\"> FS A/15 </a:Numero_Documento>") << "documentNumber"
            << Text("FS A/15");
        // Zero counts as a value not filled in, so the search goes on to the next alias: "0,00" is
        // passed over and "12,30" is taken.
        QTest::newRow("zero total loses to a later total")
            << _reply("<Valor_Total>0,00</Valor_Total><Total>12,30</Total>") << "totalAmount" << Text("12,30");
        // With nothing better to find, the first zero is returned as written, "0,00" and not "0".
        // A total of zero is therefore still reported.
        QTest::newRow("only zero totals: the first")
            << _reply("<Valor_Total>0,00</Valor_Total><Total>0</Total>") << "totalAmount" << Text("0,00");
        QTest::newRow("tax from a later alias")
            << _reply("<Valor_Impostos>0</Valor_Impostos><IVA>2,30</IVA>") << "taxAmount" << Text("2,30");
        // This placeholder is kept as data. Whether it identifies a document is decided later, by
        // hasFiscalIdentity.
        QTest::newRow("ATCUD placeholder is kept") << _reply("<ATCUD>ATCUD:0</ATCUD>") << "atcud" << Text("ATCUD:0");
        QTest::newRow("zero QR gives way to the next alias")
            << _reply("<QRCode>0</QRCode><QR>A:123456789*B:999999990</QR>") << "qrText"
            << Text("A:123456789*B:999999990");
        // Unlike the totals, a hash has no fallback to zero: "0" and "0,00" both count as absent,
        // and the result is no value.
        QTest::newRow("only zero hashes: none")
            << _reply("<Hash>0</Hash><Assinatura>0,00</Assinatura>") << "hash" << none;
        QTest::newRow("escaped once") << _reply(
            _escaped("<NewDataSet><Table><Numero_Documento>FR 1/9</Numero_Documento></Table></NewDataSet>"))
                                      << "documentNumber" << Text("FR 1/9");
        // Two levels of carried document are opened: the reply carries Doc, and the text inside
        // Doc carries Table.
        QTest::newRow("escaped twice") << _reply(
            _escaped("<Doc><Xml>" + _escaped("<Table><ATCUD>JJ3-9</ATCUD></Table>") + "</Xml></Doc>"))
                                       << "atcud" << Text("JJ3-9");
        // The third level stays plain text, so the ATCUD inside it is not found. No error is
        // raised for it either.
        QTest::newRow("escaped three times is not read") << _reply(
            _escaped("<A><B>" + _escaped("<C><D>" + _escaped("<ATCUD>JJ3-9</ATCUD>") + "</D></C>") + "</B></A>"))
                                                         << "atcud" << none;
        // Carried text that does not parse is passed over, and the Total beside it is still read.
        // Only the reply itself has to be well formed.
        QTest::newRow("escaped text that is not a document")
            << _reply(_escaped("<broken>") + "<Total>3</Total>") << "totalAmount" << Text("3");
        // Loose matching ignores case and punctuation: NUMERO-DOCUMENTO meets Numero_Documento.
        QTest::newRow("loose key when no exact alias has a value")
            << _reply("<NUMERO-DOCUMENTO>77</NUMERO-DOCUMENTO>") << "documentNumber" << Text("77");
        // An exact alias wins even when the loose key stands earlier in the reply, so "78" is
        // chosen over "77".
        QTest::newRow("exact alias before a loose key")
            << _reply("<NUMERO-DOCUMENTO>77</NUMERO-DOCUMENTO><InvoiceNo>78</InvoiceNo>") << "documentNumber"
            << Text("78");
        // The exact name is there but holds only a blank, which counts as no value, so the loose
        // key is tried after all.
        QTest::newRow("blank exact alias falls to the loose key")
            << _reply("<Numero_Documento> </Numero_Documento><numero.documento>79</numero.documento>")
            << "documentNumber" << Text("79");
        // A single NIF fills both members. This row and the next read the same reply, once for
        // each side.
        QTest::newRow("NIF alone is issuer and customer (issuer)")
            << _reply("<NIF>501234567</NIF>") << "companyVat" << Text("501234567");
        QTest::newRow("NIF alone is issuer and customer (customer)")
            << _reply("<NIF>501234567</NIF>") << "customerVat" << Text("501234567");
        QTest::newRow("customer name from the ticket name")
            << _reply("<Nome_Talao> Maria </Nome_Talao>") << "customerName" << Text("Maria");
        QTest::newRow("header with a cedilla")
            << _reply("<Cabeçalho>Loja</Cabeçalho>") << "companyHeader" << Text("Loja");
        QTest::newRow("CDATA text") << _reply("<Documento><![CDATA[ 4521 ]]></Documento>") << "internalId"
                                    << Text("4521");
        // Blanks alone are not XML, yet they give empty data and no exception.
        QTest::newRow("blank reply") << QString(" \n ") << "documentNumber" << none;
    }
    void readsValues()
    {
        QFETCH(QString, reply);
        QFETCH(QString, field);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(_field(PosFiscalParser::parse(reply), field), expected);
    }

    void keepsOneFieldPerName()
    {
        const Row zeroFirst = PosFiscalParser::parseFields(_reply("<Total>0</Total><Total>5,00</Total>"));
        // One name keeps one field. The later "5,00" replaces the zero that came first.
        QCOMPARE(zeroFirst.value(u"Total"), QStringLiteral("5,00"));
        const Row realFirst = PosFiscalParser::parseFields(_reply("<Total>5,00</Total><Total>7,00</Total>"));
        // Once a real value is held, a later one does not replace it, so "7,00" is dropped.
        QCOMPARE(realFirst.value(u"Total"), QStringLiteral("5,00"));
        // Leaves only, in document order, envelope names without prefix.
        QCOMPARE(realFirst.keys(), QStringList{"Total"});
    }

    void tellsFiscalIdentity_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("identity");
        QTest::newRow("number without ATCUD") << _reply("<Numero_Documento>FS A/1</Numero_Documento>") << true;
        // The same text with a real code, as in the next row, does count. The placeholder alone
        // must not make a document look issued.
        QTest::newRow("ATCUD placeholder") << _reply("<ATCUD>ATCUD:0</ATCUD>") << false;
        QTest::newRow("real ATCUD") << _reply("<ATCUD>ATCUD:JJ3-9</ATCUD>") << true;
        QTest::newRow("QR text") << _reply("<QR>A:1*B:2</QR>") << true;
        QTest::newRow("nothing") << _reply("<Total>1</Total>") << false;
    }
    void tellsFiscalIdentity()
    {
        QFETCH(QString, reply);
        QFETCH(bool, identity);
        QCOMPARE(PosFiscalParser::parse(reply).hasFiscalIdentity(), identity);
    }

    void readsDates()
    {
        // The time of day is kept along with the date, and the result carries no conversion:
        // 10:20:30 in the reply is 10:20:30 in the value.
        const auto date = PosFiscalParser::parse(_reply("<Data_Documento>2024-05-01 10:20:30</Data_Documento>")).date;
        QCOMPARE(date, std::optional(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30))));
        // A date with slashes gives no value, so day and month cannot be swapped unnoticed.
        QCOMPARE(PosFiscalParser::parse(_reply("<Data>01/05/2024</Data>")).date, std::optional<QDateTime>());
        QCOMPARE(PosFiscalParser::parseDate(std::nullopt), std::optional<QDateTime>());
    }

    void refusesAMalformedReply()
    {
        try {
            // Total is closed by the wrong tag, so the reply itself is malformed. That must raise
            // an error, because a partial read could pass for a document without fiscal data.
            PosFiscalParser::parse("<Envelope><Total>1</Envelope>");
            QFAIL("a malformed reply must not read");
        } catch (const XmlParseException &error) {
            QVERIFY(!error.message().isEmpty());
            QCOMPARE(error.line(), 1);
        }
        // An empty reply is the exception to the rule above: it yields no fields and equals a
        // default PosFiscalData.
        QVERIFY(PosFiscalParser::parse("").fields.isEmpty());
        QCOMPARE(PosFiscalParser::parse(""), PosFiscalData());
    }

    // A carried document is read where it stands, once: its fields come
    // before those of the elements after it, and an element with children
    // carries the document its whole text makes.
    void readsCarriedDocumentsInPlace_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("fields");
        // GetResult is a leaf, so its text is also kept as a field of its own. The carried total
        // of 5,00 comes before the sibling's 7,00, and the first real value for a name stays.
        QTest::newRow("before a later sibling")
            << _reply("<GetResult>" + _escaped("<d><Total>5,00</Total></d>") + "</GetResult><Total>7,00</Total>")
            << QStringList{"GetResult=<d><Total>5,00</Total></d>", "Total=5,00"};
        // Neither part is a document alone; only the joined text of R parses. The join uses the
        // untrimmed text, which keeps the blank in "FR 1/9", while the field XML_2 is trimmed. The
        // carried field comes first because R is read before its children.
        QTest::newRow("XML_ parts, joined by the element that holds them")
            << _reply("<R><XML_1>" + _escaped("<d><Numero_Documento>FR") + "</XML_1><XML_2>"
                      + _escaped(" 1/9</Numero_Documento></d>") + "</XML_2></R>")
            << QStringList{"Numero_Documento=FR 1/9", "XML_1=<d><Numero_Documento>FR",
                           "XML_2=1/9</Numero_Documento></d>"};
        // The empty Status adds no field and does not stop the text next to it from being read as
        // a document.
        QTest::newRow("beside an empty element")
            << _reply(_escaped("<d><ATCUD>JJ3-9</ATCUD></d>") + "<Status/>") << QStringList{"ATCUD=JJ3-9"};
    }
    void readsCarriedDocumentsInPlace()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, fields);
        QStringList read;
        for (const auto &[name, value] : PosFiscalParser::parseFields(reply))
            read.append(name + u'=' + value);
        QCOMPARE(read, fields);
    }

    void refusesAReplyThatIsNotPlainXml_data()
    {
        QTest::addColumn<QString>("reply");
        // Escaping the whole reply leaves text without a root element. The reply is not unescaped
        // to rescue it; only text inside elements is.
        QTest::newRow("escaped as a whole") << _escaped(_reply("<Total>1</Total>"));
        // This reply is well formed. It is refused for its depth alone, with forty nested elements
        // around the total.
        QTest::newRow("nested too deep")
            << _reply(QString("<a>").repeated(40) + "<Total>1</Total>" + QString("</a>").repeated(40));
    }
    void refusesAReplyThatIsNotPlainXml()
    {
        QFETCH(QString, reply);
        QVERIFY_THROWS_EXCEPTION(XmlParseException, PosFiscalParser::parseFields(reply));
    }
};

QTEST_GUILESS_MAIN(TestPosFiscalParser)
#include "tst_pos_fiscal_parser.moc"
