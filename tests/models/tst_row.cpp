// Rows: an ordered map whose name tables are shared between rows. Every
// change to one row leaves the rows it was copied from, or built beside,
// as they were.
#include "models/row.h"
#include "services/client/reply_document.h"

#include <QTest>

namespace {

QByteArray _envelope(const QString &body)
{
    return (QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>") + body
            + QStringLiteral("</soap:Body></soap:Envelope>"))
        .toUtf8();
}

// Rows of one shape, read as a reply brings them: they share one table.
RowList _readRows(int count)
{
    QString xml;
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<Empresa><Codigo>C%1</Codigo><Nome>Nome %1</Nome><Vazio></Vazio></Empresa>").arg(i);
    const auto document = ReplyDocument::parse(_envelope(xml));
    return document ? document->rows(u"Empresa") : RowList();
}

} // namespace

class TestRow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void insertKeepsFirstPlaceAndReplacesValue()
    {
        Row row{{"A", "1"}, {"B", "2"}, {"A", "3"}};
        QCOMPARE(row.keys(), (QStringList{"A", "B"}));
        QCOMPARE(row.value(u"A"), QStringLiteral("3"));
        row.insert("B", "longer value");
        row.insert("C", "");
        QCOMPARE(row.entries(), (QList<Row::Entry>{{"A", "3"}, {"B", "longer value"}, {"C", ""}}));
        // Present and empty is not absent.
        QVERIFY(!row.value(u"C").isNull());
        QVERIFY(row.value(u"C").isEmpty());
        QVERIFY(row.value(u"D").isNull());
        QCOMPARE(row.value(u"D", QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(row.firstPresent({u"D", u"C", u"A"}, QStringLiteral("none")), QString(""));
        QCOMPARE(row.firstNonBlank({u"D", u"C", u"B"}), QStringLiteral("longer value"));

        QVERIFY(row.remove(u"B"));
        QVERIFY(!row.remove(u"B"));
        QCOMPARE(row.entries(), (QList<Row::Entry>{{"A", "3"}, {"C", ""}}));
        row.insert("A", "");
        row.insert("B", "again");
        QCOMPARE(row.entries(), (QList<Row::Entry>{{"A", ""}, {"C", ""}, {"B", "again"}}));
        QCOMPARE(row, (Row{{"A", ""}, {"C", ""}, {"B", "again"}}));
        QVERIFY(row != (Row{{"A", ""}, {"B", ""}, {"C", "again"}}));
        QCOMPARE(Row::fromJson(row.toJson()).value(u"B"), QStringLiteral("again"));
    }

    // Rows read from one reply share their names; changing one changes no
    // other, whichever way it is changed.
    void changesStayInTheirRow()
    {
        RowList rows = _readRows(4);
        QCOMPARE(rows.size(), 4);
        const RowList before = rows;
        rows[0].insert("Extra", "e0");
        rows[1].insert("Extra", "e1");
        rows[2].remove(u"Nome");
        rows[3].insert("Codigo", "changed");
        QCOMPARE(rows[0].entries(),
                 (QList<Row::Entry>{{"Codigo", "C0"}, {"Nome", "Nome 0"}, {"Vazio", ""}, {"Extra", "e0"}}));
        QCOMPARE(rows[1].value(u"Extra"), QStringLiteral("e1"));
        QCOMPARE(rows[1].keys(), rows[0].keys());
        QCOMPARE(rows[2].keys(), (QStringList{"Codigo", "Vazio"}));
        QCOMPARE(rows[3].value(u"Codigo"), QStringLiteral("changed"));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(before[i].keys(), (QStringList{"Codigo", "Nome", "Vazio"}));
            QCOMPARE(before[i].value(u"Codigo"), QStringLiteral("C%1").arg(i));
            QCOMPARE(before[i].value(u"Nome"), QStringLiteral("Nome %1").arg(i));
            QVERIFY(!before[i].value(u"Vazio").isNull());
        }
        // Rows that added a name, then another one each.
        rows[0].insert("Last", "a");
        rows[1].insert("Other", "b");
        QCOMPARE(rows[0].keys().last(), QStringLiteral("Last"));
        QCOMPARE(rows[1].keys().last(), QStringLiteral("Other"));
        QVERIFY(!rows[1].contains(u"Last"));
        Row copy = rows[0];
        copy.insert("Last", "z");
        QCOMPARE(rows[0].value(u"Last"), QStringLiteral("a"));
        QVERIFY(rows[0] != copy);
    }

    // Rows read together share one store of values: a row kept alone
    // reads and changes its own values however the others went.
    void rowsOutliveTheRowsReadWithThem()
    {
        Row first;
        Row middle;
        {
            const RowList rows = _readRows(5);
            first = rows[0];
            middle = rows[2];
        }
        QCOMPARE(first.entries(), (QList<Row::Entry>{{"Codigo", "C0"}, {"Nome", "Nome 0"}, {"Vazio", ""}}));
        QCOMPARE(middle.value(u"Nome"), QStringLiteral("Nome 2"));
        const Row kept = first;
        first.insert("Nome", "outro nome");
        first.insert("Extra", "e");
        middle.remove(u"Codigo");
        middle.insert("Nome", "");
        QCOMPARE(first.entries(),
                 (QList<Row::Entry>{{"Codigo", "C0"}, {"Nome", "outro nome"}, {"Vazio", ""}, {"Extra", "e"}}));
        QCOMPARE(middle.entries(), (QList<Row::Entry>{{"Nome", ""}, {"Vazio", ""}}));
        QCOMPARE(kept.value(u"Nome"), QStringLiteral("Nome 0"));
        QVERIFY(!kept.contains(u"Extra"));
        QCOMPARE(middle, (Row{{"Nome", ""}, {"Vazio", ""}}));
    }

    // A builder's rows share its store; a row begun and never taken leaves
    // nothing in the next, nor does one whose repeated name it gave back.
    void builderRowsShareTheirStore()
    {
        RowBuilder builder;
        builder.appendNamed("A", u"1");
        builder.appendNamed("B", u"22");
        const Row shape = builder.take();
        builder.start(shape);
        QVERIFY(builder.follows(u"A"));
        builder.appendFollowing(u"abandoned");
        builder.start(shape);
        builder.appendFollowing(u"3");
        QVERIFY(builder.follows(u"B"));
        builder.appendFollowing(u"44");
        const Row second = builder.take();
        builder.start(second);
        builder.appendNamed("A", u"5");
        builder.appendNamed("A", u"6");
        const Row repeated = builder.take();
        builder.start(repeated);
        builder.appendFollowing(u"7");
        const Row shorter = builder.take();
        QVERIFY(builder.take().isEmpty());

        QCOMPARE(shape, (Row{{"A", "1"}, {"B", "22"}}));
        QCOMPARE(second, (Row{{"A", "3"}, {"B", "44"}}));
        QVERIFY(second.sharesNamesWith(shape));
        QCOMPARE(repeated, (Row{{"A", "6"}}));
        QCOMPARE(shorter, (Row{{"A", "7"}}));
    }

    // Past a few dozen names they are looked up by hash: repeats appended
    // by a reader keep the first one found, removals move the others.
    void wideRows()
    {
        Row row;
        for (int i = 0; i < 200; ++i)
            row.append(QStringLiteral("N%1").arg(i), QString::number(i));
        row.append(QStringLiteral("N7"), QStringLiteral("repeat"));
        QCOMPARE(row.size(), 201);
        QCOMPARE(row.value(u"N7"), QStringLiteral("7"));
        QCOMPARE(row.value(u"N199"), QStringLiteral("199"));
        QVERIFY(row.remove(u"N7"));
        QCOMPARE(row.value(u"N7"), QStringLiteral("repeat"));
        QCOMPARE(row.value(u"N8"), QStringLiteral("8"));
        row.insert(QStringLiteral("N150"), QStringLiteral("new"));
        QCOMPARE(row.value(u"N150"), QStringLiteral("new"));
        QCOMPARE(row.value(u"N151"), QStringLiteral("151"));

        int seen = 0;
        for (const auto &[name, value] : row) {
            if (name == u"N150")
                QCOMPARE(value, QStringLiteral("new"));
            ++seen;
        }
        QCOMPARE(seen, 200);
    }
};

QTEST_GUILESS_MAIN(TestRow)
#include "tst_row.moc"
