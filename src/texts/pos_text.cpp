/*
 * Turns a key, a Portuguese text or an error into a text in the language a PosText was made for.
 * The built-in tables are parsed from resource JSON on first use and then shared, unchanged, by
 * the lookups that follow. ui, config, value and literal each prepare a Portuguese source, the
 * language's own lookup and a last resort, and _keyedText decides which of them answers. message
 * reduces an error text to one of those lookups. The shipped data comes from PosTranslationAssets,
 * so until that is loaded the answers rest on the catalogue and the built-in tables.
 */
#include "texts/pos_text.h"

#include "support/format_exception.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_translation_assets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

using Table = QHash<QString, QString>;
using Family = PosTextTables::Family;

namespace {

// One family of built-in tables: tag → table name → rows, each derived
// table a copy of its base with some rows replaced.
struct FamilyTables {
    // Tags lead to a table name, not to rows, so two tags can share one table.
    QHash<QString, QString> tagToTable;
    QStringList tags;
    // In load order: a base stands before the tables built on it.
    QStringList tableNames;
    QHash<QString, Table> tables;
    // The rows as a table's own data gives them, before merging. For a table without a base that
    // is the whole table; for a derived one it can include keys the merge left out because the
    // base lacks them.
    QHash<QString, Table> replaced;
};

struct CatalogueTables {
    FamilyTables ui;
    FamilyTables config;
    FamilyTables strings;
    QHash<QString, Table> localeLabels;
};

// A resource that cannot be opened or parsed gives an empty object, so the tables made from it are
// merely empty and nothing is thrown.
QJsonObject _readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A value that is not a JSON string becomes an empty text but keeps its key, so _row still finds
// it.
Table _table(const QJsonObject &object)
{
    Table out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), it->toString());
    return out;
}

// Loads tables in passes, each taking the names whose base is already there. With "child" based on
// "parent", the first pass meets "child", skips it and loads "parent"; the second copies "parent"
// and lays the rows of "child" over it.
FamilyTables _family(const QJsonObject &layout, const std::function<Table(const QString &)> &rowsOf)
{
    FamilyTables family;
    const QJsonObject tags = layout.value(QStringLiteral("tags")).toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        // The tag is kept even if the table it names is never loaded; _tableOf then answers
        // nullptr for it.
        family.tagToTable.insert(it.key(), it->toString());
        family.tags.append(it.key());
    }
    // Bases come before the tables derived from them.
    const QJsonObject bases = layout.value(QStringLiteral("bases")).toObject();
    QStringList pending = bases.keys();
    while (!pending.isEmpty()) {
        const qsizetype before = pending.size();
        // Walks a copy, because the body removes names from pending.
        for (const QString &name : QStringList(pending)) {
            const QString base = bases.value(name).toString();
            // An empty base marks a root table, which can be loaded at once; a derived one waits
            // for a later pass.
            if (!base.isEmpty() && !family.tables.contains(base))
                continue;
            const Table rows = rowsOf(name);
            // A copy, so replacing rows here leaves the base as it is for other tables derived
            // from it.
            Table table = base.isEmpty() ? rows : family.tables.value(base);
            if (!base.isEmpty()) {
                // A derived table never adds a key of its own.
                for (auto row = rows.begin(); row != rows.end(); ++row) {
                    if (table.contains(row.key()))
                        table.insert(row.key(), row.value());
                }
            }
            family.tables.insert(name, table);
            family.replaced.insert(name, rows);
            family.tableNames.append(name);
            pending.removeAll(name);
        }
        // Names that wait on each other in a circle end here too. Without this stop the loop would
        // never finish; the names left over get no table.
        if (pending.size() == before)
            break; // a base that does not exist
    }
    return family;
}

// The static is initialised once, on the first call, even when threads race for it. Nothing
// changes it afterwards, so references and pointers into it stay good until the program ends.
const CatalogueTables &_tables()
{
    static const CatalogueTables tables = [] {
        CatalogueTables out;
        const QString folder = QStringLiteral(":/assets/pos_tables/");
        const QJsonObject layout = _readObject(folder + QStringLiteral("tables.json"));
        // These two families keep one resource per table, so the ui table "pt" is read from
        // "ui.pt.json". The strings family keeps its tables together in one file, one object per
        // table name.
        for (const auto &[name, target] :
             {std::pair{QStringLiteral("ui"), &out.ui}, std::pair{QStringLiteral("config"), &out.config}}) {
            *target = _family(layout.value(name).toObject(), [&, prefix = folder + name](const QString &table) {
                return _table(_readObject(prefix + u'.' + table + QStringLiteral(".json")));
            });
        }
        const QJsonObject strings = _readObject(folder + QStringLiteral("strings.json"));
        out.strings = _family(layout.value(QStringLiteral("strings")).toObject(),
                              [&](const QString &table) { return _table(strings.value(table).toObject()); });
        const QJsonObject labels = _readObject(folder + QStringLiteral("locale_labels.json"));
        for (auto it = labels.begin(); it != labels.end(); ++it)
            out.localeLabels.insert(it.key(), _table(it->toObject()));
        return out;
    }();
    return tables;
}

// strings leaves the switch by its break, so that the function ends in a return for whatever value
// comes in.
const FamilyTables &_familyOf(Family family)
{
    switch (family) {
    case Family::ui:
        return _tables().ui;
    case Family::config:
        return _tables().config;
    case Family::strings:
        break;
    }
    return _tables().strings;
}

// Gives nullptr both for an unknown tag and for a tag whose table was not loaded. The result
// points into the shared tables, so callers must not free it.
const Table *_tableOf(const FamilyTables &family, const QString &tag)
{
    const auto name = family.tagToTable.constFind(tag);
    if (name == family.tagToTable.constEnd())
        return nullptr;
    const auto table = family.tables.constFind(*name);
    return table == family.tables.constEnd() ? nullptr : &*table;
}

// The language table of a catalogue language: its own tag ("pt_BR"), else
// its bare language.
const Table *_languageTable(const FamilyTables &family, const QString &language)
{
    QString tag = language;
    // Language codes are written with a hyphen and table tags with an underscore: "es-419" is
    // tried as "es_419" and then as "es".
    tag.replace(u'-', u'_');
    if (const Table *table = _tableOf(family, tag))
        return table;
    // Split from the unconverted code, which still has its hyphen.
    return _tableOf(family, language.section(u'-', 0, 0));
}

// Accepts a null table, so lookup chains can pass on the result of _tableOf unchecked. A row with
// an empty text still counts as found.
std::optional<QString> _row(const Table *table, const QString &key)
{
    if (!table)
        return std::nullopt;
    const auto row = table->constFind(key);
    return row == table->constEnd() ? std::nullopt : std::optional<QString>(*row);
}

// The first source, in order, that has a text; later sources are not asked.
template<typename... Sources> std::optional<QString> _firstFound(Sources... sources)
{
    // The fold over the comma operator runs left to right, and the conditional calls a source only
    // while found is empty. It tests the optional, not the text in it, so an empty text also ends
    // the search.
    std::optional<QString> found;
    ((found = found ? found : sources()), ...);
    return found;
}

// The fallback is an argument of its own, ahead of the pack, and guarantees a result when no
// source has one.
template<typename... Sources> QString _firstOf(const QString &fallback, Sources... sources)
{
    return _firstFound(sources...).value_or(fallback);
}

// The language's own text of a key: the shipped data's, else its table's row.
std::optional<QString> _ownText(const QString &language, const QString &section, const Table *own, const QString &key)
{
    return _firstFound([&] { return PosTranslationAssets::text(language, section, key); },
                       [&] { return _row(own, key); });
}

// A keyed text in `language`, from the Portuguese source the catalogue
// knows it by (if any), the language's own keyed texts and the rest. The
// catalogue's translation wins where that language's own catalogue holds
// the text; where it holds only the English one, the language's own keyed
// text comes first, and the English one only when there is none.
template<typename Own, typename Rest>
QString _keyedText(const std::optional<QString> &source, const QString &language, const TextValues &values, Own own,
                   Rest rest)
{
    // With no source, or one the catalogue lacks, both catalogue steps are skipped and only own
    // and rest are asked.
    const bool known = source && BvTranslations::contains(*source);
    if (known && BvTranslations::containsIn(*source, language))
        return BvTranslations::translate(*source, language, values);
    // own and rest are callables, so their lookups run only if the steps before them gave nothing.
    if (const std::optional<QString> text = own())
        return BvTranslations::fillPlaceholders(*text, values);
    if (known)
        return BvTranslations::translate(*source, language, values);
    return BvTranslations::fillPlaceholders(rest(), values);
}

// Takes the innermost braces with at least one character between them: "{code}" captures "code",
// while "{}" is left as ordinary text.
const QRegularExpression &_placeholder()
{
    static const QRegularExpression pattern(QStringLiteral("\\{([^{}]+)\\}"));
    return pattern;
}

// A text with "{name}" parts as a whole-text pattern, each part a capture.
QRegularExpression _templatePattern(const QString &text, QStringList *names = nullptr)
{
    QString pattern;
    qsizetype at = 0;
    auto it = _placeholder().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // The literal stretch is escaped so that dots, brackets and question marks in a message
        // match only themselves.
        pattern += QRegularExpression::escape(text.mid(at, match.capturedStart() - at)) + QStringLiteral("(.*?)");
        if (names)
            names->append(match.captured(1));
        at = match.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(at));
    // Anchoring makes the lazy captures stretch until the whole text is used up; unanchored, a
    // capture at the end would match nothing. The dot takes in line breaks, so a value may span
    // several lines.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

namespace PosTextTables {

// Hands out a copy, so callers cannot alter the shared table, and tells an unknown tag (nothing)
// from an empty table.
std::optional<Table> table(Family family, const QString &tag)
{
    const Table *found = _tableOf(_familyOf(family), tag);
    return found ? std::optional<Table>(*found) : std::nullopt;
}

QStringList tags(Family family)
{
    return _familyOf(family).tags;
}

QStringList tableNames(Family family)
{
    return _familyOf(family).tableNames;
}

// An unknown table name gives an empty result, just like a table without rows of its own.
Table replacedRows(Family family, const QString &tableName)
{
    return _familyOf(family).replaced.value(tableName);
}

QHash<QString, Table> localeLabels()
{
    return _tables().localeLabels;
}

} // namespace PosTextTables

PosText::PosText(PosLocale locale, std::optional<QString> configuredCode)
    : _locale(std::move(locale)), _configuredCode(std::move(configuredCode))
{ }

PosText PosText::of()
{
    return PosText(PosLocaleController::effectiveDefinition().locale, PosLocaleController::configuredCode());
}

// Differs from of() only in the locale. Since translationCode prefers the configured code, the two
// give the same translation language whenever one is set.
PosText PosText::current()
{
    return PosText(PosLocaleController::deviceLocale(), PosLocaleController::configuredCode());
}

// The code of the resolved definition is stored as the configured one, so later lookups go by it
// and not by the argument as written.
PosText PosText::fromCode(const QString &code)
{
    const PosLocaleDefinition definition = PosLocaleCatalog::resolve(code);
    return PosText(definition.locale, definition.code);
}

QString PosText::translationCode() const
{
    // A blank configured code counts as not set, and the locale decides.
    if (_configuredCode && !_configuredCode->trimmed().isEmpty())
        return PosLocaleCatalog::translationCode(*_configuredCode);
    // The one resolver of locales: "en_AU" is English, not an unknown code.
    return PosLocaleCatalog::translationCode(PosLocaleCatalog::resolveLocale(_locale).code);
}

// Uses the strings family, whose Portuguese source is the "pt_PT" table. Unlike ui and config it
// has no English last resort of its own: the Portuguese text is returned, and the key only when
// that is missing too.
QString PosText::value(const QString &key) const
{
    const QString language = translationCode();
    const FamilyTables &strings = _tables().strings;
    const Table *portuguese = _tableOf(strings, QStringLiteral("pt_PT"));
    const Table *own = _languageTable(strings, language);
    const auto source = _row(portuguese, key);
    // Placeholders stay as written: no values.
    return _keyedText(
        source, language, {}, [&] { return _ownText(language, QStringLiteral("login"), own, key); },
        [&] { return source.value_or(key); });
}

// The Portuguese texts, or else the English row, give the source the catalogue is searched by. The
// language's own table serves where the catalogue lacks that language, and English, then
// Portuguese, where the language has nothing itself.
QString PosText::ui(const QString &key, const TextValues &values) const
{
    const QString language = translationCode();
    const FamilyTables &family = _tables().ui;
    const Table *portuguese = _tableOf(family, QStringLiteral("pt"));
    const Table *english = _tableOf(family, QStringLiteral("en"));
    const QString section = QStringLiteral("ui");
    std::optional<QString> source;
    // For this key the catalogue is searched by a fixed text, whatever the data holds; the later
    // lookups still go by the key.
    if (key == u"state")
        source = QStringLiteral("Estado / Província");
    else
        source = _firstFound([&] { return PosTranslationAssets::text(QStringLiteral("pt"), section, key); },
                             [&] { return _row(portuguese, key); }, [&] { return _row(english, key); });

    const Table *own = _languageTable(family, language);
    return _keyedText(
        source, language, values, [&] { return _ownText(language, section, own, key); },
        [&] {
            return _firstOf(
                key, [&] { return PosTranslationAssets::text(QStringLiteral("en"), section, key); },
                [&] { return _row(english, key); }, [&] { return _row(portuguese, key); },
                // Never the bare key where the data has a Portuguese text.
                [&] { return PosTranslationAssets::text(QStringLiteral("pt"), section, key); });
        });
}

QString PosText::config(const QString &key, const TextValues &values) const
{
    const QString language = translationCode();
    const FamilyTables &family = _tables().config;
    const Table *portuguese = _tableOf(family, QStringLiteral("pt"));
    const Table *english = _tableOf(family, QStringLiteral("en"));
    const QString section = QStringLiteral("config");
    const auto source = _firstFound([&] { return PosTranslationAssets::text(QStringLiteral("pt"), section, key); },
                                    [&] { return _row(portuguese, key); }, [&] { return _row(english, key); });
    const Table *own = _languageTable(family, language);
    return _keyedText(
        source, language, values, [&] { return _ownText(language, section, own, key); },
        [&] {
            // Unlike in ui, both built-in tables are asked before the shipped data, so a
            // Portuguese row goes ahead of an English text that only the shipped data has.
            return _firstOf(
                key, [&] { return _row(english, key); }, [&] { return _row(portuguese, key); },
                // Never the bare key where the data has a text.
                [&] { return PosTranslationAssets::text(QStringLiteral("en"), section, key); },
                [&] { return PosTranslationAssets::text(QStringLiteral("pt"), section, key); });
        });
}

QString PosText::literal(const QString &portuguese, const TextValues &values) const
{
    const QString language = translationCode();
    const std::optional<QString> key = PosTranslationAssets::messageKey(portuguese);
    // Shipped messages are stored under a key, not under their Portuguese text. A text without a
    // key finds nothing here, and the Portuguese itself comes back with its placeholders filled.
    const auto data = [&](const QString &dataLanguage) -> std::optional<QString> {
        if (!key)
            return std::nullopt;
        return PosTranslationAssets::text(dataLanguage, QStringLiteral("messages"), *key);
    };
    return _keyedText(
        portuguese, language, values, [&] { return data(language); },
        [&] { return data(QStringLiteral("en")).value_or(portuguese); });
}

QString PosText::message(const std::exception &error) const
{
    // The text overload strips the prefix added here. It strips only one, so a message that itself
    // begins with "Exception: " keeps that part.
    if (const auto *format = dynamic_cast<const FormatException *>(&error))
        return message(QStringLiteral("FormatException: ") + format->message());
    return message(QString::fromUtf8(error.what()));
}

QString PosText::message(std::exception_ptr error) const
{
    // An exception_ptr can be inspected only by rethrowing it. A null pointer, or an exception not
    // derived from std::exception, ends in the common text below.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return message(e);
    } catch (...) {
    }
    return ui(QStringLiteral("commonUnexpectedError"));
}

QString PosText::message(const QString &errorText) const
{
    static const QRegularExpression prefix(
        QStringLiteral("^(?:Exception|FormatException|Bad state|Invalid argument(?:\\(s\\))?):\\s*"));
    // Finds SOAP elements with or without a namespace prefix, anything shaped like a tag, such as
    // "<b>", and some database terms. "a < b" passes, since a name must follow the bracket
    // directly.
    static const QRegularExpression technical(
        QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?(?:Fault|Envelope|Body)\\b|</?[A-Za-z_][\\w.:-]*[^>]*>"
                       "|\\b(?:SqlException|SQLException|SQL Server|Stack trace)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression errorCode(QStringLiteral("\\b(?:ERRO_[A-Z0-9_]+|POS_[A-Z0-9_]+)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);

    // The tests below run from specific to general and the first that fits answers. The two marker
    // codes must precede the technical test: "<Fault>TAX_ID_REQUIRED</Fault>" gives the tax text,
    // where the other order would give the common one.
    QString text = errorText;
    text.remove(prefix);
    if (text.contains(u"TAX_ID_REQUIRED"))
        return ui(QStringLiteral("taxIdInvalid"));
    if (text.contains(u"CREDIT_NOTE_REFERENCE_REQUIRED"))
        return ui(QStringLiteral("creditNoteReferenceRequired"));
    if (technical.match(text).hasMatch())
        return ui(QStringLiteral("commonUnexpectedError"));
    // An exact message is settled before the templates, one of which might fit it as well.
    if (PosTranslationAssets::messageKey(text))
        return literal(text);

    // The first template that fits wins, so the order of the shipped file matters. Messages
    // without a placeholder could match only exactly, which has been ruled out above.
    for (const auto &[candidate, key] : PosTranslationAssets::messageKeys()) {
        if (!_placeholder().match(candidate).hasMatch())
            continue;
        QStringList names;
        const auto match = _templatePattern(candidate, &names).match(text);
        if (!match.hasMatch())
            continue;
        TextValues values;
        // With the template "Erro {n}: {texto}", the text "Erro 7: sem papel" gives n = "7" and
        // texto = "sem papel". literal is then asked for the template, not the text, and puts
        // these values into its translation.
        for (qsizetype i = 0; i < names.size(); ++i) {
            QString captured = match.captured(int(i + 1));
            // A "<" can still get past the technical test; the whole value is then replaced by the
            // server-error text.
            if (captured.contains(u'<'))
                captured = serverError();
            values.append({names[i], captured});
        }
        return literal(candidate, values);
    }

    // The text may already be in the reader's language or in English, either word for word or as a
    // filled-in template; it is then returned as it stands.
    const QString language = translationCode();
    for (const QString &known :
         PosTranslationAssets::texts(language) + PosTranslationAssets::texts(QStringLiteral("en"))) {
        if (known == text || (known.contains(u'{') && _templatePattern(known).match(text).hasMatch()))
            return text;
    }

    const auto code = errorCode.match(text);
    // Of an unrecognised text only the code is shown: "Falhou: POS_X" gives the common text, a
    // space and the error-code text with "POS_X" filled in.
    if (code.hasMatch()) {
        return ui(QStringLiteral("commonUnexpectedError")) + u' '
            + ui(QStringLiteral("commonErrorCode"), {{QStringLiteral("code"), code.captured(0)}});
    }
    return ui(QStringLiteral("commonUnexpectedError"));
}

QString PosText::localeLabel(const PosLocaleDefinition &definition) const
{
    // The label tables use codes of their own for these locales: "gl-ES" is looked up as "es-ga",
    // while one not listed, such as "fr-FR", is just lower-cased to "fr-fr".
    static const QHash<QString, QString> legacy{
        {"gl-ES", "es-ga"}, {"ca-ES", "es-ca"}, {"en-GB", "en-uk"},
        {"nl-NL", "nl-nk"}, {"ga-IE", "ei-ie"}, {"de-AT", "de-au"},
    };
    // Taken from the locale alone, whereas the shipped names below go by translationCode, which
    // prefers the configured code.
    const QString interfaceLanguage = PosLocale::fromQLocale(QLocale(_locale.language)).language.toLower();
    const QString legacyCode = legacy.value(definition.code, definition.code.toLower());
    const auto labels = _tables().localeLabels.constFind(interfaceLanguage);
    const auto name = _firstFound(
        [&] { return PosTranslationAssets::languageName(translationCode(), definition.code); },
        [&] { return labels == _tables().localeLabels.constEnd() ? std::nullopt : _row(&*labels, legacyCode); });
    // A blank name is treated like a missing one, and the definition's own name is used.
    return name && !name->trimmed().isEmpty() ? *name : definition.ownName();
}
