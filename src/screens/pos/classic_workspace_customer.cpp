// The ticket's customer and tax number of the classic controller.
#include "screens/pos/classic_workspace.h"

#include "screens/pos/classic_workspace_pages.h"

QCoro::Task<> ClassicWorkspace::editVat()
{
    co_await _pendingFeature(QStringLiteral("Contribuinte"));
}

QCoro::Task<> ClassicWorkspace::_selectEntity()
{
    // The wait ends before the task does, so a caller that awaits this one resumes only
    // afterwards.
    co_await _pendingFeature(QStringLiteral("Entidades"));
}

QCoro::Task<> ClassicWorkspace::_applyCustomerVat(QString, std::optional<PosEntitySearchResult>)
{
    // Without a co_return the body would not be a coroutine and could not return a task.
    co_return;
}

QCoro::Task<> ClassicWorkspace::_saveVat()
{
    co_return;
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWorkspace::_findEntityByVat(QString)
{
    co_return std::nullopt;
}

QCoro::Task<PosEntitySearchResult> ClassicWorkspace::_loadEntityEmail(PosEntitySearchResult customer)
{
    // The customer comes back with the values it was passed in with.
    co_return customer;
}

void ClassicWorkspace::_requireSelectedTicketIdentity(const QString &, const QString &) const
{ }
