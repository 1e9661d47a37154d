// Reading a 5,000-row point-of-sale reply into rows, against a bare
// QXmlStreamReader pass over the same bytes (goal: within 1.5x), measured
// pair by pair in one run (A B A B, the median of the pairs' ratios). Both
// sides start from the bytes as they arrive: the program decodes them as its
// transport does (the charset, the expired-session check) and reads the
// rows; the floor walks every token of the same bytes, which decodes them
// too. Two shapes: the server's own, a data set escaped inside MobResult,
// where the floor also reads the result's text and walks the document in
// it; and the same data set as plain elements.
// --paired-only skips the Google Benchmark runs before the verdicts.
#include "bare_xml.h"
#include "fake_backend.h"
#include "paired.h"

#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_soap_rows.h"
#include "services/client/soap_transport.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

namespace {

RowList _rows()
{
    RowList rows;
    rows.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        rows.append(Row{
            {QStringLiteral("Referencia"), QStringLiteral("ART%1").arg(i, 6, 10, QLatin1Char('0'))},
            {QStringLiteral("Descricao"), QStringLiteral("Artigo número %1 — café & bolo").arg(i)},
            {QStringLiteral("Quantidade"), QStringLiteral("%1,000").arg(i % 12 + 1)},
            {QStringLiteral("Preco"), QStringLiteral("%1,%2").arg(i % 90 + 1).arg(i % 100, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("Total"), QStringLiteral("%1,00").arg(i % 500)},
            {QStringLiteral("Taxa_Iva"), QStringLiteral("23")},
            {QStringLiteral("Unidade"), QStringLiteral("UN")},
            {QStringLiteral("Familia"), QStringLiteral("F%1").arg(i % 40)},
            {QStringLiteral("Stock"), QString::number(i % 300)},
            {QStringLiteral("Servico"), QStringLiteral("0")},
        });
    }
    return rows;
}

const QByteArray &_escaped()
{
    static const QByteArray bytes = FakeBackend::mobRows(_rows());
    return bytes;
}

const QByteArray &_plain()
{
    static const QByteArray bytes =
        (QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
                       "http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse>"
                       "<MobResult><NewDataSet>")
         + FakeBackend::rowsXml(_rows(), QStringLiteral("Table"))
         + QLatin1String("</NewDataSet></MobResult></MobResponse></soap:Body></soap:Envelope>"))
            .toUtf8();
    return bytes;
}

// What the program does with a reply's bytes: the transport decodes them
// and looks for an expired session, then the rows are read.
void _program(const QByteArray &bytes)
{
    const std::optional<QString> text = SoapTransport::decode(bytes, QByteArrayLiteral("text/xml; charset=utf-8"));
    if (!text || PosError::responseHasExpiredSession(*text)) {
        Paired::failed() = true;
        return;
    }
    RowList rows = readPosSoapRows(*text);
    if (rows.size() != 5000)
        Paired::failed() = true;
    benchmark::DoNotOptimize(rows);
}

void _barePlain(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    benchmark::DoNotOptimize(BareXml::walk(reader));
}

// The least any reader does with the server's shape: one pass that takes
// the result's text, one pass over the document in it.
void _bareEscaped(const QByteArray &bytes)
{
    QXmlStreamReader inner(BareXml::mobResult(bytes));
    inner.setNamespaceProcessing(false);
    benchmark::DoNotOptimize(BareXml::walk(inner));
}

void _register(const char *name, const QByteArray &(*bytesOf)(), void (*read)(const QByteArray &))
{
    benchmark::RegisterBenchmark(name,
                                 [bytesOf, read](benchmark::State &state) {
                                     const QByteArray &bytes = bytesOf();
                                     for (auto _ : state)
                                         read(bytes);
                                     state.SetBytesProcessed(state.iterations() * bytes.size());
                                 })
        ->Unit(benchmark::kMillisecond);
}

// One row of many differently named children: the time grows with the
// count of names, not with its square.
void BM_PosRowsManyNames(benchmark::State &state)
{
    const int names = int(state.range(0));
    QString body = QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                  "<MobResponse><MobResult><Table><Referencia>A1</Referencia>");
    for (int i = 0; i < names; ++i)
        body += QStringLiteral("<Campo_%1>x</Campo_%1>").arg(i);
    body += QStringLiteral("</Table></MobResult></MobResponse></soap:Body></soap:Envelope>");
    for (auto _ : state) {
        RowList rows = readPosSoapRows(body);
        if (rows.size() != 1)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetComplexityN(names);
}

BENCHMARK(BM_PosRowsManyNames)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(4)
    ->Range(5000, 80000)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed) {
        _register("PosRows/plain", _plain, _program);
        _register("BarePass/plain", _plain, _barePlain);
        _register("PosRows/escaped", _escaped, _program);
        _register("BarePass/escaped", _escaped, _bareEscaped);
        benchmark::RunSpecifiedBenchmarks();
    }
    if (options.paired) {
        const QByteArray plain = _plain();
        const QByteArray escaped = _escaped();
        Paired::ratio("POS rows/plain vs bare pass, same bytes", [plain] { _program(plain); },
                      [plain] { _barePlain(plain); }, 1.5);
        Paired::ratio("POS rows/escaped vs bare pass, same bytes", [escaped] { _program(escaped); },
                      [escaped] { _bareEscaped(escaped); }, 1.5);
    }
    benchmark::Shutdown();
    return 0;
}
