// The card dialog's tables with 5,000 lines each: the forced read of the tab
// shown (the one after every change), from its read to the table painted in
// the dialog, against a bare QTableView of the same rows (goal: within 2x),
// paired in one run. The bare side reads the same reply through the same
// service call over the same loopback, so the exchange and the reading are
// charged to both; what differs is the dialog: controller, tab and record
// table against a minimal model in a bare view of the same size. The fake
// back end answers from a thread of its own. Tabs: users, notes, files,
// history, links; a tab's name as argument runs that one alone.
#include "grid_paint.h"
#include "offscreen.h"
#include "server_thread.h"

#include "screens/kanban/kanban_card_dialog.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_service.h"
#include "support/task_starter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroTask>
#include <QHash>
#include <QTabWidget>
#include <array>
#include <memory>

namespace {

constexpr int _lines = 5000;

const BrevantSession _session{QStringLiteral("bench"), QStringLiteral("1"), QStringLiteral("Loja"),
                              QStringLiteral("ana"), QStringLiteral("PT")};

QString _day(int i)
{
    return QStringLiteral("2026-%1-%2 10:%3")
        .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
        .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// One tab: its read, the rows it answers and the keys its table shows.
struct TabCase {
    const char *name;
    KanbanCardDialogController::Tab tab;
    KanbanCardList list;
    QString operation;
    std::function<Row(int)> row;
    QStringList keys;
};

QList<TabCase> _cases()
{
    return {
        {"users",
         KanbanCardDialogController::users,
         KanbanCardList::users,
         "Kanban.Users",
         [](int i) {
             return Row{{"UserID", QStringLiteral("utilizador%1").arg(i)},
                        {"Data_Criacao", _day(i)},
                        {"Views", QString::number(i % 40)}};
         },
         {"UserID", "Data_Criacao", "Views"}},
        {"notes",
         KanbanCardDialogController::notes,
         KanbanCardList::notes,
         "Kanban.Notes",
         [](int i) {
             return Row{{"IDMessage", QStringLiteral("m%1").arg(i)},
                        {"From", i % 2 ? "ana" : "rui"},
                        {"To", i % 3 ? "marta" : "ana"},
                        {"Message", QStringLiteral("Rever a montra e o stock, ponto %1").arg(i)},
                        {"Data", _day(i)},
                        {"Like", i % 4 ? "0" : "1"},
                        {"Dislike", "0"}};
         },
         {"From", "To", "Message", "Data"}},
        {"files",
         KanbanCardDialogController::files,
         KanbanCardList::files,
         "Kanban.Files",
         [](int i) {
             return Row{{"Ficheiro", QString::number(i)},
                        {"Nome_Ficheiro", QStringLiteral("orcamento-%1.pdf").arg(i)},
                        {"Nome", QStringLiteral("Orçamento do cliente %1").arg(i % 90)},
                        {"Data", _day(i)},
                        {"HL", QStringLiteral("https://ficheiros.example/%1").arg(i)}};
         },
         {"Nome_Ficheiro", "Nome", "Data"}},
        {"history",
         KanbanCardDialogController::history,
         KanbanCardList::history,
         "Kanban.History",
         [](int i) {
             return Row{{"Utilizador", i % 2 ? "ana" : "rui"},
                        {"Descricao", QStringLiteral("Moveu o cartão para a coluna %1").arg(i % 5)},
                        {"Data", _day(i)}};
         },
         {"Utilizador", "Descricao", "Data"}},
        {"links",
         KanbanCardDialogController::links,
         KanbanCardList::links,
         "Kanban.Links",
         [](int i) {
             return Row{{"Link", QString::number(i)},
                        {"URL", QStringLiteral("https://loja.example/produtos/%1").arg(i)},
                        {"Observacao", QStringLiteral("Referência %1").arg(i % 70)},
                        {"Data", _day(i)}};
         },
         {"URL", "Observacao", "Data"}},
    };
}

KanbanCard _card()
{
    return KanbanCard{{{QStringLiteral("id"), QStringLiteral("K-1")}}, QStringLiteral("1")};
}

// The dialog of one card on the tab, shown.
struct Dialog {
    std::unique_ptr<KanbanCardDialog> dialog;
    int tab;
    GridPaint::Toggle toggle;

    Dialog(std::shared_ptr<BrevantService> service, const TabCase &tabCase, GridPaint::PaintWatch &watch)
        : tab(tabCase.tab)
    {
        dialog = std::make_unique<KanbanCardDialog>(KanbanService(std::move(service), _session), _card(), RowList{});
        dialog->resize(760, 700);
        dialog->show();
        KanbanCardDialogController *controller = dialog->controller();
        GridPaint::spinUntil([controller] { return !controller->tabLoading(KanbanCardDialogController::data); });
        watch.expect(toggle.take(), _lines);
        dialog->tabs()->setCurrentIndex(tab);
        GridPaint::awaitPaint(watch);
    }

    QAbstractItemView *table() const { return GridPaint::shownView(dialog.get(), _lines); }

    // The tab read again, up to its table painted.
    double load(GridPaint::PaintWatch &watch)
    {
        KanbanCardDialogController *controller = dialog->controller();
        Paired::untimedStep([this, controller] {
            GridPaint::spinUntil([this, controller] { return !controller->tabLoading(tab); });
        });
        watch.expect(toggle.take(), _lines);
        return GridPaint::timeToPaint(watch,
                                      [this, controller] { TaskStarter::start(controller, controller->load(tab, true)); });
    }
};

// The same read through the same service into a bare view.
struct Bare {
    KanbanService api;
    KanbanCardList list;
    GridPaint::BareView view;

    Bare(std::shared_ptr<BrevantService> service, const TabCase &tabCase, QSize size)
        : api(std::move(service), _session), list(tabCase.list), view(tabCase.keys, size)
    { }

    double load(GridPaint::PaintWatch &watch)
    {
        return view.load(watch, _lines, [this] { return QCoro::waitFor(api.list(list, _card().id())); });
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
    QHash<QString, std::array<QByteArray, 2>> replies;
    for (const TabCase &tabCase : cases)
        replies.insert(tabCase.operation, GridPaint::replies(_lines, tabCase.row));
    BenchServerThread server(FakeBackend::rows({}), BenchServerThread::Transport::TrustedHttps, {},
                             [replies](FakeBackend &backend) {
                                 for (auto it = replies.cbegin(); it != replies.cend(); ++it)
                                     GridPaint::answerVariants(backend, it.key(), it.value());
                             });
    const bool loaded = GridPaint::caseVerdicts<Dialog, Bare>(
        cases, server.url(), _lines, QStringLiteral("kanban card %1 of 5,000, reply to paint / bare view"),
        QStringLiteral("kanban card %1: the tab did not show its %2 lines"));
    return loaded ? 0 : 1;
}
