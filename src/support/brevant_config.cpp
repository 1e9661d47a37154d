#include "support/brevant_config.h"

#include <QCoreApplication>

namespace BrevantConfig {

QString defaultServer()
{
    return QStringLiteral(BREVANT_DEFAULT_SERVER);
}

QString api()
{
    static const QString address = QStringLiteral("https://") + defaultServer() + QStringLiteral("/service.asmx");
    return address;
}

QString serviceNamespace()
{
    return QStringLiteral(BREVANT_SERVICE_NAMESPACE);
}

QString version()
{
    return QStringLiteral(BREVANT_VERSION);
}

QString privacyBaseUrl()
{
    return QStringLiteral(BREVANT_PRIVACY_BASE);
}

QString contactEmail()
{
    return QStringLiteral(BREVANT_CONTACT_EMAIL);
}

QString administratorAddress()
{
    return QStringLiteral(BREVANT_ADMIN_ADDRESS).trimmed().toLower();
}

QString website()
{
    return QStringLiteral(BREVANT_WEBSITE);
}

QString mapHost()
{
    return QStringLiteral(BREVANT_MAP_HOST);
}

QString viesHost()
{
    return QStringLiteral(BREVANT_VIES_HOST);
}

QString viesTypesNamespace()
{
    return QStringLiteral(BREVANT_VIES_NAMESPACE);
}

QString demoUser()
{
    return QStringLiteral(BREVANT_DEMO_USER);
}

QString demoPassword()
{
    return QStringLiteral(BREVANT_DEMO_PASSWORD);
}

QString receiptCertificateNumber()
{
    return QStringLiteral(BREVANT_RECEIPT_CERTIFICATE_NUMBER);
}

QString receiptBrandLine()
{
    return QStringLiteral(BREVANT_RECEIPT_BRAND_LINE);
}

void applyApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationVersion(version());
}

} // namespace BrevantConfig
