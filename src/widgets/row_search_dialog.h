#pragma once

#include "services/row.h"
#include "support/latest_request.h"
#include "widgets/bv_column.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;

// What a search-and-pick dialog is asked to show.
struct RowPickRequest {
    QString title;
    QString hint;
    QString query; // put into the search box; searched at once when long enough
    int minimum = 3; // characters a search needs
    QList<BvColumn> columns;
    std::function<QCoro::Task<RowList>(QString)> search;
};

// Shows a picker and gives the row chosen, or none.
using RowPicker = std::function<QCoro::Task<std::optional<Row>>(RowPickRequest)>;

// The workspace's search-and-pick dialog: a search box that searches 300 ms
// after the last change (at least `minimum` characters, never "%"), the rows
// that hold the text (all of them when none does), at most 50, in a table; a
// tap on a row closes the dialog with it.
class RowSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit RowSearchDialog(RowPickRequest request, QWidget *parent = nullptr);
    ~RowSearchDialog() override;

    const std::optional<Row> &chosen() const { return _chosen; }
    const RowList &shownRows() const { return _shown; }
    QLineEdit *searchBox() const { return _box; }
    QTableWidget *table() const { return _table; }
    QLabel *errorLabel() const { return _error; }
    void choose(int index);

    // Opens a dialog over `parent`, completes with the chosen row and deletes
    // the dialog.
    static QCoro::Task<std::optional<Row>> pick(QWidget *parent, RowPickRequest request);

    // The rows any of whose values hold the text, both folded to lower case
    // without accents; all of them when none does.
    static RowList matching(const RowList &rows, const QString &text);

private:
    void _schedule();
    QCoro::Task<> _search(QString text);
    void _show(const RowList &rows);

    RowPickRequest _request;
    QLineEdit *_box;
    QTableWidget *_table;
    QLabel *_error;
    QTimer *_timer;
    LatestRequest _searchId;
    RowList _shown;
    std::optional<Row> _chosen;
};
