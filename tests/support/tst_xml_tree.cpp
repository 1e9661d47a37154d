// A document read whole, refused when it nests too deep or holds no element.
#include "support/xml_tree.h"

#include <QTest>

class TestXmlTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesDocumentsNestedTooDeep()
    {
        const auto nested = [](int depth) { return QString("<a>").repeated(depth) + QString("</a>").repeated(depth); };
        QVERIFY(XmlTree::parse(nested(XmlTree::maxDepth)));
        QString error;
        QVERIFY(!XmlTree::parse(nested(XmlTree::maxDepth + 1), &error));
        QCOMPARE(error, XmlTree::tooDeepMessage());
        QVERIFY(!XmlTree::parse(" ", &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestXmlTree)
#include "tst_xml_tree.moc"
