#pragma once

#include "support/text_values.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

// The translation engine. Every text the screens show is written in
// Portuguese, and that text is the key of its translation. Server messages
// with variable parts are recognised through templates built from the known
// texts. Until load() completes every text translates to itself.
class BvTranslations {
public:
    // Reads the shipped catalogues. Throws FormatException when a file is
    // missing or not of the expected shape.
    static QCoro::Task<> load();
    // Starts reading the shipped catalogues on a thread of its own, for the
    // next load() to take; call once, early in start-up.
    static void preload();
    // The same from the two files' contents, for load() and for tests.
    static void loadFromJson(const QByteArray &catalogues, const QByteArray &serverMessages);
    static void clear();

    static QString translate(const QString &text, const std::optional<QString> &languageCode = std::nullopt,
                             const TextValues &values = {});
    // A known text, or a text that matches a template, in the language; else
    // nothing.
    static std::optional<QString> translateMessage(const QString &text,
                                                   const std::optional<QString> &languageCode = std::nullopt);
    static bool contains(const QString &text);
    // True when the language's own catalogue holds a translation of the text,
    // not counting the English one that translate() falls back to.
    static bool containsIn(const QString &text, const std::optional<QString> &languageCode);
    // The catalogue language: the given code, the configured one or the
    // device's, resolved ("en-US" → "en", "pt-BR" stays whole).
    static QString code(const std::optional<QString> &languageCode = std::nullopt);
    static bool isLoaded();

    // Replaces every "{name}" whose name has a value; others stay as written.
    static QString fillPlaceholders(const QString &text, const TextValues &values);
};
