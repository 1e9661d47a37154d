// Reading a 5,000-row point-of-sale reply into rows, against a bare
// QXmlStreamReader pass over the same bytes (target: within 1.5x). Two
// shapes: the server's own, a data set escaped inside MobResult, where the
// bare pass also has to read the result's text and walk the document in
// it; and the same data set as plain elements.
#include "bare_xml.h"
#include "fake_backend.h"
#include "ratio_reporter.h"

#include "pos/services/transport/pos_soap_rows.h"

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

struct Reply {
    QByteArray bytes; // as it arrives
    QString text; // as the transport hands it over
};

const Reply &_escaped()
{
    static const Reply reply = [] {
        const QByteArray bytes = FakeBackend::mobRows(_rows());
        return Reply{bytes, QString::fromUtf8(bytes)};
    }();
    return reply;
}

const Reply &_plain()
{
    static const Reply reply = [] {
        const QString body = QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
                                           "http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse>"
                                           "<MobResult><NewDataSet>")
            + FakeBackend::rowsXml(_rows(), QStringLiteral("Table"))
            + QLatin1String("</NewDataSet></MobResult></MobResponse></soap:Body></soap:Envelope>");
        return Reply{body.toUtf8(), body};
    }();
    return reply;
}

void BM_BarePlain(benchmark::State &state)
{
    const QByteArray &bytes = _plain().bytes;
    for (auto _ : state) {
        QXmlStreamReader reader(bytes);
        reader.setNamespaceProcessing(false);
        benchmark::DoNotOptimize(BareXml::walk(reader));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_BarePlainText(benchmark::State &state)
{
    const QString &text = _plain().text;
    for (auto _ : state) {
        QXmlStreamReader reader(text);
        reader.setNamespaceProcessing(false);
        benchmark::DoNotOptimize(BareXml::walk(reader));
    }
    state.SetBytesProcessed(state.iterations() * _plain().bytes.size());
}

void BM_PosRowsPlain(benchmark::State &state)
{
    const QString &text = _plain().text;
    for (auto _ : state) {
        RowList rows = readPosSoapRows(text);
        if (rows.size() != 5000)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * _plain().bytes.size());
}

// The least any reader does with the server's shape: one pass that takes
// the result's text, one pass over the document in it.
void BM_BareEscaped(benchmark::State &state)
{
    const QByteArray &bytes = _escaped().bytes;
    for (auto _ : state) {
        QXmlStreamReader inner(BareXml::mobResult(bytes));
        inner.setNamespaceProcessing(false);
        benchmark::DoNotOptimize(BareXml::walk(inner));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_PosRowsEscaped(benchmark::State &state)
{
    const QString &text = _escaped().text;
    for (auto _ : state) {
        RowList rows = readPosSoapRows(text);
        if (rows.size() != 5000)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * _escaped().bytes.size());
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

// Ten runs each; the ratios use the fastest run, the one least slowed down
// by whatever else the machine is doing.
#define POS_ROWS_BENCHMARK(name)                                                                                       \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", RatioReporter::minimum)

POS_ROWS_BENCHMARK(BM_BarePlain);
POS_ROWS_BENCHMARK(BM_BarePlainText);
POS_ROWS_BENCHMARK(BM_PosRowsPlain);
POS_ROWS_BENCHMARK(BM_BareEscaped);
POS_ROWS_BENCHMARK(BM_PosRowsEscaped);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv,
                         {{"BM_PosRowsPlain", "BM_BarePlain", 1.5},
                          {"BM_PosRowsPlain", "BM_BarePlainText", 1.5},
                          {"BM_PosRowsEscaped", "BM_BareEscaped", 1.5}});
}
