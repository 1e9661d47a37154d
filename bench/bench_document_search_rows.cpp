// The document search grid with every row on one page ("Todos"): 5,000
// rows of a reply handed to the grid until both of its views (the texts,
// and the marks with the PDF buttons) have painted them, against a bare
// QTableView of the same rows over the least model, shown at the same size,
// until it has painted them (goal: within 2x, paired in one run). Each load
// brings rows the views have not shown: two sets of rows take turns, every
// row of one differing from the other's, so the grid reads each row anew as
// a search read again from the start. "Painted" is the same watch on both
// sides: a paint event of the view's viewport after the rows were given.
#include "grid_paint.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_service.h"
#include "services/workspace/workspace_modules.h"
#include "support/task_starter.h"
#include "widgets/action_grid_view.h"
#include "widgets/document_search_results.h"
#include "offscreen.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int _rows = 5000;

RowList _documents(const QString &mark)
{
    static const QStringList names{"Padaria Central, Lda.", "Café Avenida", "Maria Fernandes", "Hotel Miramar",
                                   "Talho Silva & Filhos", "Mercearia do Bairro", "Restaurante O Pátio"};
    RowList rows;
    rows.reserve(_rows);
    for (int i = 0; i < _rows; ++i) {
        rows.append(Row{{"Documento", QString::number(1000 + i)},
                        {"Tipo_Documento", "FT"},
                        {"Descricao", QStringLiteral("Fatura %1%2").arg(i + 1).arg(mark)},
                        {"Serie", "2026"},
                        {"Numero_Documento", QString::number(i + 1)},
                        {"Numero_Visivel", QStringLiteral("FT 2026/%1").arg(i + 1)},
                        {"Data_Documento",
                         QStringLiteral("2026-%1-%2").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0'))},
                        {"Data_Vencimento", "2026-12-31"},
                        {"Nome_Entidade", names[i % names.size()]},
                        {"Valor_Total", QStringLiteral("%1.%2").arg(10 + (i * 37) % 9000).arg(i % 100, 2, 10, QChar(u'0'))},
                        {"Valor_Divida", i % 3 ? QStringLiteral("0.00") : QStringLiteral("12.50")},
                        {"Fechado", i % 5 ? "1" : "0"},
                        {"Anulado", i % 17 ? "0" : "1"}});
    }
    return rows;
}

QCoro::Task<bool> _held(int)
{
    co_return true;
}

// The least a table of these rows shows: each column's text under one key.
const QStringList _bareKeys{"Descricao",       "Numero_Visivel", "Nome_Entidade", "Data_Documento",
                            "Data_Vencimento", "Valor_Total",    "Valor_Divida"};

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    if (!options.paired)
        return 0;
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
    const RowList variants[2] = {_documents(QStringLiteral(" a")), _documents(QStringLiteral(" b"))};
    const QString firstTexts[2] = {variants[0].first().value(u"Descricao"), variants[1].first().value(u"Descricao")};
    GridPaint::ViewportWatch watch;

    DocumentSearchResults results(cellText, _held, [](const Row &) {});
    results.resize(1500, 800);
    results.setData(variants[1], _rows, false, std::nullopt);
    results.show();
    TaskStarter::start(results.grid(), results.grid()->choosePageSize(0));
    QCoreApplication::processEvents();
    int programTurn = 0;
    const GridPaint::Side program = [&] {
        const int turn = programTurn;
        programTurn = 1 - programTurn;
        watch.arm({results.table()->viewport(), results.actions()->viewport()});
        const double seconds = GridPaint::timeToPaint(watch, [&] { results.setData(variants[turn], _rows, false, std::nullopt); });
        const QAbstractItemModel *shown = results.table()->model();
        if (shown->rowCount() != _rows || shown->index(0, 0).data().toString() != firstTexts[turn])
            Paired::failed() = true;
        return seconds;
    };

    // The size of the grid's two views side by side.
    GridPaint::BareView bareView(_bareKeys, QSize(results.table()->width() + results.actions()->width(),
                                                  results.table()->height()));
    GridPaint::BareModel &bareModel = bareView.model;
    QTableView &bare = bareView.view;
    bareModel.setRows(variants[1]);
    QCoreApplication::processEvents();
    int bareTurn = 0;
    const GridPaint::Side bareSide = [&] {
        const int turn = bareTurn;
        bareTurn = 1 - bareTurn;
        watch.arm({bare.viewport()});
        const double seconds = GridPaint::timeToPaint(watch, [&] { bareModel.setRows(variants[turn]); });
        if (bareModel.rowCount() != _rows || bareModel.index(0, 0).data().toString() != firstTexts[turn])
            Paired::failed() = true;
        return seconds;
    };

    std::printf("grid: %d lines on its page, %d in sight; bare view: %d in sight\n",
                results.table()->model()->rowCount(), results.table()->viewport()->height() / 44,
                bare.viewport()->height() / bare.verticalHeader()->defaultSectionSize());
    GridPaint::ratio("5,000 rows, reply to paint / bare QTableView", program, bareSide, 2.0);
    // Each side's own time per load, for information.
    for (const auto &[name, side] :
         {std::pair<const char *, const GridPaint::Side &>{"grid", program}, {"bare view", bareSide}}) {
        std::vector<double> loads;
        for (int i = 0; i < 15; ++i)
            loads.push_back(side());
        const Paired::Spread spread = Paired::spread(loads);
        std::printf("for information: %s, 5,000 rows, reply to paint: min %.2f ms median %.2f ms max %.2f ms"
                    "  [load %s]\n",
                    name, spread.min * 1e3, spread.median * 1e3, spread.max * 1e3, qPrintable(Paired::load()));
    }
    return 0;
}
