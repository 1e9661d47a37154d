/*
 * Gives each page and dialog of the interface a default that opens nothing and completes without
 * waiting. Where an answer is expected it is none, or false for a confirmation, the same answer as
 * when the user leaves or declines, so callers need no separate case. A subclass overrides just
 * the pages it offers.
 */
#include "screens/pos/sales/classic_workspace_pages.h"

// Defined here, out of line, which gives the class's virtual table one home.
ClassicWorkspacePages::~ClassicWorkspacePages() = default;

QCoro::Task<std::optional<QString>> ClassicWorkspacePages::chooseTable(TableChoice)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<ProdutoPos>> ClassicWorkspacePages::searchArticle(GlobalData, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClassicWorkspacePages::scanBarcode()
{
    co_return std::nullopt;
}

QCoro::Task<> ClassicWorkspacePages::showHistory(GlobalData)
{
    // The co_return is what makes this body a coroutine; without it the function would have to
    // return a task itself.
    co_return;
}

QCoro::Task<> ClassicWorkspacePages::showReports(GlobalData)
{
    co_return;
}

QCoro::Task<std::optional<CopyDocumentRequest>> ClassicWorkspacePages::copyDocument(TypesLoader)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicWorkspacePages::pay(ClassicPaymentInput)
{
    co_return std::nullopt;
}

QCoro::Task<> ClassicWorkspacePages::previewInvoice(PosInvoice, GlobalData)
{
    co_return;
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWorkspacePages::chooseCustomer(GlobalData)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ClassicWorkspacePages::editTaxId(QString)
{
    co_return std::nullopt;
}

QCoro::Task<> ClassicWorkspacePages::reviewEntry(EntryReview)
{
    co_return;
}

QCoro::Task<std::optional<QString>> ClassicWorkspacePages::choose(QString, QList<Option>)
{
    co_return std::nullopt;
}

QCoro::Task<bool> ClassicWorkspacePages::confirm(QString, QString, QString, QString)
{
    co_return false;
}

QCoro::Task<> ClassicWorkspacePages::inform(QString, QString, QString)
{
    co_return;
}
