/*
 * Fills the value lists, address lines and company header that the editor offers, and keeps the
 * record's series in step with its type. Results go into members that are read without waiting,
 * and changed() tells the screens to look again. load() gathers everything in a local map and
 * publishes it at the end; the later readers replace their own entries. A series read overtaken by
 * another type is dropped: load() compares the type, reloadSeriesForType() compares tickets.
 */
#include "screens/documents/document_editor_lookups.h"

#include "screens/documents/document_editor_controller.h"
#include "services/client/captured_rows.h"
#include "support/guarded_operation.h"

#include <algorithm>

namespace {

using List = DocumentList;

// A value list (or the header) that failed to load offers nothing.
template<typename T> QCoro::Task<T> _orNone(QCoro::Task<T> read)
{
    T value;
    try {
        value = co_await std::move(read);
    } catch (...) {
        // A default value stands for the failure. An empty header still counts as read, because
        // _companyHeader then holds a value and the wait for it ends.
        value = T();
    }
    co_return value;
}

} // namespace

DocumentEditorLookups::DocumentEditorLookups(DocumentEditorController &editor) : _editor(editor)
{
    _lists.insert(List::freightModes, {{"9", "Sem frete"},
                                       {"0", "Por conta do emitente"},
                                       {"1", "Por conta do destinatario/remetente"},
                                       {"2", "Por conta de terceiros"}});
}

const QList<LookupEntry> &DocumentEditorLookups::list(List which) const
{
    // The result is a reference, so a list not read yet needs an empty one that outlives the call.
    static const QList<LookupEntry> none;
    const auto found = _lists.constFind(which);
    return found == _lists.constEnd() ? none : *found;
}

QCoro::Task<> DocumentEditorLookups::load()
{
    const QPointer<const QObject> owner = &_editor;
    _loading = true;
    const DocumentLookups lookups = _editor._lookupService;
    QMap<List, QList<LookupEntry>> lists;
    const QString seriesType = _editor._record.value(u"Tipo").trimmed();
    for (const List which : DocumentLookups::readOnOpen()) {
        const QList<LookupEntry> entries = co_await whileAlive(owner, _orNone(lookups.list(which, seriesType)));
        lists.insert(which, entries);
    }
    const CapturedRows addresses = co_await captureRows(lookups.addresses(QStringLiteral("0")));
    lists.insert(List::companyAddresses, DocumentLookups::addressList(addresses.rows));
    const QString header = co_await whileAlive(owner, _orNone(lookups.companyHeader()));
    // Merging by key leaves the entries this read did not produce as they are. The series wait for
    // the type check below.
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        if (it.key() != List::series)
            _lists.insert(it.key(), it.value());
    }
    // The type may have changed meanwhile: its series are read again then.
    Row &record = _editor._record;
    if (record.value(u"Tipo").trimmed().toLower() == seriesType.toLower()) {
        const QList<LookupEntry> series = lists.value(List::series);
        _lists.insert(List::series, series);
        // An empty series takes the first code; a series already set stays, even when the list
        // lacks it.
        if (record.value(u"Serie").trimmed().isEmpty() && !series.isEmpty())
            record.insert(QStringLiteral("Serie"), series.first().code);
    }
    _companyHeader = header;
    _loading = false;
    Q_EMIT _editor.changed();
    Q_EMIT _editor.lookupsLoaded();
}

QCoro::Task<> DocumentEditorLookups::loadAddresses(QString entity)
{
    const CapturedRows read =
        co_await whileAlive(&_editor, captureRows(_editor._lookupService.addresses(std::move(entity))));
    _lists.insert(List::entityAddresses, DocumentLookups::addressList(read.rows));
    _mapAddresses = DocumentLookups::mapAddresses(read.rows);
    Q_EMIT _editor.changed();
}

QCoro::Task<> DocumentEditorLookups::reloadSeriesForType()
{
    // Two quick type changes start two reads. If the first answers last, its ticket is outdated
    // and it leaves list and record to the second.
    const LatestRequest::Ticket ticket = _seriesReads.next();
    Row &record = _editor._record;
    const QString remembered = record.value(u"Serie").trimmed();
    const QString type = record.value(u"Tipo").trimmed();
    const QList<LookupEntry> series =
        co_await whileAlive(&_editor, _editor._lookupService.list(List::series, type));
    if (!_seriesReads.isCurrent(ticket))
        co_return;
    _lists.insert(List::series, series);
    const bool held = !remembered.isEmpty() && std::any_of(series.cbegin(), series.cend(), [&](const LookupEntry &e) {
        return e.code.toLower() == remembered.toLower();
    });
    // The match ignores case but the record's own spelling stays: "a" remains "a" when the list
    // has "A". Without a match the first entry is taken, and an empty list leaves the field alone.
    if (held)
        record.insert(QStringLiteral("Serie"), remembered);
    else if (!series.isEmpty())
        record.insert(QStringLiteral("Serie"), series.first().code);
    Q_EMIT _editor.changed();
}

QCoro::Task<> DocumentEditorLookups::chooseType(QString code)
{
    // The field is set first, because the series reader takes the type from the record.
    _editor.setField(QStringLiteral("Tipo"), code);
    try {
        co_await reloadSeriesForType();
    } catch (...) {
        // A type change keeps the series it had; an editor gone has nothing to keep.
    }
}
