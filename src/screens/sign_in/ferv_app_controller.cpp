/*
 * Runs the start-up in a fixed sequence and reduces its outcome to one stage. start() waits for
 * both catalogues, reads the settings only if both loaded, and then reports ready or failed. The
 * loaders can be supplied from outside, and those left empty get their defaults in the
 * constructor, so start() calls them without a test.
 */
#include "screens/sign_in/ferv_app_controller.h"

#include "texts/pos_locale_controller.h"
#include "services/settings/config_service.h"
#include "texts/pos_translation_assets.h"
#include "services/client/brevant_service.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"

#include <QHash>
#include <QPointer>

FervAppController::FervAppController(Loaders loaders, QObject *parent)
    : QObject(parent), _loaders(std::move(loaders)), _client(BrevantService::create())
{
    if (!_loaders.posTexts)
        _loaders.posTexts = PosTranslationAssets::load;
    if (!_loaders.translations)
        _loaders.translations = BvTranslations::load;
    if (!_loaders.settings)
        _loaders.settings = [] { return ConfigService().load(); };
}

FervAppController::~FervAppController()
{
    // Closed explicitly, because others may still hold the shared pointer that client() hands out.
    _client->close();
}

void FervAppController::_setStage(Stage stage)
{
    // Setting the same stage again is silent, so the first start() emits nothing for splash while
    // a retry after a failure does.
    if (_stage == stage)
        return;
    _stage = stage;
    Q_EMIT stageChanged();
}

QCoro::Task<> FervAppController::start()
{
    QPointer<FervAppController> self = this;
    _setStage(Stage::splash);
    // A local copy, since the settings loader is called after waits during which the controller
    // can be destroyed.
    const Loaders loaders = _loaders;

    // Both catalogues load together, and both must complete.
    bool failed = false;
    QCoro::Task<> posTexts = loaders.posTexts();
    QCoro::Task<> translations = loaders.translations();
    try {
        co_await posTexts;
    } catch (...) {
        failed = true;
    }
    // Awaited even when the first one failed, so a retry cannot begin while this load is still
    // running.
    try {
        co_await translations;
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        try {
            const std::optional<AppConfig> settings = co_await loaders.settings();
            // Having no stored settings is no failure. A code that is already configured wins over
            // the stored one.
            if (settings && settings->hasConfiguredLocale() && !PosLocaleController::configuredCode())
                PosLocaleController::useConfiguredCode(settings->speechLocale);
        } catch (...) {
            failed = true;
        }
    }
    if (self)
        self->_setStage(failed ? Stage::failed : Stage::ready);
}

QString FervAppController::failureText()
{
    static const QHash<QString, QString> texts{
        {"pt", "Não foi possível concluir o arranque."},
        {"en", "Could not complete startup."},
        {"es", "No se pudo completar el inicio."},
        {"fr", "Impossible de terminer le démarrage."},
        {"de", "Der Start konnte nicht abgeschlossen werden."},
        {"it", "Impossibile completare l’avvio."},
        {"nl", "Het opstarten kon niet worden voltooid."},
        {"ca", "No s’ha pogut completar l’inici."},
        {"gl", "Non foi posible completar o inicio."},
        {"eu", "Ezin izan da abioa osatu."},
        {"ga", "Níorbh fhéidir an tosú a chríochnú."},
    };
    // The configured code, else the language the window is built in.
    const auto configured = PosLocaleController::configuredCode();
    const QString tag = configured ? *configured : PosLocaleController::effectiveDefinition().locale.tag();
    // Keeps the language part alone: "pt-BR" and "PT_br" both give "pt". A language outside the
    // table gets the English text.
    const QString code = tag.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    return FervText::tr(texts.value(code, QStringLiteral("Could not complete startup.")));
}
