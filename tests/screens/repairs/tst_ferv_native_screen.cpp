// The repair list on screen: a header tap re-sorts without a reload, a row
// without a number opens nothing, a numbered row opens the editor and the
// list reloads when it closes, its columns filling the list throughout; the
// third view holds the service order.
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/repairs/repair_home_controller.h"
#include "screens/repairs/ferv_native_screen.h"
#include "screens/repairs/ferv_repair_screen.h"
#include "screens/repairs/service_order_controller.h"
#include "screens/repairs/service_order_screen.h"
#include "services/client/brevant_service.h"
#include "texts/pos_locale_controller.h"
#include "widgets/page_stack.h"
#include "widgets/record_table.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

class TestFervNativeScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listRoad()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        backend.setReply("FERV/Query", FakeBackend::ok(FakeBackend::rows(
                                           {Row{{"Descricao", "Sem número"}, {"Descricao_Estado", "Aberta"}},
                                            Row{{"Reparacao", "9"}, {"Descricao_Estado", "Pronta"}},
                                            Row{{"Reparacao", "10"},
                                                {"Descricao_Estado", "Aberta"},
                                                {"Data_Inicio", "2024-05-02T10:00:00"},
                                                {"Data_Fim", "02/06/2024"}}})));
        auto service = BrevantService::create({.api = backend.url().toString()});
        const BrevantSession session{"s-1", "1", "Loja", "ana", "PT"};
        PageStack stack;
        stack.resize(1100, 700);
        auto *home = new RepairHomeController(service, session, 1, &stack);
        auto *list = new FervNativeScreen(home, service, session, 1, {});
        stack.setRoot(list);
        stack.show();
        QTRY_VERIFY(!home->loading());
        auto *table = list->findChild<RecordTable *>("ferv-list");
        const auto cell = [table](int row, int column) { return table->model()->index(row, column).data().toString(); };
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(cell(0, 0), "10"); // highest number first
        // Marked so: the number column, descending.
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // The dates show their calendar day, day/month/year; another form
        // stays as it came.
        QCOMPARE(cell(0, 4), "02/05/2024");
        QCOMPARE(cell(0, 5), "02/06/2024");

        const qsizetype queries = backend.requestsFor("FERV/Query").size();
        table->horizontalHeader()->sectionClicked(3); // "Estado", ascending
        QCOMPARE(home->sortColumn(), 3);
        QVERIFY(home->ascending());
        QCOMPARE(cell(0, 0), "10");
        QCOMPARE(cell(1, 0), ""); // an equal state: the number decides
        QCOMPARE(cell(2, 0), "9");
        QCOMPARE(backend.requestsFor("FERV/Query").size(), queries);

        list->openRow(1);
        QCOMPARE(stack.depth(), 1);
        list->openRow(0);
        QCOMPARE(stack.depth(), 2);
        auto *editor = qobject_cast<FervRepairScreen *>(stack.top());
        QVERIFY(editor);
        stack.pop(editor);
        QTRY_COMPARE(backend.requestsFor("FERV/Query").size(), queries + 1);
    }

    // The list fills its width, its last column taking what the others
    // leave, when it first shows and after whatever redraws it on screen:
    // coming back from a repair, a search, a change of language.
    void columnsKeepFillingTheList_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("back from a repair") << "editor";
        QTest::newRow("a search") << "search";
        QTest::newRow("another language") << "language";
    }
    void columnsKeepFillingTheList()
    {
        QFETCH(QString, step);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        // More than the page shows, as a workshop's list.
        RowList repairs;
        for (int number = 1; number <= 30; ++number)
            repairs.append(Row{{"Reparacao", QString::number(number)},
                               {"Descricao", QStringLiteral("Ecrã partido")},
                               {"Descricao_Estado", QStringLiteral("Aberta")},
                               {"Descricao_Condicao_Equipamento", QStringLiteral("Riscado")}});
        backend.setReply("FERV/Query", FakeBackend::ok(FakeBackend::rows(repairs)));
        auto service = BrevantService::create({.api = backend.url().toString()});
        const BrevantSession session{"s-1", "1", "Loja", "ana", "PT"};
        PageStack stack;
        stack.resize(1300, 700);
        auto *home = new RepairHomeController(service, session, 1, &stack);
        auto *list = new FervNativeScreen(home, service, session, 1, {});
        stack.setRoot(list);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QTRY_VERIFY(!home->loading());
        auto *table = list->findChild<RecordTable *>("ferv-list");
        QHeaderView *header = table->horizontalHeader();
        const auto widths = [header] {
            QList<int> sizes;
            for (int column = 0; column < header->count(); ++column)
                sizes << header->sectionSize(column);
            return sizes;
        };
        // Up to the right edge, the last column well past its contents,
        // once the list has laid out its thirty lines beside their scroll bar.
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        QTRY_COMPARE(header->length(), table->viewport()->width());
        const QList<int> shown = widths();
        QVERIFY(shown.last() > 3 * header->sectionSizeHint(header->count() - 1));

        const qsizetype queries = backend.requestsFor("FERV/Query").size();
        if (step == u"editor") {
            list->openRow(0);
            QCOMPARE(stack.depth(), 2);
            stack.pop(stack.top());
            QTRY_COMPARE(backend.requestsFor("FERV/Query").size(), queries + 1);
        } else if (step == u"search") {
            list->reload();
            QTRY_COMPARE(backend.requestsFor("FERV/Query").size(), queries + 1);
        } else {
            PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
            PosLocaleController::followDevice();
        }
        QTRY_VERIFY(!home->loading());
        // The progress bar's room is given back by a later layout pass.
        QTRY_COMPARE(widths(), shown);
        QCOMPARE(header->length(), table->viewport()->width());
    }

    // View 2 is the service-order form; a blank tax number asks for one
    // without a request, and "Voltar ao FERV" runs the workspace's back.
    void serviceOrderView()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        auto service = BrevantService::create({.api = backend.url().toString()});
        const BrevantSession session{"s-1", "1", "Loja", "ana", "PT"};
        PageStack stack;
        stack.resize(1100, 700);
        bool wentBack = false;
        auto *home = new RepairHomeController(service, session, 2, &stack);
        auto *view = new FervNativeScreen(home, service, session, 2, [&wentBack] { wentBack = true; });
        stack.setRoot(view);
        stack.show();
        auto *order = view->findChild<ServiceOrderScreen *>();
        QVERIFY(order);
        QTRY_VERIFY(!order->controller()->loading());
        order->findChild<QPushButton *>("os-search")->click();
        QCOMPARE(order->controller()->error(), ServiceOrderController::nifMissingText);
        QCOMPARE(backend.requestsFor("Entity.Query").size(), 0);
        order->findChild<QPushButton *>("os-back")->click();
        QVERIFY(wentBack);
    }
};

QTEST_MAIN(TestFervNativeScreen)
#include "tst_ferv_native_screen.moc"
