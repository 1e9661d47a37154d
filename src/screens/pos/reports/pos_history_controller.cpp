/*
 * Runs three separate requests for the history page: the document list, the rebuilding of one
 * document and the count of pending closes. Each coroutine gathers its outcome in locals, checks
 * after the await that the controller still exists, and only then writes members and emits
 * changed. Overlapping list reads are settled by tickets, while a second rebuild is refused
 * through _opening.
 */
#include "screens/pos/reports/pos_history_controller.h"

#include "pos/services/close/pos_pending_close_review.h"
#include "pos/services/reports/pos_history_reprint.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/reports/pos_report_service.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(_historyLog, "brevant.pos.history")

} // namespace

PosHistoryController::PosHistoryController(GlobalData session, QObject *parent)
    : QObject(parent), _session(std::move(session))
{ }

QCoro::Task<> PosHistoryController::load()
{
    QPointer<PosHistoryController> self(this);
    // Each read takes a new ticket, which makes the earlier ones stale.
    const LatestRequest::Ticket ticket = _loads.next();
    _loading = true;
    _error.reset();
    Q_EMIT changed();

    QList<PosHistoryDocument> documents;
    std::optional<QString> failure;
    try {
        documents = PosHistoryDocument::listFromRows(co_await PosReportService::lastDocuments(_session));
    } catch (const PosRequestError &error) {
        failure = PosText::current().message(error.kind() == PosRequestError::Kind::noReply
                                                 ? QStringLiteral("Sem resposta em GetPOS 0.2")
                                                 : error.message());
    } catch (...) {
        failure = PosText::current().message(std::current_exception());
    }
    // If a second read starts during the first, the first reply is dropped here and _loading stays
    // true until the second one ends.
    if (!self || !_loads.isCurrent(ticket))
        co_return;
    _loading = false;
    _error = failure;
    if (!failure) {
        _search.setDocuments(std::move(documents));
        _searchText.clear();
        _shown = _search.documents();
        // The stored text is already empty here, so a field that follows the signal finds nothing
        // left to filter.
        Q_EMIT searchCleared();
    }
    Q_EMIT changed();
}

void PosHistoryController::setSearchText(const QString &text)
{
    if (text == _searchText)
        return;
    _searchText = text;
    _shown = _search.filtered(text);
    Q_EMIT changed();
}

QCoro::Task<std::optional<PosInvoice>> PosHistoryController::reprint(PosHistoryDocument document)
{
    if (document.ticket.trimmed().isEmpty()) {
        Q_EMIT notice(FervText::tr(QStringLiteral("O historico nao retornou o numero do talao.")));
        co_return std::nullopt;
    }
    if (_opening)
        co_return std::nullopt;
    QPointer<PosHistoryController> self(this);
    // Set before the first await, so a second call made meanwhile returns none without a notice.
    _opening = true;
    Q_EMIT changed();
    std::optional<PosInvoice> invoice;
    std::optional<QString> failure;
    try {
        invoice = co_await PosHistoryReprint::rebuild(_session, document);
    } catch (...) {
        failure = PosText::current().message(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    _opening = false;
    Q_EMIT changed();
    if (failure) {
        Q_EMIT notice(FervText::format(QStringLiteral("Falha ao abrir segunda via: {p0}"), {*failure}));
        co_return std::nullopt;
    }
    co_return invoice;
}

QCoro::Task<> PosHistoryController::countPendingCloses()
{
    QPointer<PosHistoryController> self(this);
    int count = 0;
    try {
        const QList<PosPendingCloseRecord> pending = co_await PosPendingCloseReview::pending(_session);
        count = int(pending.size());
    } catch (const std::exception &error) {
        // A failed listing is logged only and counts as 0.
        qCWarning(_historyLog) << "pending closes not listed:" << error.what();
    }
    // An unchanged count emits nothing, which spares the page a refresh.
    if (!self || count == _pendingCloses)
        co_return;
    _pendingCloses = count;
    Q_EMIT changed();
}
