/*
 * Turns a row into a report address and, where recipients are offered, wraps the row and the query
 * into a loader for the preview dialog. The address is computed first, and the coroutine then
 * waits on the dialog.
 */
#include "widgets/document_preview/document_print_open.h"

#include "services/finance/fiscal_print.h"
#include "services/print/document_email_recipients.h"
#include "widgets/document_preview/document_preview_dialog.h"

#include <QWidget>

namespace {

// Plain functions, so that nothing a coroutine needs lives in a capture.
QCoro::Task<QStringList> _documentRecipients(Row row, PrintQuery query)
{
    QStringList found = co_await loadDocumentEmailRecipients(
        row.value(u"Documento", QString()), row.value(u"Entidade", QString()), std::move(query),
        row.value(u"E_Mail_Utilizador", QString()));
    co_return found;
}

} // namespace

QCoro::Task<> openDocumentPrint(QWidget *context, Row row, std::optional<PrintQuery> query)
{
    const QUrl url = documentPrintUri(row);
    DocumentPreviewDialog::RecipientLoader loader;
    // The argument may be absent, or present but holding no callable. Either way the loader stays
    // empty and the dialog reads no recipients.
    if (query && *query)
        loader = [row, query = *query] { return _documentRecipients(row, query); };
    co_await showDocumentPreview(context, url, std::move(loader));
}

QCoro::Task<> openDebtPrint(QWidget *context, Row row)
{
    const QUrl url = debtPrintUri(row);
    co_await showDocumentPreview(context, url);
}

QCoro::Task<> openCurrentAccountPrint(QWidget *context, Row row)
{
    const QUrl url = currentAccountPrintUri(row);
    co_await showDocumentPreview(context, url);
}

QCoro::Task<> openFiscalPrint(QWidget *context, Row row, PrintQuery query)
{
    const QUrl url = fiscalPrintUri(row);
    // The row and the query are captured by value, because the dialog calls the loader later and
    // again on each retry.
    DocumentPreviewDialog::RecipientLoader loader = [row, query] { return loadFiscalEmailRecipients(row, query); };
    co_await showDocumentPreview(context, url, std::move(loader));
}
