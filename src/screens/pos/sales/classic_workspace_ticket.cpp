// The ticket read of the classic controller: the server's ticket becomes
// the panel, the totals, the ticket number, its opening time and customer.
#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_terminal.h"
#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/tickets/pos_ticket_read.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"

QCoro::Task<> ClassicWorkspace::readTicket()
{
    const QString table = activeMesa();
    if (table.isEmpty())
        co_return;
    if (entryOnly()) {
        co_await _readTemporary();
        co_return;
    }
    QPointer<ClassicWorkspace> self(this);
    const LatestRequest::Ticket read = _ticketReads.next();
    const GlobalData session = _session;
    const PosText t = text();

    const PosTicketRead ticketRead = co_await PosTicketRead::read(session, table, cardTerminal(), _companyDocumentType,
                                                                  t);
    // Checked by hand: the close and the payment step await this read and
    // take a workspace gone meanwhile as their own failure, not OwnerGone.
    if (!self)
        co_return;
    // A later read, or another table, has taken over meanwhile.
    if (!_ticketReads.isCurrent(read) || table != activeMesa())
        co_return;
    _ticket.applyRead(ticketRead, companyCountry(), QDateTime::currentDateTime());
    _ticketPanelChanged();
    Q_EMIT changed();
}

QCoro::Task<> ClassicWorkspace::_readTemporary()
{
    QPointer<ClassicWorkspace> self(this);
    const QString table = activeMesa();
    const LatestRequest::Ticket read = _ticketReads.next();
    const PosTemporaryResult result = co_await PosTemporaryService::readTemporary(
        _session, table, ClassicTerminal::positionFlag(_terminal));
    // Checked by hand: awaited by readTicket (see there).
    if (!self || !_ticketReads.isCurrent(read))
        co_return;
    _applyEntryLines(table, result.lines());
}

void ClassicWorkspace::_applyEntryLines(const QString &table, const QList<LinhaPos> &lines)
{
    if (table != activeMesa())
        return;
    _applyTemporaryLines(lines);
}

void ClassicWorkspace::_applyTemporaryLines(const QList<LinhaPos> &lines)
{
    _ticket.applyEntryLines(lines, QDateTime::currentDateTime());
    _ticketPanelChanged();
    Q_EMIT changed();
}

void ClassicWorkspace::_ticketPanelChanged()
{
    Q_EMIT ticketPanelChanged(_ticket.panel());
}

QCoro::Task<> ClassicWorkspace::_rereadAfterUnknown(const std::exception_ptr &error)
{
    if (PosRequestError::outcomeOf(error) != WriteOutcome::unknown)
        co_return;
    try {
        co_await readTicket();
    } catch (...) {
        // The write's own message says to read the ticket.
    }
}
