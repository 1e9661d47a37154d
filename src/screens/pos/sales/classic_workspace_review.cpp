// The review of closes left pending, offered by the sales screen at start
// and after a failed close: each close is checked against the server's
// history and settled only on the user's word, and a confirmed document's
// receipt is offered from the server's data.
#include "screens/pos/sales/classic_workspace.h"

#include "pos/services/close/pos_close_flow.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/close/pos_pending_close_review.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "texts/ferv_text.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(_reviewLog, "brevant.pos.closes")

QString _tr(const char *portuguese)
{
    return FervText::tr(QString::fromUtf8(portuguese));
}

// A refused settlement (the entry changed since the check) says why.
QCoro::Task<bool> _settleOrSay(std::shared_ptr<ClassicWorkspacePages> pages, QCoro::Task<> settle)
{
    std::optional<QString> refusal;
    try {
        co_await std::move(settle);
    } catch (const PosPendingCloseRefused &refused) {
        refusal = refused.message();
    }
    if (refusal)
        co_await pages->inform(PosPendingCloseReview::title(), FervText::tr(*refusal), _tr("Fechar"));
    co_return !refusal;
}

} // namespace

QCoro::Task<> ClassicWorkspace::reviewPendingCloses()
{
    QPointer<ClassicWorkspace> self(this);
    std::exception_ptr failure;
    try {
        co_await _reviewPendingCloses();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        _fail(failure);
}

QCoro::Task<> ClassicWorkspace::_reviewPendingCloses()
{
    QPointer<ClassicWorkspace> self(this);
    const GlobalData session = _session;
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    QList<PosPendingCloseRecord> pending;
    try {
        pending = co_await PosPendingCloseReview::pending(session);
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (const std::exception &error) {
        // The device's store cannot be read now: a close it refuses says so.
        qCWarning(_reviewLog) << "pending closes not listed:" << error.what();
        co_return;
    }
    if (!self || pending.isEmpty())
        co_return;

    bool settled = false;
    for (const PosPendingCloseRecord &close : std::as_const(pending)) {
        const bool done = co_await _reviewPendingClose(self, session, close);
        if (!self)
            co_return;
        settled = settled || done;
    }
    // The server's ticket as it now stands: a closed ticket leaves the panel.
    if (settled)
        co_await readTicket();
}

QCoro::Task<bool> ClassicWorkspace::_reviewPendingClose(QPointer<ClassicWorkspace> self, GlobalData session,
                                                        PosPendingCloseRecord close)
{
    if (!self)
        co_return false;
    const std::shared_ptr<ClassicWorkspacePages> pages = self->_pages;
    const QString title = PosPendingCloseReview::title();
    const QString described = PosPendingCloseReview::describe(close);
    std::optional<PosPendingCloseCheck> checked;
    QString refusal;
    try {
        checked = co_await PosPendingCloseReview::check(session, close);
    } catch (const PosPendingCloseRefused &refused) {
        refusal = refused.message();
    }
    if (!self)
        co_return false;
    if (!checked) {
        co_await pages->inform(title, described + QStringLiteral("\n\n") + FervText::tr(refusal), _tr("Fechar"));
        co_return false;
    }
    const PosPendingCloseCheck check = *checked;
    const QString said = described + QStringLiteral("\n\n") + PosPendingCloseReview::findingText(check);

    if (PosPendingCloseReview::canDiscard(check)) {
        const bool discard = co_await pages->confirm(title, said, _tr("Descartar"), _tr("Mais tarde"));
        if (!self || !discard)
            co_return false;
        const bool sure = co_await pages->confirm(title, PosPendingCloseReview::discardWarning(), _tr("Descartar"),
                                                  _tr("Cancelar"));
        if (!self || !sure)
            co_return false;
        co_return co_await _settleOrSay(pages, PosPendingCloseReview::discard(check));
    }
    if (!PosPendingCloseReview::canConfirm(check)) {
        co_await pages->inform(title, said, _tr("Fechar"));
        co_return false;
    }
    const bool confirm = co_await pages->confirm(title, said, _tr("Confirmar"), _tr("Mais tarde"));
    if (!self || !confirm)
        co_return false;
    const bool sure = co_await pages->confirm(title, PosPendingCloseReview::confirmWarning(check), _tr("Confirmar"),
                                              _tr("Cancelar"));
    if (!self || !sure)
        co_return false;
    const bool confirmed = co_await _settleOrSay(pages, PosPendingCloseReview::confirm(check));
    if (!self || !confirmed)
        co_return confirmed;

    // The document exists: its receipt, from what the server holds.
    const QString ticket = PosPendingCloseReview::documentTicket(check);
    std::optional<PosInvoice> receipt;
    if (!ticket.isEmpty())
        receipt = co_await PosCloseFlow::issuedReceipt(session, ticket, close.summary.table);
    if (!self)
        co_return true;
    if (receipt)
        co_await pages->previewReceipt(*receipt, session);
    else
        co_await pages->inform(title, PosPendingCloseReview::receiptMissingText(), _tr("Fechar"));
    co_return true;
}
