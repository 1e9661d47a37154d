#pragma once

#include "pos/models/linha_pos.h"
#include "pos/models/pos_entity_search_result.h"
#include "models/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// The readers of the touch point of sale's ticket and configuration rows:
// what the classic controller takes from a ticket read, without the server.
namespace ClassicTicketReading {

// The number of tables the selector offers: the first of Numero_Mesas,
// Número_Mesas, Mesas, POS_Mesas, POS.Numero_Mesas and POS.Mesas that reads
// as a whole number above 0, at most 999; 10 when none does.
int tableCount(const Row &configRow);
// Data_Acesso of the configuration row.
std::optional<QDateTime> accessDate(const Row &configRow);
// A local date and time written with a blank or a "T" between date and
// time; none when it does not read.
std::optional<QDateTime> readDate(const QString &text);
// The opening date of a ticket: the first of Data_Talao, DataTalao,
// Data_Abertura, DataAbertura and Data that reads, row by row.
std::optional<QDateTime> ticketDate(const std::optional<Row> &ticketRow);
std::optional<QDateTime> ticketDateFromRows(const RowList &rows);

// The lines of a ticket read and their sums, in reply order.
struct Lines {
    QString ticket; // the given ticket, or the last non-empty Talao of a line row
    QList<LinhaPos> lines;
    qint64 subtotalCents = 0; // Valor_Linha
    qint64 taxCents = 0; // Valor_Imposto
    qint64 totalCents = 0; // Valor_Linha_Total
};
// Rows without reference, description and notes are no lines; an amount
// that does not read adds 0.
Lines readLines(const RowList &lineRows, const QString &ticket);

// The customer a ticket names.
struct Customer {
    QString customerCode; // as the rows write it ("-1" not yet turned into "0")
    QString name;
    QString taxId;
    QString email;
};
// From the ticket row, then each line row: the first that names a tax
// number, a customer code or a name gives the customer (the last row looked at
// when none does). A row without e-mail takes the terminal's customer's
// when it is the same customer (same code, or the same tax number once
// normalised for the country).
Customer customerFromRows(const std::optional<Row> &ticketRow, const RowList &lineRows,
                          const std::optional<PosEntitySearchResult> &current, const QString &country);

} // namespace ClassicTicketReading
