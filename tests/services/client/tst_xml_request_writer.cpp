// The one request writer: what it refuses and how a carried text is written.
#include "services/client/xml_request_writer.h"

#include <QMap>
#include <QTest>
#include <QXmlStreamReader>

// Exercises the request writer from both ends: what it writes is compared as text through
// content(), and the finished envelope is parsed again with QXmlStreamReader to see that the
// values come back. Refusals are followed from the text or name that causes them to isValid(),
// refusedField() and an empty envelope. Slots ending in _data fill a table, and Qt Test runs the
// slot of the same base name once per row, so column names and types must match its QFETCH lines.
// Writers are local to the slot that uses them.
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
        // For an attribute the name reported is that of its element, xml, and not ComId.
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
        // A second refusal, in another element: refusedField() must go on naming the first.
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
        // emptyElement() leaves rows as the open element, so the single end() closes rows and not
        // row. Quote, ampersand, less-than and apostrophe each become an entity, while -2.50
        // passes unchanged.
        writer.start(u"rows").emptyElement(u"row", {{u"Documento", u"1\"&<'"}, {u"Valor", u"-2.50"}}).end();
        QVERIFY(writer.isValid());
        QCOMPARE(writer.content(),
                 QStringLiteral("<rows><row Documento=\"1&quot;&amp;&lt;&apos;\" Valor=\"-2.50\"/></rows>"));
        XmlRequestWriter refused;
        // A name may not begin with a digit in XML. The end() that follows must still find rows
        // open, which is why rows comes out balanced below.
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
        // Parsing applies the line-end rules of XML: a literal return and line feed would come
        // back as one line feed, and a literal return in an attribute as a space.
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

    // Base64 stands in the envelope as the bytes given, exactly where it was
    // written among texts outside ASCII, and reads back as the same bytes;
    // the envelope is the one the text form gives.
    void base64GoesIntoTheEnvelopeAsItIs()
    {
        // %PDF is 4 bytes, NUL and 0xFF are 2, the markup 3 and the line end 2, which makes 11.
        // Without the length the array would stop at the NUL, after 4.
        const QByteArray file("%PDF\x00\xFF<&>\r\n", 11);
        const QByteArray first = file.toBase64();
        const QByteArray second = QByteArrayLiteral("a\xC3\xA7\xC3\xA3o").toBase64();
        XmlRequestWriter writer;
        // The º takes one UTF-16 unit but two UTF-8 bytes, and the € one unit but three, so a
        // Base64 block placed by a position counted in the wrong unit would land in the wrong
        // place.
        writer.start(u"xml", {{u"ComId", u"1"}})
            .element(u"Nome", u"Fatura nº 1 <A&B>")
            .base64Element(u"Conteudo", first)
            .element(u"Nota", u"€\r")
            .base64Element(u"Vazio", {})
            .base64Element(u"Outro", second)
            .end();
        QVERIFY(writer.isValid());
        QCOMPARE(writer.content(), QStringLiteral("<xml ComId=\"1\"><Nome>Fatura nº 1 &lt;A&amp;B&gt;</Nome><Conteudo>")
                     + QLatin1String(first) + QStringLiteral("</Conteudo><Nota>€&#13;</Nota><Vazio></Vazio><Outro>")
                     + QLatin1String(second) + QStringLiteral("</Outro></xml>"));
        const QByteArray envelope = XmlRequestWriter::soapEnvelope(u"BV", u"urn:x&y", writer);
        QCOMPARE(envelope, XmlRequestWriter::soapEnvelopeText(u"BV", u"urn:x&y", writer, {}).toUtf8());
        QVERIFY(envelope.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "));
        QVERIFY(envelope.endsWith("</Outro></xml></BV></soap:Body></soap:Envelope>"));
        QXmlStreamReader reader(envelope);
        QMap<QString, QString> texts;
        while (!reader.atEnd()) {
            const QStringList fields{"Nome", "Conteudo", "Nota", "Vazio", "Outro"};
            // readNext() must stay first in the condition: it moves the reader at each turn, and
            // the checks after it look at the token it reached. readElementText() then goes on to
            // the closing tag.
            if (reader.readNext() == QXmlStreamReader::StartElement && fields.contains(reader.name())
                && reader.namespaceUri() == u"urn:x&y")
                texts.insert(reader.name().toString(), reader.readElementText());
        }
        QVERIFY(!reader.hasError());
        QCOMPARE(QByteArray::fromBase64(texts.value("Conteudo").toLatin1()), file);
        QCOMPARE(QByteArray::fromBase64(texts.value("Outro").toLatin1()), QByteArrayLiteral("a\xC3\xA7\xC3\xA3o"));
        QCOMPARE(texts.value("Nome"), QStringLiteral("Fatura nº 1 <A&B>"));
        QCOMPARE(texts.value("Nota"), QStringLiteral("€\r"));
        QCOMPARE(texts.value("Vazio"), QString());
    }

    // Only standard Base64 goes in as it is, under a valid name; anything
    // else refuses the whole request, naming no field (it is not the user's
    // text to mend).
    void base64Refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        const QString name = QStringLiteral("Conteudo");
        QTest::newRow("empty") << name << QByteArray() << true;
        QTest::newRow("two pads") << name << QByteArray("QQ==") << true;
        QTest::newRow("one pad") << name << QByteArray("QUI=") << true;
        QTest::newRow("plus and slash") << name << QByteArray("+/+/QUJD") << true;
        QTest::newRow("markup") << name << QByteArray("QU<D") << false;
        QTest::newRow("ampersand") << name << QByteArray("QU&D") << false;
        QTest::newRow("line breaks") << name << QByteArray("QUJD\r\nQUJD") << false;
        QTest::newRow("URL alphabet") << name << QByteArray("QU-_") << false;
        QTest::newRow("pad inside") << name << QByteArray("QQ==QUJD") << false;
        // One Base64 character holds 6 bits, less than a byte, so a group needs at least two
        // before its padding.
        QTest::newRow("three pads") << name << QByteArray("Q===") << false;
        QTest::newRow("cut short") << name << QByteArray("QUJ") << false;
        QTest::newRow("NUL") << name << QByteArray("QU\0D", 4) << false;
        // The literal is split because D is a hex digit and would otherwise be read as part of the
        // \xA7 escape.
        QTest::newRow("past ASCII") << name << QByteArray("Q\xC3\xA7" "D") << false;
        // From here the bytes are valid, so the refusal can come from the name alone.
        QTest::newRow("name with markup") << QStringLiteral("Conteudo><Admin") << QByteArray("QUJD") << false;
        QTest::newRow("empty name") << QString() << QByteArray("QUJD") << false;
    }

    void base64Refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        XmlRequestWriter writer;
        // Valid elements stand on both sides: the one written after a refusal must not make the
        // writer valid again.
        writer.element(u"Nome", u"a").base64Element(name, bytes).element(u"Nota", u"b");
        QCOMPARE(writer.isValid(), accepted);
        QCOMPARE(XmlRequestWriter::soapEnvelope(u"BV", u"urn:x", writer).isEmpty(), !accepted);
        QVERIFY(writer.refusedField().isEmpty());
        if (!accepted)
            QVERIFY(!writer.content().contains(QLatin1String(bytes)) || bytes.isEmpty());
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
        // The first unit is followed by another high surrogate, so it is unpaired at 0, though
        // units 1 and 2 form a pair.
        QTest::newRow("two high surrogates") << QString(QChar(0xD83D)) + QChar(0xD83D) + QChar(0xDE00) << 0;
    }

    void firstUncarriable()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        // Positions count UTF-16 units, and -1 means that the text can be carried whole.
        QCOMPARE(XmlRequestWriter::firstUncarriable(text), qsizetype(at));
    }
};

QTEST_GUILESS_MAIN(TestXmlRequestWriter)
#include "tst_xml_request_writer.moc"
