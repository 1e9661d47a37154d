// The module behind PdfEngine: Qt PDF and Qt PrintSupport, built as a
// library of its own that uses nothing of the program but the interface.
#include "widgets/document_preview/pdf_engine.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QScroller>

namespace {

// Maps Qt's status to the interface's own, so callers need no Qt PDF header. A document being
// unloaded counts as empty, and a value outside the cases falls through to failed.
PdfEngine::Status _status(QPdfDocument::Status status)
{
    switch (status) {
    case QPdfDocument::Status::Null:
    case QPdfDocument::Status::Unloading:
        return PdfEngine::Status::empty;
    case QPdfDocument::Status::Loading:
        return PdfEngine::Status::loading;
    case QPdfDocument::Status::Ready:
        return PdfEngine::Status::ready;
    case QPdfDocument::Status::Error:
        break;
    }
    return PdfEngine::Status::failed;
}

class QtPdfEngine : public PdfEngine {
public:
    Pane newPane(QWidget *parent) override
    {
        auto *document = new QPdfDocument(parent);
        auto *view = new QPdfView(parent);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setDocument(document);
        // The view is given twice because callers know QPdfView only by a forward declaration and
        // could not convert it to a QWidget themselves.
        return {document, view, view};
    }

    void watch(QPdfDocument *document, QObject *context, std::function<void(Status)> changed) override
    {
        QObject::connect(document, &QPdfDocument::statusChanged, context,
                         [changed = std::move(changed)](QPdfDocument::Status status) { changed(_status(status)); });
    }

    // The document does not take ownership of the device, which must stay open and alive as long
    // as the document reads from it.
    void load(QPdfDocument *document, QIODevice *device) override { document->load(device); }
    void close(QPdfDocument *document) override { document->close(); }
    Status status(const QPdfDocument *document) const override { return _status(document->status()); }

    void release(const Pane &pane) override
    {
        // Detached first, so that the view does not follow the document while it empties. Neither
        // object is deleted here; the parent still owns both.
        pane.view->setDocument(nullptr);
        pane.document->close();
        // The view's flick scroller is otherwise never released.
        QScroller::ungrabGesture(pane.view->viewport());
    }

    QPdfDocument *openDocument(QIODevice *device) override
    {
        auto *document = new QPdfDocument;
        document->load(device);
        // The status is read straight after load(), so anything but a ready document, such as a
        // damaged one, is deleted and reported as null.
        if (document->status() == QPdfDocument::Status::Ready)
            return document;
        delete document;
        return nullptr;
    }

    // Deleted here because the type is incomplete for the callers.
    void destroy(QPdfDocument *document) override { delete document; }
    int pageCount(const QPdfDocument *document) const override { return document->pageCount(); }

    // Reads the size of page 0, so the document must have at least one page.
    QDialog *newPrintDialog(QPdfDocument *document, const QString &name, int dotsPerInch, QWidget *parent) override
    {
        auto *printer = new QPrinter(QPrinter::ScreenResolution);
        printer->setResolution(dotsPerInch);
        printer->setDocName(name);
        // Puts the origin at the paper's edge instead of inside the printer's margins.
        printer->setFullPage(true);
        // The PDF brings its own page and margins (the 80 mm roll, the A4 sheet).
        printer->setPageSize(QPageSize(document->pagePointSize(0), QPageSize::Point, QString(), QPageSize::FuzzyMatch));
        printer->setPageMargins(QMarginsF());
        auto *dialog = new QPrintDialog(printer, parent);
        // printPages() prints the whole document, so a range or a selection must not be offered.
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
        // The printer is no QObject and cannot be a child of the dialog. destroyed is emitted from
        // the QObject destructor, after the dialog's own part is gone, so the dialog never uses a
        // freed printer.
        QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
        return dialog;
    }

    bool printPages(QPdfDocument *document, QDialog *dialog) override
    {
        // The cast holds only for a dialog made by newPrintDialog(). Its printer carries the
        // user's choices.
        QPrinter &printer = *static_cast<QPrintDialog *>(dialog)->printer();
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        for (int page = 0; page < document->pageCount(); ++page) {
            // begin() has already opened the first page; a call for page 0 would put a blank sheet
            // in front.
            if (page > 0 && !printer.newPage())
                return false;
            const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
            const QSizeF points = document->pagePointSize(page);
            if (points.isEmpty() || area.isEmpty())
                return false;
            // Keeps the proportions: a page of 300 by 600 points on an area of 1000 by 1000 pixels
            // becomes 500 by 1000, drawn from the top left corner.
            const QSizeF fitted = points.scaled(area.size(), Qt::KeepAspectRatio);
            const QImage image = document->render(page, fitted.toSize());
            if (image.isNull())
                return false;
            painter.drawImage(QRectF(QPointF(0, 0), fitted), image);
        }
        return painter.end();
    }
};

} // namespace

// C linkage keeps the exported name plain, as PdfEngine::instance() looks it up by that exact
// string. The engine is static, so callers must not delete it.
extern "C" Q_DECL_EXPORT PdfEngine *brevantPdfEngine()
{
    static QtPdfEngine engine;
    return &engine;
}
