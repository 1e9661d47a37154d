#pragma once

#include "texts/pos_locale_catalog.h"
#include "support/text_values.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// The keyed texts of the point-of-sale, sign-in and configuration screens.
// A text is looked up in the translation catalogue (by its Portuguese
// source), the shipped point-of-sale data, the built-in tables, and at last
// is the key itself; the language's own text comes before an English
// fallback, whichever source holds it. A PosText answers in the language it
// was made for.
class PosText {
public:
    PosText(PosLocale locale, std::optional<QString> configuredCode);

    // The interface's language as it stands now.
    static PosText of();
    // For code without a screen: the device's locale and the configured code.
    static PosText current();
    static PosText fromCode(const QString &code);

    const PosLocale &locale() const { return _locale; }
    const std::optional<QString> &configuredCode() const { return _configuredCode; }
    // "pt", "en", "pt-BR", "es-419", ...
    QString translationCode() const;

    QString ui(const QString &key, const TextValues &values = {}) const;
    QString config(const QString &key, const TextValues &values = {}) const;
    QString value(const QString &key) const;
    QString serverError() const { return value(QStringLiteral("serverError")); }
    QString connectionError() const { return value(QStringLiteral("connectionError")); }
    QString badLogin() const { return value(QStringLiteral("badLogin")); }
    QString privacyTitle() const { return value(QStringLiteral("privacyTitle")); }
    QString inventoryWebCloseNotice() const { return value(QStringLiteral("inventoryWebCloseNotice")); }
    QString posAccessDenied() const { return value(QStringLiteral("posAccessDenied")); }

    QString literal(const QString &portuguese, const TextValues &values = {}) const;

    // A text a user can read for any error: technical and unrecognised texts
    // give the common unexpected-error text, with the error code when one is
    // found.
    QString message(const QString &errorText) const;
    QString message(const std::exception &error) const;
    QString message(std::exception_ptr error) const;

    QString localeLabel(const PosLocaleDefinition &definition) const;

private:
    PosLocale _locale;
    std::optional<QString> _configuredCode;
};

// The built-in tables, as loaded from the shipped data; for tests and tools.
namespace PosTextTables {

enum class Family { ui, config, strings };
// The table a language tag names ("pt_BR", "fr_CH"), or nothing.
std::optional<QHash<QString, QString>> table(Family family, const QString &tag);
// The tags and table names of a family, and the rows a table replaces in its base.
QStringList tags(Family family);
QStringList tableNames(Family family);
QHash<QString, QString> replacedRows(Family family, const QString &tableName);
// Language names by interface language, then legacy code.
QHash<QString, QHash<QString, QString>> localeLabels();

} // namespace PosTextTables
