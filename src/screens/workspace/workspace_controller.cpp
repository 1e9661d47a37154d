#include "screens/workspace/workspace_controller.h"

#include "services/brevant_error_text.h"
#include "services/brevant_exception.h"
#include "services/brevant_service.h"
#include "services/entity_session_search.h"
#include "support/format_exception.h"
#include "support/task_starter.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"

#include <QCollator>
#include <QDate>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace WorkspaceModules;

namespace {

const QString _invalidFilter = QStringLiteral("Indique um filtro válido para pesquisar.");
const QString _noDescription = QStringLiteral("Sem descrição");
constexpr int _catalogLimit = 20;
constexpr qsizetype _searchMaximum = 150;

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
    if (month < 1) {
        month += 12;
        --year;
    }
    return _isoDate(QDate(year, month, 1).addDays(day.day() - 1));
}

std::optional<QDate> _strictDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString _orAll(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("%") : trimmed;
}

// The criteria of a document search: a number searches everywhere,
// otherwise the dates (in order), customer, type and currency.
Row _documentSearchCriteria(const WorkspaceController::DocumentSearchFilters &filters, const QString &number)
{
    const QString wanted = number.trimmed();
    if (!wanted.isEmpty()) {
        return Row{{QStringLiteral("Entidade"), QStringLiteral("%")},
                   {QStringLiteral("Inicio"), QStringLiteral("1900-01-01")},
                   {QStringLiteral("Fim"), QStringLiteral("2099-12-31")},
                   {QStringLiteral("Tipo_Documento"), QStringLiteral("%")},
                   {QStringLiteral("Numero_Documento"), wanted},
                   {QStringLiteral("Moeda"), QStringLiteral("%")}};
    }
    const auto start = _strictDate(filters.startDate);
    const auto end = start ? _strictDate(filters.endDate) : std::nullopt;
    if (!start || !end)
        throw FormatException(QStringLiteral("Indique datas válidas (aaaa-mm-dd)."));
    const bool swapped = *start > *end;
    return Row{{QStringLiteral("Entidade"), _orAll(filters.entity)},
               {QStringLiteral("Inicio"), _isoDate(swapped ? *end : *start)},
               {QStringLiteral("Fim"), _isoDate(swapped ? *start : *end)},
               {QStringLiteral("Tipo_Documento"), _orAll(filters.documentType)},
               {QStringLiteral("Numero_Documento"), QStringLiteral("%")},
               {QStringLiteral("Moeda"), _orAll(filters.currency)}};
}

// A number typed in Portuguese or English form; empty text is 0.
std::optional<double> _typedNumber(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    QString plain;
    for (const QChar c : text) {
        if (!c.isSpace())
            plain.append(c);
    }
    if (plain.isEmpty())
        return 0.0;
    if (plain.contains(u',')) {
        plain.remove(u'.');
        plain.replace(u',', u'.');
    }
    if (!shape.match(plain).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> _pointNumber(const QString &text)
{
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (plain.isEmpty() || !ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool _isYes(const QString &text, std::initializer_list<QStringView> yes)
{
    const QString normal = text.trimmed().toLower();
    return std::any_of(yes.begin(), yes.end(), [&normal](QStringView word) { return normal == word; });
}

const QList<std::pair<QString, QString>> &_detailLabels()
{
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("Codigo"), QStringLiteral("Código")},
        {QStringLiteral("Descricao"), QStringLiteral("Descrição")},
        {QStringLiteral("Contribuinte"), QStringLiteral("Contribuinte")},
        {QStringLiteral("Tipo"), QStringLiteral("Tipo")},
        {QStringLiteral("Pais"), QStringLiteral("País")},
        {QStringLiteral("Alias"), QStringLiteral("Nome abreviado")},
        {QStringLiteral("Unidade"), QStringLiteral("Unidade")},
        {QStringLiteral("Categoria"), QStringLiteral("Categoria")},
        {QStringLiteral("EAN"), QStringLiteral("Código de barras")},
        {QStringLiteral("Preco"), QStringLiteral("Preço de venda")},
        {QStringLiteral("Iva_Incluido"), QStringLiteral("IVA incluído")},
        {QStringLiteral("Entidade"), QStringLiteral("Entidade")},
        {QStringLiteral("Data"), QStringLiteral("Data")},
        {QStringLiteral("Valor"), QStringLiteral("Valor total")},
        {QStringLiteral("Moeda"), QStringLiteral("Moeda")},
        {QStringLiteral("Estado"), QStringLiteral("Estado")},
    };
    return labels;
}

// A copy of `base` with every field of `over` laid on it.
Row _overlay(Row base, const Row &over)
{
    for (const auto &[name, value] : over)
        base.insert(name, value);
    return base;
}

} // namespace

WorkspaceController::WorkspaceController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                         bool supplierDocuments, QObject *parent)
    : QObject(parent), _service(std::move(service)), _session(std::move(session)),
      _supplierDocuments(supplierDocuments), _searchTimer(new QTimer(this))
{
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(400);
    connect(_searchTimer, &QTimer::timeout, this, &WorkspaceController::_startLoad);

    if (_supplierDocuments)
        _moduleIndex = documents;
    const QDate today = QDate::currentDate();
    _accountFilters.startDate = _isoDate(today.addDays(-90));
    _accountFilters.endDate = _isoDate(today);
    _debtFilters.endDate = _isoDate(today);
    _documentSearchFilters.startDate = _threeMonthsBack(today);
    _documentSearchFilters.endDate = _isoDate(today);
}

WorkspaceController::~WorkspaceController() = default;

// ---- simple state ----------------------------------------------------------

bool WorkspaceController::searchPending() const
{
    return _searchTimer->isActive();
}

void WorkspaceController::setSearchText(QString text, bool delayedReload)
{
    text.truncate(_searchMaximum);
    if (text == _searchText)
        return;
    _searchText = text;
    Q_EMIT changed();
    if (delayedReload)
        _delayedLoad();
}

void WorkspaceController::clearSearch()
{
    _searchTimer->stop();
    _searchText.clear();
    Q_EMIT changed();
    _startLoad();
}

void WorkspaceController::cancelPendingSearch()
{
    _searchTimer->stop();
}

void WorkspaceController::setSearchDelay(std::chrono::milliseconds delay)
{
    _searchTimer->setInterval(int(delay.count()));
}

void WorkspaceController::setCategoryFilter(QString filter)
{
    _categoryFilter = std::move(filter);
    Q_EMIT changed();
}

void WorkspaceController::setDocumentFilters(DocumentFilters filters)
{
    _documentFilters = std::move(filters);
    Q_EMIT changed();
}

void WorkspaceController::setAccountFilters(AccountFilters filters)
{
    _accountFilters = std::move(filters);
    Q_EMIT changed();
}

void WorkspaceController::setDebtFilters(DebtFilters filters)
{
    _debtFilters = std::move(filters);
    Q_EMIT changed();
}

void WorkspaceController::setDocumentSearchFilters(DocumentSearchFilters filters)
{
    _documentSearchFilters = std::move(filters);
    Q_EMIT changed();
}

void WorkspaceController::setDocumentTypes(QList<LookupValue> types)
{
    _documentTypes = std::move(types);
    Q_EMIT changed();
}

void WorkspaceController::setCatalogCategories(QList<LookupValue> categories)
{
    _catalogCategories = std::move(categories);
    Q_EMIT changed();
}

void WorkspaceController::beginDocumentSearch(Row fields)
{
    _readOnlyRecord.reset();
    _documentSearchRun = true;
    ++_documentSearchId;
    _documentSearchFields = std::move(fields);
    Q_EMIT changed();
}

int WorkspaceController::nextCatalogOpenRequest()
{
    return ++_catalogOpenRequest;
}

void WorkspaceController::setDeletingDocument(std::optional<QString> document)
{
    _deletingDocument = std::move(document);
    Q_EMIT changed();
}

void WorkspaceController::setEntityRecord(std::optional<Row> record, bool isNew)
{
    _entityRecord = std::move(record);
    _entityIsNew = isNew;
    Q_EMIT changed();
}

void WorkspaceController::setCatalogRecord(std::optional<Row> record, bool isNew)
{
    _catalogRecord = std::move(record);
    _catalogIsNew = isNew;
    Q_EMIT changed();
}

void WorkspaceController::setDocumentRecord(std::optional<Row> record, bool isNew)
{
    _documentRecord = std::move(record);
    _documentIsNew = isNew;
    Q_EMIT changed();
}

void WorkspaceController::setCategoryRecord(std::optional<Row> record, bool isNew)
{
    _categoryRecord = std::move(record);
    _categoryIsNew = isNew;
    Q_EMIT changed();
}

bool WorkspaceController::hasOpenRecord() const
{
    return _entityRecord || _catalogRecord || _documentRecord || _categoryRecord || _readOnlyRecord;
}

void WorkspaceController::_closeRecords()
{
    _entityRecord.reset();
    _catalogRecord.reset();
    _documentRecord.reset();
    _categoryRecord.reset();
    _readOnlyRecord.reset();
}

void WorkspaceController::closeRecord()
{
    _closeRecords();
    Q_EMIT changed();
}

void WorkspaceController::setEntityFilter(EntityFilter filter)
{
    if (filter == _entityFilter)
        return;
    _entityFilter = filter;
    ++_entityOpenRequest;
    Q_EMIT changed();
}

void WorkspaceController::setEntitySort(QString key)
{
    _entitySortAscending = _entitySortKey == key ? !_entitySortAscending : true;
    _entitySortKey = std::move(key);
    Q_EMIT changed();
}

void WorkspaceController::setCatalogSort(QString columnTitle)
{
    _catalogSortAscending = _catalogSortColumn == columnTitle ? !_catalogSortAscending : true;
    _catalogSortColumn = std::move(columnTitle);
    Q_EMIT changed();
}

RowList WorkspaceController::displayRows() const
{
    if (_moduleIndex != catalog || !_catalogSortColumn)
        return _rows;
    const QList<WorkspaceColumn> &all = columns();
    const auto column = std::find_if(all.begin(), all.end(),
                                     [this](const WorkspaceColumn &c) { return c.title == *_catalogSortColumn; });
    if (column == all.end())
        return _rows;

    // Values that do not read (numbers) or are empty (texts) go last in
    // either direction; ties keep the server's order.
    struct Keyed {
        QString text;
        std::optional<double> number;
        qsizetype index;
    };
    QList<Keyed> keyed;
    keyed.reserve(_rows.size());
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const QString text = tableValue(_rows[i], *column);
        keyed.append({text, column->numeric ? _pointNumber(text) : std::nullopt, i});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const bool numeric = column->numeric;
    const bool ascending = _catalogSortAscending;
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        const bool aMissing = numeric ? !a.number : a.text.isEmpty();
        const bool bMissing = numeric ? !b.number : b.text.isEmpty();
        if (aMissing || bMissing)
            return !aMissing && bMissing;
        const int order = numeric ? (*a.number < *b.number ? -1 : (*b.number < *a.number ? 1 : 0))
                                  : collator.compare(a.text, b.text);
        return ascending ? order < 0 : order > 0;
    });
    RowList sorted;
    sorted.reserve(keyed.size());
    for (const Keyed &k : keyed)
        sorted.append(_rows[k.index]);
    return sorted;
}

// ---- module choice, search and sign-out ------------------------------------

void WorkspaceController::selectModule(int index)
{
    if (index < 0 || index >= modules().size())
        return;
    if (_supplierDocuments) {
        if (index != WorkspaceModules::supplierDocuments)
            Q_EMIT forwardModule(index);
        return;
    }
    if (index == pos || index == typesAndSeries || index == user || index == WorkspaceModules::supplierDocuments) {
        Q_EMIT pageRequested(index);
        return;
    }

    _searchTimer->stop();
    _searchText.clear();
    _categoryFilter.clear();
    if (_moduleIndex == documentSearch || index == documentSearch) {
        ++_loadGeneration;
        ++_documentSearchId;
        _documentSearchFields.reset();
        _documentSearchRun = false;
    }
    _accountSearchFields.reset();
    _moduleIndex = index;
    _closeRecords();
    ++_catalogOpenRequest;
    Q_EMIT changed();

    if (index >= repairHome) {
        _loading = false;
        _error.reset();
        _rows.clear();
        Q_EMIT changed();
    } else if (index == fiscalModuleIndex() || index == debtReceipts) {
        _loading = false;
        _error.reset();
        Q_EMIT changed();
    } else if (index == currentAccount) {
        // Dates left from an earlier visit stay; the results wait for a search.
        if (_accountFilters.startDate.trimmed().isEmpty() || _accountFilters.endDate.trimmed().isEmpty()) {
            const QDate today = QDate::currentDate();
            _accountFilters.startDate = _isoDate(today.addDays(-90));
            _accountFilters.endDate = _isoDate(today);
        }
        _loading = false;
        _error.reset();
        _rows.clear();
        _total = 0;
        _page = 0;
        Q_EMIT changed();
    } else if (index == documentSearch) {
        _loading = false;
        _error.reset();
        _documentSearchRun = false;
        _rows.clear();
        _total = 0;
        _page = 0;
        Q_EMIT changed();
    } else {
        _startLoad();
    }
}

void WorkspaceController::_delayedLoad()
{
    ++_loadGeneration;
    _searchTimer->stop();
    // A short entity search is answered from the session's list, at once.
    if (_moduleIndex == entities && !hasMinimumEntitySearch(_searchText))
        _startLoad();
    else
        _searchTimer->start();
}

void WorkspaceController::_startLoad()
{
    TaskStarter::start(this, load());
}

void WorkspaceController::logout()
{
    _service->clearEntitySessionLists();
    ++_loadGeneration;
    _searchTimer->stop();
    Q_EMIT closed();
}

// ---- loading ---------------------------------------------------------------

QString WorkspaceController::_documentSearchQuery() const
{
    if (!_documentSearchFields)
        return {};
    const QString number = _documentSearchFields->value(u"Numero_Documento");
    return number.trimmed() == u"%" ? QString() : number;
}

void WorkspaceController::_clearList(std::optional<QString> error)
{
    _loading = false;
    _page = 0;
    _rows.clear();
    _total = 0;
    _error = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceController::load(bool more, bool refreshEntities)
{
    const int module = _moduleIndex;
    if (module >= repairHome || module == fiscalModuleIndex() || module == debtReceipts) {
        Q_EMIT viewReloadRequested(module);
        co_return;
    }

    const QPointer<WorkspaceController> self(this);
    const std::shared_ptr<BrevantService> service = _service;
    const BrevantSession session = _session;
    const int generation = ++_loadGeneration;
    const int requestedPage = more ? _page + 1 : 0;
    _loading = true;
    _error.reset();
    if (!more) {
        _rows.clear();
        _total = 0;
    }
    Q_EMIT changed();

    std::exception_ptr failure;
    try {
        if (module == entities) {
            if (_searchText.trimmed() == u"%")
                throw BrevantException(_invalidFilter, BrevantException::invalidRequest);
            const EntitySearchResult result = co_await service->searchEntities(session, refreshEntities, _searchText);
            if (!self || generation != _loadGeneration)
                co_return;
            _entityListIncomplete = result.mayBeIncomplete;
            _rows = result.rows;
            _page = 0;
            _total = int(_rows.size());
            _loading = false;
            Q_EMIT changed();
            co_return;
        }

        const QString search = (module == currentAccount ? _accountFilters.entityCode : _searchText).trimmed();
        if (module == currentAccount
            && (search.isEmpty() || _accountFilters.address.trimmed().isEmpty() || _accountFilters.addressesLoading)) {
            _clearList();
            co_return;
        }
        const bool loadsWithoutSearch = module == documents || module == catalog || module == categories
            || module == documentSearch;
        if (module != home && search.isEmpty() && !loadsWithoutSearch) {
            _clearList();
            co_return;
        }
        if (module != home && module != documentSearch && search == u"%") {
            _clearList(BrevantErrorText::localize(_invalidFilter, BrevantException::invalidRequest));
            co_return;
        }
        if (module == currentAccount)
            _accountSearchFields.reset();

        const QString action = WorkspaceModules::module(module).action;
        const bool executes = module == documents || module == catalog || module == currentAccount
            || module == documentSearch || module == categories;
        BrevantExecuteOptions options;
        options.page = requestedPage;
        if (module != categories) {
            options.fields = moduleFields();
            options.query = module == currentAccount ? _accountFilters.entityCode
                : module == documentSearch           ? _documentSearchQuery()
                                                     : _searchText;
        }
        const Row sentFields = options.fields;
        const QString queryText = _searchText;

        RowList raw;
        if (executes) {
            const RowList reply = co_await service->execute(session, action, options);
            raw = reply;
        } else {
            const RowList reply = co_await service->query(session, action, requestedPage, queryText);
            raw = reply;
        }
        if (!self || generation != _loadGeneration)
            co_return;

        RowList fresh;
        if (module == documents) {
            for (const Row &row : raw) {
                Row shown = row;
                shown.insert(QStringLiteral("Descricao_Tipo_Documento"), documentTypeDescription(row));
                if (documentRowMatchesType(shown, _documentFilters.type))
                    fresh.append(shown);
            }
        } else {
            fresh = module == catalog ? raw.mid(0, _catalogLimit) : raw;
        }

        RowList rows = more ? _rows + fresh : fresh;
        if (module == catalog)
            rows = rows.mid(0, _catalogLimit);
        int total = int(rows.size());
        if (!raw.isEmpty()) {
            bool ok = false;
            const int announced = raw.first().value(u"Total").trimmed().toInt(&ok);
            total = ok ? announced : int(raw.size());
        }
        if ((module == documents && !documentTypeCode(_documentFilters.type).isEmpty()) || module == currentAccount)
            total = int(rows.size());
        if (module == catalog)
            total = qMin(total, _catalogLimit);

        _page = requestedPage;
        _rows = rows;
        _total = total;
        if (module == currentAccount)
            _accountSearchFields = _rows.isEmpty() ? std::nullopt : std::optional<Row>(sentFields);
        _loading = false;
        Q_EMIT changed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && generation == _loadGeneration)
        _applyFailure(failure, module, requestedPage);
}

void WorkspaceController::_applyFailure(std::exception_ptr failure, int module, int requestedPage)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BrevantException &e) {
        if (e.hasCode(BrevantException::sessionInvalid)) {
            _loading = false;
            Q_EMIT changed();
            _service->clearEntitySessionLists();
            Q_EMIT sessionEnded();
            return;
        }
        const bool showsEveryError = module == currentAccount || module == documentSearch || module == entities;
        const bool notOffered = e.hasCode(BrevantException::actionUnknown)
            || e.rawMessage().contains(QStringLiteral("não disponível"), Qt::CaseInsensitive);
        if (!showsEveryError && notOffered) {
            // The server does not offer the module: an empty list, no error.
            _page = requestedPage;
            _rows.clear();
            _total = 0;
        } else {
            _error = BrevantErrorText::localize(e.rawMessage(), e.code(), e.fromServer());
        }
    } catch (const FormatException &e) {
        _rows.clear();
        _total = 0;
        _error = BrevantErrorText::forDisplay(e);
    } catch (...) {
        // Nobody awaits a load started by a timer or a click: it ends here.
        _error = BrevantErrorText::forDisplay(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

// ---- fields, document types and lookups -----------------------------------

Row WorkspaceController::moduleFields() const
{
    switch (_moduleIndex) {
    case documents: {
        const QString code = documentTypeCode(_documentFilters.type);
        return Row{{QStringLiteral("Entidade"), _documentFilters.entityCode},
                   {QStringLiteral("Ver"), _documentFilters.view},
                   {QStringLiteral("Tipo_Documento"), code},
                   {QStringLiteral("Tipo"), code}};
    }
    case catalog:
        return Row{{QStringLiteral("Categoria"), _categoryFilter},
                   {QStringLiteral("Limite"), QString::number(_catalogLimit)}};
    case currentAccount:
        return Row{{QStringLiteral("Entidade"), _accountFilters.entityCode},
                   {QStringLiteral("Data_Inicio"), _accountFilters.startDate},
                   {QStringLiteral("Data_Fim"), _accountFilters.endDate},
                   {QStringLiteral("Moeda"), _accountFilters.currency},
                   {QStringLiteral("Morada"), _accountFilters.address}};
    case documentSearch:
        return _documentSearchFields ? *_documentSearchFields
                                     : _documentSearchCriteria(_documentSearchFilters, _searchText);
    default:
        return {};
    }
}

QString WorkspaceController::documentTypeCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u"<Todos>")
        return {};
    if (trimmed.compare(u"factura", Qt::CaseInsensitive) == 0 || trimmed.compare(u"fatura", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Fac");
    return trimmed;
}

bool WorkspaceController::documentRowMatchesType(const Row &row, const QString &filter)
{
    const QString wanted = documentTypeCode(filter).trimmed().toLower();
    if (wanted.isEmpty())
        return true;
    const QString code = firstText(row,
                                   {QStringLiteral("Tipo_Documento"), QStringLiteral("Codigo_Tipo_Documento"),
                                    QStringLiteral("Tipo"), QStringLiteral("Codigo")});
    return documentTypeCode(code).trimmed().toLower() == wanted;
}

QString WorkspaceController::documentTypeDescription(const Row &row) const
{
    const QString description = firstText(
        row,
        {QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Tipo_Documento_Descricao"),
         QStringLiteral("Descricao_Documento"), QStringLiteral("Documento_Descricao")});
    if (!description.isEmpty())
        return description;
    const QString code = firstText(
        row, {QStringLiteral("Tipo"), QStringLiteral("Tipo_Documento"), QStringLiteral("Codigo_Tipo_Documento")});
    for (const LookupValue &type : _documentTypes) {
        if (type.code.compare(code, Qt::CaseInsensitive) == 0)
            return type.description;
    }
    return code;
}

QString WorkspaceController::firstText(const Row &row, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QList<LookupValue> WorkspaceController::lookupRows(const RowList &rows, const QStringList &codeKeys,
                                                   const QStringList &descriptionKeys)
{
    QList<LookupValue> values;
    for (const Row &row : rows) {
        const QString code = firstText(row, codeKeys);
        if (code.isEmpty())
            continue;
        const QString description = firstText(row, descriptionKeys);
        values.append({code, description.isEmpty() ? bvTr(_noDescription) : description});
    }
    return values;
}

QList<LookupValue> WorkspaceController::lookupWithCurrent(const QList<LookupValue> &values, const QString &current)
{
    const QString wanted = current.trimmed();
    QList<LookupValue> kept;
    bool found = false;
    for (const LookupValue &value : values) {
        const QString code = value.code.trimmed();
        if (code.isEmpty())
            continue;
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&code](const LookupValue &k) {
            return k.code.trimmed().compare(code, Qt::CaseInsensitive) == 0;
        });
        if (duplicate)
            continue;
        kept.append(value);
        found = found || code.compare(wanted, Qt::CaseInsensitive) == 0;
    }
    // A stored code the server no longer lists still shows.
    if (!wanted.isEmpty() && !found)
        kept.append({wanted, _noDescription});
    return kept;
}

// ---- cells and details -----------------------------------------------------

QString WorkspaceController::tableValue(const Row &row, const WorkspaceColumn &column) const
{
    if (_moduleIndex == catalog && column.title == u"Categoria") {
        const QString label = firstText(row,
                                        {QStringLiteral("Descricao_Categoria"), QStringLiteral("Categoria_Descricao")});
        if (!label.isEmpty())
            return label;
        const QString code = firstText(row, {QStringLiteral("Categoria"), QStringLiteral("Codigo_Categoria")});
        if (code.isEmpty())
            return {};
        for (const LookupValue &category : _catalogCategories) {
            if (category.code == code)
                return category.description;
        }
        return {};
    }

    const QString text = firstText(row, column.keys);
    if (_moduleIndex == documentSearch) {
        if (column.title == u"Valor Doc." || column.title == u"Valor Dívida") {
            const auto number = _pointNumber(text);
            return number ? bvFormatNumber(*number) : text;
        }
        return text;
    }
    if (_moduleIndex == currentAccount) {
        if (column.keys.value(0) == u"Documento") {
            if (text == u"0")
                return {};
            const QString number = firstText(row, {QStringLiteral("Numero_Documento")});
            const QString type = firstText(row, {QStringLiteral("Tipo_Documento")});
            if (number.isEmpty() || type.isEmpty())
                return text;
            const QString series = firstText(row, {QStringLiteral("Serie")});
            return type + u' ' + (series.isEmpty() ? QString() : series + u'/') + number;
        }
        if (column.numeric) {
            const auto number = _typedNumber(text);
            const bool movement = column.keys.contains(u"Valor_Debito") || column.keys.contains(u"Valor_Credito");
            if (number && *number == 0 && movement)
                return {};
            return number ? bvFormatNumber(*number) : text;
        }
        return text;
    }
    if ((_moduleIndex == catalog || _moduleIndex == categories)
        && (column.keys.contains(u"Activo") || column.keys.contains(u"Ativo"))) {
        return FervText::tr(_isYes(text, {u"1", u"true", u"sim"}) ? QStringLiteral("Sim") : QStringLiteral("Não"));
    }
    return text;
}

QString WorkspaceController::detailsTitle(const Row &row) const
{
    return row.contains(u"Descricao") ? row.value(u"Descricao") : FervText::tr(QStringLiteral("Detalhes"));
}

QList<std::pair<QString, QString>> WorkspaceController::detailsFields(const Row &row) const
{
    QList<std::pair<QString, QString>> fields;
    for (const auto &[name, value] : row) {
        if (name == u"Total" || value.trimmed().isEmpty())
            continue;
        QString label = name;
        for (const auto &[field, text] : _detailLabels()) {
            if (field == name) {
                label = text;
                break;
            }
        }
        QString shown = value;
        if (name == u"Iva_Incluido")
            shown = _isYes(value, {u"true", u"1"}) ? QStringLiteral("Sim") : QStringLiteral("Não");
        fields.append({FervText::tr(label), name == u"Iva_Incluido" ? FervText::tr(shown) : shown});
    }
    return fields;
}

// ---- editor callbacks ------------------------------------------------------

QCoro::Task<RowList> WorkspaceController::queryCallback(QString action, QString filter)
{
    const std::shared_ptr<BrevantService> service = _service;
    const BrevantSession session = _session;
    if (action == u"Entity.Query" || action == u"Category.Query") {
        BrevantExecuteOptions options;
        options.fields = Row{{QStringLiteral("Limite"), QStringLiteral("100")}};
        options.query = filter;
        const RowList rows = co_await service->execute(session, action, options);
        co_return RowList(rows);
    }
    const RowList rows = co_await service->query(session, action, 0, filter);
    co_return RowList(rows);
}

QCoro::Task<RowList> WorkspaceController::executeCallback(QString action, QString query, Row fields)
{
    const std::shared_ptr<BrevantService> service = _service;
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.query = std::move(query);
    const RowList rows = co_await service->execute(_session, action, options);
    co_return RowList(rows);
}

QCoro::Task<RowList> WorkspaceController::documentExecuteCallback(QString action, QString query, Row fields)
{
    const std::shared_ptr<BrevantService> service = _service;
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.query = std::move(query);
    // Closing and updating a document must also clear fields on the server.
    options.includeEmptyFields = action == u"Document.Close" || action == u"Document.Update";
    const RowList rows = co_await service->execute(_session, action, options);
    co_return RowList(rows);
}

QCoro::Task<RowList> WorkspaceController::articleLookup(QString action, QString filter)
{
    const std::shared_ptr<BrevantService> service = _service;
    const RowList rows = co_await service->query(_session, action, 0, filter);
    co_return RowList(rows);
}

QCoro::Task<RowList> WorkspaceController::categoryLookup(QString action, QString filter)
{
    const std::shared_ptr<BrevantService> service = _service;
    BrevantExecuteOptions options;
    options.query = std::move(filter);
    const RowList rows = co_await service->execute(_session, action, options);
    co_return RowList(rows);
}

QCoro::Task<Row> WorkspaceController::saveDocument(Row fields)
{
    const QPointer<WorkspaceController> self(this);
    const std::shared_ptr<BrevantService> service = _service;
    const BrevantSession session = _session;
    const bool isNew = _documentIsNew;
    QString key = firstText(fields, {QStringLiteral("Documento"), QStringLiteral("Numero")});

    BrevantExecuteOptions options;
    options.fields = fields;
    options.query = key;
    options.includeEmptyFields = !isNew;
    const QString action = isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update");
    const RowList saved = co_await service->execute(session, action, options);
    if (!saved.isEmpty()) {
        const QString reported = firstText(
            saved.first(), {QStringLiteral("Documento"), QStringLiteral("Numero"), QStringLiteral("Codigo")});
        if (!reported.isEmpty())
            key = reported;
    }
    const Row fallback = saved.isEmpty() ? fields : saved.first();
    if (key.trimmed().isEmpty())
        co_return Row(fallback);

    const RowList read = co_await service->query(session, QStringLiteral("Document.Read"), 0, key);
    const Row header = read.isEmpty() ? fallback : _overlay(fields, read.first());
    if (self) {
        _documentIsNew = false;
        _documentRecord = header;
        Q_EMIT changed();
        co_await load();
    }
    co_return Row(header);
}

QCoro::Task<> WorkspaceController::saveEntity(Row fields)
{
    const QPointer<WorkspaceController> self(this);
    const std::shared_ptr<BrevantService> service = _service;
    const bool isNew = _entityIsNew;
    co_await service->saveEntity(_session, fields, isNew);
    if (!self)
        co_return;
    _entityRecord.reset();
    Q_EMIT changed();
    Q_EMIT notice(FervText::tr(isNew ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada.")));
    co_await load();
}

QCoro::Task<RowList> WorkspaceController::queryFiscalPrint(QString action, QString document)
{
    const std::shared_ptr<BrevantService> service = _service;
    if (action == u"Fiscal.Document.Print.Query") {
        BrevantExecuteOptions options;
        options.fields = Row{{QStringLiteral("Documento"), document}};
        options.query = document;
        const RowList rows = co_await service->execute(_session, action, options);
        co_return RowList(rows);
    }
    const RowList rows = co_await service->query(_session, action, 0, document);
    co_return RowList(rows);
}

QCoro::Task<Row> WorkspaceController::fiscalPreviewRow(Row row)
{
    const QString document = row.value(u"Documento", QString(""));
    const RowList rows = co_await queryFiscalPrint(QStringLiteral("Fiscal.Document.Print.Query"), document);
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não respondeu."), BrevantException::serviceError);
    co_return Row(rows.first());
}

QCoro::Task<> WorkspaceController::openReadOnly(Row row)
{
    const QPointer<WorkspaceController> self(this);
    const std::shared_ptr<BrevantService> service = _service;
    const int module = _moduleIndex;
    const QString key = row.firstPresent({u"Documento", u"Numero", u"Codigo", u"Pedido", u"Recibo"});
    Row record = row;
    std::exception_ptr failure;
    if (module == deliveries && !key.trimmed().isEmpty()) {
        try {
            const RowList read = co_await service->query(_session, QStringLiteral("Delivery.Read"), 0, key);
            if (!read.isEmpty())
                record = _overlay(row, read.first());
        } catch (const BrevantException &) {
            // The card shows the list row itself.
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self || _moduleIndex != module)
        co_return;
    if (failure) {
        // Started from a tap: nobody awaits it, so the error ends here.
        _error = BrevantErrorText::forDisplay(failure);
        Q_EMIT changed();
        co_return;
    }
    _readOnlyRecord = record;
    _readOnlyTitle = WorkspaceModules::module(module).title;
    Q_EMIT changed();
}
