/*
 * Turns lookup rows into an ordered list of codes and descriptions in one pass, filtering and
 * trimming each row before merging it by code.
 */
#include "pos/services/copy_document_types.h"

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
        // Searching the result built so far keeps first-seen order: A, B, A gives A, B.
        auto existing = std::find_if(types.begin(), types.end(), [&](const auto &type) { return type.first == code; });
        if (existing != types.end())
            existing->second = description;
        else
            types.append({code, description});
    }
    return types;
}
