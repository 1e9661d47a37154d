/*
 * Holds the fixed knowledge about the sub-record tabs: captions, button texts, table columns and
 * the fields each dialog starts from. There is no state beyond constant tables indexed by tab
 * number, so their order must follow the tab numbers. Rows may carry the same value under
 * different key spellings; firstGiven() settles that, and dialogFields() uses it to turn a row
 * into one set of names. Captions and titles are returned in Portuguese, untranslated, while
 * cellText() translates its yes and no.
 */
#include "screens/entities/entity_sub_records.h"

#include "texts/ferv_text.h"

#include <iterator>

namespace {

using namespace EntitySubRecords;

struct TabKind {
    const char16_t *caption;
    const char16_t *dialogTitle;
    const char16_t *newButton;
};

// The position in the list is the tab number, so a new tab must be entered at its own place: 2
// gives Moradas, Morada and Nova morada. A number below 0 or from tabCount up gives the blank
// entry instead of reading outside the list.
const TabKind &_kind(int tab)
{
    static const TabKind kinds[tabCount] = {
        {u"Ficha", u"", u""},
        {u"Contactos", u"Contacto", u"Novo contacto"},
        {u"Moradas", u"Morada", u"Nova morada"},
        {u"Marca e Modelo", u"Marca e Modelo", u"Nova marca e modelo"},
        {u"Relacionados", u"Relacionado", u"Novo relacionado"},
        {u"Variáveis", u"Variável", u"Nova variável"},
        {u"Ficheiros", u"", u""},
        {u"Acesso", u"Acesso", u"Novo acesso"},
        {u"Preços", u"Preço", u"Novo preço"},
        {u"Maps", u"", u""},
    };
    static const TabKind none{u"", u"", u""};
    return tab >= 0 && tab < tabCount ? kinds[tab] : none;
}

// Accepts the spellings of yes that rows may use, ignoring case and outer spaces: " SIM " and 1
// count as yes, while 0, an empty text and anything else count as no.
bool _isYes(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    return lower == u"1" || lower == u"true" || lower == u"sim";
}

QString _given(const Row &row, std::initializer_list<const char16_t *> keys)
{
    QStringList names;
    for (const char16_t *key : keys)
        names << QString::fromUtf16(key);
    return firstGiven(row, names);
}

} // namespace

namespace EntitySubRecords {

bool isSubRecordTab(int tab)
{
    return tab >= contacts && tab <= prices;
}

QString caption(int tab)
{
    return QString::fromUtf16(_kind(tab).caption);
}

EntitySubRecord subRecord(int tab)
{
    using Kind = EntitySubRecord;
    static constexpr Kind kinds[] = {Kind::contact,  Kind::address, Kind::brandModel, Kind::related,
                                     Kind::variable, Kind::file,    Kind::access,     Kind::price};
    // Ties the list to the tab range at compile time, but only by length: the order must still be
    // kept in step by hand. The assertion below works in debug builds only, so callers must pass a
    // tab that isSubRecordTab() accepts.
    static_assert(std::size(kinds) == prices - contacts + 1);
    Q_ASSERT(isSubRecordTab(tab));
    return kinds[tab - contacts];
}

QString dialogTitle(int tab)
{
    return QString::fromUtf16(_kind(tab).dialogTitle);
}

QString newButton(int tab)
{
    return QString::fromUtf16(_kind(tab).newButton);
}

// Each column has a title and the keys its value may be found under. The index is the table
// number: 0 and 9 have no columns, and 10 lies past the tabs and serves the contact methods.
// cellText() compares the titles, so renaming Ativo, Correspondência or Palavra-passe here needs
// the same change there.
const QList<BvColumn> &columns(int table)
{
    static const QList<BvColumn> tables[] = {
        {},
        {{"Nome contacto", {"Nome", "Nome_Contacto", "Contacto"}},
         {"Observações", {"Observacoes", "Observação"}},
         {"Data", {"Data"}}},
        {{"#", {"Codigo_Morada", "Morada"}},
         {"Morada", {"Morada1", "Morada"}},
         {"N.º", {"Numero", "N"}},
         {"Morada 2", {"Morada2"}},
         {"Localidade", {"Localidade"}},
         {"País", {"Pais_Descricao", "Pais"}},
         {"Cód. Postal", {"Codigo_Postal"}},
         {"Descrição Postal", {"Descricao_Postal"}},
         {"Correspondência", {"Correspondencia"}}},
        {{"Marca e Modelo", {"Marca_Modelo", "Marca", "Modelo"}}, {"Observações", {"Observacoes"}}, {"Data", {"Data"}}},
        {{"Relacionado", {"Nome", "Descricao"}}, {"Observações", {"Observacoes"}}, {"Data", {"Data"}}},
        {{"Descrição", {"Descricao", "Variavel_Descricao"}}, {"Valor", {"Valor"}}, {"Data", {"Data"}}},
        {{"Nome", {"NOME", "Nome", "Descricao"}},
         {"Ficheiro", {"Nome_Ficheiro", "Ficheiro_Nome", "Ficheiro"}},
         {"Data", {"Data"}}},
        {{"Utilizador", {"User", "Utilizador"}},
         {"Palavra-passe", {}},
         {"Nível", {"Nivel"}},
         {"Ativo", {"Activo"}},
         {"Data", {"Data"}}},
        {{"Referência", {"Referencia", "Referência"}},
         {"Descrição", {"Descricao", "Nome"}},
         {"Início", {"Inicio"}},
         {"Fim", {"Fim"}},
         {"Valor", {"Valor", "Preco", "Preço"}},
         {"Desconto", {"Desconto"}},
         {"Tipo Doc.", {"Tipo_Documento"}},
         {"Obs.", {"Observacoes"}},
         {"Data", {"Data"}}},
        {},
        {{"Descrição", {"Descricao"}}, {"Número", {"Numero"}}, {"Extensão", {"Extensao"}}, {"Data", {"Data"}}},
    };
    static const QList<BvColumn> none;
    return table >= 0 && table < int(std::size(tables)) ? tables[table] : none;
}

const QList<BvColumn> &cardPriceColumns()
{
    static const QList<BvColumn> columns{{"Referência", {"Referencia", "Referência"}},
                                         {"Descrição", {"Descricao", "Nome"}},
                                         {"Preço", {"Preco", "Preço"}},
                                         {"Data", {"Data"}}};
    return columns;
}

const QList<BvColumn> &cardMapColumns()
{
    static const QList<BvColumn> columns{{"Morada", {"Morada"}}, {"X", {"X"}}, {"Y", {"Y"}}};
    return columns;
}

const QList<BvColumn> &cardColumns(int tab)
{
    switch (tab) {
    case contacts:
    case addresses:
    case brandModels:
        return columns(tab);
    case prices:
        return cardPriceColumns();
    case map:
        return cardMapColumns();
    default:
        break;
    }
    static const QList<BvColumn> none;
    return none;
}

QString cellText(const Row &row, const BvColumn &column)
{
    // Decided by title before the row is read: the password column has no keys, and the fixed
    // eight dots show neither a value nor its length.
    if (column.title == u"Palavra-passe")
        return QStringLiteral("••••••••");
    if (column.title == u"Ativo" || column.title == u"Correspondência")
        return FervText::tr(_isYes(column.value(row)) ? QStringLiteral("Sim") : QStringLiteral("Não"));
    return column.value(row);
}

QString firstGiven(const Row &row, const QStringList &keys)
{
    // Text of spaces alone counts as not given, but a text that is found is returned with its
    // spaces. With Nome holding two spaces and Nome_Contacto holding Loja, asking for both in that
    // order gives Loja.
    for (const QString &key : keys) {
        const QString text = row.value(key);
        if (!text.trimmed().isEmpty())
            return text;
    }
    return {};
}

// Builds the starting fields of a tab's dialog from a table row. An empty row means a new record,
// which gets defaults or leaves out fields that only a stored record has. Values found under
// variant keys come out under one name, so the caller can rely on the names. A tab without a case
// gives an empty Row.
Row dialogFields(int tab, const Row &row, const QString &entityCode)
{
    const bool isNew = row.isEmpty();
    const QString code = QStringLiteral("Entidade");
    Row fields;
    auto put = [&fields](const char16_t *key, const QString &value) { fields.append(QString::fromUtf16(key), value); };
    switch (tab) {
    case contacts:
        fields.append(code, entityCode);
        if (!isNew)
            put(u"Contacto", _given(row, {u"Contacto", u"Numero_Contacto", u"Codigo_Contacto", u"Codigo"}));
        put(u"Nome", _given(row, {u"Nome", u"Nome_Contacto"}));
        put(u"Observacoes", _given(row, {u"Observacoes", u"Nota"}));
        put(u"Sistema", _given(row, {u"Sistema"}));
        put(u"Data", _given(row, {u"Data"}));
        break;
    case addresses:
        fields.append(code, entityCode);
        if (!isNew)
            put(u"Codigo_Morada", _given(row, {u"Codigo_Morada"}));
        put(u"Morada", _given(row, {u"Morada", u"Morada1"}));
        put(u"Numero", _given(row, {u"Numero", u"N"}));
        put(u"Morada2", _given(row, {u"Morada2"}));
        put(u"Localidade", _given(row, {u"Localidade"}));
        put(u"Pais", _given(row, {u"Pais"}));
        put(u"Estado", _given(row, {u"Estado"}));
        put(u"Municipio", _given(row, {u"Municipio"}));
        put(u"Codigo_Postal", _given(row, {u"Codigo_Postal", u"CP"}));
        put(u"Descricao_Postal", _given(row, {u"Descricao_Postal"}));
        put(u"Vendedor", _given(row, {u"Vendedor"}));
        put(u"Sistema", _given(row, {u"Sistema"}));
        break;
    case brandModels: {
        fields.append(code, entityCode);
        put(u"Marca", brandOf(row.value(u"Marca")));
        const QString model = _given(row, {u"Codigo_MM", u"Codigo"});
        put(u"Codigo_MM", model);
        // The code goes in twice: one field can change in the dialog, the other keeps the code the
        // record came with, so a changed code can still be matched to its record. The related tab
        // does the same with Original_Relacionado.
        put(u"Original_Codigo_MM", model);
        put(u"Observacoes", _given(row, {u"Observacoes"}));
        put(u"Data", _given(row, {u"Data"}));
        break;
    }
    case related: {
        fields.append(code, entityCode);
        const QString relatedCode = _given(row, {u"Entidade_Relacionado", u"Relacionado", u"Entidade_Relacionada"});
        put(u"Relacionado", relatedCode);
        put(u"Original_Relacionado", relatedCode);
        put(u"Descricao", _given(row, {u"Descricao", u"Nome"}));
        put(u"Observacoes", _given(row, {u"Observacoes"}));
        put(u"Data", _given(row, {u"Data"}));
        break;
    }
    case variables:
        fields.append(code, entityCode);
        put(u"Variavel", _given(row, {u"Variavel", u"Variável"}));
        put(u"Valor", _given(row, {u"Valor"}));
        put(u"Data", _given(row, {u"Data"}));
        break;
    case files:
        fields.append(code, entityCode);
        put(u"Ficheiro", _given(row, {u"Ficheiro"}));
        put(u"Nome_Ficheiro", _given(row, {u"Nome_Ficheiro"}));
        put(u"Descricao", _given(row, {u"NOME", u"Nome", u"Descricao"}));
        put(u"Tipo_Ficheiro", QString());
        put(u"Tamanho_Ficheiro", QString());
        put(u"Conteudo", QString());
        put(u"Data", _given(row, {u"Data"}));
        break;
    case accesses:
        fields.append(code, entityCode);
        put(u"User", _given(row, {u"User", u"Utilizador"}));
        put(u"Nivel", isNew ? QStringLiteral("8") : _given(row, {u"Nivel"}));
        // The password and its repeat are part of a new access only; a stored one has its active
        // mark there instead.
        if (isNew) {
            put(u"Password", QString());
            put(u"ConfirmPassword", QString());
        } else {
            put(u"Activo", _given(row, {u"Activo"}) == u"1" ? QStringLiteral("Sim") : QStringLiteral("Não"));
        }
        put(u"Data", _given(row, {u"Data"}));
        break;
    case prices:
        fields.append(code, entityCode);
        put(u"Referencia", _given(row, {u"Referencia", u"Referência"}));
        put(u"Descricao", _given(row, {u"Descricao"}));
        // A new price starts with the range 1 to 99 and discount 0; a stored price keeps what its
        // row holds, even if that is empty.
        put(u"Inicio", isNew ? QStringLiteral("1") : _given(row, {u"Inicio"}));
        put(u"Fim", isNew ? QStringLiteral("99") : _given(row, {u"Fim"}));
        put(u"Valor", _given(row, {u"Valor", u"Preco", u"Preço"}));
        put(u"Desconto", isNew ? QStringLiteral("0") : _given(row, {u"Desconto"}));
        put(u"Data", _given(row, {u"Data"}));
        break;
    default:
        break;
    }
    return fields;
}

// Uses the names dialogFields() gives out, not the variants found in rows. The fields stay in that
// Row; this only names them. For brand models, three of six are hidden, leaving Marca, Codigo_MM
// and Observacoes.
QSet<QString> hiddenKeys(int tab)
{
    switch (tab) {
    case contacts:
        return {"Entidade", "Contacto", "Sistema", "Data"};
    case addresses:
        return {"Entidade", "Codigo_Morada", "Sistema", "Data"};
    case brandModels:
        return {"Entidade", "Original_Codigo_MM", "Data"};
    case related:
        return {"Entidade", "Descricao", "Data", "Original_Relacionado"};
    case prices:
        return {"Entidade", "Descricao", "Data"};
    case variables:
    case accesses:
        return {"Entidade", "Data"};
    default:
        return {};
    }
}

// A row whose Sistema is exactly 1 is kept from deletion. An empty row can't be deleted either, as
// it stands for no record.
bool canDelete(const Row &row)
{
    return !row.isEmpty() && row.value(u"Sistema") != u"1";
}

QString contactCode(const Row &contact)
{
    return firstGiven(contact, {"Contacto", "Numero_Contacto", "Codigo_Contacto"}).trimmed();
}

// Puts all six keys in the Row whatever the method holds, so an empty method gives the fields for
// a new one, already tied to the entity and contact.
Row contactMethodFields(const QString &entityCode, const Row &contact, const Row &method)
{
    return Row{
        {QStringLiteral("Entidade"), entityCode},
        {QStringLiteral("Contacto"), contactCode(contact)},
        {QStringLiteral("Tipo_Contacto"), method.value(u"Tipo_Contacto", QString(""))},
        {QStringLiteral("Numero"), method.value(u"Numero", QString(""))},
        {QStringLiteral("Extensao"), method.value(u"Extensao", QString(""))},
        {QStringLiteral("Data"), method.value(u"Data", QString(""))},
    };
}

// Cuts at the first separator, a colon with a space on both sides: "A : B : C" gives A. Without
// one, as in A:B, the whole text is the brand.
QString brandOf(const QString &marca)
{
    const qsizetype cut = marca.indexOf(QStringLiteral(" : "));
    return cut < 0 ? marca : marca.left(cut);
}

// Cuts at the last separator instead, so "A : B : C" gives C: the separator is found at 5 and is
// three characters long, so the text starts at 8. Without one there is no description.
QString modelDescriptionOf(const QString &marca)
{
    const qsizetype cut = marca.lastIndexOf(QStringLiteral(" : "));
    return cut < 0 ? QString() : marca.mid(cut + 3);
}

} // namespace EntitySubRecords
