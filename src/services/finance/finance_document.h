#pragma once

#include "models/row.h"

#include <QString>

// What the finance lists share about the document a row names.

// "1" or "true" in any case, blanks around allowed.
bool financeFlag(const QString &text);
// Whether `Documento` reads as a whole number above zero (of any size,
// blanks around allowed).
bool financeNamesDocument(const Row &row);
// A real document that is not a system one: its PDF can be opened.
bool financeDocumentCanPrint(const Row &row);
