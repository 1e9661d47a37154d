// The full and the partial close of PosService.
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_partial_close_contract.h"
#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/transport/pos_service.h"

#include "platform/secure_store.h"
#include "pos/models/global_data.h"
#include "support/format_exception.h"
#include "support/money_text.h"

#include <QLoggingCategory>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(_closes, "brevant.pos.closes")

QCoro::Task<std::optional<QString>> _postClose(GlobalData session, QString request)
{
    // No address, no connection or a redirect comes back from soapPost as an empty optional, not
    // as an exception, and is passed on unchanged.
    std::optional<QString> reply = co_await SharedFunctions::soapPost(
        PosServiceEnvelope::soapAction(), request, PosService::_apiOverride(session), SharedFunctions::closeTimeout);
    co_return reply;
}

// The store uses this to judge a partial close: the reply counts as accepted when parseAck reads
// it for the given ComId without a FormatException. Any other exception goes on to the caller.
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
    // Cents are added as whole numbers and formatted once at the end, so nothing is rounded on the
    // way: lines of 1050 and 250 cents hand 1300 to formatCents. A request without lines hands it
    // 0.
    qint64 total = 0;
    for (const PosPartialCloseLine &line : request.lines)
        total += line.selectedTotalCents();
    const PosCloseRequest &close = request.close;
    return PosPendingCloseSummary{.table = table,
                                  .documentType = close.documentType,
                                  .series = close.series,
                                  .amount = close.amount,
                                  .total = MoneyText::formatCents(total),
                                  .taxId = close.taxId,
                                  .customerName = close.customerName.value_or(QString()),
                                  .lineCount = static_cast<int>(request.lines.size())};
}

} // namespace

QCoro::Task<std::optional<QString>> PosService::closePOS(GlobalData session, PosCloseRequest request,
                                                         PosPendingCloseSummary summary)
{
    // Both checks run before the store and the transport are touched, so a request they stop by
    // throwing leaves nothing recorded or sent.
    request.checkTaxId();
    request.checkCreditReference();
    // The store gets its text from this writer, and the unrecorded path further down calls it
    // again with a ComId of its own. An envelope that is not valid has a null text, which throws
    // here and so never reaches the transport.
    auto writer = [session, request](const QString &comId) {
        PosServiceEnvelope envelope(session, comId, u"POS.Close");
        envelope.version(u"1.0").query(request.ticket);
        request.writeDocument(envelope);
        const QString text = envelope.text();
        if (text.isNull())
            throw FormatException(QStringLiteral("POS.Close: invalid request"));
        return text;
    };
    auto makeComId = [session] { return newComId(session); };
    // Told apart from the store's other refusals: a close that was sent and
    // got no answer is settled by reading the table.
    auto unanswered = std::make_shared<bool>(false);
    // These are shared pointers so that the transport lambda, even when copied, writes the same
    // flags and answer that this function reads after send.
    auto called = std::make_shared<bool>(false);
    auto answer = std::make_shared<std::optional<QString>>();
    auto transport = [session, unanswered, called, answer](QString text) -> QCoro::Task<std::optional<QString>> {
        *called = true;
        // The called flag is already set here, so a post that throws still counts as made, with
        // the answer left empty.
        std::optional<QString> reply = co_await _postClose(session, std::move(text));
        *unanswered = !reply || reply->trimmed().isEmpty();
        *answer = reply;
        co_return reply;
    };
    // The ComId is ignored: a whole close is judged by soapOk alone, while a partial one is
    // matched to its ComId.
    auto accepted = [](const QString &reply, const QString &) { return ClassicCloseReply::read(reply).soapOk(); };
    summary.whole = true;
    // What the caller filled in wins, and only empty fields are taken from the request. A document
    // type taken this way is normalized: " ft " becomes "FT".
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

    QString reply;
    // C++ allows no co_await inside a catch handler, so the handler only sets this flag and the
    // sending waits until after it.
    bool unrecorded = false;
    try {
        reply = co_await PosCloseAttemptStore::send(accepted, writer, QStringLiteral("classic-whole"), session,
                                                    makeComId, request.ticket, transport, summary);
    } catch (const PosCloseUncertainException &) {
        // The flag is true only when this call posted and got a missing or blank reply.
        // Uncertainty from elsewhere, such as before any post, stays an exception.
        if (*unanswered)
            co_return std::nullopt;
        throw;
    } catch (const SecureStoreException &error) {
        // The device's store failed. A shop is not kept from closing for
        // that: the close goes (or went) once, unrecorded, and a lost reply
        // is settled by reading the ticket as before.
        qCWarning(_closes) << "a whole close not recorded:" << error.detail();
        unrecorded = true;
    }
    if (unrecorded) {
        // The store can fail before or after the post. Once the transport has run, its answer is
        // returned even when empty, because posting again could close the ticket twice.
        if (*called)
            co_return *answer;
        std::optional<QString> sent = co_await _postClose(session, writer(newComId(session)));
        co_return sent;
    }
    const ClassicCloseReply judged = ClassicCloseReply::read(reply);
    // An unreadable reply proves no refusal, so the attempt is not confirmed for it.
    if (judged.readable() && judged.hasCloseError()) {
        // The server refused it: nothing was issued, and the ticket is free
        // for another close.
        try {
            co_await PosCloseAttemptStore::confirm(session, request.ticket);
        } catch (const SecureStoreException &error) {
            qCWarning(_closes) << "a refused close stays recorded:" << error.detail();
        }
    }
    co_return reply;
}

QCoro::Task<std::optional<PosPartialCloseAck>> PosService::partialClosePOS(GlobalData session,
                                                                           PosPartialCloseRequest request)
{
    request.close.checkTaxId();
    // The canonical form goes into both the envelope and the summary, so the two name the table
    // alike.
    const std::optional<QString> table = PosTemporaryService::canonicalTable(request.table);
    if (!table)
        throw FormatException(QStringLiteral("Mesa/comanda inválida. Use um número entre 0 e 999999."));

    const QString sessionId = session.sessao();
    // The writer is called with an empty ComId for the fingerprint, then with
    // the ComId the request carries: the last one is this close's.
    auto comIdSent = std::make_shared<QString>();
    auto writer = [request, sessionId, table = *table, comIdSent](const QString &comId) {
        *comIdSent = comId;
        return PosPartialCloseContract::buildSoapEnvelope(request, comId, sessionId, table);
    };
    auto makeComId = [session] { return newComId(session); };
    auto transport = [session](QString text) { return _postClose(session, std::move(text)); };

    // A SecureStoreException is not caught here, unlike in the whole close: it reaches the caller
    // and no unrecorded send follows.
    const QString reply = co_await PosCloseAttemptStore::send(_accepted, writer, request.fingerprint, session,
                                                              makeComId, request.close.ticket, transport,
                                                              _summary(request, *table));
    if (reply.trimmed().isEmpty())
        co_return std::nullopt;
    // The acknowledgement is parsed again because the store's judge kept only yes or no.
    co_return PosPartialCloseContract::parseAck(reply, *comIdSent);
}
