#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Extra certificate authorities for HTTPS and mail, beside the system's. Qt does not
// read SSL_CERT_FILE; this program reads one variable of its own,
// BREVANT_EXTRA_CA_FILE, naming a PEM file (the demonstration back end's
// authority, a company's own). Verification always stays on.
namespace TlsTrust {

inline constexpr const char *environmentVariable = "BREVANT_EXTRA_CA_FILE";

// Adds the PEM file's certificates to the default TLS configuration. False
// when the file holds none.
bool addCertificateAuthorities(const QString &pemFile);
// The authorities added so far, for TLS clients other than Qt's (mail).
QList<QSslCertificate> addedAuthorities();
// Reads BREVANT_EXTRA_CA_FILE when set; a file that cannot be read is
// reported on the console and otherwise ignored.
void installFromEnvironment();

} // namespace TlsTrust
