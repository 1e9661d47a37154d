/*
 * Builds the requests of the debt list and its receipt, sends them and judges from the reply
 * whether a write was confirmed. Class changes, payments and preparation look for a confirming row
 * and throw when there is none. Creating a receipt has no such row, so the result is found by
 * comparing the documents listed before it with those listed after. The same field builders serve
 * the requests and the expectations a later read is checked against, which keeps names and values
 * equal on both sides. The class declares no fields of its own: what a step needs from an earlier
 * one comes in as an argument.
 */
#include "services/finance/debt_receipt_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/xml_request_writer.h"
#include "services/finance/debt_selection.h"
#include "services/finance/finance_amount.h"
#include "services/finance/finance_document.h"
#include "support/format_exception.h"

namespace {

// The comparison is exact, so a padded " 1" does not count. An empty list gives false, which each
// caller turns into an exception.
bool _anyIs(const RowList &rows, QStringView field)
{
    for (const Row &row : rows) {
        if (row.value(field) == u"1")
            return true;
    }
    return false;
}

// A receipt document of the list, and the record read for it.
QString _receiptKey(const Row &row)
{
    return row.value(u"Documento").trimmed();
}

// Shared by the list query, the creation and receiptSent. A field added here is therefore sent
// with both requests and also expected in the stored receipt, unless receiptSent removes it.
Row _receiptFields(const ReceiptHeader &header)
{
    return Row{{QStringLiteral("Entidade"), header.customer},
               {QStringLiteral("Moeda"), header.currency},
               {QStringLiteral("Ver"), header.kind},
               {QStringLiteral("Tipo_Documento"), header.documentType},
               {QStringLiteral("Serie"), header.series},
               {QStringLiteral("Referencia_Externa"), header.externalReference},
               {QStringLiteral("Observacoes"), header.notes},
               {QStringLiteral("Data_Documento"), header.date}};
}

} // namespace

// ---- the debt module -------------------------------------------------------

QCoro::Task<RowList> DebtReceiptService::customers(QString kind, QString customer) const
{
    return _read(QStringLiteral("DebtReceipt.Entity.Query"), Row{{QStringLiteral("Ver"), kind}}, customer);
}

QCoro::Task<RowList> DebtReceiptService::debts(DebtFilters filters) const
{
    return _read(QStringLiteral("DebtReceipt.Query"),
                 Row{{QStringLiteral("Entidade"), filters.customer},
                     {QStringLiteral("Morada"), filters.address},
                     {QStringLiteral("Moeda"), filters.currency},
                     {QStringLiteral("Ver"), filters.kind},
                     {QStringLiteral("Data_Inicio"), filters.start},
                     {QStringLiteral("Data_Fim"), filters.end}},
                 filters.customer);
}

// Unlike debts, this request leaves out filters.kind, so the list chosen does not change what is
// asked for.
QCoro::Task<Row> DebtReceiptService::statementRow(DebtFilters filters) const
{
    // Named first: gcc cannot keep a braced list alive across the suspension.
    const Row fields{{QStringLiteral("Entidade"), filters.customer},
                     {QStringLiteral("Moeda"), filters.currency},
                     {QStringLiteral("Morada"), filters.address},
                     {QStringLiteral("Data_Inicio"), filters.start},
                     {QStringLiteral("Data_Fim"), filters.end}};
    const RowList rows = co_await _read(QStringLiteral("DebtReceipt.Print.Query"), fields, filters.customer);
    co_return _statementRow(rows);
}

// Writes one element per row, in the order given. The amount is read from Selected_Amount, which
// DebtSelection::paymentRows puts on each row it returns; a row without it gets an empty Valor.
QString DebtReceiptService::selectionsText(const RowList &rows)
{
    XmlRequestWriter writer;
    writer.start(u"rows");
    for (const Row &row : rows) {
        const QString document = row.value(u"Documento", QString());
        const QString sequence = row.value(u"Sequencia", QStringLiteral("0"));
        const QString amount = row.value(u"Selected_Amount", QString());
        // Data wins whenever the row has that field, even a blank one; Data_Documento serves only
        // rows without it.
        const QString date = row.contains(u"Data") ? row.value(u"Data") : row.value(u"Data_Documento", QString());
        writer.emptyElement(u"row", {{u"Documento", document},
                                     {u"Sequencia", sequence},
                                     {u"Valor", amount},
                                     {u"Data", date}});
    }
    writer.end();
    // One check after the last row covers them all. It must come before the content is returned,
    // because prepareReceipt puts that text straight into its request.
    if (!writer.isValid())
        throw FormatException(XmlRequestWriter::uncarriableMessage(writer.refusedField()));
    return writer.content();
}

QCoro::Task<> DebtReceiptService::prepareReceipt(QString customer, QString kind, RowList paymentRows) const
{
    const Row fields{{QStringLiteral("Entidade"), customer},
                     {QStringLiteral("Ver"), kind},
                     {QStringLiteral("Selections"), selectionsText(paymentRows)}};
    const RowList reply = co_await _execute(QStringLiteral("DebtReceipt.Prepare"), fields, customer);
    if (!_anyIs(reply, u"Success"))
        throw BrevantException(QStringLiteral("Não foi possível confirmar a preparação dos documentos."),
                               BrevantException::unconfirmed);
}

namespace {

// Used for the request and again by rereadClass, so the class expected afterwards is the one that
// was sent. A missing Sequencia becomes 0 here as it does in _itemKey.
Row _classFields(const DebtFilters &filters, const Row &item, const QString &code)
{
    return Row{{QStringLiteral("Documento"), item.value(u"Documento")},
               {QStringLiteral("Sequencia"), item.value(u"Sequencia", QStringLiteral("0"))},
               {QStringLiteral("Classe"), code},
               {QStringLiteral("Ver"), filters.kind}};
}

// An item of the search: its document and, for one in instalments, which.
QString _itemKey(const Row &row)
{
    // A row with Documento " FT 12 " and no Sequencia gives "FT 12|0". Padding or an absent
    // sequence thus does not make the item look like another one when the list is read again.
    return row.value(u"Documento").trimmed() + u'|' + row.value(u"Sequencia", QStringLiteral("0")).trimmed();
}

} // namespace

QCoro::Task<> DebtReceiptService::saveClass(DebtFilters filters, Row item, QString code) const
{
    const Row fields = _classFields(filters, item, code);
    const RowList reply = co_await _execute(QStringLiteral("DebtReceipt.Class.Save"), fields, filters.customer);
    for (const Row &answer : reply) {
        // The code must match exactly, and an empty reply falls through to the exception below.
        if (answer.value(u"Classe") == code)
            co_return;
    }
    throw BrevantException(QStringLiteral("Não foi possível confirmar a alteração."),
                           BrevantException::unconfirmed);
}

QCoro::Task<WriteOutcomes::Reread> DebtReceiptService::rereadClass(DebtFilters filters, Row item, QString code) const
{
    // The document and sequence name the item and the list is the search's:
    // the class is what the change writes.
    const Row fields = _classFields(filters, item, code);
    const WriteOutcomes::Expected expected = WriteOutcomes::Expected::changed(
        _itemKey, _itemKey(item), WriteOutcomes::Sent().add(QStringLiteral("Classe"), fields.value(u"Classe")));
    // The filters are moved away here, so _classFields, which reads their kind, has to run before
    // this line.
    const RowList rows = co_await debts(std::move(filters));
    co_return expected.in(RowList{item}, rows);
}

// ---- the receipt -----------------------------------------------------------

QCoro::Task<RowList> DebtReceiptService::receiptLookups() const
{
    return _read(QStringLiteral("DebtReceipt.Lookup"));
}

QCoro::Task<RowList> DebtReceiptService::payments() const
{
    return _read(QStringLiteral("DebtReceipt.Payment.Query"));
}

namespace {

// Amounts leave as decimal text made from cents: 12550 becomes "125.50". Pago_Esperado carries the
// total the caller had seen paid, next to the payment's own Valor.
Row _paymentFields(const DebtPayment &payment)
{
    return Row{{QStringLiteral("Tipo_Pagamento"), payment.type},
               {QStringLiteral("Conta"), payment.account},
               {QStringLiteral("Banco"), payment.bank},
               {QStringLiteral("Numero"), payment.number},
               {QStringLiteral("Numero_Deposito"), payment.depositNumber},
               {QStringLiteral("Data_Pagamento"), payment.date},
               {QStringLiteral("Valor"), debtDecimal(payment.amount)},
               {QStringLiteral("Pago_Esperado"), debtDecimal(payment.paidBefore)}};
}

} // namespace

WriteOutcomes::Expected DebtReceiptService::paymentAdded(const DebtPayment &payment)
{
    Row fields = _paymentFields(payment);
    // What was paid before is the server's check, not the payment's.
    fields.remove(u"Pago_Esperado");
    // There is no key to find the payment by, so it is recognised by the values sent. A field
    // added to _paymentFields takes part in that match unless it is removed above.
    return WriteOutcomes::Expected::addedUnkeyed(WriteOutcomes::Sent::of(fields));
}

QCoro::Task<> DebtReceiptService::addPayment(DebtPayment payment) const
{
    const Row fields = _paymentFields(payment);
    const RowList reply = co_await _execute(QStringLiteral("DebtReceipt.Payment.Add"), fields);
    if (!_anyIs(reply, u"Success"))
        throw BrevantException(QStringLiteral("Não foi possível confirmar o pagamento."),
                               BrevantException::unconfirmed);
}

// The confirmation and the documents arrive in one reply. A row with Confirmed "1" vouches for the
// list, and then only rows that name a document are kept. A confirmed reply without documents
// gives an empty list, which tells "none yet" apart from "not known".
QCoro::Task<RowList> DebtReceiptService::receipts(ReceiptHeader header) const
{
    const RowList reply = co_await _read(QStringLiteral("DebtReceipt.Created.Query"), _receiptFields(header));
    if (!_anyIs(reply, u"Confirmed"))
        throw BrevantException(QStringLiteral("Não foi possível consultar a confirmação do recibo."),
                               BrevantException::serviceError);
    RowList documents;
    for (const Row &row : reply) {
        if (financeNamesDocument(row))
            documents.append(row);
    }
    co_return documents;
}

// The reply is dropped, so a normal return means only that the request did not throw. The list
// findReceipt takes as `before` has to be fetched with receipts before this call, or the new
// document could not be told from the old ones.
QCoro::Task<> DebtReceiptService::createReceipt(ReceiptHeader header) const
{
    co_await _execute(QStringLiteral("DebtReceipt.Create"), _receiptFields(header));
}

WriteOutcomes::Sent DebtReceiptService::receiptSent(const ReceiptHeader &header, qint64 amount)
{
    Row fields = _receiptFields(header);
    // The list the settled items came from is the request's, not the receipt's.
    fields.remove(u"Ver");
    WriteOutcomes::Sent sent = WriteOutcomes::Sent::of(fields);
    // Its total is what the payments recorded for it add up to, signed as
    // the server keeps a credit.
    sent.add(QStringLiteral("Valor_Total"), debtDecimal(amount), [](const QString &held, const QString &sent) {
        // A held "-150.00" against a sent "150.00" reads as -15000 and 15000 and matches through
        // the negated comparison. Text that does not read on either side is a mismatch, not an
        // exception.
        const std::optional<qint64> total = readFinanceAmount(held, 2);
        const std::optional<qint64> paid = readFinanceAmount(sent, 2);
        return total && paid && (*total == *paid || *total == -*paid);
    });
    return sent;
}

QCoro::Task<WriteOutcomes::Created> DebtReceiptService::findReceipt(RowList before, ReceiptHeader header,
                                                                    qint64 amount) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const DebtReceiptService service = *this;
    // The `before` list must come from the same header; otherwise a document could look new just
    // because the search differed. An unconfirmed list throws here, before anything is compared.
    const RowList after = co_await service.receipts(header);
    // The lambda keeps its own copy of the service, and the task it returns runs on a captured
    // copy rather than on this object. Being a named local, the reader lives until the co_await
    // below has finished.
    const WriteOutcomes::RecordReader read = [service](Row listed) {
        return service._receiptRecord(std::move(listed));
    };
    co_return co_await WriteOutcomes::findCreated(std::move(before), after, _receiptKey, receiptSent(header, amount),
                                                  read);
}

// Takes the row whose trimmed document equals the listed one. A reply holding only other documents
// gives nullopt instead of its first row, so a wrong record is not compared with what was sent.
QCoro::Task<std::optional<Row>> DebtReceiptService::_receiptRecord(Row listed) const
{
    const QString document = _receiptKey(listed);
    const RowList rows = co_await _query(QStringLiteral("Document.Read"), document);
    for (const Row &row : rows) {
        if (_receiptKey(row) == document)
            co_return row;
    }
    co_return std::nullopt;
}
