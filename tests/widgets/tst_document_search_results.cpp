// The document search results as drawn: each row's state mark, debt colour
// and PDF button, and a tap on a column head sorting the rows.
#include "texts/pos_locale_controller.h"
#include "widgets/bv_look.h"
#include "widgets/document_search_results.h"
#include "widgets/document_search_state_marker.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

QString _ownerCell(const QString &label, const Row &row)
{
    if (label == u"Valor Dívida")
        return row.value(u"Valor_Divida");
    if (label == u"Valor Doc.")
        return row.value(u"Valor_Total");
    return {};
}

QCoro::Task<bool> _refuse(int)
{
    co_return false;
}

Row _row(const QString &number, Row flags)
{
    Row row{{"Documento", QString::number(100 + number.toInt())}, {"Tipo_Documento", "FT"},
            {"Numero_Documento", number}, {"Valor_Total", number + ",00"}, {"Valor_Divida", "0,00"}};
    for (const auto &[name, value] : flags)
        row.insert(name, value);
    return row;
}

} // namespace

class TestDocumentSearchResults : public QObject {
    Q_OBJECT

    QList<Row> _printed;

    DocumentSearchResults *_make(const RowList &rows, const std::optional<QString> &printing = std::nullopt)
    {
        auto *results = new DocumentSearchResults(_ownerCell, _refuse, [this](const Row &row) { _printed << row; });
        results->resize(1500, 700);
        results->setData(rows, int(rows.size()), false, printing);
        results->show();
        return results;
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void rowsAsDrawn_data()
    {
        QTest::addColumn<Row>("flags");
        QTest::addColumn<QString>("marker"); // image, or empty for none
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("debtRed");
        QTest::addColumn<QString>("pdfTip");
        QTest::newRow("cancelled with a blank after Sim, and closed")
            << Row{{"Anulado", "Sim "}, {"Fechado", "1"}} << "ball_glass_redS" << "Documento anulado" << false
            << "Ver PDF";
        QTest::newRow("internal") << Row{{"Interno", "true"}} << "ball_blueS" << "Documento interno/sistema" << false
                                  << "Ver PDF";
        QTest::newRow("closed") << Row{{"Fechado", "1"}} << "ball_greenS" << "Documento fechado" << false << "Ver PDF";
        QTest::newRow("document 0: no mark, no print")
            << Row{{"Documento", " 0 "}} << "" << "" << false << "PDF indisponível";
        QTest::newRow("system document cannot print")
            << Row{{"Sistema", "1"}} << "ball_greenS" << "Documento aberto" << false << "PDF indisponível";
        QTest::newRow("debt left is red") << Row{{"Valor_Divida", "12,30"}} << "ball_greenS" << "Documento aberto"
                                          << true << "Ver PDF";
        QTest::newRow("0.00 is not 0,00: red") << Row{{"Valor_Divida", "0.00"}} << "ball_greenS"
                                               << "Documento aberto" << true << "Ver PDF";
        QTest::newRow("empty debt: red") << Row{{"Valor_Divida", ""}} << "ball_greenS" << "Documento aberto" << true
                                         << "Ver PDF";
    }

    void rowsAsDrawn()
    {
        QFETCH(Row, flags);
        QFETCH(QString, marker);
        QFETCH(QString, state);
        QFETCH(bool, debtRed);
        QFETCH(QString, pdfTip);
        std::unique_ptr<DocumentSearchResults> results(_make({_row("7", flags)}));
        QTableWidget *table = results->table();
        QCOMPARE(table->rowCount(), 1);
        QTableWidget *actions = results->actions();
        auto *mark =
            qobject_cast<DocumentSearchStateMarker *>(actions->cellWidget(0, DocumentSearchResults::stateColumn));
        QVERIFY(mark);
        QCOMPARE(mark->imageName(), marker);
        QCOMPARE(mark->toolTip(), state);
        QCOMPARE(mark->pixmap().isNull(), marker.isEmpty());
        const QColor debt = table->item(0, 6)->foreground().color();
        QCOMPARE(debt, debtRed ? BvLook::Colour::fieldError : BvLook::Colour::text);
        auto *pdf = qobject_cast<QToolButton *>(actions->cellWidget(0, DocumentSearchResults::pdfColumn));
        QVERIFY(pdf);
        QCOMPARE(pdf->toolTip(), pdfTip);
        QCOMPARE(pdf->isEnabled(), pdfTip == u"Ver PDF");
        _printed.clear();
        const bool enabled = pdf->isEnabled();
        QTest::mouseClick(pdf, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(_printed.size(), enabled ? 1 : 0);
    }

    // The columns keep their own widths at any width; where they do not
    // fit, the table scrolls sideways.
    void theColumnsKeepTheirWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fits");
        QTest::newRow("wide") << 1500 << true;
        QTest::newRow("a 1366 screen's page") << 1150 << false;
        QTest::newRow("narrow") << 700 << false;
    }

    void theColumnsKeepTheirWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, fits);
        std::unique_ptr<DocumentSearchResults> results(_make({_row("7", {})}));
        results->resize(width, 700);
        results->show();
        QCoreApplication::processEvents();
        QTableWidget *table = results->table();
        const QList<DocumentSearchColumn> &columns = documentSearchColumns();
        QList<int> shown;
        QList<int> own;
        int sum = 0;
        for (int column = 0; column < columns.size(); ++column) {
            shown << table->columnWidth(column);
            own << columns[column].width;
            sum += table->columnWidth(column);
        }
        QCOMPARE(shown, (QList<int>{260, 200, 300, 112, 112, 115, 115}));
        QCOMPARE(own, shown);
        QCOMPARE(sum <= table->viewport()->width(), fits);
        QCOMPARE(table->horizontalScrollBar()->maximum() > 0, !fits);
    }

    // While one PDF opens, its row spins and no other row can print.
    void onePrintAtATime()
    {
        std::unique_ptr<DocumentSearchResults> results(_make({_row("1", {}), _row("2", {})}, QStringLiteral("102")));
        QTableWidget *actions = results->actions();
        QVERIFY(qobject_cast<QToolButton *>(actions->cellWidget(0, DocumentSearchResults::pdfColumn)));
        QVERIFY(!actions->cellWidget(0, DocumentSearchResults::pdfColumn)->isEnabled());
        QVERIFY(actions->cellWidget(1, DocumentSearchResults::pdfColumn)->findChild<QWidget *>("printingSpinner"));
    }

    void headTapsSortAndTheFooterCounts()
    {
        std::unique_ptr<DocumentSearchResults> results(
            _make({_row("10", {}), _row("9", {}), _row("30", {}), _row("2", {})}));
        QTableWidget *table = results->table();
        const auto column = [table] {
            QStringList texts;
            for (int line = 0; line < table->rowCount(); ++line)
                texts << table->item(line, 5)->text();
            return texts;
        };
        const int valueHead = 5;
        const QPoint head(table->horizontalHeader()->sectionViewportPosition(valueHead) + 20, 10);
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, head);
        QCOMPARE(column(), (QStringList{"2,00", "9,00", "10,00", "30,00"}));
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, head);
        QCOMPARE(column(), (QStringList{"30,00", "10,00", "9,00", "2,00"}));
        QCOMPARE(results->countLabel()->text(), "4 de 4 resultados");
        QCOMPARE(results->pageLabel()->text(), "1");
        QVERIFY(!results->previousButton()->isEnabled() && !results->nextButton()->isEnabled());
    }
};

QTEST_MAIN(TestDocumentSearchResults)
#include "tst_document_search_results.moc"
