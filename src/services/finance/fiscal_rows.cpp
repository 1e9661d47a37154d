/*
 * Interprets single fields of a submission row, with two flags that look through alternative
 * column names in a fixed order.
 */
#include "services/finance/fiscal_rows.h"

QString fiscalDocument(const Row &row)
{
    return row.value(u"Documento").trimmed();
}

bool fiscalFlag(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString value = text->trimmed().toLower();
    return value == u"1" || value == u"true";
}

bool fiscalErrorFlag(const Row &row)
{
    // An empty value passes the search on, but "0" ends it: `Erro` "0" with `_Erro_` "1" is no
    // error.
    for (QStringView key : {QStringView(u"Erro"), QStringView(u"_Erro_")}) {
        const QString value = row.value(key);
        if (!value.isEmpty())
            return fiscalFlag(value);
    }
    return false;
}

bool fiscalMailMark(const Row &row)
{
    // Presence decides here, not content: an empty `Email` reads as unmarked even when `Column1`
    // holds "1".
    for (QStringView key : {QStringView(u"Email"), QStringView(u"Column1"), QStringView(u"Column26")}) {
        if (row.contains(key))
            return fiscalFlag(row.value(key));
    }
    return false;
}
