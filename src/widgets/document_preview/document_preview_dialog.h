#pragma once

#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class DocumentPdfView;
class DocumentRecipientBlock;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The report preview: the PDF in the program's own viewer, a fallback to
// the system browser (only after the user agrees to hand it the signed-in
// session the address carries), and the e-mail recipients of the document.
// Failures inside it never close it.
class DocumentPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // Gives the e-mail addresses offered for the document.
    using RecipientLoader = std::function<QCoro::Task<QStringList>()>;
    static constexpr int maximumWidth = 1500;
    // Kept free between the dialog and the screen's sides.
    static constexpr int screenInset = 16;
    static constexpr int innerMargin = 16;

    DocumentPreviewDialog(QUrl reportUrl, RecipientLoader loadRecipients = {}, QWidget *parent = nullptr);
    ~DocumentPreviewDialog() override;

    DocumentPdfView *pdfView() const { return _pdf; }
    QStringList recipients() const { return _recipients; }
    std::optional<QString> chosenRecipient() const { return _chosen; }
    bool loadingRecipients() const { return _recipientLoad.isBusy(); }
    std::optional<QString> recipientsError() const { return _recipientsError; }
    std::optional<QString> statusText() const { return _status; }
    bool statusIsError() const { return _statusIsError; }

    // "PDF não aparece? Abrir no navegador": asks first, then opens.
    QCoro::Task<> openInBrowser();
    void chooseRecipient(const QString &address);
    QCoro::Task<> loadRecipients();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    // The screen the dialog opens on, less its panels.
    QSize _screenRoom() const;
    void _retranslate();
    void _refresh();
    void _setStatus(std::optional<QString> text, bool isError);
    QCoro::Task<> _loadRecipients();

    QUrl _url;
    RecipientLoader _loader;
    QStringList _recipients;
    std::optional<QString> _chosen;
    std::optional<QString> _recipientsError;
    std::optional<QString> _status;
    bool _statusIsError = false;

    QLabel *_title = nullptr;
    DocumentPdfView *_pdf = nullptr;
    QPushButton *_browser = nullptr;
    QLabel *_statusLine = nullptr;
    QLabel *_recipientLabel = nullptr;
    QComboBox *_recipientBox = nullptr;
    QWidget *_recipientRow = nullptr;
    DocumentRecipientBlock *_recipientBlock = nullptr;
    QPushButton *_send = nullptr;
    QPushButton *_close = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_errorLine = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_note = nullptr;
    // The recipients' read: one at a time, its failure said under the list.
    GuardedOperation _recipientLoad;
};

// Shows the preview over `context` and completes when it closes.
QCoro::Task<> showDocumentPreview(QWidget *context, QUrl reportUrl,
                                  DocumentPreviewDialog::RecipientLoader loadRecipients = {});
