/*
 * Holds the sign-in form's state and keeps slow answers from overwriting newer input. Loading the
 * configuration or choosing a connection reads the saved login for its address, and login() signs
 * in, saves the login and opens the companies. Two counts settle races: _reads marks the newest
 * keyring read, and _inputs tells whether the user acted since a read was asked for. Coroutines
 * test that the controller is still there after a wait, either through a QPointer or through
 * whileAlive().
 */
#include "screens/sign_in/login_controller.h"

#include "platform/http_client.h"
#include "platform/secure_store.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/settings/login_credentials.h"
#include "support/brevant_config.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"

#include <QPointer>

namespace {

const QString _readFailed = QStringLiteral("Não foi possível ler a configuração.");
const QString _saveFailed = QStringLiteral("Não foi possível guardar a configuração.");
const QString _notRemembered = QStringLiteral(
    "O cofre de senhas do sistema não respondeu: o início de sessão não fica memorizado.");

// A keyring that gave no answer in time is said to be silent; one that
// answered, with a refusal or with a value that is no sign-in, gets the
// screen's own words.
QString _storeFailure(std::exception_ptr failure, const QString &answered)
{
    // The pointer must not be null; both callers test it first. Rethrowing is how the stored
    // exception gets back its type.
    try {
        std::rethrow_exception(failure);
    } catch (const SecureStoreException &error) {
        return error.unanswered() ? _notRemembered : answered;
    } catch (...) {
        return answered;
    }
}

std::optional<QString> _inputMessage(const QString &text)
{
    return FervText::optional(BrevantErrorText::localize(text, BrevantException::invalidRequest));
}

// Another server: the TLS sessions kept for resuming are dropped.
void _useServer(BrevantService &client, const QString &address)
{
    // Compared before setApi(), which would make the two addresses equal. Setting the same server
    // again keeps its TLS sessions.
    if (client.api() != address)
        HttpClient::forgetTlsSessions();
    client.setApi(address);
}

} // namespace

LoginController::LoginController(std::shared_ptr<BrevantService> client, OpenCompanies openCompanies, QObject *parent)
    : QObject(parent), _client(std::move(client)), _openCompanies(std::move(openCompanies)),
      _demoAddress(BrevantConfig::api())
{ }

QString LoginController::errorText() const
{
    // Localized at each call and not when stored, so the text follows a change of language.
    return _error ? BrevantErrorText::localize(*_error) : QString();
}

void LoginController::_setError(const std::optional<QString> &text)
{
    _error = text;
    Q_EMIT changed();
}

void LoginController::setUser(const QString &user)
{
    _user = user;
    _userInput();
    // A corrected field loses its message; only a sign-in adds one.
    if (_userError && !_user.trimmed().isEmpty()) {
        // Blanks alone do not count as a user name, as in login(). A password is not trimmed, so
        // there a blank does count.
        _userError.reset();
        Q_EMIT changed();
    }
}

void LoginController::setPassword(const QString &password)
{
    _password = password;
    _userInput();
    if (_passwordError && !_password.isEmpty()) {
        _passwordError.reset();
        Q_EMIT changed();
    }
}

QCoro::Task<> LoginController::_restoreCredentials(QString address, quint64 inputs, QString failed)
{
    QPointer<LoginController> self = this;
    // Each read takes a number. If read 1 is still waiting when read 2 starts, read 1 finds _reads
    // at 2 on its return and leaves without touching the form.
    const quint64 read = ++_reads;
    _inputsAsked = inputs;
    _credentialsSettled = false;
    // A keyring that refuses or does not answer leaves the inputs empty:
    // signing in still works, it is just not remembered.
    std::optional<SavedLogin> saved;
    std::exception_ptr unread;
    try {
        saved = co_await LoginCredentials::load(address);
    } catch (...) {
        unread = std::current_exception();
    }
    // A newer read owns the inputs.
    if (!self || read != _reads)
        co_return;
    _credentialsSettled = true;
    // Typed or signed in meanwhile: the user's input stays, and a keyring
    // message would only cover the sign-in's own.
    if (inputs != _inputs)
        co_return;
    if (unread)
        _setError(_storeFailure(unread, failed));
    // With nothing saved, or after a failed read, both fields are emptied, so a login for another
    // address does not remain.
    _user = saved ? saved->user : QString();
    _password = saved ? saved->password : QString();
    Q_EMIT credentialsChanged();
}

QCoro::Task<> LoginController::restoreCredentials()
{
    QPointer<LoginController> self = this;
    // Asked for when the list was read: what was typed since counts.
    co_await _restoreCredentials(active().uri().toString(), _credentialsSettled ? _inputs : _inputsAsked, _readFailed);
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> LoginController::loadConfiguration(bool withCredentials)
{
    // Taken before the first wait, so that typing during the load counts as newer than the saved
    // login.
    const quint64 inputs = _inputs;
    try {
        const ConnectionConfig connections = co_await whileAlive(this, ConnectionConfig::load());
        // Without credentials, a later restoreCredentials() does the read and compares against the
        // count noted here. If _inputs was 0 at the load and has moved on by then, the typed text
        // stays.
        if (withCredentials) {
            co_await whileAlive(this, _restoreCredentials(connections.active().uri().toString(), inputs, _readFailed));
        } else {
            // Still to come; a read under way was for the list before.
            ++_reads;
            _inputsAsked = inputs;
            _credentialsSettled = false;
        }
        // The new list is taken over only after the waits, with the client already on its server
        // when changed() goes out. A failure to load the list leaves the earlier connections in
        // use.
        _useServer(*_client, connections.active().uri().toString());
        _connections = connections;
        _loaded = true;
        Q_EMIT changed();
    } catch (...) {
        // When the owner is gone, the members are gone too, and not even a message may be set.
        if (!isOwnerGone(std::current_exception()))
            _setError(_readFailed);
    }
}

QCoro::Task<> LoginController::chooseConnection(QString id)
{
    const quint64 inputs = _inputs;
    // The change is made on a copy and saved first, so a failed save leaves the list and the
    // client's server as they were. A keyring failure does not throw out of _restoreCredentials():
    // it sets its message and the switch goes on.
    ConnectionConfig chosen = _connections;
    chosen.activeId = id;
    try {
        co_await whileAlive(this, chosen.save());
        co_await whileAlive(this, _restoreCredentials(chosen.active().uri().toString(), inputs, _saveFailed));
        _useServer(*_client, chosen.active().uri().toString());
        _connections = chosen;
        Q_EMIT changed();
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            _setError(_saveFailed);
    }
}

QCoro::Task<> LoginController::login(bool demo)
{
    // Until a configuration has loaded there is no address to sign in to, and a second press
    // during a sign-in is ignored.
    if (_busy || !_loaded)
        co_return;
    // A sign-in counts as input, so a keyring read still under way cannot replace the fields
    // afterwards.
    _userInput();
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

    // Copies, because the form and the connection can change during the waits: the login saved
    // below must be the one the server accepted.
    const QString address = active().uri().toString();
    const QString user = _user;
    const QString password = _password;
    std::shared_ptr<BrevantService> client = _client;
    try {
        if (demo) {
            // The demo borrows this client with its own address and login, and saves nothing.
            _useServer(*client, _demoAddress);
            const QList<BrevantSession> sessions = co_await client->loginSessions(BrevantConfig::demoUser(),
                                                                                  BrevantConfig::demoPassword());
            if (self) {
                PosLocaleController::useAccessLanguageCode(sessions.first().lingua);
                co_await _openCompanies(client->fork(), sessions);
            }
        } else {
            _useServer(*client, address);
            const QList<BrevantSession> sessions = co_await client->loginSessions(user, password);
            std::exception_ptr unsaved;
            // Reached only after the server accepted the login, so a refused password is not
            // stored. A failure to save leaves a message but does not stop the sign-in.
            try {
                co_await LoginCredentials::save(address, user, password);
            } catch (...) {
                unsaved = std::current_exception();
            }
            if (self && unsaved)
                _setError(_storeFailure(unsaved, _saveFailed));
            // The companies get a fork of the client, as this one is set back to the chosen server
            // below. _busy stays set until the opened task ends.
            if (self)
                co_await _openCompanies(client->fork(), sessions);
        }
    } catch (const BrevantException &error) {
        // Assigned without _setError(), because the changed() at the end announces it together
        // with _busy.
        if (self)
            _error = BrevantErrorText::forDisplay(error);
    } catch (...) {
    }
    // Undoes the demo's change of server on each outcome. The local pointer is used, since the
    // controller may be gone.
    _useServer(*client, address);
    if (self) {
        _busy = false;
        Q_EMIT changed();
    }
}
