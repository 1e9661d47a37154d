#pragma once

#include "models/app_config.h"
#include "pos/models/classic_brand.h"
#include "pos/models/classic_ticket_panel.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_entity_search_result.h"
#include "pos/models/pos_invoice.h"
#include "pos/models/produto_pos.h"
#include "pos/services/close/classic_payment_request.h"
#include "pos/services/tickets/copy_document_types.h"
#include "screens/pos/payment/classic_payment_controller.h"
#include "screens/pos/tables/classic_table_choice.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the classic controller opens above the sales screen: pages and
// dialogs of the rest of the point of sale, each completing with its
// result. The sales screen supplies them; tests answer them. Every default
// answers nothing (a page not offered yet).
class ClassicWorkspacePages {
public:
    virtual ~ClassicWorkspacePages();

    using TableChoice = ClassicTableChoice;
    // The table selector: the chosen table number, or none when left.
    virtual QCoro::Task<std::optional<QString>> chooseTable(TableChoice choice);
    // The article search: the chosen article, or none.
    virtual QCoro::Task<std::optional<ProdutoPos>> searchArticle(GlobalData session, QString customerCode);
    // The camera barcode scanner: the code read, or none.
    virtual QCoro::Task<std::optional<QString>> scanBarcode();
    // Full pages that complete when closed.
    virtual QCoro::Task<> showHistory(GlobalData session);
    virtual QCoro::Task<> showReports(GlobalData session);
    // The copy-document dialog; it loads its document types with loadTypes
    // (which throws when they cannot be read).
    using TypesLoader = std::function<QCoro::Task<CopyDocumentTypes>()>;
    virtual QCoro::Task<std::optional<CopyDocumentRequest>> copyDocument(TypesLoader loadTypes);

    // The payment step of a close: the request, or none when the user left.
    virtual QCoro::Task<std::optional<ClassicPaymentRequest>> pay(ClassicPaymentInput input);
    // The invoice preview of a closed document (print, PDF, e-mail);
    // completes when it is closed.
    virtual QCoro::Task<> previewInvoice(PosInvoice invoice, GlobalData session);
    // The customer search: the customer picked, or none.
    virtual QCoro::Task<std::optional<PosEntitySearchResult>> chooseCustomer(GlobalData session);
    // The tax-number dialog starting with the current number: the trimmed
    // number saved (possibly empty), or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> editTaxId(QString current);

    // What the review page of a committed entry shows.
    struct EntryReview {
        QString position; // table or card number
        QString userName;
        bool commandCard = false;
        QList<ClassicTicketLine> lines;
        ClassicBrand brand = ClassicBrand::kovra;
    };
    // The review page of a committed entry; completes when it is closed.
    virtual QCoro::Task<> reviewEntry(EntryReview review);

    struct Option {
        QString id;
        QString label;
    };
    // A simple choice dialog: the chosen option's id, or none when dismissed.
    virtual QCoro::Task<std::optional<QString>> choose(QString title, QList<Option> options);
    // Texts are shown as given (already translated).
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel, QString cancelLabel);
    virtual QCoro::Task<> inform(QString title, QString text, QString closeLabel);
};
