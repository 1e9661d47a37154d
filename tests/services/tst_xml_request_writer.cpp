// The one request writer: what it refuses and how a carried text is written.
#include "services/xml_request_writer.h"

#include <QTest>
#include <QXmlStreamReader>

class TestXmlRequestWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The field named is where the text stood: an element's own text, a
    // text inside an open element, an attribute of an element. The first
    // refusal is the one named; nothing refused leaves the writer.
    void aRefusedTextNamesItsField_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("field");
        QTest::newRow("element") << 0 << "Codigo";
        QTest::newRow("text inside an open element") << 1 << "Linha";
        QTest::newRow("attribute") << 2 << "xml";
    }

    void aRefusedTextNamesItsField()
    {
        QFETCH(int, where);
        QFETCH(QString, field);
        const QString gs1 = QStringLiteral("0105601234567890\u001D10LOTE1");
        XmlRequestWriter writer;
        writer.element(u"Session", u"s");
        if (where == 0)
            writer.element(u"Codigo", gs1);
        else if (where == 1)
            writer.start(u"Linha").text(gs1).end();
        else
            writer.start(u"xml", {{u"ComId", gs1}}).end();
        writer.element(u"Outro", QStringLiteral("x\uFFFF"));
        QVERIFY(!writer.isValid());
        QCOMPARE(writer.refusedField(), field);
        QVERIFY(!writer.content().contains(u"LOTE1"));
        QVERIFY(XmlRequestWriter::soapEnvelope(u"BV", u"urn:x", writer).isEmpty());
        QCOMPARE(XmlRequestWriter::uncarriableMessage(field),
                 QStringLiteral("O campo %1 contém caracteres que não podem ser enviados. Apague-os e tente novamente.")
                     .arg(field));
    }

    // A reader turns a literal carriage return into a line feed; written as
    // a reference it comes back as it was, in text and in attributes.
    // An element without content closes in its own tag, its attribute
    // values escaped; a refused name leaves nothing open behind it.
    void emptyElementClosesInItsTag()
    {
        XmlRequestWriter writer;
        writer.start(u"rows").emptyElement(u"row", {{u"Documento", u"1\"&<'"}, {u"Valor", u"-2.50"}}).end();
        QVERIFY(writer.isValid());
        QCOMPARE(writer.content(),
                 QStringLiteral("<rows><row Documento=\"1&quot;&amp;&lt;&apos;\" Valor=\"-2.50\"/></rows>"));
        XmlRequestWriter refused;
        refused.start(u"rows").emptyElement(u"1row", {}).end();
        QVERIFY(!refused.isValid());
        QCOMPARE(refused.content(), QStringLiteral("<rows></rows>"));
    }

    void carriageReturnsSurvive()
    {
        XmlRequestWriter writer;
        writer.start(u"xml", {{u"Nota", u"a\rb"}}).element(u"Texto", u"1\r\n2\r").end();
        QVERIFY(writer.isValid());
        QVERIFY(!writer.content().contains(u'\r'));
        QXmlStreamReader reader(XmlRequestWriter::soapEnvelope(u"BV", u"urn:x", writer));
        QString attribute;
        QString text;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == u"xml")
                attribute = reader.attributes().value(QStringLiteral("Nota")).toString();
            else if (reader.name() == u"Texto")
                text = reader.readElementText();
        }
        QVERIFY(!reader.hasError());
        QCOMPARE(attribute, QStringLiteral("a\rb"));
        QCOMPARE(text, QStringLiteral("1\r\n2\r"));
    }

    void firstUncarriable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        QTest::newRow("plain") << QStringLiteral("Açúcar 1€") << -1;
        QTest::newRow("tab, line feed, carriage return") << QStringLiteral("\t\n\r") << -1;
        QTest::newRow("pair") << QString::fromUcs4(U"\U0001F600x") << -1;
        QTest::newRow("NUL") << QString(QChar(0)) << 0;
        QTest::newRow("U+001F") << QStringLiteral("ab\u001F") << 2;
        QTest::newRow("U+FFFE") << QStringLiteral("a\uFFFE") << 1;
        QTest::newRow("high surrogate at the end") << QStringLiteral("ab") + QChar(0xD83D) << 2;
        QTest::newRow("low surrogate first") << QString(QChar(0xDE00)) + QStringLiteral("a") << 0;
        QTest::newRow("two high surrogates") << QString(QChar(0xD83D)) + QChar(0xD83D) + QChar(0xDE00) << 0;
    }

    void firstUncarriable()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        QCOMPARE(XmlRequestWriter::firstUncarriable(text), qsizetype(at));
    }
};

QTEST_GUILESS_MAIN(TestXmlRequestWriter)
#include "tst_xml_request_writer.moc"
