#pragma once

#include "models/row.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class FakeBackend;

// A user with session fields of its own (level, point-of-sale flags...),
// laid over the shared "sessionFields".
struct DemoSignInUser {
    QString name;
    QString password;
    Row sessionFields;
};

// Sign-in and companies for running the client by hand: known users sign
// in, the company list comes from the data file, a switch moves the user and
// a switch to an "unconfirmed" company answers with a row that does not
// confirm it, so the way back can be tried. "Company.Header" answers the
// header of the session's company (its name, tax number and address). "sessionFields" go into every
// session row (access level, point-of-sale flags, country...);
// "userSessionFields" and `extraUsers` give a user fields of its own over them.
void installDemoSignIn(FakeBackend &backend, const QJsonObject &config, const QList<DemoSignInUser> &extraUsers = {});

// The user settings page ("Admin/Config.Query" and "Admin/Config.Update"),
// from `settings`, the settings row every user starts with: a user's saved
// fields are read back, and a saved "Codigo_Lingua" is the "Lingua" of that
// user's next sessions, as on a real server. Needs installDemoSignIn first.
void installDemoUserSettings(FakeBackend &backend, const Row &settings);

// The user a session of this back end was opened for; empty when unknown.
QString demoSessionUser(const FakeBackend &backend, const QString &session);
// The company of a session ("Empresa"); `unknown` when the session is not one of this back end's.
QString demoSessionCompany(const FakeBackend &backend, const QString &session, const QString &unknown = {});
// A back end that serves one company's data set for `server` answers for
// the sessions `server` opens: its parts read their users, companies and
// languages as the server's own do.
void shareDemoSessions(const FakeBackend &server, FakeBackend &company);
// The language code of a session's user ("PT", "GB", ...), as its session
// row gave it; empty when unknown.
QString demoSessionLanguage(const FakeBackend &backend, const QString &session);
