/*
 * Carries out the sales screen's function keys, which arrive as their Portuguese labels. press()
 * picks the action; an action then inserts an article through the workspace, opens one of its
 * pages, or changes the ticket on the server. Deleting all lines and copying a document first
 * drain the taps still queued and then run as a guarded operation of the workspace. The workspace
 * may go during an await, so awaits that are followed by more work on it are wrapped in
 * whileAlive() or checked afterwards. When such a change fails, the ticket is read again before
 * the error is passed on.
 */
#include "screens/pos/sales/classic_function_keys.h"

#include "pos/models/classic_keypad.h"
#include "pos/models/classic_terminal.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/tickets/pos_produto_parsers.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/tickets/product_image_cache.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"
#include "screens/pos/sales/classic_close_drive.h"
#include "screens/pos/sales/classic_ticket_customer.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "support/guarded_operation.h"

// Labels are compared exactly, accents included, and serve as keys rather than display text. One
// that matches no branch ends in _pendingFeature(), so a renamed button would show that notice
// instead of doing its work.
QCoro::Task<> ClassicFunctionKeys::press(QString label, QPointer<ClassicKeypad> keypad, QString position)
{
    ClassicWorkspace &ws = _workspace;
    static const QStringList notOnEntryTerminals{QStringLiteral("Entidades"), QStringLiteral("Histórico"),
                                                 QStringLiteral("Relatórios"), QStringLiteral("Copiar"),
                                                 QStringLiteral("Quick")};
    // The key does nothing here even if the screen still offers it. "Fechar" is not in the list
    // and goes through on such terminals, while "Quick" does not.
    if (ws.entryOnly() && notOnEntryTerminals.contains(label))
        co_return;
    // The sales screen selecting a ticket line.
    if (label.startsWith(QLatin1String("Selecionar:")))
        co_return;

    // The local shared pointer keeps the pages alive through an await, even when the workspace
    // that also holds them goes.
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    if (label == u"Inserir" || label == u"Eliminar") {
        // The mode is set and announced before the reference is inserted, and nothing here sets it
        // back. It changes even when no reference was typed; "Inserir referência" below leaves it
        // as it is.
        ws._ticket.setLineMode(label == u"Inserir" ? QStringLiteral("I") : QStringLiteral("E"));
        Q_EMIT ws.changed();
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
        co_await ws._customer->selectEntity();
    } else if (label == u"Histórico") {
        // Nothing after this await touches the workspace, so it needs no whileAlive(); the same
        // goes for the reports.
        co_await pages->showHistory(ws._session);
    } else if (label == u"Relatórios") {
        co_await pages->showReports(ws._session);
    } else if (label == u"Copiar") {
        co_await _copy();
    } else if (label == u"Outros") {
        co_await _others();
    } else if (label == u"Fechar" || label == u"Quick") {
        // With no card active yet, the typed position has to be taken as the card before the close
        // starts, because the close works on the active one.
        if (ws.cardTerminal() && ws.activeMesa().isEmpty())
            ws._takeTypedCard(position);
        co_await ws._closeDrive->close(position, label == u"Quick");
    } else {
        co_await _pendingFeature(label);
    }
}

void ClassicFunctionKeys::_insertReference(QPointer<ClassicKeypad> keypad, const QString &position)
{
    // A keypad that has gone counts as an empty reference, and nothing is inserted.
    const QString reference = keypad ? keypad->value(ClassicField::reference).trimmed() : QString();
    if (reference.isEmpty())
        return;
    // No article has been looked up at this point, so the typed text serves as both code and
    // description.
    _workspace.insert(ClassicArticle{.code = reference, .description = reference}, keypad, position);
}

// The position is taken by value and the keypad as a QPointer because both are used after the
// search page closes: a reference could dangle by then, and the keypad may be gone.
// _insertReference() never suspends and can take a reference.
QCoro::Task<> ClassicFunctionKeys::_searchArticle(QPointer<ClassicKeypad> keypad, QString position)
{
    ClassicWorkspace &ws = _workspace;
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    // Worked out before the await: g++ 12 mishandles a conditional inside one.
    const QString customerCode = ws._ticket.customer() ? ws._ticket.customer()->entityCode : QString();
    const std::optional<ProdutoPos> product = co_await whileAlive(&ws, pages->searchArticle(ws._session, customerCode));
    // The page was closed without a choice.
    if (!product)
        co_return;
    ws.insert(ClassicArticle{.code = product->Referencia, .description = product->Descricao}, keypad, position);
}

// Inserts an article only when the code leads to exactly one. No match and several matches each
// get their own notice, so an ambiguous code never picks an article by itself.
QCoro::Task<> ClassicFunctionKeys::_scanBarcode(QPointer<ClassicKeypad> keypad, QString position)
{
    ClassicWorkspace &ws = _workspace;
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    const std::optional<QString> scanned = co_await whileAlive(&ws, pages->scanBarcode());
    if (!scanned || scanned->trimmed().isEmpty())
        co_return;
    QList<ProdutoPos> products;
    const QString customerCode = ws._ticket.customer() ? ws._ticket.customer()->entityCode : QString();
    try {
        const RowList rows = co_await whileAlive(
            &ws, PosTicketService::searchArticles(ws._session, customerCode, scanned->trimmed()));
        // The rows are parsed inside the try as well, so an answer that cannot be read is reported
        // like a failed lookup.
        products = produtosFromRows(rows);
    } catch (...) {
        // A lookup that failed is said as such, never as "not found".
        if (!isOwnerGone(std::current_exception()))
            ws._fail(std::current_exception());
        co_return;
    }
    if (products.size() == 1) {
        ws.insert(ClassicArticle{.code = products.front().Referencia, .description = products.front().Descricao},
                  keypad, position);
        co_return;
    }
    const PosText t = ws.text();
    const QString said = products.isEmpty()
        ? QStringLiteral("Nenhum artigo encontrado para este código de barras.")
        : QStringLiteral("Existe mais do que um artigo para este código de barras.");
    co_await ws._notice(t.literal(QStringLiteral("Código de barras")), said);
}

QCoro::Task<> ClassicFunctionKeys::_deleteAll()
{
    ClassicWorkspace &ws = _workspace;
    // Without a table or lines there is nothing to remove, and the question is not asked.
    if (ws.activeMesa().isEmpty() || !ws._ticket.hasPanelLines())
        co_return;
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    const PosText t = ws.text();
    const QString question = t.ui(QStringLiteral("deleteAllLinesQuestion"));
    const bool confirmed = co_await whileAlive(
        &ws, pages->confirm(question, QString(), t.ui(QStringLiteral("delete")), t.ui(QStringLiteral("cancel"))));
    if (!confirmed)
        co_return;
    // Taps still queued would otherwise land after the removal and stay.
    const bool drained = co_await ws.drainForClose();
    // False too when the workspace went meanwhile.
    if (!drained)
        co_return;
    // The table is read inside the operation, after the drain, not when the question was asked.
    co_await ws.run([this] { return _removeAllLines(); });
}

// Both kinds of terminal send operation "R", through different services. On entry-only terminals
// the reply brings the lines that now stand, and they are applied directly; otherwise the reply is
// not used and the ticket is read again.
QCoro::Task<> ClassicFunctionKeys::_removeAllLines()
{
    ClassicWorkspace &ws = _workspace;
    const QString table = ws.activeMesa();
    const QString position = ClassicTerminal::positionFlag(ws._terminal);
    if (ws.entryOnly()) {
        const PosTemporaryResult result = co_await whileAlive(
            &ws, PosTemporaryService::insertTemporary(QStringLiteral("R"), ws._session, table, position, 0, QString()));
        ws._applyEntryLines(table, result.lines());
        co_return;
    }
    // C++ allows no co_await inside a catch handler, so the failure is copied out and dealt with
    // below. Only a PosRequestError is held back; anything else, such as the workspace having
    // gone, leaves the method at once.
    std::exception_ptr error;
    std::optional<PosRequestError> failure;
    try {
        co_await whileAlive(&ws, PosTicketService::insertPOS(ws._session, QStringLiteral("R"), table, position, 0,
                                                             QString(), ClassicTerminal::insertVersion(ws._terminal)));
    } catch (const PosRequestError &refused) {
        error = std::current_exception();
        failure = refused;
    }
    if (failure) {
        // The reread comes before the throw, which ends the operation: the panel then shows what
        // the server holds when the message appears.
        co_await whileAlive(&ws, ws._rereadAfterUnknown(error));
        throw ClassicPosException(ClassicPosRepository::writeFailureMessage(*failure));
    }
    co_await ws.readTicket();
}

QCoro::Task<> ClassicFunctionKeys::_copy()
{
    ClassicWorkspace &ws = _workspace;
    // Draining first lets the table check below see the state that the queued taps leave behind.
    const bool drained = co_await ws.drainForClose();
    // False too when the workspace went meanwhile.
    if (!drained)
        co_return;
    const PosText t = ws.text();
    if (ws.activeMesa().isEmpty()) {
        co_await ws._notice(t.literal(QStringLiteral("Copiar documento")),
                            QStringLiteral("Selecione primeiro um talão aberto."));
        co_return;
    }
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    // The loader captures a copy of the session and not the workspace, so it can still run from
    // the page if the workspace goes.
    const GlobalData session = ws._session;
    // Named, not made inside the co_await (see ClassicWorkspace::choosePosition).
    ClassicWorkspacePages::TypesLoader loadTypes = [session] { return _loadCopyTypes(session); };
    const std::optional<CopyDocumentRequest> request =
        co_await whileAlive(&ws, pages->copyDocument(std::move(loadTypes)));
    // The page was closed without a document, so nothing is sent.
    if (!request)
        co_return;
    // Named, not made inside the co_await (see ClassicWorkspace::choosePosition).
    std::function<QCoro::Task<>()> operation = [this, copy = *request] { return _sendCopy(copy); };
    co_await ws.run(std::move(operation));
}

QCoro::Task<CopyDocumentTypes> ClassicFunctionKeys::_loadCopyTypes(GlobalData session)
{
    const RowList rows = co_await PosBvEntityService::readLookup(QStringLiteral("Lookup.DocumentType"), session, {},
                                                                 std::nullopt, ClassicPosRepository::rows);
    co_return copyDocumentTypesFromRows(rows);
}

// This request is awaited without whileAlive(), so the workspace may have gone by the time it
// returns. The pointer is therefore checked before ws is used again; when it is null the method
// ends quietly, and a failure is dropped with it.
QCoro::Task<> ClassicFunctionKeys::_sendCopy(CopyDocumentRequest request)
{
    ClassicWorkspace &ws = _workspace;
    QPointer<ClassicWorkspace> self(&ws);
    // Ticket "0" asks the server to open a new one.
    const QString ticket = ws._ticket.ticket().isEmpty() ? QStringLiteral("0") : ws._ticket.ticket();
    const PosTicketEdit edit{.documentType = request.documentType, .series = request.series, .number = request.number};
    std::exception_ptr error;
    try {
        co_await PosTicketService::editTicket(ws._session, QStringLiteral("POS.Copy"),
                                              PosService::newComId(ws._session), ws.activeMesa(), ticket, edit);
    } catch (...) {
        // Kept for after the handler, where the reread can be awaited.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        // A copy the server did not confirm may have opened a ticket.
        co_await whileAlive(&ws, ws._rereadAfterUnknown(error));
        // The original exception goes on to the caller, unless the reread itself throws first.
        std::rethrow_exception(error);
    }
    co_await ws.readTicket();
}

// Each option pairs a fixed Portuguese key with a translated label. The choice is compared with
// the keys, so the branches work in whatever language the menu is shown.
QCoro::Task<> ClassicFunctionKeys::_others()
{
    ClassicWorkspace &ws = _workspace;
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    const PosText t = ws.text();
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
    const std::optional<QString> choice = co_await whileAlive(&ws, pages->choose(title, options));
    if (!choice)
        co_return;
    if (*choice == refresh) {
        // The reread runs as a guarded operation, like the changes to the ticket.
        co_await ws.run([&ws] { return ws.readTicket(); });
    } else if (*choice == images) {
        try {
            // Clearing the images does not touch the ticket and runs outside ws.run(), so its
            // errors have to be caught and shown here.
            co_await whileAlive(&ws, ProductImageCache::shared().clearAll());
        } catch (...) {
            if (!isOwnerGone(std::current_exception()))
                ws._fail(std::current_exception());
            co_return;
        }
        // Announced only once the cache has been cleared; after a failure neither signal is sent.
        Q_EMIT ws.changed();
        Q_EMIT ws.notice(t.ui(QStringLiteral("imagesRenewed")));
    } else if (*choice == configure) {
        // The callback is optional: without one the option does nothing, and the same holds for
        // leaving below.
        if (ws._onConfigure)
            co_await ws._onConfigure();
    } else if (*choice == leave) {
        if (ws._onExit)
            ws._onExit();
    }
}

QCoro::Task<> ClassicFunctionKeys::_pendingFeature(QString title)
{
    // The key's own label is the title, shown untranslated; only the message goes through the
    // translations.
    co_await _workspace._notice(title, _workspace.text().ui(QStringLiteral("originalButtonPending")));
}
