/*
 * Tries the folders in order and returns the first family name of the first file that registers
 * with one.
 */
#include "support/system_font.h"

#include <QFontDatabase>
#include <QStandardPaths>

QString loadSystemFont(const QStringList &folders, const QString &fileName)
{
    for (const QString &folder : folders) {
        // Folder and name are joined as they are, so the folder must end with a slash.
        const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, folder + fileName);
        if (path.isEmpty())
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    return QString();
}
