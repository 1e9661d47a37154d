#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <optional>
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

// What the user filled in the copy-document dialog.
struct CopyDocumentForm {
    std::optional<QString> documentType; // the chosen code, none before a choice
    QString series;
    QString number;
};

// The fields of a form that are not valid, each as the PosText key of its
// message: "selectDocumentType" unless the type is one of the offered types,
// "enterSeries" for a blank series, "enterNumber" unless the trimmed number
// is decimal digits of a value from 1 to 2147483647.
struct CopyDocumentErrors {
    std::optional<QString> documentType;
    std::optional<QString> series;
    std::optional<QString> number;

    bool any() const { return documentType || series || number; }
    bool operator==(const CopyDocumentErrors &other) const = default;
};
CopyDocumentErrors checkCopyDocument(const CopyDocumentTypes &types, const CopyDocumentForm &form);
// The request of a valid form (series and number trimmed), else none.
std::optional<CopyDocumentRequest> copyDocumentRequest(const CopyDocumentTypes &types, const CopyDocumentForm &form);
