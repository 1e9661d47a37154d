#include "pos/services/tickets/pos_ticket_read.h"

#include "pos/models/global_data.h"
#include "pos/models/pos_pedido_utils.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/transport/pos_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <charconv>

QCoro::Task<PosTicketRead> PosTicketRead::read(GlobalData session, QString table, bool commandCard,
                                               QString companyDocumentType, PosText text)
{
    const std::optional<QString> tableReply = co_await PosService::getMesaTalao(session, table, commandCard);
    if (!tableReply)
        throw ClassicPosException(text.ui(QStringLiteral("ticketConfirmFailed")));
    RowList rows = ClassicPosRepository::rows(*tableReply);
    if (rows.isEmpty()) {
        const std::optional<QString> openTables = co_await PosService::getMesasAbertas(session);
        if (openTables)
            rows = ClassicPosRepository::rows(*openTables);
    }
    PosTicketRead read;
    read.ticketRow = ClassicPosRepository::openTicket(rows, table, companyDocumentType);
    const QString ticket = read.ticketRow ? read.ticketRow->value(u"Talao") : QString();
    read.opened = ClassicTicketReading::ticketDate(read.ticketRow);

    if (!ticket.isEmpty()) {
        const std::optional<QString> whole = co_await PosService::getTalaoCompleto(session, ticket);
        if (whole)
            read.lineRows = ClassicPosRepository::rows(*whole);
    }
    if (read.lineRows.isEmpty()) {
        const std::optional<QString> tableLines = co_await PosService::getMesaLinhas(session, table);
        if (!tableLines)
            throw ClassicPosException(text.ui(QStringLiteral("ticketLinesConfirmFailed")));
        read.lineRows = ClassicPosRepository::rows(*tableLines);
    }
    if (!read.opened)
        read.opened = ClassicTicketReading::ticketDateFromRows(read.lineRows);
    read.lines = ClassicTicketReading::readLines(read.lineRows, ticket);
    read.lines.lines = ordenarLinhasPorNumero(read.lines.lines);
    co_return read;
}

QString PosTicketRead::snapshot(const QString &table, const QString &ticket, std::optional<qint64> totalCents,
                                const QList<LinhaPos> &lines)
{
    QStringList rows;
    for (const LinhaPos &line : lines) {
        const QJsonArray fields{line.Numero_Linha, line.Referencia, line.Quantidade, line.Valor,
                                line.Valor_Linha_Total};
        rows.append(QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
    }
    std::sort(rows.begin(), rows.end());
    QJsonArray sorted;
    for (const QString &row : rows)
        sorted.append(row);
    const QJsonArray head{table, ticket};
    QString json = QString::fromUtf8(QJsonDocument(head).toJson(QJsonDocument::Compact));
    json.chop(1); // the closing bracket: the total and the lines follow
    // The total in the shortest form that reads back the same, "10.0" when whole.
    QString total = QStringLiteral("null");
    if (totalCents) {
        char buffer[32];
        const double value = double(*totalCents) / 100.0;
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        total = QString::fromLatin1(buffer, end - buffer);
        if (!total.contains(u'.') && !total.contains(u'e'))
            total += QStringLiteral(".0");
    }
    json += u',' + total + u',' + QString::fromUtf8(QJsonDocument(sorted).toJson(QJsonDocument::Compact)) + u']';
    return json;
}
