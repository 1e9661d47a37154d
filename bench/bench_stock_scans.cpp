// Continuous scanning on the stock terminal, the fake back end answering
// from a process of its own, measured pair by pair (A B A B, median of the
// pairs' ratios, min and max beside it):
// twenty codes queued at once, until each has been searched and its line
// sent one after the other, against twenty bare searches and sends through
// the same point-of-sale operations, in turn (goal: within 1.1x): what the
// queue, the reading of the replies and the screen state cost a scan.
#include "fake_backend.h"
#include "paired.h"
#include "server_process.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "pos/services/stock/pos_stock_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/pos/stock/pos_stock_controller.h"

#include <QCoreApplication>
#include <QEventLoop>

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
    if (server.url().isEmpty()) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }
    PosStockController controller(_session(server.url()));
    const GlobalData session = _session(server.url());
    const auto queued = [&] {
        for (int i = 0; i < _scans; ++i)
            controller.enqueueScan(_code, QString::number(i + 1));
        _drain(controller);
        if (!controller.state().notice.contains(QStringLiteral("Lixa")))
            Paired::failed() = true;
    };
    Paired::ratio(
        "20 queued scans vs 20 bare searches and sends (same operations)", queued,
        [&] {
            for (int i = 0; i < _scans; ++i) {
                if (!TestSupport::run(PosTicketService::searchArticles(session, QStringLiteral("0"), _code)).ok())
                    Paired::failed() = true;
                if (!TestSupport::run(PosStockService::saveStock(session, QStringLiteral("0"), QStringLiteral("0"),
                                                            QString::number(i + 1), QStringLiteral("Stock"),
                                                            QStringLiteral("L50"), QStringLiteral("Un")))
                         .ok())
                    Paired::failed() = true;
            }
        },
        1.1);
    return 0;
}
