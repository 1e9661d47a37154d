// Filtering and sorting the customers and suppliers list: 100,000 rows
// through the list controller's display order, against the 16 ms of one
// frame at 60 Hz, and the 50 rows of a session's initial list for scale.
// The rows are held as the reply reader holds them.
// A keystroke brings a new result set, whose sort orders the controller
// builds on a worker thread; a chip or a column header on the same set then
// walks an order built. The Google Benchmark runs below time the orders
// built on the calling thread (a set under the worker's threshold, or the
// worker's own work); the verdicts time each tap and keystroke on the
// interface thread over at least 15 samples and print min / median / max;
// --paired-only skips the Google Benchmark runs before them.
#include "paired.h"

#include "screens/entities/entity_list_controller.h"
#include "services/entities/entity_results.h"

#include <QCoreApplication>
#include <cstdio>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int _rowCount = 100000;
constexpr double _frameSeconds = 0.016;

// The row as the reply reader holds it: the names shared with the row
// before, the values in one text.
Row _asRead(const Row &before, const Row &row)
{
    RowBuilder built(before);
    for (const auto &[name, value] : row) {
        if (built.follows(name))
            built.appendFollowing(value);
        else
            built.appendNamed(name, value);
    }
    return built.take();
}

const RowList &_rows()
{
    static const RowList rows = [] {
        const QStringList first{"Padaria", "Café",     "Oficina", "Restaurante", "Mercearia", "Farmácia",
                                "Ótica",   "Livraria", "Talho",   "Sapataria",   "Ápice",     "Hotel"};
        const QStringList second{"Central", "Avenida",   "São João", "do Mercado", "Nova",
                                 "Élite",   "Atlântico", "da Sé",    "Rápida",     "Ibérica"};
        const QStringList streets{"Rua Augusta",        "Avenida da Liberdade", "Rua de Santa Catarina",
                                  "Largo do Município", "Travessa do Carmo",    "Rua 25 de Abril"};
        const QStringList towns{"Lisboa", "Porto", "Coimbra", "Braga", "Faro", "Évora", "Aveiro", "Setúbal"};
        std::mt19937 random(20240611);
        RowList out;
        out.reserve(_rowCount);
        for (int i = 0; i < _rowCount; ++i) {
            const auto pick = [&random](const QStringList &list) { return list[int(random() % list.size())]; };
            const bool blankName = random() % 50 == 0;
            out.append(_asRead(out.isEmpty() ? Row() : out.last(), Row{
                {QStringLiteral("Entidade"), QStringLiteral("C%1").arg(random() % 1000000)},
                {QStringLiteral("Nome"),
                 blankName ? QString() : pick(first) + u' ' + pick(second) + QStringLiteral(" %1").arg(random() % 500)},
                {QStringLiteral("Cor"), QStringLiteral("Green")},
                {QStringLiteral("Pais"), QStringLiteral("PT")},
                {QStringLiteral("Pais_Descricao"), QStringLiteral("Portugal")},
                {QStringLiteral("Contribuinte"), QString::number(500000000 + random() % 99999999)},
                {QStringLiteral("Morada1"), pick(streets)},
                {QStringLiteral("Numero"), QString::number(random() % 300)},
                {QStringLiteral("Codigo_Postal"),
                 QStringLiteral("%1-%2").arg(1000 + random() % 8000).arg(random() % 1000, 3, 10, QLatin1Char('0'))},
                {QStringLiteral("Localidade"), pick(towns)},
                {QStringLiteral("Telefone"), QString::number(210000000 + random() % 9999999)},
                {QStringLiteral("Email"), QStringLiteral("cliente%1@exemplo.pt").arg(i)},
                {QStringLiteral("Documento_Aberto"), random() % 3 == 0 ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("Documento_Fechado"), random() % 4 == 0 ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("Documento_Divida"), random() % 8 == 0 ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("Dias"), QString::number(30 * int(random() % 5))},
            }));
        }
        return out;
    }();
    return rows;
}

// One new set's display order, built on the calling thread.
void _keystroke(benchmark::State &state, EntityResultFilter filter, const char *column, qsizetype count = _rowCount)
{
    // The order built where it is asked, as the worker builds it.
    const RowList rows = _rows().first(count);
    const QString key = column ? QString::fromLatin1(column) : QString();
    const EntitySortFields fields = EntityListController::sortFields(key);
    qsizetype shown = 0;
    for (auto _ : state) {
        EntityResultIndex index(rows);
        shown = index.shown(filter, key, true, fields).size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows"] = double(shown);
}

void BM_FilterOnly(benchmark::State &state)
{
    _keystroke(state, EntityResultFilter::open, nullptr);
}
void BM_SortByName(benchmark::State &state)
{
    _keystroke(state, EntityResultFilter::all, "name");
}
void BM_FilterAndSortByName(benchmark::State &state)
{
    _keystroke(state, EntityResultFilter::open, "name");
}
void BM_SortByAddress(benchmark::State &state)
{
    _keystroke(state, EntityResultFilter::all, "address");
}

// The session's initial list holds at most 50 entities.
void BM_FilterAndSortByName50(benchmark::State &state)
{
    _keystroke(state, EntityResultFilter::open, "name", 50);
}

BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterAndSortByName)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortByAddress)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterAndSortByName50)->Unit(benchmark::kMicrosecond);

// Runs events until the set's orders are built and the sort asked is shown.
void _settle(EntityListController &controller)
{
    while (controller.buildingOrders() || controller.sortPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The verdicts. A header tap on a shown set, each timed against one frame:
// the orders were built on a worker as the set arrived, so a tap picks one,
// reverses it or narrows it by the chip. Then a new set (a keystroke) on
// the interface thread, against one frame, and for information how long
// after it the first order lands.
void _verdicts()
{
    struct Tap {
        const char *name;
        EntityResultFilter filter;
        const char *column;
        const char *other; // tapped in turn with `column`
    };
    for (const Tap &t : {Tap{"Header tap/name (name and tax in turn)", EntityResultFilter::all, "name", "tax"},
                         Tap{"Header tap/address (address and code in turn)", EntityResultFilter::all, "address",
                             "code"},
                         Tap{"Header tap/filter and sort by name", EntityResultFilter::open, "name", "tax"}}) {
        auto controller = std::make_shared<EntityListController>(nullptr, BrevantSession{});
        controller->setFilter(t.filter);
        controller->setRows(_rows(), int(_rows().size()));
        _settle(*controller);
        bool first = true;
        Paired::perCall(t.name, [controller, &t, &first] {
            controller->sortBy(QString::fromLatin1(first ? t.column : t.other));
            first = !first;
            if (controller->sortPending())
                Paired::failed() = true;
            benchmark::DoNotOptimize(controller->displayRows().size());
        }, _frameSeconds);
    }
    // The same set: the sorted column's header flips the direction, a chip
    // filters again.
    auto controller = std::make_shared<EntityListController>(nullptr, BrevantSession{});
    controller->setRows(_rows(), int(_rows().size()));
    controller->sortBy(QStringLiteral("address"));
    _settle(*controller);
    benchmark::DoNotOptimize(controller->displayRows().size());
    Paired::perCall("Same set/flip the address order", [controller] {
        controller->sortBy(QStringLiteral("address"));
        benchmark::DoNotOptimize(controller->displayRows().size());
    }, _frameSeconds);
    bool open = false;
    Paired::perCall("Same set/switch the chip, sorted by address", [controller, &open] {
        open = !open;
        controller->setFilter(open ? EntityResultFilter::open : EntityResultFilter::all);
        benchmark::DoNotOptimize(controller->displayRows().size());
    }, _frameSeconds);

    // A keystroke brings a new set: the interface's part, against one frame,
    // the orders left building.
    for (const EntityResultFilter filter : {EntityResultFilter::all, EntityResultFilter::open}) {
        auto fresh = std::make_shared<EntityListController>(nullptr, BrevantSession{});
        fresh->setFilter(filter);
        fresh->sortBy(QStringLiteral("name"));
        Paired::perCall(filter == EntityResultFilter::all ? "New set/sorted by name, interface thread"
                                                          : "New set/filtered, sorted by name, interface thread",
                        [fresh] {
                            fresh->setRows({}, 0);
                            fresh->setRows(_rows(), int(_rows().size()));
                            benchmark::DoNotOptimize(fresh->displayRows().size());
                        }, _frameSeconds);
        _settle(*fresh);
    }
    // How long after a new set its name order lands (the rows show as they
    // came meanwhile), for information.
    auto landing = std::make_shared<EntityListController>(nullptr, BrevantSession{});
    landing->sortBy(QStringLiteral("name"));
    std::vector<double> landed;
    for (int sample = 0; sample < Paired::defaultPairs; ++sample) {
        landing->setRows({}, 0);
        const double start = Paired::now(Paired::Clock::wall);
        landing->setRows(_rows(), int(_rows().size()));
        while (landing->sortPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        landed.push_back(Paired::now(Paired::Clock::wall) - start);
        benchmark::DoNotOptimize(landing->displayRows().size());
        _settle(*landing);
    }
    const Paired::Spread spread = Paired::spread(landed);
    std::printf("PERCALL %-43s %2d samples x    1 calls: min %.3f ms median %.3f ms max %.3f ms wall per call "
                "(for information)  [load %s]\n",
                "New set/until the name order lands", int(landed.size()), spread.min * 1e3, spread.median * 1e3,
                spread.max * 1e3, qPrintable(Paired::load()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired)
        _verdicts();
    benchmark::Shutdown();
    return 0;
}
