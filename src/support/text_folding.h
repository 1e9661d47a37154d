#pragma once

#include <QString>

// Lower case with the Portuguese accents taken off ("São" → "sao"), for
// comparisons that must not care about either.
QString foldAccents(const QString &text);
