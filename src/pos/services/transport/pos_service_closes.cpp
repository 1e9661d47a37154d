// The full and the partial close of PosService.
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_partial_close_contract.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/device/pos_temporary_service.h"

#include "pos/models/global_data.h"
#include "support/format_exception.h"
#include "support/money_text.h"

#include <memory>

namespace {

QCoro::Task<std::optional<QString>> _postClose(GlobalData session, QString request)
{
    std::optional<QString> reply = co_await SharedFunctions::soapPost(
        PosServiceEnvelope::soapAction(), request, PosService::_apiOverride(session), SharedFunctions::closeTimeout);
    co_return reply;
}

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

QCoro::Task<std::optional<QString>> PosService::closePOS(GlobalData session, PosCloseRequest request)
{
    request.checkTaxId();
    request.checkCreditReference();
    const QString comId = newComId(session);
    PosServiceEnvelope envelope(session, comId, u"POS.Close");
    envelope.version(u"1.0").query(request.ticket);
    request.writeDocument(envelope);
    std::optional<QString> reply = co_await send(session, envelope, SharedFunctions::closeTimeout);
    co_return reply;
}

QCoro::Task<std::optional<PosPartialCloseAck>> PosService::partialClosePOS(GlobalData session,
                                                                           PosPartialCloseRequest request)
{
    request.close.checkTaxId();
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

    const QString reply = co_await PosCloseAttemptStore::send(_accepted, writer, request.fingerprint, session,
                                                              makeComId, request.close.ticket, transport,
                                                              _summary(request, *table));
    if (reply.trimmed().isEmpty())
        co_return std::nullopt;
    co_return PosPartialCloseContract::parseAck(reply, *comIdSent);
}
