#include "screens/sign_in/login_controller.h"

#include "support/brevant_config.h"
#include "texts/pos_locale_controller.h"
#include "services/brevant_error_text.h"
#include "services/brevant_exception.h"
#include "services/brevant_service.h"
#include "texts/ferv_text.h"
#include "services/login_credentials.h"

#include <QPointer>

namespace {

const QString _readFailed = QStringLiteral("Não foi possível ler a configuração.");
const QString _saveFailed = QStringLiteral("Não foi possível guardar a configuração.");

std::optional<QString> _inputMessage(const QString &text)
{
    return FervText::optional(BrevantErrorText::localize(text, BrevantException::invalidRequest));
}

} // namespace

LoginController::LoginController(std::shared_ptr<BrevantService> client, OpenCompanies openCompanies, QObject *parent)
    : QObject(parent), _client(std::move(client)), _openCompanies(std::move(openCompanies)),
      _demoAddress(BrevantConfig::api())
{ }

QString LoginController::errorText() const
{
    return _error ? BrevantErrorText::localize(*_error) : QString();
}

void LoginController::_setError(const std::optional<QString> &text)
{
    _error = text;
    Q_EMIT changed();
}

QCoro::Task<> LoginController::_restoreCredentials(QString address)
{
    const std::optional<SavedLogin> saved = co_await LoginCredentials::load(address);
    _user = saved ? saved->user : QString();
    _password = saved ? saved->password : QString();
    Q_EMIT credentialsChanged();
}

QCoro::Task<> LoginController::loadConfiguration()
{
    QPointer<LoginController> self = this;
    try {
        const ConnectionConfig connections = co_await ConnectionConfig::load();
        if (!self)
            co_return;
        co_await _restoreCredentials(connections.active().uri().toString());
        if (!self)
            co_return;
        _client->setApi(connections.active().uri().toString());
        _connections = connections;
        _loaded = true;
        Q_EMIT changed();
    } catch (...) {
        if (self)
            _setError(_readFailed);
    }
}

QCoro::Task<> LoginController::chooseConnection(QString id)
{
    QPointer<LoginController> self = this;
    ConnectionConfig chosen = _connections;
    chosen.activeId = id;
    try {
        co_await chosen.save();
        if (!self)
            co_return;
        co_await _restoreCredentials(chosen.active().uri().toString());
        if (!self)
            co_return;
        _client->setApi(chosen.active().uri().toString());
        _connections = chosen;
        Q_EMIT changed();
    } catch (...) {
        if (self)
            _setError(_saveFailed);
    }
}

QCoro::Task<> LoginController::login(bool demo)
{
    if (_busy || !_loaded)
        co_return;
    QPointer<LoginController> self = this;
    if (!demo) {
        _userError = _user.trimmed().isEmpty() ? _inputMessage(QStringLiteral("Indique o utilizador.")) : std::nullopt;
        _passwordError = _password.isEmpty() ? _inputMessage(QStringLiteral("Indique a palavra-passe.")) : std::nullopt;
        if (_userError || _passwordError) {
            Q_EMIT changed();
            co_return;
        }
    }
    _userError.reset();
    _passwordError.reset();
    _busy = true;
    _setError(std::nullopt);

    const QString address = active().uri().toString();
    const QString user = _user;
    const QString password = _password;
    std::shared_ptr<BrevantService> client = _client;
    try {
        if (demo) {
            client->setApi(_demoAddress);
            const QList<BrevantSession> sessions = co_await client->loginSessions(BrevantConfig::demoUser(),
                                                                                  BrevantConfig::demoPassword());
            if (self) {
                PosLocaleController::useAccessLanguageCode(sessions.first().lingua);
                co_await _openCompanies(client->fork(), sessions);
            }
        } else {
            client->setApi(address);
            const QList<BrevantSession> sessions = co_await client->loginSessions(user, password);
            bool saved = true;
            try {
                co_await LoginCredentials::save(address, user, password);
            } catch (...) {
                saved = false;
            }
            if (!saved)
                throw BrevantException(_saveFailed, BrevantException::serviceError);
            if (self)
                co_await _openCompanies(client->fork(), sessions);
        }
    } catch (const BrevantException &error) {
        if (self)
            _error = BrevantErrorText::forDisplay(error);
    } catch (...) {
    }
    client->setApi(address);
    if (self) {
        _busy = false;
        Q_EMIT changed();
    }
}
