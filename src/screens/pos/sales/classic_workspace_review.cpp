// The review of closes left pending, offered by the sales screen at start
// and after a failed close: each close is checked against the server's
// history and settled only on the user's word, and a confirmed document's
// invoice is offered from the server's data.
#include "screens/pos/sales/classic_workspace.h"

#include "screens/pos/sales/classic_pending_close_asks.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "support/guarded_operation.h"

PosPendingCloseAsks classicPendingCloseAsks(std::shared_ptr<ClassicWorkspacePages> pages)
{
    PosPendingCloseAsks asks;
    asks.inform = [pages](QString title, QString text, QString closeLabel) {
        return pages->inform(std::move(title), std::move(text), std::move(closeLabel));
    };
    asks.confirm = [pages](QString title, QString text, QString confirmLabel, QString cancelLabel) {
        return pages->confirm(std::move(title), std::move(text), std::move(confirmLabel), std::move(cancelLabel));
    };
    asks.preview = [pages](PosInvoice invoice, GlobalData session) {
        return pages->previewInvoice(std::move(invoice), std::move(session));
    };
    return asks;
}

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

// Its failure, OwnerGone too, ends in reviewPendingCloses, which checks the
// workspace before it says one.
QCoro::Task<> ClassicWorkspace::_reviewPendingCloses()
{
    const PosPendingCloseAsks asks = classicPendingCloseAsks(_pages);
    const bool settled = co_await whileAlive(this, PosPendingCloseDialogue::reviewAll(_session, asks, this));
    // The server's ticket as it now stands: a closed ticket leaves the panel.
    if (settled)
        co_await readTicket();
}
