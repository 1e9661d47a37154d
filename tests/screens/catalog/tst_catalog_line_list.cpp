// The line list's table: a refresh that hands the same rows again (a write
// starting or ending) repaints them in place, so the view keeps the cell in
// focus and the button the keyboard is on; other rows reset it.
#include "screens/catalog/catalog_line_list.h"

#include "widgets/action_grid_view.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

RowList _rows()
{
    return {Row{{"Codigo", "PT"}, {"Descricao", "Café"}}, Row{{"Codigo", "EN"}, {"Descricao", "Coffee"}}};
}

CatalogLineList::View _view(RowList rows, bool busy, const QString &suffix = {})
{
    CatalogLineList::View view;
    view.rows = std::move(rows);
    view.busy = busy;
    view.cells = [suffix](const Row &row) {
        return QStringList{row.value(u"Codigo") + suffix, row.value(u"Descricao") + suffix};
    };
    return view;
}

} // namespace

class TestCatalogLineList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameRowsRepaintInPlace()
    {
        CatalogLineList list({QStringLiteral("Código"), QStringLiteral("Descrição")}, {10, 0}, {});
        list.setRowButtons({{.name = QStringLiteral("delete"), .text = QStringLiteral("✕")}});
        list.show(_view(_rows(), false));
        QTableView *table = list.table();
        const QAbstractItemModel *model = table->model();
        const QModelIndex buttons = model->index(1, 2);
        table->setCurrentIndex(buttons);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);

        // A write starts and ends on the same rows, read anew: the buttons
        // follow, the texts are asked again, the focus stays.
        list.show(_view(_rows(), true, QStringLiteral("*")));
        QVERIFY(!CellButtonsDelegate::buttons(buttons).first().enabled);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Café*"));
        list.show(_view(_rows(), false));
        QVERIFY(CellButtonsDelegate::buttons(buttons).first().enabled);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Café"));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(table->currentIndex(), model->index(1, 2));

        // Other rows are another page: one reset.
        list.show(_view(_rows().mid(1), false));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("EN"));
    }
};

QTEST_MAIN(TestCatalogLineList)
#include "tst_catalog_line_list.moc"
