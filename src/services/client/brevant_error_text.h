#pragma once

#include <QString>

class PosText;
#include <exception>
#include <functional>
#include <optional>

// Turns back-office errors and server messages into a text in the
// interface language: shown as it came, translated, or replaced by a
// standard text, by rules applied in a fixed order.
namespace BrevantErrorText {

QString localize(const QString &text, const std::optional<QString> &code = std::nullopt, bool fromServer = false);

// An area's part of the road from a failure to the user's words: the
// failures only it knows, in its own words, and what it says for a failure
// that carries no words for the user.
struct FailureArea {
    // The area's text for a failure, or nothing to leave it to the common
    // rules below.
    std::function<std::optional<QString>(const std::exception &)> own;
    // The text for an unexpected failure; none for the common one.
    std::function<QString()> unexpected;
};

// The one road from a failure to the user's words. A back-office failure
// and a format error are worded by localize; an error of the client's own
// kinds shows its text through localize too. The standard library's errors
// (and anything that is no std::exception) carry a programmer's text: that
// goes to the log, and the user reads the area's unexpected-failure text.
QString forDisplay(const std::exception &error);
QString forDisplay(std::exception_ptr error);
QString forDisplay(std::exception_ptr error, const FailureArea &area);
// The point of sale's area: PosText's error rules over the common text.
const FailureArea &pointOfSale();
// A failure's own text, to follow a lead-in ("... : " + text): a
// BrevantException's message as raised, any other error's display text.
QString ownText(std::exception_ptr error);
// The point-of-sale screens' text for an error: its text as above, then
// PosText's error rules.
QString posMessage(const PosText &text, const std::exception &error);
// The common text of an unexpected failure, in the interface language.
QString unexpected();
QString sessionTitle();
QString entitySearchMinimumHint();
QString sessionExpired();

} // namespace BrevantErrorText
