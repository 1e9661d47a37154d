/*
 * Normalizes document identifiers and maps document types for table views; the two classes are
 * independent. An identifier stays text throughout, so no integer type limits its length, and a
 * missing one is treated like a blank one.
 */
#include "pos/models/pos_document_reference.h"

#include "support/format_exception.h"

std::optional<QString> PosDocumentReference::normalizeInternalId(const std::optional<QString> &id)
{
    const QString text = id.value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    qsizetype first = 0;
    // Skips leading zeros and leaves the later ones: "0070" stops at 2 and gives "70".
    while (first < text.size() && text[first] == u'0')
        ++first;
    if (first == text.size())
        return std::nullopt; // zero
    return text.mid(first);
}

std::optional<QString> PosDocumentReference::resolveInternalId(const std::optional<QString> &fromReply,
                                                               const std::optional<QString> &fromCaller)
{
    // An unusable caller identifier such as "0" or "12a" does not block the reply's.
    if (auto caller = normalizeInternalId(fromCaller))
        return caller;
    return normalizeInternalId(fromReply);
}

QString PosTablePreviewContract::sourceDocumentType(const QString &documentType)
{
    const QString type = documentType.trimmed().toUpper();
    if (type == u"VB" || type == u"VR" || type == u"CF")
        return type;
    // The type was uppercased above, so the mixed-case spelling has to be put back.
    if (type == u"CFE")
        return QStringLiteral("CFe");
    throw FormatException(QStringLiteral("Visualização de mesa não suportada para o tipo de documento ") + type + u'.');
}
