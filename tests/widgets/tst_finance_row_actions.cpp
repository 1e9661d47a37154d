// The status and PDF buttons of a finance row: images, enabling, tooltips
// and width by the row's flags and the print running.
#include "widgets/busy_indicator.h"
#include "widgets/finance_row_actions.h"

#include <QTest>
#include <QToolButton>

Q_DECLARE_METATYPE(Row)

class TestFinanceRowActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cell_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("statusImage");
        QTest::addColumn<QString>("pdfImage");
        QTest::addColumn<bool>("pdfEnabled");
        QTest::addColumn<QString>("pdfTip");
        QTest::newRow("open") << Row{{"Documento", "42"}} << "marc_green"
                              << "document-pdf" << true << "Ver documento (PDF)";
        QTest::newRow("paid: open mark in blue") << Row{{"Documento", "42"}, {"Abatido", "1"}} << "marc_green-settled"
                                                 << "document-pdf" << true << "Ver documento (PDF)";
        QTest::newRow("cancelled, paid or not") << Row{{"Documento", "42"}, {"Anulado", " TRUE "}, {"Abatido", "1"}}
                                                << "Marc" << "document-pdf" << true << "Ver documento (PDF)";
        QTest::newRow("system") << Row{{"Documento", "42"}, {"Sistema", "1"}, {"Anulado", "1"}} << "prohibition"
                                << "prohibition" << false << "Documento de sistema";
    }

    void cell()
    {
        QFETCH(Row, row);
        QFETCH(QString, statusImage);
        QFETCH(QString, pdfImage);
        QFETCH(bool, pdfEnabled);
        QFETCH(QString, pdfTip);
        int printed = 0;
        int statuses = 0;
        FinanceRowActions cell(row, true, false, [&printed] { ++printed; }, [&statuses] { ++statuses; });
        QCOMPARE(cell.width(), 136);
        QCOMPARE(cell.statusImage(), statusImage);
        QCOMPARE(cell.pdfImage(), pdfImage);
        QCOMPARE(cell.pdfButton()->isEnabled(), pdfEnabled);
        QCOMPARE(cell.pdfButton()->toolTip(), pdfTip);
        QVERIFY(!cell.statusButton()->icon().isNull());
        cell.statusButton()->click();
        cell.pdfButton()->click();
        QCOMPARE(statuses, 1);
        QCOMPARE(printed, pdfEnabled ? 1 : 0);
    }

    void printingAndOtherPrints()
    {
        FinanceRowActions printing(Row{{"Documento", "42"}}, true, true, [] { }, [] { });
        QVERIFY(printing.spinner());
        QVERIFY(!printing.pdfButton());
        // Another print runs: no print action, the button is disabled.
        FinanceRowActions waiting(Row{{"Documento", "43"}}, true, false, {}, [] { });
        QVERIFY(!waiting.pdfButton()->isEnabled());
    }

    void rowsWithoutADocumentAreEmpty()
    {
        FinanceRowActions wide(Row{{"Documento", "0"}, {"Descricao", "Saldo anterior"}}, true, false, [] { }, [] { });
        QCOMPARE(wide.width(), 136);
        QVERIFY(!wide.statusButton() && !wide.pdfButton());
        FinanceRowActions narrow(Row{}, false, false, [] { }, [] { });
        QCOMPARE(narrow.width(), 48);
    }
};

QTEST_MAIN(TestFinanceRowActions)
#include "tst_finance_row_actions.moc"
