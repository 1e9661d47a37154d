/*
 * Translates between the keys the editors hold and the other names a record may use for the same
 * data. Reading a value goes through the alias table, where heldValue picks the text and
 * startValue adds a default colour. Saving goes through the twin table, from which savedValues
 * copies texts to their English names. keyOf and readNames consult both tables, so an entry added
 * to either changes what they give.
 */
#include "models/entity_record_schema.h"

#include <QHash>

namespace EntityRecordSchema {

namespace {

// Other names by key, in order of preference, since heldValue takes the first one present. A name
// found only here, such as Descricao or NIF, is read but gets no copy from savedValues. Each alias
// belongs to one key, which keyOf relies on.
const QHash<QString, QStringList> &_aliases()
{
    static const QHash<QString, QStringList> aliases{
        {"Entidade", {"Codigo", "Entity"}},
        {"Nome", {"Descricao", "Name"}},
        {"Contribuinte", {"VatNumber", "NIF"}},
        {"Pais", {"Country"}},
        {"Actividade", {"Activity"}},
        {"Tipo_Entidade", {"Type"}},
        {"Cor", {"Color"}},
        {"Morada1", {"Morada", "Address"}},
        {"Morada2", {"Address_"}},
        {"Localidade", {"District"}},
        {"Estado", {"State"}},
        {"Municipio", {"City"}},
        {"Inscricao_Estadual", {"StateRegistration"}},
        {"Inscricao_Municipal", {"MunicipalRegistration"}},
        {"Codigo_Postal", {"ZipCode", "CP"}},
        {"Descricao_Postal", {"Zip"}},
        {"Nome_Contacto", {"Contact"}},
        {"Telefone", {"Phone"}},
        {"Telemovel", {"Mobile"}},
        {"E_Mail", {"Email"}},
        {"Observacoes", {"Note"}},
        {"Codigo_Iva_Empresa", {"IVA_Empresa"}},
    };
    return aliases;
}

} // namespace

const QStringList &officeKeys()
{
    static const QStringList keys{"Entidade",
                                  "Nome",
                                  "Alias",
                                  "Contribuinte",
                                  "Pais",
                                  "Actividade",
                                  "Tipo_Preco",
                                  "Morada1",
                                  "Numero",
                                  "Morada2",
                                  "Localidade",
                                  "Estado",
                                  "Municipio",
                                  "Codigo_Postal",
                                  "Descricao_Postal",
                                  "Nome_Contacto",
                                  "Telefone",
                                  "Telemovel",
                                  "Fax",
                                  "E_Mail",
                                  "Prazo_Pagamento",
                                  "Codigo_Iva_Empresa",
                                  "Tipo_Entidade",
                                  "Cor",
                                  "Limite_Credito",
                                  "Desconto1",
                                  "Desconto2",
                                  "Vendedor",
                                  "Zona",
                                  "Suframa",
                                  "Codigo_Regime_Tributario",
                                  "Data",
                                  "IE",
                                  "Numero_Estadual",
                                  "X",
                                  "Y",
                                  "Observacoes"};
    return keys;
}

// The other 30 keys are also in officeKeys, in the same relative order; a key that both editors
// show has to be added to both lists.
const QStringList &posKeys()
{
    static const QStringList keys{"Entidade",
                                  "Nome",
                                  "Alias",
                                  "Contribuinte",
                                  "Pais",
                                  "Actividade",
                                  "Tipo_Preco",
                                  "Morada1",
                                  "Numero",
                                  "Morada2",
                                  "Localidade",
                                  "Estado",
                                  "Municipio",
                                  "Inscricao_Estadual",
                                  "Inscricao_Municipal",
                                  "Codigo_Postal",
                                  "Descricao_Postal",
                                  "Nome_Contacto",
                                  "Telefone",
                                  "Telemovel",
                                  "Fax",
                                  "E_Mail",
                                  "Prazo_Pagamento",
                                  "Codigo_Iva_Empresa",
                                  "Tipo_Entidade",
                                  "Cor",
                                  "Limite_Credito",
                                  "Desconto1",
                                  "Desconto2",
                                  "Vendedor",
                                  "Zona",
                                  "Observacoes"};
    return keys;
}

const QStringList &requiredKeys()
{
    static const QStringList keys{"Nome", "Morada1", "Localidade", "Codigo_Postal", "Descricao_Postal"};
    return keys;
}

QString heldValue(const Row &record, const QString &key)
{
    // A missing key and one present but empty both look empty here, so either sends the search on
    // to the aliases.
    const QString own = record.value(key);
    if (!own.isEmpty())
        return own;
    for (const QString &alias : _aliases().value(key)) {
        // Presence decides, not content: when Entidade is empty, an empty Codigo ends the search
        // and Entity is not read.
        if (record.contains(alias))
            return record.value(alias);
    }
    return QStringLiteral("");
}

QString keyOf(const QString &name)
{
    // A QHash has no fixed order, so an alias listed under two keys could resolve differently from
    // run to run.
    for (auto it = _aliases().cbegin(); it != _aliases().cend(); ++it) {
        if (it.value().contains(name))
            return it.key();
    }
    // Finds names that are twins but not aliases, such as Number, which gives Numero. Alias and
    // Fax are their own twins and give themselves.
    for (const auto &[twin, source] : twins()) {
        if (twin == name)
            return source;
    }
    return name == u"Color" ? QStringLiteral("Cor") : name;
}

QStringList readNames(const QString &name)
{
    const QString key = keyOf(name);
    // For "Phone" this starts as Phone, Telefone, Phone; the twins add Phone again, and dropping
    // duplicates leaves Phone, Telefone.
    QStringList names = QStringList{name, key} + _aliases().value(key);
    for (const auto &[twin, source] : twins()) {
        if (source == key)
            names.append(twin);
    }
    // Adds Color for Cor, which has no entry in twins. A key without a twin comes back as itself
    // and goes out as a duplicate.
    names.append(twinOf(key));
    // An empty name thus gives an empty list. Dropping duplicates afterwards keeps first places,
    // so the name asked for stays in front.
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

QString startValue(const Row &record, const QString &key)
{
    const QString value = heldValue(record, key);
    // A Cor that is present but empty also starts as Green when the record has no Color; an empty
    // Color keeps the text empty.
    if (key == u"Cor" && value.isEmpty() && !record.contains(u"Color"))
        return QStringLiteral("Green");
    return value;
}

bool flag(const Row &record, const QString &key, bool fallback)
{
    // The text is not trimmed, and the fallback serves only a missing or empty value: "2" or "no"
    // gives false even when the fallback is true.
    const QString value = record.value(key).toLower();
    if (value.isEmpty())
        return fallback;
    return value == u"1" || value == u"true" || value == u"sim";
}

const QList<std::pair<QString, QString>> &twins()
{
    static const QList<std::pair<QString, QString>> twins{
        {"Codigo", "Entidade"},
        {"Entity", "Entidade"},
        {"Name", "Nome"},
        {"Alias", "Alias"},
        {"Country", "Pais"},
        {"Activity", "Actividade"},
        {"VatNumber", "Contribuinte"},
        {"Address", "Morada1"},
        {"Number", "Numero"},
        {"Address_", "Morada2"},
        {"District", "Localidade"},
        {"State", "Estado"},
        {"City", "Municipio"},
        {"StateRegistration", "Inscricao_Estadual"},
        {"MunicipalRegistration", "Inscricao_Municipal"},
        {"ZipCode", "Codigo_Postal"},
        {"Zip", "Descricao_Postal"},
        {"Contact", "Nome_Contacto"},
        {"Phone", "Telefone"},
        {"Mobile", "Telemovel"},
        {"Fax", "Fax"},
        {"Email", "E_Mail"},
        {"Note", "Observacoes"},
    };
    return twins;
}

QString twinOf(const QString &key)
{
    for (const auto &[twin, source] : twins()) {
        // Entidade's twin is Entity; Codigo names the record too.
        if (source == key && twin != u"Codigo")
            return twin;
    }
    // Cor is not in twins, so its English name is given here, and savedValues adds no Color copy
    // for it.
    if (key == u"Cor")
        return QStringLiteral("Color");
    return key;
}

Row savedValues(const Row &fields, const QString &type, bool active, bool isPrivate)
{
    // Starting from a copy keeps the editor's keys first and in order; names not yet there are
    // appended behind them.
    Row values = fields;
    for (const auto &[twin, source] : twins()) {
        // Tested and read on the untouched input, so a key the editor lacks yields no twin rather
        // than an empty one: the posKeys fields give StateRegistration, the officeKeys fields do
        // not.
        if (fields.contains(source))
            values.insert(twin, fields.value(source));
    }
    // These four are set last so that the arguments win over any text the fields held under the
    // same names. Row::insert replaces in place, so a Tipo_Entidade already there keeps its
    // position.
    values.insert(QStringLiteral("Type"), type);
    values.insert(QStringLiteral("Tipo_Entidade"), type);
    values.insert(QStringLiteral("Activo"), active ? QStringLiteral("1") : QStringLiteral("0"));
    values.insert(QStringLiteral("Privado"), isPrivate ? QStringLiteral("1") : QStringLiteral("0"));
    return values;
}

} // namespace EntityRecordSchema
