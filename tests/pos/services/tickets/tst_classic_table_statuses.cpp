// The table selector's readers: the tables of a POS.Tables reply, the
// default tables, and the occupied tables of the open-ticket list with
// their totals read by the client's money reader.
#include "fake_backend.h"

#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/classic_table_statuses.h"

#include <QTest>

// Test data columns are stored and fetched by metatype, so the declarations here let addColumn and
// QFETCH carry these types.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Encodes the rows through the fake backend and decodes them as UTF-8, so each reader under test
// parses a whole reply text rather than ready-made rows.
QString _reply(const RowList &rows)
{
    return QString::fromUtf8(FakeBackend::mobRows(rows));
}

// One row per value with the same description throughout, so only Mesa can decide which tables a
// reader keeps.
RowList _tables(const QStringList &values)
{
    RowList rows;
    for (const QString &value : values)
        rows.append(Row{{"Mesa", value}, {"Descricao", "Mesa"}});
    return rows;
}

// An open ticket of table `table` with the given total fields.
Row _ticket(const QString &table, const QString &number, const Row &totals, const QString &type = QStringLiteral("FS"))
{
    Row row{{"Mesa", table},  {"Talao", number}, {"Tipo_Documento", type}, {"Data_Talao", "2026-12-14 12:00:00"},
            {"Anulado", "0"}, {"Fechado", "0"},  {"Estado", "A"}};
    // The base row has no total field of its own. Passing an empty totals row therefore gives a
    // ticket without any total, which openTicketTotals relies on.
    for (const auto &[name, value] : totals)
        row.insert(name, value);
    return row;
}

} // namespace

// A slot ending in _data supplies the rows for the slot it is named after, which runs once per
// row. The two slots without one build their input inline.
class TestClassicTableStatuses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tableNumbers_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("tables");
        // "3" and "03" are the same table and give one "3"; "01" and " 2 " lose their padding.
        // "x", "0" and "-1" are dropped, although table 0 is valid among the default tables and
        // the open tickets.
        QTest::newRow("padded, blank, repeated, zero, negative, letters")
            << _tables({"3", "01", " 2 ", "03", "x", "0", "-1"}) << QStringList{"1", "2", "3"};
        // Sorting as text would give 10, 100, 9.
        QTest::newRow("numeric order, not text order") << _tables({"10", "9", "100"}) << QStringList{"9", "10", "100"};
        // 999999 is kept and 1000000 is not. The twenty-digit value does not fit in 64 bits and
        // must be dropped as well, not wrapped into some valid table.
        QTest::newRow("too large to be a table")
            << _tables({"999999", "1000000", "99999999999999999999"}) << QStringList{"999999"};
        // The limit applies to the value and not to the text length: eight characters here still
        // mean table 7.
        QTest::newRow("leading zeros past six digits") << _tables({"00000007"}) << QStringList{"7"};
        QTest::newRow("rows without Mesa") << RowList{Row{{"Descricao", "Esplanada"}}} << QStringList{};
        QTest::newRow("no rows") << RowList{} << QStringList{};
    }

    void tableNumbers()
    {
        QFETCH(RowList, rows);
        QFETCH(QStringList, tables);
        QCOMPARE(classicTableNumbers(_reply(rows)), tables);
    }

    void faultyRepliesThrow()
    {
        // A fault must throw. Read as an empty list, it would look the same as a reply with no
        // tables or with every table free.
        const QString fault = QString::fromUtf8(FakeBackend::fault(QStringLiteral("Erro interno")));
        QVERIFY_THROWS_EXCEPTION(ClassicPosException, classicTableNumbers(fault));
        QVERIFY_THROWS_EXCEPTION(ClassicPosException, classicOpenTableStatuses(fault, QStringLiteral("FS")));
    }

    void defaultTables_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("last");
        // The list runs from "0" up to the count held within 1 to 999, so its size is that count
        // plus one: 0 and -4 give 2 entries, 10 gives 11, 1500 gives 1000.
        QTest::newRow("none: still one table") << 0 << 2 << "1";
        QTest::newRow("negative") << -4 << 2 << "1";
        QTest::newRow("ten") << 10 << 11 << "10";
        QTest::newRow("past the limit") << 1500 << 1000 << "999";
    }

    void defaultTables()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(QString, last);
        const QStringList tables = classicDefaultTables(count);
        QCOMPARE(tables.size(), size);
        QCOMPARE(tables.first(), QStringLiteral("0"));
        QCOMPARE(tables.last(), last);
    }

    // Every table with an open ticket is occupied, whatever its total says;
    // the total is read as the rest of the client reads money.
    void openTicketTotals_data()
    {
        QTest::addColumn<Row>("totals");
        QTest::addColumn<std::optional<qint64>>("cents");
        QTest::newRow("thousands point, decimal comma") << Row{{"Total", "1.234,50"}} << std::optional<qint64>(123450);
        QTest::newRow("one decimal") << Row{{"Total", "12,5"}} << std::optional<qint64>(1250);
        // With no comma present the point is the decimal mark, so 7.25 is 725 cents, while in
        // 1.234,50 it only groups thousands.
        QTest::newRow("point as decimal mark") << Row{{"Total", "7.25"}} << std::optional<qint64>(725);
        QTest::newRow("blanks inside") << Row{{"Total", " 1 234,00 "}} << std::optional<qint64>(123400);
        QTest::newRow("negative") << Row{{"Total", "-3,10"}} << std::optional<qint64>(-310);
        QTest::newRow("zero") << Row{{"Total", "0"}} << std::optional<qint64>(0);
        // An unreadable total is an empty optional, but a missing total field counts as 0 cents.
        // The two cases must stay distinct.
        QTest::newRow("unreadable") << Row{{"Total", "abc"}} << std::optional<qint64>();
        QTest::newRow("no total field") << Row{} << std::optional<qint64>(0);
        // Total is looked for first, then Valor_Total, then Valor: here 8,40 wins over 1,00.
        QTest::newRow("Valor_Total when Total is absent")
            << Row{{"Valor_Total", "8,40"}, {"Valor", "1,00"}} << std::optional<qint64>(840);
        QTest::newRow("Valor last") << Row{{"Valor", "2,00"}} << std::optional<qint64>(200);
    }

    void openTicketTotals()
    {
        QFETCH(Row, totals);
        QFETCH(std::optional<qint64>, cents);
        // The ticket says table "05" and type "FS" while the caller asks for "fs". The key must
        // come out as "5", and the type must match whatever its case.
        const QMap<QString, ClassicTableStatus> statuses = classicOpenTableStatuses(
            _reply({_ticket("05", "41", totals)}), QStringLiteral("fs"));
        QCOMPARE(statuses.keys(), QStringList{"5"});
        QCOMPARE(statuses.value("5").totalCents, cents);
    }

    void onlyOpenTicketsOfTheDocumentTypeCount()
    {
        Row closed = _ticket("3", "43", {{"Total", "5,00"}});
        // Nothing but this flag and the ticket's own table, number and total sets it apart from
        // the tickets that count, so the flag alone must drop table 3.
        closed.insert(QStringLiteral("Fechado"), QStringLiteral("1"));
        // Ticket 42 has another document type, 43 is closed and 44 names no numeric table. That
        // leaves 40 on table 0 and 45 on table 7.
        const RowList rows{_ticket("0", "40", {{"Total", "1,00"}}),
                           _ticket("2", "42", {{"Total", "5,00"}}, QStringLiteral("FT")), closed,
                           _ticket("x", "44", {{"Total", "5,00"}}), _ticket("7", "45", {{"Total", "9,99"}})};
        const QMap<QString, ClassicTableStatus> statuses = classicOpenTableStatuses(_reply(rows), "FS");
        QCOMPARE(statuses.keys(), (QStringList{"0", "7"}));
        QCOMPARE(statuses.value("7").totalCents, std::optional<qint64>(999));
    }
};

QTEST_GUILESS_MAIN(TestClassicTableStatuses)
#include "tst_classic_table_statuses.moc"
