#pragma once

#include <QString>

namespace AppBrand {

// The brand image of the sign-in screen and the workspace's navigation.
inline QString logo()
{
    return QStringLiteral(":/assets/logo-ombrel.png");
}

// The same image drawn at the sign-in screen's two sizes (242 and 190
// pixels), shown as they are: scaling the large one delayed its first frame.
inline QString signInLogo(int size)
{
    return QStringLiteral(":/assets/logo-ombrel-%1.png").arg(size);
}

// The program's title on the window, the splash and the failure screen.
inline QString title()
{
    return QStringLiteral("Ombrel FERV");
}

} // namespace AppBrand
