#pragma once

#include "fake_backend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

// The fake back end in a process of its own (the benchmark program again,
// started with --serve <folder>), so that its work is charged to neither
// side of a ratio. It serves over TLS with the test certificate, which the
// parent trusts, keeps no record of the requests and ends with its parent.
namespace ServerProcess {

// The certificate folder when this process was started to serve.
inline std::optional<QString> serveFolder(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--serve") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return std::nullopt;
}

// Whether this process was started to serve through a TlsFront, on which
// a new connection resumes an earlier TLS session (QSslServer never does).
inline bool serveResuming(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--resuming") == 0)
            return true;
    }
    return false;
}

// The server side: `configure` sets its replies; runs until the parent goes
// away and returns the exit code.
inline int serve(const QString &folder, const std::function<void(FakeBackend &)> &configure, bool resuming = false)
{
    FakeBackend backend;
    QFile keyFile(folder + QStringLiteral("/server.key"));
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(folder + QStringLiteral("/server.pem"));
    if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return 1;
    const QSslKey key(keyFile.readAll(), QSsl::Rsa);
    if (!(resuming ? backend.listenTlsResuming(chain.first(), key) : backend.listenTls(chain.first(), key)))
        return 1;
    configure(backend);
    QObject::connect(&backend, &FakeBackend::requestReceived, &backend, [&backend] { backend.clearRequests(); });
    std::printf("%d\n", int(backend.port()));
    std::fflush(stdout);
    const pid_t parent = getppid();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [parent] {
        if (getppid() != parent)
            QCoreApplication::quit();
    });
    watch.start(500);
    return QCoreApplication::exec();
}

// The parent side: starts the server and gives its address. `resuming`:
// through a TlsFront (see serveResuming).
class Child {
public:
    explicit Child(bool resuming = false)
    {
        const QString authority = FakeBackend::trustedAuthority();
        QStringList arguments{QStringLiteral("--serve"), QFileInfo(authority).absolutePath()};
        if (resuming)
            arguments << QStringLiteral("--resuming");
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QCoreApplication::applicationFilePath(), arguments);
        if (authority.isEmpty() || !_process.waitForReadyRead(300000))
            return;
        _url = QUrl(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(_process.readLine().trimmed().toInt()));
    }
    ~Child()
    {
        _process.kill();
        _process.waitForFinished();
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Empty when the server did not start.
    QUrl url() const { return _url; }

private:
    QProcess _process;
    QUrl _url;
};

} // namespace ServerProcess
