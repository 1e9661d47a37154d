/*
 * Turns reply rows into code and description pairs and fits the record's current code into such a
 * list. parse builds the list with the help of the key lists at the end; withCurrent puts a
 * missing current code at the front, offered at the back; description reads one entry back. None
 * of them changes the list it is given.
 */
#include "services/values/lookup_values.h"

#include "texts/ferv_text.h"

#include <algorithm>

namespace {

bool _sameCode(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace LookupValues {

// Translated on each call, not kept in a static, so the text can follow the language in force at
// that moment.
QString noDescription()
{
    return FervText::tr(untranslatedNoDescription());
}

QString untranslatedNoDescription()
{
    return QStringLiteral("Sem descrição");
}

QList<LookupEntry> parse(const RowList &rows, const QStringList &codeKeys, const QStringList &descriptionKeys,
                         const QString &blank)
{
    QList<LookupEntry> values;
    for (const Row &row : rows) {
        const QString code = row.firstNonBlank(codeKeys);
        if (code.isEmpty())
            continue;
        const QString description = row.firstNonBlank(descriptionKeys);
        // Description, else blank, else the code: with an empty blank, a row with code 12 and no
        // description becomes 12 / 12.
        values.append({code, !description.isEmpty() ? description : blank.isEmpty() ? code : blank});
    }
    return values;
}

QList<LookupEntry> withCurrent(const QList<LookupEntry> &values, const QString &current, const QString &description)
{
    const QString code = current.trimmed();
    if (code.isEmpty())
        return values;
    const QString described = description.trimmed();
    const auto found = std::find_if(values.cbegin(), values.cend(),
                                    [&code](const LookupEntry &value) { return _sameCode(value.code, code); });
    if (found == values.cend()) {
        // The code goes in trimmed but in the record's own letter case.
        QList<LookupEntry> extended{{code, described.isEmpty() ? untranslatedNoDescription() : described}};
        extended.append(values);
        return extended;
    }
    if (described.isEmpty())
        return values;
    QList<LookupEntry> copy = values;
    // found points into values, which the copy leaves untouched, so its distance from the start is
    // the same entry's index in the copy.
    copy[found - values.cbegin()].description = described;
    return copy;
}

QList<LookupEntry> offered(const QList<LookupEntry> &values, const QString &current)
{
    const QString wanted = current.trimmed();
    QList<LookupEntry> kept;
    bool found = false;
    for (const LookupEntry &value : values) {
        const QString code = value.code.trimmed();
        if (code.isEmpty())
            continue;
        // Looking in kept, not in values, lets the first of each code through: a, A, b with
        // current c gives a, b, c.
        const bool repeated = std::any_of(kept.cbegin(), kept.cend(),
                                          [&code](const LookupEntry &k) { return _sameCode(k.code.trimmed(), code); });
        if (repeated)
            continue;
        kept.append(value);
        // Repeats skipped above need no test, as the kept entry with their code has already had
        // it.
        found = found || _sameCode(code, wanted);
    }
    if (!wanted.isEmpty() && !found)
        kept.append({wanted, untranslatedNoDescription()});
    return kept;
}

QString description(const QList<LookupEntry> &values, const QString &code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const LookupEntry &value : values) {
        // The first match decides even when its description is blank; the result is then empty,
        // not the code.
        if (_sameCode(value.code, wanted))
            return value.description.trimmed();
    }
    return wanted;
}

const QStringList &plainDescriptionKeys()
{
    static const QStringList keys{"Descricao", "Description", "Nome", "Name"};
    return keys;
}

const QStringList &stateCodeKeys()
{
    static const QStringList keys{"Estado", "State", "Codigo", "Code"};
    return keys;
}

// The state's own names stand before the general Descricao and Nome, which would otherwise win in
// a row holding both.
const QStringList &stateDescriptionKeys()
{
    static const QStringList keys{"Descricao_Estado",
                                  "Estado_Descricao",
                                  "Nome_Estado",
                                  "State_Description",
                                  "StateDescription",
                                  "Descricao",
                                  "Description",
                                  "Nome",
                                  "Name"};
    return keys;
}

const QStringList &cityCodeKeys()
{
    static const QStringList keys{"Municipio", "Cidade", "City", "Codigo", "Code"};
    return keys;
}

const QStringList &cityDescriptionKeys()
{
    static const QStringList keys{"Descricao_Municipio",
                                  "Municipio_Descricao",
                                  "Nome_Municipio",
                                  "Descricao_Cidade",
                                  "Cidade_Descricao",
                                  "City_Description",
                                  "CityDescription",
                                  "Descricao",
                                  "Description",
                                  "Nome",
                                  "Name"};
    return keys;
}

} // namespace LookupValues
