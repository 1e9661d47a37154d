#include "screens/finance/finance_document_printer.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/finance/finance_document.h"
#include "widgets/document_preview/document_print_open.h"

#include <QWidget>

namespace {

QCoro::Task<RowList> _query(std::shared_ptr<BrevantService> service, BrevantSession session, QString action,
                            QString search)
{
    RowList rows = co_await service->query(std::move(session), std::move(action), 0, std::move(search));
    co_return rows;
}

QString _couldNotOpen()
{
    return QStringLiteral("Não foi possível abrir a impressão: ");
}

QString _noReport()
{
    return QStringLiteral("O servidor não devolveu o relatório do documento.");
}

} // namespace

FinanceDocumentPrinter::FinanceDocumentPrinter(std::shared_ptr<BrevantService> service, BrevantSession session,
                                               QWidget *context, QObject *parent)
    : QObject(parent), _service(std::move(service)), _session(std::move(session)), _context(context)
{ }

QCoro::Task<> FinanceDocumentPrinter::printFinanceDocument(Row row)
{
    if (!financeDocumentCanPrint(row) || _printing)
        co_return;
    QPointer<FinanceDocumentPrinter> self = this;
    const QString document = row.value(u"Documento").trimmed();
    _printing = document;
    Q_EMIT printingChanged();

    const std::shared_ptr<BrevantService> service = _service;
    const BrevantSession session = _session;
    std::exception_ptr failure;
    try {
        BrevantService::ExecuteOptions options;
        options.fields = Row{{QStringLiteral("Documento"), document}};
        options.query = document;
        const QString action = QStringLiteral("Document.Print.Query");
        const RowList rows = co_await service->execute(session, action, options);
        if (rows.isEmpty())
            throw BrevantException(_noReport(), BrevantException::serviceError);
        if (self && _context) {
            const PrintQuery query = [service, session](QString action, QString search) {
                return _query(service, session, std::move(action), std::move(search));
            };
            co_await openDocumentPrint(_context, rows.first(), query);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && _context)
        Q_EMIT notice(BrevantErrorText::localize(_couldNotOpen() + BrevantErrorText::ownText(failure)));
    _printing.reset();
    Q_EMIT printingChanged();
}
