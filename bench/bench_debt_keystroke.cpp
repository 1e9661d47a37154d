// One keystroke in an amount input of the debt receipt grid with 5,000
// open items: the amount is read and checked, and the total, the tiles,
// the subtotals and the grid's inputs and marks are brought up to date,
// against the 16 ms of one frame at 60 Hz. The rows come from a search
// against the fake back end, as in use.
#include "paired.h"

#include "fake_backend.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/debt_receipt_view.h"
#include "services/client/brevant_service.h"
#include "services/finance/debt_receipt_service.h"
#include "support/task_starter.h"
#include "offscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

RowList _openItems()
{
    RowList rows;
    rows.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        rows.append(Row{{QStringLiteral("Documento"), QString::number(1000 + i)},
                        {QStringLiteral("Sequencia"), QStringLiteral("0")},
                        {QStringLiteral("Sistema"), QStringLiteral("0")},
                        {QStringLiteral("Data_Documento"), QStringLiteral("2026-03-01")},
                        {QStringLiteral("Data_Vencimento"), QStringLiteral("2026-04-01")},
                        {QStringLiteral("Descricao"), QStringLiteral("Fatura FT A/%1").arg(1000 + i)},
                        {QStringLiteral("Valor_Total"), QStringLiteral("%1,00").arg(50 + i % 900)},
                        {QStringLiteral("Valor_Divida"), QStringLiteral("%1,00").arg(50 + i % 900)}});
    }
    return rows;
}

bool _waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    FakeBackend backend;
    if (!backend.listenTrusted())
        return 1;
    backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    backend.setReply(QStringLiteral("DebtReceipt.Query"), FakeBackend::ok(FakeBackend::rows(_openItems())));
    auto service = BrevantService::create({.api = backend.url().toString()});
    auto *controller = new DebtReceiptController(DebtReceiptService(service, BrevantSession{.sessao = "S", .empresa = "1"}),
                                                 [](Row) -> QCoro::Task<> { co_return; });
    DebtReceiptView view(controller);
    view.resize(1400, 900);
    view.show();
    _waitFor([controller] { return !controller->loading(); }, 20000);
    TaskStarter::start(controller, controller->chooseEntity(QStringLiteral("C1")));
    _waitFor([controller] { return !controller->loadingAddresses(); }, 20000);
    TaskStarter::start(controller, controller->search());
    _waitFor([controller] { return !controller->loading() && controller->selection().size() == 5000; }, 60000);
    // Every line ticked at once, as "Selecionar mais antigos" does.
    controller->setAmountToSpread(QStringLiteral("99999999"));
    controller->allocate();
    if (options.paired) {
        int key = 0;
        Paired::perCall("debt grid keystroke, 5,000 open items", [controller, &key] {
            // A typed digit, then its removal: the amount changes every call.
            ++key;
            controller->setAmountText(2500, key % 2 ? QStringLiteral("10,0") : QStringLiteral("10,00"));
            QCoreApplication::processEvents();
        }, 0.016);
    }
    benchmark::Shutdown();
    return 0;
}
