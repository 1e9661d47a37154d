// The salesperson terminal's customer search: a reply of 30 customers whose
// data set comes escaped inside a document that is itself escaped in the
// reply (two levels deep) is read into customers and its result list drawn
// anew, against the 16 ms of one frame at 60 Hz. Two replies alternate, so
// every call builds its rows again; the drawing is a grab of the list, which
// lays it out and paints it. The verdict times the whole over at least 15
// samples and prints min / median / max, and the same as ratios to 16 ms;
// --paired-only skips the Google Benchmark runs before it.
#include "fake_backend.h"
#include "paired.h"

#include "pos/services/vendedor/vendedor_replies.h"
#include "screens/pos/vendedor/vendedor_result_list.h"
#include "offscreen.h"

#include <QApplication>
#include <QFrame>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int _customers = 30;
constexpr double _frameSeconds = 0.016;

// A search reply: MobResult holds, escaped, a document whose Table1 holds,
// escaped again, the data set of the customers.
QString _reply(const QString &prefix)
{
    const QStringList towns{"Lisboa", "Porto", "Braga", "Faro", "Coimbra", "Évora"};
    RowList rows;
    for (int i = 0; i < _customers; ++i) {
        rows.append(Row{{"Entidade", QString::number(1000 + i)},
                        {"Nome", QStringLiteral("%1 Cliente %2, Lda.").arg(prefix).arg(i)},
                        {"Contribuinte", QString::number(501000000 + i * 37)},
                        {"Pais", "PT"},
                        {"Morada1", QStringLiteral("Rua da Liberdade %1").arg(i)},
                        {"Localidade", towns.at(i % towns.size())},
                        {"Codigo_Postal", QStringLiteral("4%1-001").arg(i, 3, 10, QLatin1Char('0'))},
                        {"Telefone", QString::number(210000000 + i)},
                        {"Email", QStringLiteral("cliente%1@exemplo.pt").arg(i)},
                        {"Observacoes", QStringLiteral("Entregas de manhã & à tarde <urgente>")}});
    }
    const QString dataSet = QStringLiteral("<NewDataSet>") + FakeBackend::rowsXml(rows, QStringLiteral("Table"))
        + QStringLiteral("</NewDataSet>");
    const QString wrapper = QStringLiteral("<Resposta><Table1>") + dataSet.toHtmlEscaped()
        + QStringLiteral("</Table1></Resposta>");
    return QString::fromUtf8(FakeBackend::mobResult(wrapper));
}

struct Search {
    QString replies[2] = {_reply(QStringLiteral("Padaria")), _reply(QStringLiteral("Mercearia"))};
    VendedorResultList list;
    int turn = 0;

    Search() { list.resize(600, 400); }

    // One reply read and its list drawn; false when it did not give 30 rows.
    bool operator()()
    {
        const QList<VendedorEntity> found = VendedorReplies::parseEntities(replies[turn]);
        turn = 1 - turn;
        list.setResults(found);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QPixmap drawn = list.grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        return found.size() == _customers && list.findChildren<QFrame *>(QStringLiteral("vendedorResult")).size()
            == _customers;
    }
};

void BM_ReadOnly(benchmark::State &state)
{
    const QString reply = _reply(QStringLiteral("Padaria"));
    for (auto _ : state)
        benchmark::DoNotOptimize(VendedorReplies::parseEntities(reply).size());
}

void BM_ReadAndDraw(benchmark::State &state)
{
    Search search;
    for (auto _ : state)
        benchmark::DoNotOptimize(search());
}

BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndDraw)->Unit(benchmark::kMillisecond);

void _verdicts()
{
    auto search = std::make_shared<Search>();
    const Paired::Spread spread = Paired::perCall("Search of 30, two levels deep, read and drawn", [search] {
        if (!(*search)())
            Paired::failed() = true;
    }, _frameSeconds);
    std::printf("RATIO   %-43s to 16 ms: min %.3fx median %.3fx max %.3fx (goal: within 1x) %s  [load %s]\n",
                "Search of 30, two levels deep, read and drawn", spread.min / _frameSeconds,
                spread.median / _frameSeconds, spread.max / _frameSeconds,
                spread.median <= _frameSeconds ? "ok" : "OVER", qPrintable(Paired::load()));
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired)
        _verdicts();
    benchmark::Shutdown();
    return 0;
}
