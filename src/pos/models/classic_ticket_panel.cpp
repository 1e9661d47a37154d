/*
 * Turns the rows grouped by agruparLinhas into panel lines, in the order it returns them; texts go
 * across as they are, and the total becomes cents.
 */
#include "pos/models/classic_ticket_panel.h"

#include "pos/models/pos_pedido_utils.h"
#include "support/money_text.h"

QList<ClassicTicketLine> classicTicketLines(const QList<LinhaPos> &sortedLines)
{
    QList<ClassicTicketLine> lines;
    for (const LinhaUI &row : agruparLinhas(sortedLines)) {
        lines.append({.reference = row.referencia,
                      .description = row.descricao,
                      .details = row.detalhe,
                      .quantity = row.quantidade,
                      .totalCents = MoneyText::readCentsOr0(row.total)});
    }
    return lines;
}
