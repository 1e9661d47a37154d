/*
 * Holds the editing state of one repair and runs its reads and writes. The record that was read,
 * the texts typed by key, the rows of the tabs and the lookup lists all live here, and a changed
 * signal tells the view to draw them again. Tab loads and lookups take a ticket before they wait,
 * so an answer overtaken by a newer request is dropped. Writes go through one path that admits a
 * single write at a time and, when a reply fails, reads the server back to find out whether the
 * write took effect. After a wait, the object may be gone or closed, so that is tested before its
 * members are used again.
 */
#include "screens/repairs/ferv_repair_controller.h"

#include "platform/file_chooser.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/print/document_print.h"
#include "services/repair/ferv_repair_pdf.h"
#include "services/repair/service_order_rules.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/document_preview/document_print_open.h"
#include "widgets/document_preview/pdf_bytes_preview.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <vector>

namespace {

using Kind = RepairWrite::Kind;

// rows() hands out a reference, so the answer for a tab that has not loaded needs an object that
// outlives the call.
const RowList _noRows;

} // namespace

FervRepairController::FervRepairController(RepairEditorService repair, Row initial, QObject *parent)
    : QObject(parent), _repair(std::move(repair)), _record(std::move(initial))
{
    _fill();
}

FervRepairController::~FervRepairController()
{
    close();
}

// Runs at construction and again once the stored record has been read. It inserts key by key
// instead of replacing the map, so values outside the record's fields, such as typed action notes,
// survive a reload, while the record's own fields and the four defaults below are overwritten.
void FervRepairController::_fill()
{
    const auto fields = RepairRecord::read(_record, isNew(), QDate::currentDate());
    for (auto it = fields.begin(); it != fields.end(); ++it)
        _values.insert(it.key(), it.value());
    _values.insert(QStringLiteral("LabQuantidade"), QStringLiteral("1.0"));
    _values.insert(QStringLiteral("LabValor"), QStringLiteral("0.0"));
    _values.insert(QStringLiteral("VarVisivel"), QStringLiteral("1"));
    _values.insert(QStringLiteral("VarOrdem"), QStringLiteral("0"));
}

void FervRepairController::setValue(const QString &key, const QString &text)
{
    // An unknown key also reads as empty, so the text alone cannot tell "set to empty" from "not
    // set yet". The second test lets the first empty text for a key through to be recorded, and a
    // repeat of the same text then ends here without a signal.
    if (_values.value(key) == text && _values.contains(key))
        return;
    _values.insert(key, text);
    _fieldErrors.remove(key);
    Q_EMIT changed();
}

// The first call for an action copies its stored note into the values under a key such as
// "ActionNotes-12" for Facilidade 12; later calls return what stands there. Because the key is
// then marked as used, reloading the actions tab does not overwrite a note being typed.
QString FervRepairController::actionNote(const Row &action)
{
    const QString key = QStringLiteral("ActionNotes-") + action.value(u"Facilidade", QString());
    if (!_usedNotes.contains(key)) {
        _usedNotes.insert(key);
        _values.insert(key, action.value(u"Observacoes", QString()));
    }
    return _values.value(key);
}

// Gives the text the record itself holds for a code, so that options() can pass a label for the
// current value along with the lookup rows. Keys outside these five have no such label.
std::optional<QString> FervRepairController::displayLabel(const QString &key) const
{
    if (key == u"Entidade")
        return RepairRecord::displayLabel(_record, key);
    if (key == u"Estado" || key == u"SLA" || key == u"Codigo_MM" || key == u"Condicao")
        return RepairRecord::displayLabel(_record, key);
    return std::nullopt;
}

// The list argument names the source of the choices, the key names the value being edited, and the
// two may differ: the series come from list Serie but are stored under SerieDocumento.
QList<RepairOption> FervRepairController::options(const QString &list, const QString &key) const
{
    const QString current = value(key);
    if (list == u"Ordem") {
        QList<RepairOption> out = RepairRecord::orderOptions();
        // A stored order that the fixed list lacks is added at its end as its own label, so the
        // current value stays selectable: a current "X9" missing from the list becomes the option
        // X9/X9. An empty value adds nothing.
        if (!current.isEmpty()
            && std::none_of(out.begin(), out.end(), [&](const RepairOption &o) { return o.code == current; }))
            out.append({current, current});
        return out;
    }
    QList<RepairOption> out = RepairRecord::options(list, _lookupRows.value(list), current, displayLabel(key));
    if (list == u"GarantiaAcionada") {
        for (RepairOption &option : out)
            option.label = option.label.isEmpty() ? option.label : FervText::tr(option.label);
    }
    return out;
}

// Laboratory rows are not found here, because _loadTab keeps them in _productRows and
// _serviceRows; that tab gives the empty list. The reference points into the map that the next
// load writes to, so copy the rows if they must outlast a reload.
const RowList &FervRepairController::rows(Tab tab) const
{
    const auto found = _tabRows.constFind(tab);
    return found == _tabRows.constEnd() ? _noRows : *found;
}

void FervRepairController::_setMessage(const QString &text)
{
    _message = text;
    Q_EMIT changed();
}

void FervRepairController::_fail(std::exception_ptr error)
{
    _setMessage(BrevantErrorText::forDisplay(error));
}

QCoro::Task<> FervRepairController::_loadRecord()
{
    // A new repair has nothing stored to read, so it goes straight to the lookups with the values
    // from the constructor.
    if (!isNew()) {
        const Row read = co_await whileAlive(this, _repair.read());
        if (_closed)
            co_return;
        // The columns are merged into the row the editor was opened with, so a column that this
        // read does not return keeps its initial value.
        for (const auto &[name, text] : read)
            _record.insert(name, text);
        _fill();
        // Signalled before the lookups, so the fields can be shown while the lists are still on
        // their way.
        Q_EMIT changed();
    }
    // The five lists of the general tab at once; the load waits for all.
    std::vector<QCoro::Task<>> lists;
    // A QCoro task starts running when it is called, so this loop puts the requests under way and
    // the next one merely waits for them. Awaiting inside this loop would run them one after
    // another.
    for (const char *list : {"Estado", "SLA", "Condicao", "Codigo_MM", "GarantiaAcionada"})
        lists.push_back(lookup(QString::fromLatin1(list)));
    for (QCoro::Task<> &list : lists)
        co_await std::move(list);
}

// Loads the record and the general tab's lists. A failed lookup sets the message itself and does
// not throw, so what arrives in the catch below comes from reading the record.
QCoro::Task<> FervRepairController::start()
{
    QPointer<FervRepairController> self(this);
    _loading = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _loadRecord();
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer has to be tested first: once the object is deleted, reading _closed would
    // already touch freed memory. For the same reason the exception is merely kept in the catch
    // and turned into a message after this test.
    if (!self || _closed)
        co_return;
    if (failure)
        _message = BrevantErrorText::forDisplay(failure);
    _loading = false;
    Q_EMIT changed();
}

// Reads one list by name and stores its rows, or on failure drops the old rows and sets the
// message. Failures stay inside, so a caller awaiting several lookups still gets through the
// others.
QCoro::Task<> FervRepairController::lookup(QString list)
{
    QPointer<FervRepairController> self(this);
    // Tickets are counted per list, so asking for Serie twice outdates the first Serie request but
    // leaves a running Rede request alone.
    const LatestRequest::Ticket ticket = _lookupCounters[list].next();
    _lookupsInFlight.insert(list);
    Q_EMIT changed();
    // Taken before the wait, so the answer can be compared with the type chosen by the time it
    // arrives.
    const QString documentType = value(QStringLiteral("Tipo_Documento"));
    std::exception_ptr failure;
    RowList rows;
    try {
        RowList read = co_await _repair.lookup(list, documentType);
        rows = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated request leaves the in-flight mark in place, because that mark now belongs to the
    // newer request for the same list.
    if (!self || _closed || !_lookupCounters[list].isCurrent(ticket))
        co_return;
    _lookupsInFlight.remove(list);
    // The series belong to the document type they were asked for.
    if (list == u"Serie" && documentType != value(QStringLiteral("Tipo_Documento"))) {
        // The ticket can still be current here, since setValue() may change the type without
        // starting a new lookup. Rows asked for under type A are then dropped once the type reads
        // B, and so is a failure of that request.
        Q_EMIT changed();
        co_return;
    }
    if (failure) {
        _lookupRows.remove(list);
        _message = BrevantErrorText::forDisplay(failure);
    } else {
        _lookupRows.insert(list, std::move(rows));
    }
    Q_EMIT changed();
}

// Reads what one tab shows and stores it if the ticket is still current after the wait. Exceptions
// from the tab's own reads pass to the caller: selectTab() turns them into a message, _reread()
// into a failed result.
QCoro::Task<> FervRepairController::_loadTab(int tab, LatestRequest::Ticket ticket)
{
    QPointer<FervRepairController> self(this);
    auto current = [&] { return self && !_closed && _generation.isCurrent(ticket); };
    switch (tab) {
    case actions:
    case history:
    case files: {
        // The three tabs differ in the request alone; storing the rows and the checks around it
        // are shared.
        QCoro::Task<RowList> reading = tab == actions ? _repair.actions()
            : tab == history                          ? _repair.history()
                                                      : _repair.files();
        RowList rows = co_await std::move(reading);
        if (!current())
            co_return;
        _tabRows.insert(tab, std::move(rows));
        // The rows are shown before the address list is asked for, so a slow or failed lookup does
        // not hold back the history.
        Q_EMIT changed();
        if (tab == history)
            co_await lookup(QStringLiteral("Email"));
        co_return;
    }
    case laboratory: {
        // Both requests are started before either is awaited, so they run side by side.
        QCoro::Task<RowList> products = _repair.products();
        QCoro::Task<RowList> services = _repair.services();
        RowList productRows = co_await std::move(products);
        RowList serviceRows = co_await std::move(services);
        if (!current())
            co_return;
        // Stored together once both reads have succeeded: if one throws, the earlier products and
        // services both stay, and the two lists cannot come from different loads.
        _productRows = std::move(productRows);
        _serviceRows = std::move(serviceRows);
        co_return;
    }
    case variables: {
        RowList rows = co_await _repair.variables();
        if (!current())
            co_return;
        _tabRows.insert(tab, std::move(rows));
        Q_EMIT changed();
        co_await lookup(QStringLiteral("Variavel"));
        co_return;
    }
    case billing: {
        RowList rows = co_await _repair.documents();
        if (!current())
            co_return;
        _tabRows.insert(tab, std::move(rows));
        Q_EMIT changed();
        QCoro::Task<> types = lookup(QStringLiteral("Tipo_Documento"));
        QCoro::Task<> network = lookup(QStringLiteral("Rede"));
        co_await std::move(types);
        co_await std::move(network);
        co_return;
    }
    default:
        co_return;
    }
}

// Switches to a tab and loads its rows. An index out of range is ignored, and so is any tab but
// the general one while the repair is new, since the other tabs read data by a stored repair.
QCoro::Task<> FervRepairController::selectTab(int tab)
{
    if (tab < general || tab >= tabCount || (isNew() && tab != general))
        co_return;
    QPointer<FervRepairController> self(this);
    // Taking a new ticket outdates the load of the tab left behind, whose rows are then dropped
    // when they arrive.
    const LatestRequest::Ticket ticket = _generation.next();
    _tab = tab;
    // The general tab has no case in _loadTab(); start() loads its record and lists, so no wait is
    // announced for it here.
    _loading = tab != general;
    _message.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _loadTab(tab, ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken call leaves _loading and _message alone, because they now describe the newer
    // tab's load.
    if (!self || _closed || !_generation.isCurrent(ticket))
        co_return;
    if (failure)
        _message = BrevantErrorText::forDisplay(failure);
    _loading = false;
    Q_EMIT changed();
}

// On the general tab this reads the record again and refills its fields, replacing what was typed
// there. On the other tabs the rows are read and the typed values stay.
QCoro::Task<> FervRepairController::refresh()
{
    if (_tab == general)
        co_await start();
    else
        co_await selectTab(_tab);
}

// Sends one write and brings the editor to a settled state. A good reply either closes the editor
// or reloads the tab; a failed one is first checked against the server by _settle(), which may
// still find the write done. With close set, finished() reports the result, and the new identifier
// goes with it for a create.
QCoro::Task<> FervRepairController::_mutate(RepairWrite write, bool close)
{
    // A second write started while one is running is dropped without a message, so a double click
    // sends once.
    if (_busy || _closed)
        co_return;
    const QPointer<const QObject> self(this);
    _busy = true;
    _message.reset();
    Q_EMIT changed();
    const Kind kind = write.kind;
    // What a create whose reply is lost is looked for against: read when it
    // starts, so that no repair made since an earlier try passes for this one.
    std::optional<RowList> before;
    if (kind == Kind::create) {
        std::optional<RowList> read =
            co_await whileAlive(self, _repair.repairs().repairsBefore(write.fields.value(u"Entidade")));
        if (_closed)
            co_return;
        before = std::move(read);
    }
    std::exception_ptr failure;
    QString created;
    try {
        QString identifier = co_await _repair.send(write);
        created = std::move(identifier);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed)
        co_return;
    std::optional<QString> settledText;
    if (failure) {
        const WriteOutcomes::CreateSettlement settled = co_await whileAlive(self, _settle(failure, write, before));
        if (_closed)
            co_return;
        // The write failed or its fate is open, so the editor stays open and _busy is released for
        // another try.
        if (!settled.done()) {
            // What was typed stays; the message says what the read found.
            _busy = false;
            const bool unknown = settled.outcome == WriteOutcome::unknown;
            if (kind == Kind::emailSend && unknown) {
                // Remembered so that sendEmail() can refuse the identical message; a later email
                // that is sent or settled as done clears it.
                _unsettledEmail = write.fields;
                _setMessage(FervText::tr(RepairEditorService::emailUnclearText));
            } else {
                _setMessage(kind == Kind::create && unknown ? RepairService::createdText(settled.reread)
                                                            : settled.text);
            }
            co_return;
        }
        settledText = settled.text;
        // The reply that would have carried the identifier was lost, so it is taken from the row
        // the search found. For writes other than a create that row is empty and the result goes
        // unused.
        created = ServiceOrderRules::repairIdentifier(settled.created);
    }
    if (kind == Kind::emailSend)
        _unsettledEmail.reset();
    if (close) {
        _busy = false;
        // Closed before the signal goes out, so loads still running find the flag set and write
        // nothing more into this editor.
        _closed = true;
        _generation.invalidate();
        if (settledText)
            _message = settledText;
        Q_EMIT finished(kind == Kind::create ? QVariant(created) : QVariant());
        co_return;
    }
    // The uploaded file and its description are cleared, so pressing the button again does not
    // attach the same file twice.
    if (kind == Kind::fileUpload) {
        _chosenFile.reset();
        _values.insert(QStringLiteral("FicheiroDescricao"), QString());
    }
    if (kind == Kind::variableCreate || kind == Kind::variableUpdate) {
        // Forgetting the chosen row makes the next saveVariable() go out without a stored Data
        // value. The visible, replaces and order fields keep their texts.
        _chosenVariable.reset();
        _values.insert(QStringLiteral("Variavel"), QString());
        _values.insert(QStringLiteral("VarValor"), QString());
    }
    // After a plain success the tab is read again to show what the server stored. A settled write
    // skips this, as _reread() is what reads its tab.
    if (!settledText)
        co_await whileAlive(this, selectTab(_tab));
    if (_closed)
        co_return;
    _busy = false;
    // Set after the reload, because selectTab() clears the message. _busy is also held until here,
    // so no second write starts while the rows are being read again.
    if (settledText)
        _message = settledText;
    Q_EMIT changed();
}

// Decides what became of a write whose reply failed. A create is searched for among the customer's
// repairs, using the list taken before sending; other writes are checked by _reread().
QCoro::Task<WriteOutcomes::CreateSettlement> FervRepairController::_settle(std::exception_ptr failure,
                                                                           RepairWrite write,
                                                                           std::optional<RowList> before)
{
    const QString failureText = BrevantErrorText::forDisplay(failure);
    const auto announce = [this](const QString &text) { _setMessage(text); };
    if (write.kind == Kind::create) {
        // A new repair has no tab to read again: its customer's list tells.
        const auto find = [repairs = _repair.repairs(), customer = write.fields.value(u"Entidade"), before,
                           sent = write.sent] { return repairs.findCreated(customer, before, sent); };
        const WriteOutcomes::CreateSettlement settled =
            co_await WriteOutcomes::settleCreate(failure, failureText, announce, find);
        co_return settled;
    }
    const auto readBack = [this, write] { return _reread(write); };
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(failure, failureText, announce, readBack);
    co_return WriteOutcomes::CreateSettlement{settled, {}};
}

// Reads back the part of the repair that a write should have changed and says whether the change
// shows, cannot be told, or could not be read. Move, transfer and save are judged by the record,
// the others by the rows of a tab.
QCoro::Task<WriteOutcomes::Reread> FervRepairController::_reread(RepairWrite write)
{
    using Reread = WriteOutcomes::Reread;
    const Kind kind = write.kind;
    QPointer<FervRepairController> self(this);
    if (isNew())
        co_return Reread::unclear;
    if (kind == Kind::move || kind == Kind::transfer || kind == Kind::save) {
        // The record as stored, against the one the editor opened; the
        // fields on screen stay as typed.
        const Row stored = co_await whileAlive(this, _repair.read());
        if (_closed)
            co_return Reread::unclear;
        const Reread found = WriteOutcomes::changed(_record, stored, write.sent);
        if (found == Reread::shown && kind != Kind::save) {
            // A confirmed move or transfer is taken into _record, so a later comparison starts
            // from the new customer or company. If Entidade went from 100 to 200, a second move is
            // then measured against 200. The other columns keep their opened values.
            const QString key = kind == Kind::move ? QStringLiteral("Entidade") : QStringLiteral("Empresa");
            _record.insert(key, stored.value(key));
        }
        co_return found;
    }
    // Which tab each write changes; its rows tell by what the write sent.
    static const std::pair<Kind, int> tabs[] = {
        {Kind::lineCreate, laboratory},   {Kind::lineDelete, laboratory}, {Kind::variableCreate, variables},
        {Kind::variableDelete, variables}, {Kind::variableUpdate, variables}, {Kind::actionSave, actions},
        {Kind::emailSend, history},       {Kind::documentCreate, billing}, {Kind::fileUpload, files},
    };
    // A kind that the table does not name is judged by the tab now open.
    int tab = _tab;
    for (const auto &[written, shownIn] : tabs) {
        if (kind == written) {
            tab = shownIn;
            break;
        }
    }
    const WriteOutcomes::Expected expected = RepairEditorService::expected(write);
    // The laboratory keeps its rows in two lists, so they are joined to be compared as one.
    auto snapshot = [this, tab] {
        return tab == laboratory ? _productRows + _serviceRows : rows(Tab(tab));
    };
    // This copy must be taken before the load, which replaces the stored rows; otherwise the
    // comparison at the end would see the same rows twice.
    const RowList before = snapshot();
    const LatestRequest::Ticket ticket = _generation.next();
    // The editor moves to the tab the write belongs to, so the user sees the rows that the result
    // is judged by.
    _tab = tab;
    _loading = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _loadTab(tab, ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed)
        co_return Reread::unclear;
    if (!_generation.isCurrent(ticket))
        co_return Reread::unclear; // another tab was asked for meanwhile
    _loading = false;
    Q_EMIT changed();
    if (failure)
        co_return Reread::failed;
    co_return expected.in(before, snapshot());
}

// Checks the fields, then sends the record and closes the editor on success. Description and
// customer are required for a new repair alone; the amounts are checked for both. A refused field
// stops here with nothing sent.
QCoro::Task<> FervRepairController::save()
{
    _fieldErrors.clear();
    if (isNew() && value(QStringLiteral("Descricao")).trimmed().isEmpty()) {
        _fieldErrors.insert(QStringLiteral("Descricao"), FervText::tr(QStringLiteral("Obrigatório")));
        Q_EMIT changed();
        co_return;
    }
    if (isNew() && value(QStringLiteral("Entidade")).isEmpty()) {
        _setMessage(FervText::tr(QStringLiteral("Selecione a entidade.")));
        co_return;
    }
    if (!_numbersRead(RepairRecord::amountFields()))
        co_return;
    co_await _mutate(RepairEditorService::record(_values, isNew()), true);
}

// Sends both answers together with the note as it now stands. With Nao stored as true, ticking yes
// sends Sim true and Nao false; unticking yes sends Sim false and leaves Nao true.
QCoro::Task<> FervRepairController::answerAction(Row action, bool yes, bool ticked)
{
    const QString note = actionNote(action);
    // Ticking one answer clears the other; unticking leaves the other as stored.
    bool sim, nao;
    if (yes) {
        sim = ticked;
        nao = !ticked && RepairRecord::isTrue(action.value(u"Nao", QString()));
    } else {
        nao = ticked;
        sim = !ticked && RepairRecord::isTrue(action.value(u"Sim", QString()));
    }
    co_await _mutate(RepairEditorService::saveAction(action.value(u"Facilidade", QString()), sim, nao, note));
}

// The write carries both answers as well as the note, so the stored answers are sent along
// unchanged.
QCoro::Task<> FervRepairController::saveActionNote(Row action)
{
    const QString note = actionNote(action);
    co_await _mutate(RepairEditorService::saveAction(action.value(u"Facilidade", QString()),
                                                     RepairRecord::isTrue(action.value(u"Sim", QString())),
                                                     RepairRecord::isTrue(action.value(u"Nao", QString())), note));
}

// Awaits a list for the callers that need it once and do not store it. A failure becomes the
// message and an empty optional, so the caller just stops; an empty list is a success and is left
// for the caller to judge.
QCoro::Task<std::optional<RowList>> FervRepairController::_read(QCoro::Task<RowList> reading)
{
    QPointer<FervRepairController> self(this);
    std::exception_ptr failure;
    RowList rows;
    try {
        RowList read = co_await std::move(reading);
        rows = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed)
        co_return std::nullopt;
    if (failure) {
        _fail(failure);
        co_return std::nullopt;
    }
    co_return rows;
}

// A filled EAN takes precedence, and the reference is searched when the EAN is empty.
QCoro::Task<std::optional<RowList>> FervRepairController::searchCatalog()
{
    const QString ean = value(QStringLiteral("LabEan"));
    return _read(_repair.catalog(ean.isEmpty() ? value(QStringLiteral("LabReferencia")) : ean));
}

void FervRepairController::chooseArticle(const Row &article)
{
    _values.insert(QStringLiteral("LabReferencia"), article.value(u"Referencia", QString()));
    _values.insert(QStringLiteral("LabDescricao"), article.value(u"Descricao", QString()));
    QString price = QStringLiteral("0");
    // The first price column the row has decides, with Preco_Venda before Valor and "0" if both
    // are missing.
    if (article.contains(u"Preco_Venda"))
        price = article.value(u"Preco_Venda");
    else if (article.contains(u"Valor"))
        price = article.value(u"Valor");
    _values.insert(QStringLiteral("LabValor"), price);
    _values.insert(QStringLiteral("LabServico"), article.value(u"Servico", QStringLiteral("0")));
    Q_EMIT changed();
}

// Goes through all the keys without stopping at the first bad one, so the user sees every wrong
// amount marked at once.
bool FervRepairController::_numbersRead(const QStringList &keys)
{
    // "1.234,5" with its comma turned would go out as "1.234.5".
    bool read = true;
    for (const QString &key : keys) {
        if (RepairRecord::decimalPoint(value(key)))
            continue;
        _fieldErrors.insert(key, FervText::tr(QStringLiteral("Indique um valor numérico válido.")));
        read = false;
    }
    if (!read)
        Q_EMIT changed();
    return read;
}

QCoro::Task<> FervRepairController::createLine()
{
    // Errors on the two laboratory amounts alone are cleared, so marks on fields of other tabs
    // stay.
    _fieldErrors.remove(QStringLiteral("LabQuantidade"));
    _fieldErrors.remove(QStringLiteral("LabValor"));
    if (!_numbersRead({QStringLiteral("LabQuantidade"), QStringLiteral("LabValor")}))
        co_return;
    // The optionals can be dereferenced here because _numbersRead() has just parsed the same two
    // values, with no wait in between in which they could change.
    RepairLineEntry line{
        .reference = value(QStringLiteral("LabReferencia")),
        .description = value(QStringLiteral("LabDescricao")),
        .quantity = *RepairRecord::decimalPoint(value(QStringLiteral("LabQuantidade"))),
        .value = *RepairRecord::decimalPoint(value(QStringLiteral("LabValor"))),
        .start = value(QStringLiteral("LabInicio")),
        .end = value(QStringLiteral("LabFim")),
    };
    co_await _mutate(RepairEditorService::createLine(std::move(line)));
}

QCoro::Task<> FervRepairController::deleteLine(Row line)
{
    return _mutate(RepairEditorService::deleteLine(line));
}

// Copies a row into the entry fields and remembers it; the remembered row is what lets
// saveVariable() pass on its stored Data value.
void FervRepairController::chooseVariable(const Row &variable)
{
    _chosenVariable = variable;
    _values.insert(QStringLiteral("Variavel"), variable.value(u"Variavel", QString()));
    _values.insert(QStringLiteral("VarValor"), variable.value(u"Valor", QString()));
    _values.insert(QStringLiteral("VarVisivel"), variable.value(u"Visivel", QString()));
    _values.insert(QStringLiteral("VarSubstitui"), variable.value(u"Substitui", QString()));
    _values.insert(QStringLiteral("VarOrdem"), variable.value(u"Ordem", QStringLiteral("0")));
    Q_EMIT changed();
}

QCoro::Task<> FervRepairController::saveVariable()
{
    RepairVariableEntry variable{
        .name = value(QStringLiteral("Variavel")),
        .value = value(QStringLiteral("VarValor")),
        .visible = value(QStringLiteral("VarVisivel")),
        .replaces = value(QStringLiteral("VarSubstitui")),
        .order = value(QStringLiteral("VarOrdem")),
    };
    // Stays unset when no row was chosen, which is how the service tells a new entry from one that
    // has a stored row.
    std::optional<QString> stored;
    if (_chosenVariable)
        stored = _chosenVariable->value(u"Data", QString());
    co_await _mutate(RepairEditorService::saveVariable(std::move(variable), std::move(stored)));
}

QCoro::Task<> FervRepairController::deleteVariable(Row variable)
{
    return _mutate(RepairEditorService::deleteVariable(variable));
}

// Series belong to a type, so the chosen series and the old list go at once, before the new list
// arrives. The type must be stored before the lookup starts, because lookup() reads it from the
// values.
void FervRepairController::chooseDocumentType(const QString &code)
{
    _values.insert(QStringLiteral("Tipo_Documento"), code);
    _values.insert(QStringLiteral("SerieDocumento"), QString());
    _lookupRows.remove(QStringLiteral("Serie"));
    Q_EMIT changed();
    TaskStarter::start(this, lookup(QStringLiteral("Serie")));
}

QCoro::Task<> FervRepairController::createDocument()
{
    co_await _mutate(RepairEditorService::createDocument(value(QStringLiteral("Tipo_Documento")),
                                                         value(QStringLiteral("SerieDocumento")),
                                                         RepairRecord::isTrue(value(QStringLiteral("Fecha"))),
                                                         RepairRecord::isTrue(value(QStringLiteral("Efectuar")))));
}

QCoro::Task<> FervRepairController::moveToCustomer()
{
    co_await _mutate(_repair.moveToCustomer(value(QStringLiteral("EntidadeDestino"))));
}

QCoro::Task<> FervRepairController::transferToCompany()
{
    co_await _mutate(_repair.transferToCompany(value(QStringLiteral("EmpresaDestino"))));
}

// An empty result covers both a failed read, which has already set the message, and a reply
// without rows, which sets none.
QCoro::Task<std::optional<Row>> FervRepairController::documentPrintRow(Row document)
{
    const std::optional<RowList> rows = co_await _read(_repair.documentPrint(std::move(document)));
    if (!rows || rows->isEmpty())
        co_return std::nullopt;
    co_return rows->first();
}

QCoro::Task<> FervRepairController::viewDocument(Row document)
{
    QPointer<FervRepairController> self(this);
    const std::optional<Row> print = co_await whileAlive(this, documentPrintRow(std::move(document)));
    if (!print || !_dialogParent)
        co_return;
    std::exception_ptr failure;
    try {
        co_await openDocumentPrint(_dialogParent, *print);
    } catch (...) {
        failure = std::current_exception();
    }
    // The print view may have been open for long, so the controller is checked again before the
    // message is set.
    if (self && failure)
        _fail(failure);
}

QCoro::Task<> FervRepairController::sendEmail()
{
    RepairWrite email =
        RepairEditorService::sendEmail(value(QStringLiteral("Endereco")), value(QStringLiteral("TextoEmail")));
    // Nothing here can show whether it went: the same message is not sent
    // again from this page.
    if (!_busy && _unsettledEmail && *_unsettledEmail == email.fields) {
        _setMessage(FervText::tr(RepairEditorService::emailUnclearText));
        co_return;
    }
    co_await _mutate(std::move(email));
}

QCoro::Task<> FervRepairController::chooseFile()
{
    const std::optional<QString> path = co_await whileAlive(this, FileChooser::instance()->openFile({}));
    // Cancelling the chooser leaves an earlier chosen file in place.
    if (_closed || !path)
        co_return;
    QFile file(*path);
    ChosenFile chosen{QFileInfo(*path).fileName(), QFileInfo(*path).size(), {}};
    // A file over the limit is refused at "Anexar"; it is never read. One
    // that cannot be read is chosen all the same, and "Anexar" leaves it.
    if (chosen.size <= fileLimit) {
        chosen.readable = file.open(QIODevice::ReadOnly);
        if (chosen.readable) {
            chosen.content = file.readAll();
            // The size is taken again from the bytes read, so the limit check in attachFile()
            // applies to what would really be sent, even if the file changed after its size was
            // first read.
            chosen.size = chosen.content.size();
        }
    }
    setChosenFile(std::move(chosen));
}

void FervRepairController::setChosenFile(ChosenFile file)
{
    _chosenFile = std::move(file);
    Q_EMIT changed();
}

QCoro::Task<> FervRepairController::attachFile()
{
    if (!_chosenFile || !_chosenFile->readable || _busy)
        co_return;
    if (_chosenFile->size > fileLimit) {
        _setMessage(FervText::tr(QStringLiteral("O ficheiro excede o limite de 25 MB.")));
        co_return;
    }
    co_await _mutate(RepairEditorService::uploadFile(_chosenFile->name, value(QStringLiteral("FicheiroDescricao")),
                                                     _chosenFile->content));
}

// Turns a file row into an address to open, or nothing. A bare "host/a.pdf" gets https put in
// front; a value with its own scheme keeps it and is refused unless that is https. Addresses
// without a host or with a user name or password in them are refused too.
std::optional<QUrl> FervRepairController::fileAddress(const Row &file)
{
    QString text = file.firstNonBlank({u"HL", u"Url"});
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QStringLiteral("://")))
        text = QStringLiteral("https://") + text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

void FervRepairController::openFile(const Row &file)
{
    const std::optional<QUrl> address = fileAddress(file);
    if (!address) {
        _setMessage(BrevantErrorText::forDisplay(
            BrevantException(QStringLiteral("O servidor não devolveu o ficheiro."), BrevantException::serviceError)));
        return;
    }
    // Opening can throw; the exception becomes a message here, so callers such as _openContract()
    // need no handling of their own.
    try {
        openPrintUri(*address);
    } catch (...) {
        _fail(std::current_exception());
    }
}

QCoro::Task<> FervRepairController::report(QString kind)
{
    if (kind == u"Entrega") {
        co_await _showReceipt();
    } else if (kind == u"Contrato") {
        co_await _openContract();
    } else {
        // The server has no internal sheet: say so, and send nothing.
        _setMessage(BrevantErrorText::forDisplay(BrevantException(
            QStringLiteral("A ficha interna do ZOZU está indisponível no servidor."), BrevantException::serviceError)));
    }
}

QCoro::Task<> FervRepairController::_showReceipt()
{
    const std::optional<RowList> rows = co_await whileAlive(this, _read(_repair.receipt()));
    if (!rows)
        co_return;
    QByteArray pdf;
    try {
        // An empty reply is thrown as an error so that it takes the same way to the message as a
        // failure while building the PDF.
        if (rows->isEmpty())
            throw BrevantException(QStringLiteral("Reparação não encontrada."), BrevantException::serviceError);
        pdf = fervRepairReceiptPdf(rows->first());
    } catch (...) {
        _fail(std::current_exception());
        co_return;
    }
    if (!_dialogParent)
        co_return;
    const QString name = QStringLiteral("Talao-Entrega-") + _repair.identifier() + QStringLiteral(".pdf");
    co_await showPdfBytes(_dialogParent, pdf, name, FervText::tr(QStringLiteral("Talão Entrega")));
}

QCoro::Task<> FervRepairController::_openContract()
{
    const std::optional<RowList> rows = co_await whileAlive(this, _read(_repair.files()));
    if (!rows)
        co_return;
    const std::optional<Row> contract = contractFile(*rows);
    if (!contract) {
        _setMessage(BrevantErrorText::forDisplay(BrevantException(
            QStringLiteral("Não foi encontrado contrato para esta reparação."), BrevantException::serviceError)));
        co_return;
    }
    openFile(*contract);
}

// Returns the first file with "contrato" in one of its four name columns, compared in lower case,
// so "Contrato_12.PDF" matches. With several matches the order of the list decides.
std::optional<Row> FervRepairController::contractFile(const RowList &files)
{
    for (const Row &file : files) {
        for (const char16_t *name : {u"NOME", u"Nome", u"Descricao", u"Nome_Ficheiro"}) {
            if (file.value(QStringView(name)).toLower().contains(u"contrato"))
                return file;
        }
    }
    return std::nullopt;
}

// Outdates the tab load and the lookups under way. Requests already sent are not cancelled; their
// answers are dropped on arrival. Calling it twice does no harm, which matters because the
// destructor calls it again.
void FervRepairController::close()
{
    _closed = true;
    _generation.invalidate();
    for (LatestRequest &counter : _lookupCounters)
        counter.invalidate();
}

std::optional<QString> FervRepairController::customerSearchError(const QString &text)
{
    QString stripped = text.trimmed();
    // The wildcards % and _ do not count towards the minimum: "a%b_" leaves two characters and is
    // refused, "ab%c" leaves three and passes. The caller's text itself is not changed.
    stripped.remove(u'%');
    stripped.remove(u'_');
    if (stripped.size() < 3)
        return FervText::tr(QStringLiteral("Introduza pelo menos 3 caracteres."));
    return std::nullopt;
}
