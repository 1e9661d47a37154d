/*
 * Adds extra certificate authorities without opening the network engine at start.
 * installFromEnvironment() only checks that the file can be opened and keeps its path;
 * applyRemembered() later hands that path to the engine. The path must therefore be set before the
 * engine opens.
 */
#include "platform/tls_trust.h"

#include "platform/network_engine.h"

#include <QFile>
#include <QtDebug>
#include <utility>

namespace TlsTrust {

namespace {

// Set at start, before any thread; read when the engine opens.
QString &remembered()
{
    static QString file;
    return file;
}

} // namespace

bool addCertificateAuthorities(const QString &pemFile)
{
    NetworkEngine *engine = NetworkEngine::instance();
    return engine && engine->addCertificateAuthorities(pemFile);
}

QByteArray addedAuthorities()
{
    // The remembered file counts once the engine has it.
    NetworkEngine *engine = remembered().isEmpty() ? NetworkEngine::ifOpen() : NetworkEngine::instance();
    return engine ? engine->addedAuthorities() : QByteArray();
}

void installFromEnvironment()
{
    const QString file = qEnvironmentVariable(environmentVariable);
    if (file.isEmpty())
        return;
    QFile readable(file);
    if (!readable.open(QIODevice::ReadOnly)) {
        qWarning("%s names %s, which holds no PEM certificate", environmentVariable, qPrintable(file));
        return;
    }
    remembered() = file;
}

void applyRemembered(NetworkEngine &engine)
{
    // The exchange empties the path before the engine is called, so a second call finds nothing to
    // add, even when the first one failed.
    const QString file = std::exchange(remembered(), {});
    if (!file.isEmpty() && !engine.addCertificateAuthorities(file))
        qWarning("%s names %s, which holds no PEM certificate", environmentVariable, qPrintable(file));
}

} // namespace TlsTrust
