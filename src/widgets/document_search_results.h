#pragma once

#include "services/documents/document_search_grid.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class ActionGridView;
class CellButtonsDelegate;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

// The lines of the shown page as a table: the seven texts, then the state
// mark and the PDF button of each line. It reads the grid's state: a page,
// sort or filter that changes the lines shown is one reset; anything else
// (a print starting or ending, the language) repaints the lines in place.
class DocumentSearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int stateColumn = 7;
    static constexpr int pdfColumn = 8;
    // The state mark's image name ("ball_greenS", ...; empty without one).
    static constexpr int markRole = Qt::UserRole + 1;

    explicit DocumentSearchResultsModel(const DocumentSearchGrid *grid, QObject *parent = nullptr);

    // Reads the grid again; `printing` is the Documento whose PDF is being
    // opened, if any.
    void refresh(const std::optional<QString> &printing);
    // The language changed: the headings read again.
    void retranslate();
    // The held row a line shows.
    const Row &row(int line) const;
    // The line of the row being printed, or -1.
    int printingLine() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const DocumentSearchGrid *_grid;
    QList<qsizetype> _shown;
    quint64 _revision = 0;
    std::optional<QString> _printing;
};

// The document search results: the local filter box, the table of the
// shown page (seven columns, the state mark and the PDF button of each
// row) and the footer with the page size, the count and the page buttons.
// It holds one search's grid state; the owner gives it the rows it holds
// and loads more when the grid requires them.
class DocumentSearchResults : public QWidget {
    Q_OBJECT
public:
    using Print = std::function<void(const Row &)>;

    DocumentSearchResults(DocumentSearchCellText cellText, DocumentSearchGrid::Require require, Print print,
                          QWidget *parent = nullptr);
    ~DocumentSearchResults() override;

    // `printing`: the Documento whose PDF is being opened, if any.
    void setData(const RowList &rows, int total, bool loading, const std::optional<QString> &printing);

    DocumentSearchGrid *grid() const { return _grid; }
    DocumentSearchResultsModel *model() const { return _model; }
    // The seven text columns, which scroll sideways.
    QTableView *table() const { return _table; }
    // The state mark and PDF button of each shown row, beside the table and
    // outside its sideways scroll; the same model, the text columns hidden.
    ActionGridView *actions() const { return _actions; }
    // The spinner's cell, in the row being printed; none otherwise.
    QWidget *printingCell() const;
    QLineEdit *filterBox() const { return _filter; }
    QComboBox *pageSizeBox() const { return _pageSize; }
    QPushButton *previousButton() const { return _previous; }
    QPushButton *nextButton() const { return _next; }
    QLabel *countLabel() const { return _count; }
    QLabel *pageLabel() const { return _pageNumber; }

    // The columns of the model that actions() shows.
    static constexpr int stateColumn = DocumentSearchResultsModel::stateColumn;
    static constexpr int pdfColumn = DocumentSearchResultsModel::pdfColumn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _measure();
    void _fitColumns();
    void _retranslate();
    void _refresh();
    void _placeSpinner();

    DocumentSearchGrid *_grid;
    DocumentSearchResultsModel *_model;
    Print _print;
    std::optional<QString> _printing;
    QLineEdit *_filter = nullptr;
    QProgressBar *_progress = nullptr;
    QTableView *_table = nullptr;
    ActionGridView *_actions = nullptr;
    // Under the marks, as high as the text columns' sideways bar while it shows.
    QWidget *_actionsFoot = nullptr;
    CellButtonsDelegate *_pdf = nullptr;
    QPersistentModelIndex _spinnerAt;
    QLabel *_pageSizeLabel = nullptr;
    QComboBox *_pageSize = nullptr;
    QLabel *_count = nullptr;
    QPushButton *_previous = nullptr;
    QLabel *_pageNumber = nullptr;
    QPushButton *_next = nullptr;
    // The width each text column's texts take, in the lines measured since
    // the rows of this revision came (by row).
    QList<int> _needed;
    quint64 _measuredRevision = 0;
    QSet<qsizetype> _measuredLines;
};
