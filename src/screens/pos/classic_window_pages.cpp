/*
 * Runs the pages and dialogs the classic till needs, either on the page stack given at
 * construction or through the plain ClassicWorkspacePages version of the same call. Each call is a
 * coroutine that finishes when its page or dialog has closed and then hands back what was chosen.
 * The calls that use the stack test it first and, when it is null, end at once with an empty
 * answer, so the caller needs no separate path for a missing window.
 */
#include "screens/pos/classic_window_pages.h"

#include "screens/pos/classic_payment_screen.h"
#include "screens/pos/classic_table_selector_screen.h"
#include "screens/pos/copy_document_dialog.h"
#include "screens/pos/pos_entity_search_screen.h"
#include "screens/pos/pos_invoice_preview_screen.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

ClassicWindowPages::ClassicWindowPages(PageStack *stack) : _stack(stack)
{ }

QCoro::Task<std::optional<QString>> ClassicWindowPages::chooseTable(TableChoice choice)
{
    if (!_stack)
        co_return std::nullopt;
    std::optional<QString> table = co_await ClassicTableSelectorScreen::open(_stack, std::move(choice));
    co_return table;
}

QCoro::Task<std::optional<ProdutoPos>> ClassicWindowPages::searchArticle(GlobalData session, QString customerCode)
{
    // The qualified name picks the ClassicWorkspacePages version; unqualified, the call would come
    // back to this method without end.
    co_return co_await ClassicWorkspacePages::searchArticle(std::move(session), std::move(customerCode));
}

QCoro::Task<std::optional<QString>> ClassicWindowPages::scanBarcode()
{
    co_return co_await ClassicWorkspacePages::scanBarcode();
}

QCoro::Task<std::optional<CopyDocumentRequest>> ClassicWindowPages::copyDocument(TypesLoader loadTypes)
{
    if (!_stack)
        co_return std::nullopt;
    std::optional<CopyDocumentRequest> request = co_await showCopyDocumentDialog(_stack, std::move(loadTypes));
    co_return request;
}

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicWindowPages::pay(ClassicPaymentInput input)
{
    // An empty request makes ClassicWorkspace::_closeOnce stop before anything is written to the
    // ticket.
    if (!_stack)
        co_return std::nullopt;
    co_return co_await ClassicPaymentScreen::open(_stack, std::move(input));
}

QCoro::Task<> ClassicWindowPages::previewReceipt(PosInvoice invoice, GlobalData session)
{
    if (!_stack)
        co_return;
    co_await PosInvoicePreviewScreen::open(_stack, std::move(invoice), std::move(session));
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWindowPages::chooseCustomer(GlobalData session)
{
    if (!_stack)
        co_return std::nullopt;
    const QVariant result = co_await _stack->push(new PosEntitySearchScreen(std::move(session)));
    // The stack returns a plain QVariant, so a page that closed without a result arrives as an
    // invalid value, which cannot convert and becomes an empty answer.
    if (!result.canConvert<PosEntitySearchResult>())
        co_return std::nullopt;
    co_return result.value<PosEntitySearchResult>();
}

QCoro::Task<std::optional<QString>> ClassicWindowPages::editTaxId(QString current)
{
    co_return co_await ClassicWorkspacePages::editTaxId(std::move(current));
}

QCoro::Task<> ClassicWindowPages::reviewEntry(EntryReview review)
{
    co_await ClassicWorkspacePages::reviewEntry(std::move(review));
}

QCoro::Task<std::optional<QString>> ClassicWindowPages::choose(QString title, QList<Option> options)
{
    co_return co_await ClassicWorkspacePages::choose(std::move(title), std::move(options));
}

QCoro::Task<bool> ClassicWindowPages::confirm(QString title, QString text, QString confirmLabel, QString cancelLabel)
{
    // With nowhere to ask, the question counts as declined.
    if (!_stack)
        co_return false;
    co_return co_await Dialogs::instance()->confirm(_stack, std::move(title), std::move(text), std::move(confirmLabel),
                                                    std::move(cancelLabel));
}

QCoro::Task<> ClassicWindowPages::inform(QString title, QString text, QString closeLabel)
{
    if (!_stack)
        co_return;
    co_await Dialogs::instance()->inform(_stack, std::move(title), std::move(text), std::move(closeLabel));
}
