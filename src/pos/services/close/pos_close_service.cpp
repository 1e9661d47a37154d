// The full and the partial close of PosService.
#include "pos/services/close/pos_close_service.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_partial_close_contract.h"
#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/transport/pos_error.h"

#include "platform/secure_store.h"
#include "pos/models/global_data.h"
#include "support/format_exception.h"
#include "support/money_text.h"

#include <QLoggingCategory>
#include <cmath>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(_closes, "brevant.pos.closes")

QCoro::Task<SharedFunctions::Exchange> _exchangeClose(GlobalData session, QString request)
{
    SharedFunctions::Exchange done = co_await SharedFunctions::exchange(
        PosServiceEnvelope::soapAction(), request, PosService::_apiOverride(session), SharedFunctions::closeTimeout);
    co_return done;
}

// Gives the reply alone, the form the store expects from a transport. The reason for a missing
// reply is dropped here; closePOS calls _exchangeClose itself because it needs that reason.
QCoro::Task<std::optional<QString>> _postClose(GlobalData session, QString request)
{
    SharedFunctions::Exchange done = co_await _exchangeClose(std::move(session), std::move(request));
    co_return std::move(done.reply);
}

// Turns parseAck's exceptions into the yes or no the store asks for. Only FormatException means
// "not accepted"; another exception type would pass through to the store.
bool _accepted(const QString &reply, const QString &comId)
{
    try {
        PosPartialCloseContract::parseAck(reply, comId);
        return true;
    } catch (const FormatException &) {
        return false;
    }
}

PosPendingCloseSummary _summary(const PosPartialCloseRequest &request, const QString &table)
{
    qint64 total = 0;
    QMap<QString, qint64> before;
    for (const PosPartialCloseLine &line : request.lines) {
        // Added up from each line's chosen share, independently of close.amount; the summary
        // carries both figures.
        total += line.selectedTotalCents();
        // The quantity on the ticket before this close, in whole thousandths: 1.5 becomes 1500.
        // Rounding keeps a product that lands just under a whole number from losing a unit. A
        // repeated line number keeps its last quantity.
        before.insert(line.Numero_Linha.trimmed(), std::llround(line.ticketQuantity * 1000));
    }
    const PosCloseRequest &close = request.close;
    // As the request carries them: without parts, one of the payment type
    // for the amount.
    QList<PosPendingClosePayment> payments;
    for (const PosInvoicePaymentPart &part : request.paymentParts)
        payments.append(PosPendingClosePayment{.type = part.paymentType, .amount = part.amount});
    if (payments.isEmpty())
        payments.append(PosPendingClosePayment{.type = close.paymentType, .amount = close.amount});
    return PosPendingCloseSummary{.table = table,
                                  .documentType = close.documentType,
                                  .series = close.series,
                                  .amount = close.amount,
                                  .total = MoneyText::formatCents(total),
                                  .taxId = close.taxId,
                                  .customerName = close.customerName.value_or(QString()),
                                  .lineCount = static_cast<int>(request.lines.size()),
                                  .whole = false,
                                  .linesBefore = before,
                                  .payments = payments};
}

} // namespace

QCoro::Task<ClassicCloseReply> PosCloseService::closePOS(GlobalData session, PosCloseRequest request,
                                                         PosPendingCloseSummary summary)
{
    // Both checks run before the store is called, so a request that fails them leaves no record
    // behind.
    request.checkTaxId();
    request.checkCreditReference();
    // Everything but the ComId is captured by value, so each text built for this close differs
    // only by the ComId the store passes in.
    auto writer = [session, request](const QString &comId) {
        PosServiceEnvelope envelope(session, comId, u"POS.Close");
        envelope.version(u"1.0").query(request.ticket);
        request.writeDocument(envelope);
        const QString text = envelope.text();
        // A null text means the envelope could not be built; throwing here keeps it from being
        // handed on as a request.
        if (text.isNull())
            throw FormatException(QStringLiteral("POS.Close: invalid request"));
        return text;
    };
    auto makeComId = [session] { return newComId(session); };
    // What the one send brought, told apart from the store's other
    // refusals: a close that was sent and got no answer says why.
    auto sent = std::make_shared<std::optional<SharedFunctions::Exchange>>();
    // A lambda that is itself a coroutine reads its captures from the closure, so the closure
    // called must outlive the task. The text is a by-value parameter and lives in the coroutine's
    // own frame.
    auto transport = [session, sent](QString text) -> QCoro::Task<std::optional<QString>> {
        SharedFunctions::Exchange done = co_await _exchangeClose(session, std::move(text));
        *sent = done;
        // Only the local reply is moved; the copy in sent keeps its own for the handler below.
        co_return std::move(done.reply);
    };
    // The ComId is not compared here, unlike in the partial close. A plain refusal is not accepted
    // either, so it is judged further down from the exchange kept in sent.
    auto accepted = [](const QString &reply, const QString &) { return ClassicCloseReply::read(reply).soapOk(); };
    // A full close is whole whatever the caller passed. The fields below are filled from the
    // request only where the caller left them empty, so the caller's own values win.
    summary.whole = true;
    if (summary.documentType.isEmpty())
        summary.documentType = request.documentType.trimmed().toUpper();
    if (summary.series.isEmpty())
        summary.series = request.series;
    if (summary.amount.isEmpty())
        summary.amount = request.amount;
    if (summary.taxId.isEmpty())
        summary.taxId = request.taxId;
    if (summary.customerName.isEmpty())
        summary.customerName = request.customerName.value_or(QString());

    SharedFunctions::Exchange done;
    try {
        // The reply sent back, or the one kept from an earlier send. A
        // device whose secure store fails records the close in the close
        // journal instead: a close that leaves is always recorded, and one
        // that nothing could record is not sent (the error passes on).
        done.reply = co_await PosCloseAttemptStore::send(accepted, writer, QStringLiteral("classic-whole"), session,
                                                         makeComId, request.ticket, transport, summary,
                                                         PosCloseAttemptStore::WhenStoreFails::journal);
    } catch (const PosCloseUncertainException &) {
        // With nothing in sent, the transport never ran in this call: the store refused before
        // sending, and there is no answer to judge, so its exception goes to the caller.
        if (!sent->has_value())
            throw;
        // The transport ran but its reply was not accepted. Taking the whole exchange brings both
        // the reply, which may be a plain refusal, and the reason when there is none.
        done = **sent;
    } catch (const PosCloseNotKeptException &notKept) {
        // Done on the server; the invoice is made as always.
        done.reply = notKept.reply();
    }

    if (!done.reply || done.reply->trimmed().isEmpty())
        throw PosRequestError::noReplyFor(done.noReply);
    const ClassicCloseReply judged = ClassicCloseReply::read(*done.reply);
    // Tested before soapOk, so a readable refusal is returned as an answer and does not end as an
    // unreadable reply.
    if (judged.readable() && judged.hasCloseError()) {
        // The server refused it: nothing was issued, and the ticket is free
        // for another close.
        try {
            // Drops the record of the close. This is the only path here that calls confirm; the
            // throws before and after it leave the record in place.
            co_await PosCloseAttemptStore::confirm(session, request.ticket);
        } catch (const SecureStoreException &error) {
            // The refusal is already certain, so a failure to clear the record is only logged and
            // the caller still gets the server's answer.
            qCWarning(_closes) << "a refused close stays recorded:" << error.detail();
        }
        co_return judged;
    }
    if (!judged.soapOk())
        throw PosRequestError::unreadable();
    co_return judged;
}

QCoro::Task<std::optional<PosPartialCloseAck>> PosCloseService::partialClosePOS(GlobalData session,
                                                                                PosPartialCloseRequest request)
{
    // Only the tax number is checked here. The credit reference is checked by buildSoapEnvelope,
    // when the store calls the writer.
    request.close.checkTaxId();
    const std::optional<QString> table = PosTemporaryService::canonicalTable(request.table);
    if (!table)
        throw FormatException(QStringLiteral("Mesa/comanda inválida. Use um número entre 0 e 999999."));

    // Read once, so the text built for the fingerprint and the text sent carry the same session.
    const QString sessionId = session.sessao();
    // The writer is called with an empty ComId for the fingerprint, then with
    // the ComId the request carries: the last one is this close's.
    auto comIdSent = std::make_shared<QString>();
    auto writer = [request, sessionId, table = *table, comIdSent](const QString &comId) {
        *comIdSent = comId;
        return PosPartialCloseContract::buildSoapEnvelope(request, comId, sessionId, table);
    };
    auto makeComId = [session] { return newComId(session); };
    // Not a coroutine itself: it returns the task of _postClose, whose by-value parameters hold
    // the session and the text for as long as the task runs.
    auto transport = [session](QString text) { return _postClose(session, std::move(text)); };

    QString reply;
    std::optional<QString> notKept;
    try {
        // PosCloseUncertainException is not caught here and reaches the caller. No WhenStoreFails
        // is given, so the store's default applies, where closePOS asks for the journal.
        reply = co_await PosCloseAttemptStore::send(_accepted, writer, request.fingerprint, session, makeComId,
                                                    request.close.ticket, transport, _summary(request, *table));
    } catch (const PosCloseNotKeptException &error) {
        // There is a reply and only keeping it failed, so it is judged like any other; the cause
        // travels to the caller in the acknowledgement.
        reply = error.reply();
        notKept = error.cause();
    }
    if (reply.trimmed().isEmpty())
        co_return std::nullopt;
    // The store learned only yes or no from _accepted, so the reply is parsed again for its
    // fields. It throws the exact rule broken when the reply does not pass.
    PosPartialCloseAck ack = PosPartialCloseContract::parseAck(reply, *comIdSent);
    ack.notKept = notKept;
    co_return ack;
}
