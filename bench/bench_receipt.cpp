// A receipt built and rendered to ESC/POS bytes (QR code included), on both
// paper widths; the goal is well under 1 ms of CPU per receipt.
#include "pos/services/thermal_ticket_builder.h"
#include "sample_receipts.h"

#include <benchmark/benchmark.h>

namespace {

void _receipt(benchmark::State &state, PrinterPaperSize paper, PosDocumentLanguage language)
{
    for (auto _ : state) {
        const PosInvoice invoice = SampleReceipts::saleWithDiscountAndChange();
        const QByteArray bytes = ThermalTicketBuilder::buildInvoiceTicket(invoice, paper, language);
        benchmark::DoNotOptimize(bytes.constData());
    }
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
BENCHMARK_MAIN();
