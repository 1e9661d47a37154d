#pragma once

#include "support/text_values.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The one way code outside texts/ translates. tr() tries the server-message
// templates first; format() and formatNamed() translate the text as written;
// observe() keeps a screen's texts in the current language.
namespace FervText {

QString tr(const QString &text, const std::optional<QString> &languageCode = std::nullopt);
// A catalogue text or a server message the templates recognise, translated;
// nothing for any other text.
std::optional<QString> message(const QString &text, const std::optional<QString> &languageCode = std::nullopt);
// Positional values named "p0", "p1", ...; no templates.
QString format(const QString &text, const QStringList &values,
               const std::optional<QString> &languageCode = std::nullopt);
// Values by name ("{path}"); no templates.
QString formatNamed(const QString &text, const TextValues &values,
                    const std::optional<QString> &languageCode = std::nullopt);
std::optional<QString> optional(const std::optional<QString> &text);
// Translated and upper-cased; Turkish and Azerbaijani keep the dotted i.
QString upper(const QString &text);

// Calls `retranslate` whenever the interface language changes, for as long
// as `context` lives.
void observe(QObject *context, std::function<void()> retranslate);
// The same, and calls it once now.
void build(QObject *context, std::function<void()> retranslate);

} // namespace FervText
