#include "screens/workspace/workspace_controller.h"

#include "platform/http_client.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/entity_session_search.h"
#include "support/format_exception.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString _invalidFilter = QStringLiteral("Indique um filtro válido para pesquisar.");
constexpr qsizetype _searchMaximum = 150;

} // namespace

WorkspaceController::WorkspaceController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                         bool supplierDocuments, QObject *parent)
    : QObject(parent), _service(std::move(service)), _session(std::move(session)),
      _workspaceService(_service, _session), _supplierDocuments(supplierDocuments), _searchTimer(new QTimer(this)),
      _filters(new WorkspaceFilters(this)),
      _records(new WorkspaceRecords(this)), _cells(new WorkspaceCells(*this, this)), _editors(*this)
{
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(400);
    connect(_searchTimer, &QTimer::timeout, this, &WorkspaceController::_startLoad);
    connect(_filters, &WorkspaceFilters::changed, this, &WorkspaceController::changed);
    connect(_records, &WorkspaceRecords::changed, this, &WorkspaceController::changed);
    connect(_cells, &WorkspaceCells::changed, this, &WorkspaceController::changed);

    // The supplier-document copy shows the documents module.
    if (_supplierDocuments)
        _moduleIndex = WorkspaceModules::documents;
}

WorkspaceController::~WorkspaceController() = default;

// ---- the search field ------------------------------------------------------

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

void WorkspaceController::_delayedLoad()
{
    _loadGeneration.invalidate();
    _searchTimer->stop();
    // A short entity search is answered from the session's list, at once.
    if (module().request == WorkspaceRequest::entitySearch && !hasMinimumEntitySearch(_searchText))
        _startLoad();
    else
        _searchTimer->start();
}

void WorkspaceController::_startLoad()
{
    TaskStarter::start(this, load());
}

// ---- small state -----------------------------------------------------------

void WorkspaceController::beginDocumentSearch(Row fields)
{
    _records->close(WorkspaceRecord::readOnly);
    _filters->beginDocumentSearch(std::move(fields));
}

Row WorkspaceController::moduleFields() const
{
    return _filters->fields(module(), _searchText);
}

int WorkspaceController::nextCatalogOpenRequest()
{
    return int(_catalogOpenRequest.next());
}

// ---- module choice and sign-out --------------------------------------------

void WorkspaceController::selectModule(int index)
{
    if (index < 0 || index >= WorkspaceModules::modules().size())
        return;
    const WorkspaceModule &chosen = WorkspaceModules::module(index);
    if (_supplierDocuments) {
        if (chosen.page != WorkspacePage::supplierDocuments)
            Q_EMIT forwardModule(index);
        return;
    }
    if (chosen.opensPage()) {
        Q_EMIT pageRequested(index);
        return;
    }

    _searchTimer->stop();
    _searchText.clear();
    // A reply still on its way belongs to the module that asked for it, and
    // so does a read for the read-only card.
    _filters->moveModule(module(), chosen);
    _loadGeneration.invalidate();
    _readOnlyRequest.invalidate();
    // The rows shown belong to the module left: the new module's body must
    // not be drawn from them (a dashboard would make a card of each). Rows
    // are dropped by assigning an empty list: clear() keeps room for them all
    // (megabytes for a long list), and makes that room anew while the table
    // still shares them.
    if (index != _moduleIndex) {
        _rows = RowList();
        _total = 0;
        _page = 0;
    }
    _moduleIndex = index;
    _records->clear();
    _catalogOpenRequest.invalidate();
    Q_EMIT changed();

    if (chosen.request == WorkspaceRequest::byView) {
        // The module's own body loads itself.
        _loading = false;
        _error.reset();
        _rows = RowList();
        Q_EMIT changed();
    } else if (!chosen.loadsOnEntry) {
        // The results wait for the panel's search.
        _loading = false;
        _error.reset();
        _rows = RowList();
        _total = 0;
        _page = 0;
        Q_EMIT changed();
    } else {
        _startLoad();
    }
}

void WorkspaceController::logout()
{
    _service->clearEntitySessionLists();
    // Nothing of the session outlives it, a resumable TLS session included.
    HttpClient::forgetTlsSessions();
    _loadGeneration.invalidate();
    _readOnlyRequest.invalidate();
    _searchTimer->stop();
    Q_EMIT closed();
}

// ---- what the body shows ---------------------------------------------------

WorkspaceController::PaneContent WorkspaceController::paneContent() const
{
    if (_error)
        return {PaneContent::error, *_error};
    const WorkspaceModule &current = module();
    const bool recordOpen = _records->anyOpen();
    const QString search = _searchText.trimmed();
    if (current.request == WorkspaceRequest::entitySearch && !_loading && !recordOpen && _entityListIncomplete
        && !search.isEmpty() && !hasMinimumEntitySearch(search))
        return {PaneContent::message, BrevantErrorText::entitySearchMinimumHint()};
    // The entity list says itself that it is empty.
    if (!_loading && !recordOpen && _rows.isEmpty() && current.body != WorkspaceBody::entityList) {
        QString text;
        if (!current.loadsWithoutSearch && search.isEmpty())
            text = QStringLiteral("Indique um filtro para pesquisar.");
        else if (current.body == WorkspaceBody::dashboard)
            text = QStringLiteral("Sem dados.");
        else
            text = QStringLiteral("Sem resultados para esta consulta.");
        return {PaneContent::message, FervText::tr(text)};
    }
    return {};
}

// ---- loading ---------------------------------------------------------------

void WorkspaceController::showError(QString text)
{
    _loading = false;
    _error = std::move(text);
    Q_EMIT changed();
}

void WorkspaceController::resetList()
{
    _loadGeneration.invalidate();
    _searchTimer->stop();
    _filters->loadStarts(module());
    _clearList();
}

void WorkspaceController::_clearList(std::optional<QString> error)
{
    _loading = false;
    _page = 0;
    _rows = RowList();
    _total = 0;
    _error = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceController::load(bool more, bool refreshEntities)
{
    const int moduleIndex = _moduleIndex;
    const WorkspaceModule &current = WorkspaceModules::module(moduleIndex);
    if (current.request == WorkspaceRequest::byView) {
        Q_EMIT viewReloadRequested(moduleIndex);
        co_return;
    }

    const QPointer<WorkspaceController> self(this);
    const std::shared_ptr<BrevantService> service = _service;
    const BrevantSession session = _session;
    const WorkspaceService lists = _workspaceService;
    const LatestRequest::Ticket generation = _loadGeneration.next();
    // A newer load, a module change or a clear stops this one's request.
    const RequestAbort::Handle abort = _loadGeneration.abortHandle();
    const int requestedPage = more ? _page + 1 : 0;
    _loading = true;
    _error.reset();
    if (!more) {
        _rows = RowList();
        _total = 0;
    }
    Q_EMIT changed();

    std::exception_ptr failure;
    try {
        if (current.request == WorkspaceRequest::entitySearch) {
            if (_searchText.trimmed() == u"%")
                throw BrevantException(_invalidFilter, BrevantException::invalidRequest);
            const EntitySearchResult result =
                co_await whileAlive(this, service->searchEntities(session, refreshEntities, _searchText, abort));
            if (!_loadGeneration.isCurrent(generation))
                co_return;
            _entityListIncomplete = result.mayBeIncomplete;
            _rows = result.rows;
            _page = 0;
            _total = int(_rows.size());
            _loading = false;
            Q_EMIT changed();
            co_return;
        }

        const QString search = _filters->requiredSearch(current, _searchText);
        if (!_filters->readyToLoad(current) || (search.isEmpty() && !current.loadsWithoutSearch)) {
            _clearList();
            co_return;
        }
        if (!current.acceptsWildcard && search == u"%") {
            _clearList(BrevantErrorText::localize(_invalidFilter, BrevantException::invalidRequest));
            co_return;
        }
        _filters->loadStarts(current);

        BrevantExecuteOptions options;
        options.page = requestedPage;
        options.fields = _filters->fields(current, _searchText);
        options.query = _filters->query(current, _searchText);
        options.abort = abort;
        const Row sentFields = options.fields;

        RowList raw = co_await whileAlive(this, lists.list(current, std::move(options)));
        if (!_loadGeneration.isCurrent(generation))
            co_return;

        // Read first: the reply's rows then go on to the list, not copied.
        std::optional<int> announced;
        if (!raw.isEmpty()) {
            bool ok = false;
            const int given = raw.first().value(u"Total").trimmed().toInt(&ok);
            announced = ok ? given : int(raw.size());
        }
        const RowList fresh = _filters->keptRows(current, std::move(raw));
        const std::optional<int> limit = _filters->rowLimit(current);
        RowList rows = more ? _rows + fresh : fresh;
        if (limit)
            rows = rows.mid(0, *limit);
        int total = announced.value_or(int(rows.size()));
        if (_filters->countsShownRows(current))
            total = int(rows.size());

        _page = requestedPage;
        _rows = rows;
        // A list cut to its first rows has no further pages, but its count
        // still says how many matched ("20 de 200"), so a narrower search
        // is seen to be needed.
        _total = total;
        _paged = !limit;
        _filters->loadApplied(current, _rows, sentFields);
        _loading = false;
        Q_EMIT changed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && _loadGeneration.isCurrent(generation))
        _applyFailure(failure, current, requestedPage);
}

void WorkspaceController::_applyFailure(std::exception_ptr failure, const WorkspaceModule &module, int requestedPage)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BrevantException &e) {
        if (e.hasCode(BrevantException::sessionInvalid)) {
            _loading = false;
            Q_EMIT changed();
            _service->clearEntitySessionLists();
            HttpClient::forgetTlsSessions();
            Q_EMIT sessionEnded();
            return;
        }
        const bool notOffered = e.hasCode(BrevantException::actionUnknown)
            || e.rawMessage().contains(QStringLiteral("não disponível"), Qt::CaseInsensitive);
        if (!module.showsEveryError && notOffered) {
            // The server does not offer the module: an empty list, no error.
            _page = requestedPage;
            _rows = RowList();
            _total = 0;
        } else {
            _error = BrevantErrorText::forDisplay(e);
        }
    } catch (const FormatException &e) {
        _rows = RowList();
        _total = 0;
        _error = BrevantErrorText::forDisplay(e);
    } catch (...) {
        // Nobody awaits a load started by a timer or a click: it ends here.
        _error = BrevantErrorText::forDisplay(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

// ---- the read-only card ----------------------------------------------------

QCoro::Task<> WorkspaceController::openReadOnly(Row row)
{
    const QPointer<WorkspaceController> self(this);
    const WorkspaceService records = _workspaceService;
    const LatestRequest::Ticket request = _readOnlyRequest.next();
    const WorkspaceModule &current = module();
    Row record = row;
    std::exception_ptr failure;
    try {
        Row read = co_await records.readRecord(current, row);
        record = std::move(read);
    } catch (const BrevantException &) {
        // The card shows the list row itself.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !_readOnlyRequest.isCurrent(request))
        co_return;
    if (failure) {
        // Started from a tap: nobody awaits it, so the error ends here.
        _error = BrevantErrorText::forDisplay(failure);
        Q_EMIT changed();
        co_return;
    }
    _records->open(WorkspaceRecord::readOnly, record, false, current.title);
}
