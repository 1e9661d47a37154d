#pragma once

#include "models/app_config.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The user name and password that last signed in to a server.
struct SavedLogin {
    QString user; // as typed
    QString password;
};

// Saved sign-ins, one per service address, in the secure store.
namespace LoginCredentials {

// "brevant.login.v1." and the lower-case SHA-256 of the address as given.
QString key(const QString &address);
// Nothing when none is saved; throws FormatException for a value that is
// not a sign-in, and SecureStoreException when the store cannot answer.
QCoro::Task<std::optional<SavedLogin>> load(QString address);
QCoro::Task<> save(QString address, QString user, QString password);

} // namespace LoginCredentials

// The installation identity every sign-in sends: "linux:" and 32 hex
// digits made once from a secure random source, or "linux:unknown" when
// the preferences cannot keep it.
namespace LoginDeviceIdentity {

QCoro::Task<QString> value();
// Forgets the identity of this process, so the next value() loads again.
void resetForTesting();

} // namespace LoginDeviceIdentity

// The country of the demonstration access for a country code: "BR" in any
// case gives Brazil, anything else (none too) Portugal.
TestCountry resolveTestCountry(const std::optional<QString> &code);
