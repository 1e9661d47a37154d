// The current account's running balance over 10,000 movements against a
// bare pass that copies the same rows into a new list, each with one more
// field. The verdict pairs the two sides and prints min / median / max of
// their ratios; the goal is within 2x. --paired-only skips the Google
// Benchmark runs before it.
#include "paired.h"

#include "services/finance/current_account_rows.h"

#include <benchmark/benchmark.h>

namespace {

const RowList &_movements()
{
    static const RowList rows = [] {
        RowList out;
        out.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            const bool receipt = i % 3 == 2;
            const QString amount = QStringLiteral("%1,%2").arg(10 + (i * 37) % 4000).arg(i % 100, 2, 10, QChar(u'0'));
            out.append(Row{{QStringLiteral("Documento"), QString::number(1000 + i)},
                           {QStringLiteral("Data"), QStringLiteral("2026-%1-15").arg(1 + i % 12, 2, 10, QChar(u'0'))},
                           {QStringLiteral("Descricao"), (receipt ? QStringLiteral("Recibo RC A/") : QStringLiteral("Fatura FT A/"))
                                                             + QString::number(1000 + i)},
                           {QStringLiteral("Valor_Debito"), receipt ? QStringLiteral("0") : amount},
                           {QStringLiteral("Valor_Credito"), receipt ? amount : QStringLiteral("0")}});
        }
        return out;
    }();
    return rows;
}

void _balance()
{
    benchmark::DoNotOptimize(currentAccountRows(_movements()).size());
}

// What any pass that hands back new rows costs at least.
void _bareCopy()
{
    const QString field = QStringLiteral("Subtotal");
    const QString value = QStringLiteral("0.0000");
    RowList copy;
    copy.reserve(_movements().size());
    for (const Row &row : _movements()) {
        Row next = row;
        next.insert(field, value);
        copy.append(std::move(next));
    }
    benchmark::DoNotOptimize(copy.size());
}

void BM_CurrentAccountRows(benchmark::State &state)
{
    for (auto _ : state)
        _balance();
}

void BM_BareCopy(benchmark::State &state)
{
    for (auto _ : state)
        _bareCopy();
}

} // namespace

BENCHMARK(BM_CurrentAccountRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCopy)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired)
        Paired::ratio("currentAccountRows / bare copy, 10,000 rows", _balance, _bareCopy, 2.0);
    benchmark::Shutdown();
    return 0;
}
