/*
 * Runs one shell script that leaves the authority's certificate, the server's certificate and its
 * key as PEM files in a temporary folder. The path methods name those files and serve() reads them
 * back, so make() has to succeed first; without it serve() finds no certificate and returns false.
 * The folder is removed with the object, which must therefore outlive every use of the paths.
 */
#pragma once

#include "fake_backend.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

// A certificate authority and a server certificate for 127.0.0.1, made with
// the openssl command, for tests that need HTTPS on loopback.
struct TestCertificates {
    QTemporaryDir folder;
    QString authority() const { return folder.filePath("ca.pem"); }
    QString certificate() const { return folder.filePath("server.pem"); }
    QString key() const { return folder.filePath("server.key"); }

    bool make()
    {
        // With set -e the first command that fails ends the script with a non-zero status, which
        // make() turns into false. The last command needs the files of those before it: ca.key to
        // sign server.csr, and ext.cnf for the address clients check.
        const QString script =
            QStringLiteral(
                "set -e; cd '%1';"
                "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA"
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null;"
                "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 "
                "2>/dev/null;"
                "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n' > ext.cnf;"
                "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
                " -extfile ext.cnf 2>/dev/null")
                .arg(folder.path());
        return folder.isValid() && QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script}) == 0;
    }

    // Serves the back end over HTTPS with the server certificate.
    bool serve(FakeBackend &backend, quint16 port = 0) const
    {
        QFile keyFile(key());
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificate());
        if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            return false;
        // Rsa matches the rsa:2048 key that make() asks for; -nodes left it unencrypted, so no
        // passphrase is passed.
        return backend.listenTls(certificates.first(), QSslKey(keyFile.readAll(), QSsl::Rsa), port);
    }
};
