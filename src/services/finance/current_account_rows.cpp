/*
 * Turns the debit and credit text of account movements into a running balance in whole
 * ten-thousandths and writes it into a copy of each row.
 */
#include "services/finance/current_account_rows.h"

#include "services/finance/finance_amount.h"
#include "support/format_exception.h"
#include "support/money_text.h"

namespace {

[[noreturn]] void _unreadable()
{
    throw FormatException(QStringLiteral("Valor monetário inválido na conta corrente"));
}

} // namespace

qint64 currentAccountMoney(QStringView text)
{
    const auto value = readFinanceAmount(text, 4, 4);
    if (!value)
        _unreadable();
    return *value;
}

RowList currentAccountRows(const RowList &rows)
{
    const QString subtotal = QStringLiteral("Subtotal");
    RowList result;
    result.reserve(rows.size());
    qint64 balance = 0;
    for (const Row &row : rows) {
        const qint64 debit = currentAccountMoney(row.value(u"Valor_Debito"));
        const qint64 credit = currentAccountMoney(row.value(u"Valor_Credito"));
        qint64 movement = 0;
        // A first row with debit 10.0000 and credit 12.5000 gives a movement of -25000 and the
        // text -2.5000. Either step leaving the qint64 range throws, so no partial list is
        // returned.
        if (__builtin_sub_overflow(debit, credit, &movement) || __builtin_add_overflow(balance, movement, &balance))
            _unreadable();
        Row copy = row;
        copy.insert(subtotal, MoneyText::formatScaled(balance, 4, u'.'));
        result.append(std::move(copy));
    }
    return result;
}
