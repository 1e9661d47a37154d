#include "screens/pos/sales/classic_entry_finish.h"

#include "pos/models/classic_terminal.h"
#include "pos/models/pos_pedido_utils.h"
#include "pos/services/device/pos_temporary_service.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "support/guarded_operation.h"

QString ClassicEntryFinish::entryNotCommittedText()
{
    return QStringLiteral("A entrada ainda não foi registada.");
}

QCoro::Task<> ClassicEntryFinish::finish()
{
    ClassicWorkspace &ws = _workspace;
    if (ws.busy() || !ws._ticket.hasPanelLines() || ws.activeMesa().isEmpty())
        co_return;
    const bool drained = co_await ws.drainForClose();
    // False too when the workspace went meanwhile.
    if (!drained)
        co_return;
    const bool committed = co_await ws.run([this] { return _commitAndReview(); });
    if (!committed || !ws.activeMesa().isEmpty() || ws._status)
        co_return;
    // The entry is registered: the close is over, and the next table is
    // chosen (on card terminals the next card is typed instead).
    ws._setCloseRunning(false);
    co_await ws.choosePosition();
}

QCoro::Task<> ClassicEntryFinish::_commitAndReview()
{
    ClassicWorkspace &ws = _workspace;
    const QList<ClassicTicketLine> committed = co_await whileAlive(&ws, _commit());
    // The panel empties at once, so the committed lines are not taken for
    // the next table's.
    ws._ticket.clearAfterEntry();
    ws._ticketPanelChanged();
    Q_EMIT ws.changed();

    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    // Built apart: g++ 12 mishandles a braced list inside an await.
    ClassicWorkspacePages::EntryReview review{.position = ws.activeMesa(),
                                              .userName = ws.userName(),
                                              .commandCard = ws.cardTerminal(),
                                              .lines = committed,
                                              .brand = ws.brand()};
    co_await whileAlive(&ws, pages->reviewEntry(std::move(review)));
    ws._ticket.setTable(QString());
    Q_EMIT ws.changed();
}

QCoro::Task<QList<ClassicTicketLine>> ClassicEntryFinish::_commit()
{
    const PosTemporaryResult result = co_await PosTemporaryService::commitTemporary(
        _workspace._session, _workspace.activeMesa(), ClassicTerminal::positionFlag(_workspace._terminal));
    if (result.operation != u"Commit")
        throw ClassicPosException(entryNotCommittedText());
    co_return classicTicketLines(ordenarLinhasPorNumero(result.lines()));
}
