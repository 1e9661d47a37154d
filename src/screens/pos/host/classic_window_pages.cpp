/*
 * Answers the workspace's requests for a page or dialog by opening it over one shared page stack
 * and suspending until the user is done. The stack is held weakly, and where a method finds it
 * gone it returns an empty optional, false or nothing, the same answer as a cancelled dialog.
 * Callers therefore cannot tell a closed window from a user who backed out. Results travel back as
 * plain values, so no caller handles a widget.
 */
#include "screens/pos/host/classic_window_pages.h"

#include "screens/pos/sales/classic_article_search_dialog.h"
#include "screens/pos/sales/classic_entry_review_screen.h"
#include "screens/pos/payment/classic_payment_screen.h"
#include "screens/pos/tables/classic_table_selector_screen.h"
#include "screens/pos/customers/classic_tax_id_dialog.h"
#include "screens/pos/sales/copy_document_dialog.h"
#include "screens/pos/sales/pos_barcode_input_dialog.h"
#include "screens/pos/customers/pos_entity_search_screen.h"
#include "screens/pos/preview/pos_invoice_preview_screen.h"
#include "screens/pos/reports/pos_history_screen.h"
#include "screens/pos/reports/pos_report_screen.h"
#include "screens/pos/sales/classic_pending_close_asks.h"
#include "texts/pos_text.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

ClassicWindowPages::ClassicWindowPages(PageStack *stack) : _stack(stack)
{ }

// The choice is taken by value, as in the other methods here, because the coroutine frame must
// keep its arguments alive while the page is open.
QCoro::Task<std::optional<QString>> ClassicWindowPages::chooseTable(TableChoice choice)
{
    if (!_stack)
        co_return std::nullopt;
    std::optional<QString> table = co_await ClassicTableSelectorScreen::open(_stack, std::move(choice));
    co_return table;
}

QCoro::Task<std::optional<ProdutoPos>> ClassicWindowPages::searchArticle(GlobalData session, QString customerCode)
{
    if (!_stack)
        co_return std::nullopt;
    co_return co_await ClassicArticleSearchDialog::choose(_stack, std::move(session), std::move(customerCode));
}

QCoro::Task<std::optional<QString>> ClassicWindowPages::scanBarcode()
{
    if (!_stack)
        co_return std::nullopt;
    co_return co_await PosBarcodeInputDialog::scan(_stack);
}

QCoro::Task<std::optional<CopyDocumentRequest>> ClassicWindowPages::copyDocument(TypesLoader loadTypes)
{
    if (!_stack)
        co_return std::nullopt;
    std::optional<CopyDocumentRequest> request = co_await showCopyDocumentDialog(_stack, std::move(loadTypes));
    co_return request;
}

QCoro::Task<> ClassicWindowPages::showHistory(GlobalData session)
{
    if (!_stack)
        co_return;
    // The history page's pending-close questions get their own pages object over the same stack,
    // held by shared pointer, so they do not depend on the lifetime of this one.
    co_await PosHistoryScreen::open(_stack, std::move(session),
                                    classicPendingCloseAsks(std::make_shared<ClassicWindowPages>(_stack)));
}

QCoro::Task<> ClassicWindowPages::showReports(GlobalData session)
{
    co_await PosReportScreen::open(_stack, std::move(session));
}

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicWindowPages::pay(ClassicPaymentInput input)
{
    if (!_stack)
        co_return std::nullopt;
    co_return co_await ClassicPaymentScreen::open(_stack, std::move(input));
}

QCoro::Task<> ClassicWindowPages::previewReceipt(PosInvoice invoice, GlobalData session)
{
    if (!_stack)
        co_return;
    co_await PosInvoicePreviewScreen::open(_stack, std::move(invoice), std::move(session),
                                           PosInvoicePreviewServices::program());
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWindowPages::chooseCustomer(GlobalData session)
{
    if (!_stack)
        co_return std::nullopt;
    const QVariant result = co_await _stack->push(new PosEntitySearchScreen(std::move(session)));
    // Leaving the page without a pick yields an empty QVariant, which does not convert, so it
    // becomes an empty optional rather than a default-made customer.
    if (!result.canConvert<PosEntitySearchResult>())
        co_return std::nullopt;
    co_return result.value<PosEntitySearchResult>();
}

QCoro::Task<std::optional<QString>> ClassicWindowPages::editTaxId(QString current)
{
    if (!_stack)
        co_return std::nullopt;
    // The stack is the dialog's parent and may be destroyed during the wait, taking the dialog
    // with it. The QPointer then turns null, which a raw pointer would not show.
    const QPointer<ClassicTaxIdDialog> dialog = new ClassicTaxIdDialog(current, _stack);
    const int result = co_await openDialog(dialog);
    // Checked by hand: the dialog is no owner; gone, it answers nothing.
    if (!dialog)
        co_return std::nullopt;
    // The text is copied out before the dialog is scheduled for deletion, and dropped below unless
    // the dialog was accepted.
    const QString value = dialog->value();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<> ClassicWindowPages::reviewEntry(EntryReview review)
{
    co_await ClassicEntryReviewScreen::open(_stack, std::move(review));
}

QCoro::Task<std::optional<QString>> ClassicWindowPages::choose(QString title, QList<Option> options)
{
    if (!_stack)
        co_return std::nullopt;
    // A plain dialog of one button per option; closing it chooses nothing.
    auto *dialog = new QDialog(_stack);
    // Closing must not free the dialog, since it is released by hand once the wait is over.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title, dialog);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // Shared between the button handlers and this coroutine, so the answer can still be read if
    // the dialog has been destroyed by the time the wait ends.
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const Option &option : options) {
        auto *button = new QPushButton(option.label, dialog);
        // Gives each button a findable name built from its option: id "7" becomes "choice-7".
        button->setObjectName(QStringLiteral("choice-") + option.id);
        button->setMinimumHeight(44);
        // The id is stored before accept(), because accepting is what ends the wait and *chosen is
        // read after it. The id is copied into the handler, so it does not refer back to the
        // loop's option.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, chosen, id = option.id] {
            *chosen = id;
            dialog->accept();
        });
        layout->addWidget(button);
    }
    // Set up before the wait, so that a dialog deleted along with its parent is not touched again
    // afterwards.
    QPointer<QDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    if (guard)
        guard->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

// With the stack gone the answer is false, so a question that could not be shown counts as not
// confirmed.
QCoro::Task<bool> ClassicWindowPages::confirm(QString title, QString text, QString confirmLabel, QString cancelLabel)
{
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
