/*
 * Takes a paid ticket through its close and builds the invoice that is printed. The path first
 * re-reads the ticket and stops without writing if it no longer matches the snapshot the user paid
 * against, then writes customer and payments to the ticket, closes it whole or in part, and waits
 * for the fiscal data the invoice needs. Deleting the pending close record comes last, so a
 * failure at an earlier step leaves the record for a repeat or a review. The steps hand their
 * state on by value, and what the user should read is thrown as ClassicCloseError.
 */
#include "pos/services/close/pos_close_flow.h"

#include "platform/secure_store.h"
#include "pos/models/pos_document_reference.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/close/pos_close_in_progress.h"
#include "pos/services/invoice/pos_invoice_builder.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/linha_pos_reader.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "services/documents/customer_document_policy.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/format_exception.h"
#include "support/money_text.h"
#include "texts/ferv_text.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <chrono>

namespace {

Q_LOGGING_CATEGORY(_closeLog, "brevant.pos.close")

using namespace std::chrono_literals;

// The limit handed to the customer write; the other calls made here pass none.
constexpr auto _vatTimeout = 15s;
// Three reads of the table, each after a 350 ms pause, so a whole close is called unconfirmed no
// sooner than 1.05 s after its reply.
constexpr int _confirmationReads = 3;
constexpr auto _confirmationPause = 350ms;
// Six reads with a pause before each but the first: 5 x 700 ms, at least 3.5 s beside the time of
// the reads, before the fiscal data is given up on.
constexpr int _fiscalReads = 6;
constexpr auto _fiscalPause = 700ms;

// The name of a method the program knows ("N" cash, "M", "V", "C"); none
// for any other.
std::optional<QString> _knownPaymentLabel(const QString &code, const PosText &text)
{
    // Case and outer spaces do not count: " n " is cash as "N" is.
    const QString method = code.trimmed().toUpper();
    if (method == u"N")
        return text.ui(QStringLiteral("cash"));
    if (method == u"M")
        return text.ui(QStringLiteral("multibanco"));
    if (method == u"V")
        return text.ui(QStringLiteral("visa"));
    if (method == u"C")
        return text.ui(QStringLiteral("cheque"));
    return std::nullopt;
}

// Text of spaces alone counts as not given, which lets `values` fall back with value_or; what is
// returned is trimmed.
std::optional<QString> _nonBlank(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Takes the Portuguese source text and fills its {name} places from `values`. Being noreturn
// matters to callers such as checkDocument, whose last path ends in this call with no return after
// it.
[[noreturn]] void _failWith(const PosText &text, const QString &portuguese, const TextValues &values = {})
{
    throw ClassicCloseError(text.literal(portuguese, values));
}

// Neither the secure store nor the journal could record the close: it was
// not sent, and the journal's file is named.
[[noreturn]] void _failUnrecorded(const PosText &text, const PosCloseJournalException &error)
{
    _failWith(text, PosCloseJournalException::text(),
              {{QStringLiteral("p0"), error.path()}, {QStringLiteral("p1"), error.cause()}});
}

// Asked after a wait, since the window may have gone meanwhile. With no `alive` function the close
// counts as wanted. Leaving here undoes nothing already sent: a close recorded as pending stays
// recorded.
void _stillWanted(const PosCloseSetup &setup)
{
    if (setup.alive && !setup.alive())
        throw PosCloseAbandoned();
}

// Holds `setup` by reference across the suspension, so the caller must await it at once while its
// own copy lives in its frame, as the callers here do.
QCoro::Task<PosCloseTicket> _read(const PosCloseSetup &setup)
{
    PosCloseTicket ticket = co_await setup.readTicket();
    _stillWanted(setup);
    co_return ticket;
}

PosCloseRequest _closeRequest(const PosCloseValues &values, const QString &ticket)
{
    return PosCloseRequest{.amount = values.amount,
                           .taxId = values.taxId,
                           .documentType = values.documentType,
                           .email = values.email,
                           .customerName = values.customerName,
                           .originalNumber = values.originalNumber,
                           .originalDocumentType = values.originalDocumentType,
                           .paymentType = values.paymentMethod,
                           .reason = values.reason,
                           .originalSeries = values.originalSeries,
                           .series = values.series,
                           .ticket = ticket};
}

// Built outside the coroutines: g++ 12 mishandles large braced
// initialisers inside them.
PosPartialCloseRequest _partialRequest(const PosCloseValues &values, const PosCloseSetup &setup,
                                       const QString &ticket)
{
    // The payment snapshot is part of the fingerprint, so the same lines chosen on a ticket that
    // has since changed give a different fingerprint.
    PosPartialCloseRequest request;
    request.close = _closeRequest(values, ticket);
    request.fingerprint = QStringLiteral("classic-partial|") + setup.paymentSnapshot;
    request.lines = values.partialLines;
    request.table = setup.table;
    request.paymentParts = values.paymentParts;
    return request;
}

PosCloseRequest _wholeRequest(const PosCloseValues &values, const QString &ticket, const QString &amount,
                              const QString &sourceType)
{
    // `amount` is what writePayments returned: "0" once the payments stand on the ticket, or the
    // real amount when none were written there, as for a delivery note ("TL").
    PosCloseRequest close = _closeRequest(values, ticket);
    close.amount = amount;
    // A table view is sent as the company's source document type with nothing paid, whatever the
    // payment step chose. `sourceType` is empty for any other close, so it must not be used
    // outside this branch.
    if (values.tableView()) {
        close.amount = QStringLiteral("0");
        close.documentType = sourceType;
        close.paymentType = QStringLiteral("CC");
        close.series = QStringLiteral("A");
    }
    return close;
}

// The payments a close writes to the ticket before POS.Close: none for a
// partial close (it carries its own), a table view or a delivery note.
QList<PosInvoicePaymentPart> _ticketPayments(const PosCloseValues &values)
{
    if (values.partial() || values.tableView() || values.documentType == u"TL")
        return {};
    if (!values.paymentParts.isEmpty())
        return values.paymentParts;
    // Without separate parts the whole amount is one payment: method "N" with amount "12.50" gives
    // a single part of type "N" and "12.50".
    return {PosInvoicePaymentPart{.paymentType = values.paymentMethod,
                                  .method = PosCloseFlow::paymentLabel(values.paymentMethod),
                                  .amount = values.amount}};
}

// What the pending-close review shows of a whole close, and what tells its
// document from another close of the ticket.
PosPendingCloseSummary _wholeSummary(const PosCloseValues &values, const QString &table)
{
    // The ticket's own total wins; the amount is read only when the ticket gave none. If neither
    // gives a number the total is left empty, not shown as zero.
    const std::optional<qint64> total = values.totalCents ? values.totalCents : MoneyText::readCents(values.amount);
    QList<PosPendingClosePayment> payments;
    // Taken from the same function writePayments uses, so the recorded payments are the ones
    // really written to the ticket. Keep both on that function, or a review would compare against
    // the wrong payments.
    for (const PosInvoicePaymentPart &part : _ticketPayments(values))
        payments.append(PosPendingClosePayment{.type = part.paymentType, .amount = part.amount});
    return PosPendingCloseSummary{.table = table,
                                  .documentType = values.documentType,
                                  .series = values.series,
                                  .amount = values.amount,
                                  .total = total ? MoneyText::formatCents(*total) : QString(),
                                  .taxId = values.taxId,
                                  .customerName = values.customerName.value_or(QString()),
                                  .lineCount = 0,
                                  .whole = true,
                                  .linesBefore = {},
                                  .payments = payments};
}

// The document's own identifier, which the e-mail asks the server about;
// the ticket only when the server gave none.
std::optional<QString> _documentId(const PosFiscalData &fiscal, const QString &ticket)
{
    // No value here does not mean the document has no identifier: the internal one is usable and
    // reaches the builder inside the fiscal data.
    if (PosDocumentReference::normalizeInternalId(fiscal.internalId))
        return std::nullopt;
    return ticket;
}

// What a failed write of the close tells the user: the server's words when
// it answered, else why no answer came.
QString _said(const PosRequestError &error, const PosText &text)
{
    using NoReply = SharedFunctions::NoReply;
    // In these two cases the server did answer, and its own words tell more than a general
    // message.
    if (error.kind() == PosRequestError::Kind::refused || error.kind() == PosRequestError::Kind::fault)
        return error.detail();
    if (error.kind() == PosRequestError::Kind::noReply
        && (error.noReply() == NoReply::connection || error.noReply() == NoReply::noAddress))
        return text.literal(QStringLiteral("sem resposta"));
    return text.literal(error.message());
}

} // namespace

// ---- The flow -----------------------------------------------------------------

QCoro::Task<PosCloseResult> PosCloseFlow::run(PosCloseSetup setup, std::optional<ClassicPaymentRequest> request)
{
    // The window asks before quitting until the invoice exists.
    const PosCloseInProgress::Guard closing;
    // Comes before any write, so a ticket altered at another till costs nothing; the result then
    // carries the fresh ticket for the caller to show.
    PosCloseResult result = co_await recheck(setup);
    if (result.changed)
        co_return result;
    // A copy of its own, because closeWhole's answer later replaces result.ticket, while the
    // invoice and the deletion of the record need the ticket as it was paid.
    const PosCloseTicket paid = result.ticket;

    PosCloseValues values = PosCloseFlow::values(request ? &*request : nullptr, setup.companyDocumentType, paid);
    // Checked before the first write to the server, so a document that cannot be issued leaves the
    // ticket untouched.
    const QString sourceType = checkDocument(values, setup.companyDocumentType, setup.text);

    // The ticket read back is not kept: its identity has been checked inside, and the later steps
    // go on with `paid`.
    co_await writeCustomer(setup, values, paid);
    const Payments payments = co_await writePayments(setup, values, paid.ticket);
    // With several parts the close and the invoice carry the type of the first one.
    values.paymentMethod = payments.method;

    // A partial close issues its document under another ticket number, and the fiscal data, VAT
    // rows and document identifier must be asked for under that one. For a whole close the number
    // stays the same.
    QString closedTicket = paid.ticket;
    if (values.partial()) {
        const PosPartialCloseAck ack = co_await closePartialAck(setup, values, paid.ticket);
        closedTicket = ack.issuedTicket;
        // The close itself is done and only the stored copy of its reply is missing, so this
        // becomes a notice beside the invoice and not an error.
        if (ack.notKept)
            result.notice = setup.text.literal(PosCloseNotKeptException::text(), {{QStringLiteral("p0"), *ack.notKept}});
        // result.ticket still holds the table as it was before the close, with the lines just
        // paid, so the caller has to read it again.
        result.table = PosCloseTable::readAgain;
    } else {
        // Here the result does hold the table after the close: closeWhole returns the ticket it
        // found there. For a table view that is the reopened copy, hence `kept`.
        result.ticket = co_await closeWhole(setup, values, paid.ticket, payments.amount, sourceType);
        result.table = values.tableView() ? PosCloseTable::kept : PosCloseTable::cleared;
    }

    const PosFiscalData fiscal = co_await fiscalData(setup.session, closedTicket);
    _stillWanted(setup);
    // Thrown before `confirm`, so the close stays recorded although the server has closed the
    // ticket.
    if (!fiscal.hasFiscalIdentity())
        _failWith(setup.text,
                  QStringLiteral("Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                                 "Consulte o histórico antes de imprimir."));
    const QList<PosIvaSummary> vatRows = co_await vatSummary(setup.session, closedTicket);
    _stillWanted(setup);
    result.invoice = invoice(setup.session, values, fiscal, vatRows, paid, setup.table, closedTicket);
    // Said once, beside the invoice of a close the journal recorded.
    if (const std::optional<QString> cause = PosCloseAttemptStore::storeUnavailableNotice()) {
        // Joined on a new line, so that a notice already set is not lost.
        const QString said =
            setup.text.literal(PosCloseAttemptStore::storeUnavailableText(), {{QStringLiteral("p0"), *cause}});
        result.notice = result.notice ? *result.notice + u'\n' + said : said;
    }

    // The pending record goes only once the invoice exists. A store that
    // fails now costs a question at the next review, never the invoice.
    try {
        // Uses the ticket that was paid, not closedTicket: for a partial close the latter is the
        // issued document's number, while the pending entry belongs to the original ticket.
        co_await PosCloseAttemptStore::confirm(setup.session, paid.ticket);
    } catch (const SecureStoreException &error) {
        qCWarning(_closeLog) << "a finished close stays recorded:" << error.detail();
    }
    // Asked only after the record is dealt with, so a window closed meanwhile does not leave a
    // finished close pending.
    _stillWanted(setup);
    co_return result;
}

// ---- The steps ------------------------------------------------------------------

QCoro::Task<PosCloseResult> PosCloseFlow::recheck(PosCloseSetup setup)
{
    PosCloseResult result;
    result.ticket = co_await _read(setup);
    // Any difference in the snapshot counts as a change, even when the total is the same.
    result.changed = result.ticket.snapshot != setup.paymentSnapshot;
    co_return result;
}

PosCloseValues PosCloseFlow::values(const ClassicPaymentRequest *request, const QString &companyDocumentType,
                                    const PosCloseTicket &ticket)
{
    PosCloseValues values;
    const std::optional<PosEntitySearchResult> &customer = ticket.customer;
    const QString customerCode = customer ? customer->entityCode.trimmed() : QString();
    const std::optional<QString> customerName = customer ? std::optional<QString>(customer->name) : std::nullopt;
    // An unknown total is written as 0 cents here, whereas values.totalCents stays empty, so later
    // code can still tell the two apart.
    const QString wholeAmount = MoneyText::formatCentsWithPoint(ticket.totalCents.value_or(0));
    values.totalCents = ticket.totalCents;
    // Without a payment request the ticket is closed at once: company document type, series "A",
    // cash, the full total, and the customer the ticket already has.
    if (!request) {
        values.documentType = companyDocumentType.trimmed().toUpper();
        values.series = QStringLiteral("A");
        values.paymentMethod = QStringLiteral("N");
        values.amount = wholeAmount;
        values.taxId = ticket.vat.trimmed();
        values.customerCode = customerCode;
        values.customerName = customerName;
        return values;
    }
    // Each field is taken from the request when not blank, else from the ticket or the company
    // default. The type is upper-cased since later checks compare it with codes such as "TL" and
    // "DB".
    values.documentType = (_nonBlank(request->documentType).value_or(companyDocumentType)).trimmed().toUpper();
    values.series = _nonBlank(request->series).value_or(QStringLiteral("A"));
    values.paymentMethod = request->paymentType.trimmed();
    values.amount = _nonBlank(request->amount).value_or(wholeAmount);
    values.taxId = _nonBlank(request->taxId).value_or(ticket.vat.trimmed());
    values.customerCode = _nonBlank(request->customerCode).value_or(customerCode);
    values.customerName = _nonBlank(request->customerName);
    // A blank name in the request falls back to the ticket's customer; the result stays empty only
    // when the ticket has no customer either.
    if (!values.customerName)
        values.customerName = customerName;
    values.email = request->email;
    values.originalDocumentType = request->originalDocumentType;
    values.originalSeries = request->originalSeries;
    values.originalNumber = request->originalNumber;
    values.reason = request->reason;
    values.paymentParts = request->paymentParts;
    values.partialLines = request->partialLines;
    return values;
}

QString PosCloseFlow::checkDocument(const PosCloseValues &values, const QString &companyDocumentType,
                                    const PosText &text)
{
    // Returns the source type that a table view is sent as, and an empty string for any other
    // document. All failures are thrown as texts for the user.
    if (!CustomerDocumentPolicy::canIssue(values.documentType, values.taxId))
        _failWith(text, QStringLiteral("O documento requer contribuinte válido."));
    if (CustomerDocumentPolicy::requiresCustomer(values.documentType)
        && !CustomerDocumentPolicy::hasCustomer(_nonBlank(values.customerCode))) {
        _failWith(text,
                  values.documentType == u"DB" ? QStringLiteral("Nota de crédito requer cliente associado.")
                                               : QStringLiteral("Fatura/Recibo requer cliente associado."));
    }
    // A table view reopens a copy of the whole ticket, which a choice of lines could not give.
    if (values.tableView() && values.partial())
        _failWith(text, QStringLiteral("A visualização de mesa requer o talão completo."));
    if (!values.tableView())
        return {};
    try {
        // Throws FormatException for a company document type that has no table view, which is
        // turned into a text naming that type.
        return PosTablePreviewContract::sourceDocumentType(companyDocumentType);
    } catch (const FormatException &) {
        _failWith(text, QStringLiteral("Visualização de mesa não suportada para o tipo de documento {type}."),
                  {{QStringLiteral("type"), companyDocumentType}});
    }
}

QCoro::Task<PosCloseTicket> PosCloseFlow::writeCustomer(PosCloseSetup setup, PosCloseValues values,
                                                        PosCloseTicket ticket)
{
    // With neither a tax number nor a customer on the ticket there is nothing to write, and the
    // ticket is returned as it came.
    const bool chosenCustomer = ticket.customer && !ticket.customer->entityCode.trimmed().isEmpty();
    if (values.tableView() || (values.taxId.isEmpty() && !chosenCustomer))
        co_return ticket;
    // The failure is held back until the window has been asked for: an abandoned close then ends
    // as abandoned, not with an error nobody is there to read.
    QString said;
    bool taken = true;
    try {
        co_await PosTicketService::posVat(setup.session, values.customerCode, setup.table, setup.position,
                                          ticket.ticket, values.taxId,
                                          std::chrono::duration_cast<std::chrono::milliseconds>(_vatTimeout));
    } catch (const PosRequestError &error) {
        said = _said(error, setup.text);
        taken = false;
    }
    _stillWanted(setup);
    if (!taken)
        _failWith(setup.text, QStringLiteral("Pos.Vat retornou erro: {response}"),
                  {{QStringLiteral("response"), said}});
    // An accepted write is not taken as proof. The ticket is read again and must carry the
    // customer and tax number, or the close stops here, before any payment is touched.
    PosCloseTicket written = co_await _read(setup);
    requireTicketIdentity(written, values.customerCode, values.taxId, setup.country);
    co_return written;
}

QCoro::Task<PosCloseFlow::Payments> PosCloseFlow::writePayments(PosCloseSetup setup, PosCloseValues values,
                                                                QString ticket)
{
    // Returns the amount and method the close has to carry. When no payments go to the ticket,
    // both are handed back unchanged.
    Payments payments{.amount = values.amount, .method = values.paymentMethod};
    // A partial close carries its payments; a table view and a delivery
    // note record none, and the delivery note's close carries its amount.
    const QList<PosInvoicePaymentPart> parts = _ticketPayments(values);
    if (parts.isEmpty())
        co_return payments;
    // The payments will stand on the ticket itself, so the close must not carry the amount a
    // second time.
    payments.amount = QStringLiteral("0");
    if (!values.paymentParts.isEmpty())
        payments.method = parts.first().paymentType;
    const PosText &text = setup.text;
    try {
        // Clearing comes first because an earlier attempt may have left payments behind; without
        // it, repeating a close of 10.00 and 2.50 could leave 25.00 on the ticket instead of
        // 12.50.
        co_await PosTicketService::clearTalaoPaymentsPOS(setup.session, ticket);
    } catch (const PosRequestError &error) {
        throw ClassicCloseError(
            text.ui(QStringLiteral("clearTicketPaymentsFailed"), {{QStringLiteral("response"), _said(error, text)}}));
    }
    // Written one after another, stopping at the first failure. Parts already added stay on the
    // ticket until the next attempt clears them.
    for (const PosInvoicePaymentPart &part : std::as_const(parts)) {
        try {
            co_await PosTicketService::addTalaoPaymentPOS(setup.session, part, ticket);
        } catch (const PosRequestError &error) {
            throw ClassicCloseError(
                text.ui(QStringLiteral("addTicketPaymentFailed"),
                        {{QStringLiteral("payment"), part.method}, {QStringLiteral("response"), _said(error, text)}}));
        }
    }
    // Not asked between the writes, so a window closing halfway does not leave only some of the
    // parts written.
    _stillWanted(setup);
    co_return payments;
}

QCoro::Task<PosCloseTicket> PosCloseFlow::closeWhole(PosCloseSetup setup, PosCloseValues values, QString ticket,
                                                     QString amount, QString sourceType)
{
    const PosText &text = setup.text;
    const PosCloseRequest close = _wholeRequest(values, ticket, amount, sourceType);
    // Kept outside the handler because C++ allows no co_await inside a catch block, and the table
    // has to be read after this failure.
    std::optional<PosRequestError> unanswered;
    try {
        const ClassicCloseReply judged = co_await PosCloseService::closePOS(setup.session, close,
                                                                       _wholeSummary(values, setup.table));
        // A plain refusal from the server settles the matter: it is shown at once, without reading
        // the table.
        if (judged.hasCloseError()) {
            qCDebug(_closeLog).noquote() << "POS.Close refused:" << judged.detail();
            throw ClassicCloseError(judged.closeErrorText(text));
        }
    } catch (const PosCloseUncertainException &) {
        throw ClassicCloseError(text.literal(PosCloseUncertainException::text()));
    } catch (const PosCloseJournalException &error) {
        _failUnrecorded(text, error);
    } catch (const PosRequestError &error) {
        unanswered = error;
    }
    _stillWanted(setup);
    // A lost or unreadable reply leaves the close in doubt: it counts as
    // taken only once the ticket has left the table, and the invoice
    // follows. A certificate refused, or no (https) address, kept the
    // request from leaving at all: that is said as it is, and the close
    // stays recorded for the same request to go again.
    const bool answered = !unanswered;
    if (unanswered) {
        const SharedFunctions::NoReply why = unanswered->noReply();
        if (why == SharedFunctions::NoReply::untrustedCertificate || why == SharedFunctions::NoReply::noAddress
            || why == SharedFunctions::NoReply::notHttps)
            throw ClassicCloseError(text.literal(unanswered->message()));
        qCInfo(_closeLog) << "POS.Close gave no usable reply; reading the table";
    }

    // The ticket must have left the table. A read that fails shows nothing
    // either way: the close stays in doubt, said as such, never as an
    // unexpected error that invites a second close.
    PosCloseTicket after;
    bool left = false;
    for (int read = 0; read < _confirmationReads && !left; ++read) {
        // The pause comes before the first read too, giving the server time to take the ticket off
        // the table.
        co_await QCoro::sleepFor(_confirmationPause);
        _stillWanted(setup);
        std::optional<PosCloseTicket> found;
        try {
            found = co_await _read(setup);
        } catch (const ClassicPosException &error) {
            qCInfo(_closeLog) << "the table did not read after the close:" << error.what();
        }
        if (found) {
            after = std::move(*found);
            // Closing ticket "120": finding "121", or "120" without lines, means it has left;
            // "120" still with lines means it has not, and the loop reads again. A failed read
            // leaves `left` false and uses up one of the three tries.
            left = after.ticket != ticket || after.lines.isEmpty();
        }
    }
    // Both cases fail with the close still recorded; they differ in the text, since here the
    // server gave no usable reply and below it did.
    if (!left && !answered)
        throw ClassicCloseError(text.ui(QStringLiteral("closeConfirmFailed")));
    if (!left)
        _failWith(text, QStringLiteral("Fecho pendente de confirmação. Consulte o histórico."));
    // Together with the check above this asks for a different ticket number with lines on it, the
    // reopened copy. An empty table is enough for an ordinary close but not for a table view.
    if (values.tableView() && (after.ticket.isEmpty() || after.lines.isEmpty()))
        _failWith(text, QStringLiteral("A visualização foi emitida, mas não foi possível confirmar a cópia aberta na "
                                       "mesa. Consulte o histórico antes de repetir."));
    co_return after;
}

QCoro::Task<QString> PosCloseFlow::closePartial(PosCloseSetup setup, PosCloseValues values, QString ticket)
{
    // For callers that need just the issued number; a reply that could not be kept (`notKept`)
    // goes unreported this way.
    const PosPartialCloseAck ack = co_await closePartialAck(std::move(setup), std::move(values), std::move(ticket));
    co_return ack.issuedTicket;
}

QCoro::Task<PosPartialCloseAck> PosCloseFlow::closePartialAck(PosCloseSetup setup, PosCloseValues values,
                                                              QString ticket)
{
    const PosText &text = setup.text;
    const PosPartialCloseRequest partial = _partialRequest(values, setup, ticket);
    // The table is not read to confirm a partial close, as closeWhole does: the ticket may rightly
    // stay there with its remaining lines, so the server's acknowledgement is the evidence.
    std::optional<PosPartialCloseAck> ack;
    try {
        ack = co_await PosCloseService::partialClosePOS(setup.session, partial);
    } catch (const PosCloseUncertainException &) {
        throw ClassicCloseError(text.literal(PosCloseUncertainException::text()));
    } catch (const PosCloseJournalException &error) {
        _failUnrecorded(text, error);
    } catch (const SecureStoreException &error) {
        // Nothing left: the close is recorded before it is sent.
        _failWith(text,
                  QStringLiteral("O armazenamento seguro deste posto falhou ({cause}): o fecho não foi enviado. "
                                 "Tente novamente."),
                  {{QStringLiteral("cause"), error.detail().isEmpty() ? error.message() : error.detail()}});
    } catch (const FormatException &error) {
        // The codes checked before sending have texts of their own.
        if (error.message().contains(u"TAX_ID_REQUIRED") || error.message().contains(u"REFERENCE_REQUIRED"))
            throw;
        // Other format errors are shown with their own message, while the two codes above pass
        // unchanged to a caller that has texts for them.
        throw ClassicCloseError(text.literal(error.message()));
    }
    _stillWanted(setup);
    // No acknowledgement leaves the close unconfirmed, never assumed done.
    if (!ack)
        throw ClassicCloseError(text.ui(QStringLiteral("closeConfirmFailed")));
    co_return *ack;
}

QCoro::Task<PosFiscalData> PosCloseFlow::fiscalData(GlobalData session, QString ticket)
{
    // The last reply that held any field, returned if no read names the document. Callers must
    // therefore check hasFiscalIdentity themselves; the result may also be wholly empty.
    PosFiscalData remembered;
    for (int read = 0; read < _fiscalReads; ++read) {
        // At the top of the loop, so that the `continue` after a failed read also waits before
        // trying again.
        if (read > 0)
            co_await QCoro::sleepFor(_fiscalPause);
        PosFiscalData data;
        try {
            data = (co_await PosTicketService::getTalaoCompleto(session, ticket, QStringLiteral("2.0"))).fiscal;
        } catch (const PosRequestError &) {
            // A failed read counts as none; the next read may do.
            continue;
        }
        // The first reply that names the document is the answer: a date
        // it lacks is one the invoice shows none of.
        if (data.hasFiscalIdentity())
            co_return data;
        if (!data.fields.isEmpty())
            remembered = std::move(data);
    }
    co_return remembered;
}

QCoro::Task<QList<PosIvaSummary>> PosCloseFlow::vatSummary(GlobalData session, QString ticket)
{
    try {
        // A request that fails gives an empty list: the document is already issued, and missing
        // VAT rows must not stop its invoice.
        co_return co_await PosTicketService::getIvaResumo(session, ticket);
    } catch (const PosRequestError &error) {
        // The invoice then takes its VAT from the fiscal data.
        qCInfo(_closeLog) << "the VAT summary did not read:" << error.what();
        co_return QList<PosIvaSummary>();
    }
}

PosInvoice PosCloseFlow::invoice(const GlobalData &session, const PosCloseValues &values, const PosFiscalData &fiscal,
                                 const QList<PosIvaSummary> &vatRows, const PosCloseTicket &paidTicket,
                                 const QString &table, const QString &closedTicket)
{
    // What the invoice prints, as the ticket stood when it was paid.
    QList<LinhaPos> lines;
    if (values.partial()) {
        // A partial close prints the chosen lines, as the paid ticket still lists those that were
        // not part of it.
        for (const PosPartialCloseLine &line : std::as_const(values.partialLines))
            lines.append(line.toLinhaPos());
    } else {
        lines = paidTicket.lines;
    }
    QString net = MoneyText::formatCentsWithPoint(paidTicket.subtotalCents.value_or(0));
    QString tax = MoneyText::formatCentsWithPoint(paidTicket.taxCents.value_or(0));
    QString total = MoneyText::formatCentsWithPoint(paidTicket.totalCents.value_or(0));
    // The ticket's totals cover all its lines, so they do not fit a partial close: net and tax
    // come from the fiscal data, and the total is the sum of the chosen lines, for example 750 +
    // 500 = 1250 cents.
    if (values.partial()) {
        net = fiscal.netAmount.value_or(QStringLiteral("0"));
        tax = fiscal.taxAmount.value_or(QStringLiteral("0"));
        qint64 linesTotal = 0;
        for (const LinhaPos &line : std::as_const(lines))
            linesTotal += MoneyText::readCentsOr0(line.Valor_Linha_Total);
        total = MoneyText::formatCentsWithPoint(linesTotal);
    }
    PosInvoiceBuilder::Pedido pedido;
    pedido.customerVat = values.taxId;
    pedido.discount = QStringLiteral("0");
    pedido.documentType = values.documentType;
    pedido.vat = tax;
    pedido.ivaRows = vatRows;
    pedido.lines = lines;
    pedido.table = table;
    // The amount really paid, not the "0" the close may have been sent with.
    pedido.paidAmount = values.amount;
    pedido.paymentType = values.paymentMethod;
    pedido.net = net;
    pedido.documentId = _documentId(fiscal, closedTicket);
    pedido.serviceFee = QStringLiteral("0");
    pedido.total = total;
    pedido.paymentParts = values.paymentParts;
    // The invoice is Portuguese whatever the interface language: a method
    // the paper knows is named there as the paper names it, not as the
    // payment step showed it.
    const PosText paper = PosText::fromCode(QStringLiteral("pt"));
    // Changes the copy held by `pedido`, so `values` keeps the names shown on screen. A code
    // outside the four known ones keeps the name it came with.
    for (PosInvoicePaymentPart &part : pedido.paymentParts) {
        if (std::optional<QString> named = _knownPaymentLabel(part.paymentType, paper))
            part.method = std::move(*named);
    }
    return PosInvoiceBuilder::fromPedido(session, fiscal, pedido);
}

QCoro::Task<std::optional<PosInvoice>> PosCloseFlow::issuedInvoice(GlobalData session, QString ticket,
                                                                   QString table)
{
    // Rebuilds an invoice for a ticket already closed, from what the server holds alone. No value
    // is returned when the document still has no fiscal identity after all the reads.
    const PosFiscalData fiscal = co_await fiscalData(session, ticket);
    if (!fiscal.hasFiscalIdentity())
        co_return std::nullopt;
    QList<LinhaPos> lines;
    try {
        // fiscalData hands back only the fiscal part of the reply, so the lines take another read.
        // A refusal or fault on it is passed on; a missing reply leaves the lines empty.
        lines = LinhaPosReader::fromDocumentRows(
            (co_await PosTicketService::getTalaoCompleto(session, ticket, QStringLiteral("2.0"))).rows);
    } catch (const PosRequestError &error) {
        // Without a reply the invoice is printed from the fiscal data alone.
        if (error.kind() != PosRequestError::Kind::noReply)
            throw;
    }
    const QList<PosIvaSummary> vatRows = co_await vatSummary(session, ticket);
    PosInvoiceBuilder::Pedido pedido;
    pedido.customerVat = fiscal.customerVat;
    pedido.documentType = fiscal.documentType.value_or(QString());
    pedido.vat = fiscal.taxAmount.value_or(QStringLiteral("0"));
    pedido.ivaRows = vatRows;
    pedido.lines = lines;
    pedido.table = table;
    // The payments are not known here, so the document's total stands for the amount paid and no
    // payment parts are set.
    pedido.paidAmount = fiscal.totalAmount.value_or(QStringLiteral("0"));
    pedido.net = fiscal.netAmount.value_or(QStringLiteral("0"));
    pedido.documentId = _documentId(fiscal, ticket);
    pedido.total = fiscal.totalAmount.value_or(QStringLiteral("0"));
    co_return PosInvoiceBuilder::fromPedido(session, fiscal, pedido);
}

// An empty code or tax number is not checked, as none was asked for. Codes match without regard to
// case or outer spaces ("c01 " equals "C01"), and tax numbers are compared after normalising both
// for the country, so a difference in writing alone need not stop the close.
void PosCloseFlow::requireTicketIdentity(const PosCloseTicket &ticket, const QString &customerCode, const QString &vat,
                                         const QString &country)
{
    if (!customerCode.isEmpty() && ticket.ticketEntity.trimmed().toLower() != customerCode.trimmed().toLower())
        throw ClassicPosException(customerUnconfirmedText());
    if (!vat.isEmpty()
        && EntityTaxIdService::normalize(country, ticket.ticketVat) != EntityTaxIdService::normalize(country, vat))
        throw ClassicPosException(taxIdUnconfirmedText());
}

QString PosCloseFlow::paymentLabel(const QString &code)
{
    return paymentLabel(code, PosText::of());
}

QString PosCloseFlow::paymentLabel(const QString &code, const PosText &text)
{
    // Known codes get their name, others are shown as the code itself (" x1 " becomes "X1"), and a
    // blank one gets the general word for payment, so a label is never just spaces.
    if (std::optional<QString> known = _knownPaymentLabel(code, text))
        return *known;
    const QString method = code.trimmed().toUpper();
    if (!method.isEmpty())
        return method;
    return text.ui(QStringLiteral("payment"));
}

QString PosCloseFlow::ticketChangedText()
{
    // Returned with {p0} still in it; the caller puts in the new total.
    return QStringLiteral("O talão foi alterado noutro posto. As parcelas indicadas foram limpas. Novo total: {p0}.");
}

QString PosCloseFlow::customerUnconfirmedText()
{
    return QStringLiteral("O servidor não confirmou a entidade no talão; o fecho foi impedido.");
}

QString PosCloseFlow::taxIdUnconfirmedText()
{
    return QStringLiteral("O servidor não confirmou o NIF no talão; o fecho foi impedido.");
}
