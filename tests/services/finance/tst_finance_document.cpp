// Which finance rows name a printable document.
#include "services/finance/finance_document.h"

#include <QTest>

// Checks financeDocumentCanPrint against a table of rows, each paired with the answer it must
// give. Qt Test fills the table from the _data slot, then calls the slot of the same name once per
// entry. Row is declared as a metatype so that it can be stored in a table column.
Q_DECLARE_METATYPE(Row)

class TestFinanceDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void canPrint_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("printable");
        QTest::newRow("42 with blanks") << Row{{"Documento", " 42 "}} << true;
        // This is ten times 2^64, so a check that parsed the number into a 64-bit integer would
        // overflow and wrongly refuse it.
        QTest::newRow("past 64 bits") << Row{{"Documento", "184467440737095516160"}} << true;
        QTest::newRow("leading zeros") << Row{{"Documento", "007"}} << true;
        QTest::newRow("0") << Row{{"Documento", "0"}} << false;
        QTest::newRow("-1") << Row{{"Documento", "-1"}} << false;
        QTest::newRow("decimal") << Row{{"Documento", "4.5"}} << false;
        QTest::newRow("empty") << Row{{"Documento", ""}} << false;
        QTest::newRow("missing") << Row{} << false;
        // A set Sistema flag, read without regard to blanks, overrides the otherwise printable
        // number 42.
        QTest::newRow("system") << Row{{"Documento", "42"}, {"Sistema", " True "}} << false;
        QTest::newRow("system 0") << Row{{"Documento", "42"}, {"Sistema", "0"}} << true;
        QTest::newRow("system word") << Row{{"Documento", "42"}, {"Sistema", "sim"}} << true;
    }

    void canPrint()
    {
        QFETCH(Row, row);
        QFETCH(bool, printable);
        QCOMPARE(financeDocumentCanPrint(row), printable);
    }
};

QTEST_GUILESS_MAIN(TestFinanceDocument)
#include "tst_finance_document.moc"
