/*
 * Chooses the buyer name a document shows, looking at the tax number only when the name is blank
 * or a known placeholder.
 */
#include "pos/models/pos_invoice_customer.h"

namespace {

bool _isFinalConsumerVat(const QString &nif)
{
    // Keeps ASCII digits alone, so "PT 999 999 990" still equals the final consumer's number.
    QString digits;
    for (QChar c : nif) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits == u"999999990";
}

} // namespace

QString PosInvoiceCustomer::normalizeName(const QString &name, const QString &nif)
{
    const QString trimmed = name.trimmed();
    const QString lower = trimmed.toLower();
    if (lower == u"consumidor final" || lower == u"consumidor final.")
        return QStringLiteral("Consumidor final");
    const bool placeholder = lower.isEmpty() || lower == u"none" || lower == u"null" || lower == u"0"
        || lower == u"entidade 0" || lower == u"cliente 0";
    if (!placeholder)
        return trimmed;
    return _isFinalConsumerVat(nif) ? QStringLiteral("Consumidor final") : QString();
}
