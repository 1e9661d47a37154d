#pragma once

#include "models/row.h"

#include <QString>
#include <QtGlobal>

// The running balance of a current account, exact in ten-thousandths of the
// currency, computed on the client after each movement.

// One amount in ten-thousandths: blanks anywhere ignored, a comma makes the
// points thousands separators, at most four decimals. Throws FormatException
// "Valor monetário inválido na conta corrente" otherwise.
qint64 currentAccountMoney(QStringView text);

// Copies of the rows, in order, each with `Subtotal` = debits minus credits
// so far ("-1.2500", "0.0000"), whatever the server sent there. One amount
// that does not read (or a balance past the qint64 range) fails the call.
RowList currentAccountRows(const RowList &rows);
