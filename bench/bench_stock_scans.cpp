// Continuous scanning on the stock terminal against the floor the network
// sets, the fake back end answering from a process of its own, measured
// pair by pair (A B A B, median of the pairs' ratios, min and max beside it):
// twenty codes queued at once, until each has been searched and its line
// sent one after the other, against twenty bare search posts and twenty
// bare send posts of the same bytes, in turn, on a live connection (goal:
// within 1.1x).
#include "fake_backend.h"
#include "paired.h"
#include "server_process.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/stock/pos_stock_controller.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int _scans = 20;
const QString _code = QStringLiteral("5601234567892");

GlobalData _session(const QUrl &server)
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = QStringLiteral("5b0c7e2a-1f3d-4e6a-8b9c-0d1e2f3a4b5c"),
                       .codigoLingua = QStringLiteral("PT"),
                       .nivel = QStringLiteral("1"),
                       .apiUrl = server.toString()});
}

void _serveStock(FakeBackend &backend)
{
    backend.setMobReply(QStringLiteral("POS.ReadProduct"),
                        FakeBackend::ok(FakeBackend::mobRows(
                            {Row{{"Referencia", "L50"}, {"Descricao", "Lixa grão 50"}, {"Stock", "1"}}})));
    backend.setMobReply(QStringLiteral("SaveStock"),
                        FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Table><Status>OK</Status></Table>"))));
}

void _drain(PosStockController &controller)
{
    QEventLoop loop;
    QObject::connect(&controller, &PosStockController::scansFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

// The search and the send one scan makes, caught by a back end in this process.
QList<FakeBackend::Request> _scanRequests()
{
    FakeBackend backend;
    if (!backend.listenTrusted())
        return {};
    _serveStock(backend);
    PosStockController controller(_session(backend.url()));
    controller.enqueueScan(_code, QStringLiteral("1"));
    _drain(controller);
    return backend.mobRequests();
}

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
        return ServerProcess::serve(*folder, _serveStock);
    }
    QCoreApplication app(argc, argv);
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    const ServerProcess::Child server;
    const QList<FakeBackend::Request> scan = _scanRequests();
    if (server.url().isEmpty() || scan.size() != 2) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }
    QList<QNetworkRequest> bare;
    for (const FakeBackend::Request &request : scan) {
        QNetworkRequest made(server.url());
        made.setRawHeader("Content-Type", request.header("Content-Type"));
        made.setRawHeader("SOAPAction", request.header("SOAPAction"));
        bare.append(made);
    }
    QNetworkAccessManager manager;
    PosStockController controller(_session(server.url()));
    Paired::ratio(
        "20 queued scans vs 20 bare searches and sends",
        [&] {
            for (int i = 0; i < _scans; ++i)
                controller.enqueueScan(_code, QString::number(i + 1));
            _drain(controller);
            if (!controller.state().notice.contains(QStringLiteral("Lixa")))
                Paired::failed() = true;
        },
        [&] {
            for (int i = 0; i < _scans; ++i) {
                _barePost(manager, bare.at(0), scan.at(0).body);
                _barePost(manager, bare.at(1), scan.at(1).body);
            }
        },
        1.1);
    return 0;
}
