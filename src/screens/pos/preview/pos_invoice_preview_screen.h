#pragma once

#include "screens/pos/preview/pos_invoice_preview_controller.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class PageStack;
class PosEmailAddressDialog;
class PosInvoicePaper;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class BusyIndicator;

// The full-screen page on which a closed or reprinted document is shown
// before anything else happens to it: the invoice paper at 58 or 80 mm
// with an optional second language, and from there the thermal print, the
// PDF and the e-mail. Closes with true after a successful print; the back
// button closes it with no result.
class PosInvoicePreviewScreen : public QWidget {
    Q_OBJECT
public:
    PosInvoicePreviewScreen(PosInvoice invoice, GlobalData session,
                            PosInvoicePreviewServices services = PosInvoicePreviewServices::defaults(),
                            QWidget *parent = nullptr);

    // Pushes the page on the stack; true when it closed after a print.
    static QCoro::Task<bool> open(PageStack *stack, PosInvoice invoice, GlobalData session,
                                  PosInvoicePreviewServices services = PosInvoicePreviewServices::defaults());

    PosInvoicePreviewController *controller() const { return _controller; }
    PosInvoicePaper *paper() const { return _paper; }
    QToolButton *printButton() const { return _print; }
    QComboBox *languageBox() const { return _language; }
    QPushButton *pill58() const { return _pill58; }
    QPushButton *pill80() const { return _pill80; }
    QPushButton *pdfPill() const { return _pdf; }
    QPushButton *emailPill() const { return _email; }
    // The address dialog while it is open.
    PosEmailAddressDialog *emailDialog() const;

    // The paper's box, for both widths.
    static constexpr int paperWidth = 338;

private:
    void _retranslate();
    void _refresh();
    QCoro::Task<std::optional<QString>> _askEmailAddress(PosEmailSuggestionResult suggestions);

    PosInvoicePreviewController *_controller;
    QLabel *_title;
    QToolButton *_back;
    QToolButton *_print;
    BusyIndicator *_busy;
    QLabel *_languageLabel;
    QComboBox *_language;
    QPushButton *_pill58;
    QPushButton *_pill80;
    QPushButton *_pdf;
    QPushButton *_email;
    PosInvoicePaper *_paper;
    bool _paperShown = false;
    bool _paperWide = false;
    PosDocumentLanguage _paperLanguage;
};
