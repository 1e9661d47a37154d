#pragma once

#include "pos/services/tickets/classic_ticket_reading.h"
#include "models/row.h"
#include "texts/pos_text.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>

class GlobalData;

// One read of a table's open ticket from the server, as the sales screen and
// the close take it: the ticket row, its line rows, its lines in number
// order with their sums, and when it was opened.
struct PosTicketRead {
    std::optional<Row> ticketRow;
    RowList lineRows;
    ClassicTicketReading::Lines lines; // lines sorted by number
    std::optional<QDateTime> opened;

    // POS.Get of the table (every open table when it lists none), then the
    // ticket's lines (the table's lines when the ticket has none). Throws
    // ClassicPosException with the text of `text` when the table or its
    // lines could not be read.
    static QCoro::Task<PosTicketRead> read(GlobalData session, QString table, bool commandCard,
                                           QString companyDocumentType, PosText text);

    // The ticket as a close compares it before and after the payment step:
    // table, ticket, total and the lines (number, reference, quantity, unit
    // price, line total) in an order of their own, as one JSON text.
    static QString snapshot(const QString &table, const QString &ticket, std::optional<qint64> totalCents,
                            const QList<LinhaPos> &lines);
};
