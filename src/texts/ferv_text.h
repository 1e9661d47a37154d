#pragma once

#include "support/text_values.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The shorthand screens translate with. tr() tries the server-message
// templates first; observe() keeps a screen's texts in the current language.
namespace FervText {

QString tr(const QString &text, const std::optional<QString> &languageCode = std::nullopt);
// Positional values named "p0", "p1", ...; no templates.
QString format(const QString &text, const QStringList &values,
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

// Translation into the current language, with named values.
QString bvTr(const QString &text, const TextValues &values = {});
std::optional<QString> bvTrNullable(const std::optional<QString> &text);
