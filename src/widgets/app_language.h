#pragma once

class QCoreApplication;

// Makes the whole application follow the interface language: the default
// locale, Qt's own labels and, in a windowed application, the writing
// direction. Applied at once and again on every language change.
namespace AppLanguage {

void install(QCoreApplication *application);
// Applies the current language now (install() calls it on every change).
void apply();

} // namespace AppLanguage
