// A tap on the touch point of sale against the floor the network sets,
// the fake back end answering from a process of its own, measured pair by
// pair (A B A B, median of the pairs' ratios, min and max beside it):
// - a tap: from an article tap (ClassicWorkspace::insert) on an idle queue
//   until its POS.Insert is answered and the queue idle again, against a
//   bare post of the same bytes on a live connection (goal: within 1.5x).
//   Each tap goes on a connection of its own that the server closes after
//   the reply: the one opened ahead (resuming the TLS session) when the tap
//   before took the last;
// - a burst: thirty taps in one go until the queue is idle, against thirty
//   bare posts of the same bytes one after another on a live connection
//   (goal: within 2x).
// Taps go to a server that lets a session be resumed (a TlsFront); the bare
// posts to one without that relay, so its hop is charged to the taps only.
// The same two ratios against a server that never resumes show what a full
// handshake per tap costs, and three more split a tap's time between its
// new connection, the rest, and the front's relay hop; and, for information,
// a tap that finds its connection ready (taps a moment apart, as a person
// makes them: the wait for the connection opened ahead is not timed, and is
// printed under that verdict). The ticket read-back
// that follows each tapped block is called off, so that it cannot land in
// the next sample.
#include "fake_backend.h"
#include "paired.h"
#include "server_process.h"
#include "task_runner.h"

#include "platform/network/ready_connection.h"
#include "pos/models/classic_keypad.h"
#include "pos/models/global_data.h"
#include "screens/pos/sales/classic_workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int _burst = 30;
// A tap's figures swing with the machine's load (each crosses processes
// several times): more and longer samples than the harness's default.
constexpr int _pairs = 41;
constexpr double _sampleSeconds = 0.1;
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
    // The read-back, 450 ms later, would land in whichever sample runs then.
    if (auto *readBack = workspace.lineQueue()->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        readBack->stop();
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

// Posts `body` on `manager` and reads the reply whole; the caller frees it.
QNetworkReply *_postAndRead(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body)
{
    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->readAll().isEmpty())
        Paired::failed() = true;
    return reply;
}

// One bare post of `request`'s bytes on `manager`'s live connection.
void _barePost(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &body)
{
    _postAndRead(manager, request, body)->deleteLater();
}

// The same on a new manager and connection, closed after the reply, that
// resumes the TLS session of the one before: a tap's network part alone.
void _bareNewConnection(QNetworkRequest request, const QByteArray &body, QByteArray &ticket)
{
    QNetworkAccessManager manager;
    request.setRawHeader("Connection", "close");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    tls.setSessionTicket(ticket);
    request.setSslConfiguration(tls);
    QNetworkReply *reply = _postAndRead(manager, request, body);
    ticket = reply->sslConfiguration().sessionTicket();
    delete reply;
}

// Until the connection opened ahead to `server` is ready (or a time
// limit far above any handshake).
void _waitReady(const QUrl &server)
{
    ReadyConnection *ready = ReadyConnection::ofThisThread();
    QElapsedTimer waited;
    waited.start();
    while (ready && !ready->isReady(server) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// `tap` against `bare`, pair by pair, each tap started once its connection
// is ready; that wait is not timed, and is printed under the verdict.
void _readyTapRatio(const char *name, const QUrl &server, const std::function<void()> &tap,
                    const std::function<void()> &bare)
{
    constexpr int calls = 10;
    Paired::failed() = false;
    Paired::firstCall(tap);
    Paired::firstCall(bare);
    std::vector<double> ratios;
    for (int pair = 0; pair < _pairs; ++pair) {
        double tapSeconds = 0;
        for (int i = 0; i < calls; ++i) {
            Paired::untimedStep([&server] { _waitReady(server); });
            tapSeconds += Paired::timeCalls(tap, 1);
        }
        ratios.push_back(tapSeconds / std::max(Paired::timeCalls(bare, calls), 1e-12));
    }
    Paired::report(name, ratios, 0, calls);
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<QString> folder = ServerProcess::serveFolder(argc, argv)) {
        QCoreApplication app(argc, argv);
        return ServerProcess::serve(*folder, _serveInserts, ServerProcess::serveResuming(argc, argv));
    }
    QCoreApplication app(argc, argv);
    const ServerProcess::Child server;
    const ServerProcess::Child resuming(true);
    const FakeBackend::Request tap = _tapRequest();
    if (server.url().isEmpty() || resuming.url().isEmpty() || tap.body.isEmpty()) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }

    QNetworkRequest bare(server.url());
    bare.setRawHeader("Content-Type", tap.header("Content-Type"));
    bare.setRawHeader("SOAPAction", tap.header("SOAPAction"));
    QNetworkAccessManager manager;
    const auto barePost = [&] { _barePost(manager, bare, tap.body); };
    const auto barePosts = [&] {
        for (int i = 0; i < _burst; ++i)
            _barePost(manager, bare, tap.body);
    };

    ClassicWorkspace workspace(_session(resuming.url()), PosTerminal::mesaZero);
    ClassicWorkspace fullHandshakes(_session(server.url()), PosTerminal::mesaZero);
    ClassicKeypad keypad;
    const auto tapOnce = [&keypad](ClassicWorkspace &on) {
        if (!on.insert(_coffee, &keypad, {}))
            Paired::failed() = true;
        _waitIdle(on);
    };
    const auto burst = [&keypad](ClassicWorkspace &on) {
        for (int i = 0; i < _burst; ++i) {
            if (!on.insert(_coffee, &keypad, {}))
                Paired::failed() = true;
        }
        _waitIdle(on);
    };

    Paired::ratio("Tap vs bare post on a live connection", [&] { tapOnce(workspace); }, barePost, 1.5, _pairs,
                  _sampleSeconds);
    Paired::ratio("30 taps vs 30 sequential bare posts", [&] { burst(workspace); }, barePosts, 2.0, _pairs,
                  _sampleSeconds);

    _readyTapRatio("Tap on a ready connection vs bare post", resuming.url(), [&] { tapOnce(workspace); }, barePost);

    Paired::ratio("Full-handshake tap vs bare post", [&] { tapOnce(fullHandshakes); }, barePost, 1.5, _pairs,
                  _sampleSeconds);
    Paired::ratio("30 full-handshake taps vs 30 bare posts", [&] { burst(fullHandshakes); }, barePosts, 2.0, _pairs,
                  _sampleSeconds);

    QNetworkRequest fresh = bare;
    fresh.setUrl(resuming.url());
    QByteArray ticket;
    const auto bareNewConnection = [&] { _bareNewConnection(fresh, tap.body, ticket); };
    Paired::ratio("Share: bare post, new resumed conn. vs live", bareNewConnection, barePost, 1.5, _pairs,
                  _sampleSeconds);
    Paired::ratio("Share: tap vs bare post on a new resumed conn.", [&] { tapOnce(workspace); }, bareNewConnection,
                  1.5, _pairs, _sampleSeconds);
    QNetworkRequest relayed = bare;
    relayed.setUrl(resuming.url());
    QNetworkAccessManager relayedManager;
    Paired::ratio("Share: live conn. through the front vs direct", [&] { _barePost(relayedManager, relayed, tap.body); },
                  barePost, 1.5, _pairs, _sampleSeconds);
    return 0;
}
