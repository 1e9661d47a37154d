// Entry-only terminals of the classic controller: the entry commit and its
// review.
#include "screens/pos/classic_workspace.h"

QCoro::Task<> ClassicWorkspace::_finishEntry()
{
    co_await _pendingFeature(QStringLiteral("Fechar"));
}

QCoro::Task<QList<ClassicTicketLine>> ClassicWorkspace::_commitTemporaryEntry()
{
    co_return {};
}
