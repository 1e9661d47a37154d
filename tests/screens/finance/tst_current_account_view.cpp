// The current-account road on the demo shop: a customer's year of
// movements with running balances, and a document cancelled from its row,
// after which the grid is searched again with the same filters.
#include "fake_backend.h"

#include "demo_finance.h"
#include "demo_shop_customers.h"
#include "grid_clicks.h"
#include "shipped_icon_check.h"
#include "screens/finance/current_account_cancel_dialog.h"
#include "screens/finance/current_account_grid.h"
#include "screens/finance/current_account_view.h"
#include "screens/finance/finance_document_printer.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/finance/workspace_current_account.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "widgets/action_grid_view.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// A back end with a currency, a customer and its address, scripted.
void _scriptLists(FakeBackend &backend)
{
    // Requests without a reply of their own get an empty list, so loads that a test does not care
    // about still come to an end.
    backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    backend.setReply("Lookup.Currency", FakeBackend::ok(FakeBackend::rows({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}})));
    // Exactly one customer: _search waits for a list of size 1 and then chooses this code.
    backend.setReply("CurrentAccount.Entity.Query",
                     FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "C0003"}, {"Nome", "Café Avenida"}}})));
    backend.setReply("Entity.Address.Query",
                     FakeBackend::ok(FakeBackend::rows({Row{{"Codigo_Morada", "M1"}, {"Morada1", "Rua Direita"}}})));
}

// Forty movements, each a real document.
RowList _movements()
{
    RowList rows;
    for (int i = 1; i <= 40; ++i)
        rows.append(Row{{"Documento", QString::number(100 + i)},
                        {"Data", QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0'))},
                        {"Descricao", QStringLiteral("Fatura FT A/%1").arg(100 + i)},
                        {"Valor_Debito", "10,00"},
                        {"Valor_Credito", "0"}});
    return rows;
}

// Chooses the scripted customer and searches; true once the rows are shown.
bool _search(WorkspaceController &workspace, WorkspaceCurrentAccount &account, CurrentAccountView &view)
{
    // The steps depend on each other: the customers must be there before one is chosen, and the
    // addresses must have settled before the search is pressed. Each wait gives up after the limit
    // and returns false, so the caller's QVERIFY fails instead of hanging.
    TaskStarter::start(&account, account.prepare());
    if (!QTest::qWaitFor([&] { return account.entities().size() == 1 && !account.entitiesLoading(); },
                         TestSupport::waitLimitMs))
        return false;
    TaskStarter::start(&account, account.changeEntity("C0003"));
    if (!QTest::qWaitFor([&] { return !account.addressesLoading(); }, TestSupport::waitLimitMs))
        return false;
    QTest::mouseClick(view.findChild<QPushButton *>("search"), Qt::LeftButton);
    // An empty result counts as not finished. A test that calls this has to script
    // CurrentAccount.Query with rows first, or the default empty reply makes the wait run out.
    return QTest::qWaitFor([&] { return !workspace.loading() && !workspace.rows().isEmpty(); },
                           TestSupport::waitLimitMs);
}

} // namespace

// Each test builds its own back end, service, workspace, account and view as locals, in that
// order. They are destroyed in reverse, so the view goes before the objects it points to and the
// back end goes last. Keep the order when adding a test.
class TestCurrentAccountView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Pesquisar" and "Imprimir" stand beside the customer list while the
    // card's right half is 520 wide or more, and under it when narrower.
    void buttonsBesideOrUnderTheCustomerList_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // Half of 1400 leaves the right side well over the 520 limit, while half of 480 is at most
        // 240, far below it.
        QTest::newRow("wide") << 1400 << true;
        QTest::newRow("narrow") << 480 << false;
    }
    void buttonsBesideOrUnderTheCustomerList()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        _scriptLists(backend);
        auto service = BrevantService::create({.api = backend.url().toString()});
        WorkspaceController workspace(service, BrevantSession{.sessao = "S-1", .empresa = "1"});
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        CurrentAccountView view(&workspace, &account, nullptr);
        view.resize(width, 900);
        view.show();
        auto *entity = view.findChild<BvValueList *>("entity");
        auto *search = view.findChild<QPushButton *>("search");
        QVERIFY(entity && search);
        // Positions are mapped to the view because y() is relative to a widget's own parent, and
        // the button and the list need not share one.
        const auto top = [&view](const QWidget *widget) { return widget->mapTo(&view, QPoint(0, 0)).y(); };
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Every pending layout pass done, those the re-placement asks for too.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(search->isVisible());
        if (beside) {
            // Beside means two things: the button starts above the list's bottom edge, and it lies
            // further right. The first check alone would also pass for a button placed above the
            // list.
            QVERIFY(top(search) < top(entity) + entity->height());
            QVERIFY(search->mapTo(&view, QPoint(0, 0)).x() > entity->mapTo(&view, QPoint(0, 0)).x());
        } else {
            QVERIFY(top(search) >= top(entity) + entity->height());
        }
    }

    // The date fields' buttons show the calendar they open.
    void datesArePickedFromACalendar()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        _scriptLists(backend);
        auto service = BrevantService::create({.api = backend.url().toString()});
        WorkspaceController workspace(service, BrevantSession{.sessao = "S-1", .empresa = "1"});
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        CurrentAccountView view(&workspace, &account, nullptr);
        // The view is not shown in this test; its children exist once it is constructed. The name
        // is passed to QVERIFY2 so that a failure tells which of the two buttons was at fault.
        for (const char *name : {"startDateCalendar", "endDateCalendar"}) {
            auto *calendar = view.findChild<QToolButton *>(name);
            QVERIFY2(calendar, name);
            QVERIFY2(TestSupport::showsShippedIcon(calendar, QStringLiteral("calendar")), name);
        }
        // The customers' refresh shows the program's own icon, not the style's.
        auto *refresh = view.findChild<QToolButton *>("refreshEntities");
        QVERIFY(refresh);
        QVERIFY(TestSupport::showsShippedIcon(refresh, QStringLiteral("refresh")));
        QVERIFY(view.findChild<QLabel *>("person-searchIcon"));
        QVERIFY(view.findChild<QLabel *>("locationIcon"));
    }

    // Each list of the filter card shows a spinner while it loads; the
    // customers' refresh button gives way to it meanwhile.
    void listsShowASpinnerWhileTheyLoad()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        _scriptLists(backend);
        auto service = BrevantService::create({.api = backend.url().toString()});
        WorkspaceController workspace(service, BrevantSession{.sessao = "S-1", .empresa = "1"});
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        CurrentAccountView view(&workspace, &account, nullptr);
        view.resize(1400, 900);
        view.show();
        auto *currencyBusy = view.findChild<BusyIndicator *>("currencyBusy");
        auto *entitiesBusy = view.findChild<BusyIndicator *>("entitiesBusy");
        auto *addressBusy = view.findChild<BusyIndicator *>("addressBusy");
        auto *refresh = view.findChild<QToolButton *>("refreshEntities");
        QVERIFY(currencyBusy && entitiesBusy && addressBusy && refresh);
        // isVisibleTo asks whether the widget would show if the view did, so these checks do not
        // depend on the window having reached the screen.
        QVERIFY(!currencyBusy->isVisibleTo(&view) && !entitiesBusy->isVisibleTo(&view));
        QVERIFY(refresh->isVisibleTo(&view));

        // No event loop turn lies between the start and the next check, so the loading state and
        // its spinner must be on before the task first waits for its reply.
        TaskStarter::start(&account, account.loadCurrencies());
        QVERIFY(currencyBusy->isVisibleTo(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!account.currenciesLoading(), TestSupport::waitLimitMs);
        // Checked at once after the loading flag falls: the spinner has to go together with the
        // flag, not some time later.
        QVERIFY(!currencyBusy->isVisibleTo(&view));

        TaskStarter::start(&account, account.loadEntities());
        QVERIFY(entitiesBusy->isVisibleTo(&view));
        QVERIFY(!refresh->isVisibleTo(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!account.entitiesLoading(), TestSupport::waitLimitMs);
        QVERIFY(!entitiesBusy->isVisibleTo(&view));
        QVERIFY(refresh->isVisibleTo(&view));

        // "3" is not among the customers scripted here. The addresses are loaded for whatever code
        // is given, which is all the spinner needs.
        TaskStarter::start(&account, account.changeEntity("3"));
        QVERIFY(addressBusy->isVisibleTo(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!account.addressesLoading(), TestSupport::waitLimitMs);
        QVERIFY(!addressBusy->isVisibleTo(&view));
    }

    void cancelsAnOpenDocumentAndSearchesAgain()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // The demo company replaces the scripted lists because this test needs a back end whose
        // second search shows the document as cancelled; a fixed reply would bring the same rows
        // back.
        installDemoShopCompany(backend);
        installDemoFinance(backend);
        auto service = BrevantService::create({.api = backend.url().toString()});
        WorkspaceController workspace(service, BrevantSession{.sessao = "S-1", .empresa = "1"});
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        CurrentAccountView view(&workspace, &account, nullptr);
        view.resize(1400, 900);
        view.show();
        TaskStarter::start(&account, account.prepare());
        QTRY_VERIFY_WITH_TIMEOUT(account.entities().size() == 8 && !account.entitiesLoading(), TestSupport::waitLimitMs);
        TaskStarter::start(&account, account.changeEntity("3"));
        QTRY_VERIFY_WITH_TIMEOUT(!account.addressesLoading(), TestSupport::waitLimitMs);
        // The range is widened to the past year, so that the search brings the more than 20
        // movements awaited below.
        account.setStartDate(QDate::currentDate().addYears(-1).toString(Qt::ISODate));
        QTest::mouseClick(view.findChild<QPushButton *>("search"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.loading() && workspace.rows().size() > 20, TestSupport::waitLimitMs);
        CurrentAccountGrid *grid = view.grid();
        // The model has one line per workspace row. The test relies on that further down, where an
        // index found in the workspace's rows is used as a line of the grid.
        QCOMPARE(grid->lines()->rowCount(), workspace.rows().size());
        QVERIFY(view.findChild<QPushButton *>("print")->isEnabled());
        // A picture is written only when the variable is set, and its value is taken as the
        // folder. Without it the test leaves no file behind.
        if (qEnvironmentVariableIsSet("BREVANT_TEST_SHOTS"))
            view.grab().save(qEnvironmentVariable("BREVANT_TEST_SHOTS") + QStringLiteral("/current-account.png"));

        // The last open invoice: not paid, not cancelled.
        int line = -1;
        // The loop has no break: each match overwrites the one before, so the last one stays. A
        // row without a debit ("0.00") is passed over, and -1 remains when nothing matches, which
        // the check below catches.
        for (int i = 0; i < workspace.rows().size(); ++i) {
            const Row &row = workspace.rows()[i];
            if (row.value(u"Abatido") == u"0" && row.value(u"Valor_Debito") != u"0.00")
                line = i;
        }
        QVERIFY(line >= 0);
        // The number is copied now because the search after the cancellation replaces the rows,
        // and the line index may then stand for something else.
        const QString document = workspace.rows()[line].value(u"Documento");
        const QModelIndex actions = grid->lines()->index(line, grid->lines()->actionsColumn());
        QVERIFY(GridClicks::press(grid->band(), actions, QStringLiteral("statusButton")));
        CurrentAccountCancelDialog *dialog = nullptr;
        // The dialog is looked up anew on each try, since it may not exist yet right after the
        // press. The assignment inside the condition leaves the pointer ready for the steps below.
        QTRY_VERIFY((dialog = view.findChild<CurrentAccountCancelDialog *>()) && dialog->isVisible());
        dialog->reasonInput()->setText(QStringLiteral("Fatura emitida em duplicado"));
        // setText emits textChanged but not textEdited, which Qt keeps for typing by the user. It
        // is emitted by hand so that the dialog takes the reason as if it had been typed.
        Q_EMIT dialog->reasonInput()->textEdited(dialog->reasonInput()->text());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // The first query came from the search button, the second from the grid being searched
        // again. Waiting for loading to end as well makes sure that the rows read below belong to
        // the second reply.
        QTRY_VERIFY_WITH_TIMEOUT(backend.requestsFor("CurrentAccount.Query").size() == 2 && !workspace.loading(), TestSupport::waitLimitMs);
        QCOMPARE(backend.requestsFor("Document.Cancel").first().elementText("Documento"), document);
        bool cancelled = false;
        for (const Row &row : workspace.rows())
            cancelled = cancelled || (row.value(u"Documento") == document && row.value(u"Anulado") == u"1");
        QVERIFY(cancelled);
    }

    // The grid in two parts: a strip with every column but the last, as
    // wide as the larger of the room and the columns' natural widths (822),
    // the flexible "Descrição" taking what is left; beside it a fixed band
    // 236 wide with "Subtotal" (100) and the row actions (136). Headers 44
    // high, lines 56, the first grey and the next white; one vertical scroll.
    void gridInTwoParts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideways");
        // At 1400 the strip can have up to 1400 - 236 = 1164, more than the 822 its columns need.
        // At 700 it has at most 464, so it must scroll sideways.
        QTest::newRow("room to spare") << 1400 << false;
        QTest::newRow("narrower than the columns") << 700 << true;
    }
    void gridInTwoParts()
    {
        QFETCH(int, width);
        QFETCH(bool, sideways);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        _scriptLists(backend);
        backend.setReply("CurrentAccount.Query", FakeBackend::ok(FakeBackend::rows(_movements())));
        auto service = BrevantService::create({.api = backend.url().toString()});
        WorkspaceController workspace(service, BrevantSession{.sessao = "S-1", .empresa = "1"});
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        CurrentAccountView view(&workspace, &account, nullptr);
        view.resize(width, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(_search(workspace, account, view));
        // Layout requests still waiting are delivered now, so the widths measured below are the
        // settled ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        CurrentAccountGrid *grid = view.grid();
        ActionGridView *strip = grid->strip();
        ActionGridView *band = grid->band();
        QCOMPARE(grid->lines()->rowCount(), 40);
        // A date input and its calendar button take 150 together.
        for (const char *date : {"startDate", "endDate"}) {
            auto *input = view.findChild<QLineEdit *>(date);
            auto *calendar = view.findChild<QToolButton *>(QString::fromLatin1(date) + QStringLiteral("Calendar"));
            QVERIFY(input && calendar);
            // The 2 is the gap between the input and its button, counted as part of the 150.
            QCOMPARE(input->width() + 2 + calendar->width(), 150);
        }

        // The strip: the five first columns; only "Descrição" grows.
        const QList<int> widths{112, 150, -1, 100, 100};
        int sum = 0;
        for (int column = 0; column < 5; ++column) {
            QVERIFY(!strip->isColumnHidden(column));
            // Both parts are views of the same model, and each hides the columns the other shows.
            // A new column has to be hidden in one of them, or it would appear twice.
            QVERIFY(band->isColumnHidden(column));
            if (widths[column] > 0)
                QCOMPARE(strip->columnWidth(column), widths[column]);
            sum += strip->columnWidth(column);
        }
        QVERIFY(strip->isColumnHidden(5) && strip->isColumnHidden(6));
        QCOMPARE(sum, qMax(strip->viewport()->width(), 822));
        // With a viewport of 1100 the column takes 1100 - 462 = 638. With 464 only 2 would be
        // left, so it stays at 360 and the strip becomes wider than its room.
        QCOMPARE(strip->columnWidth(2), qMax(360, strip->viewport()->width() - 462));
        QCOMPARE(strip->horizontalScrollBar()->maximum() > 0, sideways);
        // The band: "Subtotal" and "Estado / imprimir", 236 in all.
        QCOMPARE(band->width(), 236);
        QCOMPARE(band->columnWidth(5), 100);
        QCOMPARE(band->columnWidth(6), 136);
        QCOMPARE(grid->lines()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Estado / imprimir"));
        for (ActionGridView *part : {strip, band}) {
            QCOMPARE(part->horizontalHeader()->height(), 44);
            QCOMPARE(part->rowHeight(0), 56);
            QCOMPARE(part->rowHeight(39), 56);
        }
        // Bands alternate from grey, in both parts.
        for (ActionGridView *part : {strip, band}) {
            const QImage shot = part->viewport()->grab().toImage();
            // The picture is in device pixels while the sizes here are logical, so each point is
            // scaled: at a ratio of 2, the point (40, 59) is read at (80, 118).
            const qreal scale = shot.devicePixelRatio();
            const auto at = [&](int y) { return shot.pixelColor(int(40 * scale), int(y * scale)).rgb(); };
            QCOMPARE(at(3), BvLook::Colour::rowShade.rgb());
            QCOMPARE(at(56 + 3), BvLook::Colour::base.rgb());
            QCOMPARE(at(2 * 56 + 3), BvLook::Colour::rowShade.rgb());
        }
        // One vertical scroll: the parts show the same lines.
        QVERIFY(band->verticalScrollBar()->maximum() > 0);
        // The band is moved here and the strip further down, because the link has to work in both
        // directions.
        band->verticalScrollBar()->setValue(band->verticalScrollBar()->maximum());
        QCOMPARE(strip->verticalScrollBar()->value(), band->verticalScrollBar()->value());
        QCOMPARE(strip->rowAt(1), band->rowAt(1));
        // At the very end the bottom pixel belongs to the last line, 39, or lies below it, where
        // rowAt gives -1. Any other line there would mean that the scroll stops short.
        QVERIFY(band->rowAt(band->viewport()->height() - 1) == 39 || band->rowAt(band->viewport()->height() - 1) < 0);
        strip->verticalScrollBar()->setValue(0);
        QCOMPARE(band->verticalScrollBar()->value(), 0);
    }

    // While a document opens, its line shows a spinner in place of its PDF
    // button and every other line's PDF button is refused.
    void aPrintRunningShowsItsSpinner()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        _scriptLists(backend);
        backend.setReply("CurrentAccount.Query", FakeBackend::ok(FakeBackend::rows(_movements())));
        // The print request is left without an answer, so the printing state lasts for as long as
        // the checks below need it.
        backend.setReply("Document.Print.Query", FakeBackend::never());
        auto service = BrevantService::create({.api = backend.url().toString()});
        WorkspaceController workspace(service, BrevantSession{.sessao = "S-1", .empresa = "1"});
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        // The host is declared before the printer and the view, which are given it as their
        // parent. As locals they are destroyed first and leave the host's list of children;
        // declared the other way round, the host would delete objects that live on the stack.
        QWidget host;
        FinanceDocumentPrinter printer(FinanceService(service, BrevantSession{.sessao = "S-1", .empresa = "1"}),
                                       &host);
        CurrentAccountView view(&workspace, &account, &printer, &host);
        host.resize(1400, 900);
        // The host has no layout, so the view does not follow its size and is resized on its own.
        view.resize(1400, 900);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(_search(workspace, account, view));
        CurrentAccountGrid *grid = view.grid();
        CurrentAccountModel *lines = grid->lines();
        const int actions = lines->actionsColumn();
        // The button can be pressed before the print starts, so what is found refused or busy
        // afterwards comes from the print.
        QVERIFY(GridClicks::buttons(lines->index(1, actions)).value(FinanceRowActions::pdf).enabled);

        QVERIFY(GridClicks::press(grid->band(), lines->index(1, actions), QStringLiteral("pdfButton")));
        QTRY_COMPARE(backend.requestsFor("Document.Print.Query").size(), 1);
        QCOMPARE(backend.requestsFor("Document.Print.Query").first().elementText("Documento"), QStringLiteral("102"));
        QVERIFY(printer.isPrinting());
        const CellButtons printing = GridClicks::buttons(lines->index(1, actions));
        QVERIFY(printing.value(FinanceRowActions::pdf).busy);
        // Only the PDF button gives way to the spinner; the status button of the same line can
        // still be pressed during the print.
        QVERIFY(printing.value(FinanceRowActions::status).enabled);
        QVERIFY(!GridClicks::buttons(lines->index(2, actions)).value(FinanceRowActions::pdf).enabled);
        QList<BusyIndicator *> spinners;
        for (BusyIndicator *spinner : grid->band()->viewport()->findChildren<BusyIndicator *>("printingSpinner")) {
            // findChildren returns hidden widgets too, so spinners that exist but are not shown
            // are left out of the count.
            if (spinner->isVisible())
                spinners.append(spinner);
        }
        QCOMPARE(spinners.size(), 1);
        const QRect cell = grid->band()->visualRect(lines->index(1, actions));
        // visualRect is in the viewport's coordinates and geometry() in those of the spinner's
        // parent, so the comparison holds for a spinner placed directly on the viewport.
        QVERIFY(cell.contains(spinners.first()->geometry()));
        // A second press is refused: nothing more is asked.
        QVERIFY(GridClicks::press(grid->band(), lines->index(2, actions), QStringLiteral("pdfButton")));
        QCoreApplication::processEvents();
        QCOMPARE(backend.requestsFor("Document.Print.Query").size(), 1);
    }
};

QTEST_MAIN(TestCurrentAccountView)
#include "tst_current_account_view.moc"
