/*
 * Holds the sales screen's state and steers what a tap may do to it. Taps are checked against the
 * close flag and the busy flag, then work on the ticket goes through run, which holds the busy
 * flag and hands a failure to _fail. State is stored first and announced by signals afterwards, so
 * a listener reads the new values. Waits are wrapped in whileAlive where the code goes on to use
 * members, because the workspace can be destroyed while a coroutine is suspended. A close uses the
 * same flags through beginClose and drainForClose.
 */
#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_keypad.h"
#include "pos/models/classic_terminal.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/tickets/classic_ticket_reading.h"
#include "pos/services/tickets/pos_produto_parsers.h"
#include "pos/services/tickets/pos_ticket_read.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/tickets/product_image_cache.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"
#include "screens/pos/sales/classic_close_drive.h"
#include "screens/pos/sales/classic_entry_finish.h"
#include "screens/pos/sales/classic_function_keys.h"
#include "screens/pos/sales/classic_ticket_customer.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "services/settings/config_service.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"

// The four parts are declared before the state they work on, so they are built first and destroyed
// last. Their constructors may keep the reference but must not read the workspace through it, and
// their destructors must not either.
ClassicWorkspace::ClassicWorkspace(GlobalData session, PosTerminal terminal, ExitCallback onExit,
                                   ConfigureCallback onConfigure, QObject *parent)
    : QObject(parent), _closeDrive(std::make_unique<ClassicCloseDrive>(*this)),
      _customer(std::make_unique<ClassicTicketCustomer>(*this)),
      _entryFinish(std::make_unique<ClassicEntryFinish>(*this)), _keys(std::make_unique<ClassicFunctionKeys>(*this)),
      _session(std::move(session)), _terminal(terminal), _onExit(std::move(onExit)),
      _onConfigure(std::move(onConfigure)), _pages(std::make_shared<ClassicWorkspacePages>()),
      _operation(this,
                 GuardedOperation::Hooks{.setBusy = [this](bool busy) { _busyChanged(busy); },
                                         .failed = [this](std::exception_ptr error) { _fail(error); }})
{
    _repository = new ClassicPosRepository(_session, this);
    // Taps already queued are still sent after the screen has gone, their
    // results dropped with the queue.
    _queue = new ClassicLineQueue(_session, [this] { return readTicket(); }, this);
    connect(_queue, &ClassicLineQueue::lineFailed, this,
            [this](const QString &, const QString &, const QString &reason) { _lineFailed(reason); });
    connect(_queue, &ClassicLineQueue::entryLinesRead, this, &ClassicWorkspace::_applyEntryLines);
    // A language saved in the settings while the sales screen is open (from
    // "Outros" or the host's own settings button) is the screen's from then
    // on: the one applied at start would otherwise keep it half translated.
    connect(PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged, this, [this] {
        const std::optional<QString> code = PosLocaleController::configuredCode();
        // While _locale is unset there is nothing to replace, as text() then asks the controller
        // itself. An equal code ends here too and causes no redraw.
        if (!_locale || !code || *code == *_locale)
            return;
        _locale = *code;
        Q_EMIT changed();
    });
}

// Defined here, where the parts' headers are included: the unique_ptr members need complete types
// to delete, and the class header only declares them.
ClassicWorkspace::~ClassicWorkspace() = default;

void ClassicWorkspace::setPages(std::shared_ptr<ClassicWorkspacePages> pages)
{
    // A null argument becomes a default object, so _pages can be used without a null check.
    _pages = pages ? std::move(pages) : std::make_shared<ClassicWorkspacePages>();
}

// ---- Derived values -------------------------------------------------------

bool ClassicWorkspace::entryOnly() const
{
    return ClassicTerminal::isEntryOnly(_terminal);
}

bool ClassicWorkspace::cardTerminal() const
{
    return ClassicTerminal::isCardTerminal(_terminal);
}

QString ClassicWorkspace::positionKind() const
{
    return ClassicTerminal::positionKind(_terminal);
}

bool ClassicWorkspace::offersTableSelector() const
{
    return ClassicTerminal::choosesTable(_terminal);
}

QString ClassicWorkspace::activeMesa() const
{
    return mesaZero() ? QStringLiteral("0") : _ticket.table().trimmed();
}

QString ClassicWorkspace::initialPosition() const
{
    // "7" becomes "07" and "123" stays as it is; with no table or card the result is "00".
    return activeMesa().rightJustified(2, u'0');
}

QString ClassicWorkspace::entityNameLabel() const
{
    return _ticket.customer() ? _ticket.customer()->name.trimmed() : QString();
}

QString ClassicWorkspace::imageScope() const
{
    return _session.caminho() + u'|' + _session.empresa();
}

ClassicBrand ClassicWorkspace::brand() const
{
    return classicBrandForServer(_session.apiUrl());
}

QString ClassicWorkspace::companyCountry() const
{
    const QString country = _session.pais().trimmed().toUpper();
    return country.isEmpty() ? QStringLiteral("PT") : country;
}

PosText ClassicWorkspace::text() const
{
    // The workspace's own language wins, then the configured one, then Portuguese.
    if (_locale)
        return PosText::fromCode(*_locale);
    if (const auto configured = PosLocaleController::configuredCode())
        return PosText::fromCode(*configured);
    return PosText::fromCode(QStringLiteral("pt"));
}

// ---- Refusal texts --------------------------------------------------------

QString ClassicWorkspace::busyRefusalText()
{
    // The refusal functions return the untranslated source. _refuse shows its translation and
    // _clearRefusal translates the same source again to recognise it, so both must take the
    // wording from here.
    return QStringLiteral("Aguarde que a operação em curso termine.");
}

QString ClassicWorkspace::closeRefusalText()
{
    return QStringLiteral("Aguarde: o talão está a ser concluído. O artigo não foi adicionado.");
}

QString ClassicWorkspace::noReferenceText()
{
    return QStringLiteral("O artigo não tem referência e não foi adicionado.");
}

QString ClassicWorkspace::noTableText()
{
    return QStringLiteral("Selecione a mesa ou comanda.");
}

QString ClassicWorkspace::wholeQuantityText()
{
    return QStringLiteral("O contrato SOAP atual aceita quantidades inteiras positivas.");
}

// ---- State changes --------------------------------------------------------

void ClassicWorkspace::_setStatus(std::optional<QString> status)
{
    // An unchanged text sends no signals, so tapping again during the same refusal does not redraw
    // the screen.
    if (_status == status)
        return;
    _status = std::move(status);
    Q_EMIT statusChanged(_status);
    Q_EMIT changed();
}

void ClassicWorkspace::_busyChanged(bool busy)
{
    // Removes the busy refusal and nothing else: the text of a failed operation has to outlast the
    // end of that operation.
    if (!busy)
        _clearRefusal(busyRefusalText());
    Q_EMIT busyChanged(busy);
    Q_EMIT changed();
}

void ClassicWorkspace::_setCloseRunning(bool running)
{
    if (_closeRunning == running)
        return;
    _closeRunning = running;
    if (!running)
        _clearRefusal(closeRefusalText());
    Q_EMIT closeRunningChanged(running);
}

void ClassicWorkspace::_clearRefusal(const QString &text)
{
    if (_status == FervText::tr(text))
        _setStatus(std::nullopt);
}

// Rethrows the error to sort it by type, so the pointer must hold an exception. The close error
// has to be caught before the general case, which would put text().message in place of its
// finished wording.
void ClassicWorkspace::_fail(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const ClassicCloseError &closeError) {
        // Already the user's text, in the interface language.
        message = closeError.message();
    } catch (...) {
        message = text().message(error);
    }
    _setStatus(message);
    Q_EMIT notice(message);
}

// ---- Guarded operations ---------------------------------------------------

QCoro::Task<bool> ClassicWorkspace::run(std::function<QCoro::Task<>()> operation)
{
    // The status clears as the operation starts, once busy is set.
    std::function<QCoro::Task<>()> cleared = [this, operation = std::move(operation)] {
        _setStatus(std::nullopt);
        return operation();
    };
    // When another operation holds the flag, cleared is not run, and the status line keeps what it
    // said.
    return _operation.run(std::move(cleared));
}

// ---- Start-up ---------------------------------------------------------------

QCoro::Task<> ClassicWorkspace::start()
{
    // Run ends false, not with OwnerGone, when the workspace went.
    const bool started = co_await whileAlive(this, run([this] { return _start(); }));
    // The review waits for a start that succeeded, and begins after the guarded operation has
    // ended, not inside it.
    if (started)
        co_await whileAlive(this, reviewPendingCloses());
    // Also reached after a failed start, because run reports a failure as false. A workspace that
    // went meanwhile leaves at the awaits above, before a member is written.
    _startDone = true;
    Q_EMIT startEnded();
}

// A guarded operation: a workspace gone meanwhile ends it quietly.
QCoro::Task<> ClassicWorkspace::_start()
{
    // The language comes first so that errors of the later steps are worded in it. Each step may
    // throw, which skips the rest: without a valid configuration neither the layout nor the ticket
    // is loaded.
    co_await whileAlive(this, _syncConfiguredLocale());
    // Table terminals start on table 0; card terminals without a card.
    if (mesaZero() || (!cardTerminal() && _ticket.table().isEmpty())) {
        _ticket.setTable(QStringLiteral("0"));
        Q_EMIT changed();
    }
    co_await whileAlive(this, _readConfig());
    co_await whileAlive(this, _loadLayout());
    // A card terminal without a card has no ticket to read yet.
    if (!activeMesa().isEmpty())
        co_await readTicket();
}

QCoro::Task<> ClassicWorkspace::_syncConfiguredLocale()
{
    const std::optional<AppConfig> config = co_await whileAlive(this, ConfigService().load());
    // A missing configuration or a blank language leaves _locale as it was, and text() falls back.
    if (!config)
        co_return;
    const QString configured = config->speechLocale.trimmed();
    if (configured.isEmpty())
        co_return;
    const QString code = PosLocaleCatalog::normalizeConfiguredCode(configured);
    // If this call announces the code, the constructor's handler ignores it while _locale is
    // unset, so the first assignment happens below. If the handler has already taken the code, the
    // comparison below prevents a second redraw.
    PosLocaleController::useConfiguredCode(code);
    if (_locale != code) {
        _locale = code;
        Q_EMIT changed();
    }
}

QCoro::Task<> ClassicWorkspace::_readConfig()
{
    RowList rows;
    try {
        // Only request errors get the wording for a failed read; other exceptions pass on
        // unchanged.
        rows = co_await whileAlive(this, PosTicketService::getPosConfig(_session));
    } catch (const PosRequestError &error) {
        throw ClassicPosException(ClassicPosRepository::readFailureMessage(
            error, text().ui(QStringLiteral("companyDocumentTypeReadFailed"))));
    }
    // No rows count as an empty row, which ends in the error for a missing document type below.
    const Row row = rows.isEmpty() ? Row() : rows.first();
    _companyDocumentType = row.value(u"Tipo_Documento").trimmed().toUpper();
    _numeroMesas = ClassicTicketReading::tableCount(row);
    _accessDate = ClassicTicketReading::accessDate(row);
    Q_EMIT changed();
    // Thrown last, so the table count and access date are already stored and announced when the
    // start fails here.
    if (_companyDocumentType.isEmpty())
        throw ClassicPosException(text().ui(QStringLiteral("companyDocumentTypeNotConfigured")));
}

QCoro::Task<> ClassicWorkspace::_loadLayout()
{
    co_await whileAlive(this, _repository->loadLayout());
    _categories = _repository->categories();
    // Shows the first category at once, so the screen opens with articles before a category is
    // tapped.
    _articles = _repository->articles(_categories.isEmpty() ? QString() : _categories.first().code);
    Q_EMIT changed();
}

// ---- The ticket's customer ------------------------------------------------

QCoro::Task<> ClassicWorkspace::editVat()
{
    // Checked before the busy test, so an entry-only terminal returns without a refusal text.
    if (entryOnly())
        co_return;
    if (_refusedWhileBusy())
        co_return;
    co_await _customer->editVat();
}

// ---- Categories and tables -----------------------------------------------

void ClassicWorkspace::category(const QString &code)
{
    // The layout is held in memory: the answer is at once, so no later
    // request can overtake it.
    _articles = _repository->articles(code);
    Q_EMIT changed();
}

QCoro::Task<> ClassicWorkspace::choosePosition()
{
    if (!offersTableSelector())
        co_return;
    if (_refusedWhileBusy())
        co_return;
    // The local copy keeps the pages object alive while its dialog is open, even if setPages
    // replaces it meanwhile.
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    ClassicWorkspacePages::TableChoice choice{.session = _session,
                                              .terminal = _terminal,
                                              .position = _ticket.table(),
                                              .documentType = _companyDocumentType,
                                              .tableCount = _numeroMesas};
    // The dialog is open without the busy flag. run tests the flag again afterwards, and the
    // choice is not applied when another operation holds it by then.
    const std::optional<QString> table = co_await whileAlive(this, pages->chooseTable(choice));
    if (!table)
        co_return;
    // The operation is a named local: a capturing lambda made inside the
    // co_await expression is destroyed twice by g++ 12, and the table text
    // with it.
    std::function<QCoro::Task<>()> operation = [this, chosen = *table] { return _switchTable(chosen); };
    co_await run(std::move(operation));
}

QCoro::Task<> ClassicWorkspace::_switchTable(QString table)
{
    // The table is switched and the panel announced before the read, so the old table's panel is
    // not left standing while the server answers.
    _ticket.switchTable(table);
    _ticketPanelChanged();
    Q_EMIT changed();
    co_await readTicket();
}

QCoro::Task<> ClassicWorkspace::submitPosition(QString position)
{
    if (mesaZero())
        co_return;
    if (_refusedWhileBusy())
        co_return;
    // Named, not made inside the co_await (see choosePosition).
    std::function<QCoro::Task<>()> operation = [this, position] { return _takeCard(position); };
    co_await run(std::move(operation));
}

// The card is taken by value because the coroutine can be suspended longer than the caller's
// string lives. The card is current before its ticket is read.
QCoro::Task<> ClassicWorkspace::_takeCard(QString card)
{
    _ticket.setTable(card.trimmed());
    Q_EMIT changed();
    co_await readTicket();
}

void ClassicWorkspace::_takeTypedCard(const QString &position)
{
    // A text that gives no code leaves the current card untouched. The ticket is not read here.
    if (const auto code = classicCommandCode(position)) {
        _ticket.setTable(*code);
        Q_EMIT changed();
    }
}

// ---- Button dispatch ------------------------------------------------------

QCoro::Task<> ClassicWorkspace::action(QString label, QPointer<ClassicKeypad> keypad, QString position)
{
    // The close is tested first because it can hold the busy flag as well, while it drains the
    // queue, and its own text says more.
    if (_closeRunning) {
        _refuse(closeRefusalText(), false);
        co_return;
    }
    if (busy()) {
        _refuse(busyRefusalText(), false);
        co_return;
    }
    co_await _keys->press(std::move(label), std::move(keypad), std::move(position));
}

void ClassicWorkspace::pressKey(ClassicKeypad *keypad, const QString &key)
{
    if (!keypad)
        return;
    if (busy()) {
        _refuse(busyRefusalText(), false);
        return;
    }
    const ClassicKeypad::Refusal refusal = keypad->press(key);
    if (refusal != ClassicKeypad::Refusal::none) {
        // _refuse remembers the text it showed, and the next accepted key clears the status only
        // if it still equals that text. A failure reported in between therefore stays.
        _refuse(ClassicKeypad::refusalText(refusal), false);
        // A character typed that is no key (a minus sign) stays said past
        // the digits after it: "-2" must not read as a plain 2.
        if (refusal == ClassicKeypad::Refusal::unknownKey)
            _lastRefusal.reset();
    } else if (_status && _status == _lastRefusal)
        _setStatus(std::nullopt);
}

void ClassicWorkspace::_refuse(const QString &source, bool withNotice)
{
    const QString message = FervText::tr(source);
    // Remembered before _setStatus, whose signals may lead listeners back into the workspace. The
    // notice below is sent even when the status text did not change.
    _lastRefusal = message;
    _setStatus(message);
    if (withNotice)
        Q_EMIT notice(message);
}

// For taps that open a dialog or start an operation: run alone would turn them down without a
// word.
bool ClassicWorkspace::_refusedWhileBusy()
{
    if (!busy() && !_closeRunning)
        return false;
    _refuse(_closeRunning ? closeRefusalText() : busyRefusalText(), false);
    return true;
}

QCoro::Task<> ClassicWorkspace::_notice(QString title, QString message)
{
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    // The arguments are built before the wait and no member is used after it, so no whileAlive is
    // needed; the copied pointer keeps the pages alive.
    co_await pages->inform(FervText::tr(title), FervText::tr(message), text().ui(QStringLiteral("ok")));
}

// ---- Close hooks ------------------------------------------------------------

ClassicWorkspace::CloseScope::CloseScope(ClassicWorkspace *workspace) : _workspace(workspace)
{
    if (_workspace)
        _workspace->_setCloseRunning(true);
}

ClassicWorkspace::CloseScope::CloseScope(CloseScope &&other) noexcept : _workspace(std::move(other._workspace))
{
    // The source is emptied so that its destructor does not end the close while the new scope
    // still stands for it.
    other._workspace = nullptr;
}

ClassicWorkspace::CloseScope::~CloseScope()
{
    // The QPointer is null once the workspace went, so a scope held in a suspended coroutine may
    // outlive it.
    if (_workspace)
        _workspace->_setCloseRunning(false);
}

// The caller has to keep the result, as the flag falls when it is destroyed. The flag is a plain
// bool and not a count, so scopes must not overlap: the first to end would clear it for both.
ClassicWorkspace::CloseScope ClassicWorkspace::beginClose()
{
    return CloseScope(this);
}

QCoro::Task<bool> ClassicWorkspace::drainForClose()
{
    // With nothing pending the answer comes at once, without taking the busy flag or changing the
    // status.
    if (_queue->pending() == 0)
        co_return true;
    // The wait holds the one busy flag like any operation, without clearing
    // the status first: it says what is awaited.
    auto complete = std::make_shared<bool>(false);
    std::function<QCoro::Task<>()> drain = [this, complete] { return _drainQueue(complete); };
    const bool ran = co_await _operation.run(std::move(drain));
    // ran alone is not enough: the wait can end normally with complete false. Both values live
    // outside the workspace, so they can be read even if it went during the wait.
    co_return ran &&*complete;
}

QCoro::Task<> ClassicWorkspace::_drainQueue(std::shared_ptr<bool> complete)
{
    _draining = true;
    _setStatus(text().literal(QStringLiteral("A terminar pedidos pendentes...")));
    co_await whileAlive(this, _queue->drained());
    _draining = false;
    *complete = _queue->pending() == 0;
    // Article taps do not respect the busy flag, so one may be queued during the wait. With one
    // line still pending, complete is false and the waiting text stays.
    if (*complete)
        _setStatus(std::nullopt);
}

QString ClassicWorkspace::ticketSnapshot() const
{
    // Passes activeMesa and not the raw table, so blanks around the table do not count as a
    // difference between two snapshots.
    return _ticket.snapshot(activeMesa());
}
