// The stock-movement panel on screen against the fake back end: a table
// scrolled sideways goes back to its left edge when a new search goes out.
#include "../../services/catalog/catalog_fixture.h"

#include "shipped_icon_check.h"

#include "screens/catalog/catalog_current_account_controller.h"
#include "screens/catalog/catalog_current_account_panel.h"

#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace CatalogFixture;

class TestCatalogCurrentAccountPanel : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        RowList rows;
        for (int i = 0; i < 3; ++i)
            rows << Row{{"Entidade", "C1"}, {"Nome", "Café Avenida"}, {"Descricao", "Venda ao balcão"},
                        {"Entrada", "1"}, {"Saida", QString::number(i)}};
        _backend->setDefaultReply(rowsReply(rows));
        _service = BrevantService::create({.api = _backend->url().toString()});
    }
    void cleanup()
    {
        _service.reset();
        delete _backend;
    }

    // The date fields' buttons show the calendar they open.
    void datesArePickedFromACalendar()
    {
        auto *controller = new CatalogCurrentAccountController(articles(_service), QDate(2024, 5, 31));
        CatalogCurrentAccountPanel panel(controller, [] { return QStringLiteral("CAFE1"); });
        for (const char *name : {"account-start-calendar", "account-end-calendar"}) {
            auto *calendar = panel.findChild<QToolButton *>(name);
            QVERIFY2(calendar, name);
            QVERIFY2(TestSupport::showsShippedIcon(calendar, QStringLiteral("calendar")), name);
        }
    }

    void newSearchScrollsTheTableBackToItsLeftEdge_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("Pesquisar") << "search";
        QTest::newRow("another view") << "view";
    }
    void newSearchScrollsTheTableBackToItsLeftEdge()
    {
        QFETCH(QString, trigger);
        auto *controller = new CatalogCurrentAccountController(articles(_service), QDate(2024, 5, 31));
        CatalogCurrentAccountPanel panel(controller, [] { return QStringLiteral("CAFE1"); });
        panel.resize(420, 480);
        panel.show();
        QTRY_COMPARE_WITH_TIMEOUT(panel.table()->rowCount(), 3, TestSupport::waitLimitMs);
        QScrollBar *sideways = panel.table()->horizontalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(sideways->maximum() > 0, TestSupport::waitLimitMs);
        sideways->setValue(sideways->maximum());
        QCOMPARE(sideways->value(), sideways->maximum());
        if (trigger == u"search")
            panel.searchPressed();
        else
            controller->chooseView(QStringLiteral("todos"));
        QCOMPARE(sideways->value(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(_backend->requestsFor("Catalog.CurrentAccount.Query").size(), 2,
                                  TestSupport::waitLimitMs);
    }
};

QTEST_MAIN(TestCatalogCurrentAccountPanel)
#include "tst_catalog_current_account_panel.moc"
