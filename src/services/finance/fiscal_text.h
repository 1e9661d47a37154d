#pragma once

#include <QString>

// The e-invoice view's own texts in ten languages, for the few that the
// translation catalogue may lack. `languageCode` is the session's ("PT",
// "GB", "BR", "ES", ...); Portuguese gives the text itself, a language
// without a column English, a text outside the table itself.
QString fiscalText(const QString &text, const QString &languageCode);
