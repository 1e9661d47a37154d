// One keystroke in the document search grid's filter with 10,000 rows held
// and a sort in force: from the text edited to the rows kept, in order, and
// the shown page painted in both of the grid's views, against one 16 ms
// frame at 60 Hz and against a bare floor: a case-insensitive substring pass
// over the same cell texts, the rows it keeps then given to a bare
// QTableView over the least model, shown at the grid's size, up to its paint.
#include "grid_paint.h"

#include "screens/workspace/workspace_controller.h"
#include "services/workspace/workspace_modules.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "widgets/action_grid_view.h"
#include "widgets/document_search_results.h"
#include "offscreen.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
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

// The least a table of these rows shows: each column's text under one key.
const QStringList _bareKeys{"Descricao_Tipo_Documento", "Numero_Visivel", "Nome_Entidade", "Data_Documento",
                            "Data_Vencimento", "Valor_Total", "Valor_Divida"};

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

    GridPaint::ViewportWatch watch;
    int key = 0;
    const auto keystroke = [&results, &key, &watch] {
        // A digit typed, then taken back: the filter changes every call.
        ++key;
        QLineEdit *box = results.filterBox();
        watch.arm({results.table()->viewport(), results.actions()->viewport()});
        box->setText(key % 2 ? QStringLiteral("FT 2026/12") : QStringLiteral("ft 2026/1"));
        Q_EMIT box->textEdited(box->text());
        GridPaint::awaitPaint(watch);
        if (results.grid()->kept().isEmpty())
            Paired::failed() = true;
    };
    // The size of the grid's two views side by side.
    GridPaint::BareView bareView(_bareKeys, QSize(results.table()->width() + results.actions()->width(),
                                                  results.table()->height()));
    QCoreApplication::processEvents();
    int bareKey = 0;
    const auto bare = [&rows, &cells, &bareKey, &bareView, &watch] {
        ++bareKey;
        const QString filter = bareKey % 2 ? QStringLiteral("FT 2026/12") : QStringLiteral("ft 2026/1");
        watch.arm({bareView.view.viewport()});
        RowList kept;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            for (const QString &cell : cells.at(i)) {
                if (cell.contains(filter, Qt::CaseInsensitive)) {
                    kept.append(rows.at(i));
                    break;
                }
            }
        }
        if (kept.isEmpty())
            Paired::failed() = true;
        bareView.model.setRows(std::move(kept));
        GridPaint::awaitPaint(watch);
    };
    if (options.paired) {
        Paired::perCall("document search filter keystroke, 10,000 rows", keystroke, 0.016);
        Paired::ratio("keystroke / bare substring pass, 10,000 rows", keystroke, bare, 3.0);
    }
    benchmark::Shutdown();
    return 0;
}
