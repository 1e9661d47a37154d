/*
 * Turns catalog calls into named requests and prepares line writes together with what the list
 * should show afterwards. Reads go through _read or _query to _requests, and lookups take their
 * action, filter and column names from one table. The static methods of CatalogLineWrite pair the
 * fields to send with an Expected outcome; write() sends them and does not judge that outcome.
 * Sections go another way: saveSection gives saveBvCatalog a sender, and rereadSection reads the
 * article again to tell whether a save landed.
 */
#include "services/catalog/catalog_service.h"

#include "services/catalog/catalog_line_values.h"
#include "services/catalog/catalog_price_rules.h"
#include "services/catalog/catalog_save.h"
#include "services/client/brevant_service.h"

#include <QHash>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// One pick list: what it asks and how its rows read.
struct PickList {
    // The name lookup() finds the entry by, such as Peso_Unidade.
    QString field;
    QString action;
    // Goes out as the search text of the query; empty where the list is asked for without one.
    QString filter;
    // The column names under which a reply may carry the code; LookupValues::parse gets the whole
    // list, as it does for the descriptions.
    QStringList codeKeys;
    QStringList descriptionKeys;
};

const QStringList _plainDescription{"Descricao", "Description", "Nome", "Name"};
const QStringList _unitCodes{"Unidade", "Codigo", "Code"};

// Four entries share Lookup.Unit and differ by filter: Unidade has none, the others ask for Area,
// Peso or Volume. The table is built on first use and then kept.
const QList<PickList> &_pickLists()
{
    static const QList<PickList> lists{
        {"Unidade", "Lookup.Unit", "", _unitCodes, _plainDescription},
        {"Categoria", "Category.Query", "", {"Categoria", "Codigo_Categoria", "Codigo", "Code"}, _plainDescription},
        {"Area_Unidade", "Lookup.Unit", "Area", _unitCodes, _plainDescription},
        {"Peso_Unidade", "Lookup.Unit", "Peso", _unitCodes, _plainDescription},
        {"Volume_Unidade", "Lookup.Unit", "Volume", _unitCodes, _plainDescription},
        {"Pais_Fabricacao", "Lookup.Country", "", {"Pais", "PAIS", "Country", "Codigo", "Code"}, _plainDescription},
        {"Tipo_Produto", "Lookup.ProductType", "", {"Tipo_Produto", "Codigo", "Code"}, _plainDescription},
        {"Marca_Modelo", "Lookup.Model", "", {"Codigo_MM", "Modelo", "Codigo", "Code"}, _plainDescription},
        {"Informacao_Adicional", "Lookup.AdditionalInformation", "", {"Informacao_Adicional", "Codigo", "Code"},
         {"Descricao", "Description"}},
        {"Centro_Custo", "Lookup.CostCenter", "", {"Centro_Custo", "Codigo", "Code"}, {"Descricao"}},
        {"Categoria_Financeira", "Lookup.FinancialCategory", "", {"Categoria", "Codigo", "Code"}, {"Descricao"}},
        {"Codigo_Iva_Empresa", "Lookup.Vat", "", {"Codigo_Iva_Empresa", "Codigo", "Code"},
         {"IVA", "Iva", "Descricao", "Description"}},
        {"Dado_Tributario_Entrada", "Lookup.TaxData", "Entrada", {"Dado_Tributario", "Codigo", "Code"},
         _plainDescription},
        {"Dado_Tributario_Saida", "Lookup.TaxData", "Saida", {"Dado_Tributario", "Codigo", "Code"}, _plainDescription},
        {"Grupo_Imposto", "Lookup.TaxGroup", "", {"Grupo_Imposto", "Codigo", "Code"}, _plainDescription},
    };
    return lists;
}

// Gives the stem to which callers add ".Query", ".Create", ".Update" or ".Delete". Industry leaves
// the switch for the last return, so there is a result on every path.
QString _linkAction(CatalogLinkKind kind)
{
    switch (kind) {
    case CatalogLinkKind::component:
        return QStringLiteral("Catalog.Component");
    case CatalogLinkKind::compatible:
        return QStringLiteral("Catalog.Compatible");
    case CatalogLinkKind::industry:
        break;
    }
    return QStringLiteral("Catalog.Industry");
}

// The reference, then the values given, in their order.
Row _under(const QString &reference, const Row &values)
{
    Row fields{{QStringLiteral("Referencia"), reference}};
    for (const auto &[key, value] : values)
        fields.insert(key, value);
    return fields;
}

// A change: the reference and the values, an emptied one sent as an empty
// element so that the server clears it; a line without a stamp sends none.
Row _changing(const QString &reference, const Row &values)
{
    Row fields = _under(reference, values);
    // Changes are sent with their empty values, so a blank stamp left in would go out as an empty
    // element.
    if (fields.value(QStringLiteral("Data")).trimmed().isEmpty())
        fields.remove(QStringLiteral("Data"));
    return fields;
}

// The reference, then the keys a line is known by: each sent under its
// name (first) with the line's value of its own (second), trimmed.
Row _keysOf(const QString &reference, const Row &line, std::initializer_list<std::pair<QString, QString>> keys)
{
    Row fields{{QStringLiteral("Referencia"), reference}};
    for (const auto &[sent, read] : keys)
        fields.insert(sent, line.value(read).trimmed());
    return fields;
}

using WriteOutcomes::Expected;
using WriteOutcomes::Sent;

// What a write sends as its list holds it: every value but the line's
// stamp, which the server sets.
Sent _held(const Row &values, const QHash<QString, Sent::Same> &same = {})
{
    Sent sent;
    // Comparing the stamp would make a write that landed look different from its line in the list.
    // A key without an entry in `same` gets a default-constructed comparison.
    for (const auto &[key, value] : values) {
        if (key != u"Data")
            sent.add(key, value, same.value(key));
    }
    return sent;
}

} // namespace

// write() uses the action, reference, fields and emptyFields. The other two serve to judge the
// outcome: readsListFirst is true for additions and false for changes and removals.
CatalogLineWrite::CatalogLineWrite(QString action, QString reference, Row fields, bool emptyFields,
                                   bool readsListFirst, WriteOutcomes::Expected expected)
    : _action(std::move(action))
    , _reference(std::move(reference))
    , _fields(std::move(fields))
    , _emptyFields(emptyFields)
    , _readsListFirst(readsListFirst)
    , _expected(std::move(expected))
{ }

QString CatalogLineWrite::priceKey(const Row &line)
{
    return CatalogPrice::key(line);
}

// Language and Entidade together tell one translation from another: "EN" and "12" give "EN|12".
QString CatalogLineWrite::translationKey(const Row &translation)
{
    return translation.value(u"Codigo_Lingua").trimmed() + u'|' + translation.value(u"Entidade").trimmed();
}

// The column that names the other article depends on the kind, so it is taken from the form.
QString CatalogLineWrite::linkKey(CatalogLinkKind kind, const Row &line)
{
    return line.value(CatalogLineForm::of(kind).targetKey).trimmed();
}

// A new line goes out without its empty values, a change with them, so that a cleared one reaches
// the server. `reference` is copied and not moved, because the same call also gives it to _under
// and the order in which arguments are evaluated is not fixed.
CatalogLineWrite CatalogLineWrite::price(QString reference, Row price, bool change)
{
    // Amounts as the panel reads them: 12.5 is 12,50.
    const QHash<QString, Sent::Same> amounts{{QStringLiteral("Preco_Venda"), &CatalogPrice::sameAmount},
                                             {QStringLiteral("Desconto"), &CatalogPrice::sameAmount}};
    const Sent sent = _held(price, amounts);
    if (!change) {
        // A new line holds empty what it leaves out.
        return CatalogLineWrite(QStringLiteral("Catalog.Price.Create"), reference, _under(reference, price), false,
                                true, Expected::added(&priceKey, sent));
    }
    // The key comes from the values sent, so a change has to keep the Tipo and Inicio the line has
    // in the list.
    const QString id = priceKey(price);
    return CatalogLineWrite(QStringLiteral("Catalog.Price.Update"), reference, _changing(reference, price), true,
                            false, Expected::changed(&priceKey, id, sent));
}

CatalogLineWrite CatalogLineWrite::priceRemoval(QString reference, Row line)
{
    // The key parts and the stamp name the line; its amounts, dates and days are not sent.
    Row fields = _keysOf(reference, line, {{"Tipo", "Tipo"}, {"Inicio", "Inicio"}, {"Data", "Data"}});
    return CatalogLineWrite(QStringLiteral("Catalog.Price.Delete"), reference, std::move(fields), false, false,
                            Expected::removed(&priceKey, priceKey(line)));
}

// The write carries no Entidade, which is half of translationKey, so the key of the new line is
// not known here; Expected::added gets the key function and the sent values instead.
CatalogLineWrite CatalogLineWrite::translation(QString reference, QString language, QString description)
{
    const Row translation{{QStringLiteral("Codigo_Lingua_"), language}, {QStringLiteral("Descricao"), description}};
    // The list gives the language without the underscore the write names it with.
    Sent sent;
    sent.add(QStringList{QStringLiteral("Codigo_Lingua"), QStringLiteral("Codigo_Lingua_")}, language);
    sent.add(QStringLiteral("Descricao"), description);
    return CatalogLineWrite(QStringLiteral("Catalog.Language.Create"), reference, _under(reference, translation),
                            false, true, Expected::added(&translationKey, sent));
}

CatalogLineWrite CatalogLineWrite::translationRemoval(QString reference, Row translation)
{
    // The language is read from Codigo_Lingua and sent as Codigo_Lingua_, the name the creation
    // uses too; Entidade and Data keep theirs.
    Row fields = _keysOf(reference, translation,
                         {{"Codigo_Lingua_", "Codigo_Lingua"}, {"Entidade", "Entidade"}, {"Data", "Data"}});
    return CatalogLineWrite(QStringLiteral("Catalog.Language.Delete"), reference, std::move(fields), false, false,
                            Expected::removed(&translationKey, translationKey(translation)));
}

// The kind decides the action, the key column and which columns compare as numbers or flags.
// Columns the form lists as neither keep the default comparison.
CatalogLineWrite CatalogLineWrite::link(CatalogLinkKind kind, QString reference, Row line, bool change)
{
    // Numbers and flags as the list reads them: 2,0 is 2, and the server
    // keeps "true" as "1" or "Sim".
    const CatalogLineForm &form = CatalogLineForm::of(kind);
    QHash<QString, Sent::Same> read;
    for (const CatalogLineForm::Number &number : form.numbers)
        read.insert(number.key, &CatalogLineValue::sameNumber);
    for (const QString &flag : form.flags)
        read.insert(flag, &CatalogLineValue::sameFlag);
    const Sent sent = _held(line, read);
    // `kind` is captured by value, so the key function still works inside the Expected after this
    // method has returned.
    const auto key = [kind](const Row &row) { return linkKey(kind, row); };
    const QString action = _linkAction(kind) + (change ? QStringLiteral(".Update") : QStringLiteral(".Create"));
    if (!change) {
        return CatalogLineWrite(action, reference, _under(reference, line), false, true,
                                Expected::added(key, sent));
    }
    // As with prices, the key is read from the line sent, so a change has to keep the target it
    // had.
    const QString id = linkKey(kind, line);
    return CatalogLineWrite(action, reference, _changing(reference, line), true, false,
                            Expected::changed(key, id, sent));
}

CatalogLineWrite CatalogLineWrite::linkRemoval(CatalogLinkKind kind, QString reference, Row line)
{
    const QString target = CatalogLineForm::of(kind).targetKey;
    // The target has the same name in the list and in the write, hence the pair of equal names.
    Row fields = _keysOf(reference, line, {{target, target}, {"Data", "Data"}});
    const auto key = [kind](const Row &row) { return linkKey(kind, row); };
    return CatalogLineWrite(_linkAction(kind) + QStringLiteral(".Delete"), reference, std::move(fields), false, false,
                            Expected::removed(key, linkKey(kind, line)));
}

CatalogService::CatalogService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _requests(std::move(client), std::move(session))
{ }

// The order of the arguments turns here: callers give the query before the fields, while
// _requests.read takes it last.
QCoro::Task<RowList> CatalogService::_read(QString action, QString query, Row fields) const
{
    return _requests.read(std::move(action), std::move(fields), std::move(query));
}

QCoro::Task<RowList> CatalogService::_query(QString action, QString search) const
{
    return _requests.query(std::move(action), std::move(search));
}

QCoro::Task<std::optional<Row>> CatalogService::readArticle(QString reference) const
{
    // Named first: gcc keeps no braced list across a suspension.
    const Row fields{{QStringLiteral("Referencia"), reference}};
    const RowList rows = co_await _read(QStringLiteral("Catalog.Read"), reference, fields);
    // Referencia must match exactly, without trimming. A reply that holds only other articles
    // gives nothing, just as an empty one does.
    const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                    [&reference](const Row &row) { return row.value(u"Referencia") == reference; });
    co_return found == rows.cend() ? std::nullopt : std::optional<Row>(*found);
}

// The sender holds its own copies of _requests and the reference, and saveBvCatalog keeps the
// sender in its frame, so the save does not need this object to stay alive. The last argument has
// empty values sent too: a cleared field travels as an empty text and would otherwise be lost.
QCoro::Task<Row> CatalogService::saveSection(Row values) const
{
    CatalogSaveRequest request = catalogSaveRequest(values);
    const QString reference = request.reference;
    const CatalogSender sender = [requests = _requests, reference](Row fields) -> QCoro::Task<RowList> {
        return requests.execute(QStringLiteral("Catalog.Save"), std::move(fields), reference, true);
    };
    return saveBvCatalog(std::move(request), sender);
}

// Reads an article again after a save to tell whether it landed. A value in `created` marks the
// article as new. `read` must point to a Row; it is filled once the article is found with a stamp
// for the section, and left alone otherwise.
QCoro::Task<WriteOutcomes::Reread> CatalogService::rereadSection(QString reference, QString section,
                                                                 QString stampSent, std::optional<RowList> created,
                                                                 Row changes, std::shared_ptr<Row> read) const
{
    const bool wasNew = created.has_value();
    using Reread = WriteOutcomes::Reread;
    const QString stampKey = section == u"Extended" ? QStringLiteral("Data_Extenso") : QStringLiteral("Data");
    const std::optional<Row> found = co_await readArticle(reference);
    // A new article that is not there was not created as far as can be seen; an existing one that
    // is not found says nothing about the save.
    if (!found)
        co_return wasNew ? Reread::notShown : Reread::unclear;
    if (found->value(stampKey).trimmed().isEmpty())
        co_return Reread::unclear;
    *read = *found;
    WriteOutcomes::Sent sent;
    // The comparison is given the held text first, while sameValue wants the typed one first,
    // hence the swap. On a numeric key a held 10,00 matches a sent 10; a cleared field matches
    // only an empty text.
    for (const auto &[name, value] : changes) {
        const QString key = name;
        sent.add(key, value, [key](const QString &held, const QString &typed) {
            return CatalogSaveDetail::sameValue(key, typed, std::optional<QString>(held));
        });
    }
    // WriteOutcomes::added compares lists, so the one article read is wrapped in a list of its
    // own.
    if (wasNew) {
        const auto byReference = [](const Row &row) { return row.value(u"Referencia").trimmed(); };
        co_return WriteOutcomes::added(*created, RowList{*found}, byReference, sent);
    }
    // Every save of the section stamps it anew: the stamp sent back still
    // there means no save landed since the form read it.
    if (found->value(stampKey).trimmed() == stampSent.trimmed())
        co_return Reread::notShown;
    // Another save did land: this one counts only if what it sent is held.
    co_return WriteOutcomes::changed(Row(), found, sent);
}

QCoro::Task<RowList> CatalogService::searchArticles(QString text) const
{
    return _query(QStringLiteral("Catalog.Query"), std::move(text));
}

// Derived from the table, so lookup() has an entry for each name given here.
const QStringList &CatalogService::lookupFields()
{
    static const QStringList fields = [] {
        QStringList list;
        for (const PickList &pick : _pickLists())
            list << pick.field;
        return list;
    }();
    return fields;
}

QCoro::Task<QList<LookupEntry>> CatalogService::lookup(QString field) const
{
    const auto &lists = _pickLists();
    const auto pick = std::find_if(lists.cbegin(), lists.cend(),
                                   [&field](const PickList &entry) { return entry.field == field; });
    // An unknown field ends in an empty list without a request.
    if (pick == lists.cend())
        co_return QList<LookupEntry>();
    // `pick` points into the static table and so stays valid across this wait.
    const RowList rows = co_await _query(pick->action, pick->filter);
    co_return LookupValues::parse(rows, pick->codeKeys, pick->descriptionKeys);
}

QCoro::Task<std::optional<QString>> CatalogService::companyCountry() const
{
    const RowList header = co_await _query(QStringLiteral("Company.Header"), QString());
    // An empty reply has to leave here, since first() needs at least one row.
    if (header.isEmpty())
        co_return std::nullopt;
    co_return header.first().firstNonBlank({u"Pais", u"Pais_Empresa"});
}

// This is no coroutine: nothing suspends while the braced Row is being built, so it needs no name
// of its own as in readArticle.
QCoro::Task<RowList> CatalogService::_list(QString action, QString reference) const
{
    return _read(std::move(action), reference, Row{{QStringLiteral("Referencia"), reference}});
}

QCoro::Task<RowList> CatalogService::prices(QString reference) const
{
    return _list(QStringLiteral("Catalog.Price.Query"), std::move(reference));
}

QCoro::Task<RowList> CatalogService::translations(QString reference) const
{
    return _list(QStringLiteral("Catalog.Language.Query"), std::move(reference));
}

// The options do not belong to one article, hence the empty query and the empty Row.
QCoro::Task<RowList> CatalogService::languageOptions() const
{
    return _read(QStringLiteral("Catalog.Language.Options"), QString(), Row());
}

// A component list, for example, is asked for as "Catalog.Component.Query".
QCoro::Task<RowList> CatalogService::links(CatalogLinkKind kind, QString reference) const
{
    return _list(_linkAction(kind) + QStringLiteral(".Query"), std::move(reference));
}

// `write` is taken by value and stays in the coroutine's frame until the reply is in. The rows of
// the reply are dropped, and an exception from execute reaches the caller.
QCoro::Task<> CatalogService::write(CatalogLineWrite write) const
{
    co_await _requests.execute(write._action, write._fields, write._reference, write._emptyFields);
}

QCoro::Task<RowList> CatalogService::stockMovements(QString reference, QString view, QString start,
                                                    QString end) const
{
    // The view and both ends of the range go out as given; the reference serves both as a field
    // and as the query.
    const Row fields{{QStringLiteral("Referencia"), reference},
                     {QStringLiteral("Movimento"), view},
                     {QStringLiteral("Inicio"), start},
                     {QStringLiteral("Fim"), end}};
    return _read(QStringLiteral("Catalog.CurrentAccount.Query"), reference, fields);
}
