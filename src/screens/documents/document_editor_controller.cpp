#include "screens/documents/document_editor_controller.h"

#include "models/entity_map_address.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/documents/document_record.h"
#include "screens/documents/document_editor_support.h"
#include "services/documents/document_rules.h"
#include "support/format_exception.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QTimer>

namespace {

using List = DocumentEditorController::List;

struct LookupSource {
    List list;
    const char16_t *action;
    QStringList codeKeys;
    QStringList descriptionKeys;
};

// The value lists read one after another when the editor opens.
const QList<LookupSource> &_lookupSources()
{
    static const QStringList plain{"Descricao", "Nome"};
    static const QList<LookupSource> sources{
        {List::documentTypes,
         u"Lookup.DocumentType",
         {"Tipo", "Tipo_Documento", "Codigo"},
         {"Tipo_Documento_Descricao", "Descricao_Tipo_Documento", "Descricao", "Nome"}},
        {List::lineTypes, u"Lookup.DocumentLineType", {"Tipo", "Codigo"}, plain},
        {List::series, u"Lookup.DocumentSeries", {"Serie", "Codigo"}, plain},
        {List::paymentMethods, u"Lookup.PaymentMethod", {"Codigo", "Tipo_Pagamento"}, plain},
        {List::paymentAccounts, u"DebtReceipt.Lookup", {"Codigo", "Conta"}, plain},
        {List::vatCodes,
         u"Lookup.Vat",
         {"Codigo_Iva_Empresa", "Codigo_IVA_Empresa", "Codigo", "IVA"},
         {"Descricao", "Nome", "Iva", "Taxa"}},
        {List::currencies, u"Lookup.Currency", {"Moeda", "Codigo"}, plain},
        {List::sellers, u"Lookup.Seller", {"Utilizador", "Codigo"}, {"Utilizador", "Codigo", "Nome", "Descricao"}},
        {List::warehouses, u"Lookup.Warehouse", {"Armazem", "Codigo"}, plain},
        {List::deliveryConditions, u"Lookup.CODENT", {"CODENT", "Codigo"}, plain},
        {List::transactionNatures, u"Lookup.NATTRA", {"NATTRA", "Codigo"}, plain},
        {List::transportModes, u"Lookup.TransportMode", {"Via", "Codigo"}, plain},
        {List::aeatInvoiceTypes, u"Lookup.AEATInvoiceType", {"TipoFactura", "Codigo"}, plain},
        {List::operationNatures, u"Lookup.OperationNature", {"Natureza", "Codigo"}, plain},
        {List::danfeFormats, u"Lookup.DANFEFormat", {"Formato_Danfe", "Codigo"}, plain},
        {List::danfeEnvironments, u"Lookup.DANFEEnvironment", {"Ambiente", "Codigo"}, plain},
        {List::danfePurposes, u"Lookup.DANFEPurpose", {"Finalidade", "Codigo"}, plain},
        {List::destinationEntities, u"Lookup.DocumentDestination", {"Entidade", "Codigo"}, {"Nome", "Descricao"}},
    };
    return sources;
}

const QStringList &_addressCodeKeys()
{
    static const QStringList keys{"Codigo_Morada", "Morada", "Codigo"};
    return keys;
}

const QStringList &_addressDescriptionKeys()
{
    static const QStringList keys{"Descricao", "Morada1", "Morada"};
    return keys;
}

// Lookup rows as a value list: the first of each code (ignoring case) kept.
QList<LookupEntry> _parse(const RowList &rows, const QStringList &codeKeys, const QStringList &descriptionKeys)
{
    return LookupValues::offered(LookupValues::parse(rows, codeKeys, descriptionKeys), QString());
}

// The sections read with the document, shown on the complementary panels.
const QStringList &_sectionActions()
{
    static const QStringList actions{"Document.Duplicate.Query", "Document.File.Query",  "Document.Seal.Query",
                                     "Document.Payment.Query",   "Document.Tax.Query",   "Document.Import.Query"};
    return actions;
}

const QString _paymentWarning = QStringLiteral(" Não repita o pagamento sem consultar os movimentos gravados.");

// The commands that change this document or make another one.
bool _isCommand(const QString &action)
{
    static const QStringList commands{"Document.Line.Copy", "Document.Discount.Save", "Document.Lines.Delete",
                                      "Document.Move",      "Document.Copy",          "Document.Duplicate"};
    return commands.contains(action);
}

// A command whose result is a new document this editor cannot find (its
// number is not returned): what the user must check before repeating.
QString _unfoundText(const QString &action)
{
    if (action == u"Document.Copy")
        return FervText::tr(QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido copiado. "
                                           "Veja os documentos da entidade de destino antes de repetir."));
    if (action == u"Document.Duplicate")
        return FervText::tr(QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido "
                                           "duplicado. Veja a lista de documentos antes de repetir."));
    return {};
}

QString _today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The account rows of the payment-account lookup.
RowList _accounts(const RowList &rows)
{
    RowList accounts;
    for (const Row &row : rows) {
        if (row.value(u"Kind") == u"Account")
            accounts.append(row);
    }
    return accounts;
}

Row _entityFields(const QString &entity)
{
    return Row{{QStringLiteral("Entidade"), entity}};
}

Row _documentFields(const QString &document)
{
    return Row{{QStringLiteral("Documento"), document}};
}

} // namespace

DocumentEditorController::DocumentEditorController(Row document, bool isNew, QString languageCode,
                                                   Callbacks callbacks, QObject *parent)
    : QObject(parent), _isNew(isNew), _languageCode(std::move(languageCode)), _callbacks(std::move(callbacks)),
      _inlineSearch(new QTimer(this))
{
    _record = DocumentRecord::startRecord(document, isNew, _today());
    _lines = DocumentRecord::extractLines(document);
    if (_record.value(u"Duplicata_Inicio").isEmpty())
        _record.insert(QStringLiteral("Duplicata_Inicio"), _record.value(u"Data"));
    if (_isNew)
        DocumentRecord::recalculateTotals(_record, _lines);
    DocumentRecord::fillDuplicateValue(_record);

    _lists.insert(List::freightModes, {{"9", "Sem frete"},
                                       {"0", "Por conta do emitente"},
                                       {"1", "Por conta do destinatario/remetente"},
                                       {"2", "Por conta de terceiros"}});
    _inlineSearch->setSingleShot(true);
    _inlineSearch->setInterval(300);
    connect(_inlineSearch, &QTimer::timeout, this, [this] {
        if (!_busy && !_productPickerOpen)
            TaskStarter::start(this, pickInlineProduct());
    });

    // A new document, or one without a number, has nothing to read back.
    _loaded = _isNew || number().isEmpty();
    TaskStarter::start(this, _loadLookups());
    if (!_isNew) {
        TaskStarter::start(this, _reload());
        for (const QString &action : _sectionActions())
            TaskStarter::start(this, _loadSection(action));
    }
    const QString entity = _record.value(u"Entidade").trimmed();
    if (!entity.isEmpty())
        TaskStarter::start(this, _loadAddresses(entity));
}

DocumentEditorController::~DocumentEditorController() = default;

QString DocumentEditorController::number() const
{
    return _record.value(u"Documento", "").trimmed();
}

void DocumentEditorController::setField(const QString &key, const QString &text)
{
    if (!_record.contains(key) || _record.value(key) == text)
        return;
    _record.insert(key, text);
    _fieldErrors.remove(key);
    if (key == u"Total")
        DocumentRecord::fillDuplicateValue(_record);
    Q_EMIT changed();
}

const QList<LookupEntry> &DocumentEditorController::list(List which) const
{
    static const QList<LookupEntry> none;
    const auto found = _lists.constFind(which);
    return found == _lists.constEnd() ? none : *found;
}

std::optional<RowList> DocumentEditorController::sectionRows(const QString &action) const
{
    const auto found = _sections.constFind(action);
    if (found == _sections.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> DocumentEditorController::fieldError(const QString &key) const
{
    const auto found = _fieldErrors.constFind(key);
    if (found == _fieldErrors.constEnd())
        return std::nullopt;
    return *found;
}

bool DocumentEditorController::_closedOrCancelled() const
{
    const QString state = _record.value(u"Estado");
    return state == u"Fechado" || state == u"Anulado";
}

bool DocumentEditorController::canSave() const
{
    return _loaded && !_busy && !_closedOrCancelled();
}

bool DocumentEditorController::canFinalise() const
{
    return canSave() && !number().isEmpty();
}

bool DocumentEditorController::canCancel() const
{
    return !_busy && !number().isEmpty();
}

bool DocumentEditorController::canPrint() const
{
    return !_busy && _record.value(u"Estado") == u"Fechado";
}

bool DocumentEditorController::canSavePayment() const
{
    return !_busy && !_paymentPending && !number().isEmpty();
}

void DocumentEditorController::_setError(std::optional<QString> text)
{
    _errorText = std::move(text);
    Q_EMIT changed();
}

void DocumentEditorController::_fail(std::exception_ptr error)
{
    _setError(BrevantErrorText::forDisplay(error));
}

void DocumentEditorController::_recalculate()
{
    DocumentRecord::recalculateTotals(_record, _lines);
    DocumentRecord::fillDuplicateValue(_record);
}

QCoro::Task<> DocumentEditorController::_loadLookups()
{
    QPointer<DocumentEditorController> self = this;
    _lookupsLoading = true;
    const Query query = _callbacks.query;
    const Execute execute = _callbacks.execute;
    QMap<List, QList<LookupEntry>> lists;
    const QString seriesType = _record.value(u"Tipo").trimmed();
    for (const LookupSource &source : _lookupSources()) {
        const QString action = QString::fromUtf16(source.action);
        const QString key = source.list == List::series ? seriesType : QString();
        const Read read = co_await captureRows(query(action, key));
        if (!self)
            co_return;
        const RowList rows = source.list == List::paymentAccounts ? _accounts(read.rows) : read.rows;
        lists.insert(source.list, _parse(rows, source.codeKeys, source.descriptionKeys));
    }
    const QString company = QStringLiteral("0");
    const Row companyFields = _entityFields(company);
    const Read addresses = co_await captureRows(execute(QStringLiteral("Entity.Address.Query"), company, companyFields));
    lists.insert(List::companyAddresses, _parse(addresses.rows, _addressCodeKeys(), _addressDescriptionKeys()));
    const Read header = co_await captureRows(query(QStringLiteral("Company.Header"), QString()));
    if (!self)
        co_return;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        if (it.key() != List::series)
            _lists.insert(it.key(), it.value());
    }
    // The type may have changed meanwhile: its series are read again then.
    if (_record.value(u"Tipo").trimmed().toLower() == seriesType.toLower()) {
        const QList<LookupEntry> series = lists.value(List::series);
        _lists.insert(List::series, series);
        if (_record.value(u"Serie").trimmed().isEmpty() && !series.isEmpty())
            _record.insert(QStringLiteral("Serie"), series.first().code);
    }
    _companyHeader = header.rows.isEmpty()
                         ? QString("")
                         : header.rows.first().firstNonBlank(QStringList{"Cabecalho", "Descricao", "Nome"});
    _lookupsLoading = false;
    Q_EMIT changed();
    Q_EMIT lookupsLoaded();
}

QCoro::Task<> DocumentEditorController::_loadAddresses(QString entity)
{
    QPointer<DocumentEditorController> self = this;
    const Row fields = _entityFields(entity);
    const Read read = co_await captureRows(_callbacks.execute(QStringLiteral("Entity.Address.Query"), entity, fields));
    if (!self)
        co_return;
    _lists.insert(List::entityAddresses, _parse(read.rows, _addressCodeKeys(), _addressDescriptionKeys()));
    _mapAddresses.clear();
    for (const Row &row : read.rows) {
        const QString code = row.firstNonBlank({u"Codigo_Morada", u"Codigo"});
        const QString street = row.firstNonBlank({u"Morada1", u"Morada"});
        if (code.isEmpty() || street.isEmpty())
            continue;
        _mapAddresses.insert(code, buildEntityMapAddress({street, row.value(u"Numero", ""), row.value(u"Morada2", ""),
                                                          row.value(u"Codigo_Postal", ""),
                                                          row.value(u"Descricao_Postal", ""),
                                                          row.value(u"Localidade", ""),
                                                          row.value(u"Pais_Descricao", "")}));
    }
    Q_EMIT changed();
}

QCoro::Task<> DocumentEditorController::_loadSection(QString action)
{
    const QString key = number();
    if (key.isEmpty())
        co_return;
    QPointer<DocumentEditorController> self = this;
    const Row fields = _documentFields(key);
    const Read read = co_await captureRows(_callbacks.execute(action, key, fields));
    if (!self)
        co_return;
    _sectionErrors.removeIf([&action](const auto &entry) { return entry.first == action; });
    if (read.error)
        _sectionErrors.append({action, BrevantErrorText::forDisplay(read.error)});
    else
        _sections.insert(action, read.rows);
    Q_EMIT changed();
}

QCoro::Task<> DocumentEditorController::reload()
{
    co_await _reload();
}

QCoro::Task<bool> DocumentEditorController::_reload()
{
    const QString key = number();
    if (key.isEmpty())
        co_return false;
    QPointer<DocumentEditorController> self = this;
    const LatestRequest::Ticket ticket = _reloads.next();
    if (_loadFailed) {
        _loadFailed = false;
        _setError(std::nullopt);
    }
    // Both reads go out together; each keeps its own failure.
    QCoro::Task<Read> headerRead = captureRows(_callbacks.query(QStringLiteral("Document.Read"), key));
    QCoro::Task<Read> lineRead = captureRows(_callbacks.query(QStringLiteral("Document.Line.Query"), key));
    const Read header = co_await headerRead;
    const Read lines = co_await lineRead;
    // Only the newest re-read is applied: an older one could put back a
    // line just deleted.
    if (!self || !_reloads.isCurrent(ticket))
        co_return false;
    if (header.error || lines.error) {
        if (!_loaded)
            _loadFailed = true;
        _fail(header.error ? header.error : lines.error);
        co_return false;
    }
    if (!header.rows.isEmpty())
        _storedHeader = header.rows.first();
    if (!header.rows.isEmpty() || !lines.rows.isEmpty()) {
        const Row headerRow = header.rows.isEmpty() ? Row() : header.rows.first();
        DocumentRecord::applyServerValues(_record, _lines, headerRow, lines.rows, _isNew);
    }
    _loaded = true;
    Q_EMIT changed();
    Q_EMIT reloaded();
    try {
        co_await reloadSeriesForType();
        if (self)
            co_await _loadSection(QStringLiteral("Document.Tax.Query"));
    } catch (...) {
        if (self)
            _fail(std::current_exception());
    }
    co_return true;
}

QCoro::Task<> DocumentEditorController::reloadSeriesForType()
{
    QPointer<DocumentEditorController> self = this;
    const LatestRequest::Ticket ticket = _seriesReads.next();
    const QString remembered = _record.value(u"Serie").trimmed();
    const QString type = _record.value(u"Tipo").trimmed();
    const RowList rows = co_await _callbacks.query(QStringLiteral("Lookup.DocumentSeries"), type);
    if (!self || !_seriesReads.isCurrent(ticket))
        co_return;
    const QList<LookupEntry> series = _parse(rows, {"Serie", "Codigo"}, {"Descricao", "Nome"});
    _lists.insert(List::series, series);
    const bool held = !remembered.isEmpty() && std::any_of(series.cbegin(), series.cend(), [&](const LookupEntry &e) {
        return e.code.toLower() == remembered.toLower();
    });
    if (held)
        _record.insert(QStringLiteral("Serie"), remembered);
    else if (!series.isEmpty())
        _record.insert(QStringLiteral("Serie"), series.first().code);
    Q_EMIT changed();
}

QCoro::Task<> DocumentEditorController::chooseType(QString code)
{
    setField(QStringLiteral("Tipo"), code);
    try {
        co_await reloadSeriesForType();
    } catch (...) {
        // A type change keeps the series it had.
    }
}

bool DocumentEditorController::beginWork()
{
    if (_busy)
        return false;
    _busy = true;
    Q_EMIT changed();
    return true;
}

void DocumentEditorController::endWork()
{
    _busy = false;
    Q_EMIT changed();
}

bool DocumentEditorController::validate()
{
    _fieldErrors.remove(QStringLiteral("Data"));
    _fieldErrors.remove(QStringLiteral("Data_Vencimento"));
    // A new document asks for its date; an existing one shows its due date.
    QList<std::pair<QString, bool>> dates{{QStringLiteral("Data"), _isNew}};
    if (!_isNew)
        dates.append({QStringLiteral("Data_Vencimento"), true});
    for (const QString &key : std::as_const(_panelDates))
        dates.append({key, false});
    bool valid = true;
    for (const auto &[key, required] : dates) {
        _fieldErrors.remove(key);
        if (const auto error = DocumentRules::dateError(field(key), required)) {
            _fieldErrors.insert(key, *error);
            valid = false;
        }
    }
    for (const QString &key : std::as_const(_panelTimes)) {
        _fieldErrors.remove(key);
        if (const auto error = DocumentRules::timeError(field(key))) {
            _fieldErrors.insert(key, *error);
            valid = false;
        }
    }
    Q_EMIT changed();
    return valid;
}

void DocumentEditorController::setPanelChecks(QStringList dates, QStringList times)
{
    // A panel left behind shows no messages of its own.
    for (const QString &key : std::as_const(_panelDates) + _panelTimes) {
        if (!dates.contains(key) && !times.contains(key))
            _fieldErrors.remove(key);
    }
    _panelDates = std::move(dates);
    _panelTimes = std::move(times);
    Q_EMIT changed();
}

QCoro::Task<> DocumentEditorController::save()
{
    // Every field goes out, blanks included: before the first re-read it
    // would blank the server's values.
    if (_busy || !_loaded || !validate())
        co_return;
    QPointer<DocumentEditorController> self = this;
    _busy = true;
    _setError(std::nullopt);
    const bool creating = _isNew || number().isEmpty();
    std::exception_ptr failure;
    try {
        const std::optional<Row> saved = co_await _callbacks.save(DocumentRecord::saveBody(_record, _lines));
        if (self && saved) {
            RowList none;
            DocumentRecord::applyServerValues(_record, _lines, *saved, none, _isNew);
            Q_EMIT changed();
            co_await _reload();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // A new document has no number to read it by: its list tells.
        const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(
            failure, BrevantErrorText::forDisplay(failure), [this](const QString &text) { _setError(text); },
            [this, creating]() -> QCoro::Task<WriteOutcomes::Reread> {
                return creating ? _unread() : _rereadStored();
            });
        if (!self)
            co_return;
        if (creating && settled.outcome == WriteOutcome::unknown)
            _setError(FervText::tr(QStringLiteral(
                "Sem resposta do servidor: o documento pode ter sido criado. Veja a lista de documentos antes de repetir.")));
        else
            _setError(settled.text);
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_unread()
{
    co_return WriteOutcomes::Reread::unclear;
}

// The header as stored, against the one last read; the fields on screen
// stay as typed.
QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_rereadStored()
{
    const std::optional<Row> before = _storedHeader;
    const RowList rows = co_await _callbacks.query(QStringLiteral("Document.Read"), number());
    if (rows.isEmpty() || !before)
        co_return WriteOutcomes::Reread::unclear;
    co_return WriteOutcomes::compare(WriteOutcomes::Change::changed, RowList{*before}, RowList{rows.first()});
}

QCoro::Task<> DocumentEditorController::finalise()
{
    return _documentAction(QStringLiteral("Document.Close"));
}

QCoro::Task<> DocumentEditorController::cancel()
{
    return _documentAction(QStringLiteral("Document.Cancel"));
}

QCoro::Task<> DocumentEditorController::savePayment()
{
    return _documentAction(QStringLiteral("Document.Payment.Save"));
}

QCoro::Task<> DocumentEditorController::runCommand(QString action)
{
    return _documentAction(std::move(action));
}

std::optional<QString> DocumentEditorController::heldCommand(const QString &action) const
{
    const auto held = _heldCommands.constFind(action);
    if (held == _heldCommands.constEnd())
        return std::nullopt;
    return *held;
}

QCoro::Task<> DocumentEditorController::_documentAction(QString action)
{
    const QString key = number();
    if (key.isEmpty() || _busy)
        co_return;
    if (const auto held = heldCommand(action)) {
        _setError(*held);
        co_return;
    }
    QPointer<DocumentEditorController> self = this;
    const bool payment = action == u"Document.Payment.Save";
    if (payment) {
        if (_paymentPending)
            co_return;
        if (!DocumentRules::paymentInputsValid(field(QStringLiteral("Pagamento_Data")),
                                               field(QStringLiteral("Pagamento_Valor")),
                                               field(QStringLiteral("Pagamento_Forma")),
                                               field(QStringLiteral("Pagamento_Numero_Deposito")))) {
            _setError(FervText::tr(QStringLiteral("Preencha a data, a forma e um valor de pagamento válido.")));
            co_return;
        }
    }
    if (action == u"Document.Close" && (!_loaded || !validate()))
        co_return;
    std::optional<QString> reason;
    if (action == u"Document.Cancel") {
        if (!_presenters.reason)
            co_return;
        reason = co_await _presenters.reason();
        if (!self || !reason || !DocumentRules::reasonAccepted(*reason))
            co_return;
    }
    if (payment)
        _paymentPending = true;
    co_await _runAction(action, key, reason);
}

QCoro::Task<> DocumentEditorController::_runAction(QString action, QString key, std::optional<QString> reason)
{
    QPointer<DocumentEditorController> self = this;
    _busy = true;
    _setError(std::nullopt);
    const bool payment = action == u"Document.Payment.Save";
    const std::optional<RowList> paymentsBefore = sectionRows(QStringLiteral("Document.Payment.Query"));
    const CommandBefore commandBefore{_storedHeader, _lines,
                                      field(QStringLiteral("ComandoEntidadeDestino")).trimmed()};
    // Failures of the write itself, before its reply was accepted; later ones
    // are the re-read's.
    bool replied = false;
    std::exception_ptr writeFailure;
    try {
        const QString trimmedReason = reason.value_or(QString()).trimmed();
        const Row body = DocumentRecord::actionBody(_record, key, reason ? &trimmedReason : nullptr);
        const RowList rows = co_await _callbacks.execute(action, key, body);
        if (!self)
            co_return;
        if (payment) {
            const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [&key](const Row &row) {
                return row.value(u"Gravado") == u"1" && row.value(u"Documento") == key;
            });
            if (!confirmed)
                throw BrevantException(
                    QStringLiteral("A gravação do pagamento não foi confirmada. Consulte os pagamentos antes de repetir."),
                    BrevantException::unconfirmed);
            _paymentPending = false;
            _record.insert(QStringLiteral("Pagamento_Valor"), QString(""));
            _record.insert(QStringLiteral("Pagamento_Numero_Deposito"), QString(""));
            co_await _loadSection(QStringLiteral("Document.Payment.Query"));
        }
        if (action == u"Document.Close") {
            const bool confirmed = std::any_of(rows.cbegin(), rows.cend(),
                                               [](const Row &row) { return DocumentEditorSupport::isYes(row.value(u"Fechado", "")); });
            if (!confirmed)
                throw BrevantException(QStringLiteral("O servidor não confirmou o fecho do documento."),
                                       BrevantException::unconfirmed);
        }
        replied = true;
        if (!self)
            co_return;
        const bool reread = co_await _reload();
        if (!self)
            co_return;
        if (action == u"Document.Close") {
            _record.insert(QStringLiteral("Estado"), QStringLiteral("Fechado"));
            Q_EMIT changed();
            co_await printDocument();
        } else if (action == u"Document.Cancel") {
            // The state shown is the one read back: a cancellation the server
            // did not carry out must not show as done.
            if (reread) {
                if (_record.value(u"Estado").trimmed().compare(u"Anulado", Qt::CaseInsensitive) != 0)
                    throw DocumentEditorSupport::serviceError(
                        "O servidor não anulou o documento. Consulte o estado antes de repetir.");
                _record.insert(QStringLiteral("Estado"), QStringLiteral("Anulado"));
            }
        } else if (payment) {
            co_await _loadSection(QStringLiteral("Document.Payment.Query"));
        }
    } catch (...) {
        if (self && !replied)
            writeFailure = std::current_exception();
        else if (self)
            _setError(BrevantErrorText::forDisplay(std::current_exception()));
    }
    if (!self)
        co_return;
    if (writeFailure && payment && _paymentPending) {
        co_await _settlePayment(writeFailure, paymentsBefore);
    } else if (writeFailure && (action == u"Document.Close" || action == u"Document.Cancel")) {
        const bool close = action == u"Document.Close";
        const QString state = close ? QStringLiteral("Fechado") : QStringLiteral("Anulado");
        const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(
            writeFailure, BrevantErrorText::forDisplay(writeFailure), [this](const QString &text) { _setError(text); },
            [this, state] { return _rereadState(state); });
        if (!self)
            co_return;
        _setError(settled.text);
        if (settled.done() && close)
            co_await printDocument();
    } else if (writeFailure && _isCommand(action)) {
        co_await _settleCommand(action, writeFailure, commandBefore);
    } else if (writeFailure) {
        _setError(BrevantErrorText::forDisplay(writeFailure));
    }
    if (!self)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

// The document read again: whether it now stands in `state`.
QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_rereadState(QString state)
{
    QPointer<DocumentEditorController> self = this;
    const bool read = co_await _reload();
    if (!self)
        co_return WriteOutcomes::Reread::unclear;
    if (!read)
        co_return WriteOutcomes::Reread::failed;
    if (_record.value(u"Estado").trimmed().compare(state, Qt::CaseInsensitive) != 0)
        co_return WriteOutcomes::Reread::notShown;
    _record.insert(QStringLiteral("Estado"), state);
    co_return WriteOutcomes::Reread::shown;
}

QCoro::Task<> DocumentEditorController::_settleCommand(QString action, std::exception_ptr failure,
                                                      CommandBefore before)
{
    QPointer<DocumentEditorController> self = this;
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(
        failure, BrevantErrorText::forDisplay(failure), [this](const QString &text) { _setError(text); },
        [this, action, before] { return _rereadCommand(action, before); });
    if (!self)
        co_return;
    const QString unfound = _unfoundText(action);
    if (settled.outcome == WriteOutcome::unknown && !unfound.isEmpty()) {
        _heldCommands.insert(action, unfound);
        _setError(unfound);
    } else {
        _setError(settled.text);
    }
}

// The document read again after a command of unknown outcome: its lines or
// header show whether the command went through. A copy or a duplicate is a
// document elsewhere, which this read cannot show.
QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_rereadCommand(QString action, CommandBefore before)
{
    using WriteOutcomes::Change;
    QPointer<DocumentEditorController> self = this;
    const bool read = co_await _reload();
    if (!self)
        co_return WriteOutcomes::Reread::unclear;
    if (!read)
        co_return WriteOutcomes::Reread::failed;
    if (action == u"Document.Line.Copy")
        co_return WriteOutcomes::compare(Change::added, before.lines, _lines);
    if (action == u"Document.Lines.Delete")
        co_return WriteOutcomes::compare(Change::removed, before.lines, _lines);
    if (action == u"Document.Discount.Save") {
        // The discount changes the lines' values and the totals.
        if (!before.header || !_storedHeader)
            co_return WriteOutcomes::Reread::unclear;
        co_return WriteOutcomes::compare(Change::changed, RowList{*before.header} + before.lines,
                                         RowList{*_storedHeader} + _lines);
    }
    if (action == u"Document.Move") {
        if (!_storedHeader)
            co_return WriteOutcomes::Reread::unclear;
        const QString entity = _storedHeader->value(u"Entidade").trimmed();
        if (entity.compare(before.destination, Qt::CaseInsensitive) == 0)
            co_return WriteOutcomes::Reread::shown;
        const QString was = before.header ? before.header->value(u"Entidade").trimmed() : QString();
        co_return entity == was ? WriteOutcomes::Reread::notShown : WriteOutcomes::Reread::unclear;
    }
    co_return WriteOutcomes::Reread::unclear;
}

QCoro::Task<> DocumentEditorController::_settlePayment(std::exception_ptr failure, std::optional<RowList> before)
{
    QPointer<DocumentEditorController> self = this;
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(
        failure, BrevantErrorText::forDisplay(failure), [this](const QString &text) { _setError(text); },
        [this, before] {
            return _rereadSection(QStringLiteral("Document.Payment.Query"), WriteOutcomes::Change::added, before);
        });
    if (!self)
        co_return;
    // Sending again is held only while the payments cannot tell.
    const bool settledRead = settled.reread == WriteOutcomes::Reread::shown
                             || settled.reread == WriteOutcomes::Reread::notShown;
    if (settled.outcome != WriteOutcome::unknown || settledRead)
        _paymentPending = false;
    if (settled.done()) {
        _record.insert(QStringLiteral("Pagamento_Valor"), QString(""));
        _record.insert(QStringLiteral("Pagamento_Numero_Deposito"), QString(""));
        co_await _reload();
        if (!self)
            co_return;
    }
    _setError(_paymentPending ? settled.text + FervText::tr(_paymentWarning) : settled.text);
}

QCoro::Task<WriteOutcomes::Settlement> DocumentEditorController::settleSectionWrite(std::exception_ptr failure,
                                                                                    QString failureText,
                                                                                    QString section,
                                                                                    WriteOutcomes::Change change,
                                                                                    std::optional<RowList> before)
{
    QPointer<DocumentEditorController> self = this;
    WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(
        failure, std::move(failureText), [this](const QString &text) { _setError(text); },
        [this, section, change, before] { return _rereadSection(section, change, before); });
    if (self)
        _setError(settled.text);
    co_return settled;
}

QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_rereadSection(QString action, WriteOutcomes::Change change,
                                                                            std::optional<RowList> before)
{
    QPointer<DocumentEditorController> self = this;
    co_await _loadSection(action);
    if (!self)
        co_return WriteOutcomes::Reread::unclear;
    const bool failed = std::any_of(_sectionErrors.cbegin(), _sectionErrors.cend(),
                                    [&action](const auto &entry) { return entry.first == action; });
    if (failed)
        co_return WriteOutcomes::Reread::failed;
    // A section never read before cannot show what changed.
    if (!before)
        co_return WriteOutcomes::Reread::unclear;
    co_return WriteOutcomes::compare(change, *before, _sections.value(action));
}

QCoro::Task<> DocumentEditorController::printDocument()
{
    QPointer<DocumentEditorController> self = this;
    try {
        const RowList rows = co_await _callbacks.query(QStringLiteral("Document.Print.Query"), number());
        if (rows.isEmpty())
            throw DocumentEditorSupport::serviceError("O servidor não devolveu o relatório A4.");
        if (self && _presenters.print)
            co_await _presenters.print(rows.first());
    } catch (...) {
        if (self)
            _setError(FervText::tr(QStringLiteral("Não foi possível abrir a impressão A4: ")) +
                      BrevantErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> DocumentEditorController::remove()
{
    if (!_callbacks.remove || _busy)
        co_return;
    QPointer<DocumentEditorController> self = this;
    _busy = true;
    Q_EMIT changed();
    try {
        co_await _callbacks.remove();
    } catch (...) {
        // The deletion reports its own failure.
    }
    if (!self)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

void DocumentEditorController::close()
{
    if (_busy)
        return;
    if (_callbacks.close)
        _callbacks.close();
}
