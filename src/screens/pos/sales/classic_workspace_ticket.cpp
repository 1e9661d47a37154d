// The ticket read of the classic controller: the server's ticket becomes
// the panel, the totals, the ticket number, its opening time and customer.
#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_terminal.h"
#include "pos/models/pos_pedido_utils.h"
#include "pos/services/tickets/classic_ticket_reading.h"
#include "pos/services/tickets/pos_ticket_read.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/device/pos_temporary_service.h"
#include "services/customer_document_policy.h"
#include "support/money_text.h"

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

    PosTicketRead ticketRead = co_await PosTicketRead::read(session, table, cardTerminal(), _companyDocumentType, t);
    if (!self)
        co_return;
    QList<LinhaPos> sorted = std::move(ticketRead.lines.lines);
    QList<ClassicTicketLine> panel = classicTicketLines(sorted);
    const ClassicTicketReading::Lines &lines = ticketRead.lines;
    const std::optional<QDateTime> &opened = ticketRead.opened;

    // A later read, or another table, has taken over meanwhile.
    if (!_ticketReads.isCurrent(read) || table != activeMesa())
        co_return;
    if (!_talao.isEmpty() && _talao != lines.ticket) {
        _entity.reset();
        _vat.clear();
    }
    _applyTicketCustomer(ticketRead.ticketRow, ticketRead.lineRows);
    _linhas = std::move(sorted);
    _talao = lines.ticket;
    if (panel.isEmpty())
        _ticketOpenedAt.reset();
    else if (opened)
        _ticketOpenedAt = opened;
    else if (!_ticketOpenedAt)
        _ticketOpenedAt = QDateTime::currentDateTime();
    _updateTicketPanel(std::move(panel), lines.subtotalCents, lines.taxCents, lines.totalCents);
    Q_EMIT changed();
}

QCoro::Task<> ClassicWorkspace::_readTemporary()
{
    QPointer<ClassicWorkspace> self(this);
    const QString table = activeMesa();
    const LatestRequest::Ticket read = _ticketReads.next();
    const PosTemporaryResult result = co_await PosTemporaryService::readTemporary(
        _session, table, ClassicTerminal::positionFlag(_terminal));
    if (!self || !_ticketReads.isCurrent(read))
        co_return;
    _applyTemporaryResult(result, table);
}

void ClassicWorkspace::_applyTemporaryResult(const PosTemporaryResult &result, const QString &table)
{
    if (table != activeMesa())
        return;
    _applyTemporaryLines(result.lines());
}

void ClassicWorkspace::_applyTemporaryLines(const QList<LinhaPos> &lines)
{
    _linhas = ordenarLinhasPorNumero(lines);
    QList<ClassicTicketLine> panel = classicTicketLines(_linhas);
    qint64 total = 0;
    for (const LinhaPos &line : _linhas)
        total += MoneyText::readCentsOr0(line.Valor_Linha_Total);
    if (panel.isEmpty())
        _ticketOpenedAt.reset();
    else if (!_ticketOpenedAt)
        _ticketOpenedAt = QDateTime::currentDateTime();
    _updateTicketPanel(std::move(panel), std::nullopt, std::nullopt, total);
    Q_EMIT changed();
}

void ClassicWorkspace::_applyTicketCustomer(const std::optional<Row> &ticketRow, const RowList &lineRows)
{
    const ClassicTicketReading::Customer found = ClassicTicketReading::customerFromRows(ticketRow, lineRows, _entity,
                                                                                        companyCountry());
    const QString entity = CustomerDocumentPolicy::ticketEntity(found.entity);
    _ticketEntity = entity;
    _ticketVat = found.taxId;
    // A customer chosen on this terminal stays while the ticket names none.
    const bool chosenHere = _entity && !_entity->entityCode.trimmed().isEmpty();
    const QString ticketEntity = entity.trimmed();
    if (chosenHere && (ticketEntity.isEmpty() || ticketEntity == u"0" || ticketEntity == u"99999990"))
        return;
    _vat = found.taxId;
    if (!entity.isEmpty() || !found.name.isEmpty()) {
        _entity = PosEntitySearchResult{.entityCode = entity,
                                        .name = found.name.isEmpty() ? QStringLiteral("Consumidor final") : found.name,
                                        .taxId = found.taxId,
                                        .email = found.email};
    } else {
        _entity.reset();
    }
}

void ClassicWorkspace::_updateTicketPanel(QList<ClassicTicketLine> lines, std::optional<qint64> subtotal,
                                          std::optional<qint64> tax, std::optional<qint64> total)
{
    _lines = lines;
    _subtotal = subtotal;
    _tax = tax;
    _total = total;
    _ticketPanel = ClassicTicketPanelData{
        .lines = std::move(lines), .subtotalCents = subtotal, .taxCents = tax, .totalCents = total};
    Q_EMIT ticketPanelChanged(_ticketPanel);
}
