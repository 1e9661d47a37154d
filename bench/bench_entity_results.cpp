// Filtering and sorting the customers and suppliers list: 100,000 rows
// through the list controller's display order, against the 16 ms of one
// frame at 60 Hz, and the 50 rows of a session's initial list for scale.
// The rows are held as the reply reader holds them.
// A keystroke brings a new result set (its keys are built, then used); a
// chip or a column header on the same set reuses the keys built. The
// verdicts time each over at least 15 samples and print min / median /
// max; --paired-only skips the Google Benchmark runs before them.
#include "paired.h"

#include "screens/workspace/entity_list_controller.h"
#include "services/entity_results.h"

#include <QCoreApplication>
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

// One keystroke: new rows from the search, then the list's display order.
void _keystroke(benchmark::State &state, EntityResultFilter filter, const char *column, qsizetype count = _rowCount)
{
    const RowList rows = _rows().first(count);
    EntityListController controller(nullptr, {});
    controller.setFilter(filter);
    if (column)
        controller.sortBy(QString::fromLatin1(column));
    qsizetype shown = 0;
    for (auto _ : state) {
        // Each keystroke brings other rows.
        state.PauseTiming();
        controller.setRows({}, 0);
        state.ResumeTiming();
        controller.setRows(rows, int(rows.size()));
        shown = controller.displayRows().size();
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

// The verdicts: each case timed per keystroke or per click.
void _verdicts()
{
    struct Case {
        const char *name;
        EntityResultFilter filter;
        const char *column;
        qsizetype count;
    };
    for (const Case &c : {Case{"Keystroke/filter only", EntityResultFilter::open, nullptr, _rowCount},
                          Case{"Keystroke/sort by name", EntityResultFilter::all, "name", _rowCount},
                          Case{"Keystroke/filter and sort by name", EntityResultFilter::open, "name", _rowCount},
                          Case{"Keystroke/sort by address", EntityResultFilter::all, "address", _rowCount},
                          Case{"Keystroke/filter and sort, 50 rows", EntityResultFilter::open, "name", 50}}) {
        const RowList rows = _rows().first(c.count);
        auto controller = std::make_shared<EntityListController>(nullptr, BrevantSession{});
        controller->setFilter(c.filter);
        if (c.column)
            controller->sortBy(QString::fromLatin1(c.column));
        Paired::perCall(c.name, [controller, rows] {
            controller->setRows({}, 0);
            controller->setRows(rows, int(rows.size()));
            benchmark::DoNotOptimize(controller->displayRows().size());
        }, _frameSeconds);
    }
    // The same set: the sorted column's header flips the direction, a chip
    // filters again.
    auto controller = std::make_shared<EntityListController>(nullptr, BrevantSession{});
    controller->setRows(_rows(), int(_rows().size()));
    controller->sortBy(QStringLiteral("address"));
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
