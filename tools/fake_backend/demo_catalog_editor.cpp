#include "demo_catalog_editor.h"

#include "fake_backend.h"
#include "support/text_folding.h"

#include <QDateTime>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Reply = FakeBackend::Reply;

struct Article {
    Row base;
    Row extended; // empty for a service
};

struct State {
    QList<Article> articles;
    RowList categories;
    int stamp = 0;
};

Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

Reply _error(const QString &text)
{
    return _reply({Row{{"Erro", "1"}, {"Erro_Texto", text}}});
}

Row _fields(const Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

QString _nextStamp(State &state)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'.'
        + QString::number(++state.stamp);
}

QString _money(int cents)
{
    return QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

// A valid EAN-13 of the demo's own range.
QString _ean(int serial)
{
    const QString body = QStringLiteral("560999%1").arg(serial, 6, 10, QChar(u'0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += body.at(i).digitValue() * (i % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

struct Category {
    QString code;
    QString description;
    QStringList names;
    QStringList variants;
    int basePrice; // cents
};

const QList<Category> &_shop()
{
    static const QList<Category> shop{
        {"BEB", "Bebidas", {"Água", "Sumo de laranja", "Refrigerante de cola", "Chá gelado", "Água com gás"},
         {"0,33 L", "0,5 L", "1 L", "1,5 L", "pack 6"}, 90},
        {"CAF", "Cafetaria", {"Café expresso", "Galão", "Meia de leite", "Chocolate quente", "Chá"},
         {"simples", "duplo", "descafeinado", "com leite de aveia", "para levar"}, 70},
        {"PAD", "Padaria", {"Pão de mistura", "Carcaça", "Broa de milho", "Pão de centeio", "Bola de Berlim"},
         {"unidade", "meia dúzia", "dúzia", "fatiado", "integral"}, 25},
        {"PAS", "Pastelaria", {"Pastel de nata", "Queque", "Croissant", "Bolo de arroz", "Palmier"},
         {"simples", "com creme", "com chocolate", "mini", "caixa 6"}, 110},
        {"SAL", "Salgados", {"Rissol de camarão", "Croquete", "Pastel de bacalhau", "Chamuça", "Empada de frango"},
         {"unidade", "dose", "mini", "congelado", "caixa 10"}, 130},
        {"SOP", "Sopas", {"Caldo verde", "Sopa de legumes", "Creme de abóbora", "Canja", "Sopa de feijão"},
         {"taça", "prato", "para levar", "1 L", "meia dose"}, 180},
        {"SOB", "Sobremesas", {"Arroz doce", "Mousse de chocolate", "Leite creme", "Pudim flan", "Salame"},
         {"taça", "fatia", "caixa 4", "sem açúcar", "para levar"}, 220},
        {"MER", "Mercearia", {"Azeite virgem extra", "Arroz carolino", "Feijão frade", "Grão-de-bico", "Atum em azeite"},
         {"250 g", "500 g", "1 kg", "lata", "frasco"}, 240},
    };
    return shop;
}

void _seed(State &state)
{
    int serial = 0;
    for (const Category &category : _shop()) {
        state.categories.append(Row{{"Categoria", category.code},
                                    {"Descricao", category.description},
                                    {"Activo", "1"},
                                    {"POS", "1"},
                                    {"Pos.Descricao", category.description.toUpper()},
                                    {"Ordem", QString::number(state.categories.size())},
                                    {"Observacoes", ""},
                                    {"Codigo_Iva_Empresa", category.code == u"MER" ? "R" : "N"},
                                    {"Data", _nextStamp(state)}});
        for (int n = 0; n < category.names.size(); ++n) {
            for (int v = 0; v < category.variants.size(); ++v) {
                ++serial;
                const QString reference = QStringLiteral("%1%2").arg(category.code).arg(n * 10 + v + 1, 3, 10, QChar(u'0'));
                const int price = category.basePrice + n * 15 + v * 20;
                const bool service = category.code == u"CAF" && v == 4 && n == 0;
                Article article;
                article.base = Row{{"Referencia", reference},
                                   {"Descricao", category.names[n] + u' ' + category.variants[v]},
                                   {"Categoria", category.code},
                                   {"Unidade", "UN"},
                                   {"EAN", _ean(serial)},
                                   {"Preco_Venda", _money(price)},
                                   {"Activo", serial % 23 == 0 ? "0" : "1"},
                                   {"Servico", service ? "1" : "0"},
                                   {"Vendedor", "1"},
                                   {"POS", "1"},
                                   {"Ordem", QString::number(v)},
                                   {"Codigo_Iva_Empresa", category.code == u"MER" ? "R" : "N"},
                                   {"Grupo_Imposto", "G1"},
                                   {"Data", _nextStamp(state)}};
                if (!service) {
                    article.extended = Row{{"Referencia", reference},
                                           {"Preco_Ultima_Compra", _money(price * 55 / 100)},
                                           {"Margem", "45,00"},
                                           {"Desconto_Maximo", "10,00"},
                                           {"Existencias", QStringLiteral("%1,000").arg((serial * 7) % 60)},
                                           {"Stock_Minimo", "5,000"},
                                           {"Ponto_Encomenda", "10,000"},
                                           {"Stock_Maximo", "80,000"},
                                           {"Cor", "rgb(255, 255, 255)"},
                                           {"Pais_Fabricacao", "PT"},
                                           {"Fabricante", "Fornecedor Lisboa, Lda"},
                                           {"Mono", "0"},
                                           {"Estoque", "1"},
                                           {"Data_Extenso", _nextStamp(state)},
                                           {"Extenso_Codigo", QStringLiteral("EX%1").arg(serial)},
                                           {"Activo_Extenso", "1"}};
                }
                state.articles.append(article);
            }
        }
    }
}

qsizetype _find(const State &state, const QString &reference)
{
    for (qsizetype i = 0; i < state.articles.size(); ++i) {
        if (state.articles[i].base.value(u"Referencia") == reference)
            return i;
    }
    return -1;
}

Reply _query(const State &state, const Request &request)
{
    const Row fields = _fields(request);
    const QString search = foldAccents(request.elementText(QStringLiteral("Query")).trimmed()).toLower();
    const QString category = fields.value(u"Categoria").trimmed();
    bool limitRead = false;
    const int limit = fields.value(u"Limite").toInt(&limitRead);
    RowList found;
    for (const Article &article : state.articles) {
        const Row &base = article.base;
        if (!category.isEmpty() && base.value(u"Categoria") != category)
            continue;
        const QString haystack = foldAccents(base.value(u"Referencia") + u' ' + base.value(u"Descricao") + u' '
                                             + base.value(u"EAN"))
                                     .toLower();
        if (!search.isEmpty() && !haystack.contains(search))
            continue;
        found.append(Row{{"Referencia", base.value(u"Referencia")},
                         {"Descricao", base.value(u"Descricao")},
                         {"Categoria", base.value(u"Categoria")},
                         {"Preco_Venda", base.value(u"Preco_Venda")},
                         {"Codigo_Iva_Empresa", base.value(u"Codigo_Iva_Empresa")},
                         {"Activo", base.value(u"Activo")}});
    }
    const int total = int(found.size());
    if (limitRead && limit > 0)
        found = found.mid(0, limit);
    if (!found.isEmpty())
        found.first().insert(QStringLiteral("Total"), QString::number(total));
    return _reply(found);
}

Reply _read(const State &state, const Request &request)
{
    const QString reference = _fields(request).value(u"Referencia", request.elementText(QStringLiteral("Query")));
    const qsizetype at = _find(state, reference);
    if (at < 0)
        return _reply({});
    const Article &article = state.articles[at];
    return FakeBackend::ok(FakeBackend::resultSets(
        {{QStringLiteral("Empresa"), {article.base}},
         {QStringLiteral("Empresa1"), article.extended.isEmpty() ? RowList{} : RowList{article.extended}}}));
}

Reply _save(State &state, const Request &request)
{
    const Row fields = _fields(request);
    const QString reference = fields.value(u"Referencia").trimmed();
    const QString section = fields.value(u"Section");
    const bool create = fields.value(u"Create") == u"1";
    static const QStringList control{"Referencia", "Section", "Create", "Data", "Data_Extenso", "Extenso_Codigo",
                                     "Extenso"};
    qsizetype at = _find(state, reference);
    if (create) {
        if (at >= 0)
            return _error(QStringLiteral("Já existe um artigo com este código."));
        Article article;
        article.base = Row{{"Referencia", reference}};
        if (fields.value(u"Extenso") != u"0")
            article.extended = Row{{"Referencia", reference},
                                   {"Extenso_Codigo", QStringLiteral("EX%1").arg(state.articles.size() + 1)},
                                   {"Activo_Extenso", "1"},
                                   {"Data_Extenso", _nextStamp(state)}};
        state.articles.append(article);
        at = state.articles.size() - 1;
    } else if (at < 0) {
        return _error(QStringLiteral("O artigo não existe."));
    }
    Article &article = state.articles[at];
    const bool extended = section == u"Extended";
    const QString stampKey = extended ? QStringLiteral("Data_Extenso") : QStringLiteral("Data");
    Row &target = extended ? article.extended : article.base;
    if (extended && target.isEmpty())
        return _error(QStringLiteral("O artigo não tem dados complementares."));
    if (!create && fields.value(stampKey) != target.value(stampKey))
        return _error(QStringLiteral("O artigo foi alterado por outro utilizador. Atualize antes de gravar."));
    for (const auto &[key, value] : fields) {
        if (!control.contains(key))
            target.insert(key, value);
    }
    target.insert(stampKey, _nextStamp(state));
    return _reply({Row{{"Saved", "1"},
                       {"Referencia", reference},
                       {"Section", section},
                       {"Data", article.base.value(u"Data")},
                       {"Data_Extenso", article.extended.value(u"Data_Extenso")}}});
}

Reply _categoryQuery(const State &state, const Request &request)
{
    const QString code = request.elementText(QStringLiteral("Query")).trimmed();
    RowList rows;
    for (const Row &row : state.categories) {
        if (code.isEmpty() || row.value(u"Categoria") == code)
            rows.append(row);
    }
    return _reply(rows);
}

Reply _categorySave(State &state, const Request &request, bool create)
{
    Row fields = _fields(request);
    const QString code = fields.value(u"Categoria").trimmed();
    qsizetype at = -1;
    for (qsizetype i = 0; i < state.categories.size(); ++i) {
        if (state.categories[i].value(u"Categoria") == code)
            at = i;
    }
    if (code.isEmpty() || (create && at >= 0))
        return _error(QStringLiteral("Já existe uma categoria com este código."));
    if (!create && at < 0)
        return _error(QStringLiteral("A categoria não existe."));
    fields.insert(QStringLiteral("Data"), _nextStamp(state));
    if (create) {
        fields.insert(QStringLiteral("Pos.Descricao"), fields.value(u"Descricao").toUpper());
        state.categories.append(fields);
    } else {
        for (const auto &[key, value] : fields)
            state.categories[at].insert(key, value);
    }
    return _reply({Row{{"Categoria", code}, {"Saved", "1"}}});
}

RowList _list(std::initializer_list<std::pair<const char *, const char *>> entries, const QString &codeKey)
{
    RowList rows;
    for (const auto &[code, description] : entries)
        rows.append(Row{{codeKey, QString::fromUtf8(code)}, {QStringLiteral("Descricao"), QString::fromUtf8(description)}});
    return rows;
}

} // namespace

void installDemoCatalogEditor(FakeBackend &backend)
{
    auto state = std::make_shared<State>();
    _seed(*state);
    backend.setResponder(QStringLiteral("Catalog.Query"), [state](const Request &r) { return _query(*state, r); });
    backend.setResponder(QStringLiteral("Catalog.Read"), [state](const Request &r) { return _read(*state, r); });
    backend.setResponder(QStringLiteral("Catalog.Save"), [state](const Request &r) { return _save(*state, r); });
    backend.setResponder(QStringLiteral("Category.Query"),
                         [state](const Request &r) { return _categoryQuery(*state, r); });
    backend.setResponder(QStringLiteral("Category.Create"),
                         [state](const Request &r) { return _categorySave(*state, r, true); });
    backend.setResponder(QStringLiteral("Category.Update"),
                         [state](const Request &r) { return _categorySave(*state, r, false); });

    const QString unit = QStringLiteral("Unidade");
    const QHash<QString, RowList> units{
        {"", _list({{"UN", "Unidade"}, {"KG", "Quilograma"}, {"L", "Litro"}, {"CX", "Caixa"}}, unit)},
        {"Area", _list({{"M2", "Metro quadrado"}, {"CM2", "Centímetro quadrado"}}, unit)},
        {"Peso", _list({{"KG", "Quilograma"}, {"G", "Grama"}}, unit)},
        {"Volume", _list({{"L", "Litro"}, {"ML", "Mililitro"}, {"M3", "Metro cúbico"}}, unit)},
    };
    const QHash<QString, RowList> taxData{
        {"Entrada", _list({{"E01", "Compra no mercado nacional"}, {"E02", "Aquisição intracomunitária"}},
                          QStringLiteral("Dado_Tributario"))},
        {"Saida", _list({{"S01", "Venda no mercado nacional"}, {"S02", "Exportação"}}, QStringLiteral("Dado_Tributario"))},
    };
    const QHash<QString, RowList> lists{
        {"Lookup.Country", _list({{"PT", "Portugal"}, {"ES", "Espanha"}, {"FR", "França"}}, QStringLiteral("Pais"))},
        {"Lookup.Vat", _list({{"N", "Normal 23%"}, {"I", "Intermédia 13%"}, {"R", "Reduzida 6%"}, {"E", "Isento"}},
                             QStringLiteral("Codigo_Iva_Empresa"))},
        {"Lookup.Model", _list({{"GEN", "Genérico"}}, QStringLiteral("Codigo_MM"))},
        {"Lookup.ProductType", _list({{"M", "Mercadoria"}, {"P", "Produto acabado"}, {"S", "Serviço"}},
                                     QStringLiteral("Tipo_Produto"))},
        {"Lookup.AdditionalInformation", _list({{"ALG", "Contém alergénios"}, {"VEG", "Vegetariano"}},
                                               QStringLiteral("Informacao_Adicional"))},
        {"Lookup.CostCenter", _list({{"LOJA", "Loja"}, {"COZ", "Cozinha"}}, QStringLiteral("Centro_Custo"))},
        {"Lookup.FinancialCategory", _list({{"VEN", "Vendas"}, {"SER", "Prestação de serviços"}},
                                           QStringLiteral("Categoria"))},
        {"Lookup.TaxGroup", _list({{"G1", "Geral"}, {"G2", "Alimentação"}}, QStringLiteral("Grupo_Imposto"))},
    };
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // Another part of the demo may answer it already.
        if (backend.responder(it.key()))
            continue;
        const RowList rows = it.value();
        backend.setResponder(it.key(), [rows](const Request &) { return _reply(rows); });
    }
    backend.setResponder(QStringLiteral("Lookup.Unit"), [units](const Request &r) {
        return _reply(units.value(r.elementText(QStringLiteral("Query")).trimmed()));
    });
    backend.setResponder(QStringLiteral("Lookup.TaxData"), [taxData](const Request &r) {
        return _reply(taxData.value(r.elementText(QStringLiteral("Query")).trimmed()));
    });
    if (!backend.responder(QStringLiteral("Company.Header")))
        backend.setResponder(QStringLiteral("Company.Header"), [](const Request &) {
            return _reply({Row{{"Pais", "PT"}, {"Cabecalho", "<strong>Padaria Central, Lda.</strong>"}}});
        });
}
