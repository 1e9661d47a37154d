#pragma once

#include "models/row.h"

#include <QString>
#include <optional>

// Reading the rows of the e-invoice submission list.

// The row's `Documento`, trimmed; empty when missing. A row without one can
// be neither ticked nor printed.
QString fiscalDocument(const Row &row);
// "1" or "true" in any case, blanks around allowed; nothing is false.
bool fiscalFlag(const std::optional<QString> &text);
// The error flag: the first non-empty of `Erro` and `_Erro_`.
bool fiscalErrorFlag(const Row &row);
// The mail mark: the first of `Email`, `Column1`, `Column26` the row has.
bool fiscalMailMark(const Row &row);
