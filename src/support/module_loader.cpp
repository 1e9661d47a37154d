#include "support/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QStringList>
#include <QtDebug>
#include <dlfcn.h>

namespace {

QStringList _folders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath());
    folders.append(QStringLiteral(BREVANT_MODULE_DIR));
    return folders;
}

QString _file(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(QStringLiteral("lib%1.so").arg(name));
}

} // namespace

bool ModuleLoader::isLoaded(const QString &name)
{
    for (const QString &folder : _folders()) {
        // RTLD_NOLOAD only finds a library already there; the handle it
        // gives counts as one more opening, given back at once.
        if (void *handle = dlopen(QFile::encodeName(_file(folder, name)).constData(), RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(handle);
            return true;
        }
    }
    return false;
}

void *ModuleLoader::entryPoint(const QString &name, const char *symbol)
{
    const QStringList folders = _folders();
    QString failure;
    for (const QString &folder : folders) {
        // The exact file: not through the loader's search path (only the
        // program's own files), and no probing of other names.
        QLibrary library(_file(folder, name));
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
