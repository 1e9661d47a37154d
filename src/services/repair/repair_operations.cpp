/*
 * Sends the repair editor's operations through `BrevantService::ferv` and turns the replies into
 * rows, an identifier or an exception. The other requests go through `send`, which adds the
 * identifier fields and flattens the result sets; `sendConfirmed` adds the check for a confirmed
 * row. `create` and `createDocument` also sort failures by whether the server may have acted, and
 * replace the message when that is unknown.
 */
#include "services/repair/repair_operations.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

namespace RepairOperations {

namespace {

bool _confirmed(const Row &row)
{
    // An exact text match: "true" or " 1" does not confirm.
    return row.value(u"Confirmado") == u"1";
}

BrevantException _unconfirmed()
{
    return BrevantException(unconfirmedText, BrevantException::unconfirmed);
}

} // namespace

bool outcomeUnknown(std::exception_ptr error)
{
    return WriteOutcomes::ofFailure(error) == WriteOutcome::unknown;
}

QCoro::Task<RowList> send(RepairContext context, QString operation, Row fields)
{
    Row request{{QStringLiteral("Reparacao"), context.identifier}, {QStringLiteral("FERV"), context.identifier}};
    for (const auto &[name, value] : fields)
        request.insert(name, value);
    const QList<RowList> sets = co_await context.service->ferv(context.session, operation, std::move(request));
    RowList rows;
    for (const RowList &set : sets)
        rows += set;
    co_return rows;
}

QCoro::Task<RowList> sendConfirmed(RepairContext context, QString operation, Row fields)
{
    const RowList rows = co_await send(std::move(context), std::move(operation), std::move(fields));
    // An empty reply fails too, as `none_of` is true for no rows. One confirmed row is enough, and
    // the unconfirmed ones are returned along with it.
    if (std::none_of(rows.begin(), rows.end(), _confirmed))
        throw _unconfirmed();
    co_return rows;
}

QCoro::Task<Row> read(RepairContext context)
{
    Row fields;
    fields.insert(QStringLiteral("Entidade"), QStringLiteral("-1"));
    const RowList rows = co_await send(std::move(context), QStringLiteral("Read"), std::move(fields));
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("Reparação não encontrada."), BrevantException::serviceError);
    co_return rows.first();
}

QCoro::Task<RowList> lookup(RepairContext context, QString list, QString documentType)
{
    // Not a coroutine itself: it hands back the task of `send`, whose by-value parameters keep the
    // request's data alive.
    return send(std::move(context), QStringLiteral("Repair.Lookup"),
                Row{{QStringLiteral("Lookup"), list}, {QStringLiteral("Tipo_Documento"), documentType}});
}

QCoro::Task<QString> create(RepairContext context, Row fields)
{
    RowList rows;
    std::exception_ptr failure;
    try {
        RowList read = co_await sendConfirmed(std::move(context), QStringLiteral("Repair.Create"), std::move(fields));
        rows = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The original error is replaced and its kind becomes `serviceError`, so callers can no
        // longer recognise this case with `outcomeUnknown`; other failures are rethrown unchanged.
        if (outcomeUnknown(failure))
            throw BrevantException(repairOutcomeUnknownText, BrevantException::serviceError);
        std::rethrow_exception(failure);
    }
    for (const Row &row : rows) {
        const QString identifier = row.value(u"Reparacao");
        // Confirmation is tested again per row because `sendConfirmed` vouches for just one of
        // them. With rows "0"/"80" and "1"/" 81 " (`Confirmado`/`Reparacao`) the result is "81".
        if (_confirmed(row) && !identifier.trimmed().isEmpty())
            co_return identifier.trimmed();
    }
    // Confirmed without its number: created, but which one only the list shows.
    throw BrevantException(repairOutcomeUnknownText, BrevantException::serviceError);
}

QCoro::Task<> createDocument(RepairContext context, Row fields)
{
    std::exception_ptr failure;
    try {
        // Goes through `send`, not `sendConfirmed`: a reply without `Confirmado` does not fail
        // here, and its rows are dropped.
        co_await send(std::move(context), QStringLiteral("Document.Create"), std::move(fields));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (outcomeUnknown(failure))
            throw BrevantException(documentOutcomeUnknownText, BrevantException::serviceError);
        std::rethrow_exception(failure);
    }
}

} // namespace RepairOperations
