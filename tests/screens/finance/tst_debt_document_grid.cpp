// The debt receipt grid as a user meets it, against the fake back end: what
// each line shows per kind of list, ticks by mouse and key, an amount typed
// in place (its input only while it is edited), the refused amount's mark,
// the line's buttons, the keyboard's road through a line, and that a change
// reaches only the lines it touched.
#include "backend_test.h"
#include "grid_clicks.h"
#include "task_runner.h"

#include "screens/finance/debt_document_grid.h"
#include "screens/finance/debt_receipt_controller.h"
#include "support/task_starter.h"
#include "texts/bv_number_format.h"
#include "widgets/bv_look.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <memory>

using TestSupport::run;

namespace {

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

Row _debt(const QString &document, const QString &amount, const QString &classCode = {})
{
    return Row{{"Documento", document},          {"Sequencia", "1"},
               {"Data", "2024-02-01"},           {"Data_Documento", "2024-02-01"},
               {"Data_Protesto", "2024-03-09"},  {"Data_Vencimento", "2099-04-01"},
               {"Sistema", "0"},                 {"Valor_Divida", amount},
               {"Descricao", "FT " + document},  {"Classe", classCode}};
}

const Row _opening{{"Documento", "-1"}, {"Sistema", "1"}, {"Valor_Divida", "30,00"}, {"Descricao", "Saldo anterior"}};

// The lines of every test: the opening balance, a debt, a larger debt and a
// credit.
enum Line { openingLine, debtLine, largeLine, creditLine };
const RowList _rows{_opening, _debt("12", "100,00", "B"), _debt("13", "2000,00"), _debt("11", "-20,50", "A")};

} // namespace

class TestDebtDocumentGrid : public BackendTest {
    Q_OBJECT

    DebtReceiptController *_controller = nullptr;
    std::unique_ptr<DebtDocumentGrid> _grid;
    QList<Row> _printed;
    QList<int> _classes;

    // A grid of the four lines in the kind of list given, shown.
    void _show(const QString &kind = QStringLiteral("documentos"))
    {
        _controller = new DebtReceiptController(DebtReceiptService(_service, shopSession()),
                                                [](Row) -> QCoro::Task<> { co_return; }, this);
        QTRY_VERIFY_WITH_TIMEOUT(!_controller->loading(), TestSupport::waitLimitMs);
        run(_controller->chooseEntity("C1"));
        if (kind != _controller->listKind())
            run(_controller->changeView(kind));
        _controller->setStartDate("2024-01-01");
        _controller->setEndDate("2024-12-31");
        run(_controller->search());
        QCOMPARE(_controller->selection().size(), _rows.size());
        _grid = std::make_unique<DebtDocumentGrid>(_controller);
        connect(_grid.get(), &DebtDocumentGrid::documentRequested, this, [this](const Row &row) { _printed << row; });
        connect(_grid.get(), &DebtDocumentGrid::classRequested, this, [this](int row) { _classes << row; });
        _grid->resize(1000, 400);
        _grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(_grid.get(), TestSupport::waitLimitMs));
        _grid->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_grid.get(), TestSupport::waitLimitMs));
    }

    QModelIndex _cell(int line, int column) const { return _grid->model()->index(line, column); }
    QRect _rect(int line, int column) const { return _grid->visualRect(_cell(line, column)); }
    // The amount's input while one is edited (a closed one goes hidden).
    QLineEdit *_input() const
    {
        for (QLineEdit *input : _grid->findChildren<QLineEdit *>()) {
            if (input->isVisible())
                return input;
        }
        return nullptr;
    }

    void _click(const QPoint &at) { QTest::mouseClick(_grid->viewport(), Qt::LeftButton, {}, at); }
    void _tick(int line) { _click(_grid->tickRect(_rect(line, DebtDocumentModel::tick)).center()); }
    void _pressButton(int line, int button)
    {
        // Where a line without buttons has none, its cell.
        const QRect rect = GridClicks::buttonRect(_grid.get(), _cell(line, DebtDocumentModel::buttons), button);
        _click(rect.isValid() ? rect.center() : _rect(line, DebtDocumentModel::buttons).center());
    }
    // The amount's input, opened by a click on the drawn one.
    QLineEdit *_edit(int line)
    {
        _click(_grid->inputRect(_rect(line, DebtDocumentModel::debt), false).center());
        return _input();
    }
    void _type(QLineEdit *input, const QString &text)
    {
        input->selectAll();
        QTest::keyClicks(input, text);
    }

    // How many pixels of the area are drawn in the refused mark's colour.
    int _markPixels(const QRect &area)
    {
        const QImage shot = _grid->viewport()->grab(area).toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                const QColor mark = BvLook::Colour::fieldError;
                count += qAbs(pixel.red() - mark.red()) + qAbs(pixel.green() - mark.green())
                        + qAbs(pixel.blue() - mark.blue()) < 90 ? 1 : 0;
            }
        }
        return count;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        _backend->setReply("DebtReceipt.Entity.Query", _ok({Row{{"Entidade", "C1"}, {"Nome", "Café Central"}}}));
        _backend->setReply("Lookup.Currency", _ok({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}}));
        _backend->setReply("Company.Header", _ok({Row{{"Cabecalho", "Loja"}}}));
        _backend->setReply("Entity.Address.Query", _ok({}));
        _backend->setReply("DebtReceipt.Query", _ok(_rows));
        _printed.clear();
        _classes.clear();
    }

    void cleanup()
    {
        _grid.reset();
        delete _controller;
        _controller = nullptr;
        stopBackend();
    }

    // Per kind of list: the moved date's column, which lines take a tick,
    // which an amount input, and which buttons each line has.
    void linesPerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<bool>("openingTicks");
        QTest::addColumn<bool>("debtTicks");
        QTest::addColumn<bool>("inputs");
        QTest::addColumn<int>("actions");
        QTest::newRow("documents") << "documentos" << "2024-02-01" << true << true << true
                                   << int(DebtDocumentModel::classActions);
        QTest::newRow("duplicates") << "duplicatas" << "2024-03-09" << false << true << true
                                    << int(DebtDocumentModel::classActions);
        QTest::newRow("sales") << "vendas" << "2024-02-01" << false << false << false
                               << int(DebtDocumentModel::salesActions);
    }
    void linesPerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, moved);
        QFETCH(bool, openingTicks);
        QFETCH(bool, debtTicks);
        QFETCH(bool, inputs);
        QFETCH(int, actions);
        _show(kind);
        const QAbstractItemModel *model = _grid->model();
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->columnCount(), int(DebtDocumentModel::columns));
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"", "Data Ven.", "Data Mov./Prot.", "Descrição", "Valor Doc.", "Em dívida",
                                       "Sub total", ""}));
        QCOMPARE(_cell(debtLine, DebtDocumentModel::due).data().toString(), QStringLiteral("2099-04-01"));
        QCOMPARE(_cell(debtLine, DebtDocumentModel::moved).data().toString(), moved);
        QCOMPARE(_cell(debtLine, DebtDocumentModel::description).data().toString(), QStringLiteral("FT 12"));
        QCOMPARE(_cell(creditLine, DebtDocumentModel::value).data().toString(), bvFormatCents(-2050));
        // The running balance: 30,00, 130,00, 2 130,00, 2 109,50.
        QCOMPARE(_cell(creditLine, DebtDocumentModel::subtotal).data().toString(), bvFormatCents(210950));
        QCOMPARE(_cell(creditLine, DebtDocumentModel::subtotal).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));

        const auto ticks = [this](int line) {
            return bool(_cell(line, DebtDocumentModel::tick).flags() & Qt::ItemIsUserCheckable);
        };
        QCOMPARE(ticks(openingLine), openingTicks);
        QCOMPARE(ticks(debtLine), debtTicks);
        QCOMPARE(_cell(debtLine, DebtDocumentModel::debt).data(DebtDocumentModel::inputRole).toBool(), inputs);
        QCOMPARE(_cell(debtLine, DebtDocumentModel::debt).data().toString(), QStringLiteral("100,00"));
        QCOMPARE(bool(_cell(debtLine, DebtDocumentModel::debt).flags() & Qt::ItemIsEditable), inputs);
        // The opening balance is never an input and has no buttons.
        QVERIFY(!_cell(openingLine, DebtDocumentModel::debt).data(DebtDocumentModel::inputRole).toBool());
        QCOMPARE(_cell(openingLine, DebtDocumentModel::buttons).data(DebtDocumentModel::actionsRole).toInt(),
                 int(DebtDocumentModel::noActions));
        QCOMPARE(_cell(debtLine, DebtDocumentModel::buttons).data(DebtDocumentModel::actionsRole).toInt(), actions);

        // A click on an input that cannot be typed in opens nothing; no line
        // holds a control of its own.
        QVERIFY(_grid->viewport()->findChildren<QWidget *>().isEmpty());
        _tick(debtLine);
        QCOMPARE(_controller->isTicked(debtLine), debtTicks);
        QCOMPARE(_edit(largeLine) != nullptr, inputs);
    }

    // The columns fill the grid's width, the heading row's tint with them:
    // the description takes what the others leave; a grid too narrow for
    // them all keeps it at its own width and scrolls sideways.
    void theColumnsFillTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideways");
        QTest::newRow("a wide page") << 1400 << false;
        QTest::newRow("a laptop's page") << 1250 << false;
        QTest::newRow("narrow") << 700 << true;
    }
    void theColumnsFillTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideways);
        _show();
        _grid->resize(width, 400);
        QTRY_COMPARE(_grid->width(), width);
        QCoreApplication::processEvents();
        const int room = _grid->viewport()->width();
        QHeaderView *header = _grid->horizontalHeader();
        const int description = _grid->columnWidth(DebtDocumentModel::description);
        if (sideways) {
            QCOMPARE(description, 260);
            QVERIFY(header->length() > room);
            QVERIFY(_grid->horizontalScrollBar()->maximum() > 0);
        } else {
            QVERIFY(description > 260);
            QCOMPARE(header->length(), room);
            QCOMPARE(_grid->horizontalScrollBar()->maximum(), 0);
        }
        // Every other column keeps its width whatever the room.
        QCOMPARE(_grid->columnWidth(DebtDocumentModel::tick), 36);
        QCOMPARE(_grid->columnWidth(DebtDocumentModel::debt), 150);
    }

    // A due date before now is drawn in the error colour.
    void overdueDateInRed()
    {
        _backend->setReply("DebtReceipt.Query", _ok({_debt("1", "5,00"), [] {
                                                         Row past = _debt("2", "5,00");
                                                         past.insert("Data_Vencimento", QDate::currentDate().toString(Qt::ISODate));
                                                         return past;
                                                     }()}));
        _controller = new DebtReceiptController(DebtReceiptService(_service, shopSession()),
                                                [](Row) -> QCoro::Task<> { co_return; }, this);
        QTRY_VERIFY_WITH_TIMEOUT(!_controller->loading(), TestSupport::waitLimitMs);
        run(_controller->chooseEntity("C1"));
        _controller->setStartDate("2024-01-01");
        run(_controller->search());
        DebtDocumentModel model(_controller);
        QVERIFY(!model.index(0, DebtDocumentModel::due).data(Qt::ForegroundRole).isValid());
        QCOMPARE(model.index(1, DebtDocumentModel::due).data(Qt::ForegroundRole).value<QColor>(),
                 BvLook::Colour::fieldError);
    }

    // A click on the box ticks and unticks; Space ticks the line in focus.
    // The total follows; a click beside the box does nothing.
    void ticksByMouseAndKey()
    {
        _show();
        _tick(debtLine);
        QCOMPARE(_cell(debtLine, DebtDocumentModel::tick).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(_controller->selection().total(), 10000);
        _tick(creditLine);
        QCOMPARE(_controller->selection().total(), 10000 - 2050);
        _tick(debtLine);
        QCOMPARE(_cell(debtLine, DebtDocumentModel::tick).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(_controller->selection().total(), -2050);

        const QRect cell = _rect(largeLine, DebtDocumentModel::tick);
        _click(QPoint(cell.left() + 2, cell.top() + 2));
        QVERIFY(!_controller->isTicked(largeLine));
        _grid->setFocus();
        _grid->setCurrentIndex(_cell(largeLine, DebtDocumentModel::tick));
        QTest::keyClick(_grid.get(), Qt::Key_Space);
        QVERIFY(_controller->isTicked(largeLine));
    }

    // Ticking the opening balance loads its documents once; while they load
    // no tick, input or button takes anything, and an open input is read
    // only.
    void openingBalanceLoadsOnceAndHoldsTheGrid()
    {
        _show();
        QLineEdit *input = _edit(debtLine);
        QVERIFY(input && !input->isReadOnly());
        FakeBackend::Reply late = _ok({Row{{"Documento", "5"}, {"Sistema", "0"}, {"Data_Documento", "2023-12-01"},
                                           {"Valor_Divida", "30,00"}}});
        late.delayMs = 300;
        _backend->setReply("DebtReceipt.Query", late);
        // As the tick does, while the input keeps the focus.
        TaskStarter::start(_controller, _controller->selectRow(openingLine, true));
        QVERIFY(_controller->loading());
        QVERIFY(input->isReadOnly());
        QVERIFY(!(_cell(debtLine, DebtDocumentModel::debt).flags() & Qt::ItemIsEditable));
        QVERIFY(!(_cell(largeLine, DebtDocumentModel::tick).flags() & Qt::ItemIsEnabled));
        _tick(largeLine);
        _pressButton(debtLine, DebtDocumentGrid::document);
        _pressButton(debtLine, DebtDocumentGrid::mark);
        QVERIFY(!_edit(largeLine));
        QVERIFY(_printed.isEmpty() && _classes.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!_controller->loading(), TestSupport::waitLimitMs);
        QVERIFY(!_controller->isTicked(largeLine));
        QCOMPARE(_cell(openingLine, DebtDocumentModel::tick).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        input = _edit(largeLine);
        QVERIFY(input && !input->isReadOnly());
        _tick(openingLine);
        QVERIFY(!_controller->isTicked(openingLine));
        _tick(openingLine);
        QVERIFY(_controller->isTicked(openingLine));
        QCOMPARE(_backend->requestsFor("DebtReceipt.Query").size(), 2);
    }

    // The amount is typed in place: its input exists only while it is
    // edited; a refused amount marks the line and the input moves above the
    // mark; Enter rewrites a good amount in its form.
    void amountTypedInPlace()
    {
        _show();
        QVERIFY(!_input());
        _tick(debtLine);
        QLineEdit *input = _edit(debtLine);
        QVERIFY(input);
        QCOMPARE(input->text(), QStringLiteral("100,00"));
        QCOMPARE(_grid->findChildren<QLineEdit *>().size(), 1);
        const QRect cell = _rect(debtLine, DebtDocumentModel::debt);
        const QRect below(cell.left(), _grid->inputRect(cell, true).bottom() + 1, cell.width(),
                          cell.bottom() - _grid->inputRect(cell, true).bottom());
        QCOMPARE(_markPixels(below), 0);

        _type(input, "150,00");
        QVERIFY(_cell(debtLine, DebtDocumentModel::debt).data(DebtDocumentModel::invalidRole).toBool());
        QCOMPARE(_controller->message(),
                 std::optional<QString>("O montante não pode exceder a dívida nem inverter o sinal."));
        QVERIFY(!_controller->canProcess());
        QCOMPARE(input->geometry(), _grid->inputRect(cell, true));
        QVERIFY(_markPixels(below) > 20);

        _type(input, "40,5");
        QVERIFY(!_cell(debtLine, DebtDocumentModel::debt).data(DebtDocumentModel::invalidRole).toBool());
        QCOMPARE(_controller->selection().total(), 4050);
        QCOMPARE(input->geometry(), _grid->inputRect(cell, false));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY(!_input());
        QCOMPARE(_cell(debtLine, DebtDocumentModel::debt).data().toString(), QStringLiteral("40,50"));
        QCOMPARE(_markPixels(below), 0);
        // A click on it again opens it again.
        QVERIFY(_edit(debtLine));

        // Typing does not tick; a grouped amount is rewritten grouped.
        input = _edit(largeLine);
        QVERIFY(input);
        _type(input, "1234,5");
        QCOMPARE(_controller->selection().total(), 4050);
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY(!_input());
        QCOMPARE(_controller->amountTexts().value(largeLine), QStringLiteral("1.234,50"));
        QCOMPARE(_cell(largeLine, DebtDocumentModel::debt).data().toString(), QStringLiteral("1.234,50"));
    }

    // "Ver Documento" hands the line's row to the print; the class mark
    // asks for the class dialog; a sales list's payment button does
    // nothing. Each button names itself.
    void buttonsActAndNameThemselves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("markTip");
        QTest::addColumn<QList<int>>("classes");
        QTest::newRow("documents") << "documentos" << "Classe B" << QList<int>{debtLine};
        QTest::newRow("sales") << "vendas" << "Pagamento de vendas: integração por validar." << QList<int>{};
    }
    void buttonsActAndNameThemselves()
    {
        QFETCH(QString, kind);
        QFETCH(QString, markTip);
        QFETCH(QList<int>, classes);
        _show(kind);
        _pressButton(debtLine, DebtDocumentGrid::document);
        QCOMPARE(_printed.size(), 1);
        QCOMPARE(_printed.first(), _rows[debtLine]);
        _pressButton(debtLine, DebtDocumentGrid::mark);
        QCOMPARE(_classes, classes);
        // The opening balance has none.
        _pressButton(openingLine, DebtDocumentGrid::document);
        QCOMPARE(_printed.size(), 1);

        const auto tip = [this](int button) {
            const QRect rect = GridClicks::buttonRect(_grid.get(), _cell(debtLine, DebtDocumentModel::buttons), button);
            QHelpEvent help(QEvent::ToolTip, rect.center(), _grid->viewport()->mapToGlobal(rect.center()));
            QCoreApplication::sendEvent(_grid->viewport(), &help);
            return QToolTip::text();
        };
        QCOMPARE(tip(DebtDocumentGrid::document), QStringLiteral("Ver Documento"));
        QCOMPARE(tip(DebtDocumentGrid::mark), markTip);
    }

    // Tab goes through what a line offers: the tick, the amount (its input
    // opened), "Ver Documento" and the class mark, then the next line;
    // Backtab goes back. Space or Enter presses the button in focus.
    void keyboardRoadThroughTheLines()
    {
        _show();
        _grid->setFocus(Qt::TabFocusReason);
        using Stop = std::tuple<int, int, int>;
        const auto at = [this] {
            const QModelIndex current = _grid->currentIndex();
            return Stop{current.row(), current.column(), _grid->focusedButton()};
        };
        const auto tab = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        QCOMPARE(at(), Stop(openingLine, DebtDocumentModel::tick, 0));
        const QList<Stop> road{{debtLine, DebtDocumentModel::tick, 0},
                               {debtLine, DebtDocumentModel::debt, 0},
                               {debtLine, DebtDocumentModel::buttons, DebtDocumentGrid::document},
                               {debtLine, DebtDocumentModel::buttons, DebtDocumentGrid::mark},
                               {largeLine, DebtDocumentModel::tick, 0},
                               {largeLine, DebtDocumentModel::debt, 0}};
        for (const Stop &stop : road) {
            tab(Qt::Key_Tab);
            QCOMPARE(at(), stop);
            QCOMPARE(_input() != nullptr, std::get<1>(stop) == DebtDocumentModel::debt);
        }
        for (qsizetype i = road.size() - 2; i >= 0; --i) {
            tab(Qt::Key_Backtab);
            QCOMPARE(at(), road[i]);
        }
        tab(Qt::Key_Tab);
        tab(Qt::Key_Tab);
        QCOMPARE(at(), Stop(debtLine, DebtDocumentModel::buttons, DebtDocumentGrid::document));
        QTest::keyClick(_grid.get(), Qt::Key_Space);
        QCOMPARE(_printed.size(), 1);
        tab(Qt::Key_Tab);
        QTest::keyClick(_grid.get(), Qt::Key_Return);
        QCOMPARE(_classes, QList<int>{debtLine});
        QCOMPARE(_printed.size(), 1);
    }

    // A tick or a keystroke changes its own line only; a spread amount
    // every line at once; a new search resets the grid.
    void changesReachTheirLines()
    {
        _show();
        QSignalSpy changes(_grid->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(_grid->model(), &QAbstractItemModel::modelReset);
        const auto lines = [&changes] {
            QList<std::pair<int, int>> out;
            for (const QList<QVariant> &change : std::as_const(changes))
                out << std::pair(change[0].toModelIndex().row(), change[1].toModelIndex().row());
            changes.clear();
            return out;
        };
        _tick(creditLine);
        QCOMPARE(lines(), (QList<std::pair<int, int>>{{creditLine, creditLine}}));
        QLineEdit *input = _edit(largeLine);
        QVERIFY(input);
        changes.clear();
        QTest::keyClick(input, Qt::Key_Backspace);
        QCOMPARE(lines(), (QList<std::pair<int, int>>{{largeLine, largeLine}}));
        _controller->setAmountToSpread("1000");
        _controller->allocate();
        QCOMPARE(lines(), (QList<std::pair<int, int>>{{openingLine, creditLine}}));
        QCOMPARE(_grid->findChildren<QLineEdit *>().size(), 1);
        QCOMPARE(input->text(), QStringLiteral("900,00"));
        QCOMPARE(resets.size(), 0);
        run(_controller->search());
        QCOMPARE(resets.size(), 2); // cleared, then the new rows
        QVERIFY(!_input());
        QTRY_VERIFY(_grid->findChildren<QLineEdit *>().isEmpty());
    }
};

QTEST_MAIN(TestDebtDocumentGrid)
#include "tst_debt_document_grid.moc"
