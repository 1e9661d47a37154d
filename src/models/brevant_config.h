#pragma once

#include <QString>

// Deployment settings fixed when the program is built.
namespace BrevantConfig {

// The built-in service address, used when the device names no server.
QString api();
// The back-office service's namespace URI: the default namespace of every
// SOAP body element and the prefix of SOAPAction.
QString serviceNamespace();
QString version();
// The demonstration account of the sign-in screen.
QString demoUser();
QString demoPassword();

} // namespace BrevantConfig
