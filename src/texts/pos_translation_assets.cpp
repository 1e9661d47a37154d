/*
 * Keeps the shipped texts in one process-wide set of maps and answers lookups by language, section
 * and key. Loading parses three JSON documents in turn, each into local maps that replace the
 * shared ones only when that document has been read through. Lookups first bring the language code
 * into its catalogue form, and several fall back from a regional language to its bare one. Before
 * loading, and after clear, they find nothing. The shared state has no lock, so loading must not
 * overlap with lookups on another thread.
 */
#include "texts/pos_translation_assets.h"

#include "support/format_exception.h"
#include "support/json_support.h"
#include "texts/pos_locale_catalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Section = QHash<QString, QString>;
using Catalogue = QHash<QString, Section>;

struct AssetState {
    // Language, then section, then key.
    QHash<QString, Catalogue> translations;
    // The same texts as one flat list per language, so that texts() need not walk the nested maps.
    QHash<QString, QStringList> textsByLanguage;
    QHash<QString, QHash<QString, QString>> languageNames;
    // Serves exact lookups; the list below holds the same pairs for callers that must try them in
    // order.
    QHash<QString, QString> messageKeys;
    QList<std::pair<QString, QString>> orderedMessageKeys; // as the file lists them
};

// Created on first use, so it does not depend on the order in which static objects are
// initialised.
AssetState &_state()
{
    static AssetState state;
    return state;
}

// Valid JSON may still have an array at its root, which is refused here with the file's name in
// the message.
QJsonObject _object(const QByteArray &json, const QString &name)
{
    const QJsonDocument document = JsonSupport::parse(json, name);
    if (!document.isObject())
        throw FormatException(name + QStringLiteral(": not an object"));
    return document.object();
}

QJsonObject _level(const QJsonValue &value, const QString &name)
{
    if (!value.isObject())
        throw FormatException(name + QStringLiteral(": a level is not an object"));
    return value.toObject();
}

// Values are kept in their text form; `null` stands for a JSON null.
QString _text(const QJsonValue &value, const QString &null)
{
    return JsonSupport::text(value).value_or(null);
}

QString _catalogueLanguage(const QString &code)
{
    return PosLocaleCatalog::translationCode(code);
}

// "es-419" gives "es"; a code without a hyphen comes back whole.
QString _bareLanguage(const QString &language)
{
    return language.section(u'-', 0, 0);
}

} // namespace

QCoro::Task<> PosTranslationAssets::load()
{
    // The three files are read before any is parsed, so a failed read leaves the stored maps
    // untouched. Nothing is awaited here; co_return is what makes the function a coroutine.
    const QByteArray translations = JsonSupport::readFile(QStringLiteral(":/assets/pos_translations.json"));
    const QByteArray names = JsonSupport::readFile(QStringLiteral(":/assets/pos_language_names.json"));
    const QByteArray keys = JsonSupport::readFile(QStringLiteral(":/assets/pos_message_keys.json"));
    loadFromJson(translations, names, keys);
    co_return;
}

// Each document is stored before the next is parsed. If the language names are malformed, the new
// translations are already in place while the former names and message keys remain.
void PosTranslationAssets::loadFromJson(const QByteArray &translations, const QByteArray &languageNames,
                                        const QByteArray &messageKeys)
{
    const QString translationsName = QStringLiteral("pos_translations.json");
    QHash<QString, Catalogue> catalogues;
    QHash<QString, QStringList> texts;
    const QJsonObject root = _object(translations, translationsName);
    for (auto language = root.begin(); language != root.end(); ++language) {
        Catalogue catalogue;
        QStringList all;
        const QJsonObject sections = _level(*language, translationsName);
        for (auto section = sections.begin(); section != sections.end(); ++section) {
            Section entries;
            const QJsonObject keys = _level(*section, translationsName);
            for (auto key = keys.begin(); key != keys.end(); ++key) {
                const QString value = _text(*key, QStringLiteral(""));
                // The key is stored whatever its value was, so text() finds it here and does not
                // go on to the bare language.
                entries.insert(key.key(), value);
                all.append(value);
            }
            catalogue.insert(section.key(), entries);
        }
        catalogues.insert(language.key(), catalogue);
        texts.insert(language.key(), all);
    }
    _state().translations = std::move(catalogues);
    _state().textsByLanguage = std::move(texts);

    const QString namesName = QStringLiteral("pos_language_names.json");
    QHash<QString, QHash<QString, QString>> names;
    const QJsonObject namesRoot = _object(languageNames, namesName);
    for (auto language = namesRoot.begin(); language != namesRoot.end(); ++language) {
        QHash<QString, QString> entries;
        // Codes are stored as the file writes them, but languageName searches by the normalised
        // code, so the file has to use that form.
        const QJsonObject codes = _level(*language, namesName);
        for (auto code = codes.begin(); code != codes.end(); ++code)
            entries.insert(code.key(), _text(*code, QStringLiteral("")));
        names.insert(language.key(), entries);
    }
    _state().languageNames = std::move(names);

    QHash<QString, QString> keys;
    QList<std::pair<QString, QString>> ordered;
    const QJsonObject keysRoot = _object(messageKeys, QStringLiteral("pos_message_keys.json"));
    // Templates are tried in the file's order, which QJsonObject does not keep.
    for (const QString &message : JsonSupport::objectKeysInOrder(messageKeys)) {
        // A JSON null gives the key "null" here, so messageKey still reports the message as known.
        const QString key = _text(keysRoot.value(message), QStringLiteral("null"));
        keys.insert(message, key);
        ordered.append({message, key});
    }
    _state().messageKeys = std::move(keys);
    _state().orderedMessageKeys = std::move(ordered);
}

void PosTranslationAssets::clear()
{
    // One assignment resets the maps and the ordered list together, so they cannot disagree.
    _state() = AssetState();
}

// Falls back key by key: for "pt-BR" a key missing there is looked up in "pt", so a regional
// catalogue needs only the texts that differ. It does not turn to English; callers choose that
// step themselves.
std::optional<QString> PosTranslationAssets::text(const QString &language, const QString &section, const QString &key)
{
    const QString code = _catalogueLanguage(language);
    const auto &translations = _state().translations;
    const auto own = translations.constFind(code);
    if (own != translations.constEnd() && own->contains(section) && own->value(section).contains(key))
        return own->value(section).value(key);
    // For a code without a region this repeats the first lookup and finds nothing new.
    const auto bare = translations.constFind(_bareLanguage(code));
    if (bare != translations.constEnd() && bare->contains(section)) {
        // QHash's const operator[] returns by value; the const reference keeps that copy alive
        // while the iterator below points into it.
        const Section &entries = (*bare)[section];
        const auto entry = entries.constFind(key);
        if (entry != entries.constEnd())
            return *entry;
    }
    return std::nullopt;
}

// Does not fall back to the bare language: a regional code without a catalogue of its own gives an
// empty list.
QStringList PosTranslationAssets::texts(const QString &language)
{
    return _state().textsByLanguage.value(_catalogueLanguage(language));
}

std::optional<QString> PosTranslationAssets::languageName(const QString &interfaceLanguage, const QString &languageCode)
{
    const QString language = _catalogueLanguage(interfaceLanguage);
    const QString code = PosLocaleCatalog::normalizeConfiguredCode(languageCode);
    const auto &names = _state().languageNames;
    // For the interface language "pt-BR" the tables tried are "pt-BR", "pt" and "en". The fallback
    // is per code, so a name missing from one table can come from the next.
    for (const QString &candidate : {language, _bareLanguage(language), QStringLiteral("en")}) {
        const auto table = names.constFind(candidate);
        if (table != names.constEnd() && table->contains(code))
            return table->value(code);
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> PosTranslationAssets::messageKeys()
{
    return _state().orderedMessageKeys;
}

// Exact matches only; fitting a text to a message with placeholders is left to the caller.
std::optional<QString> PosTranslationAssets::messageKey(const QString &message)
{
    const auto &keys = _state().messageKeys;
    const auto found = keys.constFind(message);
    if (found == keys.constEnd())
        return std::nullopt;
    return *found;
}
