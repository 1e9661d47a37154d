#pragma once

#include <QByteArray>
#include <QFile>

// The files this process has mapped (/proc/self/maps), to check which
// libraries are loaded; empty where the system has no such file.
inline QByteArray mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}
