// Which element of a reply carries an escaped document.
#include "support/xml_parse_exception.h"
#include "support/xml_tree.h"

#include <QTest>

class TestXmlTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsTheElementThatCarriesADocument()
    {
        const auto root = XmlTree::parse("<s:Envelope xmlns:s=\"urn:s\"><s:Body><Result> &lt;a&gt;1&lt;/a&gt; </Result>"
                                         "</s:Body><Note>&lt;b</Note><Mixed>&lt;c&gt;<i>x</i>&lt;/c&gt;</Mixed>"
                                         "</s:Envelope>");
        QVERIFY(root);
        QStringList carriers;
        XmlTree::walk(*root, [&](const XmlElement &element) {
            if (XmlTree::carriesDocument(element))
                carriers.append(element.name);
        });
        // The body holds exactly the result's text, so the result alone reads
        // it; the envelope's text joins several children's, so it is its own
        // (and, not being a document, later reads as nothing).
        QCOMPARE(carriers, (QStringList{"Envelope", "Result", "Mixed"}));
    }

    void refusesDocumentsNestedTooDeep()
    {
        const auto nested = [](int depth) { return QString("<a>").repeated(depth) + QString("</a>").repeated(depth); };
        QVERIFY(XmlTree::parse(nested(XmlTree::maxDepth)));
        QString error;
        QVERIFY(!XmlTree::parse(nested(XmlTree::maxDepth + 1), &error));
        QCOMPARE(error, XmlTree::tooDeepMessage());
        QVERIFY_THROWS_EXCEPTION(XmlParseException, XmlTree::parseOrThrow(nested(XmlTree::maxDepth + 1)));
        QVERIFY_THROWS_EXCEPTION(XmlParseException, XmlTree::parseOrThrow(" "));
    }
};

QTEST_GUILESS_MAIN(TestXmlTree)
#include "tst_xml_tree.moc"
