// The debt receipt road in a real window, on the demo shop: two debts are
// ticked, prepared, paid in two parts and settled by a receipt, and the grid
// searched again no longer lists them.
#include "fake_backend.h"
#include "shipped_icon_check.h"
#include "small_screen.h"

#include "demo_finance.h"
#include "demo_shop_customers.h"
#include "screens/finance/debt_document_grid.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/debt_receipt_view.h"
#include "screens/finance/receipt_controller.h"
#include "screens/finance/receipt_dialog.h"
#include "services/client/brevant_service.h"
#include "services/finance/debt_selection.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "widgets/bv_value_list.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Joins document number and sequence into one key for each row, so document 42 with sequence 1
// reads "42|1" and rows that share a number stay apart. The list keeps the order of the
// selection's rows, which lets a caller use a grid line as its index.
QStringList _documents(const DebtReceiptController &controller)
{
    QStringList documents;
    for (const Row &row : controller.selection().rows())
        documents << row.value(u"Documento") + u'|' + row.value(u"Sequencia");
    return documents;
}

// Clicks with a real mouse event, so hidden or disabled buttons are refused first. A failed
// QVERIFY returns from this helper only: the failure is recorded, but the calling test runs on to
// its next line.
void _click(QAbstractButton *button)
{
    // The pointer is tested first, because findChild gives null for a name it does not find.
    QVERIFY(button && button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// On the box itself, not beside it.
void _tick(DebtDocumentGrid *grid, int line)
{
    // Only the tick column is addressed; the rest of the line plays no part in the click.
    const QModelIndex cell = grid->model()->index(line, DebtDocumentModel::tick);
    QVERIFY(grid->isVisible() && (cell.flags() & Qt::ItemIsUserCheckable) && (cell.flags() & Qt::ItemIsEnabled));
    // Scrolling must come before visualRect is read: the rectangle is in viewport coordinates and
    // moves with the scroll position, so an earlier reading could send the click to another line.
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tickRect(grid->visualRect(cell)).center());
}

using Choices = QList<std::pair<QString, QString>>;

// The customers the pick-list offers, as code and name.
Choices _customers(const DebtReceiptView &view)
{
    Choices shown;
    for (const BvValueListEntry &entry : view.findChild<BvValueList *>("entity")->entries())
        shown.append({entry.value.toString(), entry.label});
    return shown;
}

// A drop-down's items, as code and text.
Choices _items(const DebtReceiptView &view, const char *name)
{
    // A missing drop-down gives null here, and the loop's first condition then leaves the list
    // empty, so the caller's comparison fails instead of the test crashing.
    const auto *combo = view.findChild<QComboBox *>(name);
    Choices shown;
    for (int i = 0; combo && i < combo->count(); ++i)
        shown.append({combo->itemData(i).toString(), combo->itemText(i)});
    return shown;
}

// Does nothing unless the variable is set. The folder must exist already, since the result of save
// is not looked at.
void _shot(QWidget *widget, const QString &name)
{
    // For a look by hand: BREVANT_TEST_SHOTS names a folder.
    if (qEnvironmentVariableIsSet("BREVANT_TEST_SHOTS"))
        widget->grab().save(qEnvironmentVariable("BREVANT_TEST_SHOTS") + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// Runs the debt receipt page and its receipt dialog against a fake back end that each test builds
// for itself, so no replies, requests or selection pass from one test to the next. The tests drive
// the page partly through the controller and partly by mouse, and since loading is asynchronous,
// each step waits for the controller or the dialog to settle before the next begins. The view is
// declared after the back end and the service, so it is destroyed before them.
class TestDebtReceiptView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // On a laptop's screen the page with a customer's debts fits the
    // window, "Processar" in view, and stays usable at 1280x720.
    void fitsASmallScreen()
    {
        // The demo data has to be installed before the view is built, because the page begins to
        // load its lists without being asked to.
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoShopCompany(backend);
        installDemoFinance(backend);
        auto service = BrevantService::create({.api = backend.url().toString()});
        // This test prints nothing: the callback starts a coroutine that ends at once, which gives
        // the controller a real task to await.
        auto *controller = new DebtReceiptController(
            DebtReceiptService(service, BrevantSession{.sessao = "S-1", .empresa = "1", .descricao = "Café Central"}),
            [](Row) { return []() -> QCoro::Task<> { co_return; }(); });
        DebtReceiptView view(controller);
        // The page gets the small screen less 16 pixels in width and 48 in height; a screen of
        // 1280 by 720 would leave 1264 by 672.
        view.setGeometry(QRect(QPoint(0, 0), TestSupport::smallScreen - QSize(16, 48)));
        view.show();
        // The demo shop has eight customers. Both conditions are needed: the count shows that the
        // list came, the flag that no other loading is still under way.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading() && controller->entityRows().size() == 8, TestSupport::waitLimitMs);
        // The period is counted back from today, so it moves along with the day on which the test
        // runs.
        controller->setStartDate(QDate::currentDate().addDays(-60).toString(Qt::ISODate));
        TaskStarter::start(controller, controller->chooseEntity("2"));
        // Choosing a customer also loads that customer's addresses, and the search is clicked only
        // when they are in.
        QTRY_VERIFY(!controller->loadingAddresses());
        _click(view.findChild<QPushButton *>("search"));
        // The fit is measured with more than three debts in the grid, not on an empty page.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading() && controller->selection().size() > 3, TestSupport::waitLimitMs);
        TestSupport::checkFitsSmallScreen(&view, {"search", "print", "process", "allocate", "grid"});
    }

    // The date fields' buttons, on the page and in the receipt, show the
    // calendar they open.
    void datesArePickedFromACalendar()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoShopCompany(backend);
        installDemoFinance(backend);
        auto service = BrevantService::create({.api = backend.url().toString()});
        // One service object serves both the page and the dialog, so the two talk to the same back
        // end and session.
        const DebtReceiptService debts(service, BrevantSession{.sessao = "S-1", .empresa = "1", .descricao = "Café Central"});
        const auto print = [](Row) { return []() -> QCoro::Task<> { co_return; }(); };
        DebtReceiptView view(new DebtReceiptController(debts, print));
        ReceiptDialog receipt(debts, "2", "EUR", "documentos", 1000, print);
        // Each button is paired with the widget that holds it, because findChild searches only
        // below the widget it is called on.
        const QList<QPair<QWidget *, QString>> calendars{{&view, "startDateCalendar"},
                                                         {&view, "endDateCalendar"},
                                                         {&receipt, "Data_DocumentoCalendar"},
                                                         {&receipt, "Data_PagamentoCalendar"}};
        for (const auto &[page, name] : calendars) {
            auto *calendar = page->findChild<QToolButton *>(name);
            // The name goes into the message, since the same line checks all four buttons.
            QVERIFY2(calendar, qPrintable(name));
            QVERIFY2(TestSupport::showsShippedIcon(calendar, QStringLiteral("calendar")), qPrintable(name));
        }
    }

    // Each drop-down offers a code once, where it first came, with the last
    // name given for it, in the server's order; a list read again is shown
    // again, also when it is as long as the one before.
    void choicesFollowTheirLists()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Requests without a reply of their own succeed with no rows, so only the three lists set
        // below have content.
        backend.setDefaultReply(FakeBackend::okRows({}));
        // C2 comes twice with different names. Its place must come from the first row and its name
        // from the third.
        backend.setReply("DebtReceipt.Entity.Query",
                         FakeBackend::okRows({Row{{"Entidade", "C2"}, {"Nome", "Padaria"}},
                                              Row{{"Entidade", "C1"}, {"Nome", "Café"}},
                                              Row{{"Entidade", "C2"}, {"Nome", "Padaria Lusa"}},
                                              Row{{"Entidade", "C3"}, {"Nome", "Talho"}}}));
        // The dollar is put before the euro on purpose: the euro chosen further down then cannot
        // be explained by it being the first item.
        backend.setReply("Lookup.Currency",
                         FakeBackend::okRows({Row{{"Moeda", "USD"}, {"Descricao", "Dólar"}},
                                              Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}},
                                              Row{{"Moeda", "USD"}, {"Descricao", "Dólar dos EUA"}}}));
        backend.setReply("Entity.Address.Query",
                         FakeBackend::okRows({Row{{"Codigo_Morada", "2"}, {"Morada1", "Rua B"}},
                                              Row{{"Codigo_Morada", "1"}, {"Morada1", "Rua A"}},
                                              Row{{"Codigo_Morada", "2"}, {"Morada1", "Rua B, 2"}}}));
        auto service = BrevantService::create({.api = backend.url().toString()});
        auto *controller = new DebtReceiptController(
            DebtReceiptService(service, BrevantSession{.sessao = "S-1", .empresa = "1"}),
            [](Row) { return []() -> QCoro::Task<> { co_return; }(); });
        DebtReceiptView view(controller);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading() && !controller->entityRows().isEmpty(),
                                 TestSupport::waitLimitMs);
        // Four rows give three entries: C2 takes the first place as "Padaria", C1 follows, the
        // third row only renames C2 to "Padaria Lusa", and C3 comes last.
        QCOMPARE(_customers(view), (Choices{{"C2", "Padaria Lusa"}, {"C1", "Café"}, {"C3", "Talho"}}));
        QCOMPARE(_items(view, "currency"), (Choices{{"USD", "Dólar dos EUA"}, {"EUR", "Euro"}}));
        // The list opens on EUR although USD stands first in it.
        QCOMPARE(view.findChild<QComboBox *>("currency")->currentData().toString(), QString("EUR"));

        // Read again before a customer is chosen: another list, as long as
        // the first.
        backend.setReply("DebtReceipt.Entity.Query",
                         FakeBackend::okRows({Row{{"Entidade", "D1"}, {"Nome", "Loja"}},
                                              Row{{"Entidade", "D2"}, {"Nome", "Mercearia"}},
                                              Row{{"Entidade", "D1"}, {"Nome", "Loja Nova"}},
                                              Row{{"Entidade", "D3"}, {"Nome", "Quiosque"}}}));
        TaskStarter::start(controller, controller->refresh());
        // Waiting for the loading flag or a row count would not do: the old list has four rows as
        // well. The first code turning to D1 proves that the new one has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading() && controller->entityRows().first().value(u"Entidade") == u"D1",
                                 TestSupport::waitLimitMs);
        // Old and new lists both shrink to three entries, so a view that compared lengths alone
        // would still show the C customers.
        QCOMPARE(_customers(view), (Choices{{"D1", "Loja Nova"}, {"D2", "Mercearia"}, {"D3", "Quiosque"}}));

        TaskStarter::start(controller, controller->chooseEntity("D2"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loadingAddresses() && !controller->addressRows().isEmpty(),
                                 TestSupport::waitLimitMs);
        const Choices addresses = _items(view, "address");
        // The first item does not come from the server, so the comparison with the server's
        // addresses begins at the second. Code 2 keeps its first place and takes its later text.
        QCOMPARE(addresses.mid(1), (Choices{{"2", "Rua B, 2"}, {"1", "Rua A"}}));
        QCOMPARE(addresses.first().first, QString("%"));
        // Set on the controller, not in the drop-down, to show that the view follows its
        // controller.
        controller->setAddress("1");
        QCOMPARE(view.findChild<QComboBox *>("address")->currentData().toString(), QString("1"));
        // Picking an address must leave the chosen customer as it was.
        QCOMPARE(view.findChild<BvValueList *>("entity")->value().toString(), QString("D2"));
    }

    // Follows one payment from start to end. The sum of the ticked debts is carried along in cents
    // and compared at each stage: in the selection, in the dialog's input, and in what is left
    // after the first part.
    void settlesTwoDebtsThroughTheReceipt()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoShopCompany(backend);
        installDemoFinance(backend);
        auto service = BrevantService::create({.api = backend.url().toString()});
        // Declared before the view, so it is still alive whenever the print callback, which holds
        // a reference to it, can be called.
        QList<Row> printed;
        auto *controller = new DebtReceiptController(
            DebtReceiptService(service, BrevantSession{.sessao = "S-1", .empresa = "1", .descricao = "Café Central"}),
            [&printed](Row row) {
                // The row is recorded as soon as the callback is called, before the returned task
                // is awaited.
                printed.append(row);
                return []() -> QCoro::Task<> { co_return; }();
            });
        DebtReceiptView view(controller);
        view.resize(1500, 950);
        view.show();
        // The mouse clicks below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestSupport::waitLimitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading() && controller->entityRows().size() == 8, TestSupport::waitLimitMs);

        controller->setStartDate(QDate::currentDate().addDays(-60).toString(Qt::ISODate));
        // Lets events already queued by the new date run before the customer is chosen.
        QTest::qWait(0);
        TaskStarter::start(controller, controller->chooseEntity("2"));
        QTRY_VERIFY(!controller->loadingAddresses());
        _click(view.findChild<QPushButton *>("search"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading() && controller->selection().size() > 3, TestSupport::waitLimitMs);
        _shot(&view, "debt-grid");

        // Tick the first two debts the grid offers.
        QStringList chosen;
        qint64 amount = 0;
        // Stops at two ticks or at the end of the grid, whichever comes first; the count is
        // checked after the loop.
        for (int line = 0; line < view.grid()->model()->rowCount() && chosen.size() < 2; ++line) {
            // Lines that cannot be ticked, or with nothing left to pay, are passed over, so the
            // chosen lines need not be the first two of the grid.
            if (!controller->selection().selectable(line) || controller->selection().limit(line) <= 0)
                continue;
            _tick(view.grid(), line);
            // The grid line serves as index into the keys, which holds only while the grid shows
            // the selection's rows in their own order.
            chosen << _documents(*controller)[line];
            amount += controller->selection().limit(line);
        }
        QCOMPARE(chosen.size(), 2);
        // A tick takes a debt at its full limit: limits of 3000 and 2000 cents must give a total
        // of 5000.
        QCOMPARE(controller->selection().total(), amount);
        _click(view.findChild<QPushButton *>("process"));

        ReceiptDialog *dialog = nullptr;
        // The dialog does not exist until "Processar" has done its work, so the lookup and its
        // assignment are repeated at each try.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = view.findChild<ReceiptDialog *>()) && dialog->isVisible(), TestSupport::waitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->controller()->busy(), TestSupport::waitLimitMs);
        QCOMPARE(dialog->input("Valor")->text(), MoneyText::formatCentsGrouped(amount));
        QComboBox *payment = dialog->choice("Payment");
        payment->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        Q_EMIT payment->activated(0);
        // First part: 10,00; the rest follows in the input.
        dialog->input("Valor")->selectAll();
        // The old amount was selected just before, so typing replaces it; otherwise the keys would
        // be added to the text already there.
        QTest::keyClicks(dialog->input("Valor"), "10,00");
        _click(dialog->addButton());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->controller()->busy(), TestSupport::waitLimitMs);
        QCOMPARE(dialog->errorText(), QString());
        // The input offers what is still open: of 5000 cents, a first part of 1000 leaves 4000.
        QCOMPARE(dialog->input("Valor")->text(), MoneyText::formatCentsGrouped(amount - 1000));
        // The offered rest is added as it stands, without choosing the means of payment again.
        _click(dialog->addButton());
        // The button that issues the receipt is waited for only now, when the two parts cover the
        // whole amount.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->issueButton()->isVisible(), TestSupport::waitLimitMs);
        QCOMPARE(dialog->payments()->rowCount(), 2);
        _shot(dialog, "receipt-dialog");
        _click(dialog->issueButton());

        // Closed with yes, the new receipt printed, the grid searched again.
        QTRY_VERIFY_WITH_TIMEOUT(printed.size() == 1, TestSupport::waitLimitMs);
        // Printing is recorded while the new search may still be running, so the grid is read only
        // after loading ends.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading(), TestSupport::waitLimitMs);
        QVERIFY(controller->selection().selected().empty());
        for (const QString &document : chosen)
            QVERIFY2(!_documents(*controller).contains(document), qPrintable(document));
        QCOMPARE(backend.requestsFor("DebtReceipt.Create").size(), 1);
        // One query came from the click on the search button, the other from the search that
        // follows the receipt. A higher number would mean needless reloading.
        QCOMPARE(backend.requestsFor("DebtReceipt.Query").size(), 2);
        _shot(&view, "debt-grid-after");
    }
};

SMALL_SCREEN_TEST_MAIN(TestDebtReceiptView)
#include "tst_debt_receipt_view.moc"
