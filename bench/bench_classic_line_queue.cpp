// A tap on the touch point of sale against the floor the network sets,
// the fake back end answering from a process of its own, measured pair by
// pair (A B A B, median of the pairs' ratios, min and max beside it):
// - a tap: from an article tap (ClassicWorkspace::insert) on an idle queue
//   until its POS.Insert is answered and the queue idle again, against a
//   bare post of the same bytes on a live connection (goal: within 1.5x).
//   Each tap makes a client of its own and asks the server to close the
//   connection, so this measures what resuming the TLS session saves;
// - a burst: thirty taps in one go until the queue is idle, against thirty
//   bare posts of the same bytes one after another on a live connection
//   (goal: within 2x).
#include "fake_backend.h"
#include "paired.h"
#include "server_process.h"
#include "task_runner.h"

#include "pos/models/classic_keypad.h"
#include "pos/models/global_data.h"
#include "screens/pos/sales/classic_workspace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace {

constexpr int _burst = 30;
const QString _sessionId = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");

GlobalData _session(const QUrl &server)
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = _sessionId,
                       .codigoLingua = QStringLiteral("PT"),
                       .apiUrl = server.toString()});
}

const ClassicArticle _coffee{.code = QStringLiteral("CAF1"), .description = QStringLiteral("Café")};

QByteArray _insertReply()
{
    return FakeBackend::mobRows({{{"Status", "OK"}}});
}

void _serveInserts(FakeBackend &backend)
{
    backend.setDefaultReply(FakeBackend::ok(_insertReply()));
}

void _waitIdle(ClassicWorkspace &workspace)
{
    TestSupport::run(workspace.lineQueue()->drained());
}

// The request one tap sends, caught by a back end in this process.
FakeBackend::Request _tapRequest()
{
    FakeBackend backend;
    if (!backend.listenTrusted())
        return {};
    backend.setDefaultReply(FakeBackend::ok(_insertReply()));
    ClassicWorkspace workspace(_session(backend.url()), PosTerminal::mesaZero);
    ClassicKeypad keypad;
    workspace.insert(_coffee, &keypad, {});
    _waitIdle(workspace);
    return backend.requests().value(0);
}

// One bare post of `request`'s bytes on `manager`'s live connection, the
// reply read whole.
void _barePost(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body)
{
    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->readAll().isEmpty())
        Paired::failed() = true;
    reply->deleteLater();
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<QString> folder = ServerProcess::serveFolder(argc, argv)) {
        QCoreApplication app(argc, argv);
        return ServerProcess::serve(*folder, _serveInserts);
    }
    QCoreApplication app(argc, argv);
    const ServerProcess::Child server;
    const FakeBackend::Request tap = _tapRequest();
    if (server.url().isEmpty() || tap.body.isEmpty()) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }

    QNetworkRequest bare(server.url());
    bare.setRawHeader("Content-Type", tap.header("Content-Type"));
    bare.setRawHeader("SOAPAction", tap.header("SOAPAction"));
    QNetworkAccessManager manager;

    ClassicWorkspace workspace(_session(server.url()), PosTerminal::mesaZero);
    ClassicKeypad keypad;
    const auto tapOnce = [&] {
        if (!workspace.insert(_coffee, &keypad, {}))
            Paired::failed() = true;
        _waitIdle(workspace);
    };
    Paired::ratio("Tap vs bare post on a live connection", tapOnce,
                  [&] { _barePost(manager, bare, tap.body); }, 1.5);
    Paired::ratio(
        "30 taps vs 30 sequential bare posts",
        [&] {
            for (int i = 0; i < _burst; ++i) {
                if (!workspace.insert(_coffee, &keypad, {}))
                    Paired::failed() = true;
            }
            _waitIdle(workspace);
        },
        [&] {
            for (int i = 0; i < _burst; ++i)
                _barePost(manager, bare, tap.body);
        },
        2.0);
    return 0;
}
