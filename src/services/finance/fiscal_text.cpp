/*
 * Translates the e-invoice view's Portuguese texts by looking them up in per-language tables, with
 * the Portuguese text itself as the key.
 */
#include "services/finance/fiscal_text.h"

#include "support/json_text_tables.h"
#include "texts/pos_locale_catalog.h"

namespace {

const JsonSupport::TextTables &_tables()
{
    // Read from the resource on first use and then kept for the life of the program.
    static const JsonSupport::TextTables tables = JsonSupport::readTextTables(
        QStringLiteral(":/assets/fiscal_texts.json"));
    return tables;
}

} // namespace

QString fiscalText(const QString &text, const QString &languageCode)
{
    // GB and BR are country codes, so they are mapped to a full locale before the catalogue
    // resolves them.
    QString code = languageCode.toUpper();
    if (code == u"GB")
        code = QStringLiteral("en-GB");
    else if (code == u"BR")
        code = QStringLiteral("pt-BR");
    const QString language = PosLocaleCatalog::resolve(code).locale.language;
    if (language == u"pt")
        return text;
    const auto own = _tables().constFind(language);
    if (own != _tables().constEnd()) {
        const auto entry = own->constFind(text);
        if (entry != own->constEnd())
            return *entry;
    }
    // Reached when the language has no table or its table lacks this text; English is tried next,
    // then the text is returned unchanged.
    return _tables().value(QStringLiteral("en")).value(text, text);
}

bool fiscalTextHolds(const QString &text)
{
    return _tables().value(QStringLiteral("en")).contains(text);
}
