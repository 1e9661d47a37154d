#pragma once

#include "pos/services/reports/pos_history_document.h"

#include <QList>
#include <QString>
#include <QStringList>

// The history's free-text search. Texts are compared in one form: lower
// case, "/" and "-" as blanks, "," as ".", white space collapsed, so
// "ft 2024/15" finds "FT 2024/15" and "12,50" finds "12.50".
class PosHistorySearch {
public:
    static QString normalize(const QString &text);
    // What a document is found by: ticket, type, series, number, the number
    // as shown, date, total, customer name and tax number, table.
    static QString searchableText(const PosHistoryDocument &document);

    // Each document's searchable text is made once, so a search per
    // keystroke only compares.
    void setDocuments(QList<PosHistoryDocument> documents);
    const QList<PosHistoryDocument> &documents() const { return _documents; }
    // The documents found by the text, in list order; all of them for a
    // text that is blank once normalized.
    QList<PosHistoryDocument> filtered(const QString &search) const;

private:
    QList<PosHistoryDocument> _documents;
    QStringList _searchable;
};
