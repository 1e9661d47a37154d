#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

// Amounts as the finance lists read them, NumberText::readCommaDecimal's
// rule in exact figures: blanks anywhere are ignored (the no-break space
// too); with a comma, every point groups thousands and the comma is the
// decimal mark, otherwise a point is. What remains must be an
// optional sign, ASCII digits and optionally a point with 1 to
// `maxFraction` digits (0: any number). Scaled by 10^decimals, halves away
// from zero; nothing when it does not read or leaves the qint64 range.
std::optional<qint64> readFinanceAmount(QStringView text, int decimals, int maxFraction = 0);

// a + b, nothing past the qint64 range.
std::optional<qint64> addAmounts(qint64 a, qint64 b);
// a - b, nothing past the qint64 range.
std::optional<qint64> subtractAmounts(qint64 a, qint64 b);
