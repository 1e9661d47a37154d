#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QLocale;

// A locale as the language table names it: a language, and a script or a
// country. Kept apart from QLocale, which cannot hold every row (Latin).
struct PosLocale {
    QString language;
    QString script;
    QString country;

    bool operator==(const PosLocale &other) const = default;
    // "pt-PT", "zh-Hans", "la": a tag the platform understands.
    QString tag() const;
    QLocale toQLocale() const;
    static PosLocale fromQLocale(const QLocale &locale);
};

// One row of the fixed table of supported languages.
struct PosSupportedLanguage {
    QString code;
    QString speechTag;
    bool rightToLeft = false;

    PosLocale locale() const;
    // The 72 rows, in table order.
    static const QList<PosSupportedLanguage> &all();
};

// A supported language: its codes, its own name and its locale.
class PosLocaleDefinition {
public:
    QString code;
    QString speechTag;
    PosLocale locale;
    bool rightToLeft = false;
    QStringList aliases;

    // The language's name for itself, with the region in that language.
    // Made on first use: the locale data behind it is slow to read, and
    // start-up needs none of it.
    QString ownName() const;
    // "pt_PT", "zh_Hans", "nb_NO", "en".
    QString localeKey() const;
    // Whether a normalized code names this language through its speech tag,
    // its locale key or an older alias.
    bool accepts(const QString &normalizedCode) const;

    bool operator==(const PosLocaleDefinition &other) const { return code == other.code; }
};

// Resolves every kind of language code the program meets to one of the
// supported languages, falling back to Portuguese of Portugal.
namespace PosLocaleCatalog {

const QList<PosLocaleDefinition> &options();
// All but the eleven bare codes that have a regional twin.
QList<PosLocaleDefinition> visibleOptions();
QList<PosLocale> supportedLocales();
const PosLocaleDefinition &ptPt();

std::optional<PosLocaleDefinition> tryResolve(const QString &code);
PosLocaleDefinition resolve(const QString &code);
std::optional<PosLocaleDefinition> tryResolveLocale(const PosLocale &locale);
std::optional<PosLocaleDefinition> tryResolveLocale(const QLocale &locale);
PosLocaleDefinition resolveLocale(const PosLocale &locale);
PosLocaleDefinition resolveLocale(const QLocale &locale);

// The language of the translation data files: "pt", "en", "pt-BR", "es-419".
QString translationCode(const QString &code);
QString normalizeConfiguredCode(const QString &code);
QString normalizeVisibleConfiguredCode(const QString &code);
QString normalizeSpeechCode(const QString &code);
// The two-letter code the back end expects in lookups and e-mail texts.
QString normalizeLookupLanguageCode(const QString &code);

// Trimmed, "_" as "-", lower case.
QString normalizeLocaleCode(const QString &code);

} // namespace PosLocaleCatalog
