#pragma once

#include "pos/models/classic_ticket_panel.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_entity_search_result.h"
#include "models/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct PosTicketRead;

// The ticket the sales screen works on: the table or command card typed or
// chosen, the ticket the server holds there, its lines and totals, its
// customer and tax number, when it was opened, and the line mode of the
// next tap. The server's reads replace it; it never contacts the server.
class PosTicketSession {
public:
    // The table or card as chosen, untrimmed ("" when none).
    const QString &table() const { return _table; }
    // The table or card, keeping the ticket (a card typed before its first
    // read, a table set at start).
    void setTable(const QString &table) { _table = table; }
    // Another table or card: its ticket is still to be read, so the lines,
    // customer, tax number, opening time and line mode of the previous one
    // go, and the panel is empty with zero totals.
    void switchTable(const QString &table);

    const QString &ticket() const { return _ticket; }
    // The lines as read, in display order.
    const QList<LinhaPos> &lines() const { return _lines; }
    const ClassicTicketPanelData &panel() const { return _panel; }
    std::optional<qint64> subtotalCents() const { return _panel.subtotalCents; }
    std::optional<qint64> taxCents() const { return _panel.taxCents; }
    std::optional<qint64> totalCents() const { return _panel.totalCents; }
    bool hasPanelLines() const { return !_panel.lines.isEmpty(); }
    const std::optional<QDateTime> &openedAt() const { return _openedAt; }

    // The customer chosen or read, and the tax number of the ticket.
    const std::optional<PosEntitySearchResult> &customer() const { return _customer; }
    const QString &vat() const { return _vat; }
    void setCustomer(std::optional<PosEntitySearchResult> customer, const QString &vat);
    // Where the last read found the ticket's customer data.
    const QString &ticketEntity() const { return _ticketEntity; }
    const QString &ticketVat() const { return _ticketVat; }

    // "I" inserts, "E" removes; back to "I" after each tap.
    const QString &lineMode() const { return _lineMode; }
    void setLineMode(const QString &mode) { _lineMode = mode; }

    // A read of the server's ticket. Another ticket than the one held
    // forgets the customer first; the ticket's own customer then replaces
    // it, except that a customer chosen here stays while the ticket names
    // none (no code, "0" or the final consumer's). The opening time is the
    // read's, else the one held, else `now`; none for an empty ticket.
    void applyRead(const PosTicketRead &read, const QString &country, const QDateTime &now);
    // The lines of a temporary entry (entry-only terminals): total only,
    // no subtotal or tax.
    void applyEntryLines(const QList<LinhaPos> &lines, const QDateTime &now);
    // The ticket is closed: nothing of it is left, totals zero.
    void clearAfterClose();
    // The entry is committed: its lines and ticket go, the customer stays
    // for the next one; the total is zero and the rest unknown.
    void clearAfterEntry();

    // The ticket as a close compares it (PosTicketRead::snapshot) under
    // the active table.
    QString snapshot(const QString &activeTable) const;

private:
    void _setPanel(QList<ClassicTicketLine> lines, std::optional<qint64> subtotal, std::optional<qint64> tax,
                   std::optional<qint64> total);
    void _applyCustomer(const std::optional<Row> &ticketRow, const RowList &lineRows, const QString &country);

    QString _table;
    QString _ticket;
    QList<LinhaPos> _lines;
    ClassicTicketPanelData _panel;
    std::optional<QDateTime> _openedAt;
    std::optional<PosEntitySearchResult> _customer;
    QString _vat;
    QString _ticketEntity;
    QString _ticketVat;
    QString _lineMode = QStringLiteral("I");
};
