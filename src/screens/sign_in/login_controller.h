#pragma once

#include "models/brevant_session.h"
#include "services/settings/connection_config.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class BrevantService;

// The sign-in: the connection list, the saved credentials of the active
// connection, validation, the ordinary and the demonstration sign-in. The
// screen binds to it; tests drive it without a window.
class LoginController : public QObject {
    Q_OBJECT
public:
    // Opens the company screen with a fork of the client and the sessions,
    // and completes when it closes.
    using OpenCompanies = std::function<QCoro::Task<>(std::shared_ptr<BrevantService>, QList<BrevantSession>)>;

    LoginController(std::shared_ptr<BrevantService> client, OpenCompanies openCompanies, QObject *parent = nullptr);

    const ConnectionConfig &connections() const { return _connections; }
    ApiConnection active() const { return _connections.active(); }
    bool loaded() const { return _loaded; }
    bool busy() const { return _busy; }
    bool canSignIn() const { return _loaded && !_busy; }
    // No saved sign-in is still to come: the last one asked for was read (or
    // could not be), or the user's input took its place.
    bool credentialsSettled() const { return _credentialsSettled; }
    // The error under the inputs, in the interface language; empty when none.
    QString errorText() const;
    std::optional<QString> userError() const { return _userError; }
    std::optional<QString> passwordError() const { return _passwordError; }

    const QString &user() const { return _user; }
    const QString &password() const { return _password; }
    // What the user types: a saved sign-in still being read never replaces it.
    void setUser(const QString &user);
    void setPassword(const QString &password);

    // Where the demonstration sign-in goes: the built-in service address.
    void setDemoAddress(const QString &address) { _demoAddress = address; }

    // The connection list, then the active connection's saved sign-in.
    // Without `withCredentials` the list alone: the form can show while the
    // saved sign-in, which opens the system's keychain, is read afterwards
    // (restoreCredentials).
    QCoro::Task<> loadConfiguration(bool withCredentials = true);
    // The active connection's saved sign-in into the inputs, unless the user
    // typed or started a sign-in while it was read.
    QCoro::Task<> restoreCredentials();
    QCoro::Task<> chooseConnection(QString id);
    QCoro::Task<> login(bool demo = false);

Q_SIGNALS:
    void changed();
    // The inputs were filled from a saved sign-in, or emptied.
    void credentialsChanged();

private:
    // `inputs`: the count of the user's inputs when it was asked for;
    // `failed`: what a keyring that answered but gave no sign-in shows.
    QCoro::Task<> _restoreCredentials(QString address, quint64 inputs, QString failed);
    void _userInput() { ++_inputs; }
    void _setError(const std::optional<QString> &text);

    std::shared_ptr<BrevantService> _client;
    OpenCompanies _openCompanies;
    ConnectionConfig _connections = ConnectionConfig::defaults();
    bool _loaded = false;
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<QString> _userError;
    std::optional<QString> _passwordError;
    QString _user;
    QString _password;
    QString _demoAddress;
    quint64 _reads = 0; // saved sign-ins asked for; only the last one lands
    quint64 _inputs = 0; // edits and sign-ins by the user
    quint64 _inputsAsked = 0; // _inputs when the last saved sign-in was asked for
    bool _credentialsSettled = true;
};
