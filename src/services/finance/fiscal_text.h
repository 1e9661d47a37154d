#pragma once

#include <QString>

// The e-invoice view's own words for its few texts, in ten languages
// (assets/fiscal_texts.json). `languageCode` is a session's ("PT", "GB",
// "BR", "ES", ...) or a catalogue's ("en", "pt-BR"); Portuguese gives the
// text itself, a language without a table English, a text outside the
// table itself.
QString fiscalText(const QString &text, const QString &languageCode);
// Whether the table has words of its own for the text.
bool fiscalTextHolds(const QString &text);
