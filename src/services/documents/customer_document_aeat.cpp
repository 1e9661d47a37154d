/*
 * Answers from its two arguments alone: the country is sought under one key, then another, and the
 * document type matters only once that country is Spain.
 */
#include "services/documents/customer_document_aeat.h"

namespace {

QString _firstNonBlank(const Row &record, QStringView key)
{
    // Goes through the entries instead of looking the key up, so a blank "Pais" does not hide a
    // filled "PAIS" after it.
    for (const auto &[name, value] : record) {
        if (name.compare(key, Qt::CaseInsensitive) == 0 && !value.trimmed().isEmpty())
            return value.trimmed();
    }
    return {};
}

} // namespace

bool customerDocumentShowsAeat(const Row &company, const QString &documentType)
{
    QString country = _firstNonBlank(company, u"pais");
    if (country.isEmpty())
        country = _firstNonBlank(company, u"country");
    if (country.toUpper() != u"ES")
        return false;
    const QString type = documentType.trimmed().toUpper();
    return type == u"NC" || type == u"ND";
}
