#pragma once

#include <QStringList>

class QCoreApplication;
class QLocale;

// Makes the whole application follow the interface language: the default
// locale, Qt's own labels and, in a windowed application, the writing
// direction. Applied at once and again on every language change.
namespace AppLanguage {

void install(QCoreApplication *application);
// Applies the current language now (install() calls it on every change).
void apply();
// Qt's own catalogues for the locale in the folder, least preferred first:
// the base module (of the same language in another country when Qt lacks
// this one), then the older complete catalogue of the exact locale.
QStringList qtTranslationFiles(const QLocale &locale, const QString &folder);

} // namespace AppLanguage
