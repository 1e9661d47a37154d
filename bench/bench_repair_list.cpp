// The repair list's work per frame, as ratios to one 16 ms frame:
// - a "Query" reply of 2,000 repairs: read from the SOAP body, joined,
//   capped to the 100 highest numbers and sorted in the chosen order;
// - a header tap: the 100 shown rows sorted again on a text column.
// Each verdict is printed as min / median / max of the time per call over
// 21 samples, against 16 ms; the machine's load is printed beside it.
// Then, paired in one run: the list's reload when the query answers 5,000
// repairs, from the read to the 100 kept painted in the list, against a bare
// QTableView of the same 100 rows (goal: within 2x). The bare side reads the
// same reply through the same service call over the same loopback and keeps
// the same rows, so the exchange, the reading and the cap are charged to
// both; what differs is the screen: controller, list and its table against
// a minimal model in a bare view of the same size.
#include "fake_backend.h"
#include "grid_paint.h"
#include "offscreen.h"
#include "paired.h"
#include "server_thread.h"

#include "screens/repairs/ferv_native_screen.h"
#include "screens/repairs/repair_home_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/reply_document.h"
#include "services/repair/repair_list.h"
#include "services/repair/repair_service.h"
#include "support/task_starter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroTask>
#include <array>
#include <cstdio>
#include <memory>

namespace {

constexpr double _frameSeconds = 0.016;

// The spread as shares of one frame.
void _frameRatio(const char *name, const Paired::Spread &spread)
{
    std::printf("FRAME %-44s min %.2fx median %.2fx max %.2fx of a 16 ms frame (goal: within 1.00x) %s\n", name,
                spread.min / _frameSeconds, spread.median / _frameSeconds, spread.max / _frameSeconds,
                spread.median <= _frameSeconds ? "ok" : "OVER");
}

Row _repair(int i)
{
    static const char *states[] = {"Aberta", "Em diagnóstico", "A aguardar peças", "Pronta", "Entregue"};
    return Row{{"Reparacao", QString::number(100000 + (i * 7919) % 2000)},
               {"Descricao", QStringLiteral("Ecrã partido número %1").arg(i % 300)},
               {"Contacto", QStringLiteral("Cliente %1").arg(i % 97)},
               {"Estado", QString::number(i % 5)},
               {"Descricao_Estado", QString::fromUtf8(states[i % 5])},
               {"Data_Inicio", QStringLiteral("2026-%1-%2T10:15:00")
                                   .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
               {"Data_Fim", QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
               {"SLA", i % 3 ? "72H" : "24H"},
               {"Serie", QStringLiteral("35%1").arg(i * 104729LL, 13, 10, QLatin1Char('0'))},
               {"Descricao_Condicao_Equipamento", i % 2 ? "Sinais de uso" : "Riscado"},
               {"Nome", QStringLiteral("Cliente número %1, Lda.").arg(i % 97)}};
}

constexpr int _replied = 5000;

const BrevantSession _session{QStringLiteral("bench"), QStringLiteral("1"), QStringLiteral("Loja"),
                              QStringLiteral("ana"), QStringLiteral("PT")};

// 5,000 repairs, the highest number first, its fault carrying the variant's
// mark: the first line of the list.
RowList _replyRows(int variant)
{
    RowList rows;
    rows.reserve(_replied);
    for (int i = 0; i < _replied; ++i) {
        Row row = _repair(i);
        row.insert(QStringLiteral("Reparacao"), QString::number(100000 + _replied - i));
        rows.append(row);
    }
    rows.first().insert(QStringLiteral("Descricao"), rows.first().value(u"Descricao") + GridPaint::mark(variant));
    return rows;
}

// The repair list on screen, over the real client.
struct List {
    RepairHomeController *home = nullptr;
    std::unique_ptr<FervNativeScreen> screen;
    GridPaint::Toggle toggle;

    List(const std::shared_ptr<BrevantService> &service, GridPaint::PaintWatch &watch)
    {
        watch.expect(toggle.take(), RepairList::rowCap);
        home = new RepairHomeController(service, _session, 1);
        screen = std::make_unique<FervNativeScreen>(home, service, _session, 1, std::function<void()>());
        home->setParent(screen.get());
        screen->resize(1280, 900);
        screen->show();
        GridPaint::awaitPaint(watch);
    }

    QAbstractItemView *table() const { return screen->findChild<QAbstractItemView *>(QStringLiteral("ferv-list")); }

    double load(GridPaint::PaintWatch &watch)
    {
        RepairHomeController *controller = home;
        Paired::untimedStep([controller] { GridPaint::spinUntil([controller] { return !controller->loading(); }); });
        watch.expect(toggle.take(), RepairList::rowCap);
        return GridPaint::timeToPaint(watch, [this] { TaskStarter::start(home, home->load()); });
    }
};

QStringList _listKeys()
{
    QStringList keys;
    for (const RepairList::Column &column : RepairList::columns())
        keys.append(column.keys.first());
    return keys;
}

// The same query through the same service, capped as the list caps it, in
// a bare view.
struct BareList {
    RepairService repairs;
    GridPaint::BareView view;

    BareList(std::shared_ptr<BrevantService> service, QSize size)
        : repairs(std::move(service), _session), view(_listKeys(), size)
    {
    }

    double load(GridPaint::PaintWatch &watch)
    {
        return view.load(watch, RepairList::rowCap, [this] {
            return RepairList::capped(QCoro::waitFor(repairs.list(QString(), QStringLiteral("%"))), 0, false);
        });
    }
};

// The list's reload of 5,000 repairs against a bare view of its 100 rows.
bool _listVerdict()
{
    const std::array<QByteArray, 2> bodies{FakeBackend::rows(_replyRows(0)), FakeBackend::rows(_replyRows(1))};
    BenchServerThread server(FakeBackend::rows({}), BenchServerThread::Transport::TrustedHttps, {},
                             [bodies](FakeBackend &backend) {
                                 GridPaint::answerVariants(backend, QStringLiteral("FERV/Query"), bodies);
                             });
    GridPaint::PaintWatch watch;
    Paired::failed() = false;
    List list(BrevantService::create({.api = server.url().toString()}), watch);
    const auto bare = [&](QSize size) {
        auto side = std::make_shared<BareList>(BrevantService::create({.api = server.url().toString()}), size);
        return GridPaint::Side([side, &watch] { return side->load(watch); });
    };
    if (!GridPaint::screenVerdict("repair list, 5,000 replied, 100 painted / bare view",
                                  QStringLiteral("repair list of 5,000: the list did not show its %1 lines")
                                      .arg(RepairList::rowCap)
                                      .toUtf8(),
                                  list.table(), [&list, &watch] { return list.load(watch); }, bare))
        return false;
    return !Paired::failed();
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    RowList repairs;
    for (int i = 0; i < 2000; ++i)
        repairs.append(_repair(i));
    const QByteArray body = FakeBackend::rows(repairs);

    bool ok = true;
    const Paired::Spread query = Paired::perCall(
        "Query reply of 2,000: read, cap, sort",
        [&] {
            const auto reply = ReplyDocument::parse(body);
            if (!reply) {
                Paired::failed() = true;
                return;
            }
            RowList rows;
            for (const QString &set : reply->resultSetNames())
                rows += reply->rows(set);
            const RowList shown = RepairList::capped(std::move(rows), 3, true);
            ok = ok && shown.size() == RepairList::rowCap;
        },
        _frameSeconds);

    const RowList shown = RepairList::capped(repairs, 0, false);
    _frameRatio("Query reply of 2,000: read, cap, sort", query);

    bool ascending = false;
    const Paired::Spread resort = Paired::perCall(
        "header re-sort of 100 rows",
        [&] {
            RowList rows = shown;
            ascending = !ascending;
            RepairList::sort(rows, 1, ascending);
        },
        _frameSeconds);
    _frameRatio("header re-sort of 100 rows", resort);
    if (!ok)
        std::printf("the list did not keep 100 rows\n");
    ok = _listVerdict() && ok;
    return ok ? 0 : 1;
}
