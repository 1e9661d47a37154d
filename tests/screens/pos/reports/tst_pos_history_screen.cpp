// The history page on the fake back end: the search field narrows the cards
// as it is typed, a reload empties it, and a card without ticket number
// says so without a request.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "screens/pos/reports/pos_history_controller.h"
#include "screens/pos/reports/pos_history_screen.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "texts/pos_translation_assets.h"
#include "widgets/toast.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

using TestSupport::run;

// Drives the real page with keys and clicks, and reads the result from the list's model and the
// toast.
class TestPosHistoryScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        // An exception that escapes a started task would otherwise go unnoticed by the test; here
        // it is recorded as a failure with its text.
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
        QVERIFY(run(PosTranslationAssets::load()).ok());
        QVERIFY(run(BvTranslations::load()).ok());
    }

    void searchesAsTypedAndOpensNothingWithoutTicket()
    {
        // Declared before the screen and so destroyed after it: the page never outlives the server
        // it talks to.
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Three documents for the search to tell apart. The last has an empty ticket number and is
        // the one clicked at the end.
        backend.setMobReply("POS.Get",
                            FakeBackend::ok(FakeBackend::mobRows(
                                {{{"Talao", "15"}, {"Tipo_Documento", "FT"}, {"Serie", "2024"},
                                  {"Numero_Documento", "15"}, {"Valor_Total", "12,50"}},
                                 {{"Talao", "16"}, {"Tipo_Documento", "FS"}, {"Serie", "A"},
                                  {"Numero_Documento", "7"}, {"Valor_Total", "3,00"}, {"Nome", "Maria"}},
                                 {{"Talao", ""}, {"Tipo_Documento", "NC"}, {"Numero_Documento", "1"},
                                  {"Valor_Total", "1,00"}}})));
        PosHistoryScreen screen(PosOperationTest::session(backend), {});
        screen.resize(700, 600);
        screen.show();
        // The page loads its list by itself, so the test only waits for the rows to arrive.
        QTRY_COMPARE(screen.list()->model()->rowCount(), 3);
        QCOMPARE(screen.list()->model()->index(0, 0).data().toString(), "FT 2024/15");

        // Each card wears the receipt symbol.
        QCOMPARE(screen.list()->model()->index(0, 0).data(Qt::DecorationRole).toString(),
                 ":/assets/icons/receipt.svg");
        // The clear action shows, named, only while something but blanks is typed.
        auto *clear = screen.searchField()->findChild<QAction *>("historySearchClear");
        QVERIFY(clear);
        QVERIFY(!clear->isVisible());
        // Blanks alone are no search: the clear action stays hidden and the list stays whole.
        QTest::keyClicks(screen.searchField(), "  ");
        QVERIFY(!clear->isVisible());
        QCOMPARE(screen.list()->model()->rowCount(), 3);
        // The field now holds the two blanks and "ft"; one character other than a blank is enough
        // to bring up the action.
        QTest::keyClicks(screen.searchField(), "ft");
        QVERIFY(clear->isVisible());
        QCOMPARE(clear->toolTip(), PosText::current().ui(QStringLiteral("clear")));
        clear->trigger();
        QCOMPARE(screen.searchField()->text(), "");
        QVERIFY(!clear->isVisible());
        QCOMPARE(screen.list()->model()->rowCount(), 3);

        // Part of a total is enough: "12,5" is found in "12,50" and in no other document.
        QTest::keyClicks(screen.searchField(), "12,5");
        QCOMPARE(screen.list()->model()->rowCount(), 1);
        // Found by the customer's name, whatever the case.
        screen.searchField()->setText("maria");
        QCOMPARE(screen.list()->model()->rowCount(), 1);
        // Type and series fit the first document, but 16 is only the ticket number of the second.
        // The words are not matched across documents, so nothing is left.
        screen.searchField()->setText("ft 2024/16");
        QCOMPARE(screen.list()->model()->rowCount(), 0);
        // With no match the list is hidden, not shown empty.
        QVERIFY(screen.list()->isHidden());

        screen.refreshButton()->click();
        // The rows are compared only after loading ends, because the reload is also what empties
        // the search field.
        QTRY_VERIFY(!screen.controller()->loading());
        QCOMPARE(screen.searchField()->text(), "");
        QCOMPARE(screen.list()->model()->rowCount(), 3);

        // Forgets the requests of the two loads, so that the check at the end sees only what the
        // click caused.
        backend.clearRequests();
        // visualRect() is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list.
        const QRect lastCard = screen.list()->visualRect(screen.list()->model()->index(2, 0));
        QTest::mouseClick(screen.list()->viewport(), Qt::LeftButton, {}, lastCard.center());
        QCOMPARE(Toast::currentText(&screen), "O historico nao retornou o numero do talao.");
        // A request would be sent asynchronously; this gives one time to arrive before its absence
        // is checked.
        QTest::qWait(100);
        QVERIFY(backend.mobRequests().isEmpty());
    }

    // The final consumer's placeholder reads in the interface language.
    void theFinalConsumerReadsInTheInterfaceLanguage()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // The row has no customer name, which is the case the placeholder covers.
        backend.setMobReply("POS.Get", FakeBackend::ok(FakeBackend::mobRows(
                                           {{{"Talao", "16"}, {"Tipo_Documento", "FS"}, {"Serie", "A"},
                                             {"Numero_Documento", "7"}, {"Valor_Total", "3,00"}}})));
        // The language is set before the page is built and put back at the end, since the setting
        // is shared by the whole process.
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        PosHistoryScreen screen(PosOperationTest::session(backend), {});
        screen.show();
        QTRY_COMPARE(screen.list()->model()->rowCount(), 1);
        // Has to agree with the role under which the list's model offers the customer.
        const int customerRole = Qt::UserRole + 2;
        QCOMPARE(screen.list()->model()->index(0, 0).data(customerRole).toString(), "Final consumer");
        PosLocaleController::followDevice();
    }
};

// The page is made of widgets, so a full QApplication is needed.
QTEST_MAIN(TestPosHistoryScreen)
#include "tst_pos_history_screen.moc"
