#pragma once

#include "models/row.h"
#include "widgets/bv_column.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

// What a search-and-pick dialog is asked to show.
struct RowPickRequest {
    QString title;
    QString hint;
    QString query; // put into the search box; searched at once when long enough
    int minimum = 3; // characters a search needs (0: an empty search runs)
    QList<BvColumn> columns;
    std::function<QCoro::Task<RowList>(QString)> search;
    // A tap selects and "OK" returns; without, a tap returns at once.
    bool requiresConfirmation = false;
    // The code to select first, with confirmation.
    QString preferredCode;
    // Shown before any search.
    RowList initialRows;
};

// Shows a picker and gives the row chosen, or none.
using RowPicker = std::function<QCoro::Task<std::optional<Row>>(RowPickRequest)>;

// The workspace's search-and-pick dialog: a search box that searches 300 ms
// after the last change (at least `minimum` characters, never "%"), the rows
// that hold the text (all of them when none does), at most 50, one line each.
// Without confirmation a tap closes the dialog with the row; with it a tap
// selects the row (a radio mark) and "OK" closes with it.
class RowSearchDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int maximumRows = 50;

    explicit RowSearchDialog(RowPickRequest request, QWidget *parent = nullptr);
    ~RowSearchDialog() override;

    const std::optional<Row> &chosen() const { return _chosen; }
    const RowList &shownRows() const { return _shown; }
    const std::optional<Row> &selectedRow() const { return _selected; }
    bool loading() const { return _loading; }
    // The error shown in place of the list, or none.
    const std::optional<QString> &message() const { return _message; }
    // What the dialog says where no rows show.
    QString emptyText() const;
    QLineEdit *searchBox() const { return _box; }
    QListWidget *list() const { return _list; }
    QPushButton *okButton() const { return _ok; }
    // A tap on a shown row.
    void choose(int index);
    // Runs a search now (Enter, "Pesquisar").
    void searchNow();

    // Opens a dialog over `parent`, completes with the chosen row and deletes
    // the dialog.
    static QCoro::Task<std::optional<Row>> pick(QWidget *parent, RowPickRequest request);

    // The rows any of whose values hold the text, both folded to lower case
    // without accents; all of them when none does.
    static RowList matching(const RowList &rows, const QString &text);
    // The first non-blank of Codigo, Entidade, Referencia, trimmed.
    static QString rowCode(const Row &row);
    // The row whose code is the selected one's, else the preferred code's,
    // else the first.
    static std::optional<Row> preferredRow(const RowList &rows, const std::optional<Row> &selected,
                                           const QString &preferredCode);

private:
    void _schedule();
    QCoro::Task<> _search();
    void _refresh();
    void _accept();
    void _retranslate();

    RowPickRequest _request;
    QLabel *_label;
    QLabel *_title = nullptr;
    QLineEdit *_box;
    QPushButton *_searchButton;
    QProgressBar *_progress;
    QListWidget *_list;
    QLabel *_empty;
    QPushButton *_back = nullptr;
    QPushButton *_ok = nullptr;
    QTimer *_timer;
    RowList _shown;
    std::optional<Row> _selected;
    std::optional<Row> _chosen;
    std::optional<QString> _message;
    bool _loading = false;
};
