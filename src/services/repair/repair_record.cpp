/*
 * Converts a repair between the reply row, the editor's text values and the fields a write sends.
 * The table in `fields` drives it: `read` fills a value per entry from its aliases, `writeFields`
 * sends the values back under the entry names, and `sent` uses the same aliases to describe how
 * the write should look when the record is read again. An entry added or renamed there therefore
 * affects reading, writing and the check of the outcome. The remaining functions prepare labels,
 * dates, amounts and pick-list options.
 */
#include "services/repair/repair_record.h"

#include "support/number_text.h"

#include <QRegularExpression>

namespace RepairRecord {

namespace {

// A marker and not a value: `read` swaps it for the caller's date, so it must not reach a record
// as text.
const QString _today = QStringLiteral("today");

bool _startsWithDate(const QString &text)
{
    // Tests only the shape at the start of the text; month and day are not checked for range.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    return date.match(text).hasMatch();
}

} // namespace

const QList<Field> &fields()
{
    // Each entry holds the name used in the editor and in writes, the reply keys in order of
    // preference, and the default for a new repair. `Forma_Contacto`, for one, is read from
    // `Email` first but written under its own name.
    static const QList<Field> table{
        {"Reparacao", {"Reparacao"}, {}},
        {"Activo", {"Activo"}, "1"},
        {"Estado", {"Estado"}, {}},
        {"Telefone", {"Telefone"}, {}},
        {"Forma_Contacto", {"Email", "Forma_Contacto"}, {}},
        {"Entidade", {"Entidade"}, {}},
        {"Contacto", {"Contacto"}, {}},
        {"SLA", {"SLA"}, {}},
        {"Anonimo", {"Anonimo"}, {}},
        {"Codigo_MM", {"Codigo_MM"}, {}},
        {"Condicao", {"Condicao_Equipamento", "Condicao.Equipamento", "Condicao"}, {}},
        {"Serie", {"Serie"}, {}},
        {"Descricao", {"Descricao"}, {}},
        {"Desbloqueio", {"Desbloqueio"}, {}},
        {"Data_Inicio", {"Data_Inicio"}, _today},
        {"Data_Fim", {"Data_Fim"}, _today},
        {"Deixou", {"Deixou"}, {}},
        {"Reparacao_Relacionada", {"Reparacao_Relacionada"}, {}},
        {"Garantia", {"Garantia"}, {}},
        {"GarantiaAcionada", {"GarantiaAcionada", "Garantia.Acionada"}, {}},
        {"GarantiaProva", {"GarantiaProva", "Garantia.Prova"}, {}},
        {"GarantiaData", {"GarantiaData", "Garantia.Data"}, {}},
        {"GarantiaSerie", {"GarantiaSerie", "Garantia.Serie"}, {}},
        {"Observacoes", {"Observacoes"}, {}},
        {"Comentarios", {"Comentarios"}, {}},
        {"Orcamentado", {"Orcamentado"}, "0"},
        {"Caucao", {"Caucao"}, "0"},
        {"Actual", {"Actual"}, "0"},
        {"Data", {"Data"}, {}},
    };
    return table;
}

bool isTrue(QStringView value)
{
    // No trimming and no other spellings: "TRUE" or " 1" counts as false, which is why `sent`
    // trims before asking.
    return value == u"1" || value == u"true" || value == u"True" || value == u"sim" || value == u"Sim";
}

QString trueFalse(QStringView value)
{
    return isTrue(value) ? QStringLiteral("true") : QStringLiteral("false");
}

QString oneZero(QStringView value)
{
    return isTrue(value) ? QStringLiteral("1") : QStringLiteral("0");
}

QString identifier(const Row &row)
{
    for (const QStringView key : {u"Reparacao", u"FERV", u"Codigo"}) {
        const QString value = row.value(key);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString cutDate(const QString &text)
{
    return _startsWithDate(text) ? text.left(10) : text;
}

QHash<QString, QString> read(const Row &record, bool isNew, QDate today)
{
    QHash<QString, QString> values;
    for (const Field &field : fields()) {
        QString value = record.firstNonBlank(field.readFrom);
        // Defaults fill gaps only in a new repair; an empty field of a stored one stays empty, so
        // opening it does not alter it.
        if (isNew && value.isEmpty() && !field.newDefault.isEmpty())
            value = field.newDefault == _today ? today.toString(QStringLiteral("yyyy-MM-dd")) : field.newDefault;
        values.insert(field.name, value);
    }
    // Runs after the loop, when the three keys are already in the hash.
    for (const char *date : {"Data_Inicio", "Data_Fim", "GarantiaData"})
        values[QString::fromLatin1(date)] = cutDate(values.value(QString::fromLatin1(date)));
    return values;
}

std::optional<QString> displayLabel(const Row &record, QStringView field)
{
    auto label = [&](std::initializer_list<QStringView> keys) -> std::optional<QString> {
        const QString text = record.firstNonBlank(keys);
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    if (field == u"Estado")
        return label({u"Descricao_Estado"});
    if (field == u"Entidade")
        return label({u"Nome", u"Nome_Entidade"});
    if (field == u"SLA")
        return label({u"Descricao_SLA"});
    if (field == u"Codigo_MM") {
        QStringList parts;
        for (const QStringView key : {u"Marca", u"Modelo"}) {
            const QString part = record.firstNonBlank({key});
            if (!part.isEmpty())
                parts.append(part);
        }
        // With both parts the label is "Marca : Modelo" values joined by the separator; with one,
        // that part alone. With neither it is an empty text and not nullopt, so `options` keeps it
        // instead of falling back to the code.
        return parts.join(QStringLiteral(" : "));
    }
    if (field == u"Condicao")
        return label({u"Descricao_Condicao_Equipamento"});
    return std::nullopt;
}

QString company(const Row &record, const QString &sessionCompany)
{
    const QString own = record.firstNonBlank({u"Empresa_Reparacao", u"Empresa"});
    return own.isEmpty() ? sessionCompany : own;
}

Row writeFields(const QHash<QString, QString> &values, bool create)
{
    static const QStringList truthFields{"Activo", "Garantia", "GarantiaProva", "Anonimo"};
    Row out;
    for (const Field &field : fields()) {
        // Left out because `RepairOperations::send` puts the identifier into the request itself.
        if (field.name == u"Reparacao")
            continue;
        // A name missing from `values` is still sent, as an empty text.
        QString value = values.value(field.name);
        // A text that is no number goes out as typed, so callers have to check amounts with
        // `decimalPoint` beforehand.
        if (amountFields().contains(field.name))
            value = decimalPoint(value).value_or(value);
        else if (create && truthFields.contains(field.name))
            value = trueFalse(value);
        out.insert(field.name, value);
    }
    return out;
}

WriteOutcomes::Sent sent(const Row &fields, bool create)
{
    static const QStringList truthFields{"Activo", "Garantia", "GarantiaProva", "Anonimo"};
    static const QStringList dateFields{"Data_Inicio", "Data_Fim", "GarantiaData"};
    // Compares meaning, not spelling: a create sends "true" where the record may hold "1", and the
    // two match.
    const auto sameTruth = [](const QString &held, const QString &sent) {
        return isTrue(held.trimmed()) == isTrue(sent.trimmed());
    };
    // Lets a sent "2024-05-02" match a held "2024-05-02T00:00:00", since both are cut to the day
    // first.
    const auto sameDay = [](const QString &held, const QString &sent) {
        return WriteOutcomes::sameValue(cutDate(held.trimmed()), cutDate(sent.trimmed()));
    };
    WriteOutcomes::Sent out;
    for (const auto &[name, value] : fields) {
        if (create && name == u"Data" && value.trimmed().isEmpty())
            continue;
        // The record may return a field under an alias, so `Condicao` is looked for under
        // `Condicao_Equipamento` as well. A field outside the table keeps its own name.
        QStringList names{name};
        for (const Field &field : RepairRecord::fields()) {
            if (field.name == name)
                names = field.readFrom;
        }
        // Stays default-constructed for fields that are neither truth values nor dates.
        WriteOutcomes::Sent::Same same;
        if (truthFields.contains(name))
            same = sameTruth;
        else if (dateFields.contains(name))
            same = sameDay;
        out.add(names, value, same);
    }
    return out;
}

const QStringList &amountFields()
{
    static const QStringList amounts{"Orcamentado", "Caucao", "Actual"};
    return amounts;
}

std::optional<QString> decimalPoint(const QString &text)
{
    // Blank is returned as it came, spaces included, so nullopt always means a text that is not a
    // number.
    if (text.trimmed().isEmpty())
        return text;
    return NumberText::pointText(text);
}

QString variableDate(QString text)
{
    const qsizetype t = text.indexOf(u'T');
    if (t >= 0)
        text[t] = u' ';
    // Cuts from the first point on, which drops the fraction of a second.
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        text.truncate(point);
    return text;
}

QString mediaType(const QString &fileName)
{
    // Only the part after the last point counts, in any case: "scan.v2.PDF" gives "pdf". A name
    // without a point falls through to the general type.
    const qsizetype point = fileName.lastIndexOf(u'.');
    const QString extension = point >= 0 ? fileName.mid(point + 1).toLower() : QString();
    if (extension == u"pdf")
        return QStringLiteral("application/pdf");
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    return QStringLiteral("application/octet-stream");
}

QList<RepairOption> options(const QString &list, const RowList &rows, const QString &current,
                            const std::optional<QString> &displayLabel)
{
    QList<RepairOption> out;
    if (list != u"Ordem")
        out.append(RepairOption{});
    for (const Row &row : rows) {
        // Lookup lists name their columns differently, so code and label each take the first key
        // that has text. A row with only `Email` uses it for both.
        const QString code =
            row.firstNonBlank({u"Codigo", u"Code", u"Tipo_Documento", u"Empresa", u"Email", u"Numero"});
        if (code.isEmpty())
            continue;
        const QString label = row.firstNonBlank({u"Descricao", u"Description", u"Nome", u"Email", u"Numero"});
        // A repeated code keeps its first position but takes the later label: A "x", B "y", A "z"
        // gives A "z", B "y". Codes are not empty here, so the leading blank option is never
        // overwritten.
        auto known = std::find_if(out.begin(), out.end(), [&](const RepairOption &o) { return o.code == code; });
        if (known != out.end())
            known->label = label;
        else
            out.append({code, label});
    }
    // Keeps the stored choice selectable when the lookup no longer offers it. The match is exact,
    // so a code that differs in case is added as another option.
    if (!current.isEmpty()
        && std::none_of(out.begin(), out.end(), [&](const RepairOption &o) { return o.code == current; }))
        out.append({current, displayLabel.value_or(current)});
    return out;
}

QList<RepairOption> orderOptions()
{
    QList<RepairOption> out;
    for (int i = 0; i <= 25; ++i)
        out.append({QString::number(i), QString::number(i)});
    return out;
}

} // namespace RepairRecord
