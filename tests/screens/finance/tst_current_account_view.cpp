// The current-account road on the demo shop: a customer's year of
// movements with running balances, and a document cancelled from its row,
// after which the grid is searched again with the same filters.
#include "fake_backend.h"

#include "demo_finance.h"
#include "demo_shop_customers.h"
#include "screens/finance/current_account_cancel_dialog.h"
#include "screens/finance/current_account_view.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/finance/workspace_current_account.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_value_list.h"
#include "widgets/finance_row_actions.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// A back end with a currency, a customer and its address, scripted.
void _scriptLists(FakeBackend &backend)
{
    backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    backend.setReply("Lookup.Currency", FakeBackend::ok(FakeBackend::rows({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}})));
    backend.setReply("CurrentAccount.Entity.Query",
                     FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "C0003"}, {"Nome", "Café Avenida"}}})));
    backend.setReply("Entity.Address.Query",
                     FakeBackend::ok(FakeBackend::rows({Row{{"Codigo_Morada", "M1"}, {"Morada1", "Rua Direita"}}})));
}

} // namespace

class TestCurrentAccountView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Pesquisar" and "Imprimir" stand beside the customer list while the
    // card's right half is 520 wide or more, and under it when narrower.
    void buttonsBesideOrUnderTheCustomerList_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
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
        const auto top = [&view](const QWidget *widget) { return widget->mapTo(&view, QPoint(0, 0)).y(); };
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Every pending layout pass done, those the re-placement asks for too.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(search->isVisible());
        if (beside) {
            QVERIFY(top(search) < top(entity) + entity->height());
            QVERIFY(search->mapTo(&view, QPoint(0, 0)).x() > entity->mapTo(&view, QPoint(0, 0)).x());
        } else {
            QVERIFY(top(search) >= top(entity) + entity->height());
        }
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
        QVERIFY(!currencyBusy->isVisibleTo(&view) && !entitiesBusy->isVisibleTo(&view));
        QVERIFY(refresh->isVisibleTo(&view));

        TaskStarter::start(&account, account.loadCurrencies());
        QVERIFY(currencyBusy->isVisibleTo(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!account.currenciesLoading(), TestSupport::waitLimitMs);
        QVERIFY(!currencyBusy->isVisibleTo(&view));

        TaskStarter::start(&account, account.loadEntities());
        QVERIFY(entitiesBusy->isVisibleTo(&view));
        QVERIFY(!refresh->isVisibleTo(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!account.entitiesLoading(), TestSupport::waitLimitMs);
        QVERIFY(!entitiesBusy->isVisibleTo(&view));
        QVERIFY(refresh->isVisibleTo(&view));

        TaskStarter::start(&account, account.changeEntity("C0003"));
        QVERIFY(addressBusy->isVisibleTo(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!account.addressesLoading(), TestSupport::waitLimitMs);
        QVERIFY(!addressBusy->isVisibleTo(&view));
    }

    void cancelsAnOpenDocumentAndSearchesAgain()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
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
        TaskStarter::start(&account, account.changeEntity("C0003"));
        QTRY_VERIFY_WITH_TIMEOUT(!account.addressesLoading(), TestSupport::waitLimitMs);
        account.setStartDate(QDate::currentDate().addYears(-1).toString(Qt::ISODate));
        QTest::mouseClick(view.findChild<QPushButton *>("search"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.loading() && workspace.rows().size() > 20, TestSupport::waitLimitMs);
        QCOMPARE(view.grid()->rowCount(), workspace.rows().size());
        QVERIFY(view.findChild<QPushButton *>("print")->isEnabled());
        if (qEnvironmentVariableIsSet("BREVANT_TEST_SHOTS"))
            view.grab().save(qEnvironmentVariable("BREVANT_TEST_SHOTS") + QStringLiteral("/current-account.png"));

        // The last open invoice: not paid, not cancelled.
        int line = -1;
        for (int i = 0; i < workspace.rows().size(); ++i) {
            const Row &row = workspace.rows()[i];
            if (row.value(u"Abatido") == u"0" && row.value(u"Valor_Debito") != u"0.00")
                line = i;
        }
        QVERIFY(line >= 0);
        const QString document = workspace.rows()[line].value(u"Documento");
        auto *actions = qobject_cast<FinanceRowActions *>(view.grid()->cellWidget(line, 6));
        QVERIFY(actions);
        QTest::mouseClick(actions->statusButton(), Qt::LeftButton);
        CurrentAccountCancelDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = view.findChild<CurrentAccountCancelDialog *>()) && dialog->isVisible());
        dialog->reasonInput()->setText(QStringLiteral("Fatura emitida em duplicado"));
        Q_EMIT dialog->reasonInput()->textEdited(dialog->reasonInput()->text());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(backend.requestsFor("CurrentAccount.Query").size() == 2 && !workspace.loading(), TestSupport::waitLimitMs);
        QCOMPARE(backend.requestsFor("Document.Cancel").first().elementText("Documento"), document);
        bool cancelled = false;
        for (const Row &row : workspace.rows())
            cancelled = cancelled || (row.value(u"Documento") == document && row.value(u"Anulado") == u"1");
        QVERIFY(cancelled);
    }
};

QTEST_MAIN(TestCurrentAccountView)
#include "tst_current_account_view.moc"
