// What the repair screens write in their lists' cells: the server's
// year-month-day dates day/month/year, with their time where they carry
// one; amounts and quantities written with a point in the interface
// language; anything else as it came.
#include "services/repair/repair_cells.h"
#include "texts/pos_locale_controller.h"

#include <QTest>

// Checks how RepairCells turns server text into what a list shows. Each _data() function fills a
// table, and the function of the same name runs once per row, fetching the columns by name.
// dates() needs no language, while tableCells() configures one per row, a state shared by the
// whole process that cleanup() resets.
class TestRepairCells : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each data row, so a language set by tableCells() does not carry over
    // into the next row.
    void cleanup() { PosLocaleController::followDevice(); }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("dayAndTime");
        QTest::newRow("date") << "2024-05-02" << "02/05/2024" << "02/05/2024";
        QTest::newRow("date and time") << "2024-05-02T10:20:30" << "02/05/2024" << "02/05/2024 10:20";
        QTest::newRow("a blank before the time, milliseconds")
            << "2024-05-02 10:20:30.123" << "02/05/2024" << "02/05/2024 10:20";
        // A time of exactly midnight counts as no time, so dayAndTime() gives the day alone.
        QTest::newRow("midnight") << "2024-05-02T00:00:00" << "02/05/2024" << "02/05/2024";
        QTest::newRow("already day/month/year") << "02/05/2024" << "02/05/2024" << "02/05/2024";
        // Only two-digit months and days are recognised; "2024-5-02" passes through both functions
        // unchanged.
        QTest::newRow("one digit month") << "2024-5-02" << "2024-5-02" << "2024-5-02";
        QTest::newRow("a time alone") << "09:30" << "09:30" << "09:30";
        QTest::newRow("empty") << "" << "" << "";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, day);
        QFETCH(QString, dayAndTime);
        QCOMPARE(RepairCells::day(text), day);
        QCOMPARE(RepairCells::dayAndTime(text), dayAndTime);
    }

    void tableCells_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("shown");
        QTest::newRow("amount") << "pt-PT" << "Valor" << "64.00" << true << "64,00";
        // Money gets two decimals and the language's grouping: "1234.5" becomes "1,234.50" in
        // English.
        QTest::newRow("amount in English") << "en" << "Valor" << "1234.5" << true << "1,234.50";
        QTest::newRow("amount with a comma, as it came") << "pt-PT" << "Valor" << "12,50" << true << "12,50";
        QTest::newRow("a value that is no amount") << "pt-PT" << "Valor" << "Preto" << false << "Preto";
        // With the money flag false, the column name makes this a quantity with three decimals:
        // "1.0" becomes "1,000" in pt-PT, where the comma is the decimal sign.
        QTest::newRow("quantity") << "pt-PT" << "Quantidade" << "1.0" << false << "1,000";
        QTest::newRow("quantity in English") << "en" << "Quantidade" << "2.5" << false << "2.500";
        QTest::newRow("line date") << "pt-PT" << "Data" << "2026-12-18T13:49:04" << false << "18/12/2026 13:49";
        QTest::newRow("service start") << "pt-PT" << "Inicio" << "2026-12-18 09:00" << false << "18/12/2026 09:00";
        QTest::newRow("service time alone") << "pt-PT" << "Fim" << "10:30" << false << "10:30";
        // The name decides here too: a reference that looks like a date must not be rewritten.
        QTest::newRow("reference") << "pt-PT" << "Referencia" << "2026-12-18" << false << "2026-12-18";
    }
    void tableCells()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, money);
        QFETCH(QString, shown);
        // Must come before tableCell(), which takes no language argument and follows the
        // configured one.
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(RepairCells::tableCell(name, text, money), shown);
    }
};

QTEST_GUILESS_MAIN(TestRepairCells)
#include "tst_repair_cells.moc"
