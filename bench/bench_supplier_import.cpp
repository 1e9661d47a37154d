// A converter's analysis of 5,000 lines: decoded, copied into the import's
// lines and its totals checked (every amount read, the unreadable ones
// looked for), against a bare QJsonDocument parse of the same text; the
// goal is within 2x. The clock of each side spans that work alone, from the
// JSON text already in memory to the model holding the checked analysis
// (or to the parsed document): no request, no file, no window. After the
// verdict, where the time goes: each step of the import against the same
// bare parse (the reading, with its one parse; the number spellings looked
// for in it; the totals check over the lines read). The verdicts are wall
// clock; the Google Benchmark runs before them print CPU time beside it,
// each step too. --paired-only skips those runs.
#include "paired.h"

#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_values.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

constexpr int _lineCount = 5000;

const QByteArray &_analysis()
{
    static const QByteArray text = [] {
        QByteArray lines;
        double net = 0;
        for (int i = 0; i < _lineCount; ++i) {
            const int quantity = 1 + i % 24;
            const double price = 0.25 + (i % 400) / 100.0;
            const bool comma = i % 3 == 0;
            net += quantity * price;
            if (i)
                lines += ',';
            lines +=
                QStringLiteral(
                    R"({"referencia_externa":"BA-%1","referencia_interna":"","descricao":"Água mineral natural 0,5 L lote %1","quantidade":%2,"unidade_externa":"UN","preco":%3,"desconto1":0,"iva_percentagem":23,"factor":"1","categoria_financeira":"","centro_custo":"","chave":""})")
                    .arg(i)
                    .arg(quantity)
                    .arg(comma ? u'"' + QString::number(price, 'f', 2).replace(u'.', u',') + u'"'
                               : QString::number(price, 'f', 2))
                    .toUtf8();
        }
        const double vat = net * 0.23;
        return QStringLiteral(
                   R"({"cabecalho":{"numero_externo":"FT A/2026/1187","data_documento":"2026-12-10","fornecedor_nif":"509876543","fornecedor_nome":"Bebidas do Atlântico, Lda","desconto_geral1":0,"desconto_geral2":0,"base":%1,"iva":%2,"total":%3},"linhas":[)")
                   .arg(net, 0, 'f', 2)
                   .arg(vat, 0, 'f', 2)
                   .arg(net + vat, 0, 'f', 2)
                   .toUtf8()
            + lines + "]}";
    }();
    return text;
}

void _import()
{
    SupplierImport model(nullptr, {});
    SupplierImport::Analysis read = SupplierImport::readAnalysis(_analysis());
    model.analysis = std::move(read.analysis);
    model.analysisText = std::move(read.text);
    model.lines = std::move(read.lines);
    model.validateCalculatedTotals();
    benchmark::DoNotOptimize(model.lines.size());
}

// The steps of _import, one at a time.
void _read()
{
    benchmark::DoNotOptimize(SupplierImport::readAnalysis(_analysis()).lines.size());
}

void _spellings()
{
    benchmark::DoNotOptimize(SupplierImportValues::spelledNumbers(_analysis()));
}

const SupplierImport &_readModel()
{
    static const SupplierImport model = [] {
        SupplierImport read(nullptr, {});
        SupplierImport::Analysis analysis = SupplierImport::readAnalysis(_analysis());
        read.analysis = std::move(analysis.analysis);
        read.analysisText = std::move(analysis.text);
        read.lines = std::move(analysis.lines);
        return read;
    }();
    return model;
}

void _totals()
{
    _readModel().validateCalculatedTotals();
}

void _bare()
{
    benchmark::DoNotOptimize(QJsonDocument::fromJson(_analysis()));
}

void BM_SupplierAnalysis(benchmark::State &state)
{
    for (auto _ : state)
        _import();
}
void BM_QJsonDocument(benchmark::State &state)
{
    for (auto _ : state)
        _bare();
}

void BM_Read(benchmark::State &state)
{
    for (auto _ : state)
        _read();
}
void BM_Spellings(benchmark::State &state)
{
    for (auto _ : state)
        _spellings();
}
void BM_Totals(benchmark::State &state)
{
    for (auto _ : state)
        _totals();
}

BENCHMARK(BM_SupplierAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spellings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Totals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired) {
        Paired::ratio("Supplier analysis/5,000 lines vs bare parse", _import, _bare, 2.0);
        Paired::ratio("  of which reading (one parse) vs bare parse", _read, _bare, 0);
        Paired::ratio("  of which number spellings vs bare parse", _spellings, _bare, 0);
        Paired::ratio("  of which totals check vs bare parse", _totals, _bare, 0);
    }
    benchmark::Shutdown();
    return 0;
}
