#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// The character tables a thermal printer is switched to with ESC t. A
// ticket selects its table first, so the euro sign, curly quotes and dashes
// print; what the table lacks is printed as the nearest character it has
// (accents dropped, typographic quotes and dashes made plain), else "?".
enum class EscPosCodePage {
    pc437, // the printer's power-on table
    cp858, // Latin-1 with the euro sign (DOS)
    wpc1252, // Windows Latin-1
};

namespace EscPosCodePages {

// The ESC t number in the common (Epson) numbering: 0, 19, 16.
int tableNumber(EscPosCodePage page);
std::optional<EscPosCodePage> fromTableNumber(int number);
QString name(EscPosCodePage page); // "PC437", "CP858", "WPC1252"

// One byte per character; nothing is ever refused.
QByteArray encode(QStringView text, EscPosCodePage page);
QString decode(QByteArrayView bytes, EscPosCodePage page);
// Whether every character prints as itself or as a near equivalent, with
// no "?" (text in other scripts does not).
bool canPrint(QStringView text, EscPosCodePage page);

} // namespace EscPosCodePages
