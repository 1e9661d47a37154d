/*
 * Reads a table's open ticket from the server and can reduce a ticket to one text for comparison.
 * The read goes in stages, each depending on the one before: find the ticket row, take its number,
 * fetch the lines by that number, and fall back to the lines of the table. Failures with a further
 * source to try are swallowed; the others become a ClassicPosException with a message for the
 * user.
 */
#include "pos/services/tickets/pos_ticket_read.h"

#include "pos/models/global_data.h"
#include "pos/models/pos_pedido_utils.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/tickets/pos_ticket_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <charconv>

// The arguments are taken by value because the coroutine is suspended at its co_await points, when
// references to a caller's temporaries might no longer hold.
QCoro::Task<PosTicketRead> PosTicketRead::read(GlobalData session, QString table, bool commandCard,
                                               QString companyDocumentType, PosText text)
{
    RowList rows;
    try {
        rows = co_await PosTicketService::getMesaTalao(session, table, commandCard);
    } catch (const PosRequestError &error) {
        throw ClassicPosException(
            ClassicPosRepository::readFailureMessage(error, text.ui(QStringLiteral("ticketConfirmFailed"))));
    }
    // Only an empty answer leads to the list of open tables; a failed first read has already
    // thrown.
    if (rows.isEmpty()) {
        try {
            rows = co_await PosTicketService::getMesasAbertas(session);
        } catch (const PosRequestError &) {
            // No ticket found, as when the list is empty.
        }
    }
    PosTicketRead read;
    read.ticketRow = ClassicPosRepository::openTicket(rows, table, companyDocumentType);
    const QString ticket = read.ticketRow ? read.ticketRow->value(u"Talao") : QString();
    read.opened = ClassicTicketReading::ticketDate(read.ticketRow);

    if (!ticket.isEmpty()) {
        try {
            read.lineRows = (co_await PosTicketService::getTalaoCompleto(session, ticket)).rows;
        } catch (const PosRequestError &) {
            // The table's lines are read instead.
        }
    }
    // Reached with no ticket number, after a failed ticket read, or when that read gave no lines.
    // This is the last source, so its failure is thrown: an empty list would look like a table
    // without lines.
    if (read.lineRows.isEmpty()) {
        try {
            read.lineRows = co_await PosTicketService::getMesaLinhas(session, table);
        } catch (const PosRequestError &error) {
            throw ClassicPosException(
                ClassicPosRepository::readFailureMessage(error, text.ui(QStringLiteral("ticketLinesConfirmFailed"))));
        }
    }
    if (!read.opened)
        read.opened = ClassicTicketReading::ticketDateFromRows(read.lineRows);
    // The number passed in is only a starting value: a Talao in the line rows replaces it, so
    // read.lines.ticket can be filled even when no ticket row was found.
    read.lines = ClassicTicketReading::readLines(read.lineRows, ticket);
    read.lines.lines = ordenarLinhasPorNumero(read.lines.lines);
    co_return read;
}

// Builds the JSON text [table, ticket, total, [lines]]. Two snapshots are equal when these values
// match, whatever order the lines came in. The description, tax rate and notes are not part of it,
// so a change in those alone does not show.
QString PosTicketRead::snapshot(const QString &table, const QString &ticket, std::optional<qint64> totalCents,
                                const QList<LinhaPos> &lines)
{
    QStringList rows;
    for (const LinhaPos &line : lines) {
        const QJsonArray fields{line.Numero_Linha, line.Referencia, line.Quantidade, line.Valor,
                                line.Valor_Linha_Total};
        rows.append(QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
    }
    // Sorting the texts of the lines removes their order but keeps duplicates, so two equal lines
    // still differ from one.
    std::sort(rows.begin(), rows.end());
    QJsonArray sorted;
    for (const QString &row : rows)
        sorted.append(row);
    const QJsonArray head{table, ticket};
    QString json = QString::fromUtf8(QJsonDocument(head).toJson(QJsonDocument::Compact));
    // For table "5" and ticket "12" this leaves ["5","12" to be continued.
    json.chop(1); // the closing bracket: the total and the lines follow
    // The total in the shortest form that reads back the same, "10.0" when whole.
    QString total = QStringLiteral("null");
    if (totalCents) {
        char buffer[32];
        const double value = double(*totalCents) / 100.0;
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        total = QString::fromLatin1(buffer, end - buffer);
        // 1050 cents give "10.5" and 1000 give "10", which becomes "10.0". The test for "e" leaves
        // exponent forms alone: 10000000 cents print as "1e+05", and "1e+05.0" would not be a
        // number.
        if (!total.contains(u'.') && !total.contains(u'e'))
            total += QStringLiteral(".0");
    }
    json += u',' + total + u',' + QString::fromUtf8(QJsonDocument(sorted).toJson(QJsonDocument::Compact)) + u']';
    return json;
}
