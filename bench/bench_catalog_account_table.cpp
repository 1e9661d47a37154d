// The article's stock-movement table over 10,000 movements: its columns, the
// sort by a number column and the cells of the page shown, as one tap on a
// column head costs, against the 16 ms of one frame at 60 Hz and against a
// bare stable sort of the same keys read from the same rows. The verdicts
// time each over at least 15 samples and print min / median / max;
// --paired-only skips the Google Benchmark runs before them.
#include "paired.h"

#include "services/catalog/catalog_account_table.h"
#include "texts/pos_locale_controller.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int _rowCount = 10000;
constexpr double _frameSeconds = 0.016;

const RowList &_rows()
{
    static const RowList rows = [] {
        const QStringList names{"Padaria Central, Lda", "Café Avenida", "Hotel Atlântico", "Armazéns do Norte, SA"};
        std::mt19937 random(20241215);
        RowList out;
        out.reserve(_rowCount);
        for (int i = 0; i < _rowCount; ++i) {
            const int quantity = int(random() % 5000);
            // Half the quantities come in the comma form, some with grouping.
            const QString out_ = i % 2 ? QString::number(quantity)
                                       : QLocale(QLocale::Portuguese).toString(quantity / 10.0, 'f', 2);
            out.append(Row{{"Empresa", "1"},
                           {"Documento", QString::number(10000 + i)},
                           {"Entidade", QStringLiteral("C%1").arg(random() % 900)},
                           {"Nome", names.at(int(random() % names.size()))},
                           {"Descricao", "Venda"},
                           {"Armazem", "A1"},
                           {"Data_Documento", "2024-05-02"},
                           {"Data_Movimento", "2024-05-02T10:20:30.000"},
                           {"Entrada", "0"},
                           {"Saida", out_},
                           {"Entrada_Caixa", "0"},
                           {"Saida_Caixa", "0"},
                           {"Entrada_Barras", "0"},
                           {"Saida_Barras", "0"},
                           {"Tipo_Documento", "FT"},
                           {"Preco_Linha", "1.25"},
                           {"Estado", "F"},
                           {"Tipo", "S"}});
        }
        return out;
    }();
    return rows;
}

// A tap on the head of "Saída": columns, sort and the page shown.
void _tap()
{
    const CatalogAccount::Page page =
        CatalogAccount::page(QStringLiteral("conta"), _rows(), QStringLiteral("Saida"), false, 0, 10);
    benchmark::DoNotOptimize(page.cells.size());
}

// The bare side: the same keys read from the rows, and a stable sort.
void _bare()
{
    const RowList &rows = _rows();
    std::vector<double> keys;
    keys.reserve(rows.size());
    for (const Row &row : rows)
        keys.push_back(row.value(u"Saida").toDouble());
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[b] < keys[a]; });
    benchmark::DoNotOptimize(order.data());
}

void BM_SortTap(benchmark::State &state)
{
    for (auto _ : state)
        _tap();
}
void BM_BareStableSort(benchmark::State &state)
{
    for (auto _ : state)
        _bare();
}

BENCHMARK(BM_SortTap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStableSort)->Unit(benchmark::kMillisecond);

void _verdicts()
{
    Paired::perCall("Stock movements/tap on a number head", _tap, _frameSeconds);
    Paired::ratio("Stock movements/tap vs bare stable sort", _tap, _bare, 3.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired)
        _verdicts();
    benchmark::Shutdown();
    return 0;
}
