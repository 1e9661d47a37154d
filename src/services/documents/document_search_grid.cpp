/*
 * Keeps a results grid in step with rows that its owner delivers in pages. New rows pass through a
 * fixed chain: `_order` holds the sorted positions, `_kept` those that pass the filter, and page()
 * cuts the current page from `_kept`. Paging, sorting and filtering may first ask the owner for
 * rows through require(), which lets one request run at a time; the rows themselves arrive through
 * setRows. Views follow the changed signal.
 */
#include "services/documents/document_search_grid.h"

#include "support/guarded_operation.h"
#include "support/task_starter.h"

#include <QPointer>
#include <exception>

DocumentSearchGrid::DocumentSearchGrid(DocumentSearchCellText cellText, Require require, QObject *parent)
    : QObject(parent), _cellText(std::move(cellText)), _require(std::move(require))
{ }

void DocumentSearchGrid::setRows(const RowList &rows, int total, bool ownerLoading)
{
    // Further pages only add rows: the texts of those held already stay.
    // Rows read again from the start are worked out afresh.
    const qsizetype held = _rows.size();
    // Growth is recognised by the last held row being unchanged at its old place; a shorter list
    // or a different row there drops the cached texts.
    const bool grown = rows.size() >= held && (held == 0 || rows[held - 1] == _rows[held - 1]);
    const bool rowsChanged = rows.size() != held || !grown;
    if (!grown) {
        _cells.clear();
        _folded.clear();
        ++_revision;
    }
    _rows = rows;
    // Must come before _reorder, since filtering reads cells() for every held row, and that
    // indexes this list.
    _cells.resize(_rows.size());
    _total = total;
    _ownerLoading = ownerLoading;
    if (rowsChanged)
        _reorder();
    Q_EMIT changed();
}

void DocumentSearchGrid::_reorder()
{
    _order = documentSearchOrder(_rows, _sort, _cellText);
    _refilter();
}

void DocumentSearchGrid::_refilter()
{
    if (!_filter.isEmpty())
        _foldHeld();
    _kept = documentSearchFiltered(_order, _folded, _filter);
}

void DocumentSearchGrid::_foldHeld()
{
    _folded.reserve(_rows.size());
    // Starts after the rows already folded, so a further page folds just its own rows.
    for (qsizetype at = _folded.size(); at < _rows.size(); ++at)
        _folded.append(documentSearchFolded(cells(at)));
}

const DocumentSearchCells &DocumentSearchGrid::cells(qsizetype row) const
{
    // The returned reference points into the cache, so do not keep it across setRows.
    std::optional<DocumentSearchCells> &cells = _cells[row];
    if (!cells)
        cells = documentSearchCells(_rows[row], _cellText);
    return *cells;
}

DocumentSearchPage DocumentSearchGrid::page() const
{
    return documentSearchPage(_kept.size(), _pageSize, _page);
}

QList<qsizetype> DocumentSearchGrid::shownRows() const
{
    const DocumentSearchPage shown = page();
    return _kept.mid(shown.first, shown.end - shown.first);
}

bool DocumentSearchGrid::canGoBack() const
{
    return !busy() && page().shown > 0;
}

bool DocumentSearchGrid::canGoForward() const
{
    if (busy() || _pageSize == 0)
        return false;
    const qsizetype after = qsizetype(page().shown + 1) * _pageSize;
    return after < _kept.size() || _heldRows() < _total;
}

QCoro::Task<bool> DocumentSearchGrid::require(int count)
{
    if (_loadingMore || !_require)
        co_return false;
    // The grid may be destroyed while the owner loads, so members are touched afterwards only if
    // it still exists.
    const QPointer<DocumentSearchGrid> self = this;
    _loadingMore = true;
    Q_EMIT changed();
    bool held = false;
    std::exception_ptr failure;
    try {
        held = co_await _require(count);
    } catch (...) {
        // Held back so the loading flag is cleared and announced before the caller sees the
        // failure.
        failure = std::current_exception();
    }
    if (self) {
        _loadingMore = false;
        Q_EMIT changed();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return held;
}

QCoro::Task<> DocumentSearchGrid::next()
{
    // `shown` counts from 0: on page 0 with 10 rows per page, 20 rows are needed to show the next
    // one.
    const int wanted = _pageSize * (page().shown + 2);
    if (_filter.isEmpty() && _heldRows() < wanted && _heldRows() < _total) {
        const bool held = co_await whileAlive(this, require(wanted));
        if (!held)
            co_return;
    }
    // Read again because rows may have arrived during the wait.
    const DocumentSearchPage shown = page();
    if (qsizetype(shown.shown + 1) * _pageSize < _kept.size()) {
        _page = shown.shown + 1;
        Q_EMIT changed();
    }
}

void DocumentSearchGrid::previous()
{
    _page = qMax(0, page().shown - 1);
    Q_EMIT changed();
}

QCoro::Task<> DocumentSearchGrid::choosePageSize(int size)
{
    if ((size == 0 || size > _heldRows()) && _heldRows() < _total) {
        const bool held = co_await whileAlive(this, require(size));
        if (!held)
            co_return;
    }
    _pageSize = qMax(0, size);
    _page = 0;
    Q_EMIT changed();
}

QCoro::Task<> DocumentSearchGrid::sortBy(QString label)
{
    // Sorting part of the rows would give a misleading order; if the rest cannot be had, the old
    // sort stays.
    if (_heldRows() < _total) {
        const bool held = co_await whileAlive(this, require(0));
        if (!held)
            co_return;
    }
    _sort.ascending = _sort.column == label ? !_sort.ascending : true;
    _sort.column = label;
    _page = 0;
    _reorder();
    Q_EMIT changed();
}

void DocumentSearchGrid::setFilter(const QString &filter)
{
    _filter = filter;
    _page = 0;
    _refilter();
    Q_EMIT changed();
    if (_heldRows() < _total && !_loadingMore)
        TaskStarter::start(this, require(0));
}
