/*
 * Passes texts to BvTranslations and keeps screens in step with the language. tr() prefers what
 * message() recognises and falls back to a plain translation, while the formatting calls skip that
 * attempt. observe() ties a callback to the languageChanged signal of PosLocaleController, and
 * build() also runs it at once.
 */
#include "texts/ferv_text.h"

#include "texts/pos_locale_controller.h"
#include "texts/bv_translations.h"

namespace FervText {

QString tr(const QString &text, const std::optional<QString> &languageCode)
{
    if (auto known = message(text, languageCode))
        return *known;
    return BvTranslations::translate(text, languageCode);
}

std::optional<QString> message(const QString &text, const std::optional<QString> &languageCode)
{
    return BvTranslations::translateMessage(text, languageCode);
}

QString format(const QString &text, const QStringList &values, const std::optional<QString> &languageCode)
{
    TextValues named;
    for (qsizetype i = 0; i < values.size(); ++i)
        named.append({QStringLiteral("p%1").arg(i), values[i]});
    return BvTranslations::translate(text, languageCode, named);
}

QString formatNamed(const QString &text, const TextValues &values, const std::optional<QString> &languageCode)
{
    return BvTranslations::translate(text, languageCode, values);
}

std::optional<QString> optional(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return tr(*text);
}

QString upper(const QString &text)
{
    QString out = tr(text);
    const QString language = BvTranslations::code();
    // QString::toUpper ignores the language and turns i into I, so i is swapped for the dotted
    // capital first: "izin" becomes "İZİN" and "sınıf" becomes "SINIF".
    if (language == u"tr" || language == u"az") {
        out.replace(u'i', QChar(0x0130));
        out.replace(QChar(0x0131), u'I');
    }
    return out.toUpper();
}

void observe(QObject *context, std::function<void()> retranslate)
{
    QObject::connect(PosLocaleController::instance(), &PosLocaleController::languageChanged, context,
                     [retranslate = std::move(retranslate)] { retranslate(); });
}

void build(QObject *context, std::function<void()> retranslate)
{
    // Has to run before the next line, which moves the callback away.
    retranslate();
    observe(context, std::move(retranslate));
}

} // namespace FervText
