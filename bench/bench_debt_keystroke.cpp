// The debt receipt screen with 5,000 open items, up to the painted frame,
// once with a customer list of none and once with 4,000 customers (or only
// the count given as --customers N):
// (a) from a search's reply in memory, its bytes, to the grid painted with
//     its lines: the program reads them as its service does (the reply's
//     document, its result set's rows checked for errors) and its
//     controller shows them, the screen refreshing as it does on every
//     change; paired in one run against a bare QTableView of the same size
//     over a lazy model of the same rows (GridPaint::BareModel) that a bare
//     pass of the same bytes fills, goal within 2x, and against 100 ms;
//     for information, the same from the rows in hand, without the reading;
// (b) from "Pesquisar" clicked to the grid painted with the lines: the
//     request over the loopback, the fake back end's answer from a thread of
//     its own (its work charged to no one), the reply read on the interface
//     thread and the lines shown; against 100 ms;
// (c) from "Selecionar mais antigos" with an amount above every debt (every
//     line ticked and its amount rewritten) to the grid painted, against the
//     bare view's model ticking every line and setting each amount (one
//     change signal), goal within 2x, and against 100 ms;
// (d) one keystroke in a line's amount input, every line ticked, through the
//     input, the controller, the tiles and the grid, to the frame painted,
//     against the 16 ms of one frame at 60 Hz.
// "Painted": the event loop has run what the change left to it and the
// view's viewport has had its paint event (forced when none came), alike on
// both sides. A step's set-up (the grid emptied, a fresh result set) runs
// outside the clock and is printed under the verdict (UNTIMED).
#include "grid_paint.h"

#include "fake_backend.h"
#include "offscreen.h"
#include "server_thread.h"

#include "screens/finance/debt_document_grid.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/debt_receipt_view.h"
#include "services/client/brevant_service.h"
#include "services/client/reply_document.h"
#include "services/finance/debt_receipt_service.h"
#include "services/finance/debt_selection.h"
#include "support/money_text.h"
#include "support/task_starter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <limits>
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

// The customer list, "C1" among them.
RowList _customers(int count)
{
    RowList rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i)
        rows.append(Row{{QStringLiteral("Entidade"), QStringLiteral("C%1").arg(i)},
                        {QStringLiteral("Nome"), QStringLiteral("Cliente número %1, Lda.").arg(i)}});
    return rows;
}

// The rows of a reply as the program's service reads them.
RowList _serviceRows(const QByteArray &bytes)
{
    std::optional<ReplyDocument> document = ReplyDocument::parse(bytes);
    if (!document) {
        Paired::failed() = true;
        return {};
    }
    document->dropText();
    RowList rows = BrevantService::rows(*document, u"Empresa");
    BrevantService::_checkErrors(rows);
    return rows;
}

// The least a reader does for the same rows: one pass, each child of a
// result-set element a field.
RowList _bareRows(const QByteArray &bytes)
{
    RowList rows;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"Empresa")
            continue;
        Row row;
        while (reader.readNextStartElement())
            row.insert(reader.name().toString(), reader.readElementText());
        rows.append(row);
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

// One side of a paired step: a set-up outside the clock, then the timed step.
struct Step {
    std::function<void()> setUp;
    std::function<void()> step;

    // The seconds of one step.
    double operator()() const
    {
        Paired::untimedStep(setUp);
        const double start = Paired::now(Paired::Clock::wall);
        step();
        return Paired::now(Paired::Clock::wall) - start;
    }
};

// The program's side against the bare one, pair by pair: the ratio's
// verdict against 2x, and the program's time per step against `goal`,
// printed as the other verdicts are.
void _pairedStep(const QByteArray &ratioName, const QByteArray &stepName, const Step &program, const Step &bare,
                 double goal)
{
    const int calls = 1;
    const GridPaint::Verdict verdict = GridPaint::ratio(ratioName.constData(), program, bare, 2.0, calls);
    const Paired::Spread &s = verdict.program;
    std::printf("PERCALL %-43s %2d samples x %4d calls: min %.3f ms median %.3f ms max %.3f ms wall per call "
                "(goal: under %.3f ms) %s  [load %s]\n",
                stepName.constData(), Paired::defaultPairs, calls, s.min * 1e3, s.median * 1e3, s.max * 1e3, goal * 1e3,
                Paired::failed()       ? "FAILED"
                    : s.median <= goal ? "ok"
                                       : "OVER",
                qPrintable(Paired::load()));
    std::fflush(stdout);
}

// The bare grid's model: the rows' texts under the grid's columns, read
// when drawn, and for every line a tick and the amount it takes once
// ticked.
class BareDebtModel : public GridPaint::BareModel {
public:
    BareDebtModel()
        : BareModel({QString(), QStringLiteral("Data_Vencimento"), QStringLiteral("Data_Documento"),
                     QStringLiteral("Descricao"), QStringLiteral("Valor_Total"), QStringLiteral("Valor_Divida"),
                     QStringLiteral("Sub_Total"), QString()})
    { }

    void show(RowList rows)
    {
        _rows = rows;
        _parts.clear();
        setRows(std::move(rows));
    }

    // Every line ticked, its amount the part of `amount` it takes.
    void tickAll(qint64 amount)
    {
        _parts.assign(std::size_t(_rows.size()), 0);
        for (qsizetype line = 0; line < _rows.size(); ++line) {
            const qint64 debt = debtCents(_rows[line].value(u"Valor_Divida", QString()));
            const qint64 part = std::min(amount, debt < 0 ? -debt : debt);
            amount -= part;
            _parts[std::size_t(line)] = debt < 0 ? -part : part;
        }
        if (!_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(_rows.size()) - 1, columnCount() - 1));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const bool ticked = !_parts.empty() && index.isValid();
        if (index.column() == DebtDocumentModel::tick && role == Qt::CheckStateRole)
            return ticked && _parts[std::size_t(index.row())] != 0 ? Qt::Checked : Qt::Unchecked;
        if (ticked && index.column() == DebtDocumentModel::debt && role == Qt::DisplayRole)
            return MoneyText::formatCentsGrouped(_parts[std::size_t(index.row())]);
        return BareModel::data(index, role);
    }

private:
    RowList _rows;
    std::vector<qint64> _parts;
};

// The bare grid: a QTableView of the grid's size over the lazy model.
struct BareGrid {
    BareDebtModel model;
    QTableView view;

    explicit BareGrid(const QSize &size)
    {
        view.setModel(&model);
        view.resize(size);
        view.show();
    }
};

void _key(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

QByteArray _named(const char *what, int customers)
{
    return QStringLiteral("%1, %2 customers")
        .arg(QLatin1String(what), QLocale(QLocale::English).toString(customers))
        .toUtf8();
}

// The four verdicts with `customers` customers listed; false when the
// screen could not be set up.
bool _verdicts(int customers)
{
    const QByteArray reply = FakeBackend::rows(_openItems());
    const QByteArray customerReply = FakeBackend::rows(_customers(customers));
    BenchServerThread server(FakeBackend::rows({}), BenchServerThread::Transport::TrustedHttps, {},
                             [reply, customerReply](FakeBackend &backend) {
                                 backend.setReply(QStringLiteral("DebtReceipt.Query"), FakeBackend::ok(reply));
                                 backend.setReply(QStringLiteral("DebtReceipt.Entity.Query"),
                                                  FakeBackend::ok(customerReply));
                             });
    auto service = BrevantService::create({.api = server.url().toString()});
    auto *controller = new DebtReceiptController(DebtReceiptService(service, BrevantSession{.sessao = "S", .empresa = "1"}),
                                                 [](Row) -> QCoro::Task<> { co_return; });
    DebtReceiptView screen(controller);
    screen.resize(1400, 900);
    screen.show();
    DebtDocumentGrid *grid = screen.grid();
    GridPaint::spinUntil([controller] { return !controller->loading(); }, 20000);
    if (controller->entityRows().size() != customers) {
        std::printf("the screen did not list %d customers\n", customers);
        return false;
    }
    TaskStarter::start(controller, controller->chooseEntity(QStringLiteral("C1")));
    GridPaint::spinUntil([controller] { return !controller->loadingAddresses(); }, 20000);
    TaskStarter::start(controller, controller->search());
    if (!GridPaint::spinUntil(
            [controller] { return !controller->loading() && controller->selection().size() == _lineCount; }, 60000)) {
        std::printf("the search did not bring %d lines\n", _lineCount);
        return false;
    }
    const RowList rows = controller->selection().rows();
    _painted(grid);
    BareGrid bare(grid->size());
    bare.model.show(_bareRows(reply));
    _painted(&bare.view);
    if (bare.model.rowCount() != _lineCount)
        return false;
    auto *search = screen.findChild<QPushButton *>(QStringLiteral("search"));
    auto *allocate = screen.findChild<QPushButton *>(QStringLiteral("allocate"));
    auto *spread = screen.findChild<QLineEdit *>(QStringLiteral("amountToSpread"));
    if (!search || !allocate || !spread)
        return false;
    const QString everything = QStringLiteral("99999999");

    const Step shownProgram{[controller, grid] {
                                controller->clear();
                                _painted(grid);
                            },
                            [controller, grid, &reply] {
                                controller->showResults(_serviceRows(reply));
                                _painted(grid);
                                if (grid->model()->rowCount() != _lineCount)
                                    Paired::failed() = true;
                            }};
    const Step shownBare{[&bare] {
                             bare.model.show({});
                             _painted(&bare.view);
                         },
                         [&bare, &reply] {
                             bare.model.show(_bareRows(reply));
                             _painted(&bare.view);
                         }};
    _pairedStep(_named("debt grid reply shown / bare view, 5,000", customers),
                _named("debt grid reply shown, 5,000 lines", customers), shownProgram, shownBare, _stepGoalSeconds);

    // For information: the same without the reading, the rows in hand.
    const Step rowsProgram{shownProgram.setUp, [controller, grid, &rows] {
                               controller->showResults(rows);
                               _painted(grid);
                               if (grid->model()->rowCount() != _lineCount)
                                   Paired::failed() = true;
                           }};
    const Step rowsBare{shownBare.setUp, [&bare, &rows] {
                            bare.model.show(rows);
                            _painted(&bare.view);
                        }};
    GridPaint::ratio(_named("debt grid rows shown / bare view, 5,000", customers).constData(), rowsProgram, rowsBare,
                     0.0, 1);

    // The click: the search clears the grid at once, so the watch sees the
    // lines only once the reply has been shown.
    GridPaint::ViewportWatch clicked;
    Paired::perCall(
        _named("debt search clicked to 5,000 lines painted", customers).constData(),
        [&clicked, controller, grid, search] {
            search->click();
            clicked.arm({grid->viewport()}, _lineCount);
            if (!GridPaint::spinUntil([&] { return !controller->loading() && clicked.done(); }, 20000))
                Paired::failed() = true;
        },
        _stepGoalSeconds);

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
                              bare.model.show(rows);
                              _painted(&bare.view);
                          },
                          [&bare] {
                              bare.model.tickAll(std::numeric_limits<qint64>::max());
                              _painted(&bare.view);
                          }};
    _pairedStep(_named("debt grid every line ticked / bare view, 5,000", customers),
                _named("debt grid every line ticked, 5,000 lines", customers), tickedProgram, tickedBare,
                _stepGoalSeconds);

    // A keystroke in the amount of a line in the middle, every line ticked,
    // its input open.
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
    if (!input || controller->selection().selected().size() != std::size_t(_lineCount)) {
        std::printf("no amount input open, or not every line ticked\n");
        return false;
    }
    input->setFocus();
    input->end(false);
    bool erased = false;
    Paired::perCall(
        _named("debt grid keystroke, 5,000 lines ticked", customers).constData(),
        [controller, grid, input, &erased] {
            // A digit removed, then typed again: the amount changes on every call.
            erased = !erased;
            if (erased)
                _key(input, Qt::Key_Backspace, QString());
            else
                _key(input, Qt::Key_0, QStringLiteral("0"));
            _painted(grid);
            if (controller->amountTexts().value(_lineCount / 2) != input->text())
                Paired::failed() = true;
        },
        _frameSeconds);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    // --customers N: only that many customers listed.
    QList<int> counts{0, 4000};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--customers" && i + 1 < argc)
            counts = {QByteArray(argv[++i]).toInt()};
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    GridPaint::ViewportWatch watch;
    _watch = &watch;
    bool ok = true;
    if (options.paired) {
        for (const int customers : counts)
            ok = _verdicts(customers) && ok;
    }
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
