/*
 * Handles the documents list's customer and type filters, and the creating, opening and deleting
 * of documents. The chosen filters live in the workspace controller, while the offered customers
 * and the chosen customer's full row are kept here. A change is normally stored first, then
 * announced through changed() or followed by a reload of the list, which reads with the stored
 * filters. Flows that wait on the server or on a dialog use whileAlive or guarded pointers, since
 * this object or the workspace may be destroyed meanwhile.
 */
#include "screens/documents/workspace_documents.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/captured_rows.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_delete_text.h"
#include "services/documents/document_record.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QPointer>

namespace {

// Serves as both code and label of the entry that filters nothing. Code looking for a real
// document type has to skip it.
const QString _all = QStringLiteral("<Todos>");

QList<BvColumn> _entityColumns()
{
    return {BvColumn{QStringLiteral("Código"), {"Codigo", "Entidade"}},
            BvColumn{QStringLiteral("Nome"), {"Nome", "Descricao"}},
            BvColumn{QStringLiteral("NIF"), {"Contribuinte", "NIF", "VatNumber"}}};
}

Row _fields(std::initializer_list<std::pair<const char *, QString>> entries)
{
    Row row;
    for (const auto &[name, value] : entries)
        row.insert(QString::fromUtf8(name), value);
    return row;
}

} // namespace

WorkspaceDocuments::WorkspaceDocuments(WorkspaceController &workspace, QObject *parent)
    : QObject(parent), _workspace(workspace)
{ }

// Built anew on each call, so it takes the session the workspace has at that moment.
DocumentService WorkspaceDocuments::documentService() const
{
    return DocumentService(_workspace.service(), _workspace.session());
}

DocumentLookups WorkspaceDocuments::_lookups() const
{
    return DocumentLookups(_workspace.service(), _workspace.session());
}

// Starts the load without waiting for it, so callers store their filter changes before calling.
void WorkspaceDocuments::_reload()
{
    TaskStarter::start(&_workspace, _workspace.load());
}

QCoro::Task<> WorkspaceDocuments::prepare()
{
    // Both start at once; each handles its own failure. The customers'
    // read, which ends this once the module is gone, is awaited last. The
    // module is watched from before the first wait: after it, `this` may
    // already be gone.
    const QPointer<const QObject> self(this);
    QCoro::Task<> entities = loadEntities();
    QCoro::Task<> types = loadTypes();
    co_await types;
    co_await whileAlive(self, std::move(entities));
    WorkspaceFilters &filters = _workspace.filters();
    // This has to be a copy: the steps below replace the stored filters, and the comparison at the
    // end needs the values from before them.
    const WorkspaceFilters::DocumentFilters before = filters.documentFilters();
    ensureEntity();
    if (filters.documentFilters().type.trimmed().isEmpty() && !filters.documentTypes().isEmpty()) {
        WorkspaceFilters::DocumentFilters chosen = filters.documentFilters();
        chosen.type = filters.documentTypes().first().code;
        filters.setDocumentFilters(chosen);
    }
    // Choosing the module loaded the list already: read it again only when
    // the lists brought a customer or a type to filter by.
    const WorkspaceFilters::DocumentFilters &after = filters.documentFilters();
    if (after.entityCode != before.entityCode || after.type != before.type)
        co_await _workspace.load();
}

QCoro::Task<> WorkspaceDocuments::loadEntities()
{
    // The caller gets no list from this early return; the read already under way fills it and
    // emits changed().
    if (_loadingEntities)
        co_return;
    _loadingEntities = true;
    Q_EMIT changed();
    // A failed read offers no customers.
    const CapturedRows read = co_await whileAlive(this, captureRows(searchEntities(QString())));
    QList<LookupEntry> entries;
    if (!read.error)
        entries = WorkspaceCells::lookupRows(read.rows, {"Entidade", "Codigo", "Code"},
                                             {"Nome", "Descricao", "Description", "Name"});
    const WorkspaceFilters::DocumentFilters &chosen = _workspace.filters().documentFilters();
    const QString code = chosen.entityCode.trimmed();
    // The chosen customer stays selectable even when the read does not return it or fails. With
    // 120 chosen and 101 and 115 read, the list becomes 120, 101, 115. A blank name is replaced by
    // the code.
    if (!code.isEmpty() && std::none_of(entries.cbegin(), entries.cend(),
                                        [&code](const LookupEntry &entry) { return entry.code == code; })) {
        const QString name = chosen.entityName.trimmed();
        entries.prepend(LookupEntry{code, name.isEmpty() ? code : name});
    }
    _entities = entries;
    _loadingEntities = false;
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceDocuments::loadTypes()
{
    if (_loadingTypes)
        co_return;
    QPointer<WorkspaceDocuments> self = this;
    QPointer<WorkspaceController> workspace = &_workspace;
    _loadingTypes = true;
    Q_EMIT changed();
    // The list starts with the entry for all types, so it has one entry even when the read fails.
    QList<LookupEntry> types{LookupEntry{_all, _all}};
    bool failed = false;
    try {
        const QList<LookupEntry> customerTypes = co_await _lookups().customerDocumentTypes();
        types += customerTypes;
    } catch (...) {
        failed = true;
    }
    // Both are needed below: the results go into the workspace's filters and the loading flag
    // belongs to this object.
    if (!self || !workspace)
        co_return;
    WorkspaceFilters &filters = _workspace.filters();
    // Read after the wait, so that a customer chosen in the meantime is not overwritten by an
    // older copy of the filters.
    WorkspaceFilters::DocumentFilters chosen = filters.documentFilters();
    const QString current = WorkspaceFilters::documentTypeCode(chosen.type);
    // The type falls back to all when the read failed or the chosen type is no longer offered. The
    // match ignores case, and what is kept is the code from documentTypeCode, not the list's
    // spelling.
    QString kept = _all;
    if (!failed && chosen.type.trimmed() != _all) {
        for (const LookupEntry &type : std::as_const(types)) {
            if (type.code != _all && !current.isEmpty() && type.code.compare(current, Qt::CaseInsensitive) == 0)
                kept = current;
        }
    }
    chosen.type = kept;
    filters.setDocumentTypes(types);
    filters.setDocumentFilters(chosen);
    _loadingTypes = false;
    Q_EMIT changed();
}

QCoro::Task<RowList> WorkspaceDocuments::searchEntities(QString text)
{
    return _lookups().customersWithOpenDocuments(std::move(text));
}

QCoro::Task<RowList> WorkspaceDocuments::searchNewEntities(QString text)
{
    return _lookups().newDocumentCustomers(std::move(text));
}

// Stores the choice without loading the list; callers decide whether to load. A code " 120 " with
// a blank name gives "120" for both. Without a row, a small one is built with the code under both
// keys that pickEntity looks for.
void WorkspaceDocuments::setEntity(const QString &code, const QString &name, std::optional<Row> row)
{
    const QString trimmedCode = code.trimmed();
    const QString trimmedName = name.trimmed();
    WorkspaceFilters::DocumentFilters chosen = _workspace.filters().documentFilters();
    chosen.entityCode = trimmedCode;
    chosen.entityName = trimmedName.isEmpty() ? trimmedCode : trimmedName;
    chosen.view = trimmedCode;
    _entity = row ? *row
                  : _fields({{"Codigo", trimmedCode}, {"Entidade", trimmedCode}, {"Nome", chosen.entityName}});
    _workspace.filters().setDocumentFilters(chosen);
    Q_EMIT changed();
}

// Does nothing when a customer is already chosen or none are offered, so it can be called after
// any step that may have left the filter empty.
void WorkspaceDocuments::ensureEntity()
{
    if (_workspace.filters().documentFilters().entityCode.trimmed().isEmpty() && !_entities.isEmpty())
        setEntity(_entities.first().code, _entities.first().description);
}

// _entity still holds the earlier customer's row afterwards; pickRequest and newDocument read it
// only once the filter has a customer code again.
void WorkspaceDocuments::clearEntity()
{
    WorkspaceFilters::DocumentFilters chosen = _workspace.filters().documentFilters();
    chosen.entityCode.clear();
    chosen.entityName = _all;
    chosen.view = _all;
    _workspace.filters().setDocumentFilters(chosen);
    Q_EMIT changed();
    _reload();
}

// An empty code, or one not in the loaded list, changes nothing and starts no load.
void WorkspaceDocuments::chooseEntity(const QString &code)
{
    for (const LookupEntry &entry : std::as_const(_entities)) {
        if (!code.isEmpty() && entry.code == code) {
            setEntity(entry.code, entry.description);
            _reload();
            return;
        }
    }
}

// The code is stored as given, without checking it against the offered types; the next loadTypes()
// resets it to all if it is not among them.
void WorkspaceDocuments::chooseType(const QString &code)
{
    WorkspaceFilters::DocumentFilters chosen = _workspace.filters().documentFilters();
    chosen.type = code;
    _workspace.filters().setDocumentFilters(chosen);
    _reload();
}

RowPickRequest WorkspaceDocuments::pickRequest(bool requireConfirmation, bool forNewDocument)
{
    const WorkspaceFilters::DocumentFilters &chosen = _workspace.filters().documentFilters();
    const QString code = chosen.entityCode.trimmed();
    RowPickRequest request;
    request.title = forNewDocument ? QStringLiteral("Escolher entidade do novo documento")
                                   : QStringLiteral("Escolher cliente com documentos abertos");
    request.hint = QStringLiteral("Nome, código ou contribuinte");
    request.minimum = forNewDocument ? 3 : 0;
    request.requiresConfirmation = requireConfirmation;
    request.preferredCode = code;
    request.columns = _entityColumns();
    // A customer already chosen is offered straight away, with its full row when one is held,
    // otherwise with just its code and name.
    if (forNewDocument && !code.isEmpty())
        request.initialRows = {
            _entity.value_or(_fields({{"Codigo", code}, {"Entidade", code}, {"Nome", chosen.entityName.trimmed()}}))};
    QPointer<WorkspaceDocuments> self = this;
    // The request is handed to the picker and may outlive this object, hence the guarded pointer.
    // The lambda is not a coroutine itself: it returns the member's task, so its captures are
    // needed only during the call, and the exception is thrown by the call rather than through a
    // task.
    request.search = [self, forNewDocument](QString text) -> QCoro::Task<RowList> {
        if (!self)
            throw BrevantException(QStringLiteral("O servidor não respondeu."), BrevantException::serviceError);
        return forNewDocument ? self->searchNewEntities(std::move(text)) : self->searchEntities(std::move(text));
    };
    return request;
}

// Returns false, with the filters untouched, when there is no picker, the user chose nothing or
// the chosen row has no code.
QCoro::Task<bool> WorkspaceDocuments::pickEntity(bool requireConfirmation, bool forNewDocument)
{
    if (!_picker)
        co_return false;
    const std::optional<Row> chosen =
        co_await whileAlive(this, _picker(pickRequest(requireConfirmation, forNewDocument)));
    if (!chosen)
        co_return false;
    const QString code = chosen->firstNonBlank({u"Codigo", u"Entidade"});
    QString name = chosen->firstNonBlank({u"Nome", u"Descricao"});
    if (name.isEmpty())
        name = code;
    if (code.isEmpty())
        co_return false;
    // The whole row is kept, not only code and name, because newDocument takes further fields such
    // as the tax number from it.
    setEntity(code, name, *chosen);
    // Choosing a customer for a new document changes the filter but does not load the list here.
    if (!forNewDocument)
        co_await _workspace.load();
    co_return true;
}

// This and the two readers below turn a failure into a usable default (an empty row, no addresses,
// series "B"), so a failed lookup does not stop a new document from being created.
QCoro::Task<Row> WorkspaceDocuments::_entityDetails(QString code)
{
    Row details;
    try {
        details = co_await _lookups().customer(std::move(code));
    } catch (...) {
        details = Row();
    }
    co_return details;
}

QCoro::Task<RowList> WorkspaceDocuments::_entityAddresses(QString code)
{
    RowList addresses;
    try {
        addresses = co_await _lookups().addresses(std::move(code));
    } catch (...) {
        addresses.clear();
    }
    co_return addresses;
}

// "B" also stands in when the read succeeds but returns an empty series.
QCoro::Task<QString> WorkspaceDocuments::_defaultSeries(QString type)
{
    QString series;
    try {
        series = co_await _lookups().firstSeries(std::move(type));
    } catch (...) {
        series.clear();
    }
    co_return series.isEmpty() ? QStringLiteral("B") : series;
}

// The first key with a usable number wins, and "0" counts as usable. Decimals are cut, not
// rounded: "30,5" becomes "30.5" and gives 30. A negative value or text such as "30 dias" is
// passed over for the next key, and 0 is returned when none fits.
int WorkspaceDocuments::paymentDays(const Row &details)
{
    for (const char16_t *key : {u"Dias", u"Prazo_Dias", u"Dias_Vencimento", u"Prazo_Pagamento_Dias"}) {
        QString value = details.value(key).trimmed();
        if (value.isEmpty())
            continue;
        value.replace(u',', u'.');
        bool ok = false;
        const int days = value.section(u'.', 0, 0).toInt(&ok);
        if (ok && days >= 0)
            return days;
    }
    return 0;
}

// A date that is not in yyyy-MM-dd form is replaced by today before the days are added.
QString WorkspaceDocuments::addDays(const QString &date, int days)
{
    QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        day = QDate::currentDate();
    return day.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

// Gathers a draft in steps that depend on each other: customer, then details and address, then
// type, then the series for that type. The draft is opened as a record at the end; nothing is
// written to the server here.
QCoro::Task<> WorkspaceDocuments::newDocument()
{
    // Runs before the picker so that it has a customer to suggest. The picker is still shown when
    // one was chosen already, and cancelling it ends the flow.
    if (_workspace.filters().documentFilters().entityCode.trimmed().isEmpty()) {
        if (_entities.isEmpty())
            co_await whileAlive(this, loadEntities());
        ensureEntity();
    }
    const bool picked = co_await whileAlive(this, &_workspace, pickEntity(true, true));
    if (!picked)
        co_return;
    const QString code = _workspace.filters().documentFilters().entityCode.trimmed();
    if (code.isEmpty()) {
        _workspace.showError(BrevantErrorText::localize(
            QStringLiteral("Escolha um cliente antes de criar o documento."), BrevantException::invalidRequest));
        co_return;
    }
    Row details = _entity.value_or(Row());
    // The details read are laid over the picked row. A failed read is an empty row and leaves the
    // picked values as they were.
    const Row read = co_await whileAlive(this, &_workspace, _entityDetails(code));
    for (const auto &[key, value] : read)
        details.insert(key, value);
    const RowList addresses = co_await whileAlive(this, &_workspace, _entityAddresses(code));
    // Once there is an address list, only its first entry counts: if that entry has none of these
    // fields, the address stays blank and the details are not consulted.
    const QString address =
        !addresses.isEmpty()
            ? addresses.first().firstNonBlank({u"Codigo_Morada", u"Codigo", u"Morada"})
            : details.firstNonBlank({u"Codigo_Morada", u"Morada", u"Codigo_Morada_Default", u"Morada_Default"});
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // With a term of "30" the due date is 30 days from today; without any term it is today.
    const QString due = addDays(today, paymentDays(details));

    WorkspaceFilters &filters = _workspace.filters();
    QString type = WorkspaceFilters::documentTypeCode(filters.documentFilters().type);
    // When the filter names no type, the first real one offered is used and also stored as the
    // filter. The list is not loaded again for it.
    if (type.isEmpty()) {
        for (const LookupEntry &entry : filters.documentTypes()) {
            if (!entry.code.trimmed().isEmpty() && entry.code.trimmed() != _all) {
                type = entry.code.trimmed();
                WorkspaceFilters::DocumentFilters chosen = filters.documentFilters();
                chosen.type = type;
                filters.setDocumentFilters(chosen);
                break;
            }
        }
    }
    if (type.isEmpty()) {
        _workspace.showError(BrevantErrorText::localize(QStringLiteral("Escolha um tipo de documento antes de criar."),
                                                        BrevantException::invalidRequest));
        co_return;
    }
    const QString series = co_await whileAlive(this, &_workspace, _defaultSeries(type));

    QString name = filters.documentFilters().entityName.trimmed();
    // The label for all customers must not end up as the name on a document.
    if (name == _all)
        name = details.firstNonBlank({u"Nome", u"Descricao", u"Cliente"});
    // Name, address, type and date are each stored under two keys, so a change to one has to be
    // made to its twin as well.
    const Row document = _fields({{"Estado", QStringLiteral("Novo")},
                                  {"Entidade", code},
                                  {"Nome", name},
                                  {"Cliente", name},
                                  {"Contribuinte", details.firstNonBlank({u"Contribuinte", u"NIF", u"VatNumber"})},
                                  {"Morada", address},
                                  {"Codigo_Morada", address},
                                  {"Tipo", type},
                                  {"Tipo_Documento", type},
                                  {"Serie", series},
                                  {"Moeda", QStringLiteral("EUR")},
                                  {"DescontoGeral1", QStringLiteral("0.00")},
                                  {"DescontoGeral2", QStringLiteral("0.00")},
                                  {"Data", today},
                                  {"Data_Documento", today},
                                  {"Data_Vencimento", due}});
    ++_openCount;
    _workspace.records().open(WorkspaceRecord::document, document, true);
    Q_EMIT changed();
}

QCoro::Task<bool> WorkspaceDocuments::openDocument(Row row)
{
    // The same key as deletion: the first one filled.
    const QString key = brevantDocumentId(row);
    if (key.isEmpty())
        co_return false;
    std::optional<Row> opened;
    try {
        const std::optional<Row> header = co_await whileAlive(this, &_workspace, documentService().header(key));
        // When the server returns no header, the row opens as listed.
        opened = header ? DocumentRecord::mergeHeader(row, *header) : row;
    } catch (const BrevantException &) {
        // A read that failed, or never reached the back office, still opens
        // the row as listed: the editor reads the document itself and says
        // what it finds.
        opened = row;
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            Q_EMIT _workspace.notice(BrevantErrorText::forDisplay(std::current_exception()));
    }
    // Still empty after an unexpected failure, including the case where the owner is gone.
    // Returning here keeps the lines below from touching destroyed objects.
    if (!opened)
        co_return false;
    ++_openCount;
    _workspace.records().open(WorkspaceRecord::document, *opened, false);
    Q_EMIT changed();
    co_return true;
}

// Puts the saved header in place of the open record. _openCount stays as it is, so a save does not
// count as another opening.
void WorkspaceDocuments::documentSaved(Row header)
{
    _workspace.records().open(WorkspaceRecord::document, std::move(header));
    _reload();
}

void WorkspaceDocuments::closeDocument()
{
    _workspace.records().close(WorkspaceRecord::document);
    // With another panel showing, closing only removes the record: no customer is picked and no
    // list is loaded.
    if (_workspace.module().panel == WorkspacePanel::documents) {
        ensureEntity();
        _reload();
    }
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceDocuments::deleteDocument(Row row)
{
    WorkspaceRecords &records = _workspace.records();
    // One deletion runs at a time. The mark is set before the first wait, so a second request is
    // turned away even while the question is still on screen.
    if (records.deletingDocument() || !_deleteAsker)
        co_return;
    const QString id = brevantDocumentId(row);
    records.setDeletingDocument(id);
    Q_EMIT changed();
    // Session and service are taken before the wait, so the final message uses the language in
    // force when the deletion began. The two functions capture the service and row by value and do
    // not depend on this object.
    const BrevantSession session = _workspace.session();
    const DocumentService documents = documentService();
    std::function<QCoro::Task<>()> remove = [documents, row] { return documents.remove(row); };
    std::function<QCoro::Task<WriteOutcomes::Reread>()> reread = [documents, row] { return documents.rereadRemoved(row); };
    const bool deleted =
        co_await whileAlive(this, _deleteAsker(id, session.lingua, std::move(remove), std::move(reread)));
    if (deleted) {
        // The open record is closed only when it is the document just deleted; another one being
        // edited stays open.
        if (brevantDocumentId(records.row(WorkspaceRecord::document).value_or(Row())) == id)
            records.close(WorkspaceRecord::document);
        ensureEntity();
        Q_EMIT changed();
        // The list is loaded before the notice, so the message appears once the load has ended.
        co_await whileAlive(this, _workspace.load());
        Q_EMIT _workspace.notice(documentDeleteText(QStringLiteral("success"), documentDeleteLanguage(session.lingua)));
    }
    // Cleared last, whether the document was deleted or the user declined; until then further
    // deletions are refused.
    _workspace.records().setDeletingDocument(std::nullopt);
    Q_EMIT changed();
}
