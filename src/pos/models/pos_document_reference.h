#pragma once

#include <QString>
#include <optional>

// Which numeric identifier names a document on the back end.
class PosDocumentReference {
public:
    // The canonical decimal text of an identifier made only of ASCII digits
    // and above zero ("000123" gives "123", of any length); nothing otherwise.
    static std::optional<QString> normalizeInternalId(const std::optional<QString> &id);
    // The caller's identifier when it is valid, else the reply's, else nothing.
    static std::optional<QString> resolveInternalId(const std::optional<QString> &fromReply,
                                                    const std::optional<QString> &fromCaller);
};

// The document type under which a table view is issued.
class PosTablePreviewContract {
public:
    // "VB", "VR" and "CF" as they are, "CFE" as "CFe" (any case, trimmed);
    // any other type throws FormatException.
    static QString sourceDocumentType(const QString &documentType);
};
