/*
 * Serves the catalog's articles and categories for reading and editing, along with the lookup
 * lists an editor needs. An article's data lives in two places: the fields the demo company knows
 * are read from and written to the company, and the rest is kept as rows in a state shared by the
 * responders. Reads lay the company's values over the kept rows; saves split the incoming fields
 * between the two. Each section of an article carries a stamp, which a save must send back
 * unchanged and which is renewed afterwards, so a save based on old data is refused.
 */
#include "demo_catalog_editor.h"

#include "demo_company.h"
#include "fake_backend.h"
#include "support/money_text.h"
#include "support/text_folding.h"

#include <QDateTime>
#include <QHash>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Reply = FakeBackend::Reply;
using Article = DemoCompany::Article;

// What the editor keeps of an article beyond the company's own fields: the
// rest of its Base section and its Extended section (empty for a service).
struct Kept {
    // Columns the company also holds are overlaid when read, so a value left here under such a
    // name is not what the client sees. "Preco_Venda" is the exception while the price is saved
    // without VAT.
    Row base;
    // Being empty is itself the sign that the article has no such section: _extended, _read and
    // _save all test for it.
    Row extended;
};

struct State {
    std::shared_ptr<DemoCompany> company;
    QHash<QString, Kept> kept; // by reference, in capitals
    QHash<QString, Row> categories; // what the editor keeps of a category, by code
    // Counts the stamps handed out, for articles and categories alike.
    int stamp = 0;
};

Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// A refusal travels as an ordinary successful reply whose single row carries "Erro" and its text.
Reply _error(const QString &text)
{
    return _reply({Row{{"Erro", "1"}, {"Erro_Texto", text}}});
}

// Drops the elements that steer the request, as the save loops store nearly any name they meet and
// would keep these as if they were data.
Row _fields(const Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

// The time has whole seconds only, so two saves within one second would share a stamp; the counter
// keeps them apart, as in "10:15:00.7" and "10:15:00.8". Stamps are compared for equality, never
// for order.
QString _nextStamp(State &state)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'.'
        + QString::number(++state.stamp);
}

// VAT code to percentage. _writeBase uses it both to recognise a code and to read its rate.
const QHash<QString, int> &_rates()
{
    static const QHash<QString, int> rates{{"N", 23}, {"I", 13}, {"R", 6}, {"E", 0}};
    return rates;
}

// The sections of an article seen first: its Base stamp, and an Extended
// section of its prices and stock limits unless it is a service.
Kept &_kept(State &state, const Article &article)
{
    // Capitals make references that differ only in case share one entry.
    const QString key = article.reference.toUpper();
    auto found = state.kept.find(key);
    // The entry is handed out by reference so that a save can write into it. Adding another
    // article's entry to the hash may move it, so don't hold the reference across a first _kept
    // call for a different article.
    if (found != state.kept.end())
        return *found;
    Kept kept;
    // Place in the order of first sight, starting at 1. "Ordem" wraps at 25, so the 26th article
    // gets 1 again.
    const int serial = int(state.kept.size()) + 1;
    kept.base = Row{{"Vendedor", "1"},
                    {"POS", "1"},
                    {"Ordem", QString::number(serial % 25)},
                    {"Grupo_Imposto", "G1"},
                    {"Data", _nextStamp(state)}};
    if (!article.service) {
        // The purchase price is 55% of the price without VAT, to agree with the margin of 45%
        // below: 1000 cents give 550. The division drops any fraction of a cent.
        const qint64 net = article.netCents();
        kept.extended = Row{{"Referencia", article.reference},
                            {"Preco_Ultima_Compra", MoneyText::formatCents(net * 55 / 100)},
                            {"Margem", "45,00"},
                            {"Desconto_Maximo", "10,00"},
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
    return *state.kept.insert(key, kept);
}

// The article's Base section: the company's fields over what the editor
// keeps. Its price is the till's, with VAT, unless it was saved without VAT
// ("Iva_Incluido" 0): then it is the price saved, kept beside the till's.
Row _base(State &state, const Article &article)
{
    // A copy, so that laying the company's fields over it leaves the kept row as it was.
    Row base = _kept(state, article).base;
    const bool withVat = base.value(u"Iva_Incluido", QStringLiteral("1")) != u"0";
    // Values that belong to the company and win over the kept ones. An article without a category
    // code shows its category's name instead.
    const Row own{{"Referencia", article.reference},
                  {"Descricao", article.description},
                  {"Categoria", article.categoryCode.isEmpty() ? article.category : article.categoryCode},
                  {"Unidade", article.unit},
                  {"EAN", article.barcode},
                  {"Preco_Venda", withVat ? MoneyText::formatCents(article.priceCents) : base.value(u"Preco_Venda")},
                  {"Iva_Incluido", withVat ? "1" : "0"},
                  {"Activo", article.active ? "1" : "0"},
                  {"Servico", article.service ? "1" : "0"},
                  {"Codigo_Iva_Empresa", article.vatCode()}};
    for (const auto &[key, value] : own)
        base.insert(key, value);
    return base;
}

// The article's Extended section, its stock the company's.
Row _extended(State &state, const Article &article)
{
    Row extended = _kept(state, article).extended;
    // Stock is added only to a section that exists. Adding it to a service's empty row would make
    // that row look like a real section.
    if (!extended.isEmpty())
        extended.insert(QStringLiteral("Existencias"), MoneyText::formatScaled(article.stockThousandths, 3));
    return extended;
}

// A category's row: the company's code and name over what the editor keeps.
Row _category(State &state, const DemoCompany::Category &category)
{
    // A category seen for the first time gets its defaults, which are stored at once; otherwise
    // each read would hand out a new stamp.
    Row row = state.categories.value(category.code);
    if (row.isEmpty()) {
        row = Row{{"Activo", "1"},
                  {"POS", "1"},
                  {"Pos.Descricao", category.description.toUpper()},
                  {"Ordem", QString::number(state.categories.size())},
                  {"Observacoes", ""},
                  {"Codigo_Iva_Empresa", "N"},
                  {"Data", _nextStamp(state)}};
        state.categories.insert(category.code, row);
    }
    // Set on each call, over whatever is stored, so a change of name in the company shows up
    // straight away.
    row.insert(QStringLiteral("Categoria"), category.code);
    row.insert(QStringLiteral("Descricao"), category.description);
    return row;
}

// Null when no category has this code. The comparison is exact, case included.
const DemoCompany::Category *_categoryOf(const DemoCompany &company, const QString &code)
{
    for (const DemoCompany::Category &category : company.categories()) {
        if (category.code == code)
            return &category;
    }
    return nullptr;
}

Reply _query(State &state, const Request &request)
{
    const Row fields = _fields(request);
    // The search and the text it is looked for in are both folded and lowered, so "cafe" finds
    // "Café".
    const QString search = foldAccents(request.elementText(QStringLiteral("Query")).trimmed()).toLower();
    const QString category = fields.value(u"Categoria").trimmed();
    bool limitRead = false;
    const int limit = fields.value(u"Limite").toInt(&limitRead);
    RowList found;
    for (const Article &article : state.company->articles()) {
        const Row base = _base(state, article);
        if (!category.isEmpty() && base.value(u"Categoria") != category)
            continue;
        // Reference, description and barcode are joined by spaces, so a single search covers all
        // three.
        const QString haystack = foldAccents(base.value(u"Referencia") + u' ' + base.value(u"Descricao") + u' '
                                             + base.value(u"EAN"))
                                     .toLower();
        if (!search.isEmpty() && !haystack.contains(search))
            continue;
        // "Preco_Venda" is the price with VAT, "Preco" without: what a
        // document line of the article costs before its VAT.
        found.append(Row{{"Referencia", base.value(u"Referencia")},
                         {"Descricao", base.value(u"Descricao")},
                         {"Categoria", base.value(u"Categoria")},
                         {"Preco_Venda", MoneyText::formatCents(article.priceCents)},
                         {"Preco", MoneyText::formatCents(article.netCents())},
                         {"Codigo_Iva_Empresa", base.value(u"Codigo_Iva_Empresa")},
                         {"Activo", base.value(u"Activo")}});
    }
    // Counted before the cut, so the client learns how many there are: 120 matches with a limit of
    // 50 give 50 rows and a "Total" of 120. It rides on the first row, so an empty result carries
    // none. A limit that is missing, unreadable or not above zero means no cut.
    const int total = int(found.size());
    if (limitRead && limit > 0)
        found = found.mid(0, limit);
    if (!found.isEmpty())
        found.first().insert(QStringLiteral("Total"), QString::number(total));
    return _reply(found);
}

Reply _read(State &state, const Request &request)
{
    // "Referencia" decides when it was sent; "Query" is the fallback.
    const QString reference = _fields(request).value(u"Referencia", request.elementText(QStringLiteral("Query")));
    const Article *article = state.company->article(reference);
    if (!article)
        return _reply({});
    const Row extended = _extended(state, *article);
    // The Base section is the first set and the Extended section the second. For an article
    // without the latter, the second set is still sent, with no rows.
    return FakeBackend::ok(FakeBackend::resultSets(
        {{QStringLiteral("Empresa"), {_base(state, *article)}},
         {QStringLiteral("Empresa1"), extended.isEmpty() ? RowList{} : RowList{extended}}}));
}

// The company's fields of an article from a Base save; the rest the editor
// keeps, each as saved. A price saved without VAT is kept as saved, and the
// till sells it with its VAT, as every price of the company is.
void _writeBase(State &state, Article &article, const Row &fields, Row &kept)
{
    // Names that identify the article, steer the save or hold a stamp. They are skipped so that
    // they never end up among the kept columns.
    static const QStringList control{"Referencia", "Section", "Create", "Data", "Data_Extenso", "Extenso_Codigo",
                                     "Extenso"};
    // The price as the catalog held it before this save.
    const QString price = _base(state, article).value(u"Preco_Venda");
    // Only the fields that were sent are touched; an article keeps the rest. The price waits until
    // after the loop, because the VAT rate and the "Iva_Incluido" flag it depends on may come
    // later among the same fields.
    for (const auto &[key, value] : fields) {
        if (control.contains(key))
            continue;
        // An unknown category code is still stored, but the category's name then stays as it was.
        // "Activo" is on for anything but "0", while "Servico" is on only for "1". A VAT code that
        // is not in the table leaves the rate unchanged.
        if (key == u"Descricao")
            article.description = value;
        else if (key == u"Categoria") {
            article.categoryCode = value;
            if (const DemoCompany::Category *category = _categoryOf(*state.company, value))
                article.category = category->description;
        } else if (key == u"Unidade")
            article.unit = value;
        else if (key == u"EAN")
            article.barcode = value.trimmed();
        else if (key == u"Preco_Venda")
            continue; // below, with its VAT
        else if (key == u"Activo")
            article.active = value != u"0";
        else if (key == u"Servico")
            article.service = value == u"1";
        else if (key == u"Codigo_Iva_Empresa" && _rates().contains(value))
            article.vatRate = _rates().value(value);
        else
            kept.insert(key, value);
    }
    // When no price was sent, the one shown before is taken again under the flag as it stands now:
    // 10,00 shown with VAT becomes 10,00 without VAT if only the flag is switched off.
    const QString saved = fields.contains(u"Preco_Venda") ? fields.value(u"Preco_Venda") : price;
    const qint64 cents = MoneyText::readCents(saved).value_or(article.priceCents);
    if (kept.value(u"Iva_Incluido", QStringLiteral("1")) == u"0") {
        kept.insert(QStringLiteral("Preco_Venda"), saved);
        // Adds the VAT in whole cents, the 50 rounding to the nearest: 999 cents at 23% make
        // 22977, plus 50 and divided by 100 is 230, so the till charges 1229.
        article.priceCents = cents + (cents * article.vatRate + 50) / 100;
    } else {
        // Removes the price of an earlier save without VAT, as from here on the till's price is
        // the one to show.
        kept.remove(u"Preco_Venda");
        article.priceCents = cents;
    }
}

// Finds or makes the article, checks the section and its stamp, writes the fields, and only then
// renews the stamp. A refusal of an existing article comes before any of its data is changed.
Reply _save(State &state, const Request &request)
{
    const Row fields = _fields(request);
    const QString reference = fields.value(u"Referencia").trimmed();
    const QString section = fields.value(u"Section");
    const bool create = fields.value(u"Create") == u"1";
    static const QStringList control{"Referencia", "Section", "Create", "Data", "Data_Extenso", "Extenso_Codigo",
                                     "Extenso"};
    Article *article = state.company->article(reference);
    if (create) {
        if (article)
            return _error(QStringLiteral("Já existe um artigo com este código."));
        Article made;
        made.reference = reference;
        // The reference stands in as description until the fields sent are written over it further
        // down.
        made.description = reference;
        made.unit = QStringLiteral("UN");
        state.company->addArticles({made});
        state.company->noteCreatedArticle(reference);
        // Looked up again to get the company's own article, as "made" is only a local copy and
        // changes to it would be lost.
        article = state.company->article(reference);
        Kept &kept = _kept(state, *article);
        // An article asked for without the extended data has that section emptied, and later saves
        // to it are refused.
        if (fields.value(u"Extenso") == u"0")
            kept.extended = Row();
    } else if (!article) {
        return _error(QStringLiteral("O artigo não existe."));
    }
    Kept &kept = _kept(state, *article);
    const bool extended = section == u"Extended";
    // Each section has its own stamp, so saving the Base section does not make an open edit of the
    // Extended one out of date.
    const QString stampKey = extended ? QStringLiteral("Data_Extenso") : QStringLiteral("Data");
    Row &target = extended ? kept.extended : kept.base;
    if (extended && target.isEmpty())
        return _error(QStringLiteral("O artigo não tem dados complementares."));
    // The stamp sent has to be the one last handed out for this section. A new article is exempt,
    // since the client has not seen a stamp for it yet.
    if (!create && fields.value(stampKey) != target.value(stampKey))
        return _error(QStringLiteral("O artigo foi alterado por outro utilizador. Atualize antes de gravar."));
    if (extended) {
        for (const auto &[key, value] : fields) {
            if (control.contains(key))
                continue;
            // Stock belongs to the company, in thousandths, and text that can't be read leaves it
            // as it was. The copy stored below is harmless to the client's view, because _extended
            // puts the company's figure over it.
            if (key == u"Existencias")
                article->stockThousandths = MoneyText::readScaled(value, 3).value_or(article->stockThousandths);
            target.insert(key, value);
        }
    } else {
        _writeBase(state, *article, fields, target);
    }
    // After the fields, and from here the old stamp is refused. The reply returns both stamps, so
    // the client can save again without reading first.
    target.insert(stampKey, _nextStamp(state));
    return _reply({Row{{"Saved", "1"},
                       {"Referencia", reference},
                       {"Section", section},
                       {"Data", kept.base.value(u"Data")},
                       {"Data_Extenso", kept.extended.value(u"Data_Extenso")}}});
}

Reply _categoryQuery(State &state, const Request &request)
{
    // An empty code asks for the whole list.
    const QString code = request.elementText(QStringLiteral("Query")).trimmed();
    RowList rows;
    for (const DemoCompany::Category &category : state.company->categories()) {
        if (code.isEmpty() || category.code == code)
            rows.append(_category(state, category));
    }
    return _reply(rows);
}

Reply _categorySave(State &state, const Request &request, bool create)
{
    Row fields = _fields(request);
    const QString code = fields.value(u"Categoria").trimmed();
    const bool known = _categoryOf(*state.company, code) != nullptr;
    // An empty code is refused with the same message as a code already taken.
    if (code.isEmpty() || (create && known))
        return _error(QStringLiteral("Já existe uma categoria com este código."));
    if (!create && !known)
        return _error(QStringLiteral("A categoria não existe."));
    // Must come before the row is built, as _categoryOf returns null for a category the company
    // doesn't have, and its result is used without a test.
    if (create)
        state.company->addCategory({code, fields.value(u"Descricao")});
    // Starts from the stored row or the defaults, so columns the request leaves out keep their
    // value.
    Row row = _category(state, *_categoryOf(*state.company, code));
    for (const auto &[key, value] : fields)
        row.insert(key, value);
    // After the loop, so that a "Data" sent by the client can't replace the new stamp. The till's
    // name of a new category is set here too, and comes from its description in capitals whatever
    // was sent.
    row.insert(QStringLiteral("Data"), _nextStamp(state));
    if (create)
        row.insert(QStringLiteral("Pos.Descricao"), fields.value(u"Descricao").toUpper());
    state.categories.insert(code, row);
    // For an update this is what brings the new name to the company. Without it _category would
    // put the old name back over the stored row at the next read.
    if (fields.contains(u"Descricao"))
        state.company->addCategory({code, fields.value(u"Descricao")});
    return _reply({Row{{"Categoria", code}, {"Saved", "1"}}});
}

// The name of the code column is a parameter because each lookup calls it differently, while the
// description has the same name in all of them.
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
    // The six responders below each hold a pointer to this state, which keeps it alive after this
    // function returns and lets a read see what a save wrote.
    auto state = std::make_shared<State>();
    state->company = DemoCompany::on(backend);
    // Every article's sections, stamped in the order of the catalog.
    for (const Article &article : state->company->articles())
        _kept(*state, article);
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
    // Keyed by the kind of unit sent as "Query"; an empty one gets the general list. A kind that
    // is not here gives an empty reply.
    const QHash<QString, RowList> units{
        {"", _list({{"UN", "Unidade"}, {"KG", "Quilograma"}, {"L", "Litro"}, {"CX", "Caixa"}}, unit)},
        {"Area", _list({{"M2", "Metro quadrado"}, {"CM2", "Centímetro quadrado"}}, unit)},
        {"Peso", _list({{"KG", "Quilograma"}, {"G", "Grama"}}, unit)},
        {"Volume", _list({{"L", "Litro"}, {"ML", "Mililitro"}, {"M3", "Metro cúbico"}}, unit)},
    };
    // Unlike the units, there is no entry for an empty "Query", which therefore gets no rows.
    const QHash<QString, RowList> taxData{
        {"Entrada", _list({{"E01", "Compra no mercado nacional"}, {"E02", "Aquisição intracomunitária"}},
                          QStringLiteral("Dado_Tributario"))},
        {"Saida", _list({{"S01", "Venda no mercado nacional"}, {"S02", "Exportação"}}, QStringLiteral("Dado_Tributario"))},
    };
    // Fixed lists by the name of their request. The VAT codes have to match those in _rates, or a
    // code picked from the list would not change an article's rate.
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
    // Parts installed earlier keep their own answers to these requests, so the order of
    // installation decides which list the client gets.
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // Another part of the demo may answer it already.
        if (backend.responder(it.key()))
            continue;
        // Copied into the responder, since "lists" is gone once this function returns.
        const RowList rows = it.value();
        backend.setResponder(it.key(), [rows](const Request &) { return _reply(rows); });
    }
    backend.setResponder(QStringLiteral("Lookup.Unit"), [units](const Request &r) {
        return _reply(units.value(r.elementText(QStringLiteral("Query")).trimmed()));
    });
    backend.setResponder(QStringLiteral("Lookup.TaxData"), [taxData](const Request &r) {
        return _reply(taxData.value(r.elementText(QStringLiteral("Query")).trimmed()));
    });
    // Gives way in the same manner to a header that is already installed.
    if (!backend.responder(QStringLiteral("Company.Header")))
        backend.setResponder(QStringLiteral("Company.Header"), [](const Request &) {
            return _reply({Row{{"Pais", "PT"}, {"Cabecalho", "<strong>Padaria Central, Lda.</strong>"}}});
        });
}
