// Reading a board payload of about 1 MB with the relaxed reader against
// QJsonDocument on the same strict JSON (which both read). Prints the ratio;
// the target is within 3x.
#include "ratio_reporter.h"
#include "services/kanban/kanban_literal.h"

#include <QJsonDocument>
#include <QString>

namespace {

const QString &_payload()
{
    static const QString text = [] {
        QStringList boards;
        int card = 0;
        QString all;
        while (all.size() < 1000000) {
            QStringList items;
            for (int i = 0; i < 40; ++i, ++card)
                items.append(QStringLiteral(R"({"id":"K-%1","label":"Cartão %1 da loja","description":"Rever a montra \u00e9 o stock do armaz\u00e9m","start_date":"2026-05-04","end_date":"2026-05-11","color":"Teal","priority":"High","progress":%2,"Wait":"no","Canceled":"no"})")
                                 .arg(card)
                                 .arg(card % 101));
            boards.append(QStringLiteral(R"({"id":"%1","title":"Coluna %1","color":"Navy","max":40,"dragTo":["1","2"],"item":[%2]})")
                              .arg(boards.size())
                              .arg(items.join(u',')));
            all = u'[' + boards.join(u',') + u']';
        }
        return all;
    }();
    return text;
}

void BM_KanbanLiteral(benchmark::State &state)
{
    const QString &text = _payload();
    for (auto _ : state)
        benchmark::DoNotOptimize(KanbanLiteral::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

void BM_QJsonDocument(benchmark::State &state)
{
    // Both start from the text the reply reader hands over.
    const QString &text = _payload();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text.toUtf8()));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}

} // namespace

BENCHMARK(BM_KanbanLiteral)->Unit(benchmark::kMillisecond)->Repetitions(7)->ComputeStatistics("min", RatioReporter::minimum);
BENCHMARK(BM_QJsonDocument)->Unit(benchmark::kMillisecond)->Repetitions(7)->ComputeStatistics("min", RatioReporter::minimum);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, {{"BM_KanbanLiteral", "BM_QJsonDocument", 3.0}});
}
