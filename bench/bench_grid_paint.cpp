// The lists that grow with the data, 5,000 lines each, from the reply being
// applied to the list on screen having painted, against a bare QTableView
// shown at the same size painting the same rows (within 2x):
// - the e-invoice submissions (a tick and a print button per line);
// - the current account's two-part grid (both parts painted);
// - the article's prices and components with "Todos" chosen (one page of
//   every line, numbers formatted, row buttons).
// Each list runs in its real screen against the fake back end, which
// answers from a thread of its own; a side's time starts when the reply's
// rows reach the screen's controller (the first to hear of them) and ends
// once the list's viewports have painted, the bare side's from its model's
// reset to its viewport's paint. The pairs run A B A B; the verdict is the
// median of the pairs' ratios, printed with the least and the greatest and
// the machine's load, beside each side's own median time. What each call
// runs outside its clock (the list's request and the reading of its reply,
// the bare view emptied) is printed under the verdict.
#include "grid_paint.h"

#include "offscreen.h"
#include "server_thread.h"

#include "screens/catalog/catalog_line_list.h"
#include "screens/catalog/catalog_links_controller.h"
#include "screens/catalog/catalog_links_panel.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "screens/catalog/catalog_prices_panel.h"
#include "screens/finance/current_account_grid.h"
#include "screens/finance/current_account_view.h"
#include "screens/finance/fiscal_grid.h"
#include "screens/finance/fiscal_view.h"
#include "screens/finance/fiscal_view_controller.h"
#include "screens/finance/workspace_current_account.h"
#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_service.h"
#include "services/finance/fiscal_service.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "widgets/action_grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <cstdio>
#include <memory>

namespace {

constexpr int _lineCount = 5000;
const BrevantSession _session{QStringLiteral("S"), QStringLiteral("1")};

RowList _submissions()
{
    RowList rows;
    rows.reserve(_lineCount);
    for (int i = 0; i < _lineCount; ++i)
        rows.append(Row{{"Documento", QString::number(5000 + i)},
                        {"Numero_Documento", QStringLiteral("FT A/%1").arg(5000 + i)},
                        {"Nome", QStringLiteral("Cliente número %1, Lda.").arg(i % 700)},
                        {"Descricao", i % 9 ? QStringLiteral("Aceite") : QStringLiteral("Rejeitado")},
                        {"Data_Registo", QStringLiteral("2026-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0'))},
                        {"Data_Envio", QStringLiteral("2026-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0'))},
                        {"Erro", i % 9 ? QStringLiteral("0") : QStringLiteral("1")},
                        {"Erro_", i % 9 ? QString() : QStringLiteral("NIF inválido")},
                        {"Email", i % 2 ? QStringLiteral("1") : QStringLiteral("0")},
                        {"Nfe", QStringLiteral("AT-%1").arg(5000 + i)}});
    return rows;
}

RowList _movements()
{
    RowList rows;
    rows.reserve(_lineCount);
    for (int i = 0; i < _lineCount; ++i) {
        const bool receipt = i % 3 == 2;
        const QString amount = QStringLiteral("%1,%2").arg(10 + (i * 37) % 4000).arg(i % 100, 2, 10, QChar(u'0'));
        rows.append(Row{{"Documento", QString::number(1000 + i)},
                        {"Data", QStringLiteral("2026-%1-15").arg(1 + i % 12, 2, 10, QChar(u'0'))},
                        {"Descricao", (receipt ? QStringLiteral("Recibo RC A/") : QStringLiteral("Fatura FT A/"))
                                          + QString::number(1000 + i)},
                        {"Valor_Debito", receipt ? QStringLiteral("0") : amount},
                        {"Valor_Credito", receipt ? amount : QStringLiteral("0")},
                        {"Abatido", i % 4 ? QStringLiteral("0") : QStringLiteral("1")}});
    }
    return rows;
}

RowList _prices()
{
    RowList rows;
    rows.reserve(_lineCount);
    for (int i = 0; i < _lineCount; ++i)
        rows.append(Row{{"Tipo", i % 5 ? QStringLiteral("Q") : QStringLiteral("H")},
                        {"Descricao", QStringLiteral("Escalão %1").arg(i)},
                        {"Inicio", QString::number(1 + i * 10)},
                        {"Fim", QString::number(10 + i * 10)},
                        {"Preco_Venda", QStringLiteral("%1,%2").arg(1 + i % 90).arg(i % 100, 2, 10, QChar(u'0'))},
                        {"Desconto", QStringLiteral("%1").arg(i % 15)},
                        {"Dia", i % 5 ? QString() : QStringLiteral("1;3;5")},
                        {"Data", QStringLiteral("2026-01-01T10:00:00")}});
    return rows;
}

RowList _components()
{
    RowList rows;
    rows.reserve(_lineCount);
    for (int i = 0; i < _lineCount; ++i)
        rows.append(Row{{"Referencia_Componente", QStringLiteral("ART%1").arg(i, 5, 10, QChar(u'0'))},
                        {"Descricao", QStringLiteral("Componente %1").arg(i)},
                        {"Quantidade", QStringLiteral("%1,5").arg(1 + i % 7)},
                        {"Factor", QStringLiteral("1")},
                        {"Largura", QStringLiteral("0,25")},
                        {"Altura", QStringLiteral("1.5")},
                        {"Preco_Venda", QStringLiteral("%1,%2").arg(1 + i % 90).arg(i % 100, 2, 10, QChar(u'0'))},
                        {"Resto", QStringLiteral("0")},
                        {"Apresenta", QStringLiteral("1")},
                        {"Fixo", i % 2 ? QStringLiteral("true") : QStringLiteral("0")},
                        {"Data", QStringLiteral("2026-01-01T10:00:00")}});
    return rows;
}

// One side of a verdict: `start` asks for the rows; the time runs from the
// moment `arrived` first holds (noted by the caller through `mark`) to the
// paint of every watched viewport.
struct Side {
    std::function<void()> start;
    QList<QWidget *> viewports;
    GridPaint::ViewportWatch watch;
    double arrivedAt = -1;

    // The rows have come: only the paints from now on count.
    void arrive()
    {
        arrivedAt = Paired::now(Paired::Clock::wall);
        watch.arm(viewports);
    }
};

// Seconds from the rows' arrival to the paint, over `calls` runs. What
// comes before the arrival (the request and the reading of its reply, or
// the bare view emptied) is timed apart.
double _run(Side &side, int calls)
{
    double seconds = 0;
    for (int call = 0; call < calls; ++call) {
        side.arrivedAt = -1;
        const double started = Paired::now(Paired::Clock::wall);
        side.start();
        const bool done =
            GridPaint::spinUntil([&side] { return side.arrivedAt >= 0 && side.watch.done(); }, 120000);
        if (!done) {
            Paired::failed() = true;
            return seconds;
        }
        seconds += Paired::now(Paired::Clock::wall) - side.arrivedAt;
        // Anything the paint left pending is not the next call's.
        const double painted = Paired::now(Paired::Clock::wall);
        QCoreApplication::processEvents();
        Paired::noteUntimed(side.arrivedAt - started + Paired::now(Paired::Clock::wall) - painted);
    }
    return seconds;
}

// The bare side: the rows' fields as plain cells of a QTableView.
struct Bare {
    RowList rows;
    GridPaint::BareView bare;
    Side side;

    Bare(RowList all, QStringList keys, QSize size) : rows(std::move(all)), bare(std::move(keys), size)
    {
        side.viewports = {bare.view.viewport()};
        side.start = [this] {
            // Emptied first, untimed, as each list is emptied when its search starts.
            bare.model.setRows({});
            QCoreApplication::processEvents();
            side.arrive();
            bare.model.setRows(rows);
        };
        GridPaint::spinUntil([this] { return bare.view.isVisible(); }, 120000);
        QCoreApplication::processEvents();
    }
};

void _verdict(const char *name, Side &list, Side &bare)
{
    const int calls = 3;
    const GridPaint::Verdict verdict = GridPaint::ratio(
        name, [&list] { return _run(list, 1); }, [&bare] { return _run(bare, 1); }, 2.0, calls);
    std::printf("        median per call: list %.2f ms, bare QTableView %.2f ms\n", verdict.program.median * 1000,
                verdict.bare.median * 1000);
    std::fflush(stdout);
}

QStringList _keysOf(const RowList &rows)
{
    QStringList keys;
    for (const auto &entry : rows.first())
        keys << entry.first;
    return keys;
}

void _fiscal(const QUrl &url)
{
    auto service = BrevantService::create({.api = url.toString()});
    auto *controller = new FiscalViewController(FiscalService(service, _session), [](Row) -> QCoro::Task<> { co_return; });
    Side list;
    // Heard first: the view hears of the rows after this.
    QObject::connect(controller, &FiscalViewController::changed, [controller, &list] {
        if (list.arrivedAt < 0 && controller->rows().size() == _lineCount)
            list.arrive();
    });
    FiscalView view(controller);
    view.resize(1280, 800);
    view.show();
    GridPaint::spinUntil([controller] { return !controller->busy(); }, 120000);
    list.viewports = {view.grid()->viewport()};
    list.start = [controller] { TaskStarter::start(controller, controller->search()); };
    if (_run(list, 1) == 0 || controller->rows().size() != _lineCount) {
        std::printf("VERDICT e-invoices: the list did not load\n");
        return;
    }
    const RowList rows = controller->rows();
    Bare bare(rows, _keysOf(rows), view.grid()->size());
    _verdict("e-invoices 5,000 lines reply->paint vs bare QTableView", list, bare.side);
}

void _currentAccount(const QUrl &url)
{
    auto service = BrevantService::create({.api = url.toString()});
    WorkspaceController workspace(service, _session);
    Side list;
    QObject::connect(&workspace, &WorkspaceController::changed, [&workspace, &list] {
        if (list.arrivedAt < 0 && !workspace.loading() && workspace.rows().size() == _lineCount)
            list.arrive();
    });
    workspace.selectModule(WorkspaceModules::currentAccount);
    WorkspaceCurrentAccount account(&workspace);
    CurrentAccountView view(&workspace, &account, nullptr);
    view.resize(1280, 800);
    view.show();
    TaskStarter::start(&account, account.prepare());
    GridPaint::spinUntil([&account] { return !account.entities().isEmpty() && !account.entitiesLoading(); }, 120000);
    TaskStarter::start(&account, account.changeEntity(QStringLiteral("C1")));
    GridPaint::spinUntil([&account] { return !account.addressesLoading(); }, 120000);
    CurrentAccountGrid *grid = view.grid();
    list.viewports = {grid->strip()->viewport(), grid->band()->viewport()};
    list.start = [&account] { TaskStarter::start(&account, account.search()); };
    if (_run(list, 1) == 0 || workspace.rows().size() != _lineCount) {
        std::printf("VERDICT current account: the list did not load\n");
        return;
    }
    const RowList rows = workspace.rows();
    Bare bare(rows, _keysOf(rows), grid->size());
    _verdict("current account 5,000 lines reply->paint vs bare QTableView", list, bare.side);
}

// A line panel with "Todos" chosen; each call shows another article, whose
// list the server answers with 5,000 lines.
template<typename Panel, typename Controller>
void _catalog(const char *name, Panel *panel, Controller *controller, RowList rows, QStringList keys)
{
    Side list;
    QObject::connect(controller, &Controller::changed, [controller, &list] {
        if (list.arrivedAt < 0 && !controller->busy() && controller->rows().size() == _lineCount)
            list.arrive();
    });
    panel->resize(1280, 800);
    panel->show();
    controller->setPageSize(0);
    list.viewports = {panel->list()->table()->viewport()};
    bool other = false;
    list.start = [controller, &other] {
        other = !other;
        controller->setReference(other ? QStringLiteral("ART-B") : QStringLiteral("ART-A"));
    };
    if (_run(list, 1) == 0 || controller->rows().size() != _lineCount) {
        std::printf("VERDICT %s: the list did not load\n", name);
        return;
    }
    Bare bare(std::move(rows), std::move(keys), panel->list()->table()->size());
    _verdict(name, list, bare.side);
}

void _prices(const QUrl &url)
{
    auto service = BrevantService::create({.api = url.toString()});
    auto *controller = new CatalogPricesController(CatalogService(service, _session), {});
    CatalogPricesPanel panel(controller, {});
    const RowList rows = _prices();
    _catalog("article prices, Todos, 5,000 lines reply->paint vs bare QTableView", &panel, controller, rows,
             _keysOf(rows));
}

void _components(const QUrl &url)
{
    auto service = BrevantService::create({.api = url.toString()});
    auto *controller = new CatalogLinksController(CatalogLinkKind::component, CatalogService(service, _session), {});
    CatalogLinksPanel panel(controller, {});
    const RowList rows = _components();
    _catalog("article components, Todos, 5,000 lines reply->paint vs bare QTableView", &panel, controller, rows,
             _keysOf(rows));
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
    const Paired::Options options = Paired::options(argc, argv);
    if (!options.paired)
        return 0;
    BenchServerThread server(FakeBackend::rows({}), BenchServerThread::Transport::TrustedHttps, {},
                             [](FakeBackend &backend) {
                                 backend.setReply(QStringLiteral("Fiscal.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(_submissions())));
                                 backend.setReply(QStringLiteral("CurrentAccount.Entity.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(
                                                      {Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}})));
                                 backend.setReply(QStringLiteral("Entity.Address.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(
                                                      {Row{{"Codigo_Morada", "M1"}, {"Morada1", "Rua Direita"}}})));
                                 backend.setReply(QStringLiteral("CurrentAccount.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(_movements())));
                                 backend.setReply(QStringLiteral("Catalog.Price.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(_prices())));
                                 backend.setReply(QStringLiteral("Catalog.Component.Query"),
                                                  FakeBackend::ok(FakeBackend::rows(_components())));
                             });
    _fiscal(server.url());
    _currentAccount(server.url());
    _prices(server.url());
    _components(server.url());
    return 0;
}
