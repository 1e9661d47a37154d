// One keystroke in the document search grid's filter with 10,000 rows held
// and a sort in force: the rows kept, in order, and the shown page drawn,
// against one 16 ms frame at 60 Hz and against a bare case-insensitive
// substring pass over the same cell texts.
#include "paired.h"

#include "screens/workspace/workspace_controller.h"
#include "services/workspace/workspace_modules.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "widgets/document_search_results.h"
#include "offscreen.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

constexpr int _rows = 10000;

RowList _documents()
{
    static const QStringList names{"Padaria Central, Lda.", "Café Avenida", "Maria Fernandes", "Hotel Miramar",
                                   "Talho Silva & Filhos", "Mercearia do Bairro", "Restaurante O Pátio"};
    RowList rows;
    rows.reserve(_rows);
    for (int i = 0; i < _rows; ++i) {
        rows.append(Row{{"Documento", QString::number(1000 + i)},
                        {"Tipo_Documento", "FT"},
                        {"Descricao_Tipo_Documento", "Fatura"},
                        {"Serie", "2026"},
                        {"Numero_Documento", QString::number(i + 1)},
                        {"Numero_Visivel", QStringLiteral("FT 2026/%1").arg(i + 1)},
                        {"Data_Documento", QStringLiteral("2026-%1-%2").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0'))},
                        {"Data_Vencimento", "2026-12-31"},
                        {"Nome_Entidade", names[i % names.size()]},
                        {"Valor_Total", QStringLiteral("%1.%2").arg(10 + (i * 37) % 9000).arg(i % 100, 2, 10, QChar(u'0'))},
                        {"Valor_Divida", i % 3 ? QStringLiteral("0.00") : QStringLiteral("12.50")},
                        {"Fechado", "1"}});
    }
    return rows;
}

QCoro::Task<bool> _held(int)
{
    co_return true;
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The module's own cell texts, as the workspace reads them.
    WorkspaceController workspace(BrevantService::create({.api = QStringLiteral("https://127.0.0.1:9")}),
                                  BrevantSession{.sessao = "S", .empresa = "1"});
    workspace.selectModule(WorkspaceModules::documentSearch);
    const QList<WorkspaceColumn> &columns = WorkspaceModules::columns(WorkspaceModules::documentSearch);
    const auto cellText = [&workspace, &columns](const QString &label, const Row &row) {
        for (const WorkspaceColumn &column : columns) {
            if (column.title == label)
                return workspace.cells().tableValue(row, column);
        }
        return QString();
    };
    const RowList rows = _documents();
    DocumentSearchResults results(cellText, _held, [](const Row &) {});
    results.resize(1500, 800);
    results.setData(rows, int(rows.size()), false, std::nullopt);
    results.show();
    QCoreApplication::processEvents();
    TaskStarter::start(results.grid(), results.grid()->sortBy(QStringLiteral("Valor Doc.")));
    QCoreApplication::processEvents();

    // The same texts the grid compares, gathered once.
    QList<DocumentSearchCells> cells;
    for (const Row &row : rows)
        cells.append(documentSearchCells(row, cellText));

    int key = 0;
    const auto keystroke = [&results, &key] {
        // A digit typed, then taken back: the filter changes every call.
        ++key;
        QLineEdit *box = results.filterBox();
        box->setText(key % 2 ? QStringLiteral("FT 2026/12") : QStringLiteral("ft 2026/1"));
        Q_EMIT box->textEdited(box->text());
        if (results.grid()->kept().isEmpty())
            Paired::failed() = true;
    };
    int bareKey = 0;
    const auto bare = [&cells, &bareKey] {
        ++bareKey;
        const QString filter = bareKey % 2 ? QStringLiteral("FT 2026/12") : QStringLiteral("ft 2026/1");
        qsizetype kept = 0;
        for (const DocumentSearchCells &row : cells) {
            for (const QString &cell : row) {
                if (cell.contains(filter, Qt::CaseInsensitive)) {
                    ++kept;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(kept);
    };
    if (options.paired) {
        Paired::perCall("document search filter keystroke, 10,000 rows", keystroke, 0.016);
        Paired::ratio("keystroke / bare substring pass, 10,000 rows", keystroke, bare, 3.0);
    }
    benchmark::Shutdown();
    return 0;
}
