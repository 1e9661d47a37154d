/*
 * Sends one category through the function handed in and takes the write as done only when the
 * reply names that category as saved.
 */
#include "services/catalog/category_save.h"

#include "services/client/brevant_exception.h"

QCoro::Task<> saveBvCategory(Row values, bool create, CategoryExecute execute)
{
    const QString action = create ? QStringLiteral("Category.Create") : QStringLiteral("Category.Update");
    const QString code = values.value(u"Categoria", QString(""));
    const RowList rows = co_await execute(action, values);
    for (const Row &row : rows) {
        // Both conditions must hold in the same row; a saved row for another code confirms
        // nothing.
        if (row.value(u"Saved") == u"1" && row.value(u"Categoria") == code)
            co_return;
    }
    // Sent, and not confirmed: it may have been written.
    throw BrevantException(QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."),
                           BrevantException::unconfirmed);
}
