/*
 * Finds documents by plain substring search over texts prepared in advance. setDocuments
 * normalizes each document's fields into one text, and filtered normalizes the query the same way,
 * so both sides must keep going through normalize.
 */
#include "pos/services/reports/pos_history_search.h"

QString PosHistorySearch::normalize(const QString &text)
{
    QString out = text.toLower();
    for (QChar &c : out) {
        if (c == u'/' || c == u'-')
            c = u' ';
        else if (c == u',')
            c = u'.';
    }
    // Comes after the replacements, so blanks made from separators collapse too: "FT - 12" becomes
    // "ft 12".
    return out.simplified();
}

QString PosHistorySearch::searchableText(const PosHistoryDocument &document)
{
    return normalize(QStringList{document.ticket, document.documentType, document.series, document.number,
                                 document.displayNumber(), document.date, document.total, document.customerName,
                                 document.customerVat, document.table}
                         .join(u' '));
}

void PosHistorySearch::setDocuments(QList<PosHistoryDocument> documents)
{
    _documents = std::move(documents);
    // _searchable must stay parallel to _documents, because filtered pairs them by index.
    _searchable.clear();
    _searchable.reserve(_documents.size());
    for (const PosHistoryDocument &document : std::as_const(_documents))
        _searchable.append(searchableText(document));
}

QList<PosHistoryDocument> PosHistorySearch::filtered(const QString &search) const
{
    const QString wanted = normalize(search);
    if (wanted.isEmpty())
        return _documents;
    QList<PosHistoryDocument> found;
    for (qsizetype i = 0; i < _documents.size(); ++i) {
        if (_searchable.at(i).contains(wanted))
            found.append(_documents.at(i));
    }
    return found;
}
