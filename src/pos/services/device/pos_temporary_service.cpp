/*
 * Builds POS.Entry requests for a table's temporary lines, sends them and turns a confirmed reply
 * into rows; the sending and reply-reading parts also serve other compact requests. Read, Insert
 * and Commit share _request, which validates, writes the envelope, awaits sendWithSingleRetry and
 * passes the reply to parseResponse. There collect finds the answering elements, and the echoed
 * identifier, table and operation must match what was sent. The identifier is made once per
 * request, so a repeat carries the same one and the answer to either attempt can be matched.
 */
#include "pos/services/device/pos_temporary_service.h"

#include "pos/models/global_data.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "pos/services/transport/shared_functions.h"
#include "support/argument_exception.h"
#include "support/format_exception.h"
#include "support/money_text.h"
#include "support/xml_tree.h"

#include <utility>

namespace {

constexpr int _deepestReply = 6;
constexpr qint64 _largestQuantity = 999999;

const PosTemporaryService::ReplyContract &_entryContract()
{
    static const PosTemporaryService::ReplyContract contract{QStringLiteral("PosEntry"),
                                                             QStringLiteral("O Vuda_Dur devolveu um erro na entrada."),
                                                             QStringLiteral("Resposta POS.Entry demasiado aninhada.")};
    return contract;
}

QCoro::Task<std::optional<QString>> _post(GlobalData session, QString request)
{
    std::optional<QString> reply = co_await SharedFunctions::soapPost(PosServiceEnvelope::soapAction(), request,
                                                                      PosService::_apiOverride(session));
    co_return reply;
}

QCoro::Task<PosTemporaryResult> _request(GlobalData session, QString operation, QString table, QString position,
                                         QString command, qint64 quantity, QString reference, QString price,
                                         QString discount)
{
    const QString normalized = PosTemporaryService::normalizeTable(table);
    if (operation != u"Read" && operation != u"Insert" && operation != u"Commit")
        throw ArgumentException(QStringLiteral("Operação POS.Entry inválida."), QStringLiteral("operation"), operation);
    if (operation == u"Insert") {
        if (command != u"I" && command != u"E" && command != u"R")
            throw ArgumentException(QStringLiteral("Comando POS.Entry inválido."), QStringLiteral("command"), command);
        if (command != u"R" && (quantity < 1 || quantity > _largestQuantity))
            throw ArgumentException(QStringLiteral("Quantidade POS.Entry inválida."), QStringLiteral("quantity"),
                                    QString::number(quantity));
    }

    const QString comId = PosService::newComId(session);
    PosServiceEnvelope envelope(session, comId, u"POS.Entry", PosServiceEnvelope::Form::compact);
    // The quantity goes out in thousandths with three decimals declared: 2 is handed to
    // formatScaled as 2000. The one comId serves as envelope identifier and as RequestId.
    envelope.version(u"1.0")
        .query(operation)
        .element(u"Empresa", session.empresa())
        .element(u"User", session.utilizador())
        .element(u"Table", normalized)
        .element(u"Command", command)
        .element(u"Reference", reference.trimmed())
        .element(u"Quantity", MoneyText::formatScaled(quantity * 1000, 3, u'.'))
        .element(u"Price", price)
        .element(u"Discount", discount)
        .element(u"Position", position)
        .element(u"RequestId", comId);
    const QString reply = co_await PosTemporaryService::sendWithSingleRetry(session, envelope.text());
    co_return PosTemporaryService::parseResponse(reply, comId, normalized, operation);
}

} // namespace

QList<LinhaPos> PosTemporaryResult::lines() const
{
    QList<LinhaPos> out;
    out.reserve(rows.size());
    for (const Row &row : rows) {
        const QString zero = QStringLiteral("0");
        out.append(LinhaPos{.Numero_Linha = row.value(u"Numero_Linha", {}),
                            .Numero_Linha_Documento = row.value(u"Numero_Linha_Documento", {}),
                            .Referencia = row.value(u"Referencia", {}),
                            .Descricao = row.value(u"Descricao", {}),
                            .Quantidade = row.value(u"Quantidade", zero),
                            .Valor = row.value(u"Valor", zero),
                            .Valor_Linha_Total = row.value(u"Valor_Linha_Total", zero),
                            .Percentagem_Imposto = row.value(u"Percentagem_Imposto", {}),
                            .Flavours = row.value(u"Flavours", {}),
                            .Lei = row.value(u"Lei", {})});
    }
    return out;
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::readTemporary(GlobalData session, QString table, QString position)
{
    return _request(std::move(session), QStringLiteral("Read"), std::move(table), std::move(position),
                    QStringLiteral("I"), 1, {}, QStringLiteral("0"), QStringLiteral("0"));
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::insertTemporary(QString command, GlobalData session, QString table,
                                                                     QString position, qint64 quantity,
                                                                     QString reference, QString price, QString discount)
{
    return _request(std::move(session), QStringLiteral("Insert"), std::move(table), std::move(position),
                    std::move(command), quantity, std::move(reference), std::move(price), std::move(discount));
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::commitTemporary(GlobalData session, QString table,
                                                                     QString position)
{
    return _request(std::move(session), QStringLiteral("Commit"), std::move(table), std::move(position),
                    QStringLiteral("I"), 1, {}, QStringLiteral("0"), QStringLiteral("0"));
}

// Strips blanks and leading zeros so that equal tables compare equal: 007 gives 7 and 000 gives 0,
// while an empty text, 1234567 or 12a gives none.
std::optional<QString> PosTemporaryService::canonicalTable(const QString &table)
{
    const QString trimmed = table.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 6)
        return std::nullopt;
    for (const QChar c : trimmed) {
        // Compared with the ASCII range because QChar::isDigit would also accept digits of other
        // scripts.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Six digits reach 999999 at most, which fits an int, so the conversion cannot fail.
    return QString::number(trimmed.toInt());
}

QString PosTemporaryService::normalizeTable(const QString &table)
{
    const std::optional<QString> canonical = canonicalTable(table);
    if (!canonical)
        throw FormatException(QStringLiteral("Mesa/comanda deve ter até 6 dígitos numéricos."));
    return *canonical;
}

QCoro::Task<std::optional<QString>> PosTemporaryService::postWithSingleRetry(QString request, Transport transport)
{
    // A present but empty reply counts as a reply and is not repeated. An exception from the first
    // attempt leaves here at once, without a second one.
    std::optional<QString> reply = co_await transport(request);
    if (reply)
        co_return reply;
    // Only a request that brought nothing back is repeated, as it was, under
    // the same identifier.
    std::optional<QString> second = co_await transport(request);
    co_return second;
}

PosTemporaryService::Transport PosTemporaryService::mobTransport(const GlobalData &session)
{
    // The lambda keeps its own copy of the session and _post takes another by value, so the
    // running request depends on neither the caller's session nor the lambda.
    return [session](QString request) { return _post(session, std::move(request)); };
}

QCoro::Task<QString> PosTemporaryService::sendWithSingleRetry(GlobalData session, QString envelope)
{
    // The request writer refused a value: nothing goes, not even empty.
    if (envelope.isNull())
        throw FormatException(QStringLiteral("INVALID_REQUEST"));
    // No reply after both attempts and an empty reply look the same to the caller from here on;
    // both parseResponse functions turn that into an error.
    const std::optional<QString> reply = co_await postWithSingleRetry(envelope, mobTransport(session));
    co_return reply.value_or(QString());
}

// Gathers the answers through the reader's row callback, which sees a child before the element
// around it. With two Line children, lines grows to two rows, moves to firstLines when Lines is
// reported, and ends in the Answer when the contract's element is reported.
QList<PosTemporaryService::Answer> PosTemporaryService::collect(const QString &reply, const ReplyContract &contract)
{
    QList<Answer> found;
    // Rows of the Lines child being read, and those of the first Lines child
    // of the answering element being read.
    RowList lines;
    std::optional<RowList> firstLines;
    // Ancestors run from the outermost to the direct parent, so the last must be the given parent
    // and the one before it the contract's element. A Line elsewhere in the reply is ignored.
    const auto inAnswer = [&contract](const PosReplyReader::Element &element, QStringView parent) {
        const std::span<const QStringView> around = element.ancestors;
        return around.size() >= 2 && around.back() == parent && around[around.size() - 2] == contract.element;
    };
    PosReplyReader::Reading reading;
    reading.carries = [](QStringView, QStringView trimmed) { return PosReplyReader::startsLikeXml(trimmed); };
    reading.deepest = _deepestReply;
    reading.tooDeep = [&contract] { throw FormatException(contract.tooDeepMessage); };
    reading.deepestNesting = XmlTree::maxDepth;
    reading.fault = [&contract](const QString &) { throw FormatException(contract.faultMessage); };
    // Results leave through the captured variables; returning nullopt each time keeps the reader's
    // own row list empty.
    reading.row = [&](const PosReplyReader::Element &element) -> std::optional<Row> {
        if (element.name == u"Line" && inAnswer(element, u"Lines")) {
            lines.append(PosReplyReader::trimmedRow(element));
        } else if (element.name == u"Lines" && !element.ancestors.empty()
                   && element.ancestors.back() == contract.element) {
            // Later Lines children of the same element do not replace the first. A Lines without
            // any Line still yields an engaged, empty list, which parseResponse accepts, unlike a
            // missing Lines.
            if (!firstLines)
                firstLines = std::move(lines);
            // Cleared even when the rows were not taken, or those of a second Lines would run into
            // the next answer's.
            lines.clear();
        } else if (element.name == contract.element) {
            Answer answer;
            for (const PosReplyReader::Field &field : element.fields) {
                // The first child of a name wins, so a later duplicate cannot change the value
                // that parseResponse compares.
                if (!answer.fields.contains(field.name))
                    answer.fields.append(field.name, field.text.trimmed());
            }
            // Taking the list also resets firstLines, so an answer without Lines does not inherit
            // the rows of the one before.
            answer.lines = std::exchange(firstLines, std::nullopt);
            found.append(std::move(answer));
        }
        return std::nullopt;
    };
    // The callbacks refer to local variables, so the reading must finish before this function
    // returns.
    PosReplyReader::read(reply, reading);
    return found;
}

QString PosTemporaryService::childText(const Answer &answer, QStringView name)
{
    return answer.fields.value(name, QString());
}

PosTemporaryResult PosTemporaryService::parseResponse(const QString &reply, const QString &comId, const QString &table,
                                                      const QString &operation)
{
    if (reply.trimmed().isEmpty())
        throw FormatException(QStringLiteral("Sem confirmação da entrada pelo servidor."));
    const QList<Answer> entries = collect(reply, _entryContract());
    if (entries.size() != 1)
        throw FormatException(QStringLiteral("O servidor não confirmou o contrato POS.Entry."));
    const Answer &entry = entries.first();
    if (childText(entry, u"Entry_Contract") != u"1" || childText(entry, u"Status") != u"OK"
        || childText(entry, u"ComId") != comId || childText(entry, u"Entry_Operation") != operation
        || childText(entry, u"Table") != table)
        throw FormatException(QStringLiteral("A confirmação POS.Entry não corresponde ao pedido."));
    if (!entry.lines)
        throw FormatException(QStringLiteral("Resposta POS.Entry sem lista de linhas."));

    // One incomplete line rejects the whole reply, so callers do not get a partial list.
    for (const Row &row : *entry.lines) {
        if (row.value(u"Referencia").isEmpty() || row.value(u"Numero_Linha_Documento").isEmpty())
            throw FormatException(QStringLiteral("Resposta POS.Entry contém uma linha inválida."));
    }
    return PosTemporaryResult{.operation = operation, .rows = *entry.lines};
}
