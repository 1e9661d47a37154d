// A receipt built and rendered to ESC/POS bytes (QR code included), on both
// paper widths; the goal is under 1 ms of CPU per receipt, checked over at
// least 15 samples (min / median / max printed with the verdict).
// --paired-only skips the Google Benchmark runs before the verdicts.
#include "paired.h"
#include "sample_receipts.h"

#include "pos/services/printing/thermal_print_builder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void _build(PrinterPaperSize paper, PosDocumentLanguage language)
{
    const PosInvoice invoice = SampleReceipts::saleWithDiscountAndChange();
    const QByteArray bytes = ThermalPrintBuilder::buildInvoice(invoice, paper, language);
    benchmark::DoNotOptimize(bytes.constData());
}

void _receipt(benchmark::State &state, PrinterPaperSize paper, PosDocumentLanguage language)
{
    for (auto _ : state)
        _build(paper, language);
}

void BM_Receipt80mm(benchmark::State &state)
{
    _receipt(state, PrinterPaperSize::mm80, PosDocumentLanguage::none);
}

void BM_Receipt80mmBilingual(benchmark::State &state)
{
    _receipt(state, PrinterPaperSize::mm80, PosDocumentLanguage::deDe);
}

void BM_Receipt58mm(benchmark::State &state)
{
    _receipt(state, PrinterPaperSize::mm58, PosDocumentLanguage::none);
}

} // namespace

BENCHMARK(BM_Receipt80mm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Receipt80mmBilingual)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Receipt58mm)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired) {
        Paired::perCall("Receipt/80 mm", [] { _build(PrinterPaperSize::mm80, PosDocumentLanguage::none); }, 1e-3,
                        Paired::Clock::cpu);
        Paired::perCall("Receipt/80 mm bilingual", [] { _build(PrinterPaperSize::mm80, PosDocumentLanguage::deDe); },
                        1e-3, Paired::Clock::cpu);
        Paired::perCall("Receipt/58 mm", [] { _build(PrinterPaperSize::mm58, PosDocumentLanguage::none); }, 1e-3,
                        Paired::Clock::cpu);
    }
    benchmark::Shutdown();
    return 0;
}
