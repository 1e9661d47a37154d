#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class BrevantService;
class QWidget;

// The workspace's one document print: the finance lists (current account,
// debts, receipts, document search) hand it a row; it asks the back end for
// the document's report and shows it in the preview. While that preview is
// open the printing document stays set and every other request, from any
// list, is ignored. Failures become a notice, never reach the caller.
class FinanceDocumentPrinter : public QObject {
    Q_OBJECT
public:
    FinanceDocumentPrinter(std::shared_ptr<BrevantService> service, BrevantSession session, QWidget *context,
                           QObject *parent = nullptr);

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
    std::shared_ptr<BrevantService> _service;
    BrevantSession _session;
    QPointer<QWidget> _context;
    std::optional<QString> _printing;
};
