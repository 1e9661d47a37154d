#pragma once

#include <QString>
#include <QStringList>

// A font file of a Debian font package, registered with the application:
// the family name to ask for, or empty when the file is in none of the
// folders (each below a system data folder, such as
// "fonts/truetype/liberation2/") or cannot be read. Needs a QGuiApplication.
QString loadSystemFont(const QStringList &folders, const QString &fileName);
