/*
 * Reads, lists and saves categories through one session client. Option lists come from one of
 * three lookups, chosen by field, whose rows are reduced to a code and a label through ordered
 * lists of candidate keys. A save hands its request to saveBvCategory as a function, which decides
 * whether the reply confirms it. When the reply is lost, the category is read again and compared
 * with what was sent.
 */
#include "services/catalog/category_service.h"

#include "services/catalog/category_save.h"
#include "services/client/brevant_service.h"
#include "services/values/record_flag.h"

#include <algorithm>

namespace {

QString _optionAction(const QString &field)
{
    if (field == u"Codigo_Iva_Empresa")
        return QStringLiteral("Lookup.Vat");
    if (field == u"Categoria_Relacionada")
        return QStringLiteral("Category.Query");
    return QStringLiteral("Lookup.TaxData");
}

// Both tax fields use the same action, so this word is what tells their two lists apart; the other
// fields send no query.
QString _optionQuery(const QString &field)
{
    if (field == u"Dado_Tributario_Entrada")
        return QStringLiteral("Entrada");
    if (field == u"Dado_Tributario_Saida")
        return QStringLiteral("Saida");
    return {};
}

// The field's own name is tried first and the general names last: Dado_Tributario_Entrada looks in
// itself, then Dado_Tributario, Codigo and Code, and the first that is not blank wins.
QString _optionCode(const Row &row, const QString &field)
{
    QStringList keys{field};
    if (field == u"Categoria_Relacionada")
        keys << QStringLiteral("Categoria");
    if (field.startsWith(u"Dado_Tributario"))
        keys << QStringLiteral("Dado_Tributario");
    keys << QStringLiteral("Codigo") << QStringLiteral("Code");
    return row.firstNonBlank(keys);
}

QString _optionLabel(const Row &row)
{
    return row.firstNonBlank({u"Descricao", u"Nome", u"Description", u"IVA", u"Iva"});
}

} // namespace

CategoryService::CategoryService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _requests(std::move(client), std::move(session))
{ }

QCoro::Task<RowList> CategoryService::_withCode(QString code) const
{
    return _requests.read(QStringLiteral("Category.Query"), {}, std::move(code));
}

QCoro::Task<QList<LookupEntry>> CategoryService::activeCategories() const
{
    const Row fields{{QStringLiteral("Limite"), QStringLiteral("50")}};
    const RowList rows = co_await _requests.read(QStringLiteral("Category.Query"), fields);
    RowList active;
    for (const Row &row : rows) {
        // A category that does not say is active.
        if (readRecordFlag(row.firstPresent({u"Activo", u"Active"}), true))
            active.append(row);
    }
    co_return LookupValues::parse(active, {"Categoria", "Codigo_Categoria", "Codigo", "Code", "Valor"},
                                  {"Descricao", "Description", "Nome", "Name", "Categoria_Descricao", "Valor"});
}

QCoro::Task<std::optional<Row>> CategoryService::readCategory(QString code) const
{
    const RowList rows = co_await _withCode(code);
    // The code must match exactly, so rows for other categories in the reply are passed over.
    const auto found = std::find_if(rows.cbegin(), rows.cend(), [&code](const Row &row) {
        return row.firstNonBlank({u"Categoria", u"Codigo"}) == code;
    });
    co_return found == rows.cend() ? std::nullopt : std::optional<Row>(*found);
}

const QStringList &CategoryService::optionFields()
{
    static const QStringList fields{"Codigo_Iva_Empresa", "Dado_Tributario_Entrada", "Dado_Tributario_Saida",
                                    "Categoria_Relacionada"};
    return fields;
}

QCoro::Task<QList<LookupEntry>> CategoryService::options(QString field) const
{
    const RowList rows = co_await _requests.read(_optionAction(field), {}, _optionQuery(field));
    QList<LookupEntry> options;
    for (const Row &row : rows) {
        const QString code = _optionCode(row, field);
        const QString label = _optionLabel(row);
        if (!code.isEmpty() && !label.isEmpty())
            options.append({code, label});
    }
    co_return options;
}

QCoro::Task<> CategoryService::save(Row values, bool create) const
{
    // The client is captured by copy because the save can still be running after this method has
    // returned, and so does not lean on this service staying alive.
    const CategoryExecute execute = [requests = _requests](QString action, Row fields) -> QCoro::Task<RowList> {
        // Read before the fields are moved into the call, which may leave them empty.
        QString code = fields.value(u"Categoria", QString(""));
        return requests.execute(std::move(action), std::move(fields), std::move(code), true);
    };
    return saveBvCategory(std::move(values), create, execute);
}

QCoro::Task<WriteOutcomes::Reread> CategoryService::rereadSave(Row sent, Row opened, bool create,
                                                               std::optional<Row> before) const
{
    const QString code = sent.value(u"Categoria").trimmed();
    const RowList rows = co_await _withCode(code);
    RowList found;
    for (const Row &row : rows) {
        if (row.firstNonBlank({u"Categoria", u"Codigo"}).trimmed() == code)
            found.append(row);
    }
    // Puts both sides into one form before comparing: the two flags by their meaning, other values
    // without outer blanks. A flag that says nothing counts as off here, unlike in
    // activeCategories, where it counts as on.
    const auto normal = [](const QString &key, const QString &text) {
        const bool flag = key == u"Activo" || key == u"POS";
        return flag ? recordFlagText(readRecordFlag(text.trimmed(), false)) : text.trimmed();
    };
    WriteOutcomes::Sent wanted;
    for (const auto &[name, value] : sent) {
        // The stamp is the server's to change.
        if (name == u"Data")
            continue;
        // The comparison gets its own copy of the key, since it is handed to wanted and must not
        // depend on this turn of the loop.
        const QString key = name;
        wanted.add(key, value, [normal, key](const QString &held, const QString &typed) {
            return normal(key, held) == normal(key, typed);
        });
    }
    if (create) {
        const auto byCode = [](const Row &row) { return row.firstNonBlank({u"Categoria", u"Codigo"}).trimmed(); };
        // A category that was already there when the create started goes in as the earlier list,
        // so that it can be told from a new one; with none before, that list is empty.
        const RowList was = before ? RowList{*before} : RowList();
        co_return WriteOutcomes::added(was, found, byCode, wanted);
    }
    // Gone since it was opened: nothing says whether this save landed.
    co_return WriteOutcomes::changed(opened, found.isEmpty() ? std::nullopt : std::optional<Row>(found.first()),
                                     wanted);
}
