/*
 * Drives a ticket from the sales panel through payment to the receipt. close repeats _closeOnce
 * for as long as the ticket turns out to have changed; each round reads the ticket, opens the
 * payment step unless the close is quick, and runs the close flow as an operation of the
 * workspace. _paymentTicketSnapshot links the parts: it records the ticket the payment refers to,
 * goes to the close flow, and is renewed after a discount or join made from the payment step. The
 * callbacks handed out hold a guarded pointer to the workspace, because it can disappear during
 * any wait.
 */
#include "screens/pos/sales/classic_close_drive.h"

#include "pos/models/classic_terminal.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_service.h"
#include "screens/pos/payment/classic_payment_controller.h"
#include "screens/pos/sales/classic_entry_finish.h"
#include "screens/pos/sales/classic_ticket_customer.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "support/guarded_operation.h"
#include "support/money_text.h"
#include "texts/ferv_text.h"

// ---- The flow -----------------------------------------------------------------

QCoro::Task<> ClassicCloseDrive::close(QString position, bool quick)
{
    QPointer<ClassicWorkspace> self(&_workspace);
    // The scope is held until this coroutine ends, so it covers the repeated rounds and the final
    // look at pending closes as well.
    const ClassicWorkspace::CloseScope scope = _workspace.beginClose();
    // A ticket changed during the payment step is paid again from a new
    // payment step, never closed in the old one's terms.
    bool again = co_await _closeOnce(position, quick);
    // Further rounds are never quick, even if the first one was, so the changed total goes through
    // the payment step. self is tested before each round because the workspace may have gone
    // during the last one.
    while (self && again)
        again = co_await _closeOnce(position, false);
    // A close that failed may have left one pending: settle it now.
    if (self && _workspace._status)
        co_await _workspace.reviewPendingCloses();
}

// Makes one attempt and returns true only if the ticket changed during the close and still has
// something to pay. A cancelled payment, a failure, an empty ticket and a finished close all
// return false, which ends the loop in close.
QCoro::Task<bool> ClassicCloseDrive::_closeOnce(QString position, bool quick)
{
    ClassicWorkspace &ws = _workspace;
    const bool drained = co_await ws.drainForClose();
    // False too when the workspace went meanwhile.
    if (!drained)
        co_return false;
    // A workspace that only takes entries does not reach the payment step. It finishes the entry
    // instead, and a quick close does nothing there.
    if (ws.entryOnly()) {
        if (!quick)
            co_await ws._entryFinish->finish();
        co_return false;
    }
    // The ticket is read again first, so that the tests below and the payment step work on its
    // present lines and total.
    const bool read = co_await ws.run([&ws] { return ws.readTicket(); });
    if (!read)
        co_return false;
    const PosText t = ws.text();
    // The last test asks whether a total is known, not whether it is above zero: a ticket with
    // lines and a total of 0 goes on.
    if (ws._ticket.ticket().isEmpty() || !ws._ticket.hasPanelLines() || !ws._ticket.totalCents()) {
        co_await ws._notice(t.ui(QStringLiteral("document")), t.ui(QStringLiteral("selectTicketWithItems")));
        co_return false;
    }
    // Taken before the payment step opens, so that a change made while the user is paying can be
    // told from the state shown to them.
    _paymentTicketSnapshot = ws.ticketSnapshot();
    std::optional<ClassicPaymentRequest> request;
    if (!quick) {
        // The local copy of the shared pointer keeps the pages alive during the wait, even if the
        // workspace lets go of them.
        const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
        ClassicPaymentInput input = _paymentInput(position);
        request = co_await whileAlive(&ws, pages->pay(std::move(input)));
        if (!request)
            co_return false;
    }
    // The flag is shared because the close runs as a separate operation that returns no value; it
    // is read once ws.run has completed.
    auto changed = std::make_shared<bool>(false);
    // The operation is made before the co_await: g++ 12 destroys the
    // captures of a lambda made inside a co_await expression while the
    // coroutine it started still uses them.
    std::shared_ptr<const ClassicPaymentRequest> shared;
    if (request)
        shared = std::make_shared<const ClassicPaymentRequest>(*request);
    std::function<QCoro::Task<>()> closeItself = [this, shared, changed] { return _closeTicket(shared, changed); };
    const bool closed = co_await ws.run(std::move(closeItself));
    if (!closed)
        co_return false;
    // A changed ticket that has meanwhile become empty is not tried again, as there is nothing
    // left to pay.
    co_return *changed && !ws._ticket.ticket().isEmpty() && ws._ticket.hasPanelLines();
}

// Gathers what the payment step needs. The callbacks capture the guarded pointer and not this
// drive, so calling one after the workspace has gone is handled inside the function it leads to.
ClassicPaymentInput ClassicCloseDrive::_paymentInput(const QString &position)
{
    const ClassicWorkspace &ws = _workspace;
    QPointer<ClassicWorkspace> self(&_workspace);
    ClassicPaymentInput input;
    input.session = ws._session;
    input.ticket = ws._ticket.ticket();
    // _closeOnce has already turned away a ticket without a total, so the fallback of 0 does not
    // come into play on that path.
    input.totalCents = ws._ticket.totalCents().value_or(0);
    input.lines = ws._ticket.lines();
    input.position = position;
    input.positionLabel = ws.positionKind();
    input.documentType = ws._companyDocumentType;
    const std::optional<PosEntitySearchResult> &customer = ws._ticket.customer();
    input.taxId = ws._ticket.vat();
    // Without a customer the name, email and code stay empty. customerChosen tells this case from
    // a chosen customer whose fields are empty. The tax number comes from the ticket and does not
    // depend on a customer.
    input.customerName = customer ? customer->name : QString();
    input.customerEmail = customer ? customer->email : QString();
    input.customerCode = customer ? customer->entityCode : QString();
    input.customerChosen = customer.has_value();
    input.seller = ws._session.vendedor();
    input.warehouse = ws._session.iMerla();
    input.tableZero = ws.mesaZero();
    input.brand = ws.brand();
    input.user = ws._session.utilizador();
    input.country = ws.companyCountry();
    input.onDiscount = [self](qint64 percentScaled, qint64 amountCents) {
        return _discountTicket(self, percentScaled, amountCents);
    };
    input.findCustomerByTaxId = [self](QString taxId) { return _customerByTaxId(self, std::move(taxId)); };
    // Joining tables is offered only on the two restaurant terminals. On the others the callback
    // stays unset.
    if (ws._terminal == PosTerminal::restaurante || ws._terminal == PosTerminal::restaurante2)
        input.onJoinTables = [self](QStringList tickets) { return _joinTickets(self, std::move(tickets)); };
    return input;
}

// A guarded operation of the workspace: a workspace gone meanwhile ends it
// quietly.
QCoro::Task<> ClassicCloseDrive::_closeTicket(std::shared_ptr<const ClassicPaymentRequest> request,
                                              std::shared_ptr<bool> changed)
{
    ClassicWorkspace &ws = _workspace;
    // Stays empty for a quick close, which brings no payment request.
    std::optional<ClassicPaymentRequest> paid;
    if (request)
        paid = *request;

    PosCloseResult result;
    try {
        result = co_await whileAlive(&ws, PosCloseFlow::run(_closeSetup(), std::move(paid)));
    } catch (const PosCloseAbandoned &) {
        // _ticketForClose throws this when the workspace has gone, so nothing of the workspace may
        // be touched here.
        co_return;
    }
    // The user is told the new total and the flag asks _closeOnce for another round. Returning
    // here skips the table and receipt steps, which belong to a completed close.
    if (result.changed) {
        *changed = true;
        const QStringList newTotal{MoneyText::formatCents(result.ticket.totalCents.value_or(0))};
        Q_EMIT ws.notice(FervText::format(PosCloseFlow::ticketChangedText(), newTotal));
        co_return;
    }
    // Depending on the result, the ticket is read again or emptied locally. Any other value leaves
    // the panel as it is.
    if (result.table == PosCloseTable::readAgain)
        co_await whileAlive(&ws, ws.readTicket());
    else if (result.table == PosCloseTable::cleared)
        _clearTicketAfterClose();
    if (result.notice)
        Q_EMIT ws.notice(*result.notice);
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    // Reached only when the result is not marked as changed; such a result must carry a receipt.
    co_await pages->previewReceipt(*result.receipt, ws._session);
}

// Built outside the coroutine: g++ 12 mishandles large braced initialisers
// inside them.
PosCloseSetup ClassicCloseDrive::_closeSetup()
{
    const ClassicWorkspace &ws = _workspace;
    QPointer<ClassicWorkspace> self(&_workspace);
    // Designated initialisers have to follow the order in which PosCloseSetup declares its
    // members, so a new entry must go in at its declared place.
    return PosCloseSetup{.session = ws._session,
                         .text = ws.text(),
                         .companyDocumentType = ws._companyDocumentType,
                         .table = ws.activeMesa(),
                         .position = ClassicTerminal::positionFlag(ws._terminal),
                         .country = ws.companyCountry(),
                         .paymentSnapshot = _paymentTicketSnapshot,
                         .readTicket = [self] { return _ticketForClose(self); },
                         .alive = [self] { return !self.isNull(); }};
}

// Reads the ticket afresh for the close flow. The guarded pointer is passed by value so that the
// coroutine holds its own copy, and it is tested both before and after the wait.
QCoro::Task<PosCloseTicket> ClassicCloseDrive::_ticketForClose(QPointer<ClassicWorkspace> self)
{
    if (!self)
        throw PosCloseAbandoned();
    co_await self->readTicket();
    // Checked by hand: the close flow ends on PosCloseAbandoned.
    if (!self)
        throw PosCloseAbandoned();
    co_return self->_closeDrive->_closeTicketState();
}

// There is no wait between the copies, so the lines, totals and snapshot all describe the same
// state of the ticket.
PosCloseTicket ClassicCloseDrive::_closeTicketState() const
{
    const PosTicketSession &session = _workspace._ticket;
    PosCloseTicket ticket;
    ticket.ticket = session.ticket();
    ticket.lines = session.lines();
    ticket.subtotalCents = session.subtotalCents();
    ticket.taxCents = session.taxCents();
    ticket.totalCents = session.totalCents();
    ticket.customer = session.customer();
    ticket.vat = session.vat();
    ticket.ticketEntity = session.ticketEntity();
    ticket.ticketVat = session.ticketVat();
    ticket.snapshot = _workspace.ticketSnapshot();
    return ticket;
}

// The ticket is emptied first, so the panel and whoever listens to changed already find it
// cleared.
void ClassicCloseDrive::_clearTicketAfterClose()
{
    _workspace._ticket.clearAfterClose();
    _workspace._ticketPanelChanged();
    Q_EMIT _workspace.changed();
}

// ---- Operations of the payment step --------------------------------------------

QCoro::Task<ClassicTicketState> ClassicCloseDrive::_ticketStateAfter(QPointer<ClassicWorkspace> self, QString ticket,
                                                                     QString changedText)
{
    // Reads the ticket again after a change made from the payment step and returns its new total
    // and lines. The ticket must still be the one named by the caller and must have a total;
    // otherwise the caller's text is thrown as a ClassicPosException.
    if (!self)
        throw ClassicPosException(changedText);
    co_await self->readTicket();
    // Checked by hand: the payment step says a workspace gone as a ticket
    // changed, the text it shows for this failure.
    if (!self || self->_ticket.ticket() != ticket || !self->_ticket.totalCents())
        throw ClassicPosException(changedText);
    // A change made from the payment step is no change made elsewhere.
    self->_closeDrive->_paymentTicketSnapshot = self->ticketSnapshot();
    ClassicTicketState state;
    // The test above has made sure that a total is present.
    state.totalCents = *self->_ticket.totalCents();
    state.lines = self->_ticket.lines();
    co_return state;
}

QCoro::Task<ClassicTicketState> ClassicCloseDrive::_discountTicket(QPointer<ClassicWorkspace> self,
                                                                   qint64 percentScaled, qint64 amountCents)
{
    const QString changedText = QStringLiteral("O talão mudou durante o desconto.");
    if (!self)
        throw ClassicPosException(changedText);
    // The ticket and session are copied before the first wait. The ticket is needed afterwards to
    // check that the panel still shows the same one.
    const QString ticket = self->_ticket.ticket();
    const GlobalData session = self->_session;
    PosTicketEdit edit;
    edit.percentScaled = percentScaled;
    edit.discountCents = amountCents;
    // The discount is sent first and the ticket read afterwards, so the new total comes from that
    // reading and is not worked out here.
    co_await PosTicketService::editTicket(session, QStringLiteral("POS.Discount"), PosService::newComId(session),
                                          self->activeMesa(), ticket, edit);
    ClassicTicketState state = co_await _ticketStateAfter(self, ticket, changedText);
    co_return state;
}

// Follows the same path as a discount: send the change, read the ticket again and renew the
// snapshot. The ticket on the panel must still be the same one after the join.
QCoro::Task<ClassicTicketState> ClassicCloseDrive::_joinTickets(QPointer<ClassicWorkspace> self, QStringList tickets)
{
    const QString changedText = QStringLiteral("POS.JoinTables: ticket changed");
    if (!self)
        throw ClassicPosException(changedText);
    const QString ticket = self->_ticket.ticket();
    const GlobalData session = self->_session;
    co_await PosTicketService::joinTables(session, PosService::newComId(session), ticket, tickets);
    ClassicTicketState state = co_await _ticketStateAfter(self, ticket, changedText);
    co_return state;
}

// A workspace that has gone gives no customer here instead of an exception, unlike the discount
// and the join. The lookup leaves the payment snapshot alone.
QCoro::Task<std::optional<PosEntitySearchResult>> ClassicCloseDrive::_customerByTaxId(QPointer<ClassicWorkspace> self,
                                                                                      QString taxId)
{
    if (!self)
        co_return std::nullopt;
    std::optional<PosEntitySearchResult> found = co_await self->_customer->findByTaxId(std::move(taxId));
    co_return found;
}
