/*
 * Keeps the state behind a line list and tells its watchers through changed(), while subclasses
 * supply the search test and the actual reading. Filtering and paging are worked out on demand
 * from the rows last read, so there is no second list to keep in step. A read takes its rows only
 * if the shown key is the same after the wait as before it. A write runs through _write: an
 * optional first read, the send, a second read, then a comparison of the rows before and after.
 */
#include "screens/catalog/catalog_line_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"

CatalogLineController::CatalogLineController(CatalogService service, QObject *parent)
    : QObject(parent)
    , _service(std::move(service))
{
}

void CatalogLineController::setReference(const QString &reference)
{
    // Trimming comes before the comparison, so " A1 " after "A1" is no change: nothing is read
    // again and the typed values stay.
    const QString trimmed = reference.trimmed();
    if (trimmed == _reference)
        return;
    _reference = trimmed;
    _rows.clear();
    // Typed values are kept by line key alone, and a new line's key is "" under any reference, so
    // they would otherwise open in the next article's editor.
    _typed.reset();
    _page = 0;
    Q_EMIT changed();
    if (!_reference.isEmpty())
        TaskStarter::start(this, _readNew());
}

RowList CatalogLineController::filtered() const
{
    if (_search.isEmpty())
        return _rows;
    RowList passing;
    for (const Row &row : _rows)
        if (_passes(row, _search))
            passing << row;
    return passing;
}

CatalogLinePages CatalogLineController::pages() const
{
    return CatalogLinePages::of(int(filtered().size()), _pageSize, _page);
}

RowList CatalogLineController::pageRows() const
{
    // One filtered list gives both the page bounds and the slice, so the two cannot disagree.
    const RowList passing = filtered();
    const CatalogLinePages shown = CatalogLinePages::of(int(passing.size()), _pageSize, _page);
    return passing.mid(shown.first, shown.count);
}

void CatalogLineController::setSearch(const QString &text)
{
    _search = text;
    _page = 0;
    Q_EMIT changed();
}

void CatalogLineController::setPageSize(int size)
{
    _pageSize = size;
    // A page index means other rows under another size: index 3 starts at row 30 with 10 per page,
    // but at row 150 with 50.
    _page = 0;
    Q_EMIT changed();
}

void CatalogLineController::previousPage()
{
    const CatalogLinePages shown = pages();
    if (shown.hasPrevious()) {
        _page = shown.shown - 1;
        Q_EMIT changed();
    }
}

void CatalogLineController::nextPage()
{
    const CatalogLinePages shown = pages();
    if (shown.hasNext()) {
        _page = shown.shown + 1;
        Q_EMIT changed();
    }
}

void CatalogLineController::_fail(std::exception_ptr failure, const QString &fallback)
{
    // Rethrowing is how the stored exception is sorted by type. The pointer must not be null, so
    // callers check it first.
    try {
        std::rethrow_exception(failure);
    } catch (const BrevantException &error) {
        _error = BrevantErrorText::localize(error.rawMessage(), error.code(), error.fromServer());
    } catch (...) {
        _error = fallback;
    }
}

// Only the row's side is trimmed, so `value` must come trimmed. The pointer leads into _rows and
// dangles once a read replaces the list, so don't hold it across one.
const Row *CatalogLineController::_find(const QString &key, const QString &value) const
{
    for (const Row &row : _rows)
        if (row.value(key).trimmed() == value)
            return &row;
    return nullptr;
}

QCoro::Task<bool> CatalogLineController::_readList(Read read, QString fallback, bool emptyOnFailure)
{
    const QString reference = _reference;
    if (reference.isEmpty())
        co_return false;
    // Taken before the wait. If "A1" is being read and the reference becomes "B2", the keys differ
    // on return and the rows of "A1" are dropped.
    const QString shown = _shownKey();
    const QPointer<CatalogLineController> self(this);
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    bool taken = false;
    std::exception_ptr failure;
    try {
        const RowList rows = co_await whileAlive(this, read(reference));
        if (_shownKey() == shown) {
            _rows = rows;
            _page = 0;
            taken = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Past this point members are touched again, which must not happen once the controller is
    // destroyed.
    if (!self)
        co_return false;
    // A failure for a list no longer shown is as stale as its reply.
    if (failure && _shownKey() == shown) {
        _fail(failure, fallback);
        if (emptyOnFailure)
            _rows.clear();
    }
    _busy = false;
    Q_EMIT changed();
    co_return taken;
}

std::optional<Row> CatalogLineController::typed(const QString &line) const
{
    if (_typed && _typed->first == line)
        return _typed->second;
    return std::nullopt;
}

void CatalogLineController::_dropTyped(const QString &line)
{
    if (_typed && _typed->first == line)
        _typed.reset();
}

QCoro::Task<bool> CatalogLineController::_write(CatalogLineWrite write, QString fallback,
                                                std::function<QString()> notConfirmed, QString line,
                                                std::optional<Row> typed)
{
    // Kept until the write counts as done: the editor opens with it again.
    if (typed)
        _typed = std::make_pair(line, *typed);
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    if (write.readsListFirst()) {
        // Not read, nothing is sent: the reading says why.
        const bool read = co_await whileAlive(this, _reread());
        if (!read) {
            _busy = false;
            Q_EMIT changed();
            co_return false;
        }
        // A reading done through _readList lowers the flag as it ends, so it is raised again for
        // the send.
        _busy = true;
        Q_EMIT changed();
    }
    // The reading after the write replaces _rows, so the comparison needs this copy.
    const RowList before = _rows;
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, _service.write(write));
    } catch (...) {
        failure = std::current_exception();
    }
    // A write that failed after the panel went is nobody's to settle.
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    const bool unknown = failure && WriteOutcomes::ofFailure(failure) == WriteOutcome::unknown;
    if (failure && !unknown) {
        _fail(failure, fallback);
        _busy = false;
        Q_EMIT changed();
        co_return false;
    }
    if (unknown) {
        _error = WriteOutcomes::unknownText();
        Q_EMIT changed();
    }
    const bool taken = co_await whileAlive(this, _reread());
    // Not taken after a confirmed write: the reading's own error stands.
    WriteOutcomes::Reread found = WriteOutcomes::Reread::failed;
    if (taken)
        found = write.expected().in(before, _rows);
    // Set after the reading, because _readList clears the error line when it starts. If the rows
    // were not taken, `found` is still `failed` and the text says so.
    if (unknown)
        _error = WriteOutcomes::rereadText(found);
    else if (taken && found != WriteOutcomes::Reread::shown)
        _error = notConfirmed();
    const bool done = taken && found == WriteOutcomes::Reread::shown;
    if (done && typed)
        _dropTyped(line);
    _busy = false;
    Q_EMIT changed();
    co_return done;
}
