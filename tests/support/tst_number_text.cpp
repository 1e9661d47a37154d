/*
 * Runs the same kinds of text through the NumberText readers to show where their rules part: which
 * mark is the decimal one, whether blanks and exponents are allowed, and what empty text means.
 * The reads table picks a reader by the name of its rule, while everyReader puts one text through
 * the five readers, pointText and MoneyText::readCents in a single row. Refusals arrive as empty
 * optionals and are turned into a marker before comparing, so a marker must never be a number that
 * a row really expects. The last tests cover the two functions that answer with text instead of a
 * double.
 */
#include "support/money_text.h"
#include "support/number_text.h"

#include <QTest>
#include <functional>

namespace {

// Stands for "no number" in the table.
constexpr double _none = -999999;

using Reader = std::function<std::optional<double>(QStringView)>;

// A name that matches none of the four tests gives readGrouped, which is how the "grouped" rows
// reach it. A misspelt rule in a row would therefore be run as grouped instead of failing by
// itself.
Reader _reader(const QString &rule)
{
    if (rule == u"read")
        return NumberText::read;
    if (rule == u"comma decimal")
        return NumberText::readCommaDecimal;
    if (rule == u"comma as point")
        return NumberText::readCommaAsPoint;
    if (rule == u"point")
        return NumberText::readWithPoint;
    return NumberText::readGrouped;
}

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per text and rule: the same texts give different answers by
    // rule, and only by rule.
    void reads_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        // The row title is built from rule and text, so a failure names both, and a text may
        // appear again under another rule.
        const auto row = [](const char *rule, const char *text, double number) {
            QTest::addRow("%s: \"%s\"", rule, text) << QString::fromLatin1(rule) << QString::fromUtf8(text) << number;
        };
        // Either form, with both marks the last one is the decimal mark.
        row("read", "12,5", 12.5);
        row("read", "1234.5", 1234.5);
        row("read", "1.234,5", 1234.5);
        row("read", "1,234.5", 1234.5);
        row("read", "1.234.567,89", 1234567.89);
        row("read", " 1 234,5 ", 1234.5);
        // One point alone is a decimal mark under this rule, even with three digits after it;
        // under "grouped" the like text 1.234 is a thousand and more.
        row("read", "1.500", 1.5);
        row("read", "-0,5", -0.5);
        row("read", "", _none);
        row("read", "   ", _none);
        row("read", "abc", _none);
        // A mark that repeats cannot be decimal, and with no second kind of mark to settle the
        // matter the text is refused.
        row("read", "1,2,3", _none);
        row("read", "1.234.567", _none);
        row("read", "inf", _none);
        // The text is well formed, but its value is beyond the largest double, about 1.8e308.
        row("read", "1e400", _none);
        // Typed article values: exactly a sign, digits and decimals; with a
        // comma every point groups.
        row("comma decimal", "", 0);
        row("comma decimal", "1.234,56", 1234.56);
        row("comma decimal", "1234.56", 1234.56);
        row("comma decimal", "1.500", 1.5);
        row("comma decimal", "3 , 5", 3.5);
        row("comma decimal", "+7", 7);
        row("comma decimal", "-0,5", -0.5);
        // The comma makes the point a grouping mark wherever it stands, so 1,2.3 loses its point
        // and reads as 1,23.
        row("comma decimal", "1,2.3", 1.23);
        row("comma decimal", "1e3", _none);
        // A digit is needed on both sides of the mark: this text lacks the one before it, 12. the
        // one after.
        row("comma decimal", ",5", _none);
        row("comma decimal", "12.", _none);
        row("comma decimal", "1,2,3", _none);
        row("comma decimal", "12a", _none);
        // A point only: the dashboard's figures.
        row("point", " 12.5 ", 12.5);
        row("point", "12,5", _none);
        row("point", "", _none);
        // Every comma a point: a thousands point makes no number.
        row("comma as point", "12,5", 12.5);
        row("comma as point", " 12.5 ", 12.5);
        row("comma as point", "1e3", 1000);
        // Turning the comma into a point leaves 1.234.56, and two points make no number.
        row("comma as point", "1.234,56", _none);
        row("comma as point", "1 234", _none);
        row("comma as point", "", _none);
        row("comma as point", "inf", _none);
        // Grouping points only in the whole grouped form.
        row("grouped", "1.234,56", 1234.56);
        // Three digits after the point complete a group, so this is 1234. In 1.23 and 1.2345 the
        // digits do not fill a group of three, and the point is read as decimal.
        row("grouped", "1.234", 1234);
        row("grouped", "-1.234.567,8", -1234567.8);
        row("grouped", "1.5", 1.5);
        row("grouped", "1.23", 1.23);
        row("grouped", " 12,5 ", 12.5);
        row("grouped", "1.2345", 1.2345);
        row("grouped", "n/d", _none);
    }
    void reads()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(double, number);
        const std::optional<double> read = _reader(rule)(text);
        // QCOMPARE allows doubles a tiny relative difference, so a value such as 1234567.89 need
        // not match to the last bit.
        QCOMPARE(read.value_or(_none), number);
    }

    // The same eight texts through every shared reader, side by side: each
    // screen takes the reader its rule names, and a reader that gives
    // nothing is a text that screen refuses.
    void everyReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("read");
        QTest::addColumn<double>("commaDecimal");
        QTest::addColumn<double>("commaAsPoint");
        QTest::addColumn<double>("withPoint");
        QTest::addColumn<double>("grouped");
        QTest::addColumn<QString>("pointText");
        QTest::addColumn<qint64>("cents");
        // Minus one cent is a real amount, so this marker holds only while no row below expects
        // it.
        const qint64 noCents = -1;
        // text: read, commaDecimal, commaAsPoint, withPoint, grouped, pointText, cents
        QTest::newRow("1.234,5") << "1.234,5" << 1234.5 << 1234.5 << _none << _none << 1234.5 << "-" << qint64(123450);
        // The readers differ most here: read takes the last mark as decimal, readCommaDecimal
        // drops the point and gets 1.2345, and the others refuse.
        QTest::newRow("1,234.5") << "1,234.5" << 1234.5 << 1.2345 << _none << _none << _none << "-" << qint64(123450);
        QTest::newRow("1.234.5") << "1.234.5" << _none << _none << _none << _none << _none << "-" << noCents;
        QTest::newRow("12,5") << "12,5" << 12.5 << 12.5 << 12.5 << _none << 12.5 << "12.5" << qint64(1250);
        QTest::newRow(" 12 ") << " 12 " << 12.0 << 12.0 << 12.0 << 12.0 << 12.0 << "12" << qint64(1200);
        // As cents this is -0.4, less than half a cent, so it becomes zero while the number
        // readers keep -0.004.
        QTest::newRow("-0,004") << "-0,004" << -0.004 << -0.004 << -0.004 << _none << -0.004 << "-0.004" << qint64(0);
        QTest::newRow("1e3") << "1e3" << 1000.0 << _none << 1000.0 << 1000.0 << 1000.0 << "1e3" << noCents;
        // Empty text is a zero for readCommaDecimal and readCents, and nothing for the others.
        QTest::newRow("empty") << "" << _none << 0.0 << _none << _none << _none << "-" << qint64(0);
    }
    void everyReader()
    {
        QFETCH(QString, text);
        QFETCH(double, read);
        QFETCH(double, commaDecimal);
        QFETCH(double, commaAsPoint);
        QFETCH(double, withPoint);
        QFETCH(double, grouped);
        QFETCH(QString, pointText);
        QFETCH(qint64, cents);
        QCOMPARE(NumberText::read(text).value_or(_none), read);
        QCOMPARE(NumberText::readCommaDecimal(text).value_or(_none), commaDecimal);
        QCOMPARE(NumberText::readCommaAsPoint(text).value_or(_none), commaAsPoint);
        QCOMPARE(NumberText::readWithPoint(text).value_or(_none), withPoint);
        QCOMPARE(NumberText::readGrouped(text).value_or(_none), grouped);
        QCOMPARE(NumberText::pointText(text).value_or(QStringLiteral("-")), pointText);
        QCOMPARE(MoneyText::readCents(text).value_or(-1), cents);
    }

    // What goes out where a rule turns every comma into a point: always a
    // number, never a text the server cannot read.
    void pointText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::newRow("whole") << "2" << "2";
        QTest::newRow("comma, blanks around") << " 2,5 " << "2.5";
        // The closing zero stays: the accepted text itself goes out, not a number written anew.
        QTest::newRow("point") << "12.50" << "12.50";
        QTest::newRow("negative") << "-1" << "-1";
        QTest::newRow("words") << "dois" << "-";
        QTest::newRow("grouped") << "1.234,50" << "-";
        QTest::newRow("leading comma") << ",5" << ".5";
        QTest::newRow("sign") << "+3" << "+3";
        QTest::newRow("two commas") << "1,2,3" << "-";
        QTest::newRow("blank inside") << "1 234" << "-";
        QTest::newRow("other digits") << QStringLiteral(u"\u0661\u0662") << "-";
        QTest::newRow("infinity") << "inf" << "-";
        QTest::newRow("blanks only") << "   " << "-";
    }
    void pointText()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QCOMPARE(NumberText::pointText(text).value_or(QStringLiteral("-")), sent);
    }

    void plainForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("decimal comma") << "1.234,50" << "1234.50";
        QTest::newRow("decimal point") << "1,234.50" << "1234.50";
        // Blanks go wherever they stand, even between sign and digits, and the grouping point goes
        // too once a comma is there.
        QTest::newRow("blanks") << " - 1 234 , 5 " << "-1234.5";
        QTest::newRow("only a point") << "1.500" << "1.500";
        // plainForm gives text and not an optional, so a blank input comes out as a zero.
        QTest::newRow("blank") << "  " << "0";
    }
    void plainForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(NumberText::plainForm(text), plain);
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
