/*
 * Turns a document language into its label, locale and codes by using the enum value as an index
 * into one fixed table. locale() is the base for the locale key and the e-mail code, and the
 * latter goes on through PosLocaleCatalog. The `none` row holds null pointers, which the optional
 * getters return as nullopt.
 */
#include "texts/pos_document_language.h"

namespace {

// The code has a column of its own because it follows no single rule: it matches the country for
// Brazil (BR) but the language for Galician (GL).
struct LanguageRow {
    const char *label;
    const char *language;
    const char *country;
    const char *code;
};

// In declaration order of PosDocumentLanguage::Value.
const LanguageRow _rows[] = {
    {"Nenhuma", nullptr, nullptr, nullptr},     {"Português (Portugal)", "pt", "PT", "PT"},
    {"Português (Brasil)", "pt", "BR", "BR"},   {"Castelhano (Espanha)", "es", "ES", "ES"},
    {"Galego (Espanha)", "gl", "ES", "GL"},     {"Catalão (Espanha)", "ca", "ES", "CA"},
    {"Basco (Espanha)", "eu", "ES", "EU"},      {"Francês (França)", "fr", "FR", "FR"},
    {"Italiano (Itália)", "it", "IT", "IT"},    {"Alemão (Alemanha)", "de", "DE", "DE"},
    {"Inglês (Reino Unido)", "en", "GB", "GB"}, {"Inglês (Estados Unidos)", "en", "US", "GB"},
    {"Italiano (Suíça)", "it", "CH", "IT"},     {"Alemão (Suíça)", "de", "CH", "DE"},
    {"Francês (Suíça)", "fr", "CH", "FR"},      {"Holandês (Países Baixos)", "nl", "NL", "NL"},
    {"Francês (Bélgica)", "fr", "BE", "FR"},    {"Holandês (Bélgica)", "nl", "BE", "NL"},
    {"Irlandês (Irlanda)", "ga", "IE", "GA"},   {"Alemão (Áustria)", "de", "AT", "DE"},
};

} // namespace

QList<PosDocumentLanguage> PosDocumentLanguage::values()
{
    QList<PosDocumentLanguage> out;
    // Relies on consecutive enum values with none first and deAt last; a value added after deAt
    // would be left out.
    for (int i = none; i <= deAt; ++i)
        out.append(Value(i));
    return out;
}

QString PosDocumentLanguage::label() const
{
    return QString::fromUtf8(_rows[_value].label);
}

std::optional<PosLocale> PosDocumentLanguage::locale() const
{
    const LanguageRow &row = _rows[_value];
    if (!row.language)
        return std::nullopt;
    return PosLocale{QString::fromLatin1(row.language), {}, QString::fromLatin1(row.country)};
}

std::optional<QString> PosDocumentLanguage::code() const
{
    const LanguageRow &row = _rows[_value];
    return row.code ? std::optional<QString>(QString::fromLatin1(row.code)) : std::nullopt;
}

std::optional<QString> PosDocumentLanguage::localeKey() const
{
    const auto own = locale();
    if (!own)
        return std::nullopt;
    return own->country.isEmpty() ? own->language : own->language + u'_' + own->country.toUpper();
}

std::optional<QString> PosDocumentLanguage::emailLanguageCode() const
{
    const auto own = locale();
    if (!own)
        return std::nullopt;
    // Resolved first, so that the lookup gets a speech tag of the catalogue: glEs gives gl-ES and
    // then ES, nlNl gives nl-NL and then GB.
    const PosLocaleDefinition definition = PosLocaleCatalog::resolveLocale(*own);
    return PosLocaleCatalog::normalizeLookupLanguageCode(definition.speechTag);
}

QString PosDocumentLanguage::resolveEmailLanguageCode(const QString &fallback) const
{
    // The fallback serves only `none`; it is trimmed but not converted to a lookup code.
    return emailLanguageCode().value_or(fallback.trimmed());
}
