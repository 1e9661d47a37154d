// The grammar of dictated and quickly typed stock lines.
#include "pos/services/stock/stock_voice.h"

#include <QTest>

class TestStockVoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void grammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines"); // quantity|reference|note|label
        QTest::newRow("45 do L50") << "45 do L50" << QStringList{"45|L50||L50"};
        QTest::newRow("with a note")
            << "1200 do por1234 cor 0" << QStringList{"1200|por1234|cor 0|por1234 · cor 0"};
        QTest::newRow("three lines, cases, comma, line break")
            << "2,5 DA A1; 3 dos B2\n7 d C3" << QStringList{"2.5|A1||A1", "3|B2||B2", "7|C3||C3"};
        QTest::newRow("empty pieces dropped") << "45 do L50;;" << QStringList{"45|L50||L50"};
        QTest::newRow("blanks around separators")
            << "  1 de X   ;   2.5 das Y  z   w  \n\n" << QStringList{"1|X||X", "2.5|Y|z w|Y · z w"};
        QTest::newRow("no linking word") << "45 L50" << QStringList{};
        QTest::newRow("quantity in words") << "dez do L50" << QStringList{};
        QTest::newRow("linking word glued") << "45 doL50" << QStringList{};
        QTest::newRow("bad piece skipped, good kept") << "abc; 4 do K1" << QStringList{"4|K1||K1"};
        QTest::newRow("blank") << "  \n ; " << QStringList{};
    }
    void grammar()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QStringList read;
        for (const StockVoiceItem &item : StockVoice::parse(text, 1700000000000000))
            read.append(QStringList{item.quantity, item.reference, item.note, item.label()}.join(u'|'));
        QCOMPARE(read, lines);
    }

    void identifiersCarryTheStampAndPosition()
    {
        const QList<StockVoiceItem> items = StockVoice::parse(QStringLiteral("x; 1 do A; 2 do B"), 42);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).id, QStringLiteral("42-0"));
        QCOMPARE(items.at(1).id, QStringLiteral("42-1"));
    }
};

QTEST_MAIN(TestStockVoice)
#include "tst_stock_voice.moc"
