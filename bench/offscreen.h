#pragma once

#include <QtGlobal>

// Benchmarks that draw do so off screen unless the caller names a platform,
// as the tests do, so a machine without a display runs them all the same.
// Call before the application object is made.
inline void benchOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
