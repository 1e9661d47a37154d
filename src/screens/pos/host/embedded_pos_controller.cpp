/*
 * Holds the session of an embedded point of sale and loads the device's configuration, moving
 * _phase from loading to ready or failed and emitting changed() at each step. Meanwhile a
 * registered handler turns a session expiry into expired() until the destructor clears it.
 */
#include "screens/pos/host/embedded_pos_controller.h"

#include "pos/models/pos_access_policy.h"
#include "pos/services/transport/pos_data_from_session.h"
#include "services/settings/config_service.h"
#include "texts/pos_locale_controller.h"

#include <QPointer>

namespace {

// Holds the controller weakly, so an expiry arriving after its destruction does nothing.
QCoro::Task<> _expire(QPointer<EmbeddedPosController> controller)
{
    if (controller)
        Q_EMIT controller->expired();
    co_return;
}

} // namespace

EmbeddedPosController::EmbeddedPosController(BrevantSession session, QString endpoint, QObject *parent)
    : QObject(parent), _session(std::move(session)), _data(posDataFromSession(_session, endpoint))
{
    QPointer<EmbeddedPosController> self = this;
    _handler = PosSessionNavigation::setExpiredHandler([self] { return _expire(self); });
}

EmbeddedPosController::~EmbeddedPosController()
{
    PosSessionNavigation::clearExpiredHandler(_handler);
}

// Until a configuration has loaded this is mesaZero, and allowed() judges access by that terminal.
PosTerminal EmbeddedPosController::terminal() const
{
    return _config ? _config->terminal : PosTerminal::mesaZero;
}

bool EmbeddedPosController::allowed() const
{
    return PosAccessPolicy::allows(terminal(), _data.nivel(), _data.pos(), _data.vendedor());
}

void EmbeddedPosController::usePosLanguage(const std::optional<AppConfig> &config, const QString &sessionLanguage)
{
    // The device's own language when one was chosen on it; else the user's.
    if (config && config->hasConfiguredLocale())
        PosLocaleController::useConfiguredCode(config->speechLocale);
    else
        PosLocaleController::useAccessLanguageCode(sessionLanguage);
}

QCoro::Task<> EmbeddedPosController::load()
{
    // If a second load starts while the first is waiting, the first one's ticket is no longer
    // current and its result is dropped.
    const LatestRequest::Ticket generation = _loads.next();
    QPointer<EmbeddedPosController> self = this;
    _phase = Phase::loading;
    Q_EMIT changed();
    std::optional<AppConfig> config;
    bool failed = false;
    try {
        ConfigService service;
        config = co_await service.load();
    } catch (const std::exception &) {
        failed = true;
    }
    // A closed host or a newer read: this outcome no longer counts, and the
    // language must not change behind the workspace's back.
    if (!self || !_loads.isCurrent(generation))
        co_return;
    if (failed) {
        _phase = Phase::failed;
    } else {
        // The language is taken from config before the move below empties it.
        usePosLanguage(config, _session.lingua);
        _config = std::move(config);
        _phase = Phase::ready;
    }
    Q_EMIT changed();
}
