// Ticket, table and payment operations of the point of sale.
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/tickets/pos_fiscal_parser.h"
#include "pos/services/tickets/pos_iva_parser.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/transport/pos_error.h"
#include "support/argument_exception.h"
#include "support/money_text.h"

namespace {

const QString _invalidTable = QStringLiteral("Mesa/comanda inválida. Use um número entre 0 e 999999.");

// Keeps the given text apart from the outer blanks: " 3 " is sent as "3", with no zero put in
// front.
QString _position(const QString &position)
{
    const QString trimmed = position.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("00") : trimmed;
}

// The ticket's customer code: "-1" (no customer) is written "0".
QString _ticketEntity(const QString &code)
{
    // The trim comes before the comparison, so " -1 " also becomes "0". A blank code stays blank
    // here, whereas searchArticles turns it into "0".
    const QString trimmed = code.trimmed();
    return trimmed == u"-1" ? QStringLiteral("0") : trimmed;
}

// An optional sign and ASCII digits, nothing else.
bool _isWholeNumber(QStringView text)
{
    // One sign at most is skipped. "+12" passes, while "-", "--1" and " 5" fail, because a sign
    // needs digits after it and nothing is trimmed.
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    // Compared by character range because QChar::isDigit would also accept the digits of other
    // scripts. The length is not limited, so a caller that converts the text must check for
    // overflow itself.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The reply's fields (the empty text when there was none); an ill-formed
// reply confirms nothing.
Row _replyFields(const std::optional<QString> &reply)
{
    // Only a FormatException becomes an empty Row; another exception still reaches the caller.
    // With no fields, the confirmation checks in editTicket and joinTables fail and their fallback
    // text is used.
    try {
        return PosFiscalParser::parseFields(reply.value_or(QString()));
    } catch (const FormatException &) {
        return {};
    }
}

// The reply's own explanation of a refusal, when it gives one.
QString _replyError(const Row &fields, const QString &fallback)
{
    // The order of the names is the precedence: a reply holding both fields is reported with its
    // faultstring.
    for (const QStringView name : {u"faultstring", u"Error"}) {
        if (fields.contains(name))
            return fields.value(name);
    }
    return fallback;
}

} // namespace

// Gives one spelling per table: " 007 " is trimmed, read as 7 and returned as "7". The result goes
// straight into queries and elements, so callers use it in place of the text they were given.
QString PosService::_formatMesa(const QString &table)
{
    const QString trimmed = table.trimmed();
    // The length is checked after trimming and before the digits are added up. Six digits give
    // 999999 at most, so the int below cannot overflow. "0000001" is refused for its seven
    // characters although its value is 1.
    if (trimmed.isEmpty() || trimmed.size() > 6)
        throw FormatException(_invalidTable);
    int number = 0;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            throw FormatException(_invalidTable);
        number = number * 10 + (c.unicode() - u'0');
    }
    return QString::number(number);
}

QCoro::Task<RowList> PosTicketService::getMesaTalao(GlobalData session, QString table, bool commandCard)
{
    // Must come before _request: a refused table throws here, while no request exists yet. A table
    // given as " 012 " goes out as the query "-12".
    const QString mesa = _formatMesa(table);
    PosServiceEnvelope envelope =
        _request(session, u"POS.Get").readOnly().version(commandCard ? u"0.3" : u"0.1").query(QString(u'-' + mesa));
    co_return co_await _rows(session, std::move(envelope), ClassicPosRepository::rows, Confirm::answered);
}

QCoro::Task<RowList> PosTicketService::getMesasAbertas(GlobalData session)
{
    // Hands on the task of _rows as it is, since nothing is left to do here once the rows arrive.
    return _rows(session, _request(session, u"POS.Get").readOnly().version(u"0.1").query(u"%"),
                 ClassicPosRepository::rows, Confirm::answered);
}

QCoro::Task<PosTicketDocument> PosTicketService::getTalaoCompleto(GlobalData session, QString ticket, QString version)
{
    // Only the exact text "1.0" skips the fiscal part; fiscal and vatRows then keep their default
    // values.
    const bool linesOnly = version == u"1.0";
    // One request serves the whole document: the same reply text is read below for the rows, the
    // fiscal data and the VAT rates.
    const QString reply = co_await _answer(
        session, _request(session, u"POS.Get").readOnly().version(version).query(ticket), Confirm::answered);
    PosTicketDocument document;
    // Stands outside the try, so an error raised by _readRows reaches the caller unchanged.
    document.rows = _readRows(reply, ClassicPosRepository::rows);
    if (!linesOnly) {
        // A failure in either parser drops the whole document, rows included, so a caller never
        // gets a closed document with half of its fiscal data. Both failures come out as the same
        // PosRequestError.
        try {
            document.fiscal = PosFiscalParser::parse(reply);
            document.vatRows = PosIvaParser::parse(reply);
        } catch (const std::exception &) {
            throw PosRequestError::unreadable();
        }
    }
    co_return document;
}

QCoro::Task<RowList> PosTicketService::getMesaLinhas(GlobalData session, QString table)
{
    const QString mesa = _formatMesa(table);
    // The table travels in its own element as plain digits, not in the query behind a minus sign
    // as getMesaTalao sends it.
    PosServiceEnvelope envelope =
        _request(session, u"POS.Lines").readOnly().version(u"1.0").query(u"").element(u"Table", mesa);
    co_return co_await _rows(session, std::move(envelope), ClassicPosRepository::rows, Confirm::answered);
}

QCoro::Task<RowList> PosTicketService::getPosTables(GlobalData session)
{
    co_return co_await _rows(session, _request(session, u"POS.Tables").readOnly().version(u"1.0").query(u"%"),
                             ClassicPosRepository::rows, Confirm::answered);
}

QCoro::Task<RowList> PosTicketService::getPosConfig(GlobalData session)
{
    co_return co_await _rows(session, _request(session, u"POS.Config").readOnly().version(u"1.0").query(u""),
                             ClassicPosRepository::rows, Confirm::answered);
}

QString PosTicketService::quantityRangeText()
{
    // Ties the fixed text to the constant: raising the limit stops the build until the sentence
    // below names the new number.
    static_assert(maxInsertQuantity == 99999, "the text names the limit");
    return QStringLiteral("A quantidade tem de estar entre 1 e 99999.");
}

QCoro::Task<> PosTicketService::insertPOS(GlobalData session, QString command, QString table, QString position,
                                          int quantity, QString reference, QString version, QString price,
                                          QString discount)
{
    const QString mesa = _formatMesa(table);
    // "R" removes every line and sends no quantity of its own (0).
    const bool everyLine = command.trimmed() == u"R";
    // "I" with 0 and "R" with 1 are both refused, while "R" with 0 passes. The command is trimmed
    // for this test just as it is when sent, so both see the same letter.
    if (everyLine ? quantity != 0 : (quantity < 1 || quantity > maxInsertQuantity))
        throw FormatException(quantityRangeText());
    // The parsed value serves only as a test, and the trimmed text itself is what gets sent. The
    // test is for a missing result, so a price of zero cents is accepted.
    if (!MoneyText::readCents(price.trimmed()))
        throw FormatException(QStringLiteral("O preço indicado não é um número válido."));
    PosServiceEnvelope envelope = _request(session, u"POS.Insert")
                                      .version(version)
                                      .query(u"")
                                      .element(u"Command", command.trimmed())
                                      .element(u"Reference", reference.trimmed())
                                      .element(u"Quantity", QString::number(quantity))
                                      .element(u"Price", price.trimmed())
                                      .element(u"Discount", discount.trimmed())
                                      .element(u"Table", mesa)
                                      .element(u"Position", _position(position));
    // Changes to a ticket wait with Confirm::written, where the reads of this class pass
    // Confirm::answered. The reply text is not needed, so it is dropped.
    co_await _answer(session, std::move(envelope), Confirm::written);
}

QCoro::Task<Row> PosTicketService::editTicket(GlobalData session, QString action, QString comId, QString table,
                                              QString ticket, TicketEdit edit)
{
    // The action becomes the operation name of the envelope, so it is held to these two values
    // before anything is built from it.
    if (action != u"POS.Copy" && action != u"POS.Discount")
        throw ArgumentException(QStringLiteral("Invalid argument (action): %1").arg(action), QStringLiteral("action"),
                                action);
    const QString mesa = _formatMesa(table);
    // Built directly instead of through _request because the identifier is the caller's. The same
    // comId is compared with the reply below.
    PosServiceEnvelope envelope(session, comId, action, PosServiceEnvelope::Form::compact);
    // Both discount fields go out whichever action is chosen. They are kept as integers until this
    // point and written with a point: a percentScaled of 1250000 becomes "12.50000" and 250 cents
    // become "2.50".
    envelope.version(u"1.0")
        .query(ticket)
        .element(u"Table", mesa)
        .element(u"Doc_Type", edit.documentType)
        .element(u"Serie", edit.series)
        .element(u"Number", edit.number)
        .element(u"Discount", MoneyText::formatScaled(edit.percentScaled, 5, u'.'))
        .element(u"Amount", MoneyText::formatCentsWithPoint(edit.discountCents));
    // Uses send and not _answer because the reply is judged here, field by field; a missing one
    // arrives as an empty optional.
    const std::optional<QString> reply = co_await send(session, std::move(envelope));

    const Row fields = _replyFields(reply);
    const QString echoed = fields.value(u"Talao");
    bool ticketConfirmed = false;
    if (action == u"POS.Copy" && ticket == u"0") {
        // A copy into a new ticket names the ticket the server opened.
        bool ok = false;
        // The conversion alone is not enough, since toLongLong ignores blanks around the number;
        // _isWholeNumber turns " 12 " away. In return, ok catches what the digit check lets
        // through, such as thirty digits that overflow.
        const qint64 opened = echoed.toLongLong(&ok);
        ticketConfirmed = _isWholeNumber(echoed) && ok && opened > 0;
    } else {
        // An absent Talao never confirms, whatever ticket was asked for. The comparison is between
        // texts, so the server must echo the ticket exactly as it was sent.
        ticketConfirmed = fields.contains(u"Talao") && echoed == ticket;
    }
    if (fields.value(u"Status") == u"OK" && fields.contains(u"ComId") && fields.value(u"ComId") == comId
        && ticketConfirmed)
        co_return fields;
    // Reaching this point does not prove that the server did nothing, only that the reply does not
    // show it. That is why the fallback text asks for the ticket to be refreshed before a retry.
    throw FormatException(_replyError(
        fields, QStringLiteral("Não foi possível confirmar %1. Atualize o talão antes de repetir.").arg(action)));
}

QCoro::Task<void> PosTicketService::joinTables(GlobalData session, QString comId, QString destination,
                                               QStringList sources)
{
    // Once false, the flag stays false through the loop. Destination "12" with sources "7" and
    // "12" is refused as a whole, and "7" is not joined on its own.
    bool valid = _isWholeNumber(destination) && !sources.isEmpty();
    for (const QString &source : std::as_const(sources))
        valid = valid && _isWholeNumber(source) && source != destination;
    if (!valid)
        throw ArgumentException(QStringLiteral("Invalid tickets"));

    PosServiceEnvelope envelope(session, comId, u"POS.JoinTables", PosServiceEnvelope::Form::compact);
    // Sources "7" and "9" are sent as "7,9". The check above leaves only digits and a sign in each
    // entry, so no entry can hold a comma of its own and blur the list.
    envelope.version(u"1.0").element(u"DestinationTicket", destination).element(u"SourceTickets", sources.join(u','));
    const std::optional<QString> reply = co_await send(session, std::move(envelope));

    const Row fields = _replyFields(reply);
    // The confirmation has its own form here: a field named OK with the exact text "Ok", not the
    // Status "OK" that editTicket looks for.
    if (fields.value(u"OK") == u"Ok" && fields.contains(u"Talao_Destino")
        && fields.value(u"Talao_Destino") == destination)
        co_return;
    throw FormatException(_replyError(fields, QStringLiteral("POS.JoinTables: no confirmation")));
}

QCoro::Task<> PosTicketService::posVat(GlobalData session, QString customerCode, QString table, QString position,
                                       QString ticket, QString taxNumber, std::chrono::milliseconds timeout)
{
    const QString mesa = _formatMesa(table);
    PosServiceEnvelope envelope = _request(session, u"Pos.Vat")
                                      .version(u"2.0")
                                      .query(ticket.trimmed())
                                      .element(u"Table", mesa)
                                      .element(u"Position", _position(position))
                                      .element(u"VatNumber", taxNumber.trimmed())
                                      .element(u"Entity", _ticketEntity(customerCode));
    // The caller's timeout is passed on here, whereas insertPOS and the payment writes leave the
    // waiting time to _answer.
    co_await _answer(session, std::move(envelope), Confirm::written, timeout);
}

// The part and the ticket are taken by value, so the coroutine keeps its own copies while it is
// suspended and the caller may change or drop theirs. The ticket is written twice, as the query
// and as Talao.
QCoro::Task<> PosTicketService::addTalaoPaymentPOS(GlobalData session, PosInvoicePaymentPart part, QString ticket)
{
    co_await _answer(session,
                     _request(session, u"POS.Payment.Add")
                         .version(u"1.0")
                         .query(ticket)
                         .element(u"Talao", ticket)
                         .element(u"Payment_Type", part.paymentType)
                         .element(u"Amount", part.amount)
                         .element(u"Method", part.method),
                     Confirm::written);
}

QCoro::Task<> PosTicketService::clearTalaoPaymentsPOS(GlobalData session, QString ticket)
{
    // A single request covers the whole ticket. No payment part is named, so single parts cannot
    // be removed this way.
    co_await _answer(session,
                     _request(session, u"POS.Payment.Clear").version(u"1.0").query(ticket).element(u"Talao", ticket),
                     Confirm::written);
}

QCoro::Task<QList<PosIvaSummary>> PosTicketService::getIvaResumo(GlobalData session, QString ticket)
{
    const QString reply = co_await _answer(
        session, _request(session, u"Pos.IVA").readOnly().version(u"1.0").query(ticket), Confirm::answered);
    // Only the parsing is inside the try. Errors raised by _answer pass through with their own
    // kind, and a summary that does not parse is reported as unreadable.
    try {
        co_return PosIvaParser::parse(reply);
    } catch (const std::exception &) {
        throw PosRequestError::unreadable();
    }
}

// The caller chooses how the reply becomes rows through the rows argument, unlike the table reads
// above, which fix ClassicPosRepository::rows.
QCoro::Task<RowList> PosTicketService::searchArticles(GlobalData session, QString customerCode, QString search,
                                                      RowRule rows)
{
    const QString code = customerCode.trimmed();
    return _rows(session,
                 _request(session, u"POS.ReadProduct")
                     .readOnly()
                     .version(u"2.0")
                     .query(search.trimmed())
                     .element(u"Entity", code.isEmpty() ? QStringLiteral("0") : code)
                     .element(u"Reference", u""),
                 rows);
}
