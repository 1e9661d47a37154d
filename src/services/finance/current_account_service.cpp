#include "services/finance/current_account_service.h"

#include "services/client/brevant_exception.h"
#include "services/finance/finance_document.h"

namespace {

// A row of the document that says it is cancelled.
bool _showsCancelled(const RowList &rows, const QString &document)
{
    for (const Row &row : rows) {
        const QString number = row.value(u"Documento").trimmed();
        if ((number.isEmpty() || number == document)
            && (financeFlag(row.value(u"Anulado"))
                || row.value(u"Estado").trimmed().compare(u"Anulado", Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<RowList> CurrentAccountService::customers() const
{
    return _read(QStringLiteral("CurrentAccount.Entity.Query"));
}

QCoro::Task<Row> CurrentAccountService::statementRow(Row searchFields) const
{
    const RowList rows = co_await _read(QStringLiteral("CurrentAccount.Print.Query"), std::move(searchFields));
    co_return _statementRow(rows);
}

QCoro::Task<> CurrentAccountService::cancelDocument(QString document, QString reason) const
{
    // Named first: gcc cannot keep a braced list alive across the suspension.
    const Row fields{{QStringLiteral("Documento"), document}, {QStringLiteral("Motivo"), reason}};
    const RowList reply = co_await _execute(QStringLiteral("Document.Cancel"), fields, document);
    for (const Row &row : reply) {
        if (row.value(u"Documento").trimmed() == document && financeFlag(row.value(u"Anulado")))
            co_return;
    }
    // A reply without the confirmation leaves the outcome unknown.
    throw BrevantException(QStringLiteral("O servidor não confirmou a anulação."), BrevantException::unconfirmed);
}

QCoro::Task<WriteOutcomes::Reread> CurrentAccountService::rereadCancelled(QString document) const
{
    const RowList rows = co_await _query(QStringLiteral("Document.Read"), document);
    co_return _showsCancelled(rows, document) ? WriteOutcomes::Reread::shown : WriteOutcomes::Reread::notShown;
}
