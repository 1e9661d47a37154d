/*
 * Rebuilds an invoice from two server requests and one history row. The ticket request gives the
 * lines and fiscal data and must succeed; the VAT summary request may fail, as the ticket reply
 * has rates to fall back on. The amounts, payment and credit fields come from the raw history row
 * under several possible field names. All of it is gathered in one Pedido, which PosInvoiceBuilder
 * turns into the invoice.
 */
#include "pos/services/reports/pos_history_reprint.h"

#include "pos/models/pos_document_reference.h"
#include "pos/models/pos_fiscal_data.h"
#include "pos/models/pos_iva_summary.h"
#include "pos/services/invoice/pos_invoice_builder.h"
#include "pos/services/tickets/linha_pos_reader.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "support/format_exception.h"

namespace PosHistoryReprint {

namespace {

struct RowAliases {
    QStringList discount{"Valor_Descontos", "Valor_Desconto", "Descontos"};
    QStringList vat{"Valor_Impostos", "Valor_Imposto", "IVA"};
    QStringList net{"Valor_Liquido", "Valor_Incidencia", "Subtotal", "Valor_Subtotal"};
    QStringList serviceFee{"Taxa_Servico"};
    QStringList paid{"Valor_Pago",     "ValorPago",      "Pago",         "Amount",
                     "Payment_Amount", "Valor_Recebido", "ValorRecebido"};
    QStringList paymentType{"Payment_Type", "Tipo_Pagamento", "TipoPagamento", "Forma_Pagamento", "FormaPagamento"};
    QStringList creditOrigin{"Documento_Origem", "DocumentoOrigem", "Referencia_Documento", "ReferenciaDocumento",
                             "uNike"};
    QStringList creditReason{"Motivo", "Raison", "Reason"};
};

QString _lookup(const Row &row, const QStringList &aliases)
{
    return PosFiscalParser::first(row, aliases).value_or(QString());
}

// Makes an empty text a missing value, so that value_or can keep the default a Pedido starts with
// instead of overwriting it with an empty text.
std::optional<QString> _present(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QList<LinhaPos> lines(const RowList &rows)
{
    QList<LinhaPos> found;
    for (const Row &row : rows) {
        LinhaPos line = LinhaPosReader::fromDocumentRow(row);
        // The test is on the converted line, not the raw row: a row that yields only a price or a
        // rate is no line of the document.
        if (line.Referencia.isEmpty() && line.Descricao.isEmpty() && line.Quantidade.isEmpty())
            continue;
        found.append(std::move(line));
    }
    return found;
}

// Session and document are taken by value because the coroutine still uses them after it has been
// suspended, when a caller's own objects may be gone.
QCoro::Task<PosInvoice> rebuild(GlobalData session, PosHistoryDocument document)
{
    static const RowAliases aliases;
    const QString ticket = document.ticket.trimmed();
    PosTicketDocument read;
    try {
        read = co_await PosTicketService::getTalaoCompleto(session, ticket, QStringLiteral("2.0"));
    } catch (const PosRequestError &error) {
        // Only a missing reply gets the message with the ticket number; other kinds of request
        // error pass on unchanged.
        if (error.kind() == PosRequestError::Kind::noReply)
            throw FormatException(QStringLiteral("Sem resposta ao buscar o talao ") + ticket);
        throw;
    }
    const QList<LinhaPos> ticketLines = lines(read.rows);
    const PosFiscalData &fiscal = read.fiscal;
    // Without a VAT summary (no reply, or one without rows) the ticket's own
    // reply carries the rates.
    QList<PosIvaSummary> vatRows;
    // Only PosRequestError is swallowed, leaving vatRows empty for the fallback below. Any other
    // exception still ends the rebuild.
    try {
        vatRows = co_await PosTicketService::getIvaResumo(session, ticket);
    } catch (const PosRequestError &) {
    }
    if (vatRows.isEmpty())
        vatRows = read.vatRows;

    const Row &raw = document.raw;
    PosInvoiceBuilder::Pedido pedido;
    pedido.customerVat = document.customerVat;
    // Discount, service fee and customer name keep the Pedido's default when the row has none,
    // whereas VAT, net and paid amount are passed on even when empty.
    pedido.discount = _present(_lookup(raw, aliases.discount)).value_or(pedido.discount);
    pedido.documentType = document.documentType;
    pedido.vat = _lookup(raw, aliases.vat);
    pedido.ivaRows = vatRows;
    pedido.lines = ticketLines;
    pedido.table = document.table;
    pedido.paidAmount = _lookup(raw, aliases.paid);
    pedido.paymentType = _lookup(raw, aliases.paymentType);
    pedido.net = _lookup(raw, aliases.net);
    // The invoice's e-mail and PDF name the document by its internal id:
    // the one the server read back, not the ticket it was issued under.
    pedido.documentId = PosDocumentReference::normalizeInternalId(fiscal.internalId).value_or(ticket);
    pedido.serviceFee = _present(_lookup(raw, aliases.serviceFee)).value_or(pedido.serviceFee);
    pedido.total = document.total;
    pedido.clienteNome = _present(document.customerName).value_or(pedido.clienteNome);
    pedido.creditReference = _present(_lookup(raw, aliases.creditOrigin));
    pedido.creditReason = _present(_lookup(raw, aliases.creditReason));
    PosInvoice invoice = PosInvoiceBuilder::fromPedido(session, fiscal, pedido);
    // Set after building, so the invoice is marked as a second copy whatever the builder put
    // there.
    invoice.secondCopy = true;
    co_return invoice;
}

} // namespace PosHistoryReprint
