// The debt receipt grid with 5,000 open items, up to the painted frame:
// (a) from a search's reply, its rows read, to the screen painted with them;
// (b) from "Selecionar mais antigos" with an amount above every debt
//     (every line ticked and its amount rewritten) to the grid painted;
// each paired in one run against a bare QTableView of the same size over the
// same rows and columns (a QStandardItemModel built from the rows, the
// amounts written by the same formatters; for (b) every item ticked and its
// amount set), goal within 2x, and each also against 100 ms;
// (c) one keystroke in a line's amount input, every line ticked, through the
//     input, the controller, the tiles and the grid, to the frame painted,
//     against the 16 ms of one frame at 60 Hz.
// "Painted": the event loop has run what the change left to it and the
// view's viewport has had its paint event (forced when none came), alike on
// both sides. A step's set-up (the grid emptied, a fresh result set) is not
// timed. The rows come once from a search against the fake back end, as in
// use.
#include "grid_paint.h"

#include "fake_backend.h"
#include "screens/finance/debt_document_grid.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/debt_receipt_view.h"
#include "services/client/brevant_service.h"
#include "services/finance/debt_receipt_service.h"
#include "services/finance/debt_selection.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/bv_number_format.h"
#include "offscreen.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int _lineCount = 5000;
constexpr double _stepGoalSeconds = 0.100;
constexpr double _frameSeconds = 0.016;

RowList _openItems()
{
    RowList rows;
    rows.reserve(_lineCount);
    for (int i = 0; i < _lineCount; ++i) {
        rows.append(Row{{QStringLiteral("Documento"), QString::number(1000 + i)},
                        {QStringLiteral("Sequencia"), QStringLiteral("0")},
                        {QStringLiteral("Sistema"), QStringLiteral("0")},
                        {QStringLiteral("Data_Documento"), QStringLiteral("2026-03-01")},
                        {QStringLiteral("Data_Vencimento"), QStringLiteral("2026-04-01")},
                        {QStringLiteral("Descricao"), QStringLiteral("Fatura FT A/%1").arg(1000 + i)},
                        {QStringLiteral("Valor_Total"), QStringLiteral("%1,00").arg(50 + i % 900)},
                        {QStringLiteral("Valor_Divida"), QStringLiteral("%1,00").arg(50 + i % 900)},
                        {QStringLiteral("Classe"), QStringLiteral("ABCD").mid(i % 4, 1)}});
    }
    return rows;
}

GridPaint::ViewportWatch *_watch = nullptr;

// Lets the event loop run what the change left to it (layouts, the view's
// delayed item layout, the update it asked for), and forces the viewport's
// paint when none came.
void _painted(QAbstractItemView *view)
{
    _watch->arm({view->viewport()});
    QCoreApplication::processEvents();
    if (!_watch->done())
        view->viewport()->repaint();
    if (!_watch->done())
        Paired::failed() = true;
}

// One side of a paired step: an untimed set-up, then the timed step.
struct Step {
    std::function<void()> setUp;
    std::function<void()> step;

    // The seconds of one step.
    double operator()() const
    {
        setUp();
        const double start = Paired::now(Paired::Clock::wall);
        step();
        return Paired::now(Paired::Clock::wall) - start;
    }
};

// The program's side against the bare one, pair by pair: the ratio's
// verdict against 2x, and the program's time per step against `goal`,
// printed as the other verdicts are.
void _pairedStep(const char *ratioName, const char *stepName, const Step &program, const Step &bare, double goal)
{
    const int calls = 1;
    const GridPaint::Verdict verdict = GridPaint::ratio(ratioName, program, bare, 2.0, calls);
    const Paired::Spread &s = verdict.program;
    std::printf("PERCALL %-43s %2d samples x %4d calls: min %.3f ms median %.3f ms max %.3f ms wall per call "
                "(goal: under %.3f ms) %s  [load %s]\n",
                stepName, Paired::defaultPairs, calls, s.min * 1e3, s.median * 1e3, s.max * 1e3, goal * 1e3,
                Paired::failed() ? "FAILED" : s.median <= goal ? "ok" : "OVER", qPrintable(Paired::load()));
    std::fflush(stdout);
}

// The bare grid: a QTableView of the same size over a QStandardItemModel of
// the same columns and values.
class BareGrid {
public:
    explicit BareGrid(const QSize &size)
    {
        view.verticalHeader()->hide();
        view.resize(size);
        view.show();
    }

    void clear()
    {
        auto *empty = new QStandardItemModel(0, DebtDocumentModel::columns, &view);
        QAbstractItemModel *old = view.model();
        view.setModel(empty);
        delete old;
        _cents.clear();
    }

    // The rows as a plain program shows them.
    void show(const RowList &rows)
    {
        auto *model = new QStandardItemModel(int(rows.size()), DebtDocumentModel::columns, &view);
        model->setHorizontalHeaderLabels({QString(), QStringLiteral("Data Ven."), QStringLiteral("Data Mov./Prot."),
                                          QStringLiteral("Descrição"), QStringLiteral("Valor Doc."),
                                          QStringLiteral("Em dívida"), QStringLiteral("Sub total"), QString()});
        _cents.clear();
        _cents.reserve(rows.size());
        qint64 running = 0;
        for (int line = 0; line < rows.size(); ++line) {
            const Row &row = rows[line];
            const qint64 debt = debtCents(row.value(u"Valor_Divida", QString()));
            _cents.push_back(debt);
            running += debt;
            auto *tick = new QStandardItem;
            tick->setCheckable(true);
            tick->setCheckState(Qt::Unchecked);
            model->setItem(line, DebtDocumentModel::tick, tick);
            model->setItem(line, DebtDocumentModel::due, new QStandardItem(row.value(u"Data_Vencimento", QString())));
            model->setItem(line, DebtDocumentModel::moved, new QStandardItem(row.value(u"Data_Documento", QString())));
            model->setItem(line, DebtDocumentModel::description, new QStandardItem(row.value(u"Descricao", QString())));
            model->setItem(line, DebtDocumentModel::value, _amount(bvFormatCents(debtDocumentValue(row))));
            model->setItem(line, DebtDocumentModel::debt, _amount(MoneyText::formatCentsGrouped(debt)));
            model->setItem(line, DebtDocumentModel::subtotal, _amount(bvFormatCents(running)));
        }
        QAbstractItemModel *old = view.model();
        view.setModel(model);
        delete old;
    }

    // Every line ticked, its amount the part of `amount` it takes.
    void tickAll(qint64 amount)
    {
        auto *model = static_cast<QStandardItemModel *>(view.model());
        for (int line = 0; line < int(_cents.size()); ++line) {
            const qint64 debt = _cents[std::size_t(line)];
            const qint64 part = std::min(amount, debt < 0 ? -debt : debt);
            amount -= part;
            model->item(line, DebtDocumentModel::tick)->setCheckState(part != 0 ? Qt::Checked : Qt::Unchecked);
            model->item(line, DebtDocumentModel::debt)->setText(MoneyText::formatCentsGrouped(debt < 0 ? -part : part));
        }
    }

    QTableView view;

private:
    static QStandardItem *_amount(const QString &text)
    {
        auto *item = new QStandardItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    }

    std::vector<qint64> _cents;
};

void _key(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);
    GridPaint::ViewportWatch watch;
    _watch = &watch;
    FakeBackend backend;
    if (!backend.listenTrusted())
        return 1;
    backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    backend.setReply(QStringLiteral("DebtReceipt.Query"), FakeBackend::ok(FakeBackend::rows(_openItems())));
    auto service = BrevantService::create({.api = backend.url().toString()});
    auto *controller = new DebtReceiptController(DebtReceiptService(service, BrevantSession{.sessao = "S", .empresa = "1"}),
                                                 [](Row) -> QCoro::Task<> { co_return; });
    DebtReceiptView screen(controller);
    screen.resize(1400, 900);
    screen.show();
    DebtDocumentGrid *grid = screen.grid();
    GridPaint::spinUntil([controller] { return !controller->loading(); }, 20000);
    TaskStarter::start(controller, controller->chooseEntity(QStringLiteral("C1")));
    GridPaint::spinUntil([controller] { return !controller->loadingAddresses(); }, 20000);
    TaskStarter::start(controller, controller->search());
    if (!GridPaint::spinUntil(
            [controller] { return !controller->loading() && controller->selection().size() == _lineCount; }, 60000)) {
        std::printf("the search did not bring %d lines\n", _lineCount);
        return 1;
    }
    // The reply's rows, as the reply reader gave them.
    const RowList rows = controller->selection().rows();
    _painted(grid);
    BareGrid bare(grid->size());
    bare.show(rows);
    _painted(&bare.view);
    auto *allocate = screen.findChild<QPushButton *>(QStringLiteral("allocate"));
    auto *spread = screen.findChild<QLineEdit *>(QStringLiteral("amountToSpread"));
    if (!allocate || !spread)
        return 1;
    const QString everything = QStringLiteral("99999999");
    const bool ticksAll = [&] {
        controller->setAmountToSpread(everything);
        allocate->click();
        return controller->selection().selected().size() == std::size_t(_lineCount);
    }();

    if (options.paired) {
        const Step shownProgram{[controller, grid] {
                                    controller->clear();
                                    _painted(grid);
                                },
                                [controller, grid, &rows] {
                                    controller->showResults(rows);
                                    _painted(grid);
                                    if (grid->model()->rowCount() != _lineCount)
                                        Paired::failed() = true;
                                }};
        const Step shownBare{[&bare] {
                                 bare.clear();
                                 _painted(&bare.view);
                             },
                             [&bare, &rows] {
                                 bare.show(rows);
                                 _painted(&bare.view);
                             }};
        _pairedStep("debt grid reply shown / bare view, 5,000", "debt grid reply shown, 5,000 lines", shownProgram,
                    shownBare, _stepGoalSeconds);

        const Step tickedProgram{[controller, grid, &rows, spread, &everything] {
                                     controller->showResults(rows);
                                     spread->setText(everything);
                                     controller->setAmountToSpread(everything);
                                     _painted(grid);
                                 },
                                 [controller, grid, allocate] {
                                     allocate->click();
                                     _painted(grid);
                                     if (controller->selection().selected().size() != std::size_t(_lineCount))
                                         Paired::failed() = true;
                                 }};
        const Step tickedBare{[&bare, &rows] {
                                  bare.show(rows);
                                  _painted(&bare.view);
                              },
                              [&bare] {
                                  bare.tickAll(std::numeric_limits<qint64>::max());
                                  _painted(&bare.view);
                              }};
        _pairedStep("debt grid every line ticked / bare view, 5,000", "debt grid every line ticked, 5,000 lines",
                    tickedProgram, tickedBare, _stepGoalSeconds);

        // A keystroke in the amount of a line in the middle, every line
        // ticked, its input open.
        controller->showResults(rows);
        controller->setAmountToSpread(everything);
        allocate->click();
        const QModelIndex middle = grid->model()->index(_lineCount / 2, DebtDocumentModel::debt);
        grid->setFocus();
        grid->scrollTo(middle);
        grid->setCurrentIndex(middle);
        _painted(grid);
        QLineEdit *input = nullptr;
        for (QLineEdit *open : grid->findChildren<QLineEdit *>()) {
            if (open->isVisible())
                input = open;
        }
        if (!input || !ticksAll) {
            std::printf("no amount input open, or not every line ticked\n");
            return 1;
        }
        input->setFocus();
        input->end(false);
        bool erased = false;
        Paired::perCall("debt grid keystroke, 5,000 lines ticked", [controller, grid, input, &erased] {
            // A digit removed, then typed again: the amount changes on every call.
            erased = !erased;
            if (erased)
                _key(input, Qt::Key_Backspace, QString());
            else
                _key(input, Qt::Key_0, QStringLiteral("0"));
            _painted(grid);
            if (controller->amountTexts().value(_lineCount / 2) != input->text())
                Paired::failed() = true;
        }, _frameSeconds);
    }
    benchmark::Shutdown();
    return 0;
}
