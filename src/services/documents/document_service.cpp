/*
 * Sends the document requests to the server under their action names and decides from the reply
 * whether a write took effect. Calls pass through _query, _read or _execute to one shared
 * _requests client; reads hand the rows back, while several writes look in the reply for a row
 * that proves the change and throw an unconfirmed exception without it. Request bodies come mostly
 * from DocumentWrites, whose `sent` part is not used here, only `fields`. The methods are
 * coroutines or return another's task, so parameters are taken by value to stay alive across a
 * wait.
 */
#include "services/documents/document_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_record.h"
#include "services/documents/document_writes.h"
#include "services/values/record_flag.h"

#include <algorithm>

namespace {

// The request key for the document's number, also used to put the final number on the header that
// save() returns.
const QString _number = QStringLiteral("Documento");

// Only run() asks for these names. There is no default case, so a new DocumentAction needs its own
// case here, or it would go out under an empty action name.
QString _actionName(DocumentAction action)
{
    switch (action) {
    case DocumentAction::finalise:
        return QStringLiteral("Document.Close");
    case DocumentAction::cancel:
        return QStringLiteral("Document.Cancel");
    case DocumentAction::payment:
        return QStringLiteral("Document.Payment.Save");
    case DocumentAction::copyLines:
        return QStringLiteral("Document.Line.Copy");
    case DocumentAction::discount:
        return QStringLiteral("Document.Discount.Save");
    case DocumentAction::deleteLines:
        return QStringLiteral("Document.Lines.Delete");
    case DocumentAction::move:
        return QStringLiteral("Document.Move");
    case DocumentAction::copy:
        return QStringLiteral("Document.Copy");
    case DocumentAction::duplicate:
        return QStringLiteral("Document.Duplicate");
    }
    return {};
}

} // namespace

QString DocumentService::sectionRead(DocumentSection section)
{
    switch (section) {
    case DocumentSection::duplicates:
        return QStringLiteral("Document.Duplicate.Query");
    case DocumentSection::files:
        return QStringLiteral("Document.File.Query");
    case DocumentSection::seals:
        return QStringLiteral("Document.Seal.Query");
    case DocumentSection::payments:
        return QStringLiteral("Document.Payment.Query");
    case DocumentSection::taxes:
        return QStringLiteral("Document.Tax.Query");
    case DocumentSection::imports:
        return QStringLiteral("Document.Import.Query");
    }
    // Reached only by a value outside the enumerators. A section added to the enum needs a case
    // above and a place in sections().
    return {};
}

namespace {

// A server flag that is set: "1" or "true" in any case.
bool _isYes(const QString &text)
{
    const QString lower = text.toLower();
    return lower == u"1" || lower == u"true";
}

// For a reply that arrived without the proof its caller looks for: the write may or may not have
// happened, so several of the texts tell the user to check before repeating. The text is read as
// UTF-8 because the messages hold accented letters.
BrevantException _unconfirmed(const char *text)
{
    return BrevantException(QString::fromUtf8(text), BrevantException::unconfirmed);
}

} // namespace

DocumentService::DocumentService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _requests(std::move(client), std::move(session))
{ }

QCoro::Task<RowList> DocumentService::_query(QString action, QString key) const
{
    return _requests.query(std::move(action), std::move(key));
}

QCoro::Task<RowList> DocumentService::_execute(QString action, QString key, Row fields, bool includeEmptyFields) const
{
    return _requests.execute(std::move(action), std::move(fields), std::move(key), includeEmptyFields);
}

QCoro::Task<RowList> DocumentService::_read(QString action, QString key, Row fields) const
{
    return _requests.read(std::move(action), std::move(fields), std::move(key));
}

QCoro::Task<std::optional<Row>> DocumentService::header(QString number) const
{
    const RowList rows = co_await _query(QStringLiteral("Document.Read"), std::move(number));
    // An unknown document is an ordinary answer here, unlike in article() and printRow(), which
    // throw on an empty reply.
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<RowList> DocumentService::lines(QString number) const
{
    return _query(QStringLiteral("Document.Line.Query"), std::move(number));
}

QCoro::Task<RowList> DocumentService::section(DocumentSection section, QString number) const
{
    // The fields copy the number before the next line moves it away; building them inside that
    // call could read an already emptied string. The number travels twice, as a field and as the
    // key.
    Row fields{{_number, number}};
    return _read(sectionRead(section), std::move(number), std::move(fields));
}

const QList<DocumentSection> &DocumentService::sections()
{
    static const QList<DocumentSection> all{DocumentSection::duplicates, DocumentSection::files,
                                            DocumentSection::seals,      DocumentSection::payments,
                                            DocumentSection::taxes,      DocumentSection::imports};
    return all;
}

QCoro::Task<std::optional<RowList>> DocumentService::customerDocuments(QString entity, QString type) const
{
    // Entity and type are both sent under two names.
    const Row fields{{QStringLiteral("Entidade"), entity},
                     {QStringLiteral("Ver"), entity},
                     {QStringLiteral("Tipo_Documento"), type},
                     {QStringLiteral("Tipo"), type}};
    const RowList rows = co_await _read(QStringLiteral("Document.Query"), QString(), fields);
    // Only the first row's Total is consulted. With 50 rows and a Total of "120" the list is
    // partial and the result is none; with "50", or a Total that is blank or not a number, the
    // rows are returned. An empty reply gives an empty list, not none.
    if (!rows.isEmpty()) {
        bool ok = false;
        const qsizetype total = rows.first().value(u"Total").trimmed().toLongLong(&ok);
        if (ok && total > rows.size())
            co_return std::nullopt;
    }
    co_return rows;
}

QCoro::Task<DocumentSaved> DocumentService::save(Row record, RowList lines, bool isNew) const
{
    // Hands on the inner task without waiting for it. The built write is passed by value, so it
    // belongs to that task and does not depend on this call's locals.
    return save(DocumentWrites::save(record, lines, isNew), isNew);
}

QCoro::Task<DocumentSaved> DocumentService::save(DocumentWrite write, bool isNew) const
{
    // A reference into the by-value parameter, which lives as long as the coroutine, so it is
    // still valid after the wait below.
    const Row &body = write.fields;
    QString number = body.firstNonBlank({u"Documento", u"Numero"});
    const QString action = isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update");
    const RowList rows = co_await _execute(action, number, body, !isNew);
    if (!rows.isEmpty()) {
        // The server's number wins over the one sent. A new document sent without a number and
        // answered with Documento "57" comes back as "57", with the sent body under that number; a
        // reply without a number leaves the sent one in place.
        const QString reported = rows.first().firstNonBlank({u"Documento", u"Numero", u"Codigo"});
        if (!reported.isEmpty())
            number = reported;
    }
    if (number.isEmpty())
        co_return DocumentSaved{QString(), rows.isEmpty() ? body : rows.first()};
    co_return DocumentSaved{number, DocumentRecord::mergeHeader(body, Row{{_number, number}})};
}

QCoro::Task<std::optional<Row>> DocumentService::documentRecord(Row listed) const
{
    const QString number = brevantDocumentId(listed).trimmed();
    if (number.isEmpty())
        co_return std::nullopt;
    const std::optional<Row> stored = co_await header(number);
    if (!stored)
        co_return std::nullopt;
    // Read only once the header is found, and through this object after a wait, so the service
    // must outlive the task.
    const RowList storedLines = co_await lines(number);
    Row whole = *stored;
    // Set after the header is copied, and written for a document without lines too, as "0".
    whole.insert(QStringLiteral("Total_Linhas"), QString::number(storedLines.size()));
    for (qsizetype n = 0; n < storedLines.size(); ++n) {
        // Suffixes count from 1 while the list counts from 0: the second line, n = 1, turns its
        // Referencia into "Referencia_2".
        const QString suffix = QStringLiteral("_%1").arg(n + 1);
        for (const auto &[name, value] : storedLines[n])
            whole.insert(name + suffix, value);
    }
    co_return whole;
}

bool DocumentService::isCommand(DocumentAction action)
{
    // Defined by exclusion, so a newly added action counts as a command unless it is named here.
    return action != DocumentAction::finalise && action != DocumentAction::cancel && action != DocumentAction::payment;
}

QCoro::Task<> DocumentService::run(DocumentAction action, QString number, Row record,
                                   std::optional<QString> reason) const
{
    // Built before the number is moved in the next line, since the builder still reads it.
    DocumentWrite write = DocumentWrites::action(action, number, record, reason);
    return run(action, std::move(number), std::move(write));
}

QCoro::Task<> DocumentService::run(DocumentAction action, QString number, DocumentWrite write) const
{
    // A close must also clear fields on the server.
    const bool includeEmptyFields = action == DocumentAction::finalise;
    // The number is copied, not moved, because the payment check below compares it with the reply.
    const RowList rows = co_await _execute(_actionName(action), number, write.fields, includeEmptyFields);
    // Only payments and closes are checked against the reply. For the other actions, cancel
    // included, returning without an exception is all the caller learns.
    if (action == DocumentAction::payment) {
        const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [&number](const Row &row) {
            // Both conditions must hold in the same row, and the comparison is exact: neither
            // value is trimmed.
            return row.value(u"Gravado") == u"1" && row.value(u"Documento") == number;
        });
        if (!confirmed)
            throw _unconfirmed("A gravação do pagamento não foi confirmada. Consulte os pagamentos antes de repetir.");
    }
    if (action == DocumentAction::finalise) {
        const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) {
            return readRecordFlag(row.value(u"Fechado", ""), false);
        });
        if (!confirmed)
            throw _unconfirmed("O servidor não confirmou o fecho do documento.");
    }
}

QCoro::Task<> DocumentService::createLine(QString number, DocumentWrite write) const
{
    const RowList rows = co_await _execute(QStringLiteral("Document.Line.Create"), number, write.fields);
    const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) {
        bool ok = false;
        const qlonglong id = row.value(u"Numero_Linha_Documento", "").trimmed().toLongLong(&ok);
        // A blank, non-numeric or "0" id does not count as a created line; "12" does.
        return ok && id > 0;
    });
    if (!confirmed)
        throw _unconfirmed("A criação da linha não foi confirmada. Consulte as linhas antes de repetir.");
}

QCoro::Task<> DocumentService::updateLine(QString number, DocumentWrite write) const
{
    // The reply's rows are not examined here, unlike in createLine(); only an exception from the
    // request reaches the caller.
    co_await _execute(QStringLiteral("Document.Line.Update"), number, write.fields);
}

QCoro::Task<> DocumentService::deleteLine(QString number, Row line) const
{
    Row body{{_number, number},
             {QStringLiteral("Numero_Linha_Documento"), line.value(u"Numero_Linha_Documento", "").trimmed()}};
    for (const auto &[name, value] : line)
        body.insert(name, value);
    co_await _execute(QStringLiteral("Document.Line.Delete"), number, body);
}

QCoro::Task<DocumentArticle> DocumentService::article(QString reference) const
{
    const RowList rows = co_await _query(QStringLiteral("Catalog.Read"), std::move(reference));
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não devolveu a ficha do artigo."),
                               BrevantException::serviceError);
    DocumentArticle article;
    for (const Row &row : rows) {
        // The first row that has the field settles it, even when its value is blank; later rows
        // are not consulted. Stock, below, is instead true when at least one row says so.
        if (row.contains(u"Servico")) {
            article.service = row.value(u"Servico");
            break;
        }
    }
    article.stock = std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) { return _isYes(row.value(u"Stock", "")); });
    co_return article;
}

QCoro::Task<RowList> DocumentService::searchArticles(QString text) const
{
    return _query(QStringLiteral("Catalog.Query"), std::move(text));
}

QCoro::Task<> DocumentService::saveSeal(QString number, DocumentWrite write) const
{
    co_await _execute(QStringLiteral("Document.Seal.Save"), number, write.fields);
}

QCoro::Task<> DocumentService::saveFile(QString number, DocumentWrite write) const
{
    const RowList rows = co_await _execute(QStringLiteral("Document.File.Save"), number, write.fields);
    const bool confirmed =
        std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) { return !row.firstNonBlank({u"Ficheiro"}).isEmpty(); });
    if (!confirmed)
        throw _unconfirmed("O servidor não confirmou o ficheiro. Atualize a lista antes de repetir.");
}

QCoro::Task<> DocumentService::createDuplicates(QString number, DocumentWrite write, int quantity) const
{
    const RowList rows = co_await _execute(QStringLiteral("Document.Duplicate.Create"), number, write.fields);
    const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [&](const Row &row) {
        bool ok = false;
        const int made = row.value(u"Quantidade_Criada", "").trimmed().toInt(&ok);
        // The same row must name this document and the full quantity: 3 asked and 2 reported
        // throws, even though some bills may then exist.
        return row.value(u"Documento", "").trimmed() == number && ok && made == quantity;
    });
    if (!confirmed)
        throw _unconfirmed(
            "O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir.");
}

QCoro::Task<> DocumentService::remove(Row row) const
{
    // The callback owns a copy of the service, so it can still send requests if this object is
    // gone while the deletion is waiting.
    const DocumentService service = *this;
    DocumentDeleteExecute execute = [service](QString action, QString key, Row fields) {
        return service._execute(std::move(action), std::move(key), std::move(fields));
    };
    co_await deleteBrevantDocument(std::move(row), std::move(execute));
}

QCoro::Task<WriteOutcomes::Reread> DocumentService::rereadRemoved(Row row) const
{
    // The print preview's read function serves here as the plain query that looks for the deleted
    // document.
    DocumentDeleteRead read = printQuery();
    const WriteOutcomes::Reread found = co_await rereadDeletedDocument(std::move(row), std::move(read));
    co_return found;
}

QCoro::Task<Row> DocumentService::printRow(QString number) const
{
    const RowList rows = co_await _query(QStringLiteral("Document.Print.Query"), std::move(number));
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não devolveu o relatório A4."),
                               BrevantException::serviceError);
    co_return rows.first();
}

PrintQuery DocumentService::printQuery() const
{
    // Captures a copy of the client wrapper rather than `this`, so the returned function may be
    // kept and called after the service is destroyed.
    return [requests = _requests](QString action, QString key) {
        return requests.query(std::move(action), std::move(key));
    };
}
