#include "platform/tls_trust.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtDebug>

namespace TlsTrust {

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
    return true;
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
