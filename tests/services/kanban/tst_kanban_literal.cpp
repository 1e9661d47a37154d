// The relaxed board payload: what it accepts beyond JSON, what it refuses,
// the nesting limit and where a failure is reported.
#include "services/kanban/kanban_literal.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Feeds relaxed board text to KanbanLiteral::parse and checks either the value it builds or the
// offset at which it gives up. Accepted texts are turned back into compact JSON here, so one
// string comparison covers a whole nested value. Refused texts go through _failureOffset, which
// turns the exception into an optional offset. The depth test uses both routes on generated
// nesting.
QString _compact(const QVariant &value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// No value means the text was accepted, so a refusal at offset 0 stays distinct from success. An
// exception of another type is not caught and fails the test.
std::optional<qsizetype> _failureOffset(const QString &text)
{
    try {
        KanbanLiteral::parse(text);
    } catch (const KanbanFormatException &error) {
        // The Qt Test check macros return without a value and cannot stand in a function that
        // returns one, so a wrong message aborts the run instead.
        if (error.message() != u"Dados Kanban inválidos")
            qFatal("unexpected message");
        return error.offset();
    }
    return std::nullopt;
}

QString _nested(int depth)
{
    // depth - 1 lists around a scalar: the scalar stands at `depth`.
    return QString(depth - 1, u'[') + u'1' + QString(depth - 1, u']');
}

} // namespace

class TestKanbanLiteral : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accepts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        // The expected keys are in sorted order because a QVariantMap sorts them: "$x_1" is
        // written last and comes out first.
        QTest::newRow("relaxed object")
            << "{ id: 7, 'title': 'A fazer', dragTo: ['2', \"3\",], $x_1: null, }"
            << "{\"$x_1\":null,\"dragTo\":[\"2\",\"3\"],\"id\":7,\"title\":\"A fazer\"}";
        QTest::newRow("empty list") << "[]" << "[]";
        QTest::newRow("empty object") << " {\t} " << "{}";
        QTest::newRow("repeated key replaces") << "{a:1,a:2}" << "{\"a\":2}";
        QTest::newRow("single quote escaped, double plain") << "['it\\'s \"x\"']" << "[\"it's \\\"x\\\"\"]";
        QTest::newRow("other escapes") << "[\"\\q\\/\\\\\\n\\u00e9\"]" << "[\"q/\\\\\\né\"]";
        QTest::newRow("point without digits") << "[-12.]" << "[-12]";
        QTest::newRow("exponent without fraction") << "[2e3, 1.5E-1]" << "[2000,0.15]";
        QTest::newRow("words") << "[true,false,null]" << "[true,false,null]";
        // The space after \x01 also ends the C++ hex escape; without it the digit 1 would be taken
        // into the escape.
        QTest::newRow("control characters are space") << QStringLiteral("[\x01 1\x1f]") << "[1]";
    }
    void accepts()
    {
        QFETCH(QString, text);
        QFETCH(QString, json);
        QCOMPARE(_compact(KanbanLiteral::parse(text)), json);
    }

    void keepsIntegersAndNumbers()
    {
        const QVariantMap map = KanbanLiteral::parse(QStringLiteral("{n: 42, f: 4.5, big: 123456789012345678901}")).toMap();
        QCOMPARE(map.value("n").typeId(), QMetaType::LongLong);
        QCOMPARE(map.value("n").toLongLong(), 42);
        QCOMPARE(map.value("f").typeId(), QMetaType::Double);
        // The number has 21 digits, beyond the 19 of the largest 64-bit integer, so it is kept as
        // a double instead of failing.
        QCOMPARE(map.value("big").typeId(), QMetaType::Double);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::newRow("list of a comma") << "[,]" << 1;
        QTest::newRow("object of a comma") << "{,}" << 1;
        // Offsets count from 0: in "[1,,2]" the first comma is at 2 and the second, the one
        // refused, at 3.
        QTest::newRow("two commas") << "[1,,2]" << 3;
        QTest::newRow("no comma between") << "[1 2]" << 3;
        QTest::newRow("leading point") << "[.5]" << 1;
        QTest::newRow("leading plus") << "[+1]" << 1;
        QTest::newRow("capital True") << "[True]" << 1;
        QTest::newRow("NaN") << "[NaN]" << 1;
        QTest::newRow("key starts with a digit") << "{1a: 2}" << 1;
        QTest::newRow("comment") << "{/* x */ a: 1}" << 1;
        // The text ends inside the escape, yet the offset is 4, where the hex digits begin, and
        // not the end of the text.
        QTest::newRow("short unicode escape") << "[\"\\u00e" << 4;
        QTest::newRow("bad unicode escape") << "[\"\\u00g0\"]" << 4;
        QTest::newRow("unterminated string") << "['abc" << 5;
        QTest::newRow("empty text") << "   " << 3;
        QTest::newRow("missing colon") << "{a 1}" << 3;
        QTest::newRow("trailing text") << "[1, 2] x" << 7;
        QTest::newRow("second value") << "{} {}" << 3;
    }
    void refuses()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QCOMPARE(_failureOffset(text), std::optional<qsizetype>(offset));
    }

    void depthLimit()
    {
        QCOMPARE(KanbanLiteral::parse(_nested(40)).isValid(), true);
        QVERIFY(_failureOffset(_nested(41)).has_value());
        // Objects count the same as lists.
        QString objects;
        for (int i = 0; i < 39; ++i)
            objects += "{a:";
        objects += "1" + QString(39, u'}');
        QVERIFY(KanbanLiteral::parse(objects).isValid());
        // The lists are never closed, so this must be refused without the parser running out of
        // stack on the way down.
        QVERIFY(_failureOffset(QString(100000, u'[')).has_value());
    }
};

QTEST_GUILESS_MAIN(TestKanbanLiteral)
#include "tst_kanban_literal.moc"
