#pragma once

#include "services/row.h"

#include <QList>
#include <QString>
#include <utility>

// What the copy-document dialog answers: the document to copy into the
// current table's ticket.
struct CopyDocumentRequest {
    QString documentType; // a code of the offered types
    QString series; // trimmed
    QString number; // trimmed decimal digits, leading zeros kept

    bool operator==(const CopyDocumentRequest &other) const = default;
};

// Document types in the dialog's order: code and description.
using CopyDocumentTypes = QList<std::pair<QString, QString>>;

// The active document types (Activo "1", Documento "0") of the
// Lookup.DocumentType rows: code from Tipo_Documento, else Codigo, and
// Descricao, both trimmed; rows missing either are left out; a later row
// of the same code replaces the description and keeps the first place.
CopyDocumentTypes copyDocumentTypesFromRows(const RowList &rows);
