#pragma once

#include <QHash>
#include <QString>

namespace JsonSupport {

// Texts by language, as a shipped table of one area holds them:
// {"en": {"Início": "Start", ...}, "fr": {...}}.
using TextTables = QHash<QString, QHash<QString, QString>>;

// The tables of a shipped file; empty when it cannot be read, and a language
// whose entry is not an object has no table.
TextTables readTextTables(const QString &path);

} // namespace JsonSupport
