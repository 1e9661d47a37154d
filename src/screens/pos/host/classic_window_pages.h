#pragma once

#include "screens/pos/sales/classic_workspace_pages.h"

#include <QPointer>

class PageStack;

// The pages and dialogs of the classic point of sale in a real window: each
// is pushed on the window's page stack (or opened as a dialog above it) and
// completes with its result. A stack that went away answers nothing.
class ClassicWindowPages : public ClassicWorkspacePages {
public:
    explicit ClassicWindowPages(PageStack *stack);

    PageStack *stack() const { return _stack; }

    QCoro::Task<std::optional<QString>> chooseTable(TableChoice choice) override;
    QCoro::Task<std::optional<ProdutoPos>> searchArticle(GlobalData session, QString customerCode) override;
    QCoro::Task<std::optional<QString>> scanBarcode() override;
    QCoro::Task<std::optional<CopyDocumentRequest>> copyDocument(TypesLoader loadTypes) override;
    // The history and report pages.
    QCoro::Task<> showHistory(GlobalData session) override;
    QCoro::Task<> showReports(GlobalData session) override;
    QCoro::Task<std::optional<ClassicPaymentRequest>> pay(ClassicPaymentInput input) override;
    QCoro::Task<> previewInvoice(PosInvoice invoice, GlobalData session) override;
    QCoro::Task<std::optional<PosEntitySearchResult>> chooseCustomer(GlobalData session) override;
    QCoro::Task<std::optional<QString>> editTaxId(QString current) override;
    QCoro::Task<> reviewEntry(EntryReview review) override;
    QCoro::Task<std::optional<QString>> choose(QString title, QList<Option> options) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel, QString cancelLabel) override;
    QCoro::Task<> inform(QString title, QString text, QString closeLabel) override;

private:
    QPointer<PageStack> _stack;
};
