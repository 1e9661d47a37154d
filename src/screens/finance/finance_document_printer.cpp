/*
 * Prints one finance document at a time: a guard refuses a second request, the service fetches the
 * row to print, and the preview opens with it. The coroutine can outlive both its object and the
 * context widget, so it tests both after the fetch.
 */
#include "screens/finance/finance_document_printer.h"

#include "services/client/brevant_error_text.h"
#include "services/finance/finance_document.h"
#include "widgets/document_preview/document_print_open.h"

#include <QWidget>

namespace {

QString _couldNotOpen()
{
    return QStringLiteral("Não foi possível abrir a impressão: ");
}

} // namespace

FinanceDocumentPrinter::FinanceDocumentPrinter(FinanceService service, QWidget *context, QObject *parent)
    : QObject(parent), _service(std::move(service)), _context(context)
{ }

QCoro::Task<> FinanceDocumentPrinter::printFinanceDocument(Row row)
{
    if (!financeDocumentCanPrint(row) || _printing)
        co_return;
    QPointer<FinanceDocumentPrinter> self = this;
    const QString document = row.value(u"Documento").trimmed();
    _printing = document;
    Q_EMIT printingChanged();

    // Copied first: the printer may go while the request runs.
    const FinanceService service = _service;
    std::exception_ptr failure;
    try {
        const Row printRow = co_await service.documentPrintRow(document);
        if (self && _context) {
            const PrintQuery query = service.printQuery();
            co_await openDocumentPrint(_context, printRow, query);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during either await, so no member is touched before this
    // test.
    if (!self)
        co_return;
    if (failure && _context)
        Q_EMIT notice(BrevantErrorText::localize(_couldNotOpen() + BrevantErrorText::ownText(failure)));
    // Reset after a failure too; otherwise the guard at the top would refuse later prints.
    _printing.reset();
    Q_EMIT printingChanged();
}
