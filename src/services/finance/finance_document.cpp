#include "services/finance/finance_document.h"

#include <QRegularExpression>

bool financeFlag(const QString &text)
{
    const QString value = text.trimmed().toLower();
    return value == u"1" || value == u"true";
}

bool financeNamesDocument(const Row &row)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("\\+?0*([1-9][0-9]*)")));
    // Of any size: no conversion, so a number past 64 bits still counts.
    return whole.match(row.value(u"Documento").trimmed()).hasMatch();
}

bool financeDocumentCanPrint(const Row &row)
{
    return financeNamesDocument(row) && !financeFlag(row.value(u"Sistema"));
}
