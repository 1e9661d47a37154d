#include "widgets/app_language.h"

#include "texts/pos_locale_controller.h"
#include "texts/ferv_localizations.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

QPointer<QTranslator> _qtTranslator;

} // namespace

namespace AppLanguage {

void apply()
{
    const PosLocaleDefinition definition = PosLocaleController::effectiveDefinition();
    const QLocale locale = definition.locale.toQLocale();
    QLocale::setDefault(locale);

    if (_qtTranslator) {
        QCoreApplication::removeTranslator(_qtTranslator);
        delete _qtTranslator;
    }
    // Qt's own translations where it ships them; ours for the rest.
    auto *own = new QTranslator(QCoreApplication::instance());
    if (own->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        _qtTranslator = own;
    } else {
        delete own;
        _qtTranslator = new FervQtTranslator(definition.locale.tag(), QCoreApplication::instance());
    }
    QCoreApplication::installTranslator(_qtTranslator);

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
