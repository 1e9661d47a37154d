#pragma once

#include <QByteArray>
#include <QString>

class NetworkEngine;

// Extra certificate authorities for HTTPS and mail, beside the system's. Qt does not
// read SSL_CERT_FILE; this program reads one variable of its own,
// BREVANT_EXTRA_CA_FILE, naming a PEM file (the demonstration back end's
// authority, a company's own). Verification always stays on.
namespace TlsTrust {

inline constexpr const char *environmentVariable = "BREVANT_EXTRA_CA_FILE";

// Adds the PEM file's certificates to the default TLS configuration (this
// opens the network engine). False when the file holds none.
bool addCertificateAuthorities(const QString &pemFile);
// The authorities added so far, as PEM, for TLS clients other than Qt's
// (mail); empty while none was added.
QByteArray addedAuthorities();
// Remembers BREVANT_EXTRA_CA_FILE when set, for the network engine to add
// as it opens: nothing is parsed at start. A file that cannot be read is
// reported on the console at once and otherwise ignored.
void installFromEnvironment();
// The network engine's: adds the remembered file, once.
void applyRemembered(NetworkEngine &engine);

} // namespace TlsTrust
