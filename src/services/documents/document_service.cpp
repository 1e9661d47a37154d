#include "services/documents/document_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_record.h"
#include "services/values/record_flag.h"
#include "support/number_text.h"

#include <algorithm>

namespace {

const QString _number = QStringLiteral("Documento");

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
    return {};
}

namespace {

// A server flag that is set: "1" or "true" in any case.
bool _isYes(const QString &text)
{
    const QString lower = text.toLower();
    return lower == u"1" || lower == u"true";
}

BrevantException _unconfirmed(const char *text)
{
    return BrevantException(QString::fromUtf8(text), BrevantException::unconfirmed);
}

// What a line write sends: the document, the line's values with decimal
// points, and its id only when it is updated.
Row _lineBody(const Row &line, const QString &number, bool create)
{
    Row body{{_number, number}};
    if (!create)
        body.insert(QStringLiteral("Numero_Linha_Documento"), line.value(u"Numero_Linha_Documento").trimmed());
    for (const auto &[name, value] : line)
        body.insert(name, value);
    // The number rules have passed them (a blank discount too).
    for (const QString &name : QStringList{"Quantidade", "Preco", "Desconto"})
        body.insert(name, NumberText::pointText(line.value(name, "")).value_or(QString()));
    if (create) {
        body.remove(u"Numero_Linha_Documento");
    } else {
        body.remove(u"Lote");
        body.remove(u"Total_Linha");
    }
    return body;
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
    const Row fields{{QStringLiteral("Entidade"), entity},
                     {QStringLiteral("Ver"), entity},
                     {QStringLiteral("Tipo_Documento"), type},
                     {QStringLiteral("Tipo"), type}};
    const RowList rows = co_await _read(QStringLiteral("Document.Query"), QString(), fields);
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
    const Row body = DocumentRecord::saveBody(record, lines);
    QString number = body.firstNonBlank({u"Documento", u"Numero"});
    const QString action = isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update");
    const RowList rows = co_await _execute(action, number, body, !isNew);
    if (!rows.isEmpty()) {
        const QString reported = rows.first().firstNonBlank({u"Documento", u"Numero", u"Codigo"});
        if (!reported.isEmpty())
            number = reported;
    }
    if (number.isEmpty())
        co_return DocumentSaved{QString(), rows.isEmpty() ? body : rows.first()};
    co_return DocumentSaved{number, DocumentRecord::mergeHeader(body, Row{{_number, number}})};
}

bool DocumentService::isCommand(DocumentAction action)
{
    return action != DocumentAction::finalise && action != DocumentAction::cancel && action != DocumentAction::payment;
}

QCoro::Task<> DocumentService::run(DocumentAction action, QString number, Row record,
                                   std::optional<QString> reason) const
{
    const QString trimmedReason = reason.value_or(QString()).trimmed();
    const Row body = DocumentRecord::actionBody(record, number, reason ? &trimmedReason : nullptr);
    // A close must also clear fields on the server.
    const bool includeEmptyFields = action == DocumentAction::finalise;
    const RowList rows = co_await _execute(_actionName(action), number, body, includeEmptyFields);
    if (action == DocumentAction::payment) {
        const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [&number](const Row &row) {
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

QCoro::Task<> DocumentService::createLine(QString number, Row line) const
{
    const RowList rows =
        co_await _execute(QStringLiteral("Document.Line.Create"), number, _lineBody(line, number, true));
    const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) {
        bool ok = false;
        const qlonglong id = row.value(u"Numero_Linha_Documento", "").trimmed().toLongLong(&ok);
        return ok && id > 0;
    });
    if (!confirmed)
        throw _unconfirmed("A criação da linha não foi confirmada. Consulte as linhas antes de repetir.");
}

QCoro::Task<> DocumentService::updateLine(QString number, Row line) const
{
    co_await _execute(QStringLiteral("Document.Line.Update"), number, _lineBody(line, number, false));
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

QCoro::Task<> DocumentService::saveSeal(QString number, QString seal) const
{
    const Row fields{{_number, number}, {QStringLiteral("Lacres"), seal}};
    co_await _execute(QStringLiteral("Document.Seal.Save"), number, fields);
}

QCoro::Task<> DocumentService::saveFile(QString number, DocumentAttachment file) const
{
    const Row fields{
        {_number, number},
        {QStringLiteral("Ficheiro_Nome"), file.name},
        {QStringLiteral("Ficheiro_Tipo"), file.type},
        {QStringLiteral("Ficheiro_Descricao"), file.description},
        {QStringLiteral("Ficheiro_Tamanho"), QString::number(file.contents.size())},
        {QStringLiteral("Ficheiro_Conteudo"), QString::fromLatin1(file.contents.toBase64())},
    };
    const RowList rows = co_await _execute(QStringLiteral("Document.File.Save"), number, fields);
    const bool confirmed =
        std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) { return !row.firstNonBlank({u"Ficheiro"}).isEmpty(); });
    if (!confirmed)
        throw _unconfirmed("O servidor não confirmou o ficheiro. Atualize a lista antes de repetir.");
}

QCoro::Task<> DocumentService::createDuplicates(QString number, Row record, int quantity) const
{
    Row fields{{_number, number}};
    for (const auto &[name, value] : DocumentRecord::headerBody(record))
        fields.insert(name, value);
    fields.insert(_number, number);
    const RowList rows = co_await _execute(QStringLiteral("Document.Duplicate.Create"), number, fields);
    const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [&](const Row &row) {
        bool ok = false;
        const int made = row.value(u"Quantidade_Criada", "").trimmed().toInt(&ok);
        return row.value(u"Documento", "").trimmed() == number && ok && made == quantity;
    });
    if (!confirmed)
        throw _unconfirmed(
            "O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir.");
}

QCoro::Task<> DocumentService::remove(Row row) const
{
    const DocumentService service = *this;
    DocumentDeleteExecute execute = [service](QString action, QString key, Row fields) {
        return service._execute(std::move(action), std::move(key), std::move(fields));
    };
    co_await deleteBrevantDocument(std::move(row), std::move(execute));
}

QCoro::Task<WriteOutcomes::Reread> DocumentService::rereadRemoved(Row row) const
{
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
    return [requests = _requests](QString action, QString key) {
        return requests.query(std::move(action), std::move(key));
    };
}
