#pragma once

#include "services/workspace/workspace_modules.h"
#include "models/row.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;
class QVBoxLayout;

// The paged list of a workspace module: a count line, a header, one line per
// row, and "Carregar mais" while the server holds more rows. The columns
// share the width there is by their texts (those of the heading and of the
// first rows): a column short of room for its texts takes it from those
// with width to spare, and with room for all they grow back to their own
// widths. Short of room, the widest columns are cut, down to a table 1040
// wide; below that it scrolls sideways. The caller keeps
// the rows, their order and the paging; this only shows them and reports
// what the user asked for.
class WorkspaceTable : public QWidget {
    Q_OBJECT
public:
    // The text of one cell.
    using CellText = std::function<QString(const Row &, const WorkspaceColumn &)>;

    // A text button at the end of every line.
    struct RowAction {
        QString label; // shown as given
        bool enabled = true;
        std::function<void(const Row &)> run;
    };

    // A sortable header: every header cell is a button; the sorted column
    // (by title) shows its direction, the others a two-way mark.
    struct SortState {
        std::optional<QString> column;
        bool ascending = true;
    };

    // Without a cell-text function a cell shows the first of the column's
    // keys that the row holds.
    explicit WorkspaceTable(QList<WorkspaceColumn> columns, CellText cellText = {}, QWidget *parent = nullptr);
    ~WorkspaceTable() override;

    void setColumns(QList<WorkspaceColumn> columns);
    void setCellText(CellText cellText);
    // The rows shown, in order, and how many the server holds.
    // `paged`: "Carregar mais" is offered while fewer rows than the total
    // are shown.
    void setRows(RowList rows, int total, bool paged = true);
    void setLoading(bool loading);
    void setRowAction(std::optional<RowAction> action);
    void setRowActionEnabled(bool enabled);
    // None: a plain header.
    void setSort(std::optional<SortState> sort);
    // Whether tapping a line reports it (true at start).
    void setRowsClickable(bool clickable);
    // Asks the cell-text function again, for when what it reads has changed.
    void refreshCells();

    const RowList &rows() const { return _rows; }
    int total() const { return _total; }
    bool isLoading() const { return _loading; }
    // The text shown in a cell.
    QString shownText(int row, int column) const;
    // The line of rows, for callers that keep their place in it.
    QTableView *view() const { return _view; }

Q_SIGNALS:
    void rowActivated(const Row &row);
    void loadMore();
    // The title of the header cell tapped.
    void sortRequested(const QString &title);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Model;

    void _resetModel();
    void _buildHeader();
    void _updateSortMarks();
    void _retranslate();
    void _updateCount();
    void _updateLoadMore();
    void _fitSize();
    void _measure();
    void _applyColumnWidths();
    void _tapped(int row, int column);

    QList<WorkspaceColumn> _columns;
    // Each column's width as laid out, and the width its texts take.
    QList<int> _widths;
    QList<int> _needed;
    CellText _cellText;
    RowList _rows;
    int _total = 0;
    bool _paged = true;
    bool _loading = false;
    bool _clickable = true;
    std::optional<RowAction> _action;
    std::optional<SortState> _sort;

    Model *_model;
    QLabel *_count;
    QScrollArea *_scroll;
    QWidget *_inner;
    QVBoxLayout *_innerLayout;
    QWidget *_header = nullptr;
    QList<QWidget *> _headerCells;
    QTableView *_view;
    QPushButton *_loadMore;
};
