#pragma once

#include "models/row.h"
#include "services/finance/finance_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

class QWidget;

// The workspace's one document print: the finance lists (current account,
// debts, receipts, document search) hand it a row; it asks the back end for
// the document's report and shows it in the preview. While that preview is
// open the printing document stays set and every other request, from any
// list, is ignored. Failures become a notice, never reach the caller.
class FinanceDocumentPrinter : public QObject {
    Q_OBJECT
public:
    FinanceDocumentPrinter(FinanceService service, QWidget *context, QObject *parent = nullptr);

    // The trimmed `Documento` being printed, if any.
    const std::optional<QString> &printingDocument() const { return _printing; }
    bool isPrinting() const { return _printing.has_value(); }

    // Completes when the preview closes (or at once when the row cannot be
    // printed or another print runs).
    QCoro::Task<> printFinanceDocument(Row row);

Q_SIGNALS:
    void printingChanged();
    void notice(const QString &text);

private:
    FinanceService _service;
    QPointer<QWidget> _context;
    std::optional<QString> _printing;
};
