#include "services/finance/current_account_rows.h"

#include "support/format_exception.h"
#include "support/money_text.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void _unreadable()
{
    throw FormatException(QStringLiteral("Valor monetário inválido na conta corrente"));
}

} // namespace

qint64 currentAccountMoney(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]{1,4})?$"));
    QString compact = text;
    compact.removeIf([](QChar c) { return c.isSpace(); });
    if (compact.isEmpty())
        return 0;
    if (compact.contains(u',')) {
        compact.remove(u'.');
        compact.replace(u',', u'.');
    }
    if (!shape.match(compact).hasMatch())
        _unreadable();
    QStringView rest(compact);
    const bool negative = rest.startsWith(u'-');
    if (rest.startsWith(u'-') || rest.startsWith(u'+'))
        rest = rest.mid(1);
    const qsizetype point = rest.indexOf(u'.');
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    const auto value = MoneyText::scaleDigits(negative, whole, fraction, 4);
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
        if (__builtin_sub_overflow(debit, credit, &movement) || __builtin_add_overflow(balance, movement, &balance))
            _unreadable();
        Row copy = row;
        copy.insert(subtotal, MoneyText::formatScaled(balance, 4, u'.'));
        result.append(std::move(copy));
    }
    return result;
}
