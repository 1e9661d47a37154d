// The client's operations beyond execute and query: repair calls, entity
// save and search, and the catalogue merge of "Catalog.Read".
#include "services/client/brevant_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/reply_document.h"
#include "services/client/xml_request_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace {

using Aliases = QList<std::pair<QString, QStringList>>;

// Renames for detail rows in _mergeCatalogRows: the name the merged row uses, then the names it
// may arrive under. Each first name also stands in _detailNames; one that did not would be filled
// in by _withAliases and then left behind, since the merge copies by that list.
const Aliases &_detailAliases()
{
    static const Aliases table{
        {QStringLiteral("Stock_Minimo"), {QStringLiteral("Minimo_Stock")}},
        {QStringLiteral("Stock_Maximo"), {QStringLiteral("Maximo_Stock")}},
        {QStringLiteral("Factor_Saida"), {QStringLiteral("Factor")}},
        {QStringLiteral("Caixa_Saida"), {QStringLiteral("Caixa")}},
        {QStringLiteral("Factor_Entrada"), {QStringLiteral("Entrada_Factor"), QStringLiteral("Entrada.Factor")}},
        {QStringLiteral("Caixa_Entrada"), {QStringLiteral("Entrada_Caixa"), QStringLiteral("Entrada.Caixa")}},
        {QStringLiteral("Desconto_Maximo"), {QStringLiteral("Maximo_Desconto")}},
        {QStringLiteral("Preco_Minimo_Venda"), {QStringLiteral("Minimo_Venda")}},
        {QStringLiteral("Preco_Maximo_Venda"), {QStringLiteral("Maximo_Venda")}},
        {QStringLiteral("Pais_Fabricacao"), {QStringLiteral("Pais")}},
        {QStringLiteral("Marca_Modelo"), {QStringLiteral("Codigo_MM")}},
        {QStringLiteral("Estoque"), {QStringLiteral("Stock")}},
        {QStringLiteral("Prateleira"), {QStringLiteral("Publicacao")}},
    };
    return table;
}

// Renames for main rows. The merge starts from the whole main row, so these need no entry in
// _detailNames.
const Aliases &_mainAliases()
{
    static const Aliases table{
        {QStringLiteral("PDV_Nome"), {QStringLiteral("Pos.Descricao"), QStringLiteral("POSDescricao")}},
        {QStringLiteral("Categoria_Financeira"), {QStringLiteral("Financeiro.Categoria")}},
        {QStringLiteral("Iva_Incluido_Fornecedor"), {QStringLiteral("Iva_Incluido.Fornecedor")}},
        {QStringLiteral("EAN_Pack"), {QStringLiteral("EAN_")}},
        {QStringLiteral("Excepcao_IPI"), {QStringLiteral("Exepcao_IPI")}},
    };
    return table;
}

// The fields a detail row may lay over the main row. One that is neither here nor handled by name
// in _mergeCatalogRows stays behind in the detail row.
const QStringList &_detailNames()
{
    static const QStringList names{
        QStringLiteral("Preco_Ultima_Compra"),
        QStringLiteral("Margem"),
        QStringLiteral("Desconto_Maximo"),
        QStringLiteral("Valor_Tara"),
        QStringLiteral("Preco_Minimo_Venda"),
        QStringLiteral("Preco_Maximo_Venda"),
        QStringLiteral("Existencias"),
        QStringLiteral("Maximo_Existencias"),
        QStringLiteral("Minimo_Existencias"),
        QStringLiteral("Stock_Maximo"),
        QStringLiteral("Ponto_Encomenda"),
        QStringLiteral("Stock_Minimo"),
        QStringLiteral("Factor_Saida"),
        QStringLiteral("Caixa_Saida"),
        QStringLiteral("Factor_Entrada"),
        QStringLiteral("Caixa_Entrada"),
        QStringLiteral("Tara"),
        QStringLiteral("Densidade"),
        QStringLiteral("Cor"),
        QStringLiteral("Marca_Modelo"),
        QStringLiteral("Conteudo"),
        QStringLiteral("Tipo_Produto"),
        QStringLiteral("Area"),
        QStringLiteral("Area_Unidade"),
        QStringLiteral("Altura"),
        QStringLiteral("Comprimento"),
        QStringLiteral("Largura"),
        QStringLiteral("Peso"),
        QStringLiteral("Peso_Liquido"),
        QStringLiteral("Peso_Bruto"),
        QStringLiteral("Peso_Unidade"),
        QStringLiteral("Volume"),
        QStringLiteral("Volume_Unidade"),
        QStringLiteral("Pais_Fabricacao"),
        QStringLiteral("Fabricante"),
        QStringLiteral("Distribuidor"),
        QStringLiteral("Prateleira"),
        QStringLiteral("CEST"),
        QStringLiteral("Mono"),
        QStringLiteral("Estoque"),
    };
    return names;
}

// Canonical names the row lacks take every alternative it holds, in list
// order, so the last one present wins.
Row _withAliases(const Row &row, const Aliases &aliases)
{
    Row out = row;
    for (const auto &[canonical, alternatives] : aliases) {
        // Presence decides, not content: a canonical name held with a blank value keeps it.
        if (row.contains(canonical))
            continue;
        for (const QString &alternative : alternatives) {
            // Lookups go to row, not out, so a name filled in here never feeds another alias. With
            // both Entrada_Factor and Entrada.Factor present, Factor_Entrada ends with the value
            // of the second.
            if (row.contains(alternative))
                out.insert(canonical, row.value(alternative));
        }
    }
    return out;
}

// Orders result-set names by the number after "Empresa" ("Empresa" is 0),
// comparing digit strings so no number is too large.
bool _resultSetBefore(const QString &a, const QString &b)
{
    // Position 7 is just past "Empresa". The loop leaves one digit, so "Empresa00" gives 0 and
    // "Empresa010" gives 10.
    auto digits = [](const QString &name) {
        QString number = name.mid(7);
        while (number.size() > 1 && number.startsWith(u'0'))
            number.remove(0, 1);
        return number.isEmpty() ? QStringLiteral("0") : number;
    };
    const QString x = digits(a), y = digits(b);
    // Without leading zeros the shorter number is the smaller: "Empresa2" comes before
    // "Empresa10", which plain text order would reverse.
    return x.size() != y.size() ? x.size() < y.size() : x < y;
}

} // namespace

// Gives one row per main row, in their order, with the detail fields laid over it. A main row that
// no detail matches is kept with just its aliases applied, and an empty main list gives an empty
// result whatever detail holds.
RowList BrevantService::_mergeCatalogRows(const RowList &main, const RowList &detail)
{
    RowList merged;
    for (const Row &mainRow : main) {
        const QString reference = mainRow.value(u"Referencia");
        RowList candidates;
        for (const Row &row : detail) {
            // A detail row without a Referencia could belong to any main row, so it is a candidate
            // for each.
            const QString detailReference = row.value(u"Referencia");
            if (detailReference.isEmpty() || detailReference == reference)
                candidates.append(row);
        }
        // Ambiguity stops the whole merge. Two candidates for one main row are refused, and so is
        // a lone candidate without a Referencia once there are several main rows: with main rows A
        // and B and one unnamed detail row, A already throws. With A alone, that detail row is
        // taken as A's.
        if (candidates.size() > 1
            || (main.size() > 1 && candidates.size() == 1 && candidates.first().value(u"Referencia").isEmpty())) {
            throw BrevantException(
                QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."),
                BrevantException::serviceError);
        }
        const Row d = candidates.isEmpty() ? Row() : _withAliases(candidates.first(), _detailAliases());
        Row row = _withAliases(mainRow, _mainAliases());
        for (const QString &name : _detailNames()) {
            if (d.contains(name))
                row.insert(name, d.value(name));
        }
        // Stock also stays under its own name; the alias has already copied it to Estoque if the
        // detail row had none.
        if (d.contains(u"Stock"))
            row.insert(QStringLiteral("Stock"), d.value(u"Stock"));
        // These three are written even when the detail row has neither name, then as empty text.
        // The guard keeps a main row without detail from having its own values blanked.
        if (!d.isEmpty()) {
            auto firstOf = [&d](QStringView a, QStringView b) {
                return d.contains(a) ? d.value(a) : d.value(b, QStringLiteral(""));
            };
            row.insert(QStringLiteral("Data_Extenso"), firstOf(u"Data_Extenso", u"Data"));
            row.insert(QStringLiteral("Extenso_Codigo"), firstOf(u"Extenso_Codigo", u"Extenso"));
            row.insert(QStringLiteral("Activo_Extenso"), firstOf(u"Activo_Extenso", u"Activo"));
        }
        merged.append(row);
    }
    return merged;
}

// Returns one list per result set name, ordered by number; a name whose elements made no rows
// gives an empty list. Parameters are taken by value because the coroutine can outlive the
// caller's arguments.
QCoro::Task<QList<RowList>> BrevantService::ferv(BrevantSession session, QString operation, Row fields, bool readOnly)
{
    // Holds the service across the co_await when a shared_ptr owns it; otherwise this is null and
    // the caller has to keep the service alive.
    auto keepAlive = weak_from_this().lock();
    // Field names become element names, so the whole name must match: "Preco_1" passes, while
    // "1Preco", "Entrada.Factor" and an empty name are refused.
    static const QRegularExpression fieldName(QRegularExpression::anchoredPattern(u"[A-Za-z][A-Za-z0-9_]*"));
    bool valid = isValidAction(operation);
    for (const auto &[name, value] : fields)
        valid = valid && fieldName.match(name).hasMatch();
    if (!valid)
        throw BrevantException(QStringLiteral("Pedido FERV inválido."), BrevantException::invalidRequest);

    XmlRequestWriter body = _jobWriter(session.sessao);
    body.element(u"Action", u"FERV").element(u"Version", u"1.0").element(u"Operation", operation);
    for (const auto &[name, value] : fields)
        body.element(name, value);
    body.end().end();

    const ReplyDocument reply = co_await _post(QStringLiteral("BV"), std::move(body), _timeLimits.standard, {},
                                               readOnly ? HttpClient::PostKind::read : HttpClient::PostKind::write);
    QStringList names = reply.resultSetNames();
    // A caller's index is the place after sorting, not the number: a reply with just "Empresa2"
    // and "Empresa" gives them indexes 1 and 0. The stable sort keeps the equal names "Empresa"
    // and "Empresa0" in reply order.
    std::stable_sort(names.begin(), names.end(), _resultSetBefore);
    QList<RowList> sets;
    RowList all;
    for (const QString &name : names) {
        sets.append(reply.rows(name));
        all += sets.last();
    }
    _checkErrors(all);
    co_return sets;
}

QCoro::Task<> BrevantService::saveEntity(BrevantSession session, Row fields, bool isNew)
{
    auto keepAlive = weak_from_this().lock();
    // Entidade wins by being present, even blank: an update with a blank Entidade and a filled
    // Codigo is refused below. Nome and Descricao follow the same rule.
    const QString code = fields.contains(u"Entidade") ? fields.value(u"Entidade") : fields.value(u"Codigo");
    if (!isNew && code.trimmed().isEmpty())
        throw BrevantException(QStringLiteral("Escolha a entidade antes de alterar."),
                               BrevantException::invalidRequest);
    const QString name = fields.contains(u"Nome") ? fields.value(u"Nome") : fields.value(u"Descricao");
    if (name.trimmed().isEmpty())
        throw BrevantException(QStringLiteral("Indique o nome da entidade."), BrevantException::invalidRequest);
    bool namesValid = true;
    for (const auto &[field, value] : fields)
        namesValid = namesValid && XmlRequestWriter::isValidName(field);
    if (session.empresa.trimmed().isEmpty() || !namesValid)
        throw BrevantException(QStringLiteral("Pedido Brevant inválido."), BrevantException::invalidRequest);

    XmlRequestWriter body = _jobWriter(session.sessao);
    // A new record sends 0 as Query whatever code its fields hold; a filled code still goes as a
    // field of EntidadeFicha.
    body.element(u"Action", isNew ? u"Entity.Create" : u"Entity.Update")
        .element(u"Version", u"1.0")
        .element(u"Query", isNew ? QStringLiteral("0") : code.trimmed())
        .element(u"Page", u"0")
        .start(u"EntidadeFicha");
    // An update sends a blank field as an empty element, so a value the user
    // cleared is cleared on the server too; a new record sends what is filled.
    for (const auto &[field, value] : fields) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty() || !isNew)
            body.element(field, trimmed);
    }
    body.end().end().end();

    const ReplyDocument reply = co_await _post(QStringLiteral("BV"), std::move(body), _timeLimits.standard);
    _checkErrors(reply.rows(u"Empresa"));
    // A post or check that throws skips this line, so a failed save does not reach the cached
    // lists.
    clearEntitySessionLists();
}

QCoro::Task<EntitySearchResult> BrevantService::searchEntities(BrevantSession session, bool reload, QString search,
                                                               std::shared_ptr<RequestAbort> abort)
{
    auto self = weak_from_this().lock();
    // A JSON array keeps the parts apart: ("ab", "c") and ("a", "bc") give different keys, where
    // joined text would not. A change in any part, raw included, gives a new key and so a new
    // load.
    const QString key = QString::fromUtf8(
        QJsonDocument(
            QJsonArray{_api, session.sessao, session.empresa, session.utilizador, session.lingua, session.raw.toJson()})
            .toJson(QJsonDocument::Compact));
    // No abort goes in here: callers with the same key may share this load, and one caller's abort
    // would fail it for the others. serverSearch belongs to one call and takes it.
    auto loader = [this, self, session]() {
        return execute(session, QStringLiteral("Entity.Initial.Read"), {.readOnly = true});
    };
    auto serverSearch = [this, self, session, abort](QString text) {
        return execute(session, QStringLiteral("Entity.Query"),
                       {.fields = {{QStringLiteral("Limite"), QStringLiteral("50")},
                                   {QStringLiteral("Aberto"), QStringLiteral("%")},
                                   {QStringLiteral("Fechado"), QStringLiteral("%")},
                                   {QStringLiteral("Divida"), QStringLiteral("%")}},
                        .query = text,
                        .abort = abort,
                        .readOnly = true});
    };
    const EntitySearchResult result = co_await _entitySearch.search(key, loader, search, reload, serverSearch);
    co_return result;
}
