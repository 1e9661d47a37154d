#include "platform/tls_trust.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtDebug>

namespace TlsTrust {

namespace {

QList<QSslCertificate> &added()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

} // namespace

bool addCertificateAuthorities(const QString &pemFile)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    authorities += certificates;
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    added() += certificates;
    return true;
}

QList<QSslCertificate> addedAuthorities()
{
    return added();
}

void installFromEnvironment()
{
    const QString file = qEnvironmentVariable(environmentVariable);
    if (file.isEmpty())
        return;
    if (!addCertificateAuthorities(file))
        qWarning("%s names %s, which holds no PEM certificate", environmentVariable, qPrintable(file));
}

} // namespace TlsTrust
