#include "widgets/document_preview/pdf_printer.h"

#include "platform/platform_slot.h"
#include "widgets/dialogs.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Enough for print quality; a page at printer resolution could take
// hundreds of megabytes.
constexpr int _dotsPerInch = 300;

bool _printPages(QPdfDocument &document, QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage())
            return false;
        const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSizeF points = document.pagePointSize(page);
        if (points.isEmpty() || area.isEmpty())
            return false;
        const QSizeF fitted = points.scaled(area.size(), Qt::KeepAspectRatio);
        const QImage image = document.render(page, fitted.toSize());
        if (image.isNull())
            return false;
        painter.drawImage(QRectF(QPointF(0, 0), fitted), image);
    }
    return painter.end();
}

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
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        co_return Outcome::failed;

    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    printer->setResolution(_dotsPerInch);
    printer->setDocName(name);
    printer->setFullPage(true);
    // The PDF brings its own page and margins (the 80 mm roll, the A4 sheet).
    printer->setPageSize(QPageSize(document.pagePointSize(0), QPageSize::Point, QString(), QPageSize::FuzzyMatch));
    printer->setPageMargins(QMarginsF());
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), parent);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    const int code = co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted)
        co_return Outcome::cancelled;
    co_return _printPages(document, *printer) ? Outcome::printed : Outcome::failed;
}

QCoro::Task<PdfPrinter::Outcome> RecordingPdfPrinter::print(QWidget *parent, QByteArray pdf, QString name)
{
    Q_UNUSED(parent);
    jobs.append({std::move(pdf), std::move(name)});
    co_return outcome;
}
