/*
 * Holds the reference, view and date range as typed, turns them into a stock movements request,
 * and keeps the reply with its sort and page. Edits go through clear(), which invalidates the
 * request in flight and empties the results; search() checks the form, takes a ticket, waits for
 * the service and stores the reply if that ticket is still current. Sorting and paging work on the
 * rows already loaded, without another request. changed() tells the view to read the state again.
 */
#include "screens/catalog/catalog_current_account_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/values/iso_date.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"

namespace {

QString _iso(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

CatalogCurrentAccountController::CatalogCurrentAccountController(CatalogService service, QDate today,
                                                                 QObject *parent)
    : QObject(parent)
    , _service(std::move(service))
    , _start(_iso(catalogAccountStart(today)))
    , _end(_iso(today))
    , _lastRange(_start + u'|' + _end)
{
}

CatalogCurrentAccountController::~CatalogCurrentAccountController()
{
    _requests.invalidate();
}

void CatalogCurrentAccountController::setArticle(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed == _article)
        return;
    _article = trimmed;
    _reference = trimmed;
    _recheckShown();
    clear();
    if (!trimmed.isEmpty())
        TaskStarter::start(this, search());
}

void CatalogCurrentAccountController::typeReference(const QString &text)
{
    _reference = text.left(50);
    _recheckShown();
    clear();
}

void CatalogCurrentAccountController::typeStart(const QString &text)
{
    _start = text;
    _recheckShown();
    clear();
}

void CatalogCurrentAccountController::typeEnd(const QString &text)
{
    _end = text;
    _recheckShown();
    clear();
}

void CatalogCurrentAccountController::dateLeft()
{
    // Compares the raw texts with the pair stored at the last search that passed its checks. A
    // range that failed them is not stored, so leaving the field again checks it again.
    if (_start + u'|' + _end != _lastRange)
        TaskStarter::start(this, search());
}

void CatalogCurrentAccountController::pickDate(bool start, const QDate &date)
{
    (start ? _start : _end) = _iso(date);
    clear();
    TaskStarter::start(this, search());
}

void CatalogCurrentAccountController::chooseView(const QString &key)
{
    // The key goes through the view table, so what is kept is the key of the view found there.
    _view = CatalogAccount::view(key).key;
    clear();
    TaskStarter::start(this, search());
}

QString CatalogCurrentAccountController::referenceError() const
{
    return _reference.trimmed().isEmpty() ? QStringLiteral("Referência não indicada.") : QString();
}

QString CatalogCurrentAccountController::dateError(const QString &text)
{
    return strictIsoDate(text) ? QString() : QStringLiteral("Indique uma data válida (aaaa-mm-dd).");
}

bool CatalogCurrentAccountController::_checkForm()
{
    const QString reference = referenceError();
    const QString start = dateError(_start);
    const QString end = dateError(_end);
    // Signals only on a difference, so repeated searches with the same messages cause no extra
    // refresh.
    if (reference != _referenceMessage || start != _startMessage || end != _endMessage) {
        _referenceMessage = reference;
        _startMessage = start;
        _endMessage = end;
        Q_EMIT changed();
    }
    return reference.isEmpty() && start.isEmpty() && end.isEmpty();
}

// A field put right loses its message at once; one still wrong keeps it
// until the next search checks the form again.
void CatalogCurrentAccountController::_recheckShown()
{
    if (!_referenceMessage.isEmpty())
        _referenceMessage = referenceError();
    if (!_startMessage.isEmpty())
        _startMessage = dateError(_start);
    if (!_endMessage.isEmpty())
        _endMessage = dateError(_end);
}

void CatalogCurrentAccountController::setPerPage(int perPage)
{
    // Zero, which a size list without a number yields, falls back to 10; -1 passes through
    // unchanged.
    _perPage = perPage == 0 ? 10 : perPage;
    _page = 0;
    Q_EMIT changed();
}

void CatalogCurrentAccountController::sortBy(const QString &column)
{
    // The same column flips the direction and another one starts ascending. After clear() no
    // column is set, so the first click is ascending again.
    _ascending = _sortColumn == column ? !_ascending : true;
    _sortColumn = column;
    _page = 0;
    Q_EMIT changed();
}

void CatalogCurrentAccountController::previousPage()
{
    if (_page > 0) {
        --_page;
        Q_EMIT changed();
    }
}

void CatalogCurrentAccountController::nextPage()
{
    // Pages count from 0: with three pages, index 2 is the last, since 2 + 1 < 3 fails.
    if (_page + 1 < CatalogAccount::pageCount(_rows.size(), _perPage)) {
        ++_page;
        Q_EMIT changed();
    }
}

CatalogAccount::Page CatalogCurrentAccountController::shown() const
{
    return CatalogAccount::page(_view, _rows, _sortColumn, _ascending, _page, _perPage);
}

void CatalogCurrentAccountController::clear()
{
    _requests.invalidate();
    _rows.clear();
    _loading = false;
    _error.clear();
    _page = 0;
    _sortColumn.reset();
    Q_EMIT changed();
}

QCoro::Task<> CatalogCurrentAccountController::search()
{
    if (!_checkForm())
        co_return;
    const LatestRequest::Ticket ticket = _requests.next();
    _lastRange = _start + u'|' + _end;
    Q_EMIT searchStarted();
    // Copied before the wait, because the fields can be edited while the request is running.
    const QString reference = _reference.trimmed();
    const QString view = _view;
    const QString start = _start.trimmed();
    const QString end = _end.trimmed();
    _loading = true;
    _error.clear();
    _rows.clear();
    _page = 0;
    _sortColumn.reset();
    Q_EMIT changed();
    try {
        const RowList rows = co_await whileAlive(this, _service.stockMovements(reference, view, start, end));
        // A stale reply leaves without touching _loading, which by now belongs to the newer search
        // or was reset by clear().
        if (!_requests.isCurrent(ticket))
            co_return;
        _rows = rows;
    } catch (...) {
        // The owner test must come first: once the controller is gone, reading _requests would
        // touch freed memory.
        if (isOwnerGone(std::current_exception()) || !_requests.isCurrent(ticket))
            co_return;
        _error = BrevantErrorText::forDisplay(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}
