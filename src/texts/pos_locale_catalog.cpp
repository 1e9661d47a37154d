/*
 * Holds the fixed table of supported languages and resolves outside codes and locales to its rows.
 * On first use the table becomes a list of definitions and an index of normalized codes, which
 * stay unchanged from then on. A code is looked up in the index first and then compared with the
 * speech tag, locale key and aliases of the rows; a locale is reduced to codes that take the same
 * path. The resolve functions replace a miss by pt-PT, while the try variants report it.
 */
#include "texts/pos_locale_catalog.h"

#include "support/icu_text.h"

#include <QHash>
#include <QLocale>
#include <array>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// Own names that do not follow from the platform's locale data.
const QHash<QString, QString> &_fixedOwnNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("es"), QStringLiteral("Castellano")},
        {QStringLiteral("es-ES"), QStringLiteral("Castellano (España)")},
        {QStringLiteral("es-419"), QStringLiteral("Español latinoamericano")},
        {QStringLiteral("no"), QStringLiteral("Norsk")},
        {QStringLiteral("se"), QStringLiteral("Davvisámegiella")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文")},
        {QStringLiteral("zh-Hant"), QStringLiteral("繁體中文")},
        {QStringLiteral("la"), QStringLiteral("Latina")},
    };
    return names;
}

// The first letter in title case. Scripts without one stay as they are:
// Georgian's upper case (Mtavruli) is no capital at the start of a name.
QString _capitalized(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A letter outside the basic plane takes two UTF-16 units, which must be converted and skipped
    // together.
    const bool pair = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate();
    const char32_t first = pair ? QChar::surrogateToUcs4(text[0], text[1]) : text[0].unicode();
    return QString::fromUcs4(std::array{QChar::toTitleCase(first)}.data(), 1) + text.mid(pair ? 2 : 1);
}

// The language's name for itself, with the region in the same language.
QString _ownName(const QString &code, const PosLocale &locale)
{
    const auto fixed = _fixedOwnNames().constFind(code);
    if (fixed != _fixedOwnNames().constEnd())
        return *fixed;
    const icu::Locale own(locale.language.toLatin1().constData());
    icu::UnicodeString language;
    own.getDisplayLanguage(own, language);
    QString name = _capitalized(icuText(language));
    if (!locale.country.isEmpty()) {
        // The country is asked for in the bare language, so fr-BE gives "Français (Belgique)".
        const icu::Locale regional(locale.language.toLatin1().constData(), locale.country.toLatin1().constData());
        icu::UnicodeString country;
        regional.getDisplayCountry(own, country);
        name += QStringLiteral(" (") + icuText(country) + u')';
    }
    return name.isEmpty() ? code : name;
}

QStringList _aliases(const QString &code)
{
    // Aliases belong to the regional rows, not to the bare ones, so "en-uk" resolves to en-GB and
    // not to en.
    static const QHash<QString, QStringList> aliases{
        {QStringLiteral("gl-ES"), {QStringLiteral("es-ga")}},
        {QStringLiteral("ca-ES"), {QStringLiteral("es-ca")}},
        {QStringLiteral("en-GB"), {QStringLiteral("en-uk")}},
        {QStringLiteral("nl-NL"), {QStringLiteral("nl-nk")}},
        {QStringLiteral("ga-IE"), {QStringLiteral("ei-ie")}},
        {QStringLiteral("de-AT"), {QStringLiteral("de-au")}},
        {QStringLiteral("es-419"), {QStringLiteral("es-la"), QStringLiteral("es-latam")}},
    };
    return aliases.value(code);
}

struct CatalogData {
    QList<PosLocaleDefinition> options;
    QHash<QString, qsizetype> byCode; // normalized code → index

    CatalogData()
    {
        for (const PosSupportedLanguage &row : PosSupportedLanguage::all()) {
            PosLocaleDefinition definition;
            definition.code = row.code;
            definition.speechTag = row.speechTag;
            definition.locale = row.locale();
            definition.rightToLeft = row.rightToLeft;
            definition.aliases = _aliases(row.code);
            // Inserted before the append, so size() is the index this row is about to get.
            byCode.insert(PosLocaleCatalog::normalizeLocaleCode(row.code), options.size());
            options.append(definition);
        }
    }
};

const CatalogData &_catalog()
{
    static const CatalogData catalog;
    return catalog;
}

const QStringList &_bareWithTwin()
{
    // Must hold the same codes as the keys of the twins in normalizeVisibleConfiguredCode(); a
    // code hidden here but not mapped there would be missing from the visible list when
    // configured.
    static const QStringList codes{"eu", "ca", "nl", "en", "fr", "gl", "de", "ga", "it", "pt", "es"};
    return codes;
}

} // namespace

QString PosLocaleDefinition::ownName() const
{
    // One cache serves all definitions by code, so the copies that the resolvers return share a
    // name already made.
    static QHash<QString, QString> made;
    const auto found = made.constFind(code);
    if (found != made.constEnd())
        return *found;
    return *made.insert(code, _ownName(code, locale));
}

QString PosLocale::tag() const
{
    QString out = language;
    // A script wins over a country: zh with Hant and HK gives "zh-Hant", and the country is left
    // out.
    if (!script.isEmpty())
        out += u'-' + script;
    else if (!country.isEmpty())
        out += u'-' + country;
    return out;
}

QLocale PosLocale::toQLocale() const
{
    QString name = language;
    // QLocale reads names as language, script, territory, so the script has to come before the
    // country.
    if (!script.isEmpty())
        name += u'_' + script;
    if (!country.isEmpty())
        name += u'_' + country;
    return QLocale(name);
}

PosLocale PosLocale::fromQLocale(const QLocale &locale)
{
    PosLocale out;
    out.language = QLocale::languageToCode(locale.language());
    // QLocale usually knows a script even for plain names, so pt_BR gives pt, Latn and BR;
    // tryResolveLocale() copes by trying again without the script.
    if (locale.script() != QLocale::AnyScript)
        out.script = QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        out.country = QLocale::territoryToCode(locale.territory());
    return out;
}

const QList<PosSupportedLanguage> &PosSupportedLanguage::all()
{
    static const QList<PosSupportedLanguage> rows = [] {
        // First the catalogue code, then the speech tag. The order is that of options(), and codes
        // must stay unique after normalizing, since the index holds one row per code.
        const char *table[][2] = {
            {"az", "az-AZ"},    {"sq", "sq-AL"},      {"ar", "ar-SA"},      {"hy", "hy-AM"},    {"eu", "eu-ES"},
            {"eu-ES", "eu-ES"}, {"be", "be-BY"},      {"bs", "bs-BA"},      {"bg", "bg-BG"},    {"ca", "ca-ES"},
            {"ca-ES", "ca-ES"}, {"zh-Hans", "zh-CN"}, {"zh-Hant", "zh-TW"}, {"hr", "hr-HR"},    {"cs", "cs-CZ"},
            {"da", "da-DK"},    {"nl", "nl-NL"},      {"nl-NL", "nl-NL"},   {"nl-BE", "nl-BE"}, {"en", "en-GB"},
            {"en-GB", "en-GB"}, {"en-US", "en-US"},   {"et", "et-EE"},      {"fo", "fo-FO"},    {"fi", "fi-FI"},
            {"fr", "fr-FR"},    {"fr-FR", "fr-FR"},   {"fr-BE", "fr-BE"},   {"fr-CH", "fr-CH"}, {"fy", "fy-NL"},
            {"gl", "gl-ES"},    {"gl-ES", "gl-ES"},   {"ka", "ka-GE"},      {"de", "de-DE"},    {"de-DE", "de-DE"},
            {"de-AT", "de-AT"}, {"de-CH", "de-CH"},   {"el", "el-GR"},      {"hu", "hu-HU"},    {"is", "is-IS"},
            {"ga", "ga-IE"},    {"ga-IE", "ga-IE"},   {"it", "it-IT"},      {"it-IT", "it-IT"}, {"it-CH", "it-CH"},
            {"ja", "ja-JP"},    {"la", "la"},         {"lv", "lv-LV"},      {"lt", "lt-LT"},    {"lb", "lb-LU"},
            {"mk", "mk-MK"},    {"mt", "mt-MT"},      {"no", "nb-NO"},      {"pl", "pl-PL"},    {"pt", "pt-PT"},
            {"pt-PT", "pt-PT"}, {"pt-BR", "pt-BR"},   {"ro", "ro-RO"},      {"rm", "rm-CH"},    {"se", "se-NO"},
            {"ru", "ru-RU"},    {"sr", "sr-RS"},      {"sk", "sk-SK"},      {"sl", "sl-SI"},    {"es", "es-ES"},
            {"es-ES", "es-ES"}, {"es-419", "es-MX"},  {"sv", "sv-SE"},      {"tr", "tr-TR"},    {"uk", "uk-UA"},
            {"cy", "cy-GB"},    {"yi", "yi-IL"},
        };
        QList<PosSupportedLanguage> out;
        for (const auto &row : table) {
            const QString code = QString::fromLatin1(row[0]);
            out.append({code, QString::fromLatin1(row[1]), code == u"ar" || code == u"yi"});
        }
        return out;
    }();
    return rows;
}

PosLocale PosSupportedLanguage::locale() const
{
    // Here and for es-419 the table code does not name the locale: "no" stands for Bokmål, and 419
    // is a region of many countries, for which Mexico is used.
    if (code == u"no")
        return {QStringLiteral("nb"), {}, QStringLiteral("NO")};
    if (code == u"es-419")
        return {QStringLiteral("es"), {}, QStringLiteral("MX")};
    const qsizetype dash = code.indexOf(u'-');
    if (dash < 0)
        return {code, {}, {}};
    const QString language = code.left(dash);
    const QString rest = code.mid(dash + 1);
    // The part after the dash is a script for these two and a country for the rest.
    if (code == u"zh-Hans" || code == u"zh-Hant")
        return {language, rest, {}};
    return {language, {}, rest};
}

QString PosLocaleDefinition::localeKey() const
{
    if (!locale.script.isEmpty())
        return locale.language + u'_' + locale.script;
    if (!locale.country.isEmpty())
        return locale.language + u'_' + locale.country.toUpper();
    return locale.language;
}

// The argument must already be normalized. The row's own code is not tested, because tryResolve()
// has looked it up before: "no" is refused here, while "nb-no" is accepted.
bool PosLocaleDefinition::accepts(const QString &normalizedCode) const
{
    using PosLocaleCatalog::normalizeLocaleCode;
    if (normalizedCode == normalizeLocaleCode(speechTag) || normalizedCode == normalizeLocaleCode(localeKey()))
        return true;
    for (const QString &alias : aliases) {
        if (normalizedCode == normalizeLocaleCode(alias))
            return true;
    }
    return false;
}

namespace PosLocaleCatalog {

// The common form of index keys and comparisons: " pt_BR " becomes "pt-br".
QString normalizeLocaleCode(const QString &code)
{
    QString out = code.trimmed();
    out.replace(u'_', u'-');
    return out.toLower();
}

const QList<PosLocaleDefinition> &options()
{
    return _catalog().options;
}

QList<PosLocaleDefinition> visibleOptions()
{
    QList<PosLocaleDefinition> out;
    for (const PosLocaleDefinition &definition : options()) {
        if (!_bareWithTwin().contains(definition.code))
            out.append(definition);
    }
    return out;
}

QList<PosLocale> supportedLocales()
{
    QList<PosLocale> out;
    for (const PosLocaleDefinition &definition : options()) {
        if (!out.contains(definition.locale))
            out.append(definition.locale);
    }
    return out;
}

const PosLocaleDefinition &ptPt()
{
    // The pt-PT row has to stay in the table: value() gives 0 for a missing key, which would make
    // the first row, az, the fallback.
    return options()[_catalog().byCode.value(QStringLiteral("pt-pt"))];
}

std::optional<PosLocaleDefinition> tryResolve(const QString &code)
{
    const QString normalized = normalizeLocaleCode(code);
    if (normalized.isEmpty())
        return std::nullopt;
    const auto exact = _catalog().byCode.constFind(normalized);
    if (exact != _catalog().byCode.constEnd())
        return options()[*exact];
    // Catches codes that are no row's own, such as "zh-tw" for zh-Hant or "es-mx" for es-419. An
    // unknown region is not cut off here, so "en-au" finds nothing.
    for (const PosLocaleDefinition &definition : options()) {
        if (definition.accepts(normalized))
            return definition;
    }
    return std::nullopt;
}

PosLocaleDefinition resolve(const QString &code)
{
    return tryResolve(code).value_or(ptPt());
}

// Goes from the most precise reading to the least. en, Latn and AU tries "en-Latn", "en-AU" and
// then "en", which matches; zh, Hant and HK stops at "zh-Hant". The language alone comes last, as
// it would otherwise hide a regional row such as pt-BR.
std::optional<PosLocaleDefinition> tryResolveLocale(const PosLocale &locale)
{
    const QString language = locale.language.trimmed();
    const QString script = locale.script.trimmed();
    const QString country = locale.country.trimmed();
    if (!script.isEmpty()) {
        if (auto found = tryResolve(language + u'-' + script))
            return found;
    }
    if (auto found = tryResolve(country.isEmpty() ? language : language + u'-' + country))
        return found;
    return tryResolve(language);
}

std::optional<PosLocaleDefinition> tryResolveLocale(const QLocale &locale)
{
    return tryResolveLocale(PosLocale::fromQLocale(locale));
}

PosLocaleDefinition resolveLocale(const PosLocale &locale)
{
    return tryResolveLocale(locale).value_or(ptPt());
}

PosLocaleDefinition resolveLocale(const QLocale &locale)
{
    return tryResolveLocale(locale).value_or(ptPt());
}

QString translationCode(const QString &code)
{
    const QString resolved = resolve(code).code;
    // These four keep their full code; others lose the region, so en-US gives "en" and fr-CH gives
    // "fr". An unknown code gives "pt".
    if (resolved == u"zh-Hans" || resolved == u"zh-Hant" || resolved == u"pt-BR" || resolved == u"es-419")
        return resolved;
    return resolved.section(u'-', 0, 0);
}

QString normalizeConfiguredCode(const QString &code)
{
    return resolve(code).code;
}

// Moves a bare code to the regional twin that visibleOptions() lists: "EN" resolves to en and
// gives "en-GB", while "pl" has no twin and stays.
QString normalizeVisibleConfiguredCode(const QString &code)
{
    static const QHash<QString, QString> twins{
        {"eu", "eu-ES"}, {"ca", "ca-ES"}, {"nl", "nl-NL"}, {"en", "en-GB"}, {"fr", "fr-FR"}, {"gl", "gl-ES"},
        {"de", "de-DE"}, {"ga", "ga-IE"}, {"it", "it-IT"}, {"pt", "pt-PT"}, {"es", "es-ES"},
    };
    const QString configured = normalizeConfiguredCode(code);
    return twins.value(configured, configured);
}

QString normalizeSpeechCode(const QString &code)
{
    return resolve(code).speechTag;
}

QString normalizeLookupLanguageCode(const QString &code)
{
    QString compact;
    for (QChar c : code.trimmed()) {
        if (c != u'-' && c != u'_' && !c.isSpace())
            compact += c;
    }
    compact = compact.toUpper();
    // Tested before the catalogue, which knows neither "BR" nor the joined "PTBR" and would lead
    // to PT.
    if (compact == u"BR" || compact == u"PTBR")
        return QStringLiteral("BR");
    // Short and joined forms that map straight to ES; "ESG" or "ESES" would find no row below.
    static const QStringList spanish{"ES",   "ESES",  "ESG",  "ESC",  "ESEK", "ESGA",
                                     "ESCA", "ES419", "GLES", "CAES", "EUES"};
    if (spanish.contains(compact))
        return QStringLiteral("ES");
    const auto definition = tryResolve(code);
    // An unknown code gives PT, unlike a supported language with no case below, which gives GB:
    // "xx" ends here, "pl" at the last line.
    if (!definition)
        return QStringLiteral("PT");
    if (definition->code == u"pt-BR")
        return QStringLiteral("BR");
    // Works on the resolved row, so regions fall together: fr-CH gives FR. A bare "gl" reaches ES
    // here, since only its joined form is listed above.
    const QString language = definition->code.section(u'-', 0, 0).toLower();
    if (language == u"pt")
        return QStringLiteral("PT");
    if (language == u"es" || language == u"gl" || language == u"ca" || language == u"eu")
        return QStringLiteral("ES");
    if (language == u"fr")
        return QStringLiteral("FR");
    if (language == u"it")
        return QStringLiteral("IT");
    if (language == u"de")
        return QStringLiteral("DE");
    return QStringLiteral("GB");
}

} // namespace PosLocaleCatalog
