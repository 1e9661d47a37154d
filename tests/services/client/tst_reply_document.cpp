// Reading back-office replies: rows, the SOAP frame, and hostile shapes.
#include "fake_backend.h"
#include "row_texts.h"

#include "services/client/reply_document.h"

#include <QTest>

namespace {

QByteArray _envelope(const QString &inner)
{
    return FakeBackend::envelope(inner);
}

} // namespace

class TestReplyDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A repeated child keeps its first position and takes the later value,
    // also when a nested row of the same name ends in between and the row
    // before had another shape.
    void repeatedChildrenKeepTheirFirstPlace_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("nested row of the same name")
            << "<Empresa><A>0</A><Empresa>texto</Empresa></Empresa>"
               "<Empresa><A>1</A><Empresa><Q>q</Q><R>r</R><A>x</A></Empresa><A>2</A></Empresa>"
            << QStringList{"A=0,Empresa=texto", "A=2,Empresa=qrx", "Q=q,R=r,A=x"};
        QTest::newRow("repeat after another shape")
            << "<Empresa><B>b</B></Empresa><Empresa><A>1</A><C>c</C><A>2</A></Empresa>"
            << QStringList{"B=b", "A=2,C=c"};
        QTest::newRow("repeat in a row of the same shape")
            << "<Empresa><A>1</A><B>b</B></Empresa><Empresa><A>3</A><B>d</B><A>4</A></Empresa>"
            << QStringList{"A=1,B=b", "A=4,B=d"};
        // The rows after a repeat, and after an element without children,
        // read their own values.
        QTest::newRow("rows after a repeat")
            << "<Empresa><A>1</A><B>b</B><A>2</A></Empresa><Empresa><A>3</A><B>c</B></Empresa>"
               "<Empresa>texto</Empresa><Empresa><A>5</A><B>e</B></Empresa>"
            << QStringList{"A=2,B=b", "A=3,B=c", "A=5,B=e"};
        QTest::newRow("shared values stay apart")
            << "<Empresa><A>1</A><B>1</B></Empresa><Empresa><A>1</A><B>2</B></Empresa>"
            << QStringList{"A=1,B=1", "A=1,B=2"};
        // Past the width at which a row's names are found by hash.
        QString wide = QStringLiteral("<Empresa>");
        QStringList first;
        QStringList second;
        for (int i = 0; i < 30; ++i) {
            wide += QStringLiteral("<C%1>%1</C%1>").arg(i);
            first << QStringLiteral("C%1=%2").arg(i).arg(i == 3 ? QStringLiteral("again") : QString::number(i));
            second << QStringLiteral("C%1=%1").arg(i);
        }
        QTest::newRow("repeat in a wide row")
            << wide + QStringLiteral("<C3>again</C3></Empresa>") + wide + QStringLiteral("</Empresa>")
            << QStringList{first.join(u','), second.join(u',')};
    }

    void repeatedChildrenKeepTheirFirstPlace()
    {
        QFETCH(QString, xml);
        QFETCH(QStringList, rows);
        const auto document = ReplyDocument::parse(_envelope(xml));
        QVERIFY(document);
        const RowList read = document->rows(u"Empresa");
        QCOMPARE(TestSupport::rowTexts(read, u','), rows);
        // Each name is found at its one place.
        for (const Row &row : read) {
            for (const auto &[name, value] : row)
                QCOMPARE(row.value(name), value);
        }
    }

    // Only a SOAP Envelope with a Body, and no DTD, is a reply.
    void onlySoapMessagesAreReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::newRow("envelope") << _envelope("<Empresa><A>1</A></Empresa>") << true;
        QTest::newRow("prefix of its own")
            << QByteArray("<e:Envelope xmlns:e=\"urn:x\"><e:Body/></e:Envelope>") << true;
        QTest::newRow("HTML") << QByteArray("<html><body><Empresa><A>1</A></Empresa></body></html>") << false;
        QTest::newRow("no Body") << QByteArray("<Envelope><Empresa><A>1</A></Empresa></Envelope>") << false;
        QTest::newRow("Body too deep") << QByteArray("<Envelope><Header><Body/></Header></Envelope>") << false;
        QTest::newRow("internal DTD") << QByteArray("<!DOCTYPE Envelope [<!ENTITY e \"x\">]><Envelope><Body>&e;</Body>"
                                                    "</Envelope>")
                                      << false;
        QTest::newRow("DTD without entities") << QByteArray("<!DOCTYPE Envelope><Envelope><Body/></Envelope>") << false;
        QTest::newRow("not XML") << QByteArray("Service Unavailable") << false;
    }

    void onlySoapMessagesAreReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        QCOMPARE(ReplyDocument::parse(body).has_value(), read);
    }

    // A reply is UTF-8 whatever its declaration or a byte-order mark says.
    void readAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name"); // empty: unreadable
        const QByteArray envelope = "<Envelope><Body><Empresa><Nome>Jos\xC3\xA9</Nome></Empresa></Body></Envelope>";
        QTest::newRow("declared UTF-8") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + envelope << "José";
        QTest::newRow("no declaration") << envelope << "José";
        QTest::newRow("declared Latin-1") << "<?xml version='1.0' encoding='ISO-8859-1'?>" + envelope << "José";
        QTest::newRow("not UTF-8") << QByteArray(
            "<Envelope><Body><Empresa><Nome>Jos\xE9</Nome></Empresa></Body></Envelope>")
                                   << "";
        QTest::newRow("UTF-16 with a mark") << QByteArray("\xFF\xFE") + QString::fromUtf8(envelope).toUtf8() << "";
    }

    void readAsUtf8()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        const auto document = ReplyDocument::parse(body);
        QCOMPARE(document.has_value(), !name.isEmpty());
        if (document)
            QCOMPARE(document->rows(u"Empresa").first().value(u"Nome"), name);
    }

    // The shape that made entity expansion grow a small reply a
    // thousandfold is refused before anything is expanded.
    void entityExpansionIsNeverRun()
    {
        QByteArray body = "<?xml version=\"1.0\"?><!DOCTYPE Envelope [<!ENTITY e \"" + QByteArray(4000, 'x')
            + "\">]><Envelope><Body><Empresa><A>";
        body += QByteArray("&e;").repeated(100000);
        body += "</A></Empresa></Body></Envelope>";
        QVERIFY(!ReplyDocument::parse(body));
    }

    // Rows wide and many, read correctly; their speed is measured by the
    // reply benchmark.
    void wideRowsAndManySets()
    {
        QString wide = QStringLiteral("<Empresa>");
        for (int i = 0; i < 20000; ++i)
            wide += QStringLiteral("<C%1>%1</C%1>").arg(i);
        wide += QStringLiteral("<C7>again</C7></Empresa>");
        QString sets;
        for (int i = 0; i < 3000; ++i)
            sets += QStringLiteral("<Empresa%1><A>%1</A></Empresa%1>").arg(i);
        const auto document = ReplyDocument::parse(_envelope(wide + sets));
        QVERIFY(document);
        const RowList rows = document->rows(u"Empresa");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().size(), 20000);
        QCOMPARE(rows.first().entries().at(7), Row::Entry(QStringLiteral("C7"), QStringLiteral("again")));
        QCOMPARE(document->resultSetNames().size(), 3001);
        QCOMPARE(document->resultSetNames().at(2000), QStringLiteral("Empresa1999"));
        QCOMPARE(document->rows(u"Empresa2999").first().value(u"A"), QStringLiteral("2999"));
    }

    // Result sets whose names read as the same number, or as one far past
    // the others, stay apart; a set's rows keep their own names when the
    // set before had another shape.
    void resultSetsFoundByExactName()
    {
        const auto document = ReplyDocument::parse(
            _envelope("<Empresa1><A>one</A></Empresa1><Empresa01><A>zero-one</A><B>b</B></Empresa01>"
                      "<Empresa999999999><B>far</B></Empresa999999999><Empresa0><A>zero</A></Empresa0>"
                      "<Empresa><A>main</A></Empresa><Empresa1><A>again</A><C>c</C></Empresa1>"));
        QVERIFY(document);
        QCOMPARE(document->resultSetNames(), QStringList({"Empresa1", "Empresa01", "Empresa999999999", "Empresa0",
                                                          "Empresa"}));
        const QList<std::pair<QString, QStringList>> expected{
            {"Empresa", {"A=main"}},
            {"Empresa0", {"A=zero"}},
            {"Empresa1", {"A=one", "A=again|C=c"}},
            {"Empresa01", {"A=zero-one|B=b"}},
            {"Empresa999999999", {"B=far"}},
            {"Empresa2", {}},
            {"Empresa001", {}},
        };
        for (const auto &[name, rows] : expected)
            QCOMPARE(TestSupport::rowTexts(document->rows(name)), rows);
    }

    // Once the text is let go of, the result sets read as before; rows of
    // other names, read from the text, give nothing.
    void droppedTextKeepsResultSets()
    {
        auto document = ReplyDocument::parse(
            _envelope("<Session><Sessao>s</Sessao></Session><Empresa><A>main</A></Empresa>"
                      "<Empresa1><A>one</A><B>b</B></Empresa1>"));
        QVERIFY(document);
        QCOMPARE(TestSupport::rowTexts(document->rows(u"Session")), QStringList{"Sessao=s"});
        document->dropText();
        QCOMPARE(TestSupport::rowTexts(document->rows(u"Empresa")), QStringList{"A=main"});
        QCOMPARE(TestSupport::rowTexts(document->rows(u"Empresa1")), QStringList{"A=one|B=b"});
        QCOMPARE(document->rows(u"Session"), RowList());
    }

    // A short reply is read from its bytes at once, a long one a few
    // kilobytes at a time: both read the same rows, and both refuse a
    // reply cut short.
    void shortAndLongRepliesReadAlike_data()
    {
        QTest::addColumn<int>("padding");
        QTest::newRow("short") << 100;
        QTest::newRow("past 64 KB") << 64 * 1024 + 10;
        QTest::newRow("megabytes") << 3 * 1024 * 1024;
    }

    void shortAndLongRepliesReadAlike()
    {
        QFETCH(int, padding);
        const QString xml = QStringLiteral("<Session><Sessao>s</Sessao></Session><Empresa><A>1</A><B>b1</B></Empresa>"
                                           "<Empresa><A>2</A><B>%1</B></Empresa><Empresa><A>ç3</A><B>b3</B></Empresa>")
                                .arg(QString(padding, u'x'));
        const QByteArray body = _envelope(xml);
        const auto document = ReplyDocument::parse(body);
        QVERIFY(document);
        const RowList rows = document->rows(u"Empresa");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].value(u"B").size(), padding);
        QCOMPARE(rows[2].entries(), (QList<Row::Entry>{{"A", "ç3"}, {"B", "b3"}}));
        QCOMPARE(TestSupport::rowTexts(document->rows(u"Session")), QStringList{"Sessao=s"});
        QVERIFY(!ReplyDocument::parse(body.chopped(20)));
    }

    // Rows nested in rows copy their text once per level; a reply that
    // would copy it past twice its size is refused instead of growing
    // without bound.
    void deepNestingIsRefused()
    {
        auto nested = [](int levels) {
            QString xml;
            for (int i = 0; i < levels; ++i)
                xml += QStringLiteral("<Empresa><A>nivel %1 ").arg(i);
            for (int i = 0; i < levels; ++i)
                xml += QStringLiteral("</A></Empresa>");
            return xml;
        };
        const auto shallow = ReplyDocument::parse(_envelope(nested(2)));
        QVERIFY(shallow);
        QCOMPARE(TestSupport::rowTexts(shallow->rows(u"Empresa"), u','),
                 (QStringList{"A=nivel 0 nivel 1 ", "A=nivel 1 "}));
        QVERIFY(!ReplyDocument::parse(_envelope(nested(12000))));
    }
};

QTEST_GUILESS_MAIN(TestReplyDocument)
#include "tst_reply_document.moc"
