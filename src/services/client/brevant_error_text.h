#pragma once

#include <QString>

class PosText;
#include <exception>
#include <optional>

// Turns back-office errors and server messages into a text in the
// interface language: shown as it came, translated, or replaced by a
// standard text, by rules applied in a fixed order.
namespace BrevantErrorText {

QString localize(const QString &text, const std::optional<QString> &code = std::nullopt, bool fromServer = false);
QString forDisplay(const std::exception &error);
QString forDisplay(std::exception_ptr error);
// A failure's own text, to follow a lead-in ("... : " + text): a
// BrevantException's message as raised, any other error's display text.
QString ownText(std::exception_ptr error);
// The point-of-sale screens' text for an error: its text as above, then
// PosText's error rules.
QString posMessage(const PosText &text, const std::exception &error);
QString sessionTitle();
QString entitySearchMinimumHint();
QString sessionExpired();

} // namespace BrevantErrorText
