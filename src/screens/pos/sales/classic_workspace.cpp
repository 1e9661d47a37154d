#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_keypad.h"
#include "pos/models/classic_terminal.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/tickets/classic_ticket_reading.h"
#include "pos/services/tickets/pos_produto_parsers.h"
#include "pos/services/tickets/pos_ticket_read.h"
#include "pos/services/tickets/product_image_cache.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "services/settings/config_service.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"

ClassicWorkspace::ClassicWorkspace(GlobalData session, PosTerminal terminal, ExitCallback onExit,
                                   ConfigureCallback onConfigure, QObject *parent)
    : QObject(parent), _session(std::move(session)), _terminal(terminal), _onExit(std::move(onExit)),
      _onConfigure(std::move(onConfigure)), _pages(std::make_shared<ClassicWorkspacePages>())
{
    _repository = new ClassicPosRepository(_session, this);
    // Taps already queued are still sent after the screen has gone, their
    // results dropped with the queue.
    _queue = new ClassicLineQueue(_session, [this] { return readTicket(); }, this);
    connect(_queue, &ClassicLineQueue::lineFailed, this,
            [this](const QString &, const QString &, const QString &reason) { _lineFailed(reason); });
    connect(_queue, &ClassicLineQueue::entryLinesRead, this, &ClassicWorkspace::_applyEntryLines);
}

ClassicWorkspace::~ClassicWorkspace() = default;

void ClassicWorkspace::setPages(std::shared_ptr<ClassicWorkspacePages> pages)
{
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
    if (_locale)
        return PosText::fromCode(*_locale);
    if (const auto configured = PosLocaleController::configuredCode())
        return PosText::fromCode(*configured);
    return PosText::fromCode(QStringLiteral("pt"));
}

// ---- Refusal texts --------------------------------------------------------

QString ClassicWorkspace::busyRefusalText()
{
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
    if (_status == status)
        return;
    _status = std::move(status);
    Q_EMIT statusChanged(_status);
    Q_EMIT changed();
}

void ClassicWorkspace::_setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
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
    if (_busy)
        co_return false;
    QPointer<ClassicWorkspace> self(this);
    _setBusy(true);
    _setStatus(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure)
        _fail(failure);
    _setBusy(false);
    co_return !failure;
}

// ---- Start-up ---------------------------------------------------------------

QCoro::Task<> ClassicWorkspace::start()
{
    QPointer<ClassicWorkspace> self(this);
    const bool started = co_await run([this] { return _start(); });
    if (self && started)
        co_await reviewPendingCloses();
    if (!self)
        co_return;
    _startDone = true;
    Q_EMIT startEnded();
}

QCoro::Task<> ClassicWorkspace::_start()
{
    QPointer<ClassicWorkspace> self(this);
    co_await _syncConfiguredLocale();
    if (!self)
        co_return;
    // Table terminals start on table 0; card terminals without a card.
    if (mesaZero() || (!cardTerminal() && _ticket.table().isEmpty())) {
        _ticket.setTable(QStringLiteral("0"));
        Q_EMIT changed();
    }
    co_await _readConfig();
    if (!self)
        co_return;
    co_await _loadLayout();
    if (!self)
        co_return;
    if (!activeMesa().isEmpty())
        co_await readTicket();
}

QCoro::Task<> ClassicWorkspace::_syncConfiguredLocale()
{
    QPointer<ClassicWorkspace> self(this);
    const std::optional<AppConfig> config = co_await ConfigService().load();
    if (!self || !config)
        co_return;
    const QString configured = config->speechLocale.trimmed();
    if (configured.isEmpty())
        co_return;
    const QString code = PosLocaleCatalog::normalizeConfiguredCode(configured);
    PosLocaleController::useConfiguredCode(code);
    if (_locale != code) {
        _locale = code;
        Q_EMIT changed();
    }
}

QCoro::Task<> ClassicWorkspace::_readConfig()
{
    QPointer<ClassicWorkspace> self(this);
    RowList rows;
    try {
        rows = co_await PosTicketService::getPosConfig(_session);
    } catch (const PosRequestError &error) {
        if (!self)
            co_return;
        throw ClassicPosException(ClassicPosRepository::readFailureMessage(
            error, text().ui(QStringLiteral("companyDocumentTypeReadFailed"))));
    }
    if (!self)
        co_return;
    const Row row = rows.isEmpty() ? Row() : rows.first();
    _companyDocumentType = row.value(u"Tipo_Documento").trimmed().toUpper();
    _numeroMesas = ClassicTicketReading::tableCount(row);
    _accessDate = ClassicTicketReading::accessDate(row);
    Q_EMIT changed();
    if (_companyDocumentType.isEmpty())
        throw ClassicPosException(text().ui(QStringLiteral("companyDocumentTypeNotConfigured")));
}

QCoro::Task<> ClassicWorkspace::_loadLayout()
{
    QPointer<ClassicWorkspace> self(this);
    co_await _repository->loadLayout();
    if (!self)
        co_return;
    _categories = _repository->categories();
    _articles = _repository->articles(_categories.isEmpty() ? QString() : _categories.first().code);
    Q_EMIT changed();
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
    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    ClassicWorkspacePages::TableChoice choice{.session = _session,
                                              .terminal = _terminal,
                                              .position = _ticket.table(),
                                              .documentType = _companyDocumentType,
                                              .tableCount = _numeroMesas};
    const std::optional<QString> table = co_await pages->chooseTable(choice);
    if (!self || !table)
        co_return;
    // The operation is a named local: a capturing lambda made inside the
    // co_await expression is destroyed twice by g++ 12, and the table text
    // with it.
    std::function<QCoro::Task<>()> operation = [this, chosen = *table] { return _switchTable(chosen); };
    co_await run(std::move(operation));
}

QCoro::Task<> ClassicWorkspace::_switchTable(QString table)
{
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

QCoro::Task<> ClassicWorkspace::_takeCard(QString card)
{
    _ticket.setTable(card.trimmed());
    Q_EMIT changed();
    co_await readTicket();
}

void ClassicWorkspace::_takeTypedCard(const QString &position)
{
    if (const auto code = classicCommandCode(position)) {
        _ticket.setTable(*code);
        Q_EMIT changed();
    }
}

// ---- Button dispatch ------------------------------------------------------

QCoro::Task<> ClassicWorkspace::action(QString label, QPointer<ClassicKeypad> keypad, QString position)
{
    if (_closeRunning) {
        _refuse(closeRefusalText(), false);
        co_return;
    }
    if (_busy) {
        _refuse(busyRefusalText(), false);
        co_return;
    }
    static const QStringList notOnEntryTerminals{QStringLiteral("Entidades"), QStringLiteral("Histórico"),
                                                 QStringLiteral("Relatórios"), QStringLiteral("Copiar"),
                                                 QStringLiteral("Quick")};
    if (entryOnly() && notOnEntryTerminals.contains(label))
        co_return;
    // The sales screen selecting a ticket line.
    if (label.startsWith(QLatin1String("Selecionar:")))
        co_return;

    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    if (label == u"Inserir" || label == u"Eliminar") {
        _ticket.setLineMode(label == u"Inserir" ? QStringLiteral("I") : QStringLiteral("E"));
        Q_EMIT changed();
        _insertReference(keypad, position);
    } else if (label == u"Inserir referência") {
        _insertReference(keypad, position);
    } else if (label == u"Artigos") {
        co_await _searchArticle(keypad, position);
    } else if (label == u"Ler código de barras") {
        co_await _scanBarcode(keypad, position);
    } else if (label == u"Elim. tudo") {
        co_await _deleteAll();
    } else if (label == u"Entidades") {
        co_await _selectEntity();
    } else if (label == u"Histórico") {
        co_await pages->showHistory(_session);
    } else if (label == u"Relatórios") {
        co_await pages->showReports(_session);
    } else if (label == u"Copiar") {
        co_await _copy();
    } else if (label == u"Outros") {
        co_await _others();
    } else if (label == u"Fechar" || label == u"Quick") {
        if (cardTerminal() && activeMesa().isEmpty())
            _takeTypedCard(position);
        co_await _close(position, label == u"Quick");
    } else {
        co_await _pendingFeature(label);
    }
}

void ClassicWorkspace::pressKey(ClassicKeypad *keypad, const QString &key)
{
    if (!keypad)
        return;
    if (_busy) {
        _refuse(busyRefusalText(), false);
        return;
    }
    const ClassicKeypad::Refusal refusal = keypad->press(key);
    if (refusal != ClassicKeypad::Refusal::none)
        _refuse(ClassicKeypad::refusalText(refusal), false);
    else if (_status && _status == _lastRefusal)
        _setStatus(std::nullopt);
}

void ClassicWorkspace::_refuse(const QString &source, bool withNotice)
{
    const QString message = FervText::tr(source);
    _lastRefusal = message;
    _setStatus(message);
    if (withNotice)
        Q_EMIT notice(message);
}

bool ClassicWorkspace::_refusedWhileBusy()
{
    if (!_busy && !_closeRunning)
        return false;
    _refuse(_closeRunning ? closeRefusalText() : busyRefusalText(), false);
    return true;
}

void ClassicWorkspace::_insertReference(QPointer<ClassicKeypad> keypad, const QString &position)
{
    const QString reference = keypad ? keypad->value(ClassicField::reference).trimmed() : QString();
    if (reference.isEmpty())
        return;
    insert(ClassicArticle{.code = reference, .description = reference}, keypad, position);
}

QCoro::Task<> ClassicWorkspace::_searchArticle(QPointer<ClassicKeypad> keypad, QString position)
{
    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    // Worked out before the await: g++ 12 mishandles a conditional inside one.
    const QString customerCode = _ticket.customer() ? _ticket.customer()->entityCode : QString();
    const std::optional<ProdutoPos> product = co_await pages->searchArticle(_session, customerCode);
    if (!self || !product)
        co_return;
    insert(ClassicArticle{.code = product->Referencia, .description = product->Descricao}, keypad, position);
}

QCoro::Task<> ClassicWorkspace::_scanBarcode(QPointer<ClassicKeypad> keypad, QString position)
{
    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    const std::optional<QString> scanned = co_await pages->scanBarcode();
    if (!self || !scanned || scanned->trimmed().isEmpty())
        co_return;
    QList<ProdutoPos> products;
    const QString customerCode = _ticket.customer() ? _ticket.customer()->entityCode : QString();
    try {
        const RowList rows = co_await PosTicketService::searchArticles(_session, customerCode, scanned->trimmed());
        if (!self)
            co_return;
        products = produtosFromRows(rows);
    } catch (...) {
        // A lookup that failed is said as such, never as "not found".
        if (self)
            _fail(std::current_exception());
        co_return;
    }
    if (products.size() == 1) {
        insert(ClassicArticle{.code = products.front().Referencia, .description = products.front().Descricao}, keypad,
               position);
        co_return;
    }
    const PosText t = text();
    const QString said = products.isEmpty()
        ? QStringLiteral("Nenhum artigo encontrado para este código de barras.")
        : QStringLiteral("Existe mais do que um artigo para este código de barras.");
    co_await _notice(t.literal(QStringLiteral("Código de barras")), said);
}

QCoro::Task<> ClassicWorkspace::_deleteAll()
{
    if (activeMesa().isEmpty() || !_ticket.hasPanelLines())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    const PosText t = text();
    const QString question = t.ui(QStringLiteral("deleteAllLinesQuestion"));
    const bool confirmed = co_await pages->confirm(question, QString(), t.ui(QStringLiteral("delete")),
                                                   t.ui(QStringLiteral("cancel")));
    if (!self || !confirmed)
        co_return;
    // Taps still queued would otherwise land after the removal and stay.
    const bool drained = co_await drainForClose();
    if (!self || !drained)
        co_return;
    co_await run([this] { return _removeAllLines(); });
}

QCoro::Task<> ClassicWorkspace::_removeAllLines()
{
    QPointer<ClassicWorkspace> self(this);
    const QString table = activeMesa();
    const QString position = ClassicTerminal::positionFlag(_terminal);
    if (entryOnly()) {
        const PosTemporaryResult result = co_await PosTemporaryService::insertTemporary(QStringLiteral("R"), _session,
                                                                                        table, position, 0, QString());
        if (self)
            _applyEntryLines(table, result.lines());
        co_return;
    }
    std::exception_ptr error;
    std::optional<PosRequestError> failure;
    try {
        co_await PosTicketService::insertPOS(_session, QStringLiteral("R"), table, position, 0, QString(),
                                       ClassicTerminal::insertVersion(_terminal));
    } catch (const PosRequestError &refused) {
        error = std::current_exception();
        failure = refused;
    }
    if (!self)
        co_return;
    if (failure) {
        co_await _rereadAfterUnknown(error);
        if (!self)
            co_return;
        throw ClassicPosException(ClassicPosRepository::writeFailureMessage(*failure));
    }
    co_await readTicket();
}

QCoro::Task<> ClassicWorkspace::_copy()
{
    QPointer<ClassicWorkspace> self(this);
    const bool drained = co_await drainForClose();
    if (!self || !drained)
        co_return;
    const PosText t = text();
    if (activeMesa().isEmpty()) {
        co_await _notice(t.literal(QStringLiteral("Copiar documento")),
                         QStringLiteral("Selecione primeiro um talão aberto."));
        co_return;
    }
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    const GlobalData session = _session;
    // Named, not made inside the co_await (see choosePosition).
    ClassicWorkspacePages::TypesLoader loadTypes = [session] { return _loadCopyTypes(session); };
    const std::optional<CopyDocumentRequest> request = co_await pages->copyDocument(std::move(loadTypes));
    if (!self || !request)
        co_return;
    // Named, not made inside the co_await (see choosePosition).
    std::function<QCoro::Task<>()> operation = [this, copy = *request] { return _sendCopy(copy); };
    co_await run(std::move(operation));
}

QCoro::Task<CopyDocumentTypes> ClassicWorkspace::_loadCopyTypes(GlobalData session)
{
    const RowList rows = co_await PosBvEntityService::readLookup(QStringLiteral("Lookup.DocumentType"), session, {},
                                                                 std::nullopt, ClassicPosRepository::rows);
    co_return copyDocumentTypesFromRows(rows);
}

QCoro::Task<> ClassicWorkspace::_sendCopy(CopyDocumentRequest request)
{
    QPointer<ClassicWorkspace> self(this);
    // Ticket "0" asks the server to open a new one.
    const QString ticket = _ticket.ticket().isEmpty() ? QStringLiteral("0") : _ticket.ticket();
    const PosTicketEdit edit{.documentType = request.documentType, .series = request.series, .number = request.number};
    std::exception_ptr error;
    try {
        co_await PosTicketService::editTicket(_session, QStringLiteral("POS.Copy"), PosService::newComId(_session),
                                        activeMesa(), ticket, edit);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        // A copy the server did not confirm may have opened a ticket.
        co_await _rereadAfterUnknown(error);
        if (!self)
            co_return;
        std::rethrow_exception(error);
    }
    co_await readTicket();
}

QCoro::Task<> ClassicWorkspace::_others()
{
    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    const PosText t = text();
    const QString refresh = QStringLiteral("Atualizar talão");
    const QString images = QStringLiteral("Renovar imagens");
    const QString configure = QStringLiteral("Configuração");
    const QString leave = QStringLiteral("Sair");
    QList<ClassicWorkspacePages::Option> options;
    options.append({refresh, t.ui(QStringLiteral("refreshTicket"))});
    options.append({images, t.ui(QStringLiteral("refreshImages"))});
    options.append({configure, t.ui(QStringLiteral("configuration"))});
    options.append({leave, t.ui(QStringLiteral("exit"))});
    const QString title = t.ui(QStringLiteral("others"));
    const std::optional<QString> choice = co_await pages->choose(title, options);
    if (!self || !choice)
        co_return;
    if (*choice == refresh) {
        co_await run([this] { return readTicket(); });
    } else if (*choice == images) {
        try {
            co_await ProductImageCache::shared().clearAll();
        } catch (...) {
            if (self)
                _fail(std::current_exception());
            co_return;
        }
        if (!self)
            co_return;
        Q_EMIT changed();
        Q_EMIT notice(t.ui(QStringLiteral("imagesRenewed")));
    } else if (*choice == configure) {
        if (_onConfigure)
            co_await _onConfigure();
    } else if (*choice == leave) {
        if (_onExit)
            _onExit();
    }
}

QCoro::Task<> ClassicWorkspace::_pendingFeature(QString title)
{
    co_await _notice(title, text().ui(QStringLiteral("originalButtonPending")));
}

QCoro::Task<> ClassicWorkspace::_notice(QString title, QString message)
{
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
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
    other._workspace = nullptr;
}

ClassicWorkspace::CloseScope::~CloseScope()
{
    if (_workspace)
        _workspace->_setCloseRunning(false);
}

ClassicWorkspace::CloseScope ClassicWorkspace::beginClose()
{
    return CloseScope(this);
}

QCoro::Task<bool> ClassicWorkspace::drainForClose()
{
    if (_queue->pending() == 0)
        co_return true;
    QPointer<ClassicWorkspace> self(this);
    _draining = true;
    _setBusy(true);
    _setStatus(text().literal(QStringLiteral("A terminar pedidos pendentes...")));
    co_await _queue->drained();
    if (!self)
        co_return false;
    _draining = false;
    const bool complete = _queue->pending() == 0;
    if (complete)
        _setStatus(std::nullopt);
    _setBusy(false);
    co_return complete;
}

QString ClassicWorkspace::ticketSnapshot() const
{
    return _ticket.snapshot(activeMesa());
}
