#pragma once

#include <QString>
#include <functional>

class QDialog;
class QIODevice;
class QObject;
class QPdfDocument;
class QPdfView;
class QWidget;

// Qt PDF and Qt PrintSupport, reached only through this interface: they live
// in a module of their own, opened the first time a PDF is shown or
// printed, so the program starts without loading them. The module uses Qt
// alone, which lets the program and every test open the same file.
class PdfEngine {
public:
    enum class Status { empty, loading, ready, failed };

    // A document and a view showing it, both owned by `parent`.
    struct Pane {
        QPdfDocument *document = nullptr;
        QPdfView *view = nullptr;
        QWidget *widget = nullptr; // the view
    };

    virtual ~PdfEngine() = default;

    // The view shows every page, fitted to its width.
    virtual Pane newPane(QWidget *parent) = 0;
    // `changed` runs on each status change, while `context` lives.
    virtual void watch(QPdfDocument *document, QObject *context, std::function<void(Status)> changed) = 0;
    virtual void load(QPdfDocument *document, QIODevice *device) = 0;
    virtual void close(QPdfDocument *document) = 0;
    virtual Status status(const QPdfDocument *document) const = 0;
    // Lets go of the document and of the view's flick scroller.
    virtual void release(const Pane &pane) = 0;

    // A document on its own, for printing; null when its own status is not
    // ready. Owned by the caller.
    virtual QPdfDocument *openDocument(QIODevice *device) = 0;
    virtual void destroy(QPdfDocument *document) = 0;
    virtual int pageCount(const QPdfDocument *document) const = 0;
    // The system's print dialog over a printer set to the document's first
    // page at `dotsPerInch`, named `name`; the printer goes with the dialog.
    virtual QDialog *newPrintDialog(QPdfDocument *document, const QString &name, int dotsPerInch, QWidget *parent) = 0;
    // Every page on the printer the dialog chose, each scaled to fit.
    virtual bool printPages(QPdfDocument *document, QDialog *dialog) = 0;

    // The module's engine, opened on the first call; null (with a warning)
    // when the module cannot be opened.
    static PdfEngine *instance();
};
