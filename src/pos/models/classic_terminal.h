#pragma once

#include "models/app_config.h"

#include <QString>
#include <optional>

// What the touch point of sale derives from the terminal kind; nothing of it
// is stored. Card terminals (balcao, varejo) work on a command-card number
// typed on the sales screen; entry-only terminals (restaurante2, varejo) put
// their lines in a temporary entry and never take payment.
namespace ClassicTerminal {

// mesaZero, restaurante, restaurante2, balcao and varejo.
bool isClassic(PosTerminal terminal);
bool isCardTerminal(PosTerminal terminal);
bool isEntryOnly(PosTerminal terminal);
// restaurante and restaurante2 choose their table in the table selector.
bool choosesTable(PosTerminal terminal);
// The Position element of every ticket request: "-1" on card terminals,
// else "00".
QString positionFlag(PosTerminal terminal);
// The POS.Insert version: "2.0" on card terminals, else "1.0".
QString insertVersion(PosTerminal terminal);
// "Comanda" on card terminals, else "Posição" (untranslated: a PosText
// key's Portuguese text).
QString positionKind(PosTerminal terminal);

} // namespace ClassicTerminal

// A typed command-card number: the trimmed text when it is 1 to 6 decimal
// digits (leading zeros kept), else none.
std::optional<QString> classicCommandCode(const QString &text);
