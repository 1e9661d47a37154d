/*
 * Builds the partial close request and judges its reply. Building checks the lines, the credit
 * reference and the payment amounts before it opens the envelope, so a refused request produces no
 * text. Judging reduces the reply to fields, looks each one up through _first, and throws at the
 * first rule broken; an acknowledgement is returned only after all have passed.
 */
#include "pos/services/close/pos_partial_close_contract.h"

#include "pos/services/tickets/pos_fiscal_parser.h"
#include "pos/services/transport/pos_service_envelope.h"
#include "support/argument_exception.h"
#include "support/format_exception.h"
#include "support/number_text.h"

namespace {

const QString _action = QStringLiteral("POS.PartialClose");

} // namespace

QString PosPartialCloseContract::buildSoapEnvelope(const PosPartialCloseRequest &request, QStringView comId,
                                                   QStringView sessionId, QStringView formattedTable)
{
    if (request.lines.isEmpty())
        throw ArgumentException(QStringLiteral("POS.PartialClose exige pelo menos uma linha."),
                                QStringLiteral("lines"));
    for (const PosPartialCloseLine &line : request.lines) {
        // Written as a negated comparison so that a quantity that is not a number is refused as
        // well; "<= 0" would let it through.
        if (line.Numero_Linha.isEmpty() || line.Numero_Linha_Documento.isEmpty() || !(line.selectedQuantity > 0))
            throw ArgumentException(QStringLiteral("Cada linha parcial exige Numero_Linha, Numero_Linha_Documento e "
                                                   "quantidade positiva."),
                                    QStringLiteral("Numero_Linha_Documento"), line.Numero_Linha_Documento);
    }
    const PosCloseRequest &close = request.close;
    // The only credit reference check on the partial path, since partialClosePOS leaves it to this
    // method.
    close.checkCreditReference();

    // A copy, so the default part can be added while the request stays as the caller gave it.
    QList<PosInvoicePaymentPart> parts = request.paymentParts;
    if (parts.isEmpty())
        parts.append({.paymentType = close.paymentType, .method = {}, .amount = close.amount});

    // Each amount with a point: a text that is no number ("1.234,50" would
    // go out as "1.234.50") refuses the request before anything is sent.
    QStringList amounts;
    for (const PosInvoicePaymentPart &part : std::as_const(parts)) {
        const std::optional<QString> amount = NumberText::pointText(part.amount);
        if (!amount)
            throw ArgumentException(QStringLiteral("Cada pagamento exige um valor numérico."), QStringLiteral("Amount"),
                                    part.amount);
        // Appended once per part in the same order, so amounts[i] belongs to parts[i] in the loop
        // that writes the payments.
        amounts.append(*amount);
    }

    PosServiceEnvelope envelope(sessionId, comId, _action);
    envelope.version(u"1.0").query(close.ticket).element(u"Table", formattedTable).element(u"Talao", close.ticket);
    close.writeDocument(envelope);
    envelope.start(u"Linhas");
    for (const PosPartialCloseLine &line : request.lines) {
        // The quantity has three decimals and a point whatever the system locale: 0.5 goes out as
        // "0.500".
        envelope.start(u"Linha")
            .element(u"Numero_Linha", line.Numero_Linha)
            .element(u"Numero_Linha_Documento", line.Numero_Linha_Documento)
            .element(u"Reference", line.Referencia)
            .element(u"Quantity", QString::number(line.selectedQuantity, 'f', 3))
            .end();
    }
    // This end() closes Linhas; without it Pagamentos would be nested inside the lines.
    envelope.end().start(u"Pagamentos");
    for (qsizetype i = 0; i < parts.size(); ++i)
        envelope.start(u"Pagamento").element(u"Payment_Type", parts[i].paymentType).element(u"Amount", amounts[i]).end();
    envelope.end();
    return envelope.text();
}

PosPartialCloseAck PosPartialCloseContract::parseAck(const QString &reply, const QString &expectedComId)
{
    const QString trimmed = reply.trimmed();
    if (trimmed.isEmpty())
        throw FormatException(QStringLiteral("POS.PartialClose sem resposta."));
    Row fields;
    try {
        // Whatever the parser throws becomes a FormatException, the one type _accepted takes as
        // "not accepted".
        fields = PosFiscalParser::parseFields(trimmed);
    } catch (const std::exception &) {
        throw FormatException(QStringLiteral("Resposta POS.PartialClose inválida."));
    }

    // _first has already trimmed the value, so " ok " counts as OK. A missing or blank Status
    // gives an empty text and gets its own message.
    const QString status = _first(fields, {QStringLiteral("Status")}).toUpper();
    if (status != u"OK") {
        throw FormatException(status.isEmpty() ? QStringLiteral("POS.PartialClose sem Status=OK.")
                                               : QStringLiteral("POS.PartialClose retornou %1.").arg(status));
    }
    // Compared with its case. A reply without a ComId gives an empty text, which does not match a
    // real one.
    if (_first(fields, {QStringLiteral("ComId"), QStringLiteral("CommandId")}) != expectedComId)
        throw FormatException(QStringLiteral("ComId da resposta POS.PartialClose não corresponde ao pedido."));
    // The order of these names sets no preference: when several are present, the first non-blank
    // one in the reply wins.
    const QString issued = _first(fields,
                                  {QStringLiteral("Talao_Emitido"), QStringLiteral("TalaoEmitido"),
                                   QStringLiteral("Novo_Talao"), QStringLiteral("NovoTalao")});
    if (issued.isEmpty())
        throw FormatException(QStringLiteral("Resposta POS.PartialClose sem Talao_Emitido."));
    // The remaining ticket must be present, but its number is not copied out; it can be found only
    // in rawReply.
    if (_first(fields, {QStringLiteral("Talao_Restante"), QStringLiteral("TalaoRestante")}).isEmpty())
        throw FormatException(QStringLiteral("Resposta POS.PartialClose sem Talao_Restante."));
    // The reply is kept as received, before trimming.
    return PosPartialCloseAck{.issuedTicket = issued, .rawReply = reply};
}

QString PosPartialCloseContract::_first(const Row &fields, const QStringList &aliases)
{
    QStringList wanted;
    wanted.reserve(aliases.size());
    // The aliases are normalised once, ahead of the loop over the fields.
    for (const QString &alias : aliases)
        wanted.append(PosFiscalParser::normalizeKey(alias));
    for (const auto &[key, value] : fields) {
        // A blank value does not end the search: with Novo_Talao blank and Talao_Emitido "12"
        // after it, the result is "12".
        if (!value.trimmed().isEmpty() && wanted.contains(PosFiscalParser::normalizeKey(key)))
            return value.trimmed();
    }
    return {};
}
