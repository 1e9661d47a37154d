#pragma once

#include <QString>

class QUrl;

// Every request leaves over https, on every road: an address of any other
// scheme is refused before anything is sent, never upgraded behind the
// user's back.
namespace HttpsOnly {

// Whether a request may go to this address: https, with a host.
bool allows(const QUrl &address);
// The text shown when an address is refused, as the sign-in shows it.
QString refusal();

} // namespace HttpsOnly
