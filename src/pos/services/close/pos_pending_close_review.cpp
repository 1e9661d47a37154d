/*
 * Works out what became of a recorded close by setting it against the server's document history,
 * then lets the user act on the answer. check builds a PosPendingCloseCheck from the stored reply
 * or, failing that, by running match over each history row, and reads the ticket where the history
 * alone does not decide. confirm, discard, settle and repeat take that check and refuse when its
 * finding does not allow the step. The records live in PosCloseAttemptStore; discarded and settled
 * closes stay watched there, and lateDocuments looks for their documents afterwards.
 */
#include "pos/services/close/pos_pending_close_review.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/models/pos_fiscal_data.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_partial_close_contract.h"
#include "pos/services/tickets/classic_ticket_reading.h"
#include "pos/services/tickets/linha_pos_reader.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_soap_rows.h"
#include "pos/services/transport/shared_functions.h"
#include "services/documents/customer_document_policy.h"
#include "support/format_exception.h"
#include "support/money_text.h"
#include "support/number_text.h"
#include "support/xml_tree.h"
#include "texts/ferv_text.h"

#include <QLocale>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(_review, "brevant.pos.closes")

bool _sameOrUnknown(const QString &a, const QString &b)
{
    // A blank on either side counts as agreement, so a column the history leaves empty does not
    // rule a document out. Only two filled texts that differ disagree: "a" agrees with " A " and
    // with "", but not with "b".
    const QString left = a.trimmed().toUpper();
    const QString right = b.trimmed().toUpper();
    return left.isEmpty() || right.isEmpty() || left == right;
}

QString _lettersAndDigits(const QString &text)
{
    // Spaces, dots and dashes go, so that one number written in two ways compares equal: "pt 12-3"
    // becomes "PT123".
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out += c.toUpper();
    }
    return out;
}

// With or without a country prefix, one number ends the other.
bool _sameTaxIdOrUnknown(const QString &closeTaxId, const QString &documentTaxId)
{
    // A close made without a tax id says nothing about the customer, so it agrees with a document
    // that carries one.
    if (!CustomerDocumentPolicy::hasTaxId(closeTaxId))
        return true;
    const QString a = _lettersAndDigits(closeTaxId);
    const QString b = _lettersAndDigits(documentTaxId);
    // Tested both ways because either side may carry the prefix: "PT123" ends with "123" whichever
    // of the two the close holds. A document without a tax id agrees as well.
    return b.isEmpty() || a.endsWith(b) || b.endsWith(a);
}

// Table numbers as the tickets compare them: "012", "12" and " 12 " are
// one table; empty when the text names none.
QString _tableKey(const QString &table)
{
    QString key = table.trimmed().toUpper();
    // An empty key starts as not numeric, so the loop below cannot call it a number.
    bool digits = !key.isEmpty();
    for (const QChar c : std::as_const(key))
        digits = digits && c >= u'0' && c <= u'9';
    if (digits) {
        // Stops at one character, so "000" becomes "0" and not an empty key, which the callers
        // read as no table named.
        while (key.size() > 1 && key.startsWith(u'0'))
            key.remove(0, 1);
    }
    return key;
}

std::optional<qint64> _cents(const QString &text)
{
    // The sign is dropped, so "-12,50" and "12,50" both give 1250. Blank or unreadable text gives
    // none and not 0, so that a missing total is never equal to a real total of zero.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<qint64> cents = MoneyText::readCents(text);
    if (!cents)
        return std::nullopt;
    return *cents < 0 ? -*cents : *cents;
}

QString _issuedTicket(const PosPendingCloseRecord &close)
{
    // A text that is not empty is the proof of acceptance: check takes it as the accepted finding,
    // and repeat applies the same test to a fresh reply. No stored reply, a refusal and a partial
    // close's reply that does not read all come out empty.
    if (!close.response)
        return {};
    // A whole close issues its document from the ticket itself.
    if (close.summary.whole)
        return ClassicCloseReply::read(*close.response).soapOk() ? close.ticket.trimmed() : QString();
    try {
        return PosPartialCloseContract::parseAck(*close.response, close.comId).issuedTicket;
    } catch (const FormatException &) {
        return {};
    }
}

const QString _checkFirst = QStringLiteral("Consulte o histórico antes de confirmar ou descartar este fecho.");

// What a close without a document of its own does on the user's word: it
// goes, and is watched for should its document show after all.
enum class Forget { done, watched };

// Forgets the close as it was checked, and says so in the log: the trace of
// a decision that lets a ticket be closed again.
QCoro::Task<> _forget(PosPendingCloseCheck check, const char *decision, Forget how = Forget::done)
{
    // The store is given the close as it was checked. A false answer is taken to mean that the
    // record has changed since, so the user's decision is dropped and not applied to something
    // they did not see.
    bool forgotten = false;
    if (how == Forget::watched)
        forgotten = co_await PosCloseAttemptStore::discard(check.close);
    else
        forgotten = co_await PosCloseAttemptStore::forget(check.close);
    if (!forgotten)
        throw PosPendingCloseRefused(
            QStringLiteral("Este fecho mudou desde a consulta. Consulte o histórico de novo."));
    qCInfo(_review) << "pending close" << decision << "- ticket" << check.close.ticket << "ComId"
                    << PosService::loggableComId(check.close.comId) << "documents shown" << check.documents.size()
                    << "closed by" << check.closedBy.size();
}

// The documents as the review lists them, one a line.
QString _listed(const QList<PosHistoryDocument> &documents)
{
    QStringList listed;
    for (const PosHistoryDocument &document : documents)
        listed.append(QStringLiteral("- ") + PosPendingCloseReview::documentText(document));
    return listed.join(u'\n');
}

// The close's ticket closed by a document the history cannot tell from
// this close's: said as such, with what to check before settling.
QString _closerUnknownText(const PosPendingCloseCheck &check)
{
    QString said = FervText::format(QStringLiteral("O talão {p0} foi fechado por um documento que o histórico do "
                                                   "servidor não distingue deste fecho: não é possível saber se o "
                                                   "fecho foi deste posto ou de outro."),
                                    {check.close.ticket.trimmed()})
        + u'\n' + _listed(check.closedBy) + QStringLiteral("\n\n");
    // Follows the conditions of canSettle. Before the limit the text gives the hour to wait for;
    // after it, a ticket that could not be read asks for another check. With neither in the way,
    // the closing advice stands alone, and that is the case where the close can be settled.
    if (!check.pastServerLimit) {
        const QString until = check.serverLimitAt.isValid()
            ? QLocale().toString(check.serverLimitAt.toLocalTime(), QLocale::ShortFormat)
            : QStringLiteral("-");
        said += FervText::format(QStringLiteral("O servidor ainda pode concluir este fecho até {p0}. O fecho fica "
                                                "pendente: consulte-o de novo depois dessa hora."),
                                 {until})
            + QStringLiteral("\n\n");
    } else if (!check.ticketHoldsLines) {
        said += FervText::tr(QStringLiteral("Não foi possível ler o talão no servidor. O fecho fica pendente: "
                                            "consulte-o de novo quando o servidor responder."))
            + QStringLiteral("\n\n");
    }
    return said
        + FervText::tr(QStringLiteral("Verifique esse documento (formas de pagamento, valores e hora) antes de dar "
                                      "este fecho por resolvido. Se for deste fecho, a venda já está nele e pode "
                                      "reimprimi-lo a partir do histórico."));
}

// Searches depth first for the first element named "xml", whatever wraps it. The pointer leads
// into the caller's tree and is good only while that tree lives, so callers keep the parsed root
// in a local beside it.
const XmlElement *_requestElement(const XmlElement &element)
{
    if (element.name == u"xml")
        return &element;
    for (const XmlElement &child : element.children) {
        if (const XmlElement *found = _requestElement(child))
            return found;
    }
    return nullptr;
}

// Writes an element and all below it in the same order. A leaf goes with its text; an element with
// children is opened, filled and closed, and text standing directly beside those children is not
// carried over.
void _copy(PosServiceEnvelope &envelope, const XmlElement &element)
{
    if (element.children.isEmpty()) {
        envelope.element(element.name, element.text);
        return;
    }
    envelope.start(element.name);
    for (const XmlElement &child : element.children)
        _copy(envelope, child);
    envelope.end();
}

// A quantity in thousandths ("1,500" and "1.5" alike); none when it does not read.
std::optional<qint64> _thousandths(QString text)
{
    const std::optional<double> value = NumberText::read(text);
    if (!value)
        return std::nullopt;
    // Rounded and not cut: 1.005 times 1000 comes out just under 1005 as a double, and cutting it
    // would give 1004 and make a line look shorter than it is.
    return std::llround(*value * 1000);
}

// A line is known by its number alone, since two ticket lines may otherwise look the same.
struct ChosenLine {
    QString number;
    qint64 thousandths = 0;
};

// The lines a partial close's recorded request chose; none when it does not read.
std::optional<QList<ChosenLine>> _chosenLines(const QString &request)
{
    const std::optional<XmlElement> root = XmlTree::parse(request);
    const XmlElement *xml = root ? _requestElement(*root) : nullptr;
    if (!xml)
        return std::nullopt;
    QList<ChosenLine> chosen;
    for (const XmlElement &child : xml->children) {
        if (child.name != u"Linhas")
            continue;
        for (const XmlElement &line : child.children) {
            ChosenLine one;
            // Kept apart from the struct's own 0, so that a line without a Quantity field can be
            // told from one that says zero.
            std::optional<qint64> quantity;
            for (const XmlElement &field : line.children) {
                if (field.name == u"Numero_Linha")
                    one.number = field.text.trimmed();
                else if (field.name == u"Quantity")
                    quantity = _thousandths(field.text);
            }
            // One line that does not read voids the whole list. Skipping it would let
            // ticketHoldsLines judge the ticket on a part of what the close took and answer true
            // too easily.
            if (one.number.isEmpty() || !quantity)
                return std::nullopt;
            one.thousandths = *quantity;
            chosen.append(one);
        }
    }
    // An empty list must not get through either: the loop in ticketHoldsLines would test nothing
    // and report the ticket as still holding everything.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

QString _rowText(const Row &row, const QStringList &aliases)
{
    // A value missing under all the aliases reads as empty text, which the callers take as the row
    // saying nothing on the matter, not as a difference.
    return PosFiscalParser::first(row, aliases).value_or(QString()).trimmed();
}

// The ComId a history row carries, where it carries one.
QString _rowComId(const PosHistoryDocument &document)
{
    return _rowText(document.raw, {QStringLiteral("ComId"), QStringLiteral("CommandId")});
}

// When a history document was issued, against the close's time: one
// issued before the close was recorded (less the clocks' margin) is another
// sale; unknown without a date on either side.
enum class Stamp { unknown, before, since };

Stamp _stamp(const PosPendingCloseRecord &close, const PosHistoryDocument &document)
{
    const std::optional<QDateTime> date = ClassicTicketReading::readDate(document.date);
    if (!close.recordedAt.isValid() || !date || !date->isValid())
        return Stamp::unknown;
    // The margin moves the threshold back in time. A document dated a little before the close by a
    // server clock that runs behind still counts as since; one dated further back is before.
    return *date < close.recordedAt.addSecs(-PosPendingCloseReview::clockSkewSeconds) ? Stamp::before : Stamp::since;
}

// The payments a close sent. A partial close recorded before they were
// kept beside it carries them in its request.
QList<PosPendingClosePayment> _sentPayments(const PosPendingCloseRecord &close)
{
    // A whole close returns its summary even when it lists no payments. _paid then answers silent,
    // so the lack of payments is not held against a document.
    if (!close.summary.payments.isEmpty() || close.summary.whole)
        return close.summary.payments;
    const std::optional<XmlElement> root = XmlTree::parse(close.request);
    const XmlElement *xml = root ? _requestElement(*root) : nullptr;
    QList<PosPendingClosePayment> sent;
    if (!xml)
        return sent;
    for (const XmlElement &child : xml->children) {
        if (child.name != u"Pagamentos")
            continue;
        for (const XmlElement &part : child.children) {
            PosPendingClosePayment payment;
            for (const XmlElement &field : part.children) {
                if (field.name == u"Payment_Type")
                    payment.type = field.text;
                else if (field.name == u"Amount")
                    payment.amount = field.text;
            }
            sent.append(payment);
        }
    }
    return sent;
}

// What a history row says of how its document was paid, against the
// close's payments: nothing (no payments on either side), the same, or
// otherwise.
enum class Paid { silent, same, other };

// Weighs the row's payment type and its paid amount separately. Either one can turn the answer to
// other, while same needs at least one of them present and in agreement. A row that gives neither,
// or a close with no payments known, is silent, and match treats that as no evidence.
Paid _paid(const PosPendingCloseRecord &close, const PosHistoryDocument &document)
{
    const QList<PosPendingClosePayment> sent = _sentPayments(close);
    if (sent.isEmpty())
        return Paid::silent;
    const QString type = _rowText(document.raw,
                                  {QStringLiteral("Payment_Type"), QStringLiteral("Tipo_Pagamento"),
                                   QStringLiteral("TipoPagamento"), QStringLiteral("Forma_Pagamento"),
                                   QStringLiteral("FormaPagamento"), QStringLiteral("Metodo_Pagamento"),
                                   QStringLiteral("MetodoPagamento")})
                             .toUpper();
    const QString paidText = _rowText(document.raw, {QStringLiteral("Valor_Pago"), QStringLiteral("ValorPago"),
                                                     QStringLiteral("Pago"), QStringLiteral("Payment_Amount")});
    bool same = false;
    if (!type.isEmpty()) {
        QStringList codes;
        for (const PosPendingClosePayment &payment : sent) {
            const QString code = payment.type.trimmed().toUpper();
            if (!codes.contains(code))
                codes.append(code);
        }
        // One way of paying is named by its code or its label (here, or as
        // the server's Portuguese names it); several by the server's mark
        // for them or the first one's code (the close's own payment type).
        QStringList named{codes.first(), PosCloseFlow::paymentLabel(codes.first()).toUpper(),
                          PosCloseFlow::paymentLabel(codes.first(), PosText::fromCode(QStringLiteral("pt"))).toUpper()};
        // The list is built from the first code alone. With payments A and then B, a row that says
        // A or X agrees, while B by itself does not match on the strength of having been sent
        // second.
        if (sent.size() > 1)
            named << QStringLiteral("X") << QStringLiteral("MULTIPLOS") << QStringLiteral("MÚLTIPLOS");
        if (!named.contains(type))
            return Paid::other;
        same = true;
    }
    if (!paidText.isEmpty()) {
        // Starts at 0 and turns to none for good once an amount does not read, so that a sum
        // lacking one payment is not compared with the row.
        std::optional<qint64> sum = 0;
        for (const PosPendingClosePayment &payment : sent) {
            const std::optional<qint64> cents = MoneyText::readCents(payment.amount);
            sum = sum && cents ? std::optional<qint64>(*sum + *cents) : std::nullopt;
        }
        const std::optional<qint64> paid = MoneyText::readCents(paidText);
        const std::optional<qint64> total = _cents(close.summary.total);
        // When either side does not read, the amounts say nothing and the type alone decides. For
        // a total of 1800 with 2000 sent, a row showing 2000 or 1800 agrees and one showing 1500
        // is another sale. The second form needs more sent than the total, so a short payment is
        // not excused by it.
        if (sum && paid) {
            // Cash handed over beyond the total may be kept as the total paid.
            const bool asSent = *paid == *sum || (total && *sum > *total && *paid == *total);
            if (!asSent)
                return Paid::other;
            same = true;
        }
    }
    return same ? Paid::same : Paid::silent;
}

// A partial close's document gets a ticket of its own: documents on the
// close's ticket that carry no ComId may as well be the rest of the ticket
// closed for the close's amount.
bool _onItsTicketOnly(const PosPendingCloseRecord &close, const QList<PosHistoryDocument> &documents)
{
    const QString ticket = close.ticket.trimmed();
    const auto onTicket = [&ticket](const PosHistoryDocument &document) {
        return document.ticket.trimmed() == ticket && _rowComId(document).isEmpty();
    };
    // The emptiness test is needed because all_of holds for an empty list. One row with a ComId
    // ends the doubt, since match ties such a row to the close only when the ComId is the close's
    // own.
    return !close.summary.whole && !documents.isEmpty() && std::all_of(documents.cbegin(), documents.cend(), onTicket);
}

} // namespace

const QString PosPendingCloseReview::serverCloseLimitKey = QStringLiteral("pos.close.serverLimitSeconds");

// The limit is read at each call, so a changed preference counts from the next check on. A store
// that fails to read is logged and does not stop the check.
QCoro::Task<qint64> PosPendingCloseReview::serverCloseLimitSeconds()
{
    std::optional<QString> text;
    try {
        text = co_await PreferenceStore::instance()->getString(serverCloseLimitKey);
    } catch (const PreferenceStoreException &error) {
        qCWarning(_review) << "the server's close limit did not read; the default holds:" << error.what();
    }
    bool ok = false;
    const qint64 seconds = text ? text->trimmed().toLongLong(&ok) : 0;
    // A missing, non-numeric or negative setting falls back to the default. "0" is accepted, and
    // puts the limit at the very moment the close was recorded.
    co_return ok && seconds >= 0 ? seconds : defaultServerCloseLimitSeconds;
}

// Gives one of three answers: true when the ticket still has what the close would take, false when
// it is no longer open or lacks some of it, none when that could not be learnt. canDiscard needs
// true and canSettle needs false, so a failed read must stay none and not slip into either.
QCoro::Task<std::optional<bool>> PosPendingCloseReview::ticketHoldsLines(GlobalData session,
                                                                         PosPendingCloseRecord close)
{
    const QString ticket = close.ticket.trimmed();
    std::optional<QList<ChosenLine>> chosen;
    if (!close.summary.whole) {
        // Read before the server is asked: without the chosen lines there is nothing to compare
        // the ticket with, and the answer is none.
        chosen = _chosenLines(close.request);
        if (!chosen)
            co_return std::nullopt;
    }
    RowList lineRows;
    try {
        const RowList open = co_await PosTicketService::getMesasAbertas(session);
        bool isOpen = false;
        // A ticket absent from the open ones holds nothing, which is a definite false. The list
        // having been read is what sets this apart from the failures caught below.
        for (const Row &row : open)
            isOpen = isOpen || _rowText(row, {QStringLiteral("Talao")}) == ticket;
        if (!isOpen)
            co_return false;
        PosTicketDocument read = co_await PosTicketService::getTalaoCompleto(session, ticket, QStringLiteral("1.0"));
        lineRows = std::move(read.rows);
    } catch (const PosRequestError &error) {
        qCWarning(_review) << "the ticket of a pending close did not read:" << error.what();
        co_return std::nullopt;
    } catch (const FormatException &error) {
        qCWarning(_review) << "the ticket of a pending close did not read:" << error.message();
        co_return std::nullopt;
    }
    const QList<LinhaPos> held = LinhaPosReader::fromTicketRows(lineRows);
    // A whole close takes the entire ticket, so a single line still there is enough for true.
    if (!chosen)
        co_return !held.isEmpty();
    for (const ChosenLine &line : std::as_const(*chosen)) {
        // All the line had when the close was made, where the record says
        // (else at least what the close took): a close that took part of a
        // line leaves it shorter.
        const qint64 required = close.summary.linesBefore.value(line.number, line.thousandths);
        // Take a line of 3000 from which the close took 1000. With 3000 in linesBefore, a ticket
        // now showing 2000 does not hold it, which tells that something was taken. Without that
        // entry the bar is 1000, and the same 2000 passes. A ticket quantity that does not read
        // does not hold the line.
        const auto holds = [&line, required](const LinhaPos &one) {
            const std::optional<qint64> quantity = _thousandths(one.Quantidade);
            return one.Numero_Linha.trimmed() == line.number && quantity && *quantity >= required;
        };
        // One chosen line missing or shorter is enough for false: a close takes its lines
        // together, so the rest need no look.
        if (std::none_of(held.begin(), held.end(), holds))
            co_return false;
    }
    co_return true;
}

// The history reader behind the overloads that are not given one. None means there was no usable
// answer, and check then says unavailable. An empty list means the server answered with no
// documents, and check says unknown, because an empty list cannot show that it reaches back to the
// close.
QCoro::Task<std::optional<QList<PosHistoryDocument>>> PosPendingCloseReview::serverHistory(GlobalData session,
                                                                                           QString ticket)
{
    Q_UNUSED(ticket) // the server lists its latest documents, whichever ticket they came from
    PosServiceEnvelope envelope(session, PosService::newComId(session), u"POS.Get");
    envelope.readOnly().version(u"0.2").query(u"%");
    const std::optional<QString> reply = co_await PosService::send(session, envelope);
    if (!reply || reply->trimmed().isEmpty())
        co_return std::nullopt;
    // Zero rows read from a page that is no answer would say "no document".
    const PosReplyVerdict verdict = PosReplyJudge::judge(*reply);
    if (!verdict.envelope() || verdict.faulted() || verdict.refusingStatus()) {
        qCWarning(_review) << "the document history was not a readable answer";
        co_return std::nullopt;
    }
    co_return PosHistoryDocument::listFromRows(readPosSoapRows(*reply));
}

QCoro::Task<QList<PosPendingCloseRecord>> PosPendingCloseReview::pending(GlobalData session)
{
    const QList<PosPendingCloseRecord> all = co_await PosCloseAttemptStore::pendingCloses();
    QList<PosPendingCloseRecord> mine;
    for (const PosPendingCloseRecord &close : all) {
        // Both the address and the company must be the session's. The history this session reads
        // would show no document for a close made elsewhere, and that close would wrongly look as
        // if it had not been issued.
        if (close.apiUrl == session.apiUrl() && close.company == session.empresa())
            mine.append(close);
    }
    co_return mine;
}

// Takes the evidence in order of strength: the stored reply, then the history rows, then the time
// limit and the ticket when no document is found. An early return leaves the later fields at their
// defaults, so pastServerLimit means something only where the limit was worked out, that is, for
// notFound and closedElsewhere.
QCoro::Task<PosPendingCloseCheck> PosPendingCloseReview::check(GlobalData session, PosPendingCloseRecord close,
                                                               HistoryReader history)
{
    // While the request is in flight its reply may still arrive and be recorded, so a finding made
    // now could be outdated before the user acts on it.
    if (PosCloseAttemptStore::isRunning(close.key))
        throw PosPendingCloseRefused(QStringLiteral("Este fecho ainda está a ser enviado. Aguarde a resposta."));
    // The finding starts as unavailable, so the return taken when the history does not read needs
    // to set nothing.
    PosPendingCloseCheck result{.close = close,
                                .finding = PosPendingCloseFinding::unavailable,
                                .documents = {},
                                .issuedTicket = _issuedTicket(close)};
    if (!result.issuedTicket.isEmpty()) {
        result.finding = PosPendingCloseFinding::accepted;
        co_return result;
    }

    std::optional<QList<PosHistoryDocument>> documents;
    try {
        std::optional<QList<PosHistoryDocument>> read = co_await history(session, close.ticket);
        documents = std::move(read);
    } catch (const FormatException &error) {
        // A history that does not parse is logged and leaves the finding at unavailable.
        // Exceptions of other kinds go on to the caller.
        qCWarning(_review) << "the document history did not read:" << error.message();
    }
    if (!documents)
        co_return result;
    QList<PosHistoryDocument> sameSales;
    QList<PosHistoryDocument> closedBy;
    bool closerUnknown = false;
    // One pass sorts the rows into those tied to the close, those that merely look like it and
    // those that closed its ticket. A single cannotTell row sets closerUnknown for the whole
    // check, even beside rows that are plainly another sale's. match gets no issued ticket here,
    // as a close that has one has already returned.
    for (const PosHistoryDocument &document : std::as_const(*documents)) {
        const Match found = match(close, document);
        if (found == Match::names)
            result.documents.append(document);
        else if (found == Match::sameSale)
            sameSales.append(document);
        else if (found == Match::closedElsewhere || found == Match::cannotTell)
            closedBy.append(document);
        closerUnknown = closerUnknown || found == Match::cannotTell;
    }
    // A sale of the same amount that does not name the close is it only
    // when it was issued on the close's table and the ticket no longer
    // holds what the close took; otherwise the history cannot tell. It is
    // listed beside a document on a partial close's ticket that only agrees
    // with the close.
    if ((result.documents.isEmpty() || _onItsTicketOnly(close, result.documents)) && !sameSales.isEmpty()) {
        // Taken before the loop adds to the documents. If nothing named the close and no sale
        // passes the table test, all the sales are shown as unlinked; if something did, the sales
        // that fail are left out and the finding is found.
        const bool named = !result.documents.isEmpty();
        std::optional<bool> holds = co_await ticketHoldsLines(session, close);
        result.ticketHoldsLines = holds;
        const QString closeTable = _tableKey(close.summary.table);
        for (const PosHistoryDocument &document : std::as_const(sameSales)) {
            // Compared with false itself: when the ticket could not be read the value is none, and
            // the sale is not tied to the close on a guess. A close or a document without a table
            // does not pass either.
            if (holds == false && !closeTable.isEmpty() && _tableKey(document.table) == closeTable)
                result.documents.append(document);
        }
        if (!named && result.documents.isEmpty()) {
            result.finding = PosPendingCloseFinding::unlinked;
            result.documents = sameSales;
            co_return result;
        }
    }
    // A document settles the matter however far back the list goes. Without one, notFound is said
    // only when the list reaches past the close; a list that stops short gives unknown.
    if (!result.documents.isEmpty())
        result.finding = PosPendingCloseFinding::found;
    else if (coversClose(*documents, close.recordedAt))
        result.finding = PosPendingCloseFinding::notFound;
    else
        result.finding = PosPendingCloseFinding::unknown;
    if (result.finding != PosPendingCloseFinding::notFound)
        co_return result;
    // No document yet proves nothing while the server may still commit the
    // request, nor while the ticket no longer holds what the close took.
    const qint64 limit = co_await serverCloseLimitSeconds();
    // notFound implies a valid recorded time, since coversClose answers false without one. The
    // guard keeps the limit invalid otherwise, and an invalid limit never counts as passed.
    if (close.recordedAt.isValid())
        result.serverLimitAt = close.recordedAt.addSecs(limit);
    // With a limit of 600 seconds, a close recorded at 10:00:00 is past it from 10:10:00 on.
    // QDateTime compares moments, so a recorded time in local time is set correctly against UTC.
    result.pastServerLimit = result.serverLimitAt.isValid() && result.serverLimitAt <= QDateTime::currentDateTimeUtc();
    if (result.pastServerLimit) {
        // The ticket is read after the limit and not sooner, because until then the server could
        // still complete the request and make the reading out of date.
        std::optional<bool> holds = co_await ticketHoldsLines(session, close);
        result.ticketHoldsLines = holds;
    }
    // Another sale closed the close's ticket, and the history (which reaches
    // back past the close) shows no document of this close. A ticket that
    // still holds the close's lines was not closed by it: "not found" holds.
    // A document the history cannot tell from this close's is never taken
    // for it: the close is settled as any other, once the user has checked.
    if (!closedBy.isEmpty() && result.ticketHoldsLines != true) {
        result.finding = PosPendingCloseFinding::closedElsewhere;
        result.closedBy = closedBy;
        result.closerUnknown = closerUnknown;
    }
    co_return result;
}

QCoro::Task<PosPendingCloseCheck> PosPendingCloseReview::check(GlobalData session, PosPendingCloseRecord close)
{
    return check(std::move(session), std::move(close), serverHistory);
}

// Decides whether the lack of a document means anything. The server lists its latest documents, so
// the list speaks for the close only if it includes one dated at least coverMarginSeconds before
// it. Rows whose date does not read prove nothing and are passed over.
bool PosPendingCloseReview::coversClose(const QList<PosHistoryDocument> &documents, const QDateTime &recordedAt)
{
    if (!recordedAt.isValid())
        return false;
    const QDateTime latestCovering = recordedAt.addSecs(-coverMarginSeconds);
    for (const PosHistoryDocument &document : documents) {
        const std::optional<QDateTime> date = ClassicTicketReading::readDate(document.date);
        if (date && date->isValid() && *date <= latestCovering)
            return true;
    }
    return false;
}

// The ticket whose document belongs to the close, when the check leaves exactly one answer. With
// several candidates it is empty, because picking the first could name another sale's ticket; the
// user has to choose.
QString PosPendingCloseReview::documentTicket(const PosPendingCloseCheck &check)
{
    if (check.finding == PosPendingCloseFinding::accepted)
        return check.issuedTicket;
    if (check.finding == PosPendingCloseFinding::found && check.documents.size() == 1)
        return check.documents.front().ticket.trimmed();
    return {};
}

// That leaves accepted, found, notFound and unknown. For the last two no document is shown, so
// confirming rests on what the user knows, and confirmWarning says so.
bool PosPendingCloseReview::canConfirm(const PosPendingCloseCheck &check)
{
    // A document that cannot be tied to the close is never confirmed as
    // its own: only the repeat tells. Nor is another sale's.
    return check.finding != PosPendingCloseFinding::unavailable && check.finding != PosPendingCloseFinding::unlinked
        && check.finding != PosPendingCloseFinding::closedElsewhere;
}

// Discarding lets the ticket be closed again, so each condition shuts out a way to issue the sale
// twice: no document in a history that reaches back far enough, no time left for the server to
// finish, and a ticket that still has the lines. The comparison with true also turns down a ticket
// that was not read.
bool PosPendingCloseReview::canDiscard(const PosPendingCloseCheck &check)
{
    return check.finding == PosPendingCloseFinding::notFound && check.pastServerLimit
        && check.ticketHoldsLines == true;
}

// The counterpart of canDiscard: here the ticket must have been read and no longer hold the lines.
// closerUnknown does not bar settling; the finding's text and settleWarning ask the user to check
// the document first.
bool PosPendingCloseReview::canSettle(const PosPendingCloseCheck &check)
{
    return check.finding == PosPendingCloseFinding::closedElsewhere && !check.closedBy.isEmpty()
        && check.pastServerLimit && check.ticketHoldsLines == false;
}

// Forgets the close without the watch that discard and settle keep. A confirmed close is held to
// have its document, so one in the history later is no cause for a report.
QCoro::Task<> PosPendingCloseReview::confirm(PosPendingCloseCheck check)
{
    if (!canConfirm(check))
        throw PosPendingCloseRefused(_checkFirst);
    co_await _forget(check, "confirmed by the user");
}

// canDiscard alone opens the way to _forget; the tests before it choose the message. Each finding
// gets its own reason, because what the user can do next differs: confirm, repeat the request or
// wait.
QCoro::Task<> PosPendingCloseReview::discard(PosPendingCloseCheck check)
{
    if (check.finding == PosPendingCloseFinding::found || check.finding == PosPendingCloseFinding::accepted)
        throw PosPendingCloseRefused(
            QStringLiteral("O histórico mostra um documento deste fecho; não pode ser descartado."));
    if (check.finding == PosPendingCloseFinding::unlinked)
        throw PosPendingCloseRefused(QStringLiteral("O histórico mostra um documento que pode ser deste fecho; não "
                                                    "pode ser descartado. Repita o pedido, com o mesmo ComID."));
    if (check.finding == PosPendingCloseFinding::notFound && !canDiscard(check))
        throw PosPendingCloseRefused(QStringLiteral("O servidor ainda pode concluir este fecho; não pode ser "
                                                    "descartado. Repita o pedido, com o mesmo ComID."));
    if (check.finding == PosPendingCloseFinding::closedElsewhere)
        throw PosPendingCloseRefused(
            QStringLiteral("O talão deste fecho foi fechado por outro documento; não pode ser descartado."));
    // Left for unknown and unavailable, where the history has to be consulted again.
    if (!canDiscard(check))
        throw PosPendingCloseRefused(_checkFirst);
    co_await _forget(check, "discarded by the user, the history showing no document", Forget::watched);
}

// The first refusal is for a ticket closed by another document when the limit or the ticket
// reading is still missing, where waiting helps. The second is for all other findings, to which
// settling does not apply.
QCoro::Task<> PosPendingCloseReview::settle(PosPendingCloseCheck check)
{
    if (check.finding == PosPendingCloseFinding::closedElsewhere && !canSettle(check))
        throw PosPendingCloseRefused(QStringLiteral("O servidor ainda pode concluir este fecho, ou o talão não foi "
                                                    "lido; o fecho fica pendente."));
    if (!canSettle(check))
        throw PosPendingCloseRefused(_checkFirst);
    co_await _forget(check, "settled by the user without a document, its ticket closed by another", Forget::watched);
}

// Looks for documents of closes that were discarded or settled without one. A close with something
// to report stays in the store, so it is reported at each call until acknowledge drops it. One
// with nothing to report is dropped once its watch has run out.
QCoro::Task<QList<PosLateDocument>> PosPendingCloseReview::lateDocuments(GlobalData session, HistoryReader history)
{
    const QList<PosDiscardedClose> all = co_await PosCloseAttemptStore::discardedCloses();
    QList<PosDiscardedClose> mine;
    for (const PosDiscardedClose &close : all) {
        if (close.apiUrl == session.apiUrl() && close.company == session.empresa())
            mine.append(close);
    }
    QList<PosLateDocument> late;
    // Nothing watched means no request to the server.
    if (mine.isEmpty())
        co_return late;
    std::optional<QList<PosHistoryDocument>> documents;
    try {
        // One listing serves all the watched closes, so no ticket is named.
        std::optional<QList<PosHistoryDocument>> read = co_await history(session, QString());
        documents = std::move(read);
    } catch (const FormatException &error) {
        qCWarning(_review) << "the document history did not read:" << error.message();
    }
    // Leaves before the loop, because a history that did not read shows no documents and would let
    // closes be dropped as if they had been looked for.
    if (!documents)
        co_return late;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const PosDiscardedClose &close : std::as_const(mine)) {
        // Carries over what match compares. The recorded request is not among it, so a partial
        // close's payments come from the summary alone here.
        PosPendingCloseRecord record;
        record.ticket = close.ticket;
        record.comId = close.comId;
        record.recordedAt = close.recordedAt;
        record.summary = close.summary;
        QList<PosHistoryDocument> shown;
        bool beforeDiscard = false;
        for (const PosHistoryDocument &document : std::as_const(*documents)) {
            if (!mayBe(record, document))
                continue;
            shown.append(document);
            const std::optional<QDateTime> date = ClassicTicketReading::readDate(document.date);
            const bool itsComId = !_rowComId(document).isEmpty();
            // A row with a ComId that got past mayBe has the close's own, so it is the close's
            // document whatever its date. Without one, a document dated before the discard, less
            // the clocks' margin, cannot come from closing the ticket again afterwards.
            beforeDiscard = beforeDiscard || itsComId
                || (date && close.discardedAt.isValid() && *date < close.discardedAt.addSecs(-clockSkewSeconds));
        }
        // A single look-alike dated after the discard is what closing the ticket again produces,
        // so it is not reported. Two of them may be the old sale and the new one. The watch ends
        // after watchDays, or at once when the discard has no valid time to count from.
        if (beforeDiscard || shown.size() > 1)
            late.append(PosLateDocument{.close = close, .documents = shown});
        else if (!close.discardedAt.isValid() || close.discardedAt.addDays(watchDays) < now)
            co_await PosCloseAttemptStore::dropDiscarded(close.key);
    }
    co_return late;
}

QCoro::Task<QList<PosLateDocument>> PosPendingCloseReview::lateDocuments(GlobalData session)
{
    return lateDocuments(std::move(session), serverHistory);
}

// Ends the report: lateDocuments works from the store, so a dropped close does not come up again.
// The log entry is the trace that remains.
QCoro::Task<> PosPendingCloseReview::acknowledge(PosLateDocument late)
{
    co_await PosCloseAttemptStore::dropDiscarded(late.close.key);
    qCWarning(_review) << "a discarded close shows in the history - ticket" << late.close.ticket << "ComId"
                       << PosService::loggableComId(late.close.comId) << "documents" << late.documents.size();
}

QString PosPendingCloseReview::lateDocumentText(const PosLateDocument &late)
{
    return FervText::format(QStringLiteral("Um fecho descartado (talão {p0}, total {p1}) aparece afinal no histórico "
                                           "do servidor. Verifique se a venda ficou faturada duas vezes:"),
                            {late.close.ticket, late.close.summary.total.isEmpty() ? QStringLiteral("-")
                                                                                   : late.close.summary.total})
        + u'\n' + _listed(late.documents);
}

bool PosPendingCloseReview::canRepeat(const PosPendingCloseCheck &check)
{
    const PosPendingCloseRecord &close = check.close;
    // These are the findings that leave open whether the document exists, or which of several it
    // is. notFound counts only while discarding is not allowed; once it is, the ticket is known to
    // hold its lines and can be closed afresh.
    const bool cannotTell = check.finding == PosPendingCloseFinding::unknown
        || check.finding == PosPendingCloseFinding::unavailable || check.finding == PosPendingCloseFinding::unlinked
        || (check.finding == PosPendingCloseFinding::notFound && !canDiscard(check))
        || (check.finding == PosPendingCloseFinding::found && check.documents.size() > 1);
    // A stored response rules out a repeat, even one that was not an acceptance. The ComId and the
    // request are both needed, because a request under another ComId would be a new close to the
    // server.
    return cannotTell && close.readable && !close.response && !close.comId.isEmpty() && !close.request.isEmpty();
}

// Builds the request again and does not resend the stored text: the envelope comes from the
// session in use now, with the recorded ComId, and the recorded elements are copied into it. The
// result is null when the record does not have the expected shape, and repeat tests for that
// before sending.
QString PosPendingCloseReview::sameRequest(const GlobalData &session, const PosPendingCloseRecord &close)
{
    const std::optional<XmlElement> root = XmlTree::parse(close.request);
    const XmlElement *request = root ? _requestElement(*root) : nullptr;
    // Action must be the first child and a plain text element: its text goes to the envelope's
    // constructor, and the copy starts from the second child. Anything in another order would be
    // lost or sent twice.
    if (!request || request->children.isEmpty() || request->children.first().name != u"Action"
        || !request->children.first().children.isEmpty() || close.comId.isEmpty())
        return {};
    PosServiceEnvelope envelope(session, close.comId, request->children.first().text);
    for (qsizetype i = 1; i < request->children.size(); ++i)
        _copy(envelope, request->children.at(i));
    return envelope.text();
}

// Sends the recorded request again under its own ComId, has the store keep the answer, and returns
// a new check of the stored record. It returns only when the server accepted; otherwise it throws,
// mostly PosPendingCloseRefused with the reason for the user.
QCoro::Task<PosPendingCloseCheck> PosPendingCloseReview::repeat(GlobalData session, PosPendingCloseCheck checked)
{
    if (!canRepeat(checked))
        throw PosPendingCloseRefused(_checkFirst);
    const PosPendingCloseRecord close = checked.close;
    const QString request = sameRequest(session, close);
    if (request.isNull())
        throw PosPendingCloseRefused(QStringLiteral("O pedido deste fecho não pode ser repetido."));

    using NoReply = SharedFunctions::NoReply;
    // Shared with the transport below, because the store passes back a reply or an exception but
    // not why a reply failed to come. The optional tells whether the transport ran to its end, and
    // the value inside gives the reason.
    auto sent = std::make_shared<std::optional<NoReply>>();
    auto transport = [session, sent](QString text) -> QCoro::Task<std::optional<QString>> {
        SharedFunctions::Exchange done = co_await SharedFunctions::exchange(
            PosServiceEnvelope::soapAction(), std::move(text), PosService::_apiOverride(session),
            SharedFunctions::closeTimeout);
        *sent = done.noReply;
        co_return std::move(done.reply);
    };
    // Puts the reply into a copy of the record and asks _issuedTicket, so a reply is accepted here
    // by the same rule that check applies once it is stored. The ComId handed in is not needed, as
    // the copy already carries it.
    const auto accepted = [close](const QString &reply, const QString &) {
        PosPendingCloseRecord answered = close;
        answered.response = reply;
        return !_issuedTicket(answered).isEmpty();
    };
    qCInfo(_review) << "pending close sent again - ticket" << close.ticket << "ComId"
                    << PosService::loggableComId(close.comId);
    QString reply;
    try {
        reply = co_await PosCloseAttemptStore::repeat(close, request, transport, accepted);
    } catch (const PosCloseUncertainException &) {
        // Nothing was noted, so the store gave up before an exchange was completed; this is
        // reported as a record that changed since the check.
        if (!sent->has_value())
            throw PosPendingCloseRefused(
                QStringLiteral("Este fecho mudou desde a consulta. Consulte o histórico de novo."));
        // The exchange noted no reason, and yet the store could not use what came of it, so the
        // user is told that the answer was unreadable.
        const NoReply why = **sent == NoReply::none ? NoReply::unreadable : **sent;
        throw PosPendingCloseRefused(SharedFunctions::noReplyText(why));
    }
    if (!accepted(reply, close.comId)) {
        // The server's own detail comes first. For a partial close the contract is read once more
        // purely for the message of its exception, which replaces the detail; if it does not
        // throw, the detail stays.
        QString said = ClassicCloseReply::read(reply).detail();
        if (!close.summary.whole) {
            try {
                PosPartialCloseContract::parseAck(reply, close.comId);
            } catch (const FormatException &error) {
                said = error.message();
            }
        }
        qCWarning(_review) << "a pending close sent again was not accepted";
        throw PosPendingCloseRefused(
            FervText::format(QStringLiteral("O servidor não aceitou o pedido repetido ({p0}). O fecho fica pendente."),
                             {said.isEmpty() ? QStringLiteral("-") : said}));
    }
    // As the store now holds it: answered, so the check needs no history.
    const QList<PosPendingCloseRecord> listed = co_await pending(session);
    // Looked up by key, since the close in hand dates from before the reply and checking it would
    // go back to the history.
    for (const PosPendingCloseRecord &now : listed) {
        if (now.key == close.key)
            co_return co_await PosPendingCloseReview::check(session, now);
    }
    // Reached when the key is no longer among this session's pending closes.
    throw PosPendingCloseRefused(QStringLiteral("Este fecho mudou desde a consulta. Consulte o histórico de novo."));
}

// Rates one history row against the close, going from the strongest evidence to the weakest:
// ComId, table, issued ticket, the close's own ticket, and last the amount with its details. The
// order matters, because each test that decides keeps the row from the weaker ones below: a row
// with a foreign ComId cannot come back as a sale of the same amount.
PosPendingCloseReview::Match PosPendingCloseReview::match(const PosPendingCloseRecord &close,
                                                           const PosHistoryDocument &document,
                                                           const QString &issuedTicket)
{
    const QString comId = _rowComId(document);
    if (!comId.isEmpty())
        return comId == close.comId ? Match::names : Match::none;
    // Another table's sale is never this close.
    const QString table = _tableKey(document.table);
    const QString closeTable = _tableKey(close.summary.table);
    // A table missing on either side rules nothing out. The keys make "012" and "12" one table
    // before they are compared.
    if (!table.isEmpty() && !closeTable.isEmpty() && table != closeTable)
        return Match::none;
    const Stamp stamp = _stamp(close, document);
    const Paid paid = _paid(close, document);
    const QString ticket = document.ticket.trimmed();
    // The ticket number is not enough by itself: the row must also be dated since the close. An
    // undated row goes on to the tests below.
    if (stamp == Stamp::since && !ticket.isEmpty() && !issuedTicket.trimmed().isEmpty()
        && ticket == issuedTicket.trimmed())
        return Match::names;
    // Type, series and customer as the close's, where both say one; the
    // total read on both sides.
    const std::optional<qint64> closeTotal = _cents(close.summary.total);
    const std::optional<qint64> documentTotal = _cents(document.total);
    const bool sameKind = _sameOrUnknown(close.summary.documentType, document.documentType)
        && _sameOrUnknown(close.summary.series, document.series)
        && _sameTaxIdOrUnknown(close.summary.taxId, document.customerVat);
    if (!ticket.isEmpty() && ticket == close.ticket.trimmed()) {
        // A whole close issues its document from the ticket itself, and so
        // does another terminal's close of the ticket, for the same total,
        // type and series: only the time and the payments tell them apart.
        // A partial close's document gets a ticket of its own, so a row on
        // the close's ticket that says otherwise than the close is the
        // rest of the ticket (or all of it) closed by another sale.
        const bool otherTotal = closeTotal && documentTotal && *closeTotal != *documentTotal;
        // Take a partial close of 10,00 and a row on its ticket for 25,00: that row is another
        // sale. For a whole close a different total, type or series does not decide, and the row
        // is judged by its date and payments alone.
        const bool otherSale = stamp == Stamp::before || paid == Paid::other
            || (!close.summary.whole && (!sameKind || otherTotal));
        if (otherSale)
            return Match::closedElsewhere;
        // Both a date since the close and payments that agree are needed to tie the row to it. If
        // the row has no readable date or says nothing of payments, the answer is cannotTell, and
        // check lists it among the documents that closed the ticket.
        return stamp == Stamp::since && paid == Paid::same ? Match::names : Match::cannotTell;
    }
    // An earlier sale of the same amount is never this close.
    if (stamp != Stamp::since)
        return Match::none;
    // A row on the close's own ticket has already been answered above, so this one is on a
    // different ticket, and a whole close's document is not. A row without a ticket goes on.
    if (close.summary.whole && !ticket.isEmpty())
        return Match::none;
    const QString source = _rowText(document.raw, {QStringLiteral("Talao_Origem"), QStringLiteral("TalaoOrigem")});
    if (!source.isEmpty() && source != close.ticket.trimmed())
        return Match::none;
    // Here both totals must be read and be equal; a missing total is not enough. On the close's
    // own ticket it was the other way round, and a missing total was not held against the row.
    const bool sameSale =
        closeTotal && documentTotal && *closeTotal == *documentTotal && sameKind && paid != Paid::other;
    if (!sameSale)
        return Match::none;
    // Equal amounts and details alone make it a sale like the close. Naming the close's ticket as
    // its source is what ties it to the close.
    return source.isEmpty() ? Match::sameSale : Match::names;
}

bool PosPendingCloseReview::mayBe(const PosPendingCloseRecord &close, const PosHistoryDocument &document,
                                  const QString &issuedTicket)
{
    // closedElsewhere and cannotTell both answer false: such a row may well be the sale that
    // closed the ticket after the discard, and lateDocuments would report it as the old one.
    const Match found = match(close, document, issuedTicket);
    return found == Match::names || found == Match::sameSale;
}

QString PosPendingCloseReview::title()
{
    return FervText::tr(QStringLiteral("Fechos por confirmar"));
}

QString PosPendingCloseReview::describe(const PosPendingCloseRecord &close)
{
    const QString recorded = close.recordedAt.isValid()
        ? QLocale().toString(close.recordedAt.toLocalTime(), QLocale::ShortFormat)
        : QStringLiteral("-");
    const auto orDash = [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("-") : text; };
    return FervText::format(QStringLiteral("Talão {p0}, mesa {p1}: {p2} série {p3}, total {p4}, registado em {p5}."),
                            {orDash(close.ticket), orDash(close.summary.table), orDash(close.summary.documentType),
                             orDash(close.summary.series), orDash(close.summary.total), recorded});
}

// Puts the check into words and tests the same fields as canDiscard and canSettle, so that a text
// saying the close can be settled appears only when settle would accept it. A condition changed
// there needs its branch changed here.
QString PosPendingCloseReview::findingText(const PosPendingCloseCheck &check)
{
    switch (check.finding) {
    case PosPendingCloseFinding::accepted:
        return FervText::format(
            QStringLiteral("O servidor aceitou este fecho (talão emitido {p0}). Confirme para o dar por concluído."),
            {check.issuedTicket});
    case PosPendingCloseFinding::found:
        // The same single document that documentTicket names; with more than one the user is asked
        // to repeat the request or choose.
        if (check.documents.size() == 1)
            return FervText::tr(
                       QStringLiteral("O histórico do servidor mostra um documento que corresponde a este fecho."))
                + u'\n' + _listed(check.documents);
        return FervText::format(QStringLiteral("O histórico do servidor mostra {p0} documentos que podem ser este "
                                               "fecho. Repita o pedido, com o mesmo ComID, para saber qual é, ou "
                                               "escolha o documento."),
                                {QString::number(check.documents.size())})
            + u'\n' + _listed(check.documents);
    case PosPendingCloseFinding::closedElsewhere: {
        if (check.closerUnknown)
            return _closerUnknownText(check);
        const QString ticket = check.close.ticket.trimmed();
        const QString listed = _listed(check.closedBy);
        // The limit is tested before the ticket because check reads the ticket only after the
        // limit. Until then a missing reading is no failure, and calling it one would mislead.
        if (!check.pastServerLimit) {
            const QString until = check.serverLimitAt.isValid()
                ? QLocale().toString(check.serverLimitAt.toLocalTime(), QLocale::ShortFormat)
                : QStringLiteral("-");
            return FervText::format(QStringLiteral("O talão {p0} foi fechado por outro documento, mas o servidor "
                                                   "ainda pode concluir este fecho até {p1}. O fecho fica pendente."),
                                    {ticket, until})
                + u'\n' + listed + QStringLiteral("\n\n")
                + FervText::tr(QStringLiteral("Consulte-o de novo depois dessa hora: se o histórico continuar sem "
                                              "documento deste fecho, pode dá-lo por resolvido sem documento "
                                              "próprio."));
        }
        // Asks whether there is a reading, not what it says. Past this point the reading is false,
        // as check does not give this finding when the ticket still holds the lines.
        if (!check.ticketHoldsLines)
            return FervText::format(QStringLiteral("O talão {p0} foi fechado por outro documento, mas não foi "
                                                   "possível ler o talão no servidor. O fecho fica pendente."),
                                    {ticket})
                + u'\n' + listed + QStringLiteral("\n\n")
                + FervText::tr(QStringLiteral("Consulte-o de novo quando o servidor responder: se o talão já não "
                                              "tiver as linhas deste fecho, pode dá-lo por resolvido sem documento "
                                              "próprio."));
        return FervText::format(QStringLiteral("O talão {p0} foi fechado por outro documento, e o histórico do "
                                               "servidor não mostra nenhum documento deste fecho: pode dá-lo por "
                                               "resolvido sem documento próprio."),
                                {ticket})
            + u'\n' + listed;
    }
    case PosPendingCloseFinding::unlinked: {
        const QString said = check.documents.size() == 1
            ? FervText::tr(QStringLiteral("O histórico do servidor mostra um documento do mesmo valor que não nomeia "
                                          "este fecho nem lhe fica ligado pela mesa e pelo talão: não é possível "
                                          "saber se é este fecho. O fecho fica pendente."))
            : FervText::format(QStringLiteral("O histórico do servidor mostra {p0} documentos do mesmo valor que não "
                                              "nomeiam este fecho nem lhe ficam ligados pela mesa e pelo talão: não "
                                              "é possível saber se algum é este fecho. O fecho fica pendente."),
                               {QString::number(check.documents.size())});
        return said + u'\n' + _listed(check.documents);
    }
    case PosPendingCloseFinding::notFound:
        // The same order as for closedElsewhere: the limit, then whether the ticket was read, then
        // what it holds. Only the last text, with the lines still there, goes with a close that
        // can be discarded.
        if (!check.pastServerLimit)
            return FervText::tr(QStringLiteral("O histórico do servidor ainda não mostra nenhum documento deste "
                                               "fecho, mas o servidor ainda o pode concluir. O fecho fica pendente."));
        if (!check.ticketHoldsLines)
            return FervText::tr(QStringLiteral("O histórico do servidor não mostra nenhum documento deste fecho, e "
                                               "não foi possível ler o talão no servidor. O fecho fica pendente."));
        // The lines are gone, yet no history row is known to have closed the ticket. Neither
        // discard nor settle is open then; what remains is to repeat the request or to confirm on
        // the user's own knowledge.
        if (!*check.ticketHoldsLines)
            return FervText::tr(QStringLiteral("O histórico do servidor não mostra nenhum documento deste fecho, mas "
                                               "o talão já não tem as linhas deste fecho. O fecho fica pendente."));
        return FervText::tr(QStringLiteral("O histórico do servidor não mostra nenhum documento deste fecho."));
    case PosPendingCloseFinding::unknown:
        return FervText::tr(QStringLiteral("O histórico do servidor não chega à hora deste fecho: não é possível "
                                           "saber se o documento foi emitido. O fecho fica pendente."));
    // Leaves the switch for the text below it. With no default label, a compiler can warn when a
    // finding is added without a text.
    case PosPendingCloseFinding::unavailable:
        break;
    }
    return FervText::tr(QStringLiteral("Não foi possível consultar o histórico de documentos. Tente novamente."));
}

// The one wording for a document, used in the lists and in candidateQuestion, so the user sees the
// same text when asked to choose. Blank fields show as a dash and keep their place.
QString PosPendingCloseReview::documentText(const PosHistoryDocument &document)
{
    const auto orDash = [](const QString &text) {
        return text.trimmed().isEmpty() ? QStringLiteral("-") : text.trimmed();
    };
    return FervText::format(QStringLiteral("{p0}, {p1}, total {p2}, mesa {p3}, talão {p4}"),
                            {document.displayNumber(), orDash(document.date), orDash(document.total),
                             orDash(document.table), orDash(document.ticket)});
}

QString PosPendingCloseReview::candidateQuestion(const PosHistoryDocument &document)
{
    return FervText::format(QStringLiteral("É este o documento deste fecho?\n{p0}"), {documentText(document)});
}

QString PosPendingCloseReview::confirmWarning(const PosPendingCloseCheck &check)
{
    // The two findings that canConfirm lets through without a document to show, hence the stronger
    // warning.
    if (check.finding == PosPendingCloseFinding::notFound || check.finding == PosPendingCloseFinding::unknown)
        return FervText::tr(QStringLiteral("O histórico não mostra este documento. Confirme só se souber que foi "
                                           "emitido: ao confirmar, este fecho fica dado por concluído e o pedido "
                                           "não volta a ser enviado."));
    return FervText::tr(
        QStringLiteral("Ao confirmar, este fecho fica dado por concluído e o pedido não volta a ser enviado."));
}

QString PosPendingCloseReview::discardWarning()
{
    return FervText::tr(QStringLiteral("Descarte só se tiver a certeza de que o documento não foi emitido. Depois de "
                                       "descartar, o talão pode ser fechado de novo; se o documento afinal existir, "
                                       "ficará emitido duas vezes."));
}

QString PosPendingCloseReview::settleWarning(const PosPendingCloseCheck &check)
{
    // Set by a single row that cannot be told apart, so the user is asked to check even when other
    // rows are plainly another sale's.
    if (check.closerUnknown)
        return FervText::tr(QStringLiteral("Não é possível saber se o documento que fechou o talão é deste fecho. "
                                           "Dê este fecho por resolvido só depois de verificar esse documento e de "
                                           "confirmar que a venda ficou nele. Este fecho fica sem documento próprio: "
                                           "nada é impresso e o pedido não volta a ser enviado."));
    return FervText::tr(QStringLiteral("Dê este fecho por resolvido só se a venda ficou no documento que fechou o "
                                       "talão. Este fecho fica sem documento próprio: nada é impresso e o pedido não "
                                       "volta a ser enviado."));
}

QString PosPendingCloseReview::repeatOffer()
{
    // What is promised here depends on the recorded ComId going out again, which sameRequest sees
    // to.
    return FervText::tr(QStringLiteral("Pode repetir o mesmo pedido, com o mesmo ComID: se o servidor já o recebeu, "
                                       "responde com o mesmo documento e não emite outro."));
}

QString PosPendingCloseReview::invoiceMissingText()
{
    return FervText::tr(QStringLiteral("O fecho ficou confirmado, mas o servidor ainda não tem os dados fiscais do "
                                       "documento. Imprima o talão a partir do histórico."));
}
