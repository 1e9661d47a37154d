// Reply rows as a table model: cell texts and titles asked when shown, the
// button columns empty but for the buttons given, the line shown when there
// are no rows, and a reset only when the table or its rows change, so that a
// view keeps its place while the same rows are handed again.
#include "widgets/row_table_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QList<BvColumn> _columns{{"Nome", {"Nome", "Nome_Contacto"}}, {"Data", {"Data"}}};

RowList _rows()
{
    return {Row{{"Nome", " Rui "}, {"Data", "2024-01-02"}}, Row{{"Nome", ""}, {"Nome_Contacto", "Ana"}}};
}

} // namespace

class TestRowTableModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsAndTitles()
    {
        RowTableModel plain;
        plain.show(1, _columns, _rows(), 1);
        QCOMPARE(plain.rowCount(), 2);
        QCOMPARE(plain.columnCount(), 3);
        // A cell shows its column's first non-blank value, trimmed.
        QCOMPARE(plain.index(0, 0).data().toString(), QStringLiteral("Rui"));
        QCOMPARE(plain.index(1, 0).data().toString(), QStringLiteral("Ana"));
        QCOMPARE(plain.index(1, 1).data().toString(), QString());
        QVERIFY(!plain.index(0, 2).data().isValid()); // the buttons' column
        QVERIFY(!plain.index(0, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(plain.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Nome"));
        QCOMPARE(plain.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        QCOMPARE(plain.flags(plain.index(0, 0)), Qt::ItemIsEnabled);

        RowTableModel own([](const Row &row, const BvColumn &column) { return column.title + u':' + column.value(row); },
                          [](const QString &title) { return title.toUpper(); });
        own.setToolTips(true);
        own.setSelectable(true);
        own.show(1, _columns, _rows());
        QCOMPARE(own.columnCount(), 2);
        QCOMPARE(own.index(0, 1).data().toString(), QStringLiteral("Data:2024-01-02"));
        QCOMPARE(own.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Data:2024-01-02"));
        QCOMPARE(own.text(5, 0), QString());
        QCOMPARE(own.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("DATA"));
        QCOMPARE(own.flags(own.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }

    // The same rows again, shared or read anew, reset nothing; other rows or
    // another table do; a language change repaints without a reset.
    void resetsOnlyOnChange()
    {
        RowTableModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        const RowList rows = _rows();
        QVERIFY(model.show(1, _columns, rows));
        QVERIFY(!model.show(1, _columns, rows));
        QVERIFY(!model.show(1, _columns, _rows()));
        QCOMPARE(resets.size(), 1);
        RowList more = rows;
        more.append(Row{{"Nome", "Eva"}});
        QVERIFY(model.show(1, _columns, more));
        QVERIFY(model.show(2, _columns, more));
        QVERIFY(model.show(2, _columns, more, 1));
        QVERIFY(model.show(2, _columns, {}, 1));
        QCOMPARE(resets.size(), 5);
        QCOMPARE(model.rowCount(), 0);
        model.textsChanged();
        QCOMPARE(changes.size(), 0);
        QCOMPARE(headers.size(), 1);
        model.show(2, _columns, more, 1);
        model.textsChanged();
        QCOMPARE(resets.size(), 6);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(1).toModelIndex(), model.index(2, 1)); // the text cells only
    }

    // Buttons asked per line fill the first button column; with no rows, the
    // empty text stands alone in the first cell, with no buttons and no
    // tooltip; a changed button repaints its column alone.
    void buttonsAndTheEmptyLine()
    {
        RowTableModel model;
        model.setToolTips(true);
        model.setButtons([](const Row &row) {
            return CellButtons{CellButton{.name = QStringLiteral("abrir"), .text = row.value(u"Nome")}};
        });
        model.show(1, _columns, _rows());
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.buttonColumn(), 2);
        const CellButtons shown = CellButtonsDelegate::buttons(model.index(0, 2));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, QStringLiteral(" Rui "));
        QVERIFY(CellButtonsDelegate::buttons(model.index(0, 1)).isEmpty());
        QVERIFY(!model.index(0, 2).data().isValid());
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.buttonsChanged();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex(), model.index(0, 2));
        QCOMPARE(changes.first().at(1).toModelIndex(), model.index(1, 2));

        model.setEmptyText(QStringLiteral("Sem linhas."));
        model.setRows({});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Sem linhas."));
        QCOMPARE(model.index(0, 1).data().toString(), QString());
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
        QVERIFY(CellButtonsDelegate::buttons(model.index(0, 2)).isEmpty());
        model.setEmptyText({});
        QCOMPARE(model.rowCount(), 0);
    }

    // New titles repaint the headers; another number of columns resets.
    void columnsRenamedOrRecounted()
    {
        RowTableModel model;
        model.setColumns({{"Nome", {}}, {"Data", {}}});
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        model.setColumns({{"Name", {}}, {"Date", {}}});
        QCOMPARE(resets.size(), 0);
        QCOMPARE(headers.size(), 1);
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Date"));
        model.setColumns({{"Name", {}}});
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.columnCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRowTableModel)
#include "tst_row_table_model.moc"
