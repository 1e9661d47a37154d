/*
 * Turns the keys, codes and exceptions of a document deletion into the sentence shown to the user.
 * A failure passes through documentDeleteFailureText, which builds one string to search, gets a
 * key for it from documentDeleteErrorKey and renders that key with documentDeleteText. A failure
 * without a known code is left to BrevantErrorText. The text functions use the language code they
 * are handed; only documentDeleteLanguage looks at the app's configuration.
 */
#include "services/documents/document_delete_text.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"

#include <QHash>
#include <array>

namespace {

// The Portuguese source of each key: the catalogue translates it.
const QHash<QString, QString> &_sources()
{
    static const QHash<QString, QString> sources{
        {"delete", "Eliminar"},
        {"question", "Eliminar o documento {document}? Só é permitido se não tiver linhas."},
        {"back", "Voltar"},
        {"success", "Documento eliminado."},
        {"hasLines", "Não é possível eliminar: o documento tem linhas."},
        {"notFound", "O documento já não existe. Atualize a lista."},
        {"closed", "Não é possível eliminar um documento fechado ou anulado."},
        {"changed", "O documento foi alterado. Atualize a lista antes de eliminar."},
        {"notConfirmed", "O servidor não confirmou a eliminação do documento."},
        {"invalid", "Selecione um documento válido."},
    };
    return sources;
}

// The catalogue's language for a session or configured code: "en_GB" and
// "GB" are English, "BR" and "fr-CA" Portuguese and French.
QString _language(const QString &code)
{
    // "en_GB" becomes "en-gb" and then "en". A bare country code has no separator and stays whole,
    // "GB" as "gb", so the branches below must map it.
    QString language = code.toLower().replace(u'_', u'-').section(u'-', 0, 0);
    if (language == u"gb" || language == u"us")
        return QStringLiteral("en");
    if (language == u"br" || language == u"ptm")
        return QStringLiteral("pt");
    return language;
}

} // namespace

QString documentDeleteText(const QString &key, const QString &languageCode, const QString &document)
{
    // An unknown key gives the notConfirmed sentence rather than an empty one.
    const QString source = _sources().value(key, _sources().value(QStringLiteral("notConfirmed")));
    return FervText::formatNamed(source, {{QStringLiteral("document"), document}}, _language(languageCode));
}

std::optional<QString> documentDeleteErrorKey(const QString &errorText)
{
    // When a text holds several codes, the order of this table decides, not their place in the
    // text.
    static const std::array<std::pair<const char *, const char *>, 6> codes{{
        {"DOCUMENT_DELETE_HAS_LINES", "hasLines"},
        {"DOCUMENT_DELETE_NOT_FOUND", "notFound"},
        {"DOCUMENT_DELETE_CLOSED", "closed"},
        {"DOCUMENT_DELETE_CHANGED", "changed"},
        {"DOCUMENT_DELETE_NOT_CONFIRMED", "notConfirmed"},
        {"DOCUMENT_DELETE_INVALID", "invalid"},
    }};
    for (const auto &[code, key] : codes) {
        if (errorText.contains(QLatin1String(code)))
            return QString::fromLatin1(key);
    }
    return std::nullopt;
}

QString documentDeleteLanguage(const QString &sessionLanguage)
{
    return PosLocaleController::configuredCode().value_or(sessionLanguage);
}

QString documentDeleteFailureText(std::exception_ptr error, const QString &languageCode, const QString &document)
{
    const BrevantErrorText::FailureArea area{
        [&](const std::exception &failure) -> std::optional<QString> {
            const auto *brevant = dynamic_cast<const BrevantException *>(&failure);
            // Code and message are searched as one string, so a deletion code is found in either;
            // a missing code only leaves a leading space.
            const QString searched = brevant ? brevant->code().value_or(QString()) + u' ' + brevant->rawMessage()
                                             : QString::fromUtf8(failure.what());
            if (const auto key = documentDeleteErrorKey(searched))
                return documentDeleteText(*key, languageCode, document);
            // No key found: forDisplay falls back to its general text.
            return std::nullopt;
        },
        {}};
    return BrevantErrorText::forDisplay(std::move(error), area);
}
