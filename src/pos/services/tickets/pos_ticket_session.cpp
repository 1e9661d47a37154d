/*
 * Holds the state of the ticket on the sales screen and decides what survives when that ticket
 * changes. Data comes in through applyRead for a server read or applyEntryLines for a temporary
 * entry, and both end in _setPanel, which replaces the displayed lines and totals together. The
 * stored lines and the panel must change in the same call, because snapshot combines the lines of
 * one with the total of the other.
 */
#include "pos/services/tickets/pos_ticket_session.h"

#include "pos/models/pos_pedido_utils.h"
#include "pos/services/tickets/classic_ticket_reading.h"
#include "pos/services/tickets/pos_ticket_read.h"
#include "services/documents/customer_document_policy.h"
#include "support/money_text.h"

void PosTicketSession::switchTable(const QString &table)
{
    _table = table;
    _customer.reset();
    _vat.clear();
    _lines.clear();
    _ticket.clear();
    _lineMode = QStringLiteral("I");
    // The panel must not show the previous table's lines under the new one.
    _setPanel({}, 0, 0, 0);
    _openedAt.reset();
}

void PosTicketSession::setCustomer(std::optional<PosEntitySearchResult> customer, const QString &vat)
{
    _customer = std::move(customer);
    _vat = vat;
}

void PosTicketSession::applyRead(const PosTicketRead &read, const QString &country, const QDateTime &now)
{
    const ClassicTicketReading::Lines &lines = read.lines;
    QList<ClassicTicketLine> panel = classicTicketLines(lines.lines);
    // With "41" held and "42" read, the customer goes. With no ticket held, as after switchTable,
    // nothing is forgotten, so a customer chosen before the first read survives it.
    if (!_ticket.isEmpty() && _ticket != lines.ticket) {
        _customer.reset();
        _vat.clear();
    }
    // Must follow the reset above: _applyCustomer keeps a chosen customer when the ticket names
    // none, and would otherwise carry the one of ticket 41 over to 42.
    _applyCustomer(read.ticketRow, read.lineRows, country);
    _lines = lines.lines;
    _ticket = lines.ticket;
    if (panel.isEmpty())
        _openedAt.reset();
    else if (read.opened)
        _openedAt = read.opened;
    else if (!_openedAt)
        _openedAt = now;
    _setPanel(std::move(panel), lines.subtotalCents, lines.taxCents, lines.totalCents);
}

void PosTicketSession::applyEntryLines(const QList<LinhaPos> &lines, const QDateTime &now)
{
    _lines = ordenarLinhasPorNumero(lines);
    QList<ClassicTicketLine> panel = classicTicketLines(_lines);
    // Summed in whole cents, so nothing is lost to rounding: lines of 2.50 and 1.25 give 375.
    qint64 total = 0;
    for (const LinhaPos &line : std::as_const(_lines))
        total += MoneyText::readCentsOr0(line.Valor_Linha_Total);
    if (panel.isEmpty())
        _openedAt.reset();
    else if (!_openedAt)
        _openedAt = now;
    _setPanel(std::move(panel), std::nullopt, std::nullopt, total);
}

// Table and line mode are left as they are, unlike in switchTable.
void PosTicketSession::clearAfterClose()
{
    _lines.clear();
    _ticket.clear();
    _customer.reset();
    _vat.clear();
    _openedAt.reset();
    _setPanel({}, 0, 0, 0);
}

void PosTicketSession::clearAfterEntry()
{
    _lines.clear();
    _ticket.clear();
    _lineMode = QStringLiteral("I");
    _openedAt.reset();
    _setPanel({}, std::nullopt, std::nullopt, 0);
}

QString PosTicketSession::snapshot(const QString &activeTable) const
{
    return PosTicketRead::snapshot(activeTable, _ticket, _panel.totalCents, _lines);
}

void PosTicketSession::_setPanel(QList<ClassicTicketLine> lines, std::optional<qint64> subtotal,
                                 std::optional<qint64> tax, std::optional<qint64> total)
{
    _panel = ClassicTicketPanelData{
        .lines = std::move(lines), .subtotalCents = subtotal, .taxCents = tax, .totalCents = total};
}

void PosTicketSession::_applyCustomer(const std::optional<Row> &ticketRow, const RowList &lineRows,
                                      const QString &country)
{
    const ClassicTicketReading::Customer found = ClassicTicketReading::customerFromRows(ticketRow, lineRows, _customer,
                                                                                        country);
    // Both fields record what the ticket says before the early return below, so they are current
    // even when the chosen customer stays.
    const QString customerCode = CustomerDocumentPolicy::ticketEntity(found.customerCode);
    _ticketEntity = customerCode;
    _ticketVat = found.taxId;
    // A customer chosen on this terminal stays while the ticket names none.
    const bool chosenHere = _customer && !_customer->entityCode.trimmed().isEmpty();
    const QString ticketEntity = customerCode.trimmed();
    // With "152" chosen here and "0" on the ticket, both _customer and _vat stay untouched.
    if (chosenHere && (ticketEntity.isEmpty() || ticketEntity == u"0" || ticketEntity == u"99999990"))
        return;
    _vat = found.taxId;
    // Either a code or a name is enough to make a customer; with neither, the customer is cleared
    // although _vat has already taken the ticket's tax number.
    if (!customerCode.isEmpty() || !found.name.isEmpty()) {
        _customer = PosEntitySearchResult{.entityCode = customerCode,
                                          .name = found.name.isEmpty() ? QStringLiteral("Consumidor final")
                                                                       : found.name,
                                          .taxId = found.taxId,
                                          .email = found.email};
    } else {
        _customer.reset();
    }
}
