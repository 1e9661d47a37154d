#include "services/finance/current_account_service.h"

#include "services/client/brevant_exception.h"
#include "services/finance/finance_document.h"

namespace {

Row _cancelFields(const QString &document, const QString &reason)
{
    return Row{{QStringLiteral("Documento"), document}, {QStringLiteral("Motivo"), reason}};
}

// Whether a document's flag or state says it is cancelled.
bool _readsCancelled(const QString &text)
{
    return financeFlag(text) || text.trimmed().compare(u"Anulado", Qt::CaseInsensitive) == 0;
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
    const Row fields = _cancelFields(document, reason);
    const RowList reply = co_await _execute(QStringLiteral("Document.Cancel"), fields, document);
    for (const Row &row : reply) {
        if (row.value(u"Documento").trimmed() == document && financeFlag(row.value(u"Anulado")))
            co_return;
    }
    // A reply without the confirmation leaves the outcome unknown.
    throw BrevantException(QStringLiteral("O servidor não confirmou a anulação."), BrevantException::unconfirmed);
}

WriteOutcomes::Sent CurrentAccountService::cancelSent(const QString &document, const QString &reason)
{
    const Row fields = _cancelFields(document, reason);
    // The document is the record read; the grid names its reason otherwise.
    WriteOutcomes::Sent sent;
    sent.add(QStringList{QStringLiteral("Motivo"), QStringLiteral("Motivo_Estado")}, fields.value(u"Motivo"));
    // The state it leaves, as a flag or as the state's name.
    sent.add(QStringList{QStringLiteral("Anulado"), QStringLiteral("Estado")}, QStringLiteral("1"),
             [](const QString &held, const QString &sent) { return _readsCancelled(held) == _readsCancelled(sent); });
    return sent;
}

QCoro::Task<WriteOutcomes::Reread> CurrentAccountService::rereadCancelled(Row opened, QString document,
                                                                          QString reason) const
{
    const WriteOutcomes::Sent sent = cancelSent(document, reason);
    const RowList rows = co_await _query(QStringLiteral("Document.Read"), document);
    std::optional<Row> stored;
    for (const Row &row : rows) {
        const QString number = row.value(u"Documento").trimmed();
        if (number.isEmpty() || number == document) {
            stored = row;
            break;
        }
    }
    co_return WriteOutcomes::changed(opened, stored, sent);
}
