#include "support/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>
#include <QtDebug>

void *ModuleLoader::entryPoint(const QString &name, const char *symbol)
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath());
    folders.append(QStringLiteral(BREVANT_MODULE_DIR));
    QString failure;
    for (const QString &folder : folders) {
        // The exact file: not through the loader's search path (only the
        // program's own files), and no probing of other names.
        QLibrary library(QDir(folder).filePath(QStringLiteral("lib%1.so").arg(name)));
        if (!library.load()) {
            failure = library.errorString();
            continue;
        }
        if (void *function = reinterpret_cast<void *>(library.resolve(symbol)))
            return function;
        failure = library.errorString();
    }
    qWarning().noquote() << "module" << name << "could not be opened:" << failure;
    return nullptr;
}
