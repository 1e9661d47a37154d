/*
 * Pins how typed amounts become whole cents and how cents become text again, with both ends of the
 * qint64 range among the cases. QtTest pairs a slot with the _data slot of the same name and runs
 * it once per row, so a new case is usually a new row. The reading tests tell three answers apart:
 * a value, an empty optional for refused text, and the zero that readCentsOr0 and readNumber give
 * in place of a refusal.
 */
#include "support/money_text.h"

#include <QTest>
#include <limits>

class TestMoneyText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsCents_data()
    {
        QTest::addColumn<QString>("text");
        // The marker is itself a readable amount, -9.999,99, so no row can expect that amount:
        // readsCents would take it for a refusal.
        QTest::addColumn<qint64>("cents"); // -999999 stands for "not a number"
        QTest::newRow("comma decimal") << "12,50" << qint64(1250);
        QTest::newRow("point decimal") << "1234.5" << qint64(123450);
        QTest::newRow("thousands point, decimal comma") << "1.234,50" << qint64(123450);
        QTest::newRow("thousands comma, decimal point") << "1,234.50" << qint64(123450);
        // A mark may repeat when the other one follows it as the decimal mark; repeated with no
        // other mark, as in 1.2.3 below, it is refused.
        QTest::newRow("two thousands groups") << "1.234.567,89" << qint64(123456789);
        QTest::newRow("one negative cent") << "-0,01" << qint64(-1);
        QTest::newRow("spaces") << " 1 234,5 " << qint64(123450);
        QTest::newRow("empty is zero") << "" << qint64(0);
        // Half a cent moves away from zero on both sides, to 1 and -1, while 2,0049 is 200.49
        // cents and drops to 200.
        QTest::newRow("half cent rounds away from zero") << "0,005" << qint64(1);
        QTest::newRow("negative half cent") << "-0,005" << qint64(-1);
        QTest::newRow("below half a cent") << "2,0049" << qint64(200);
        QTest::newRow("no whole part") << ",5" << qint64(50);
        QTest::newRow("letters") << "12a" << qint64(-999999);
        QTest::newRow("two decimal points") << "1.2.3" << qint64(-999999);
        QTest::newRow("lone sign") << "-" << qint64(-999999);
        // These are the Arabic-Indic digits one and two, which QChar::isDigit accepts, so a reader
        // built on that test alone would let them in.
        QTest::newRow("arabic digits are not ours") << QString::fromUtf8("\u0661\u0662") << qint64(-999999);
        QTest::newRow("too large") << "999999999999999999999" << qint64(-999999);
        // The whole qint64 range, its most negative value included.
        QTest::newRow("largest") << "92233720368547758,07" << std::numeric_limits<qint64>::max();
        QTest::newRow("one past the largest") << "92233720368547758,08" << qint64(-999999);
        QTest::newRow("smallest") << "-92233720368547758,08" << std::numeric_limits<qint64>::min();
        // This is 9223372036854775807.5 cents below zero. Rounding away from zero gives ...808,
        // which a qint64 holds on the negative side only, so the range can be judged only once
        // rounding and sign are both known.
        QTest::newRow("smallest by rounding") << "-92233720368547758,075" << std::numeric_limits<qint64>::min();
        QTest::newRow("one below the smallest") << "-92233720368547758,09" << qint64(-999999);
        // Here the half cent carries ...808.5 to ...809, one past the smallest value.
        QTest::newRow("rounding below the smallest") << "-92233720368547758,085" << qint64(-999999);
    }
    void readsCents()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        const auto read = MoneyText::readCents(text);
        if (cents == -999999) {
            QVERIFY(!read);
            QCOMPARE(MoneyText::readCentsOr0(text), qint64(0));
        } else {
            // Wrapping the expected value makes a refusal fail the comparison too, even in the
            // rows that expect zero.
            QCOMPARE(read, std::optional<qint64>(cents));
        }
    }

    void readsQuantitiesInThousandths()
    {
        QCOMPARE(MoneyText::readScaled(u"2,5", 3), std::optional<qint64>(2500));
        QCOMPARE(MoneyText::readScaled(u"0.125", 3), std::optional<qint64>(125));
        // readNumber gives 0.0 for unreadable text, so its answer alone cannot tell "x" from a
        // typed zero; readNumberIfValid can, and still counts empty text as zero.
        QCOMPARE(MoneyText::readNumber(u"1.234,5"), 1234.5);
        QCOMPARE(MoneyText::readNumber(u"x"), 0.0);
        QCOMPARE(MoneyText::readNumberIfValid(u"x"), std::optional<double>());
        QCOMPARE(MoneyText::readNumberIfValid(u"12,5"), std::optional<double>(12.5));
        QCOMPARE(MoneyText::readNumberIfValid(u""), std::optional<double>(0));
    }

    void writesCents()
    {
        QCOMPARE(MoneyText::formatCents(1250), QStringLiteral("12,50"));
        QCOMPARE(MoneyText::formatCents(0), QStringLiteral("0,00"));
        QCOMPARE(MoneyText::formatCents(-310), QStringLiteral("-3,10"));
        QCOMPARE(MoneyText::formatCents(-1), QStringLiteral("-0,01"));
        QCOMPARE(MoneyText::formatCents(123456789), QStringLiteral("1234567,89"));
        QCOMPARE(MoneyText::formatCentsWithPoint(250), QStringLiteral("2.50"));
        QCOMPARE(MoneyText::formatScaled(1500, 3), QStringLiteral("1,500"));
        QCOMPARE(MoneyText::formatScaled(-333, 3, u'.'), QStringLiteral("-0.333"));
        QCOMPARE(MoneyText::formatScaled(7, 0), QStringLiteral("7"));
        QCOMPARE(MoneyText::formatScaled(0, 0), QStringLiteral("0"));
        // Zeros fill up to the scale and one more stands before the mark: 5 in ten-thousandths is
        // 0.0005.
        QCOMPARE(MoneyText::formatScaled(5, 4, u'.'), QStringLiteral("0.0005"));
        // The one value whose magnitude a qint64 cannot hold.
        QCOMPARE(MoneyText::formatScaled(std::numeric_limits<qint64>::min(), 4, u'.'),
                 QStringLiteral("-922337203685477.5808"));
    }

    void writesAmountTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped with points") << "1.234,50"
                                             << "1234,50";
        QTest::newRow("point decimal") << "1234.5"
                                       << "1234,50";
        QTest::newRow("grouped with a blank") << "1 234,5"
                                              << "1234,50";
        // -0,125 is 12.5 cents below zero, so it is written as -0,13.
        QTest::newRow("rounded half away from zero") << "-0,125"
                                                     << "-0,13";
        QTest::newRow("not a number") << "abc"
                                      << "0,00";
        QTest::newRow("empty") << ""
                               << "0,00";
    }
    void writesAmountTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(MoneyText::formatAmount(text), expected);
    }

    void writesGroupedCents_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cents only") << qint64(5) << "0,05";
        QTest::newRow("three digits, no group") << qint64(99999) << "999,99";
        // The sign must not count as a digit when groups are cut: "-999" has four characters but
        // only three digits, and takes no point.
        QTest::newRow("negative three digits") << qint64(-99999) << "-999,99";
        QTest::newRow("first group") << qint64(100000) << "1.000,00";
        QTest::newRow("negative first group") << qint64(-123456) << "-1.234,56";
        QTest::newRow("millions") << qint64(123456789) << "1.234.567,89";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92.233.720.368.547.758,08";
    }
    void writesGroupedCents()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, expected);
        QCOMPARE(MoneyText::formatCentsGrouped(cents), expected);
    }
};

QTEST_GUILESS_MAIN(TestMoneyText)
#include "tst_money_text.moc"
