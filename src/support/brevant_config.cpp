/*
 * Gives the rest of the program the settings compiled in through the BREVANT macros, so changing
 * one of those means building again. Each macro must expand to a plain string literal, because
 * QStringLiteral builds its data at compile time. Nearly everything here just returns a value;
 * applyApplicationNames is the exception, as it changes the state of the running application.
 */
#include "support/brevant_config.h"

#include <QCoreApplication>

namespace BrevantConfig {

QString defaultServer()
{
    return QStringLiteral(BREVANT_DEFAULT_SERVER);
}

QString api()
{
    // Joined once, on the first call, and kept. The scheme and path are added here, so the server
    // setting must be a bare host name; a scheme or trailing slash in it would be doubled in the
    // address.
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
    // Outer blanks and capitals in the build setting are dropped, so code comparing a user's
    // address with this one has to lower-case that address too.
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

QString aiHost()
{
    return QStringLiteral(BREVANT_AI_HOST);
}

QString aiFeedbackHost()
{
    return QStringLiteral(BREVANT_AI_FEEDBACK_HOST);
}

QList<std::pair<QString, QString>> aiThemes()
{
    // Each pair is the key, then the label shown: "RecursosHumanos" goes with "Recursos humanos",
    // and "POS" with "Ponto de venda". A list rather than a hash keeps the menu order. The
    // accented labels need this source to be compiled as UTF-8.
    static const QList<std::pair<QString, QString>> themes{
        {QStringLiteral("Geral"), QStringLiteral("Geral")},
        {QStringLiteral("Administrador"), QStringLiteral("Administrador")},
        {QStringLiteral("Administrativo"), QStringLiteral("Administrativo")},
        {QStringLiteral("Clientes"), QStringLiteral("Clientes")},
        {QStringLiteral("Fornecedores"), QStringLiteral("Fornecedores")},
        {QStringLiteral("Vendas"), QStringLiteral("Vendas")},
        {QStringLiteral("Compras"), QStringLiteral("Compras")},
        {QStringLiteral("Stocks"), QStringLiteral("Stocks")},
        {QStringLiteral("Artigos"), QStringLiteral("Artigos")},
        {QStringLiteral("Tesouraria"), QStringLiteral("Tesouraria")},
        {QStringLiteral("Contabilidade"), QStringLiteral("Contabilidade")},
        {QStringLiteral("RecursosHumanos"), QStringLiteral("Recursos humanos")},
        {QStringLiteral("POS"), QStringLiteral("Ponto de venda")},
        {QStringLiteral("Reparacoes"), QStringLiteral("Reparações")},
        {QStringLiteral("Agenda"), QStringLiteral("Agenda")},
        {QStringLiteral("Kanban"), QStringLiteral("Kanban")},
        {QStringLiteral("Encomendas"), QStringLiteral("Encomendas")},
        {QStringLiteral("LojaOnline"), QStringLiteral("Loja online")},
        {QStringLiteral("Marketplaces"), QStringLiteral("Marketplaces")},
        {QStringLiteral("Entregas"), QStringLiteral("Entregas ao domicílio")},
        {QStringLiteral("Fiscalidade"), QStringLiteral("Fiscalidade")},
    };
    return themes;
}

QString receiptBrandLine()
{
    return QStringLiteral(BREVANT_RECEIPT_BRAND_LINE);
}

QString conditionsVersion()
{
    return QStringLiteral(BREVANT_CONDITIONS_VERSION);
}

void applyApplicationNames()
{
    // Set these before any QSettings is made without explicit names, since it takes its location
    // from them. Changing the organization or application name moves that location, and
    // preferences saved under the old names are no longer found.
    QCoreApplication::setOrganizationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationName(QStringLiteral("Brevant"));
    QCoreApplication::setApplicationVersion(version());
}

} // namespace BrevantConfig
