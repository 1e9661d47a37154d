/*
 * Answers questions about a document type, customer code or tax number by comparing cleaned text
 * with fixed lists, without keeping state. canIssue() joins requiresTaxId() and hasTaxId(); no
 * method here joins requiresCustomer() and hasCustomer(), so a caller has to ask both.
 */
#include "services/documents/customer_document_policy.h"

#include "services/entities/entity_tax_id_service.h"

#include <array>

namespace {

constexpr qint64 _finalConsumerEntity = 99999990;

template<std::size_t N> bool _isOneOf(const QString &value, const std::array<const char16_t *, N> &set)
{
    // An exact comparison: callers clean the value first, or " nc" would miss "NC".
    for (const char16_t *member : set) {
        if (value == QStringView(member))
            return true;
    }
    return false;
}

QString _documentType(const QString &type)
{
    return type.trimmed().toUpper();
}

} // namespace

QString CustomerDocumentPolicy::ticketEntity(const QString &entityCode)
{
    const QString code = entityCode.trimmed();
    return code == u"-1" ? QStringLiteral("0") : code;
}

bool CustomerDocumentPolicy::hasCustomer(const std::optional<QString> &entityCode)
{
    if (!entityCode)
        return false;
    bool ok = false;
    // Empty text, "12a" and a number beyond 64 bits clear ok; "0" and "-1" read but fail the lower
    // bound.
    const qint64 code = entityCode->trimmed().toLongLong(&ok);
    return ok && code >= 1 && code != _finalConsumerEntity;
}

bool CustomerDocumentPolicy::requiresCustomer(const QString &documentType)
{
    static constexpr std::array<const char16_t *, 4> types{u"RC", u"TC", u"DB", u"NC"};
    return _isOneOf(_documentType(documentType), types);
}

bool CustomerDocumentPolicy::requiresTaxId(const QString &documentType)
{
    // Contains every type of requiresCustomer(), so a document that needs a customer needs a tax
    // number too. ND, for one, needs only the number.
    static constexpr std::array<const char16_t *, 9> types{u"FAC",    u"FT", u"FR", u"RC", u"TC",
                                                           u"FACREC", u"NC", u"DB", u"ND"};
    return _isOneOf(_documentType(documentType), types);
}

bool CustomerDocumentPolicy::hasTaxId(const QString &taxId)
{
    // Compared after normalize(), so an entry must be in upper case and without separators to
    // match. A country prefix is not removed, hence the forms with "PT".
    static constexpr std::array<const char16_t *, 6> placeholders{u"999999990",   u"999999999",   u"99999990",
                                                                  u"PT999999990", u"PT999999999", u"11111111111"};
    // Without a country: only trimmed, upper-cased and without separators.
    const QString number = EntityTaxIdService::normalize(QString(), taxId);
    return !number.isEmpty() && !_isOneOf(number, placeholders);
}

bool CustomerDocumentPolicy::canIssue(const QString &documentType, const QString &taxId)
{
    return !requiresTaxId(documentType) || hasTaxId(taxId);
}
