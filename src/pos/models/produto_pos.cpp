/*
 * Reads an article's text fields on demand: the flags decide first whether stock counts, and just
 * then is the quantity text parsed.
 */
#include "pos/models/produto_pos.h"

#include "support/money_text.h"

bool ProdutoPos::isYes(const QString &flag)
{
    const QString value = flag.trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"sim" || value == u"yes" || value == u"s";
}

std::optional<double> ProdutoPos::stockQuantity() const
{
    if (isService() || !hasStockEnabled())
        return std::nullopt;
    const QString text = Existencias.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return MoneyText::readNumberIfValid(text);
}
