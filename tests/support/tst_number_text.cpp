#include "support/number_text.h"

#include <QTest>
#include <functional>

namespace {

// Stands for "no number" in the table.
constexpr double _none = -999999;

using Reader = std::function<std::optional<double>(QStringView)>;

Reader _reader(const QString &rule)
{
    if (rule == u"read")
        return NumberText::read;
    if (rule == u"strict")
        return NumberText::readStrict;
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
        row("read", "1.500", 1.5);
        row("read", "-0,5", -0.5);
        row("read", "", _none);
        row("read", "   ", _none);
        row("read", "abc", _none);
        row("read", "1,2,3", _none);
        row("read", "1.234.567", _none);
        row("read", "inf", _none);
        row("read", "1e400", _none);
        // Typed article values: exactly a sign, digits and decimals.
        row("strict", "", 0);
        row("strict", "1.234,56", 1234.56);
        row("strict", "1234.56", 1234.56);
        row("strict", "1.500", 1.5);
        row("strict", "3 , 5", 3.5);
        row("strict", "+7", 7);
        row("strict", "-0,5", -0.5);
        row("strict", "1,234.5", 1234.5);
        row("strict", "1e3", _none);
        row("strict", ",5", _none);
        row("strict", "12.", _none);
        row("strict", "1,2,3", _none);
        row("strict", "12a", _none);
        // A point only: the dashboard's figures.
        row("point", " 12.5 ", 12.5);
        row("point", "12,5", _none);
        row("point", "", _none);
        // Every comma a point: a thousands point makes no number.
        row("comma as point", "12,5", 12.5);
        row("comma as point", " 12.5 ", 12.5);
        row("comma as point", "1e3", 1000);
        row("comma as point", "1.234,56", _none);
        row("comma as point", "1 234", _none);
        row("comma as point", "", _none);
        row("comma as point", "inf", _none);
        // Grouping points only in the whole grouped form.
        row("grouped", "1.234,56", 1234.56);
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
        QCOMPARE(read.value_or(_none), number);
    }

    void plainForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("decimal comma") << "1.234,50" << "1234.50";
        QTest::newRow("decimal point") << "1,234.50" << "1234.50";
        QTest::newRow("blanks") << " - 1 234 , 5 " << "-1234.5";
        QTest::newRow("only a point") << "1.500" << "1.500";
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
