/*
 * Hands out as strings the settings that build-time macros fix; changing one needs a rebuild.
 */
#include "models/brevant_config.h"

namespace BrevantConfig {

QString api()
{
    return QStringLiteral(BREVANT_DEFAULT_SERVER);
}

QString serviceNamespace()
{
    return QStringLiteral(BREVANT_SERVICE_NAMESPACE);
}

QString version()
{
    return QStringLiteral(BREVANT_VERSION);
}

} // namespace BrevantConfig
