#pragma once

#include <QString>

namespace AppBrand {

// The brand image of the sign-in screen and the workspace's navigation.
inline QString logo()
{
    return QStringLiteral(":/assets/logo-ombrel.png");
}

// The program's title on the window, the splash and the failure screen.
inline QString title()
{
    return QStringLiteral("Ombrel FERV");
}

} // namespace AppBrand
