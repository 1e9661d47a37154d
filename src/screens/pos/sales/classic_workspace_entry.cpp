// Entry-only terminals of the classic controller: the entry commit and its
// review.
#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_terminal.h"
#include "pos/models/pos_pedido_utils.h"
#include "pos/services/device/pos_temporary_service.h"
#include "screens/pos/sales/classic_workspace_pages.h"

QString ClassicWorkspace::entryNotCommittedText()
{
    return QStringLiteral("A entrada ainda não foi registada.");
}

QCoro::Task<> ClassicWorkspace::_finishEntry()
{
    if (_busy || !_ticket.hasPanelLines() || activeMesa().isEmpty())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    const bool drained = co_await drainForClose();
    if (!self || !drained)
        co_return;
    co_await run([this] { return _commitAndReview(); });
    if (!self || !activeMesa().isEmpty() || _status)
        co_return;
    // The entry is registered: the close is over, and the next table is
    // chosen (on card terminals the next card is typed instead).
    _setCloseRunning(false);
    co_await choosePosition();
}

QCoro::Task<> ClassicWorkspace::_commitAndReview()
{
    QPointer<ClassicWorkspace> self(this);
    const QList<ClassicTicketLine> committed = co_await _commitTemporaryEntry();
    if (!self)
        co_return;
    // The panel empties at once, so the committed lines are not taken for
    // the next table's.
    _ticket.clearAfterEntry();
    _ticketPanelChanged();
    Q_EMIT changed();

    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    // Built apart: g++ 12 mishandles a braced list inside an await.
    ClassicWorkspacePages::EntryReview review{.position = activeMesa(),
                                              .userName = userName(),
                                              .commandCard = cardTerminal(),
                                              .lines = committed,
                                              .brand = brand()};
    co_await pages->reviewEntry(std::move(review));
    if (!self)
        co_return;
    _ticket.setTable(QString());
    Q_EMIT changed();
}

QCoro::Task<QList<ClassicTicketLine>> ClassicWorkspace::_commitTemporaryEntry()
{
    const PosTemporaryResult result = co_await PosTemporaryService::commitTemporary(
        _session, activeMesa(), ClassicTerminal::positionFlag(_terminal));
    if (result.operation != u"Commit")
        throw ClassicPosException(entryNotCommittedText());
    co_return classicTicketLines(ordenarLinhasPorNumero(result.lines()));
}
