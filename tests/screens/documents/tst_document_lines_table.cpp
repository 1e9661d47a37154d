// The document's lines table: the texts of a line's cells, and the two row
// buttons drawn in its last cell acting on their own line by mouse, key and
// tooltip, and refusing while the document is busy.
#include "grid_clicks.h"
#include "screens/documents/document_lines_table.h"
#include "texts/pos_locale_controller.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

// Row travels inside QVariant in these tests: as the "line" data column, and as the argument of
// the view's signals, which the spies keep and value<Row>() reads back.
Q_DECLARE_METATYPE(Row)

namespace {

const QList<LookupEntry> types{{QStringLiteral("P"), QStringLiteral("Mercadoria avulsa")},
                               {QStringLiteral("S"), QStringLiteral("Mão de obra técnica")}};

// The number serves as both line id and "Linha", so a row caught by a spy can be told by its
// "Linha" alone.
Row _line(const QString &number)
{
    return Row{{QStringLiteral("Numero_Linha_Documento"), number},
               {QStringLiteral("Linha"), number},
               {QStringLiteral("Tipo"), QStringLiteral("P")},
               {QStringLiteral("Referencia"), QStringLiteral("ART") + number},
               {QStringLiteral("Quantidade"), QStringLiteral("2")},
               {QStringLiteral("Preco"), QStringLiteral("1,50")}};
}

} // namespace

class TestDocumentLinesTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected amounts depend on this tag: en-US gives "1,234.50", with a comma for thousands
    // and a point for decimals.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("en-US")); }
    void cleanupTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt); }

    // Runs before each test and each data row, so no test sees another's current line, width or
    // busy state. Rows count from 0 and "Linha" from 1: row 1 holds line "2". The view must be
    // exposed before the tests take click positions from its geometry.
    void init()
    {
        _view = new DocumentLinesView;
        _view->resize(900, 300);
        _view->linesModel()->setTips(QStringLiteral("Editar linha"), QStringLiteral("Eliminar linha"));
        _view->linesModel()->setLines({_line("1"), _line("2"), _line("3")}, types);
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view, TestSupport::waitLimitMs));
    }
    void cleanup() { delete _view; }

    void cells_data()
    {
        QTest::addColumn<Row>("line");
        QTest::addColumn<QStringList>("expected");
        // Amounts arrive with a decimal comma and leave in the en-US form. The product is 3 ×
        // 1,234.50 = 3,703.50: neither the discount of 10 nor the rate of 23 enters it. The
        // lower-case "s" still finds the type listed as "S".
        QTest::newRow("grouped amounts, type in any case")
            << Row{{"Linha", "4"},      {"Tipo_Linha", "s"},  {"Referencia", "MO"}, {"Descricao", "Reparação"},
                   {"Quantidade", "3"}, {"Preco", "1.234,5"}, {"Desconto", "10"},   {"Taxa_IVA", "23"}}
            << QStringList{"4", "Mão de obra técnica", "MO", "Reparação", "3.000", "1,234.50", "10.00", "23.00",
                           "3,703.50"};
        // "Tipo", "Desconto1" and "IVA" are read when "Tipo_Linha", "Desconto" and "Taxa_IVA" are
        // absent. A type not in the list gives an empty cell, while a blank quantity or a missing
        // price gives a dash, and so does their product.
        QTest::newRow("second names, unknown type, blanks")
            << Row{{"Linha", "5"}, {"Tipo", "Z"}, {"Quantidade", ""}, {"Desconto1", "5,5"}, {"IVA", "6"}}
            << QStringList{"5", "", "", "", "—", "—", "5.50", "6.00", "—"};
        QTest::newRow("an unreadable price is shown as sent, with no product")
            << Row{{"Linha", "6"}, {"Quantidade", "1"}, {"Preco", "abc"}}
            << QStringList{"6", "", "", "", "1.000", "abc", "—", "—", "—"};
    }
    void cells()
    {
        QFETCH(Row, line);
        QFETCH(QStringList, expected);
        DocumentLinesModel model;
        model.setLines({line}, types);
        QStringList shown;
        // The loop ends before the actions column, which must give no display text because its
        // buttons are drawn.
        for (int column = 0; column < DocumentLinesModel::actions; ++column)
            shown.append(model.index(0, column).data().toString());
        QCOMPARE(shown, expected);
        QVERIFY(!model.index(0, DocumentLinesModel::actions).data().isValid());
    }

    // Each button acts on its own line, only when let go over the button it
    // went down on; Enter and Delete stand for them on the current line.
    void buttonsAndKeysActOnTheirLine()
    {
        QSignalSpy edits(_view, &DocumentLinesView::editRequested);
        QSignalSpy removals(_view, &DocumentLinesView::removeRequested);
        _click(1, DocumentLinesView::edit);
        _click(2, DocumentLinesView::remove);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.first().first().value<Row>().value(u"Linha"), "2");
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.first().first().value<Row>().value(u"Linha"), "3");

        // Down on the pencil, up on the bin: nothing.
        QTest::mousePress(_view->viewport(), Qt::LeftButton, {}, _centre(0, DocumentLinesView::edit));
        QTest::mouseRelease(_view->viewport(), Qt::LeftButton, {}, _centre(0, DocumentLinesView::remove));
        // Beside the buttons: nothing.
        const QRect cell = _view->visualRect(_view->model()->index(0, DocumentLinesModel::actions));
        // Two pixels in from the cell's right edge is still inside the cell but past its last
        // button.
        QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
        // Still the two signals from the first two clicks, so neither the split press nor the
        // click beside the buttons added one.
        QCOMPARE(edits.size() + removals.size(), 2);

        _view->setFocus();
        // The current cell is in the description column, so the keys must go by the current row,
        // not by the buttons' cell.
        _view->setCurrentIndex(_view->model()->index(0, DocumentLinesModel::description));
        QTest::keyClick(_view, Qt::Key_Return);
        QTest::keyClick(_view, Qt::Key_Delete);
        QCOMPARE(edits.size(), 2);
        QCOMPARE(edits.last().first().value<Row>().value(u"Linha"), "1");
        QCOMPARE(removals.size(), 2);
        QCOMPARE(removals.last().first().value<Row>().value(u"Linha"), "1");

        _view->linesModel()->setBusy(true);
        _click(0, DocumentLinesView::edit);
        _click(0, DocumentLinesView::remove);
        QTest::keyClick(_view, Qt::Key_Return);
        // Two clicks and a key while busy leave the count at the four signals sent before.
        QCOMPARE(edits.size() + removals.size(), 4);
        _view->linesModel()->setBusy(false);
        // Once no longer busy, the same click works again, which shows that the refusal came from
        // the busy state and not from a missed button.
        _click(0, DocumentLinesView::remove);
        QCOMPARE(removals.size(), 3);
    }

    // "#", the type, the numbers, the product and the buttons keep their
    // widths; the reference and the description share the rest, 2 to 4.
    void referenceAndDescriptionShareTheRest_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("least") << 1100;
        QTest::newRow("wide") << 1400;
    }

    void referenceAndDescriptionShareTheRest()
    {
        QFETCH(int, width);
        _view->resize(width, 300);
        _view->show();
        QList<int> fixed;
        for (const int column : {0, 1, 4, 5, 6, 7, 8, 9})
            fixed << _view->columnWidth(column);
        // These eight widths add up to 665, the figure that rest() takes from the viewport's
        // width.
        QCOMPARE(fixed, (QList<int>{52, 112, 76, 86, 70, 70, 95, 104}));
        // What the other columns leave of the room inside the frame.
        const auto rest = [this] { return _view->viewport()->width() - 665; };
        // Shares of 2 and 4 are a third and two thirds. The description takes what the
        // whole-number division leaves: a rest of 500 splits into 166 and 334. The check retries
        // because the columns may settle only after the resize has been handled.
        QTRY_COMPARE(_view->columnWidth(2), rest() / 3);
        QCOMPARE(_view->columnWidth(3), rest() - rest() / 3);
        QVERIFY(rest() > 400);
    }

    void buttonsShowTheirTooltips()
    {
        for (const auto &[button, tip] : {std::pair{int(DocumentLinesView::edit), "Editar linha"},
                                          std::pair{int(DocumentLinesView::remove), "Eliminar linha"}}) {
            const QPoint at = _centre(1, button);
            // Sending the help event straight to the viewport spares the test the hover delay. It
            // carries the point twice, in viewport and in screen coordinates.
            QHelpEvent help(QEvent::ToolTip, at, _view->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(_view->viewport(), &help);
            QTRY_COMPARE(QToolTip::text(), QString::fromUtf8(tip));
            QToolTip::hideText();
        }
    }

private:
    QPoint _centre(int row, int button) const
    {
        // The point is used in viewport coordinates, so the mouse and help events that take it
        // must go to the viewport, not to the view.
        return GridClicks::buttonRect(_view, _view->model()->index(row, DocumentLinesModel::actions), button).center();
    }

    void _click(int row, int button) { QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, _centre(row, button)); }

    // Has no parent, so cleanup() must delete it; the next init() then replaces the pointer.
    DocumentLinesView *_view = nullptr;
};

QTEST_MAIN(TestDocumentLinesTable)
#include "tst_document_lines_table.moc"
