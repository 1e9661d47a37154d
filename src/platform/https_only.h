#pragma once

#include <QString>
#include <QUrl>

// Every request leaves over https, on every road: an address of any other
// scheme is refused before anything is sent, never upgraded behind the
// user's back. Header-only: the network module checks the same way.
namespace HttpsOnly {

// Whether a request may go to this address: https, with a host.
inline bool allows(const QUrl &address)
{
    return address.isValid() && address.scheme().compare(u"https", Qt::CaseInsensitive) == 0
        && !address.host().isEmpty();
}

// The text shown when an address is refused, as the sign-in shows it.
inline QString refusal()
{
    return QStringLiteral("A ligação ao servidor não é segura. Use um endereço https.");
}

// Whether an answer is a redirect: a download follows one only on the
// server it asked, so one that reaches its caller points elsewhere.
inline bool isRedirect(int status)
{
    return status >= 300 && status < 400;
}

// What the user is told of a redirect to another address, which is never
// followed.
inline QString redirectedElsewhere()
{
    return QStringLiteral("O servidor respondeu com um redirecionamento para outro endereço.");
}

// What the user is told when an address written http://, asked over https,
// found no TLS there: the server named by its host and port.
inline QString notAnsweredOverHttps(const QUrl &address)
{
    QString text = QStringLiteral("O servidor não respondeu por https em {address}. O programa só usa ligações https.");
    return text.replace(QStringLiteral("{address}"), address.authority());
}

// Whether an address is written http://, which is asked over https.
inline bool isPlainHttp(const QUrl &address)
{
    return address.scheme().compare(u"http", Qt::CaseInsensitive) == 0;
}

} // namespace HttpsOnly
