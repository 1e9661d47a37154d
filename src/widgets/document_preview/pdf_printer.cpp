/*
 * Prints PDF bytes through whichever printer instance is set. The system one opens the document,
 * waits for the print dialog and prints after it is accepted; the recording one only stores the
 * job and returns a preset outcome.
 */
#include "widgets/document_preview/pdf_printer.h"

#include "platform/platform_slot.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/pdf_engine.h"

#include <QBuffer>
#include <QDialog>
#include <QPointer>

namespace {

// Enough for print quality; a page at printer resolution could take
// hundreds of megabytes.
constexpr int _dotsPerInch = 300;

} // namespace

PdfPrinter::~PdfPrinter() = default;

std::shared_ptr<PdfPrinter> PdfPrinter::instance()
{
    return PlatformSlot<PdfPrinter, SystemPdfPrinter>::get();
}

void PdfPrinter::setInstance(std::shared_ptr<PdfPrinter> printer)
{
    PlatformSlot<PdfPrinter, SystemPdfPrinter>::set(std::move(printer));
}

QCoro::Task<PdfPrinter::Outcome> SystemPdfPrinter::print(QWidget *parent, QByteArray pdf, QString name)
{
    PdfEngine *engine = PdfEngine::instance();
    if (!engine)
        co_return Outcome::failed;
    // Declared before the document, so it is destroyed after it and the document never outlives
    // the bytes it reads.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<QPdfDocument, std::function<void(QPdfDocument *)>> document(
        engine->openDocument(&buffer), [engine](QPdfDocument *opened) { engine->destroy(opened); });
    if (!document || engine->pageCount(document.get()) < 1)
        co_return Outcome::failed;

    QPointer<QDialog> dialog = engine->newPrintDialog(document.get(), name, _dotsPerInch, parent);
    const int code = co_await openDialog(dialog);
    // A dialog destroyed during the wait counts as cancelled, not as failed.
    const bool accepted = dialog && code == QDialog::Accepted;
    // Must come before the dialog is released, because the printer is deleted with it.
    const bool printed = accepted && engine->printPages(document.get(), dialog);
    if (dialog)
        dialog->deleteLater();
    if (!accepted)
        co_return Outcome::cancelled;
    co_return printed ? Outcome::printed : Outcome::failed;
}

// Shows no dialog, and appends the job even when the preset outcome is a failure.
QCoro::Task<PdfPrinter::Outcome> RecordingPdfPrinter::print(QWidget *parent, QByteArray pdf, QString name)
{
    Q_UNUSED(parent);
    jobs.append({std::move(pdf), std::move(name)});
    co_return outcome;
}
