#pragma once

#include <QList>
#include <QString>

// One stock line read from dictated or quickly typed text, as "45 do L50".
struct StockVoiceItem {
    QString id; // only to remove the line
    QString quantity; // a readable number, its comma a point
    QString reference;
    QString note; // possibly empty

    // The reference, and " · " with the note when there is one.
    QString label() const;
    bool operator==(const StockVoiceItem &other) const = default;
};

namespace StockVoice {

// The lines of a text: pieces split at ";" and line breaks, each a quantity
// (digits, optionally "," or "." and more digits), a linking word ("do",
// "da", "de", "dos", "das" or "d", any case) and a reference followed by an
// optional note. Pieces that do not read are skipped. Identifiers are
// `stamp`, "-" and the line's position in this text.
QList<StockVoiceItem> parse(const QString &text, qint64 stamp);

} // namespace StockVoice
