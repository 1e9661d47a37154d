#pragma once

#include "services/documents/document_search_rows.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The state of one document search results grid: the rows its owner holds,
// the local filter, sort and paging over them, and the owner's require for
// more rows when a page, a sort or a filter needs them. One grid per search:
// a new search starts a new one. Cell texts are worked out once per row,
// when first shown or filtered by, so rows given cost nothing until then
// and a keystroke in the filter only compares texts.
class DocumentSearchGrid : public QObject {
    Q_OBJECT
public:
    // Asks the owner to hold at least that many rows (0: all); true when it does.
    using Require = std::function<QCoro::Task<bool>(int)>;

    DocumentSearchGrid(DocumentSearchCellText cellText, Require require, QObject *parent = nullptr);

    // The owner's rows (grown by further pages, or read again), total and
    // loading flag. Filter, sort, page size and page stay.
    void setRows(const RowList &rows, int total, bool ownerLoading);

    const RowList &rows() const { return _rows; }
    // Moves on whenever held rows are read again from the start, so their
    // texts may differ at the same places; further pages leave it.
    quint64 revision() const { return _revision; }
    int total() const { return _total; }
    const QString &filter() const { return _filter; }
    const DocumentSearchSort &sort() const { return _sort; }
    // Rows per page; 0 shows them all.
    int pageSize() const { return _pageSize; }
    bool loadingMore() const { return _loadingMore; }
    bool busy() const { return _ownerLoading || _loadingMore; }

    // The kept rows (positions in rows()), filtered and sorted.
    const QList<qsizetype> &kept() const { return _kept; }
    DocumentSearchPage page() const;
    // The positions shown on the current page.
    QList<qsizetype> shownRows() const;
    // The shown texts of a held row's cells.
    const DocumentSearchCells &cells(qsizetype row) const;
    bool canGoBack() const;
    bool canGoForward() const;

    // Asks the owner for rows unless a request runs already (then false).
    QCoro::Task<bool> require(int count);
    // The next page, once the rows it shows are held.
    QCoro::Task<> next();
    void previous();
    // 10, 25, 50 or 0 (every row); the rows it shows are required first.
    QCoro::Task<> choosePageSize(int size);
    // A tap on a column head: every row is required first; the sorted
    // column again flips the direction, another sorts ascending.
    QCoro::Task<> sortBy(QString label);
    // Back to the first page; rows still on the server are required, not
    // waited for.
    void setFilter(const QString &filter);

Q_SIGNALS:
    void changed();

private:
    void _reorder();
    void _refilter();
    void _foldHeld();
    int _heldRows() const { return int(_rows.size()); }

    DocumentSearchCellText _cellText;
    Require _require;
    RowList _rows;
    // Worked out on first use.
    mutable QList<std::optional<DocumentSearchCells>> _cells;
    // Every held row's, from the first filter on.
    QList<DocumentSearchCells> _folded;
    int _total = 0;
    bool _ownerLoading = false;
    QString _filter;
    DocumentSearchSort _sort;
    int _pageSize = 10;
    int _page = 0;
    bool _loadingMore = false;
    // Every held row in sort order; the filter walks it.
    QList<qsizetype> _order;
    QList<qsizetype> _kept;
    quint64 _revision = 0;
};
