/*
 * Deletes one document through a function the caller passes in, and can read it again to learn
 * whether it is gone. brevantDocumentId() picks the id for the request and for comparing the rows
 * read back, so both sides follow the same key order. A reply counts as success only if it names
 * that id and marks it deleted; otherwise the outcome is thrown as unconfirmed.
 */
#include "services/documents/document_delete.h"

#include "services/client/brevant_exception.h"

#include <QRegularExpression>

#include <algorithm>

QString brevantDocumentId(const Row &row)
{
    return row.firstNonBlank({u"Documento", u"Numero", u"Codigo"});
}

QString documentDeleteStamp(const Row &row)
{
    const QString changed = row.value(u"Data_Alteracao").trimmed();
    if (!changed.isEmpty())
        return changed;
    static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}:\\d{2}"));
    const QString date = row.value(u"Data").trimmed();
    if (!dateTime.match(date).hasMatch())
        return {};
    // The pattern guarantees these 19 characters, so index 10 exists. Fractions and a zone are cut
    // off, and a "T" there becomes a blank.
    QString stamp = date.left(19);
    stamp[10] = u' ';
    return stamp;
}

namespace {

bool _validId(const QString &id)
{
    // No sign, blank or leading zero, so an id has one spelling and can be compared as text with
    // the reply.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]*$"));
    return digits.match(id).hasMatch();
}

} // namespace

// Both parameters are taken by value: they live in the coroutine's frame and outlast the wait,
// which a reference to a caller's temporary might not.
QCoro::Task<> deleteBrevantDocument(Row row, DocumentDeleteExecute execute)
{
    const QString id = brevantDocumentId(row);
    if (!_validId(id))
        throw BrevantException(QStringLiteral("DOCUMENT_DELETE_INVALID"), BrevantException::serviceError);
    Row fields{{QStringLiteral("Documento"), id}};
    const QString stamp = documentDeleteStamp(row);
    // Without a stamp the field is left out, not sent blank.
    if (!stamp.isEmpty())
        fields.insert(QStringLiteral("Data_Alteracao"), stamp);
    const RowList rows = co_await execute(QStringLiteral("Document.Delete"), id, std::move(fields));
    for (const Row &reply : rows) {
        if (reply.value(u"Documento").trimmed() == id && reply.value(u"Eliminado").trimmed() == u"1")
            co_return;
    }
    throw BrevantException(QStringLiteral("DOCUMENT_DELETE_NOT_CONFIRMED"), BrevantException::unconfirmed);
}

QCoro::Task<WriteOutcomes::Reread> rereadDeletedDocument(Row row, DocumentDeleteRead read)
{
    const QString id = brevantDocumentId(row);
    const RowList rows = co_await read(QStringLiteral("Document.Read"), id);
    // The value tells whether the deletion shows, not the document: no rows means it is gone.
    if (rows.isEmpty())
        co_return WriteOutcomes::Reread::shown;
    const bool there = std::any_of(rows.cbegin(), rows.cend(),
                                   [&id](const Row &found) { return brevantDocumentId(found) == id; });
    // Rows of some other shape tell nothing.
    co_return there ? WriteOutcomes::Reread::notShown : WriteOutcomes::Reread::unclear;
}
