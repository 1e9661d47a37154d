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
#include "widgets/finance_row_actions.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

class TestCurrentAccountView : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
