#include "screens/documents/document_editor_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/captured_rows.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_record.h"
#include "services/documents/document_rules.h"
#include "services/documents/document_writes.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QPointer>

namespace {

QString _today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The customer and type whose list tells a lost creation, as the documents
// module asks for its list.
QStringList _listKey(const Row &record)
{
    return {record.value(u"Entidade").trimmed(), record.value(u"Tipo").trimmed()};
}

// A read's value or its failure, so that reads started together can all be
// awaited before any failure is looked at.
struct CapturedHeader {
    std::optional<Row> row;
    std::exception_ptr error;
};

QCoro::Task<CapturedHeader> _captureHeader(QCoro::Task<std::optional<Row>> read)
{
    CapturedHeader captured;
    try {
        captured.row = co_await std::move(read);
    } catch (...) {
        captured.error = std::current_exception();
    }
    co_return captured;
}

bool _closedOrCancelled(const Row &record)
{
    const QString state = record.value(u"Estado");
    return state == u"Fechado" || state == u"Anulado";
}

} // namespace

DocumentEditorController::DocumentEditorController(Row document, bool isNew, QString languageCode,
                                                   DocumentService service, Callbacks callbacks, QObject *parent)
    : QObject(parent), _document(std::move(document)), _isNew(isNew), _languageCode(std::move(languageCode)),
      _service(std::move(service)), _lookupService(_service.client(), _service.session()),
      _callbacks(std::move(callbacks)),
      _lookups(std::make_unique<DocumentEditorLookups>(*this)),
      _sections(std::make_unique<DocumentEditorSections>(*this)),
      _actions(std::make_unique<DocumentEditorActions>(*this)),
      _lineEditor(std::make_unique<DocumentEditorLines>(*this))
{
    _record = DocumentRecord::startRecord(_document, isNew, _today());
    _lines = DocumentRecord::extractLines(_document);
    if (_record.value(u"Duplicata_Inicio").isEmpty())
        _record.insert(QStringLiteral("Duplicata_Inicio"), _record.value(u"Data"));
    if (_isNew)
        DocumentRecord::recalculateTotals(_record, _lines);
    DocumentRecord::fillDuplicateValue(_record);

    // A new document, or one without a number, has nothing to read back.
    _loaded = _isNew || number().isEmpty();
    TaskStarter::start(this, _lookups->load());
    if (!_isNew) {
        TaskStarter::start(this, reload());
        for (const DocumentSection section : DocumentService::sections())
            TaskStarter::start(this, _sections->load(section));
    }
    const QString entity = _record.value(u"Entidade").trimmed();
    if (!entity.isEmpty())
        TaskStarter::start(this, _lookups->loadAddresses(entity));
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

void DocumentEditorController::setErrorText(std::optional<QString> text)
{
    _errorText = std::move(text);
    Q_EMIT changed();
}

std::optional<QString> DocumentEditorController::fieldError(const QString &key) const
{
    const auto found = _fieldErrors.constFind(key);
    if (found == _fieldErrors.constEnd())
        return std::nullopt;
    return *found;
}

bool DocumentEditorController::canSave() const
{
    return _loaded && !_busy && !_createHeld && acceptsChanges();
}

bool DocumentEditorController::acceptsChanges() const
{
    return !_closedOrCancelled(_record);
}

QCoro::Task<bool> DocumentEditorController::reload()
{
    const QString key = number();
    if (key.isEmpty())
        co_return false;
    QPointer<DocumentEditorController> self = this;
    const LatestRequest::Ticket ticket = _reloads.next();
    if (_loadFailed) {
        _loadFailed = false;
        setErrorText(std::nullopt);
    }
    // Both reads go out together; each keeps its own failure.
    QCoro::Task<CapturedHeader> headerRead = _captureHeader(_service.header(key));
    QCoro::Task<CapturedRows> lineRead = captureRows(_service.lines(key));
    const CapturedHeader header = co_await headerRead;
    const CapturedRows lines = co_await whileAlive(self, std::move(lineRead));
    // Only the newest re-read is applied: an older one could put back a
    // line just deleted.
    if (!_reloads.isCurrent(ticket))
        co_return false;
    if (header.error || lines.error) {
        if (!_loaded)
            _loadFailed = true;
        setErrorText(BrevantErrorText::forDisplay(header.error ? header.error : lines.error));
        co_return false;
    }
    _storedHeader = header.row;
    _storedLines = lines.rows;
    // Without a header the row the editor was opened with stands for it:
    // its flags and totals, not an empty row's.
    const bool read = header.row || !lines.rows.isEmpty();
    if (read)
        DocumentRecord::applyServerValues(_record, _lines, header.row.value_or(_document), lines.rows, _isNew);
    if (header.row)
        _shownRecord = _record;
    _loaded = true;
    Q_EMIT changed();
    Q_EMIT reloaded();
    try {
        // Only a header or lines read may have changed the type.
        if (read)
            co_await whileAlive(this, _lookups->reloadSeriesForType());
        co_await whileAlive(this, _sections->load(DocumentSection::taxes));
    } catch (...) {
        if (isOwnerGone(std::current_exception()))
            throw;
        setErrorText(BrevantErrorText::forDisplay(std::current_exception()));
    }
    co_return true;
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
    if (_busy || !_loaded)
        co_return;
    if (_createHeld) {
        setErrorText(*_createHeld);
        co_return;
    }
    if (!validate())
        co_return;
    if (const auto refused = DocumentRules::headerNumberError(_record)) {
        setErrorText(*refused);
        co_return;
    }
    QPointer<DocumentEditorController> self = this;
    _busy = true;
    setErrorText(std::nullopt);
    const bool creating = _isNew || number().isEmpty();
    const DocumentWrite write = DocumentWrites::save(_record, _lines, _isNew);
    // The customer's list as the creation goes out: a document that appears
    // in it later, holding what was sent, is the one a lost reply made.
    const QStringList listKey = _listKey(_record);
    std::optional<RowList> listed;
    if (creating) {
        try {
            listed = co_await _service.customerDocuments(listKey.at(0), listKey.at(1));
        } catch (...) {
            // Without it a lost reply cannot be told apart: "Criar" is then held.
        }
        if (!self)
            co_return;
    }
    std::exception_ptr failure;
    try {
        const DocumentSaved saved = co_await whileAlive(this, _service.save(write, _isNew));
        co_await _saved(saved, creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // "GRAVAR" says it went: a saved document otherwise looks as before.
    // A created one says so by opening in its own editor.
    if (!failure && !creating)
        Q_EMIT notice(FervText::tr(QStringLiteral("Documento gravado.")));
    if (failure && creating) {
        // The document found created opens in a fresh editor, which may end this one.
        co_await whileAlive(this, _settleCreate(failure, write, listKey, listed));
    } else if (failure) {
        const auto readBack = [this, write] { return _rereadStored(write); };
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure),
                                        [this](const QString &text) { setErrorText(text); }, readBack));
        setErrorText(settled.text);
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> DocumentEditorController::_saved(DocumentSaved saved, bool creating)
{
    RowList none;
    if (saved.number.isEmpty()) {
        // Nothing to read back: the reply stands for the document.
        DocumentRecord::applyServerValues(_record, _lines, saved.header, none, _isNew);
        Q_EMIT changed();
        co_return;
    }
    if (_callbacks.saved) {
        _callbacks.saved(saved.header);
        // The workspace opens the created document in a fresh editor, which
        // reads it.
        if (creating)
            co_return;
    }
    DocumentRecord::applyServerValues(_record, _lines, saved.header, none, _isNew);
    Q_EMIT changed();
    co_await reload();
}

// A creation that failed: when it may have gone through, the customer's list
// read again tells. The document found there opens as created; while the
// list cannot tell, "CRIAR DOCUMENTO" stays held.
QCoro::Task<> DocumentEditorController::_settleCreate(std::exception_ptr failure, DocumentWrite write,
                                                      QStringList listKey, std::optional<RowList> listed)
{
    const auto readBack = [this, write, listKey, listed] { return _findCreated(write, listKey, listed); };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure),
                                    [this](const QString &text) { setErrorText(text); }, readBack));
    if (settled.outcome != WriteOutcome::unknown || settled.reread == WriteOutcomes::Reread::notShown) {
        setErrorText(settled.text);
        co_return;
    }
    _createHeld = settled.done() ? settled.text
                                 : FervText::tr(QStringLiteral("Sem resposta do servidor: o documento pode ter sido "
                                                               "criado. Veja a lista de documentos antes de repetir."));
    setErrorText(*_createHeld);
    if (!settled.done() || !_created || !_callbacks.open)
        co_return;
    Q_EMIT notice(settled.text);
    const Row created = *_created;
    bool opened = false;
    try {
        opened = co_await whileAlive(this, _callbacks.open(created));
    } catch (...) {
        if (isOwnerGone(std::current_exception()))
            throw;
        // The document stays listed; this editor keeps saying so.
    }
    // Handed over: what is left of this editor says where the document went.
    if (opened) {
        _createHeld = FervText::format(QStringLiteral("O documento {p0} foi criado e está aberto."),
                                       {brevantDocumentId(created).trimmed()});
        setErrorText(*_createHeld);
    }
}

// The customer's list read again after a lost creation, against the list
// as it went out; a new document the list shows only in part is read whole.
QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_findCreated(DocumentWrite write, QStringList listKey,
                                                                          std::optional<RowList> listed)
{
    _created.reset();
    if (!listed)
        co_return WriteOutcomes::Reread::unclear;
    const std::optional<RowList> after =
        co_await whileAlive(this, _service.customerDocuments(listKey.at(0), listKey.at(1)));
    if (!after)
        co_return WriteOutcomes::Reread::unclear;
    const DocumentService documents = _service;
    WriteOutcomes::RecordReader read = [documents](Row row) { return documents.documentRecord(std::move(row)); };
    const WriteOutcomes::Created found = co_await whileAlive(
        this, WriteOutcomes::findCreated(*listed, *after, brevantDocumentId, write.sent, std::move(read)));
    if (found.reread == WriteOutcomes::Reread::shown)
        _created = found.row;
    co_return found.reread;
}

// The header as stored: the fields the save sent, against the one last
// read; the fields on screen stay as typed.
QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_rereadStored(DocumentWrite write)
{
    if (!_storedHeader)
        co_return WriteOutcomes::Reread::unclear;
    const Row shown = _shownRecord;
    const std::optional<Row> stored = co_await _service.header(number());
    co_return DocumentWrites::headerSaved(write, shown, stored);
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
