// The repair list's work per frame, as ratios to one 16 ms frame:
// - a "Query" reply of 2,000 repairs: read from the SOAP body, joined,
//   capped to the 100 highest numbers and sorted in the chosen order;
// - a header tap: the 100 shown rows sorted again on a text column.
// Each verdict is printed as min / median / max of the time per call over
// 21 samples, against 16 ms; the machine's load is printed beside it.
#include "fake_backend.h"
#include "paired.h"

#include "services/client/reply_document.h"
#include "services/repair/repair_list.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr double _frameSeconds = 0.016;

// The spread as shares of one frame.
void _frameRatio(const char *name, const Paired::Spread &spread)
{
    std::printf("FRAME %-44s min %.2fx median %.2fx max %.2fx of a 16 ms frame (goal: within 1.00x) %s\n", name,
                spread.min / _frameSeconds, spread.median / _frameSeconds, spread.max / _frameSeconds,
                spread.median <= _frameSeconds ? "ok" : "OVER");
}

Row _repair(int i)
{
    static const char *states[] = {"Aberta", "Em diagnóstico", "A aguardar peças", "Pronta", "Entregue"};
    return Row{{"Reparacao", QString::number(100000 + (i * 7919) % 2000)},
               {"Descricao", QStringLiteral("Ecrã partido número %1").arg(i % 300)},
               {"Contacto", QStringLiteral("Cliente %1").arg(i % 97)},
               {"Estado", QString::number(i % 5)},
               {"Descricao_Estado", QString::fromUtf8(states[i % 5])},
               {"Data_Inicio", QStringLiteral("2026-%1-%2T10:15:00")
                                   .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
               {"Data_Fim", QStringLiteral("2026-12-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
               {"SLA", i % 3 ? "72H" : "24H"},
               {"Serie", QStringLiteral("35%1").arg(i * 104729LL, 13, 10, QLatin1Char('0'))},
               {"Descricao_Condicao_Equipamento", i % 2 ? "Sinais de uso" : "Riscado"},
               {"Nome", QStringLiteral("Cliente número %1, Lda.").arg(i % 97)}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RowList repairs;
    for (int i = 0; i < 2000; ++i)
        repairs.append(_repair(i));
    const QByteArray body = FakeBackend::rows(repairs);

    bool ok = true;
    const Paired::Spread query = Paired::perCall(
        "Query reply of 2,000: read, cap, sort",
        [&] {
            const auto reply = ReplyDocument::parse(body);
            if (!reply) {
                Paired::failed() = true;
                return;
            }
            RowList rows;
            for (const QString &set : reply->resultSetNames())
                rows += reply->rows(set);
            const RowList shown = RepairList::capped(std::move(rows), 3, true);
            ok = ok && shown.size() == RepairList::rowCap;
        },
        _frameSeconds);

    const RowList shown = RepairList::capped(repairs, 0, false);
    _frameRatio("Query reply of 2,000: read, cap, sort", query);

    bool ascending = false;
    const Paired::Spread resort = Paired::perCall(
        "header re-sort of 100 rows",
        [&] {
            RowList rows = shown;
            ascending = !ascending;
            RepairList::sort(rows, 1, ascending);
        },
        _frameSeconds);
    _frameRatio("header re-sort of 100 rows", resort);
    if (!ok)
        std::printf("the list did not keep 100 rows\n");
    return ok ? 0 : 1;
}
