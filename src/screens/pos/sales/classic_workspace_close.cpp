// The close as the classic controller drives it: the payment step, then, as
// one guarded operation, the close itself (PosCloseFlow), and what the sales
// screen shows afterwards: the table as it now stands and the receipt
// preview.
#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_terminal.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "support/money_text.h"
#include "texts/ferv_text.h"


// ---- The flow -----------------------------------------------------------------

QCoro::Task<> ClassicWorkspace::_close(QString position, bool quick)
{
    // Held as a guarded pointer because the workspace can be destroyed while any co_await is
    // suspended; members are touched again only after self is checked.
    QPointer<ClassicWorkspace> self(this);
    // The scope lives until this coroutine ends, so it spans repeated payment steps and the review
    // of pending closes, not just one attempt.
    const CloseScope scope = beginClose();
    // A ticket changed during the payment step is paid again from a new
    // payment step, never closed in the old one's terms.
    bool again = co_await _closeOnce(position, quick);
    // A repeat passes false for quick, so a quick close whose ticket changed opens the payment
    // step on its second pass instead of closing silently at the new total.
    while (self && again)
        again = co_await _closeOnce(position, false);
    // A close that failed may have left one pending: settle it now.
    if (self && _status)
        co_await reviewPendingCloses();
}

// Makes one attempt and answers whether another is needed: true only when the close found the
// ticket changed and it still has lines to pay. Cancelling, a failed read and a finished close all
// give false, which ends the loop in _close.
QCoro::Task<bool> ClassicWorkspace::_closeOnce(QString position, bool quick)
{
    QPointer<ClassicWorkspace> self(this);
    const bool drained = co_await drainForClose();
    if (!self || !drained)
        co_return false;
    // Entry-only terminals have no payment: the normal close commits the entry through
    // _finishEntry, and a quick close does nothing.
    if (entryOnly()) {
        if (!quick)
            co_await _finishEntry();
        co_return false;
    }
    // The ticket is read again before its total is offered for payment, so the checks and the
    // snapshot below rest on fresh data.
    const bool read = co_await run([this] { return readTicket(); });
    if (!self || !read)
        co_return false;
    const PosText t = text();
    // The total is an optional, so this refuses a missing total; a total of 0 cents is present and
    // goes on to the payment step.
    if (_ticket.ticket().isEmpty() || !_ticket.hasPanelLines() || !_ticket.totalCents()) {
        co_await _notice(t.ui(QStringLiteral("document")), t.ui(QStringLiteral("selectTicketWithItems")));
        co_return false;
    }
    // Taken before the payment step opens, and handed to PosCloseFlow by _closeSetup as the state
    // the payment was agreed on. Discounts and joins made during the step renew it in
    // _ticketStateAfter; without that they would count as outside changes.
    _paymentTicketSnapshot = ticketSnapshot();
    std::optional<ClassicPaymentRequest> request;
    if (!quick) {
        // The local copy shares ownership, so the pages outlive the wait even if the workspace
        // goes away meanwhile.
        const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
        ClassicPaymentInput input = _paymentInput(position);
        request = co_await pages->pay(std::move(input));
        if (!self || !request)
            co_return false;
    }
    // The operation given to run returns no value, so _closeTicket reports through this flag. It
    // is shared so that it stays valid for whichever side finishes last.
    auto changed = std::make_shared<bool>(false);
    // The operation is made before the co_await: g++ 12 destroys the
    // captures of a lambda made inside a co_await expression while the
    // coroutine it started still uses them.
    std::shared_ptr<const ClassicPaymentRequest> shared;
    if (request)
        shared = std::make_shared<const ClassicPaymentRequest>(*request);
    std::function<QCoro::Task<>()> closeItself = [this, shared, changed] { return _closeTicket(shared, changed); };
    co_await run(std::move(closeItself));
    if (!self)
        co_return false;
    // A ticket that changed by losing its lines or its number is not retried, as there is nothing
    // left to pay.
    co_return *changed && !_ticket.ticket().isEmpty() && _ticket.hasPanelLines();
}

// Gathers plain values plus callbacks for the payment step. The callbacks capture the guarded
// pointer rather than this, since the step may still call them after the workspace is gone.
ClassicPaymentInput ClassicWorkspace::_paymentInput(const QString &position)
{
    QPointer<ClassicWorkspace> self(this);
    ClassicPaymentInput input;
    input.session = _session;
    input.ticket = _ticket.ticket();
    input.totalCents = _ticket.totalCents().value_or(0);
    input.lines = _ticket.lines();
    input.position = position;
    input.positionLabel = positionKind();
    input.documentType = _companyDocumentType;
    const std::optional<PosEntitySearchResult> &customer = _ticket.customer();
    input.taxId = _ticket.vat();
    input.customerName = customer ? customer->name : QString();
    input.customerEmail = customer ? customer->email : QString();
    input.customerCode = customer ? customer->entityCode : QString();
    input.customerChosen = customer.has_value();
    input.seller = _session.vendedor();
    input.warehouse = _session.iMerla();
    input.tableZero = mesaZero();
    input.user = _session.utilizador();
    input.country = companyCountry();
    input.onDiscount = [self](qint64 percentScaled, qint64 amountCents) {
        return _discountTicket(self, percentScaled, amountCents);
    };
    input.findCustomerByTaxId = [self](QString taxId) { return _customerByTaxId(self, std::move(taxId)); };
    // On other terminals the callback stays empty, so the payment step has no join operation to
    // call.
    if (_terminal == PosTerminal::restaurante || _terminal == PosTerminal::restaurante2)
        input.onJoinTables = [self](QStringList tickets) { return _joinTickets(self, std::move(tickets)); };
    return input;
}

// Runs inside the guarded operation started by _closeOnce. Apart from PosCloseAbandoned,
// exceptions pass through to run, and the changed flag then stays false, so a failure never
// triggers a repeat.
QCoro::Task<> ClassicWorkspace::_closeTicket(std::shared_ptr<const ClassicPaymentRequest> request,
                                             std::shared_ptr<bool> changed)
{
    QPointer<ClassicWorkspace> self(this);
    std::optional<ClassicPaymentRequest> paid;
    if (request)
        paid = *request;

    PosCloseResult result;
    // _ticketForClose throws PosCloseAbandoned once the workspace is gone; there is no screen left
    // to update, so the operation ends quietly.
    try {
        result = co_await PosCloseFlow::run(_closeSetup(), std::move(paid));
    } catch (const PosCloseAbandoned &) {
        co_return;
    }
    if (!self)
        co_return;
    // Handled first because nothing was closed on this path: the panel keeps its ticket and no
    // receipt is previewed. The flag sends _closeOnce back for a new payment.
    if (result.changed) {
        *changed = true;
        const QStringList newTotal{MoneyText::formatCents(result.ticket.totalCents.value_or(0))};
        Q_EMIT notice(FervText::format(PosCloseFlow::ticketChangedText(), newTotal));
        co_return;
    }
    // Any other table value leaves the panel as it stands.
    if (result.table == PosCloseTable::readAgain) {
        co_await readTicket();
        if (!self)
            co_return;
    } else if (result.table == PosCloseTable::cleared) {
        _clearTicketAfterClose();
    }
    if (result.notice)
        Q_EMIT notice(*result.notice);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    co_await pages->previewReceipt(*result.receipt, _session);
}

// Built outside the coroutine: g++ 12 mishandles large braced initialisers
// inside them.
PosCloseSetup ClassicWorkspace::_closeSetup()
{
    QPointer<ClassicWorkspace> self(this);
    return PosCloseSetup{.session = _session,
                         .text = text(),
                         .companyDocumentType = _companyDocumentType,
                         .table = activeMesa(),
                         .position = ClassicTerminal::positionFlag(_terminal),
                         .country = companyCountry(),
                         .paymentSnapshot = _paymentTicketSnapshot,
                         .readTicket = [self] { return _ticketForClose(self); },
                         .alive = [self] { return !self.isNull(); }};
}

// Gives the flow a fresh reading of the ticket. Throwing when the workspace is gone keeps the flow
// from taking an empty ticket for a real one.
QCoro::Task<PosCloseTicket> ClassicWorkspace::_ticketForClose(QPointer<ClassicWorkspace> self)
{
    if (!self)
        throw PosCloseAbandoned();
    co_await self->readTicket();
    if (!self)
        throw PosCloseAbandoned();
    co_return self->_closeTicketState();
}

// Copies everything without suspending, so the snapshot belongs to the same reading as the lines
// and totals.
PosCloseTicket ClassicWorkspace::_closeTicketState() const
{
    PosCloseTicket ticket;
    ticket.ticket = _ticket.ticket();
    ticket.lines = _ticket.lines();
    ticket.subtotalCents = _ticket.subtotalCents();
    ticket.taxCents = _ticket.taxCents();
    ticket.totalCents = _ticket.totalCents();
    ticket.customer = _ticket.customer();
    ticket.vat = _ticket.vat();
    ticket.ticketEntity = _ticket.ticketEntity();
    ticket.ticketVat = _ticket.ticketVat();
    ticket.snapshot = ticketSnapshot();
    return ticket;
}

// The state is cleared before the signal, so listeners that read the ticket find it already empty.
void ClassicWorkspace::_clearTicketAfterClose()
{
    _ticket.clearAfterClose();
    _ticketPanelChanged();
    Q_EMIT changed();
}

// ---- Operations of the payment step --------------------------------------------

QCoro::Task<ClassicTicketState> ClassicWorkspace::_ticketStateAfter(QPointer<ClassicWorkspace> self, QString ticket,
                                                                    QString changedText)
{
    if (!self)
        throw ClassicPosException(changedText);
    co_await self->readTicket();
    // After the edit the same ticket must still be open with a known total; if another number is
    // now selected, the payment step gets an exception instead of a stranger's total.
    if (!self || self->_ticket.ticket() != ticket || !self->_ticket.totalCents())
        throw ClassicPosException(changedText);
    // A change made from the payment step is no change made elsewhere.
    self->_paymentTicketSnapshot = self->ticketSnapshot();
    ClassicTicketState state;
    state.totalCents = *self->_ticket.totalCents();
    state.lines = self->_ticket.lines();
    co_return state;
}

QCoro::Task<ClassicTicketState> ClassicWorkspace::_discountTicket(QPointer<ClassicWorkspace> self, qint64 percentScaled,
                                                                  qint64 amountCents)
{
    const QString changedText = QStringLiteral("O talão mudou durante o desconto.");
    if (!self)
        throw ClassicPosException(changedText);
    // Number and session are copied before the first wait: the number is compared after the
    // reread, and neither depends on the workspace surviving the request.
    const QString ticket = self->_ticket.ticket();
    const GlobalData session = self->_session;
    PosTicketEdit edit;
    edit.percentScaled = percentScaled;
    edit.discountCents = amountCents;
    co_await PosTicketService::editTicket(session, QStringLiteral("POS.Discount"), PosService::newComId(session),
                                    self->activeMesa(), ticket, edit);
    ClassicTicketState state = co_await _ticketStateAfter(self, ticket, changedText);
    co_return state;
}

QCoro::Task<ClassicTicketState> ClassicWorkspace::_joinTickets(QPointer<ClassicWorkspace> self, QStringList tickets)
{
    const QString changedText = QStringLiteral("POS.JoinTables: ticket changed");
    if (!self)
        throw ClassicPosException(changedText);
    const QString ticket = self->_ticket.ticket();
    const GlobalData session = self->_session;
    // The open ticket must keep its number through the join, or _ticketStateAfter throws.
    co_await PosTicketService::joinTables(session, PosService::newComId(session), ticket, tickets);
    ClassicTicketState state = co_await _ticketStateAfter(self, ticket, changedText);
    co_return state;
}

// An empty result covers a vanished workspace, no named match and a failed lookup alike, because
// _findEntityByVat swallows errors. The ticket's own customer is left unchanged.
QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWorkspace::_customerByTaxId(QPointer<ClassicWorkspace> self,
                                                                                     QString taxId)
{
    if (!self)
        co_return std::nullopt;
    std::optional<PosEntitySearchResult> found = co_await self->_findEntityByVat(std::move(taxId));
    co_return found;
}
