/*
 * Builds the list of document types a user may copy from and checks a filled-in form against it.
 * copyDocumentRequest runs the same check as checkCopyDocument before it builds anything, so a
 * request comes only from a form without errors.
 */
#include "pos/services/tickets/copy_document_types.h"

#include <algorithm>

CopyDocumentTypes copyDocumentTypesFromRows(const RowList &rows)
{
    CopyDocumentTypes types;
    for (const Row &row : rows) {
        if (row.value(u"Activo").trimmed() != u"1" || !row.contains(u"Documento")
            || row.value(u"Documento").trimmed() != u"0")
            continue;
        const QString code = row.firstPresent({u"Tipo_Documento", u"Codigo"}).trimmed();
        const QString description = row.value(u"Descricao").trimmed();
        if (code.isEmpty() || description.isEmpty())
            continue;
        // Updating in place keeps the order: rows A "x", B "y", A "z" give A "z", then B "y".
        auto existing = std::find_if(types.begin(), types.end(), [&](const auto &type) { return type.first == code; });
        if (existing != types.end())
            existing->second = description;
        else
            types.append({code, description});
    }
    return types;
}

namespace {

// Decimal digits (ASCII) of a value from 1 to 2147483647; leading zeros are
// allowed.
bool _documentNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps the value far below the qint64 limit however long the
        // text is. "007" passes as 7, while "000" gets through the loop and fails the final test
        // for at least 1.
        if (value > 2147483647)
            return false;
    }
    return value >= 1;
}

} // namespace

CopyDocumentErrors checkCopyDocument(const CopyDocumentTypes &types, const CopyDocumentForm &form)
{
    CopyDocumentErrors errors;
    // The optional is read only once it is known to hold a code. With an empty type list no choice
    // counts as offered.
    const bool offered = form.documentType
        && std::any_of(types.begin(), types.end(), [&](const auto &type) { return type.first == *form.documentType; });
    if (!offered)
        errors.documentType = QStringLiteral("selectDocumentType");
    // Each field is checked whatever the others gave, so the form can show its messages together.
    if (form.series.trimmed().isEmpty())
        errors.series = QStringLiteral("enterSeries");
    if (!_documentNumber(form.number.trimmed()))
        errors.number = QStringLiteral("enterNumber");
    return errors;
}

std::optional<CopyDocumentRequest> copyDocumentRequest(const CopyDocumentTypes &types, const CopyDocumentForm &form)
{
    if (checkCopyDocument(types, form).any())
        return std::nullopt;
    // The check above has ruled out a missing documentType, which is what allows the dereference
    // here.
    return CopyDocumentRequest{*form.documentType, form.series.trimmed(), form.number.trimmed()};
}
