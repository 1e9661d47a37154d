/*
 * Chooses the words a user reads for a failure. The forDisplay overloads take an error, try the
 * area's own hook if one is given, then pass the failure's text and code to localize, and end at
 * an unexpected-failure text when nothing suits. localize is an ordered list of rules in which the
 * first match wins, so moving a rule changes results. Fixed texts come through _fixed from the
 * translation catalogue or a built-in JSON table, and these and the PosText texts start from the
 * same effective language code.
 */
#include "services/client/brevant_error_text.h"

#include "services/client/brevant_exception.h"
#include "support/format_exception.h"
#include "support/json_text_tables.h"
#include "support/text_folding.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <any>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <variant>

namespace {

using Table = QHash<QString, QString>;

// The built-in texts by language, for when the catalogue lacks them.
const QHash<QString, Table> &_tables()
{
    // Read on first use and kept for the life of the process, so lookups do not read the asset
    // again.
    static const QHash<QString, Table> tables =
        JsonSupport::readTextTables(QStringLiteral(":/assets/pos_tables/error_texts.json"));
    return tables;
}

// The configured language, else the one the device resolves to.
QString _configuredOrDeviceCode()
{
    return PosLocaleController::effectiveCode();
}

// Lower-cased because localize tests for the prefix "pt" with a case-sensitive comparison.
QString _languageCode()
{
    return PosLocaleCatalog::translationCode(_configuredOrDeviceCode()).toLower();
}

PosText _text()
{
    return PosText::fromCode(_configuredOrDeviceCode());
}

// The comparison is case-sensitive and reads each part as Latin-1, so parts are written in
// unaccented lower case and callers pass text that went through foldAccents.
bool _containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

bool _startsWithAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.startsWith(QLatin1String(part)))
            return true;
    }
    return false;
}

// The trailing space in the opening verbs makes them match as whole words.
bool _looksLikeValidation(const QString &normal)
{
    return _startsWithAny(normal, {"indique ", "escolha ", "selecione ", "digite ", "verifique ", "corrija "})
        || _containsAny(normal, {"invalido", "invalida"});
}

// A guess from typical words. "erro " with its space matches "erro ao gravar" but not "error while
// saving", so English text is not taken for Portuguese by that part.
bool _looksPortuguese(const QString &normal)
{
    return _containsAny(normal, {"nao foi possivel", "nao permite", "servidor", "nao "})
        || _startsWithAny(normal, {"erro ", "falha ", "sem "})
        || _containsAny(normal, {"sessao", "entidade", "morada", "documento", "ficheiro", "pagamento"});
}

enum class LookupBy { byLanguage, byWholeCode };

// A fixed text: the catalogue's translation when it knows the source,
// else the built-in table, else nothing.
std::optional<QString> _fixed(const QString &table, LookupBy lookup, bool explicitLanguage)
{
    const QString language = _languageCode();
    const QString source = _tables().value(table).value(QStringLiteral("pt"));
    // The Portuguese row is the source the catalogue is asked for. Without explicitLanguage the
    // choice of language is left to FervText::tr.
    if (!source.isEmpty() && BvTranslations::contains(source))
        return FervText::tr(source, explicitLanguage ? std::optional<QString>(language) : std::nullopt);
    // With "pt-br", byLanguage looks up "pt" while byWholeCode looks up "pt-br" and finds nothing
    // if the table has no such row.
    const QString key = lookup == LookupBy::byLanguage ? language.section(u'-', 0, 0) : language;
    // Each value() call gives a copy that shares the static table's data, which is why an iterator
    // from one copy can be compared with the end of another.
    const auto row = _tables().value(table).constFind(key);
    if (row == _tables().value(table).constEnd())
        return std::nullopt;
    return *row;
}

QString _invalidInput()
{
    return _fixed(QStringLiteral("invalidInput"), LookupBy::byWholeCode, true).value_or(_text().serverError());
}

// The standard library's own errors: their text is a programmer's (or the
// library's), never the user's.
bool _programmersText(const std::exception &error)
{
    // The two base classes are compared by exact type, because the client's own error classes may
    // derive from them and do carry words for the user. The other kinds are matched together with
    // their subclasses.
    const std::type_info &type = typeid(error);
    return type == typeid(std::exception) || type == typeid(std::runtime_error)
        || dynamic_cast<const std::logic_error *>(&error) || dynamic_cast<const std::bad_alloc *>(&error)
        || dynamic_cast<const std::bad_cast *>(&error) || dynamic_cast<const std::bad_typeid *>(&error)
        || dynamic_cast<const std::bad_exception *>(&error)
        || dynamic_cast<const std::bad_function_call *>(&error)
        || dynamic_cast<const std::bad_optional_access *>(&error)
        || dynamic_cast<const std::bad_variant_access *>(&error) || dynamic_cast<const std::bad_any_cast *>(&error)
        || dynamic_cast<const std::system_error *>(&error) || dynamic_cast<const std::range_error *>(&error)
        || dynamic_cast<const std::overflow_error *>(&error) || dynamic_cast<const std::underflow_error *>(&error);
}

// Portuguese source text that unexpected() has translated.
const QString _unexpectedSource = QStringLiteral("Ocorreu um erro inesperado. Tente novamente.");

} // namespace

namespace BrevantErrorText {

QString sessionExpired()
{
    return _fixed(QStringLiteral("sessionExpired"), LookupBy::byLanguage, false).value_or(_text().serverError());
}

QString sessionTitle()
{
    return _fixed(QStringLiteral("sessionTitle"), LookupBy::byLanguage, false)
        .value_or(QStringLiteral("Session ended"));
}

QString entitySearchMinimumHint()
{
    return _fixed(QStringLiteral("entitySearchMinimumHint"), LookupBy::byLanguage, false)
        .value_or(QStringLiteral("Enter at least 3 characters"));
}

// Runs from the most specific rule to the most general: special cases, bare codes, the catalogue,
// text shown as it came, then guesses from code and wording. Blank input gives the server-error
// text, so a null failure routed here still shows something.
QString localize(const QString &rawText, const std::optional<QString> &code, bool fromServer)
{
    static const QRegularExpression bareCode(QStringLiteral("^(?:Erro_[A-Za-z0-9_]+|[A-Z][A-Z0-9_]*)$"));
    const QString text = rawText.trimmed();
    const QString language = _languageCode();
    const QString codeText = code.value_or(QString());
    if (text.isEmpty())
        return _text().serverError();
    if (codeText == u"ENTITY_SEARCH_SERVER")
        return FervText::tr(
            QStringLiteral("Existem mais de 50 entidades. A pesquisa é feita no servidor."), language);

    const Table &laterDocument = _tables().value(QStringLiteral("laterDocument"));
    const QString laterDocumentCode = QStringLiteral("Erro_Alterar_Documento_Existe_Documento_Data_Superior");
    bool isLaterDocument = codeText == laterDocumentCode || text == laterDocumentCode
        || text == u"Plz see Document Date";
    // The same refusal can arrive already worded in one of the table's languages, so each row's
    // text is compared as well as the code.
    for (const QString &known : laterDocument)
        isLaterDocument = isLaterDocument || text == known;
    if (isLaterDocument)
        return FervText::tr(laterDocument.value(QStringLiteral("pt")), language);

    // Matches a text that is nothing but a code, such as "UNCONFIRMED", which has no words of its
    // own here and ends at the server-error text. A single word in capitals counts as a code too.
    if (bareCode.match(text).hasMatch()) {
        // A fault carries its code as its text: the codes with a text of
        // their own keep it, in every language.
        if (text == u"SESSION_INVALID")
            return sessionExpired();
        if (text == u"LOGIN_INVALID")
            return _text().badLogin();
        if (text == u"CONNECTION" || text == u"TIMEOUT")
            return _text().connectionError();
        if (text == u"INVALID_REQUEST")
            return _invalidInput();
        return _text().serverError();
    }
    // Comes before the next test so that a server text the catalogue knows is translated rather
    // than shown as it came.
    if (const auto translated = FervText::message(text, language))
        return *translated;
    if (language.startsWith(u"pt") || fromServer)
        return text;

    // From here on the interface is not Portuguese and the text is not marked as the server's, so
    // it is probably one of the program's Portuguese messages and is replaced by a standard text
    // of the same meaning.
    const QString normal = foldAccents(text);
    // Must precede the validation rule: "acesso invalido" contains "invalido" and would otherwise
    // be reported as invalid input.
    if (codeText == u"LOGIN_INVALID" || _containsAny(normal, {"acesso invalido", "utilizador e a palavra-passe"}))
        return _text().badLogin();
    if (codeText == u"SESSION_INVALID" || normal.contains(u"sessao terminou"))
        return sessionExpired();
    if (codeText == u"CONNECTION" || codeText == u"TIMEOUT"
        || _containsAny(normal, {"servidor nao respondeu", "contactar o servidor", "ligacao a internet"}))
        return _text().connectionError();
    if (codeText == u"ACTION_UNKNOWN")
        return _text().serverError();
    if (codeText == u"INVALID_REQUEST" || _looksLikeValidation(normal))
        return _invalidInput();
    // SERVICE_ERROR says nothing specific, so such a text goes on to be judged by its wording,
    // like one without a code.
    if (!codeText.isEmpty() && codeText != u"SERVICE_ERROR")
        return _text().serverError();
    if (_looksPortuguese(normal))
        return _text().serverError();
    // Not recognised as Portuguese, so it is shown as raised.
    return text;
}

QString unexpected()
{
    return FervText::tr(_unexpectedSource, _languageCode());
}

namespace {

// The words of a failure that carries some; nothing for a programmer's text.
std::optional<QString> _commonWords(const std::exception &error)
{
    // A format error has no code of its own; passing invalidRequest lets localize replace wording
    // it cannot translate with the invalid-input text.
    if (const auto *format = dynamic_cast<const FormatException *>(&error))
        return localize(format->message(), BrevantException::invalidRequest);
    if (const auto *brevant = dynamic_cast<const BrevantException *>(&error))
        return localize(brevant->rawMessage(), brevant->code(), brevant->fromServer());
    if (!_programmersText(error))
        return localize(QString::fromUtf8(error.what()));
    return std::nullopt;
}

} // namespace

QString forDisplay(std::exception_ptr error, const FailureArea &area)
{
    // A null pointer means there is no failure to inspect, so without an area text the user reads
    // the server-error text, not unexpected().
    if (!error)
        return area.unexpected ? area.unexpected() : localize(QString());
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        // The detail stays in the log whoever words it.
        if (_programmersText(failure))
            qWarning("unexpected failure: %s", failure.what());
        // The area is asked before the common rules, and also for programmer's errors, so it can
        // word those itself.
        if (area.own) {
            if (std::optional<QString> words = area.own(failure))
                return *words;
        }
        if (std::optional<QString> words = _commonWords(failure))
            return *words;
    } catch (...) {
        qWarning("unexpected failure that is no std::exception");
    }
    return area.unexpected ? area.unexpected() : unexpected();
}

QString forDisplay(const std::exception &error)
{
    if (std::optional<QString> words = _commonWords(error))
        return *words;
    qWarning("unexpected failure: %s", error.what());
    return unexpected();
}

QString ownText(std::exception_ptr error)
{
    // forDisplay covers the null pointer, which must not reach rethrow_exception.
    if (!error)
        return forDisplay(error);
    try {
        std::rethrow_exception(error);
    } catch (const BrevantException &brevant) {
        return brevant.rawMessage();
    } catch (...) {
        return forDisplay(std::current_exception());
    }
}

QString forDisplay(std::exception_ptr error)
{
    return forDisplay(std::move(error), FailureArea{});
}

// Only a back-office failure is worded by localize first; PosText receives any other error whole
// and can judge it by type.
QString posMessage(const PosText &text, const std::exception &error)
{
    if (const auto *brevant = dynamic_cast<const BrevantException *>(&error))
        return text.message(forDisplay(*brevant));
    return text.message(error);
}

// The own hook returns a text for each std::exception, so the common rules are not reached from
// here; the unexpected hook serves null pointers and other thrown types. Both ask for
// PosText::current() when called, so the static area does not freeze one language.
const FailureArea &pointOfSale()
{
    // PosText words every failure itself: what it does not know becomes its
    // own unexpected-error text.
    static const FailureArea area{
        [](const std::exception &error) -> std::optional<QString> { return posMessage(PosText::current(), error); },
        [] { return PosText::current().message(std::exception_ptr()); }};
    return area;
}

} // namespace BrevantErrorText
