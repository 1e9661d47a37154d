#pragma once

#include <QList>
#include <QString>
#include <utility>

// Deployment settings fixed when the program is built.
namespace BrevantConfig {

// The built-in server (a host name), used when the device names none.
QString defaultServer();
// The built-in service address: https on the built-in server.
QString api();
// The back-office service's namespace URI: the default namespace of every
// SOAP body element and the prefix of SOAPAction.
QString serviceNamespace();
QString version();
// The operator's privacy pages (a base address ending in "/"), contact
// e-mail address and web site.
QString privacyBaseUrl();
QString contactEmail();
QString website();
// The deployment's administrator, lower case: always permission level 0.
QString administratorAddress();
// The host of the web map service that shows an address.
QString mapHost();
// The EU VAT-number check: the host of its checkVat endpoint and the
// namespace of its checkVat types.
QString viesHost();
QString viesTypesNamespace();
// The demonstration account of the sign-in screen.
QString demoUser();
QString demoPassword();
// The foot of every receipt: the tax authority's certificate number of this
// software ("Certificado n.º 0000/AT") and the maker's brand line.
QString receiptCertificateNumber();
QString receiptBrandLine();
// The version of the general conditions printed on a service order, sent
// with each save of one (12 characters).
QString conditionsVersion();

// The AI assistant: the host (and port) of its JSON endpoint and the host of
// the service that records answer ratings; both are reached over HTTPS.
QString aiHost();
QString aiFeedbackHost();
// The assistant's themes, key and label, in the order the menu offers them.
// The general theme "Geral" is one of them.
QList<std::pair<QString, QString>> aiThemes();

// Names the application and its organization, which also places its
// preference store; the program and its tools share them.
void applyApplicationNames();

} // namespace BrevantConfig
