/*
 * Turns the inputs of the filter panels into what a list load sends, and decides which rows of the
 * reply stay. requiredSearch() and readyToLoad() tell whether a load may go out, fields() and
 * query() give its contents, and keptRows() reshapes the reply. loadStarts() and loadApplied()
 * stand on either side of a load to keep the current-account fields in step with the rows. The
 * document search also has frozen criteria and an id, set by beginDocumentSearch() and dropped by
 * moveModule().
 */
#include "screens/workspace/workspace_filters.h"

#include "services/values/iso_date.h"
#include "services/finance/current_account_rows.h"
#include "support/format_exception.h"

#include <QDate>
#include <QRegularExpression>

namespace {

QString _isoDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Three months back on the calendar, letting a day past the month's end roll
// into the next month (31 May gives 3 March).
QString _threeMonthsBack(const QDate &day)
{
    int year = day.year();
    int month = day.month() - 3;
    // February gives -1, which becomes 11: November of the year before.
    if (month < 1) {
        month += 12;
        --year;
    }
    // Counting days from the 1st keeps the date valid where the shorter month has no such day: 1
    // February plus 30 days is 3 March, or 2 March in a leap year.
    return _isoDate(QDate(year, month, 1).addDays(day.day() - 1));
}

// A blank input becomes "%", which the criteria use for no restriction; other text is sent
// trimmed.
QString _orAll(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("%") : trimmed;
}

// The criteria of a document search: a number searches everywhere,
// otherwise the dates (in order), customer, type and currency.
Row _documentSearchCriteria(const WorkspaceFilters::DocumentSearchFilters &filters, const QString &number)
{
    const QString wanted = number.trimmed();
    // The date inputs are not read on this path, so a search by number works even when they hold
    // text that is no date.
    if (!wanted.isEmpty()) {
        return Row{{QStringLiteral("Entidade"), QStringLiteral("%")},
                   {QStringLiteral("Inicio"), QStringLiteral("1900-01-01")},
                   {QStringLiteral("Fim"), QStringLiteral("2099-12-31")},
                   {QStringLiteral("Tipo_Documento"), QStringLiteral("%")},
                   {QStringLiteral("Numero_Documento"), wanted},
                   {QStringLiteral("Moeda"), QStringLiteral("%")}};
    }
    const auto start = strictIsoDate(filters.startDate);
    // The end is parsed only when the start reads; a failure of either gives the same message.
    const auto end = start ? strictIsoDate(filters.endDate) : std::nullopt;
    if (!start || !end)
        throw FormatException(QStringLiteral("Indique datas válidas (aaaa-mm-dd)."));
    // Dates in the wrong order are exchanged rather than refused: 9 March to 1 March is sent as 1
    // March to 9 March.
    const bool swapped = *start > *end;
    return Row{{QStringLiteral("Entidade"), _orAll(filters.entity)},
               {QStringLiteral("Inicio"), _isoDate(swapped ? *end : *start)},
               {QStringLiteral("Fim"), _isoDate(swapped ? *start : *end)},
               {QStringLiteral("Tipo_Documento"), _orAll(filters.documentType)},
               {QStringLiteral("Numero_Documento"), QStringLiteral("%")},
               {QStringLiteral("Moeda"), _orAll(filters.currency)}};
}

// Sets both dates together, from 90 days before today up to today, so the pair is in order.
void _setDefaultAccountDates(WorkspaceFilters::AccountFilters &filters)
{
    const QDate today = QDate::currentDate();
    filters.startDate = _isoDate(today.addDays(-90));
    filters.endDate = _isoDate(today);
}

} // namespace

WorkspaceFilters::WorkspaceFilters(QObject *parent) : QObject(parent)
{
    const QDate today = QDate::currentDate();
    _setDefaultAccountDates(_accountFilters);
    _documentSearchFilters.startDate = _threeMonthsBack(today);
    _documentSearchFilters.endDate = _isoDate(today);
}

// The id advances so that a requireRows() still waiting on an earlier search sees a different
// number and stops. changed() goes out last, when the flag, the id and the fields already agree.
void WorkspaceFilters::beginDocumentSearch(Row fields)
{
    _documentSearchRun = true;
    _documentSearchId.invalidate();
    _documentSearchFields = std::move(fields);
    Q_EMIT changed();
}

Row WorkspaceFilters::documentSearchCriteria(const QString &searchText) const
{
    return _documentSearchCriteria(_documentSearchFilters, searchText);
}

void WorkspaceFilters::moveModule(const WorkspaceModule &from, const WorkspaceModule &to)
{
    _categoryFilter.clear();
    _accountSearchFields.reset();
    // Dates left from an earlier visit stay.
    if (to.panel == WorkspacePanel::currentAccount
        && (_accountFilters.startDate.trimmed().isEmpty() || _accountFilters.endDate.trimmed().isEmpty()))
        _setDefaultAccountDates(_accountFilters);
    // A document search on its way is dropped when its module is entered or
    // left.
    if (from.panel != WorkspacePanel::documentSearch && to.panel != WorkspacePanel::documentSearch)
        return;
    // The id must move as well: after leaving and coming back the module index matches again, and
    // only the id tells requireRows() that its search is gone.
    _documentSearchId.invalidate();
    _documentSearchFields.reset();
    _documentSearchRun = false;
}

// The current account is searched by its entity code and ignores the shared search field; the
// result is trimmed, so blanks alone count as empty.
QString WorkspaceFilters::requiredSearch(const WorkspaceModule &module, const QString &searchText) const
{
    if (module.panel == WorkspacePanel::currentAccount)
        return _accountFilters.entityCode.trimmed();
    return searchText.trimmed();
}

// The current account waits until its addresses have loaded and one is set; the initial "%" counts
// as set.
bool WorkspaceFilters::readyToLoad(const WorkspaceModule &module) const
{
    if (module.panel == WorkspacePanel::currentAccount)
        return !_accountFilters.address.trimmed().isEmpty() && !_accountFilters.addressesLoading;
    return true;
}

Row WorkspaceFilters::fields(const WorkspaceModule &module, const QString &searchText) const
{
    switch (module.panel) {
    case WorkspacePanel::documents: {
        const QString code = documentTypeCode(_documentFilters.type);
        return Row{{QStringLiteral("Entidade"), _documentFilters.entityCode},
                   {QStringLiteral("Ver"), _documentFilters.view},
                   {QStringLiteral("Tipo_Documento"), code},
                   {QStringLiteral("Tipo"), code}};
    }
    case WorkspacePanel::catalog:
        return Row{{QStringLiteral("Categoria"), _categoryFilter},
                   {QStringLiteral("Limite"), QString::number(catalogLimit)}};
    case WorkspacePanel::currentAccount:
        return Row{{QStringLiteral("Entidade"), _accountFilters.entityCode},
                   {QStringLiteral("Data_Inicio"), _accountFilters.startDate},
                   {QStringLiteral("Data_Fim"), _accountFilters.endDate},
                   {QStringLiteral("Moeda"), _accountFilters.currency},
                   {QStringLiteral("Morada"), _accountFilters.address}};
    case WorkspacePanel::documentSearch:
        // Frozen criteria win over the inputs, so editing a date after a search does not alter
        // what its further pages ask for. Without them the inputs are read, which may throw.
        return _documentSearchFields ? *_documentSearchFields
                                     : _documentSearchCriteria(_documentSearchFilters, searchText);
    default:
        return {};
    }
}

QString WorkspaceFilters::_documentSearchQuery() const
{
    if (!_documentSearchFields)
        return {};
    const QString number = _documentSearchFields->value(u"Numero_Documento");
    // "%" stands for no number in the criteria, so the query is empty then.
    return number.trimmed() == u"%" ? QString() : number;
}

QString WorkspaceFilters::query(const WorkspaceModule &module, const QString &searchText) const
{
    switch (module.panel) {
    case WorkspacePanel::currentAccount:
        return _accountFilters.entityCode;
    case WorkspacePanel::documentSearch:
        return _documentSearchQuery();
    case WorkspacePanel::categories:
        // The categories list always asks for every category.
        return {};
    default:
        return searchText;
    }
}

// Forgets the last fields before the reply is known, so a load that fails leaves none behind that
// no longer match the list.
void WorkspaceFilters::loadStarts(const WorkspaceModule &module)
{
    if (module.panel == WorkspacePanel::currentAccount)
        _accountSearchFields.reset();
}

RowList WorkspaceFilters::keptRows(const WorkspaceModule &module, RowList reply) const
{
    if (module.panel == WorkspacePanel::documents) {
        // The reply's rows share one store of values: the kept ones are
        // built again into one new store, rather than each changed into a
        // store of its own, which would hold the list twice.
        const QString described = QStringLiteral("Descricao_Tipo_Documento");
        RowList kept;
        kept.reserve(reply.size());
        RowBuilder builder;
        Row source; // the row before, as read
        Row built; // the same with its description
        for (const Row &row : std::as_const(reply)) {
            if (!documentRowMatchesType(row, _documentFilters.type))
                continue;
            const QString description = documentTypeDescription(row);
            // A row that already has the column is copied and changed by itself. It leaves source
            // and built alone, so the next row can still be compared with the last one that was
            // built.
            if (row.indexOf(described) >= 0) {
                Row own = row;
                own.insert(described, description);
                kept.append(std::move(own));
                continue;
            }
            // When a row has the same names as the one before, the builder starts from the built
            // row, whose names already end with the description. The values must then follow in
            // the row's own order with the description last. Otherwise it starts from the row
            // itself and adds the column by name.
            const bool sameShape = !built.isEmpty() && row.sharesNamesWith(source);
            builder.start(sameShape ? built : row);
            for (qsizetype i = 0; i < row.size(); ++i)
                builder.appendFollowing(row.viewAt(i));
            if (sameShape)
                builder.appendFollowing(description);
            else
                builder.appendNamed(described, description);
            source = row;
            built = builder.take();
            kept.append(built);
        }
        // Room was reserved for the whole reply, but the type filter may have kept only a few
        // rows; the spare room is given back.
        builder.squeeze();
        kept.squeeze();
        return kept;
    }
    // The running balance; an amount that does not read fails the load.
    if (module.panel == WorkspacePanel::currentAccount)
        return currentAccountRows(reply);
    // A reply of 35 catalog rows is cut to its first 20, even though the limit was also sent with
    // the request.
    if (const auto limit = rowLimit(module))
        return reply.mid(0, *limit);
    return reply;
}

std::optional<int> WorkspaceFilters::rowLimit(const WorkspaceModule &module) const
{
    return module.panel == WorkspacePanel::catalog ? std::optional<int>(catalogLimit) : std::nullopt;
}

// With a document type chosen, keptRows() drops the rows of other types, so a total announced for
// the whole reply would not fit the list. Without one, all rows stay and the announced total
// holds.
bool WorkspaceFilters::countsShownRows(const WorkspaceModule &module) const
{
    switch (module.panel) {
    case WorkspacePanel::documents:
        return !documentTypeCode(_documentFilters.type).isEmpty();
    case WorkspacePanel::currentAccount:
        return true;
    default:
        return false;
    }
}

// Keeps the fields that were sent, not the present inputs, which may have been edited during the
// load. An empty result keeps none.
void WorkspaceFilters::loadApplied(const WorkspaceModule &module, const RowList &rows, const Row &sentFields)
{
    if (module.panel == WorkspacePanel::currentAccount)
        _accountSearchFields = rows.isEmpty() ? std::nullopt : std::optional<Row>(sentFields);
}

QString WorkspaceFilters::documentTypeCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u"<Todos>")
        return {};
    if (trimmed.compare(u"factura", Qt::CaseInsensitive) == 0 || trimmed.compare(u"fatura", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Fac");
    return trimmed;
}

bool WorkspaceFilters::documentRowMatchesType(const Row &row, const QString &filter)
{
    // Both sides pass through the same normalising and lower-casing, so the filter "Factura"
    // matches a row whose code is "FAC". A row without a code matches only when no type is chosen.
    const QString wanted = documentTypeCode(filter).trimmed().toLower();
    if (wanted.isEmpty())
        return true;
    const QString code = row.firstNonBlank({u"Tipo_Documento", u"Codigo_Tipo_Documento", u"Tipo", u"Codigo"});
    return documentTypeCode(code).trimmed().toLower() == wanted;
}

// Prefers a description found in the row, then the one listed for its code whatever the case, and
// last the code itself, so an unlisted type still shows something.
QString WorkspaceFilters::documentTypeDescription(const Row &row) const
{
    const QString description = row.firstNonBlank(
        {u"Descricao_Tipo_Documento", u"Tipo_Documento_Descricao", u"Descricao_Documento", u"Documento_Descricao"});
    if (!description.isEmpty())
        return description;
    const QString code = row.firstNonBlank({u"Tipo", u"Tipo_Documento", u"Codigo_Tipo_Documento"});
    for (const LookupEntry &type : _documentTypes) {
        if (type.code.compare(code, Qt::CaseInsensitive) == 0)
            return type.description;
    }
    return code;
}
