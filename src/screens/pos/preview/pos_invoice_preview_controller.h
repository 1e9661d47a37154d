#pragma once

#include "models/app_config.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/mail/pos_email_delivery_service.h"
#include "pos/services/mail/pos_email_suggestion_service.h"
#include "texts/pos_document_language.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the preview reaches outside itself. The defaults print through
// ThermalPrinterService and read the device settings; the e-mail look-ups
// and the back end's mail settings come from the point-of-sale host, which
// knows the operations (without a reader the sending fails with a message;
// without look-ups only the user's and the remembered addresses are
// offered). Tests put their own.
struct PosInvoicePreviewServices {
    std::function<QCoro::Task<>(PosInvoice, PosDocumentLanguage)> print;
    std::function<QCoro::Task<std::optional<AppConfig>>()> loadSettings;
    std::function<std::shared_ptr<PosEmailLookups>(GlobalData)> emailLookups;
    PosEmailDeliveryService::PayloadReader readEmailPayload;

    // Printing and settings only: no request to the back end.
    static PosInvoicePreviewServices defaults();
    // What the program's preview uses: the defaults, with the e-mail's
    // payload and address lookups asked of the back end.
    static PosInvoicePreviewServices program();
};

// The flows of the document preview: the paper width and second language
// shown, printing on the thermal printer, the PDF handed to the file
// chooser, and the e-mail with its address suggestions. Texts for the user
// come out as notices; the page closes when `printed` is emitted. Tasks
// check after each await that the controller still exists.
class PosInvoicePreviewController : public QObject {
    Q_OBJECT
public:
    enum class Layout { mm58, mm80 };

    // The address the user confirms in the dialog built from the
    // suggestions (trimmed); none when cancelled.
    using AskEmailAddress = std::function<QCoro::Task<std::optional<QString>>(PosEmailSuggestionResult)>;

    PosInvoicePreviewController(PosInvoice invoice, GlobalData session,
                                PosInvoicePreviewServices services = PosInvoicePreviewServices::defaults(),
                                QObject *parent = nullptr);

    const PosInvoice &invoice() const { return _invoice; }
    const GlobalData &session() const { return _session; }

    Layout layout() const { return _layout; }
    void setLayout(Layout layout);
    PosDocumentLanguage secondaryLanguage() const { return _secondaryLanguage; }
    void setSecondaryLanguage(PosDocumentLanguage language);
    bool printing() const { return _printing; }
    bool sending() const { return _sending; }

    void setEmailAddressAsker(AskEmailAddress ask) { _askEmailAddress = std::move(ask); }

    // The settings' paper size, once; it replaces what the user picked
    // while they were loading. Without settings the layout stays 58 mm.
    QCoro::Task<> loadDefaultLayout();
    // The ticket follows the printer's paper size, not the layout shown.
    QCoro::Task<> printInvoice();
    QCoro::Task<> openPdf();
    QCoro::Task<> sendPdfByEmail();

    // The PDF of the layout and second language shown. Throws
    // PosInvoicePdfException.
    QByteArray buildPdf() const;
    QString pdfFileName() const { return pdfFileName(_invoice); }
    // The second language's e-mail code, else the session's language.
    QString emailLanguageCode() const;
    // The suggestions for the invoice's customer; a failure gives none.
    QCoro::Task<PosEmailSuggestionResult> resolveSuggestions();

    // "pos_FS_A_12.pdf" from the unique id, the number or the title.
    static QString pdfFileName(const PosInvoice &invoice);
    static QString documentLabel(const PosInvoice &invoice);

Q_SIGNALS:
    void changed();
    void notice(const QString &text);
    // A print went through: the page closes with true.
    void printed();

private:
    PosInvoice _invoice;
    GlobalData _session;
    PosInvoicePreviewServices _services;
    AskEmailAddress _askEmailAddress;
    Layout _layout = Layout::mm58;
    PosDocumentLanguage _secondaryLanguage = PosDocumentLanguage::none;
    bool _printing = false;
    bool _sending = false;
};
