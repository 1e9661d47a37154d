/*
 * Shows PDF bytes already in memory in a dialog with print, save and close buttons, or hands them
 * to a replacement handler when one is set. Each button's coroutine gets its own handle on the
 * bytes and reports its result in the dialog's status line.
 */
#include "widgets/document_preview/pdf_bytes_preview.h"

#include "platform/file_chooser.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/document_pdf_view.h"
#include "widgets/document_preview/pdf_printer.h"
#include "widgets/window_fit.h"

#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The one shared slot, created on first use and empty until setPdfBytesHandler() fills it.
PdfBytesHandler &_handler()
{
    static PdfBytesHandler handler;
    return handler;
}

// The bytes and the name are held by value, and the label is checked before use, since the dialog
// may close while the file chooser is open. Cancelling leaves the status untouched.
QCoro::Task<> _saveCopy(QPointer<QLabel> status, QByteArray pdf, QString name)
{
    const QStringList filters{QStringLiteral("PDF (*.pdf)")};
    const std::optional<QString> path = co_await FileChooser::instance()->saveFile(name, filters);
    if (!path)
        co_return;
    QFile file(*path);
    // A short write counts as a failure. The flush brings out errors, such as a full disk, that
    // buffered data would otherwise show only on closing.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.flush();
    if (status)
        status->setText(written ? FervText::tr(QStringLiteral("PDF guardado."))
                                : FervText::tr(QStringLiteral("Não foi possível guardar o PDF.")));
}

QCoro::Task<> _print(QPointer<QWidget> owner, QPointer<QLabel> status, QByteArray pdf, QString name)
{
    // Clears the last result so that it is not taken for the outcome of this job.
    if (status)
        status->clear();
    const std::shared_ptr<PdfPrinter> printer = PdfPrinter::instance();
    // The wait is bound to the label, which is why the label is used below without another check.
    const PdfPrinter::Outcome outcome = co_await whileAlive(status, printer->print(owner, pdf, name));
    if (outcome == PdfPrinter::Outcome::cancelled)
        co_return;
    status->setText(outcome == PdfPrinter::Outcome::printed
                        ? FervText::tr(QStringLiteral("Enviado para a impressora."))
                        : FervText::tr(QStringLiteral("Não foi possível imprimir.")));
}

} // namespace

void setPdfBytesHandler(PdfBytesHandler handler)
{
    _handler() = std::move(handler);
}

QCoro::Task<> showPdfBytes(QWidget *context, QByteArray pdf, QString name, QString title)
{
    // Works on a copy, so replacing the handler during the wait does not destroy the one running.
    // The title is not passed on.
    if (const PdfBytesHandler handler = _handler()) {
        co_await handler(context, std::move(pdf), std::move(name));
        co_return;
    }
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("pdf-bytes-preview"));
    dialog->setWindowTitle(title.isEmpty() ? name : title);
    fitWindowToScreen(dialog, {720, 900});
    auto *layout = new QVBoxLayout(dialog);
    auto *view = new DocumentPdfView(QUrl(), dialog);
    view->showBytes(pdf);
    layout->addWidget(view, 1);
    auto *status = new QLabel(dialog);
    status->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout;
    row->addWidget(status, 1);
    status->setObjectName(QStringLiteral("pdf-bytes-status"));
    auto *print = bvButton(QStringLiteral("Imprimir"), {}, true, dialog);
    print->setObjectName(QStringLiteral("pdf-bytes-print"));
    auto *save = bvButton(QStringLiteral("Guardar PDF"), {}, true, dialog);
    save->setObjectName(QStringLiteral("pdf-bytes-save"));
    QPointer<QLabel> statusLine = status;
    // A raw pointer is enough: the dialog is also the context of the connections, so they end with
    // it. The captured bytes are implicitly shared, not copied for each button.
    QDialog *owner = dialog.data();
    QObject::connect(print, &QPushButton::clicked, dialog, [owner, statusLine, pdf, name] {
        TaskStarter::start(owner, _print(owner, statusLine, pdf, name));
    });
    QObject::connect(save, &QPushButton::clicked, dialog, [owner, statusLine, pdf, name] {
        TaskStarter::start(owner, _saveCopy(statusLine, pdf, name));
    });
    auto *close = bvButton(QStringLiteral("Fechar"), {}, false, dialog);
    close->setObjectName(QStringLiteral("pdf-bytes-close"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(print);
    row->addWidget(save);
    row->addWidget(close);
    layout->addLayout(row);
    co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
}
