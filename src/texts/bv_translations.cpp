/*
 * Finds translations by a text's Portuguese wording and recognises messages whose variable parts
 * are already filled in. Loading parses both JSON files into one shared state; language tables and
 * compiled templates are made from it on demand and kept. translate() looks a key up and fills its
 * placeholders last, while translateMessage() goes from a filled message back to its template and
 * values and then calls translate(). The shared state has no lock: preload() builds a separate
 * state on its own thread, and load() puts it in place.
 */
#include "texts/bv_translations.h"

#include "support/format_exception.h"
#include "support/json_support.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <algorithm>
#include <future>
#include <memory>

namespace {

using Catalogue = QHash<QString, QString>;

// `source` is the catalogue key to translate, and names[i] belongs to capture group i + 1 of
// `pattern`. A name stands here twice when the text uses it twice.
struct MessageTemplate {
    QString source;
    QRegularExpression pattern;
    QStringList names;
};

// Replaced as a whole by loading and clearing, so the tables and templates made from one source go
// away together with it.
struct TranslationState {
    // The catalogue as read; each language's table is made from it when a
    // text of that language is first asked for: a session uses two or three
    // of the eleven.
    QJsonObject source;
    QHash<QString, std::shared_ptr<const Catalogue>> catalogues;
    // The texts with placeholders, longest first. Each becomes a compiled
    // pattern only when a message first needs them: at start-up compiling
    // them all cost more than reading the catalogues.
    QStringList templateSources;
    std::optional<QList<MessageTemplate>> templates;
};

TranslationState &_state()
{
    // Kept to the end: taking eleven languages' tables apart as the program
    // exits costs time and gives nothing back.
    static auto *state = new TranslationState;
    return *state;
}

// A name starts with an ASCII letter, so "{0}" and "{ p0 }" are plain text. Templates and filling
// share this pattern and so agree on what a placeholder is.
const QRegularExpression &_placeholder()
{
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z][A-Za-z0-9_]*)\\}"));
    return pattern;
}

bool _endsWithStop(const QString &value)
{
    return value.endsWith(u'.') || value.endsWith(QChar(0x2026));
}

// A full stop at `at` that ends a sentence: the end of the text, or a
// break after it; not the first of "..." nor the dot of "{p0}.pdf".
bool _sentenceStopAt(const QString &text, qsizetype at)
{
    if (at >= text.size() || text.at(at) != u'.')
        return false;
    return at + 1 == text.size() || text.at(at + 1).isSpace();
}

// The least fixed text, in QChars, that a template needs. "{p0} de {p1}" has only the 4 of " de "
// and would match a great many unrelated messages.
constexpr qsizetype _minimumLiteral = 14;
// Longer messages are not tried against the templates: each lazy group can make the matcher retry
// from many positions, and that cost grows with the text.
constexpr qsizetype _longestMessage = 10000;

// Turns a text into a pattern with one capture group per placeholder. "O ficheiro {p0} não
// existe." has 11 + 12 = 23 fixed characters, enough for a template, and its group 1 is named
// "p0". Nothing comes back for a text without placeholders or with too little fixed text.
std::optional<MessageTemplate> _templateFrom(const QString &text)
{
    MessageTemplate out;
    out.source = text;
    QString pattern;
    qsizetype literal = 0;
    qsizetype at = 0;
    auto it = _placeholder().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString before = text.mid(at, match.capturedStart() - at);
        literal += before.size();
        // The fixed parts are escaped so that their full stops and brackets match as written. The
        // group is lazy, so a value ends at the first place where the rest of the text can follow.
        pattern += QRegularExpression::escape(before) + QStringLiteral("(.*?)");
        out.names.append(match.captured(1));
        at = match.capturedEnd();
    }
    if (out.names.isEmpty())
        return std::nullopt;
    const QString rest = text.mid(at);
    literal += rest.size();
    if (literal < _minimumLiteral)
        return std::nullopt;
    pattern += QRegularExpression::escape(rest);
    // Anchored at both ends: otherwise a message that merely contains the text would match, and a
    // lazy group at the end would capture nothing. The option lets a value span several lines.
    out.pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                     QRegularExpression::DotMatchesEverythingOption);
    out.pattern.optimize();
    return out;
}

// Takes the state as a parameter because _parse() needs a table from a state that is not yet in
// place. Null means the source has no such language.
std::shared_ptr<const Catalogue> _catalogueIn(TranslationState &state, const QString &code)
{
    if (const auto made = state.catalogues.constFind(code); made != state.catalogues.constEnd())
        return *made;
    const auto language = state.source.constFind(code);
    if (language == state.source.constEnd())
        return nullptr;
    const QJsonObject entries = language->toObject();
    auto catalogue = std::make_shared<Catalogue>();
    catalogue->reserve(entries.size());
    // _parse() has already refused values that are not texts, so toString() turns none of them
    // into an empty string here.
    for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry)
        catalogue->insert(entry.key(), entry->toString());
    // Callers share ownership, so a table in use survives a clear() or a new load.
    state.catalogues.insert(code, catalogue);
    return catalogue;
}

std::shared_ptr<const Catalogue> _catalogue(const QString &code)
{
    return _catalogueIn(_state(), code);
}

// Builds a state of its own and touches no shared one. It may therefore run on the preload thread,
// and when it throws, the state in place stays as it was.
TranslationState _parse(const QByteArray &catalogues, const QByteArray &serverMessages)
{
    const QString cataloguesName = QStringLiteral("bv_translations.json");
    const QJsonDocument cataloguesDocument = JsonSupport::parse(catalogues, cataloguesName);
    if (!cataloguesDocument.isObject())
        throw FormatException(cataloguesName + QStringLiteral(": not an object"));
    QJsonObject root = cataloguesDocument.object();
    // Checked whole here, so a broken file fails at start, not mid-session.
    for (auto language = root.constBegin(); language != root.constEnd(); ++language) {
        if (!language->isObject())
            throw FormatException(cataloguesName + QStringLiteral(": ") + language.key()
                                  + QStringLiteral(" is not an object"));
        const QJsonObject entries = language->toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            if (!entry->isString())
                throw FormatException(cataloguesName + QStringLiteral(": a value is not a text"));
        }
    }
    TranslationState state;
    state.source = std::move(root);

    const QString messagesName = QStringLiteral("ferv-server-messages.json");
    const QJsonDocument messagesDocument = JsonSupport::parse(serverMessages, messagesName);
    if (!messagesDocument.isArray())
        throw FormatException(messagesName + QStringLiteral(": not an array"));
    // The texts with placeholders, each once: the server's messages, then
    // the catalogue's. Longest first, so a longer template wins when two
    // would match.
    QStringList sources;
    QSet<QString> seen;
    const auto add = [&](const QString &text) {
        // A quick filter: a brace need not belong to a valid placeholder, and _templateFrom()
        // settles that later.
        if (text.contains(u'{') && !seen.contains(text)) {
            seen.insert(text);
            sources.append(text);
        }
    };
    for (const QJsonValue &message : messagesDocument.array()) {
        if (!message.isString())
            throw FormatException(messagesName + QStringLiteral(": an entry is not a text"));
        add(message.toString());
    }
    // The keys are taken, not the values, since translate() looks texts up by key. This also makes
    // the Portuguese table now, ready for contains(). Without that language the templates come
    // from the server's messages alone.
    const std::shared_ptr<const Catalogue> portuguese = _catalogueIn(state, QStringLiteral("pt"));
    if (portuguese) {
        for (auto it = portuguese->begin(); it != portuguese->end(); ++it)
            add(it.key());
    }
    // Length here counts the whole text, placeholder names included. The sort is stable, so among
    // equal lengths the server's messages stay in file order and ahead of the catalogue's.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });

    state.templateSources = std::move(sources);
    return state;
}

// A shipped file's bytes. The catalogues ship uncompressed (src/CMakeLists.txt),
// so they are read where the program holds them, with no inflated copy; and
// no QObject is made, so the read may start before the application exists.
QByteArray _shipped(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid())
        throw FormatException(path + QStringLiteral(": not shipped"));
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    // No copy is made: the array points into the resource's own memory and is valid only while
    // that resource stays registered.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
}

TranslationState _readShipped()
{
    const QByteArray catalogues = _shipped(QStringLiteral(":/assets/bv_translations.json"));
    const QByteArray messages = _shipped(QStringLiteral(":/assets/ferv-server-messages.json"));
    return _parse(catalogues, messages);
}

// Compiles on the first call and keeps the result. The reference points into the shared state, so
// it must not be held across a load or clear().
const QList<MessageTemplate> &_templates()
{
    TranslationState &state = _state();
    if (!state.templates) {
        QList<MessageTemplate> made;
        for (const QString &source : std::as_const(state.templateSources)) {
            if (auto candidate = _templateFrom(source))
                made.append(std::move(*candidate));
        }
        state.templates = std::move(made);
    }
    return *state.templates;
}

// Holds the one pending read. A future from std::async waits for its thread when it is destroyed
// or overwritten, so a second preload(), or an exit without load(), can block here until the read
// ends.
std::future<TranslationState> &_preloaded()
{
    static std::future<TranslationState> preloaded;
    return preloaded;
}

} // namespace

void BvTranslations::preload()
{
    // The explicit policy matters: by default the library may put the work off until get(), and
    // nothing would be read ahead.
    _preloaded() = std::async(std::launch::async, _readShipped);
}

QCoro::Task<> BvTranslations::load()
{
    // Moving the future out leaves the stored one invalid, so a later load() reads the files
    // afresh. get() blocks the calling thread until an unfinished preload is done.
    std::future<TranslationState> early = std::move(_preloaded());
    // A preload's failure comes out of get() as it would have from here.
    _state() = early.valid() ? early.get() : _readShipped();
    co_return;
}

void BvTranslations::loadFromJson(const QByteArray &catalogues, const QByteArray &serverMessages)
{
    _state() = _parse(catalogues, serverMessages);
}

// A pending preload is not dropped; the next load() still takes it.
void BvTranslations::clear()
{
    _state() = TranslationState();
}

// Goes by the content: a catalogue file holding an empty object still counts as not loaded.
bool BvTranslations::isLoaded()
{
    return !_state().source.isEmpty();
}

// Asks whether the text is a known key, whatever the current language is.
bool BvTranslations::contains(const QString &text)
{
    const std::shared_ptr<const Catalogue> portuguese = _catalogue(QStringLiteral("pt"));
    return portuguese && portuguese->contains(text);
}

bool BvTranslations::containsIn(const QString &text, const std::optional<QString> &languageCode)
{
    const std::shared_ptr<const Catalogue> language = _catalogue(code(languageCode));
    return language && language->contains(text);
}

QString BvTranslations::code(const std::optional<QString> &languageCode)
{
    return PosLocaleCatalog::translationCode(languageCode ? *languageCode : PosLocaleController::effectiveCode());
}

// One pass over the original text: a filled-in value is not scanned again, so a value containing
// "{p1}" shows it as it is.
QString BvTranslations::fillPlaceholders(const QString &text, const TextValues &values)
{
    if (values.isEmpty() || !text.contains(u'{'))
        return text;
    QString out;
    qsizetype at = 0;
    auto it = _placeholder().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(at, match.capturedStart() - at);
        const QString name = match.captured(1);
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == name; });
        // Three cases: a name without a pair keeps its braces, a pair without a value gives an
        // empty string, and otherwise the value goes in. If a name is paired twice, the first pair
        // counts.
        const QString filled = value == values.end() ? match.captured(0) : value->second.value_or(QString());
        out += filled;
        at = match.capturedEnd();
        // A value that ends a sentence with its own full stop ("Lda.") takes
        // no second one from the text.
        if (value != values.end() && _endsWithStop(filled) && _sentenceStopAt(text, at))
            ++at;
    }
    out += QStringView(text).mid(at);
    return out;
}

// Tries the asked language, then English, then keeps the text itself. An empty translation counts
// as found and does not lead to English.
QString BvTranslations::translate(const QString &text, const std::optional<QString> &languageCode,
                                  const TextValues &values)
{
    QString result = text;
    bool found = false;
    if (const std::shared_ptr<const Catalogue> language = _catalogue(code(languageCode))) {
        const auto entry = language->constFind(text);
        if (entry != language->constEnd()) {
            result = *entry;
            found = true;
        }
    }
    if (!found) {
        if (const std::shared_ptr<const Catalogue> fallback = _catalogue(QStringLiteral("en"))) {
            const auto entry = fallback->constFind(text);
            if (entry != fallback->constEnd())
                result = *entry;
        }
    }
    // Filled after the lookup, because the keys contain the placeholders as written.
    return fillPlaceholders(result, values);
}

// With the template "O ficheiro {p0} não existe.", the message "O ficheiro a.pdf não existe."
// gives p0 = "a.pdf", and the translated template is filled with it. Exact texts are tried first,
// which spares them the compiling and matching of templates. Nothing comes back when no template
// fits.
std::optional<QString> BvTranslations::translateMessage(const QString &text, const std::optional<QString> &languageCode)
{
    if (contains(text))
        return translate(text, languageCode);
    if (text.size() > _longestMessage)
        return std::nullopt;
    for (const MessageTemplate &candidate : _templates()) {
        const auto match = candidate.pattern.match(text);
        if (!match.hasMatch())
            continue;
        TextValues values;
        bool consistent = true;
        for (qsizetype i = 0; i < candidate.names.size() && consistent; ++i) {
            // Group 0 is the whole match, so the first placeholder is group 1.
            const QString captured = match.captured(int(i + 1));
            const auto earlier = std::find_if(values.begin(), values.end(),
                                              [&](const auto &v) { return v.first == candidate.names[i]; });
            // A name used twice must have captured the same text both times; if not, the message
            // came from another text and the next template is tried.
            if (earlier != values.end())
                consistent = earlier->second == captured;
            else
                values.append({candidate.names[i], captured});
        }
        if (consistent)
            return translate(candidate.source, languageCode, values);
    }
    return std::nullopt;
}
