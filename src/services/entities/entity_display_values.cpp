/*
 * Turns an entity row into what the display controls show: trimmed values, joined address and
 * locality texts, a flag image path and status icons with their texts. Key lists held in static
 * tables say which columns feed a value and in which order they are tried. The copying getters and
 * the view getters both work from those columns, the views pointing into the row instead of
 * building strings. Status icons combine parsed flag columns with the texts chosen for the
 * interface language, matched by position. Apart from tables built on first use, no state is kept
 * between calls.
 */
#include "services/entities/entity_display_values.h"

#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"

#include <QHash>
#include <QSet>

namespace {

const QString _statusFolder = QStringLiteral(":/assets/entity_status/");

// The status texts, in order: open, no open, unpaid, no unpaid, overdue,
// band title, "under 30 days", "days". The first column is the source.
const QHash<QString, QStringList> &_builtInStatusTexts()
{
    // Keys are lower case because statusTexts lowers the language before looking it up. Each list
    // needs all eight texts in the same order: statusIcons indexes them 0 to 7, so a missing or
    // moved entry would mislabel an icon or read past the end.
    static const QHash<QString, QStringList> table{
        {QStringLiteral("pt"),
         {QStringLiteral("Documentos em aberto"), QStringLiteral("Sem documentos em aberto"),
          QStringLiteral("Documentos em dívida"), QStringLiteral("Sem documentos em dívida"),
          QStringLiteral("Documentos vencidos"), QStringLiteral("Faixa de tempo sem faturação"),
          QStringLiteral("menos de 30 dias"), QStringLiteral("dias")}},
        {QStringLiteral("en"),
         {QStringLiteral("Open documents"), QStringLiteral("No open documents"),
          QStringLiteral("Outstanding documents"), QStringLiteral("No outstanding documents"),
          QStringLiteral("Overdue documents"), QStringLiteral("Time since last invoicing band"),
          QStringLiteral("under 30 days"), QStringLiteral("days")}},
        {QStringLiteral("es"),
         {QStringLiteral("Documentos abiertos"), QStringLiteral("Sin documentos abiertos"),
          QStringLiteral("Documentos pendientes de pago"), QStringLiteral("Sin documentos pendientes de pago"),
          QStringLiteral("Documentos vencidos"), QStringLiteral("Intervalo sin facturación"),
          QStringLiteral("menos de 30 días"), QStringLiteral("días")}},
        {QStringLiteral("fr"),
         {QStringLiteral("Documents ouverts"), QStringLiteral("Aucun document ouvert"),
          QStringLiteral("Documents impayés"), QStringLiteral("Aucun document impayé"),
          QStringLiteral("Documents échus"), QStringLiteral("Tranche de temps sans facturation"),
          QStringLiteral("moins de 30 jours"), QStringLiteral("jours")}},
        {QStringLiteral("de"),
         {QStringLiteral("Offene Dokumente"), QStringLiteral("Keine offenen Dokumente"),
          QStringLiteral("Unbezahlte Dokumente"), QStringLiteral("Keine unbezahlten Dokumente"),
          QStringLiteral("Überfällige Dokumente"), QStringLiteral("Zeitraum seit letzter Rechnungsstellung"),
          QStringLiteral("unter 30 Tagen"), QStringLiteral("Tage")}},
        {QStringLiteral("it"),
         {QStringLiteral("Documenti aperti"), QStringLiteral("Nessun documento aperto"),
          QStringLiteral("Documenti non pagati"), QStringLiteral("Nessun documento non pagato"),
          QStringLiteral("Documenti scaduti"), QStringLiteral("Fascia di tempo senza fatturazione"),
          QStringLiteral("meno di 30 giorni"), QStringLiteral("giorni")}},
        {QStringLiteral("nl"),
         {QStringLiteral("Open documenten"), QStringLiteral("Geen open documenten"),
          QStringLiteral("Onbetaalde documenten"), QStringLiteral("Geen onbetaalde documenten"),
          QStringLiteral("Vervallen documenten"), QStringLiteral("Periode sinds laatste facturering"),
          QStringLiteral("minder dan 30 dagen"), QStringLiteral("dagen")}},
    };
    return table;
}

const QSet<QString> &_flagSet()
{
    // Both iterators belong to one list, since flagCodes returns a reference to its single static;
    // a flagCodes that returned by value would pair iterators of two different lists here.
    static const QSet<QString> set(EntityDisplayValues::flagCodes().cbegin(), EntityDisplayValues::flagCodes().cend());
    return set;
}

} // namespace

namespace EntityDisplayValues {

// Tests the text built so far, not the position, so empty leading parts leave no stray separator:
// "", "A", "", "B" with "-" gives "A-B". Parts are not trimmed, so one holding just a space counts
// as text.
QString joinNonEmpty(std::initializer_list<QString> parts, QStringView separator)
{
    QString joined;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += separator;
        joined += part;
    }
    return joined;
}

QString value(const Row &row, std::initializer_list<QStringView> keys)
{
    return row.firstNonBlank(keys);
}

namespace {

// Shared by both valueView overloads, whose key containers differ in type. A value of spaces trims
// to nothing and the next key is tried; when no key has text, the result is a null view.
template<typename Keys> QStringView _valueView(const Row &row, const Keys &keys)
{
    for (QStringView key : keys) {
        const QStringView value = row.view(key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

QStringView valueView(const Row &row, std::initializer_list<QStringView> keys)
{
    return _valueView(row, keys);
}

QStringView valueView(const Row &row, const QStringList &keys)
{
    return _valueView(row, keys);
}

const QStringList &codeNames()
{
    static const QStringList names{QStringLiteral("Codigo"), QStringLiteral("Entidade")};
    return names;
}

const QStringList &nameNames()
{
    static const QStringList names{QStringLiteral("Descricao"), QStringLiteral("Nome")};
    return names;
}

const QStringList &taxNumberNames()
{
    static const QStringList names{QStringLiteral("Contribuinte")};
    return names;
}

// The outer list is the order of output, each inner list the alternatives for one part. With
// "Morada1" blank, "Morada" holding "Rua X" and "Numero" holding "5", the line reads "Rua X, 5";
// "Endereco" is not reached.
const QList<QStringList> &addressLineNames()
{
    static const QList<QStringList> parts{
        {QStringLiteral("Morada1"), QStringLiteral("Morada"), QStringLiteral("Endereco")},
        {QStringLiteral("Numero")},
        {QStringLiteral("Morada2")}};
    return parts;
}

const QList<QStringList> &localityNames()
{
    static const QList<QStringList> parts{
        {QStringLiteral("Codigo_Postal")},
        {QStringLiteral("Localidade"), QStringLiteral("Descricao_Postal"), QStringLiteral("Municipio_Descricao")}};
    return parts;
}

QString code(const Row &row)
{
    return row.firstNonBlank(codeNames());
}

QStringView codeView(const Row &row)
{
    return valueView(row, codeNames());
}

QString name(const Row &row)
{
    return row.firstNonBlank(nameNames());
}

QStringView nameView(const Row &row)
{
    return valueView(row, nameNames());
}

std::optional<EntityColor> color(const Row &row)
{
    return EntityColors::fromCode(value(row, {u"Cor"}));
}

namespace {

// Writes the parts that are not empty onto the end of a text, the
// separator between them.
class Joined {
public:
    // Remembers where the text ended before the first part, so what the caller already wrote gets
    // no separator after it. With "A: " in the text the start is 3; adding "X" and then "Y" with
    // ", " gives "A: X, Y". The text is held by reference and the separator as a view, so both
    // must outlive this object.
    Joined(QString &out, QStringView separator) : _out(out), _start(out.size()), _separator(separator) { }
    void add(QStringView part)
    {
        if (part.isEmpty())
            return;
        if (_out.size() > _start)
            _out += _separator;
        _out += part;
    }

private:
    QString &_out;
    qsizetype _start;
    QStringView _separator;
};

void _appendParts(const Row &row, const QList<QStringList> &parts, QStringView separator, QString &out)
{
    Joined joined(out, separator);
    for (const QStringList &part : parts)
        joined.add(valueView(row, part));
}

} // namespace

void appendAddressLine(const Row &row, QString &out)
{
    _appendParts(row, addressLineNames(), u", ", out);
}

void appendLocality(const Row &row, QString &out)
{
    _appendParts(row, localityNames(), u" ", out);
}

QString addressLine(const Row &row)
{
    QString out;
    appendAddressLine(row, out);
    return out;
}

QString locality(const Row &row)
{
    QString out;
    appendLocality(row, out);
    return out;
}

// Upper case is what flagAsset needs, as it matches codes exactly; "pt" in the row becomes "PT".
QString countryCode(const Row &row)
{
    return value(row, {u"Pais"}).toUpper();
}

// Falls back to the code as the row spells it, not upper-cased as countryCode gives it.
QString countryName(const Row &row)
{
    return value(row, {u"Pais_Descricao", u"Pais"});
}

QString taxNumber(const Row &row)
{
    // The key is written out here, while taxNumberView reads taxNumberNames; a name added to one
    // has to be added to the other for both to agree.
    return value(row, {u"Contribuinte"});
}

QStringView taxNumberView(const Row &row)
{
    return valueView(row, taxNumberNames());
}

const QStringList &flagCodes()
{
    // The compiler joins these pieces into one string before the split, so each piece but the last
    // must end with a space; without it "BW" and "BY" would fuse into a single entry "BWBY".
    static const QStringList codes =
        QStringLiteral(
            "AD AE AF AG AI AL AM AN AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BR BS BT BV BW "
            "BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CS CU CV CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI "
            "FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN "
            "IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME "
            "MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF "
            "PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR ST SV SY "
            "SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA "
            "ZM ZW")
            .split(u' ');
    return codes;
}

QString flagAsset(const QString &countryCode)
{
    // The lookup comes before the path is built, so an unlisted code gives an empty text and not a
    // path to an image that may not exist.
    if (!_flagSet().contains(countryCode))
        return {};
    return QStringLiteral(":/assets/entity_flags/") + countryCode + QStringLiteral(".png");
}

// Unknown is kept apart from false because statusIcons draws an icon for false too; a blank or "2"
// must yield no icon at all.
std::optional<bool> statusFlag(const QString &text)
{
    const QString flag = text.trimmed().toLower();
    if (flag == u"1" || flag == u"true")
        return true;
    if (flag == u"0" || flag == u"false")
        return false;
    return std::nullopt;
}

QStringList statusTexts()
{
    // Lookup on a const QHash returns a copy, which this reference keeps alive to the end of the
    // function.
    const QStringList &source = _builtInStatusTexts()[QStringLiteral("pt")];
    // The first text stands for all eight: this one check sends the whole list either to the
    // catalogue or to the built-in table.
    if (BvTranslations::contains(source.first())) {
        QStringList translated;
        for (const QString &text : source)
            translated.append(FervText::tr(text));
        return translated;
    }
    // The match is on the whole text, so a value such as "pt-br" would not find "pt" and would get
    // English.
    const QString language = PosLocaleController::effectiveDefinition().locale.language.toLower();
    const auto found = _builtInStatusTexts().constFind(language);
    return found != _builtInStatusTexts().cend() ? *found : _builtInStatusTexts()[QStringLiteral("en")];
}

QList<StatusIcon> statusIcons(const Row &row)
{
    const std::optional<bool> open = statusFlag(row.value(u"Documento_Aberto"));
    const std::optional<bool> unpaid = statusFlag(row.value(u"Documento_Fechado"));
    const std::optional<bool> overdue = statusFlag(row.value(u"Documento_Divida"));
    const QString band = row.value(u"Dias").trimmed();
    // Compared as text, so "45" or "030" draws no band icon. The band also becomes part of the
    // image name below, and this list limits which names can arise.
    const bool knownBand = band == u"0" || band == u"30" || band == u"60" || band == u"90" || band == u"120";
    // Mirrors the three conditions below, so a row with nothing to show returns before the texts
    // are looked up. A new kind of icon needs its condition here as well.
    if (!open && !(unpaid && overdue) && !knownBand)
        return {};

    const QStringList texts = statusTexts();
    QList<StatusIcon> icons;
    if (open) {
        icons.append(*open ? StatusIcon{_statusFolder + QStringLiteral("pic.png"), texts[0]}
                           : StatusIcon{_statusFolder + QStringLiteral("marc_green.png"), texts[1]});
    }
    // Both flags must be known, even though a false `unpaid` settles the icon by itself. Unpaid 0
    // gives texts[3] whatever `overdue` says; 1 with overdue 1 gives texts[4]; 1 with overdue 0
    // gives texts[2].
    if (unpaid && overdue) {
        if (!*unpaid)
            icons.append({_statusFolder + QStringLiteral("marc_blue.png"), texts[3]});
        else if (*overdue)
            icons.append({_statusFolder + QStringLiteral("x.gif"), texts[4]});
        else
            icons.append({_statusFolder + QStringLiteral("marc.png"), texts[2]});
    }
    // Band "0" has its own wording, "under 30 days", where the others put the number before the
    // unit: in English "60" reads "Time since last invoicing band: 60 days".
    if (band == u"0")
        icons.append({_statusFolder + QStringLiteral("0.png"), texts[5] + QStringLiteral(": ") + texts[6]});
    else if (knownBand)
        icons.append(
            {_statusFolder + band + QStringLiteral(".png"), texts[5] + QStringLiteral(": ") + band + u' ' + texts[7]});
    return icons;
}

} // namespace EntityDisplayValues
