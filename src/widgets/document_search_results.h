#pragma once

#include "services/documents/document_search_grid.h"

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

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

    // `printing`: the Documento whose PDF is being opened, if any.
    void setData(const RowList &rows, int total, bool loading, const std::optional<QString> &printing);

    DocumentSearchGrid *grid() const { return _grid; }
    // The seven text columns, which scroll sideways.
    QTableWidget *table() const { return _table; }
    // The state mark and PDF button of each shown row, beside the table and
    // outside its sideways scroll.
    QTableWidget *actions() const { return _actions; }
    QLineEdit *filterBox() const { return _filter; }
    QComboBox *pageSizeBox() const { return _pageSize; }
    QPushButton *previousButton() const { return _previous; }
    QPushButton *nextButton() const { return _next; }
    QLabel *countLabel() const { return _count; }
    QLabel *pageLabel() const { return _pageNumber; }

    // The columns of actions().
    static constexpr int stateColumn = 0;
    static constexpr int pdfColumn = 1;

private:
    void _fitColumns();
    void _retranslate();
    void _refresh();
    void _fillTable();

    DocumentSearchGrid *_grid;
    Print _print;
    std::optional<QString> _printing;
    QLineEdit *_filter = nullptr;
    QProgressBar *_progress = nullptr;
    QTableWidget *_table = nullptr;
    QTableWidget *_actions = nullptr;
    QLabel *_pageSizeLabel = nullptr;
    QComboBox *_pageSize = nullptr;
    QLabel *_count = nullptr;
    QPushButton *_previous = nullptr;
    QLabel *_pageNumber = nullptr;
    QPushButton *_next = nullptr;
};
