#include "widgets/app_language.h"

#include "texts/ferv_localizations.h"
#include "texts/pos_locale_controller.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

QList<QPointer<QTranslator>> _installed;

// The first of the files that exists in the folder, or none.
QString _firstExisting(const QDir &folder, const QStringList &names)
{
    for (const QString &name : names) {
        if (folder.exists(name))
            return folder.filePath(name);
    }
    return {};
}

} // namespace

namespace AppLanguage {

QStringList qtTranslationFiles(const QLocale &locale, const QString &folder)
{
    const QDir dir(folder);
    const QString language = QLocale::languageToCode(locale.language());
    const QString name = locale.name(); // "pt_PT"
    QStringList files;
    QString base = _firstExisting(
        dir, {QStringLiteral("qtbase_%1.qm").arg(name), QStringLiteral("qtbase_%1.qm").arg(language)});
    if (base.isEmpty()) {
        // The same language of another country reads better than English
        // (Qt's base module has Portuguese of Brazil only). Each country's
        // file is asked for by name: listing Qt's folder, hundreds of files,
        // cost the start more.
        QStringList others;
        const QList<QLocale> countries =
            QLocale::matchingLocales(locale.language(), QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale &country : countries) {
            const QString other = QStringLiteral("qtbase_%1.qm").arg(country.name());
            if (!others.contains(other) && dir.exists(other))
                others.append(other);
        }
        others.sort();
        if (!others.isEmpty())
            base = dir.filePath(others.first());
    }
    if (!base.isEmpty())
        files.append(base);
    // The older complete catalogue, where it exists for this locale.
    const QString complete = _firstExisting(dir, {QStringLiteral("qt_%1.qm").arg(name)});
    if (!complete.isEmpty() && !files.contains(complete))
        files.append(complete);
    return files;
}

void apply()
{
    const PosLocaleDefinition definition = PosLocaleController::effectiveDefinition();
    const QLocale locale = definition.locale.toQLocale();
    QLocale::setDefault(locale);

    for (const QPointer<QTranslator> &translator : std::as_const(_installed)) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    _installed.clear();
    // The last installed is asked first: our catalogue fills what Qt's own
    // files leave in English, and the file of this exact locale wins.
    _installed.append(new FervQtTranslator(definition.locale.tag(), QCoreApplication::instance()));
    for (const QString &file : qtTranslationFiles(locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(file))
            _installed.append(translator);
        else
            delete translator;
    }
    for (const QPointer<QTranslator> &translator : std::as_const(_installed))
        QCoreApplication::installTranslator(translator);

    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->setLayoutDirection(definition.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

void install(QCoreApplication *application)
{
    apply();
    QObject::connect(PosLocaleController::instance(), &PosLocaleController::languageChanged, application,
                     [] { apply(); });
}

} // namespace AppLanguage
