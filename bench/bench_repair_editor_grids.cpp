// The repair editor's tables with 5,000 lines each: the page's refresh of
// the tab shown, from its read to the table painted on the page, against a
// bare QTableView of the same rows (goal: within 2x), paired in one run. The
// bare side reads the same reply through the same service call over the
// same loopback, so the exchange and the reading are charged to both; what
// differs is the page: controller, tab and record table against a minimal
// model in a bare view of the same size. The fake back end answers from a
// thread of its own. Tabs: actions, laboratory (5,000 products and 5,000
// services, both tables painted), variables, billing, history, files; a
// tab's name as argument runs that one alone.
#include "grid_paint.h"
#include "offscreen.h"
#include "server_thread.h"

#include "screens/repairs/ferv_repair_controller.h"
#include "screens/repairs/ferv_repair_screen.h"
#include "services/client/brevant_service.h"
#include "services/repair/repair_editor_service.h"
#include "support/task_starter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroTask>
#include <QHash>
#include <array>
#include <memory>

namespace {

constexpr int _lines = 5000;

const BrevantSession _session{QStringLiteral("bench"), QStringLiteral("1"), QStringLiteral("Loja"),
                              QStringLiteral("ana"), QStringLiteral("PT")};

QString _day(int i)
{
    return QStringLiteral("2026-%1-%2T10:%3:00")
        .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
        .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

QString _amount(int i)
{
    return QStringLiteral("%1.%2").arg(i % 900 + 10).arg(i % 100, 2, 10, QLatin1Char('0'));
}

// One tab: the reads its load makes, the rows each answers, and the keys
// its table shows.
struct TabCase {
    const char *name;
    FervRepairController::Tab tab;
    QStringList operations; // one table per read
    std::function<Row(int)> row;
    QStringList keys;
};

QList<TabCase> _cases()
{
    const auto line = [](int i, bool service) {
        Row row{{"Linha", QString::number(i + 1)},
                {"Referencia", QStringLiteral("REF-%1").arg(i % 700)},
                {"Descricao", QStringLiteral("Peça de substituição %1").arg(i % 300)},
                {"Quantidade", QStringLiteral("%1.0").arg(i % 4 + 1)},
                {"Valor", _amount(i)},
                {"Data", _day(i)}};
        if (service) {
            row.insert(QStringLiteral("Inicio"), QStringLiteral("09:00"));
            row.insert(QStringLiteral("Fim"), QStringLiteral("10:30"));
        }
        return row;
    };
    return {
        {"actions",
         FervRepairController::actions,
         {"Action.Query"},
         [](int i) {
             return Row{{"Facilidade", QStringLiteral("F%1").arg(i)},
                        {"Descricao", QStringLiteral("Verificar componente %1").arg(i)},
                        {"Obrigatorio", i % 3 ? "0" : "1"},
                        {"Sim", i % 2 ? "1" : "0"},
                        {"Nao", i % 2 ? "0" : "1"},
                        {"Observacoes", i % 5 ? QString() : QStringLiteral("Nota %1").arg(i)}};
         },
         {"Obrigatorio", "Descricao", "Sim", "Nao", "Observacoes"}},
        {"laboratory",
         FervRepairController::laboratory,
         {"Product.Query", "Service.Query"},
         [line](int i) { return line(i, true); },
         {"Linha", "Referencia", "Descricao", "Quantidade", "Valor", "Data"}},
        {"variables",
         FervRepairController::variables,
         {"Variable.Query"},
         [](int i) {
             return Row{{"Variavel", QStringLiteral("VAR%1").arg(i)},
                        {"Descricao", QStringLiteral("Variável %1").arg(i)},
                        {"Valor", QStringLiteral("valor %1").arg(i % 50)},
                        {"Visivel", "1"},
                        {"Substitui", "0"},
                        {"Ordem", QString::number(i % 26)},
                        {"Data", _day(i)}};
         },
         {"Descricao", "Valor", "Visivel", "Substitui", "Ordem", "Data"}},
        {"billing",
         FervRepairController::billing,
         {"Repair.Document.Query"},
         [](int i) {
             return Row{{"Numero_Documento", QStringLiteral("FT A/%1").arg(i + 1)},
                        {"Documento", QString::number(7000 + i)},
                        {"Doc", "FT"},
                        {"Descricao", "Fatura"},
                        {"Valor_Debito", _amount(i)},
                        {"Valor_Credito", "0.00"},
                        {"Valor_Impostos", _amount(i / 4)},
                        {"Valor_Total", _amount(i + 7)},
                        {"Data", _day(i)}};
         },
         {"Numero_Documento", "Descricao", "Valor_Debito", "Valor_Credito", "Valor_Impostos", "Valor_Total", "Data"}},
        {"history",
         FervRepairController::history,
         {"Repair.History.Query"},
         [](int i) {
             return Row{{"Estado_Descricao", i % 2 ? "Em diagnóstico" : "A aguardar peças"},
                        {"Estado", QString::number(i % 5)},
                        {"Evento", QStringLiteral("Estado alterado por ana (%1)").arg(i)},
                        {"Data", _day(i)}};
         },
         {"Estado_Descricao", "Evento", "Data"}},
        {"files",
         FervRepairController::files,
         {"File.Query"},
         [](int i) {
             return Row{{"Nome_Ficheiro", QStringLiteral("foto-%1.jpg").arg(i)},
                        {"Ficheiro", QString::number(i)},
                        {"NOME", QStringLiteral("Fotografia do equipamento %1").arg(i)},
                        {"HL", QStringLiteral("https://ficheiros.example/%1").arg(i)},
                        {"Data", _day(i)}};
         },
         {"Nome_Ficheiro", "NOME", "Data"}},
    };
}

// The editor of one repair on the tab, shown.
struct Page {
    std::unique_ptr<FervRepairScreen> screen;
    GridPaint::Toggle toggle;
    int views = 1;

    Page(std::shared_ptr<BrevantService> service, const TabCase &tabCase, GridPaint::PaintWatch &watch)
        : views(int(tabCase.operations.size()))
    {
        screen = std::make_unique<FervRepairScreen>(RepairEditorService{service, _session, QStringLiteral("41")},
                                                    Row{{"Reparacao", "41"}});
        screen->resize(1280, 900);
        screen->show();
        screen->start();
        GridPaint::spinUntil([this] { return !screen->controller()->loading(); });
        watch.expect(toggle.take(), _lines, views);
        QCoro::waitFor(screen->controller()->selectTab(tabCase.tab));
        GridPaint::awaitPaint(watch);
    }

    // The tab's first table on the page.
    QAbstractItemView *table() const { return GridPaint::shownView(screen.get(), _lines); }

    // The refresh of the tab shown, up to its tables painted; the
    // controller settles before the clock starts.
    double load(GridPaint::PaintWatch &watch)
    {
        FervRepairController *controller = screen->controller();
        Paired::untimedStep([controller] {
            GridPaint::spinUntil([controller] { return !controller->loading() && !controller->busy(); });
        });
        watch.expect(toggle.take(), _lines, views);
        return GridPaint::timeToPaint(watch, [controller] { TaskStarter::start(controller, controller->refresh()); });
    }
};

// The same reads through the same service, each into a bare view.
struct Bare {
    RepairEditorService repair;
    FervRepairController::Tab tab;
    std::vector<std::unique_ptr<GridPaint::BareView>> views;
    GridPaint::Toggle toggle;

    Bare(std::shared_ptr<BrevantService> service, const TabCase &tabCase, QSize size)
        : repair(std::move(service), _session, QStringLiteral("41")), tab(tabCase.tab)
    {
        for (qsizetype i = 0; i < tabCase.operations.size(); ++i)
            views.push_back(std::make_unique<GridPaint::BareView>(tabCase.keys, size));
    }

    QCoro::Task<RowList> _read(int table) const
    {
        switch (tab) {
        case FervRepairController::actions:
            return repair.actions();
        case FervRepairController::laboratory:
            return table == 0 ? repair.products() : repair.services();
        case FervRepairController::variables:
            return repair.variables();
        case FervRepairController::billing:
            return repair.documents();
        case FervRepairController::history:
            return repair.history();
        default:
            return repair.files();
        }
    }

    double load(GridPaint::PaintWatch &watch)
    {
        watch.expect(toggle.take(), _lines, int(views.size()));
        return GridPaint::timeToPaint(watch, [this] {
            // The reads go out together, as the page sends them.
            std::vector<QCoro::Task<RowList>> reads;
            for (std::size_t i = 0; i < views.size(); ++i)
                reads.push_back(_read(int(i)));
            for (std::size_t i = 0; i < views.size(); ++i) {
                RowList rows = QCoro::waitFor(std::move(reads.at(i)));
                views.at(i)->model.setRows(std::move(rows));
            }
        });
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    if (!options.paired)
        return 0;
    // A tab's name as argument runs that tab alone.
    const QList<TabCase> cases = GridPaint::chosen(_cases(), argc, argv);
    // Every read of a case answers its rows of the variant set now.
    QHash<QString, std::array<QByteArray, 2>> replies;
    for (const TabCase &tabCase : cases) {
        for (const QString &operation : tabCase.operations)
            replies.insert(operation, GridPaint::replies(_lines, tabCase.row));
    }
    BenchServerThread server(FakeBackend::rows({}), BenchServerThread::Transport::TrustedHttps, {},
                             [replies](FakeBackend &backend) {
                                 for (auto it = replies.cbegin(); it != replies.cend(); ++it)
                                     GridPaint::answerVariants(backend, QStringLiteral("FERV/") + it.key(), it.value());
                             });
    const bool loaded = GridPaint::caseVerdicts<Page, Bare>(
        cases, server.url(), _lines, QStringLiteral("repair %1 of 5,000, reply to paint / bare view"),
        QStringLiteral("repair editor %1: the tab did not show its %2 lines"));
    return loaded ? 0 : 1;
}
