/*
 * Judges a close's tax number and credit reference, and writes its document fields into a request.
 * writeDocument validates nothing and looks only at the type, so callers run both checks before
 * it.
 */
#include "pos/services/close/pos_close_request.h"

#include "pos/services/transport/pos_service_envelope.h"
#include "services/documents/customer_document_policy.h"
#include "support/format_exception.h"

namespace {

// Unset, empty and spaces-only texts all count as blank.
bool _blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QString _upperTrimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed().toUpper() : QString();
}

} // namespace

bool PosCloseRequest::isCreditNote() const
{
    const QString type = documentType.trimmed().toUpper();
    return type == u"DB" || type == u"NC";
}

void PosCloseRequest::checkTaxId() const
{
    if (!CustomerDocumentPolicy::canIssue(documentType, taxId))
        throw FormatException(QStringLiteral("TAX_ID_REQUIRED"));
}

void PosCloseRequest::checkCreditReference() const
{
    if (!isCreditNote())
        return;
    const QString original = _upperTrimmed(originalDocumentType);
    // An unset type becomes an empty text, which is neither VB nor RC, so it is refused too; "vb "
    // passes.
    if ((original != u"VB" && original != u"RC") || _blank(originalSeries) || _blank(originalNumber) || _blank(reason))
        throw FormatException(QStringLiteral("CREDIT_NOTE_REFERENCE_REQUIRED"));
}

void PosCloseRequest::writeDocument(PosServiceEnvelope &envelope) const
{
    // Unset optional fields are passed as empty texts, so these eight elements are requested for
    // every document type.
    envelope.element(u"Doc_Type", documentType)
        .element(u"Serie", series)
        .element(u"Payment_Type", paymentType)
        .element(u"Amount", amount)
        .element(u"Contribuinte", taxId)
        .element(u"Nome", customerName.value_or(QString()))
        .element(u"Telefone", u"")
        .element(u"Email", email.value_or(QString()));
    if (!isCreditNote())
        return;
    // Normalised as in checkCreditReference, so the type sent is the one that was judged: "vb "
    // goes out as "VB".
    envelope.element(u"Original_Doc_Type", _upperTrimmed(originalDocumentType))
        .element(u"Serial", originalSeries.value_or(QString()))
        .element(u"Number", originalNumber.value_or(QString()))
        .element(u"Raison", reason.value_or(QString()));
}
