/*
 * Answers questions about a terminal from its kind alone. The position flag, insert version and
 * position wording all ask isCardTerminal(), so a change there moves the three together.
 * classicCommandCode() stands apart and checks typed text.
 */
#include "pos/models/classic_terminal.h"

namespace ClassicTerminal {

bool isClassic(PosTerminal terminal)
{
    // Without a default case, a compiler with switch warnings on can point out a newly added kind.
    switch (terminal) {
    case PosTerminal::mesaZero:
    case PosTerminal::restaurante:
    case PosTerminal::restaurante2:
    case PosTerminal::balcao:
    case PosTerminal::varejo:
        return true;
    case PosTerminal::stock:
    case PosTerminal::vendedor:
        break;
    }
    return false;
}

bool isCardTerminal(PosTerminal terminal)
{
    return terminal == PosTerminal::balcao || terminal == PosTerminal::varejo;
}

bool isEntryOnly(PosTerminal terminal)
{
    return terminal == PosTerminal::restaurante2 || terminal == PosTerminal::varejo;
}

bool choosesTable(PosTerminal terminal)
{
    return terminal == PosTerminal::restaurante || terminal == PosTerminal::restaurante2;
}

QString positionFlag(PosTerminal terminal)
{
    return isCardTerminal(terminal) ? QStringLiteral("-1") : QStringLiteral("00");
}

QString insertVersion(PosTerminal terminal)
{
    return isCardTerminal(terminal) ? QStringLiteral("2.0") : QStringLiteral("1.0");
}

QString positionKind(PosTerminal terminal)
{
    return isCardTerminal(terminal) ? QStringLiteral("Comanda") : QStringLiteral("Posição");
}

} // namespace ClassicTerminal

std::optional<QString> classicCommandCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Measured after trimming, so surrounding spaces do not use up the six characters.
    if (trimmed.isEmpty() || trimmed.size() > 6)
        return std::nullopt;
    for (const QChar c : trimmed) {
        // A plain range test, because QChar::isDigit() would also accept digits of other scripts.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return trimmed;
}
