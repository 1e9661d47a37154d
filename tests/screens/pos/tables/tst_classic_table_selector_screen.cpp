// The table selector page in a window shown on screen, against the fake
// back end: a table tapped on the page that the classic controller opened
// becomes its table, the keypad and "Abrir", a failed state read with its
// retry, leaving, and the narrow layout.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "screens/pos/tables/classic_table_selector_screen.h"
#include "screens/pos/host/classic_window_pages.h"
#include "screens/pos/sales/classic_workspace.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/page_stack.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Shows the table selector in a real window and works it by mouse, on tiles, keypad and buttons,
// while a fake shop answers the reads. Window holds the page stack, waits until the selector on
// top has loaded and finds its widgets by object name. Shop answers by the query it gets and can
// drop open-ticket lists, so a failed read and its retry can be played in order. Opening the page
// is a started task that ends when a table is chosen or the page is left, so tests wait for its
// callback before checking the outcome.
const QString _families = QStringLiteral("<Familias>"
                                         "<Codigo_Familia Codigo=\"10\" Descricao=\"Cafetaria\">"
                                         "<Produto Codigo_Produto=\"CAF1\" Descricao_Produto=\"Café\"/>"
                                         "</Codigo_Familia>"
                                         "</Familias>");

// A restaurant whose table 5 holds ticket 41 (12,50 €) with one line.
struct Shop {
    FakeBackend backend;
    int openListDrops = 0; // the next open-ticket lists that bring no reply

    Shop()
    {
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.Config"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Tipo_Documento", "FS"}, {"Mesas", "8"}}})));
        backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(FakeBackend::mobResult(_families)));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(FakeBackend::mobRows({})));
        // The server lists 1, 5 and 9; the selector adds table 0 itself.
        backend.setMobReply(QStringLiteral("POS.Tables"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Mesa", "1"}}, {{"Mesa", "5"}}, {{"Mesa", "9"}}})));
        backend.setMobReply(QStringLiteral("POS.Lines"), FakeBackend::ok(FakeBackend::mobRows({})));
        // The lambda holds this object's address, so a Shop must stay where it was built. One
        // command serves three questions, told apart by the query: % for the open tickets, minus a
        // number for one table's ticket, a plain number for the lines of that ticket.
        backend.setMobResponder(QStringLiteral("POS.Get"), [this](const FakeBackend::Request &request) {
            const QString query = request.elementText(QStringLiteral("Query"));
            const Row ticket{
                {"Mesa", "5"},    {"Talao", "41"},  {"Tipo_Documento", "FS"}, {"Data_Talao", "2026-12-14 12:00:00"},
                {"Anulado", "0"}, {"Fechado", "0"}, {"Estado", "A"},          {"Total", "12,5"}};
            // Only the open-ticket list counts the drops down; the read of a single table's ticket
            // is answered as usual.
            if (query == u"%" && openListDrops > 0) {
                --openListDrops;
                return FakeBackend::drop();
            }
            if (query == u"%" || query == u"-5")
                return FakeBackend::ok(FakeBackend::mobRows({ticket}));
            if (query.startsWith(u'-'))
                return FakeBackend::ok(FakeBackend::mobRows({}));
            if (query == u"41")
                return FakeBackend::ok(FakeBackend::mobRows({{{"Numero_Linha", "1"},
                                                              {"Referencia", "CAF1"},
                                                              {"Descricao", "Café"},
                                                              {"Quantidade", "1"},
                                                              {"Valor_Linha_Total", "12,50"}}}));
            return FakeBackend::ok(FakeBackend::mobRows({}));
        });
    }

    GlobalData session() const { return PosOperationTest::session(backend); }

    // Counts by query, as the reads share one command: a true comparison adds 1.
    int reads(const QString &query) const
    {
        int reads = 0;
        for (const auto &request : backend.mobRequests(QStringLiteral("POS.Get")))
            reads += request.elementText(QStringLiteral("Query")) == query;
        return reads;
    }

    ClassicTableChoice choice() const
    {
        return {.session = session(), .terminal = PosTerminal::restaurante, .documentType = "FS", .tableCount = 8};
    }
};

QString _ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

// A window of one page stack, shown on screen.
struct Window {
    PageStack stack;

    Window()
    {
        // The root page lies under the selector, so a depth of 1 later means that the selector has
        // gone.
        stack.setRoot(new QWidget);
        // Wide enough for the two halves of the selector to stand side by side.
        stack.resize(1000, 700);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack, TestSupport::waitLimitMs));
    }

    // The selector once it is on top and loaded.
    ClassicTableSelectorScreen *selector()
    {
        // qobject_cast gives null while another page is on top, so the wait goes on until the
        // selector is there. The caller gets null if either wait runs out, and so has to check.
        ClassicTableSelectorScreen *page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = qobject_cast<ClassicTableSelectorScreen *>(stack.top())); }, TestSupport::waitLimitMs))
            return nullptr;
        if (!QTest::qWaitFor([&] { return !page->controller()->loading(); }, TestSupport::waitLimitMs))
            return nullptr;
        return page;
    }

    // Looks on the top page only, so it must be called while the page meant is on top; it gives
    // null if no widget has that name.
    template<typename W> W *find(const char *name) { return stack.top()->findChild<W *>(QString::fromLatin1(name)); }
};

} // namespace

class TestClassicTableSelectorScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
        // As at start-up: the error line shows only texts the catalogue knows.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
    }

    // The controller opens the selector on its page stack; the tapped tile
    // becomes the active table and its ticket is read.
    void aTappedTableBecomesTheControllersTable()
    {
        Shop shop;
        Window window;
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        // The pages have to be set before a table is chosen, since the selector is opened on this
        // stack.
        workspace.setPages(std::make_shared<ClassicWindowPages>(&window.stack));
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.activeMesa(), QStringLiteral("0"));

        bool chosen = false;
        // Started, not run to its end: it ends only when a tile is tapped, and the test itself has
        // to tap it.
        TaskStarter::start(&workspace, workspace.choosePosition(), [&chosen] { chosen = true; });
        ClassicTableSelectorScreen *page = window.selector();
        QVERIFY(page);
        QCOMPARE(window.find<QLabel>("table-title")->text(),
                 FervText::format(QStringLiteral("{p0} · {p1}"), {"POS 1", _ui("table")}));
        QCOMPARE(window.find<QLineEdit>("table-display")->text(), QStringLiteral("0"));
        QCOMPARE(page->controller()->tables(), (QStringList{"0", "1", "5", "9"}));
        QPushButton *tile = page->tile(QStringLiteral("5"));
        QVERIFY(tile && tile->isVisible());
        QCOMPARE(tile->accessibleName(), _ui("table") + QStringLiteral(" 05, 12,50 €"));
        QCOMPARE(page->tile(QStringLiteral("1"))->accessibleName(),
                 _ui("table") + QStringLiteral(" 01, ") + _ui("free"));

        QTest::mouseClick(tile, Qt::LeftButton);
        // The task ends after the page has closed and the ticket was read, so the checks below
        // need no wait of their own.
        QTRY_VERIFY_WITH_TIMEOUT(chosen, TestSupport::waitLimitMs);
        QCOMPARE(window.stack.depth(), 1);
        QCOMPARE(workspace.activeMesa(), QStringLiteral("5"));
        QCOMPARE(workspace.talao(), QStringLiteral("41"));
        // One read of table 5's ticket is enough; a second would be a needless request.
        QCOMPARE(shop.reads(QStringLiteral("-5")), 1);
        QCOMPARE(workspace.ticketPanel().lines.size(), 1);
        QCOMPARE(workspace.totalCents(), std::optional<qint64>(1250));
    }

    void typedNumberAndOpen()
    {
        Shop shop;
        Window window;
        std::optional<QString> result;
        bool closed = false;
        TaskStarter::start(&window.stack, ClassicTableSelectorScreen::open(&window.stack, shop.choice()),
                           [&](std::optional<QString> table) {
                               result = std::move(table);
                               closed = true;
                           });
        QVERIFY(window.selector());
        // The button is looked up on the top page at each click, so this works only while the
        // selector is open.
        const auto click = [&](const char *key) { QTest::mouseClick(window.find<QPushButton>(key), Qt::LeftButton); };
        auto *error = window.find<QLabel>("table-error");
        // C empties the display first, so the digits below do not depend on what it showed on
        // opening.
        click("table-key-C");
        click("table-key-1");
        click("table-key-2");
        QCOMPARE(window.find<QLineEdit>("table-display")->text(), QStringLiteral("12"));
        // The erase key wears the program's icon, not a glyph a font may lack.
        auto *erase = window.find<QPushButton>("table-key-back");
        QVERIFY(erase->text().isEmpty());
        QVERIFY(!erase->icon().isNull());
        QCOMPARE(erase->accessibleName(), FervText::tr(QStringLiteral("Apagar")));
        // 12 loses its last digit and gets it back, so the number opened below is again 12, which
        // the shop does not list.
        click("table-key-back");
        QCOMPARE(window.find<QLineEdit>("table-display")->text(), QStringLiteral("1"));
        click("table-key-2");
        click("table-open");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), FervText::tr(QStringLiteral("Selecione uma mesa cadastrada.")));
        QVERIFY(!closed);
        click("table-key-C");
        QVERIFY(!error->isVisible());
        // 009 is typed and table 9 comes back: leading zeros are dropped in the choice.
        click("table-key-0");
        click("table-key-0");
        click("table-key-9");
        click("table-open");
        QTRY_VERIFY_WITH_TIMEOUT(closed, TestSupport::waitLimitMs);
        QCOMPARE(result, std::optional<QString>("9"));
    }

    // The open tickets cannot be read: no tile says free, the page says why
    // and reads them again on request.
    void unreadStateIsSaidAndRetried()
    {
        Shop shop;
        // A list of one table for the first load. The checks after the retry use tables 0 and 5,
        // which are offered whether this list or the usual one answers.
        shop.backend.enqueueMob(QStringLiteral("POS.Tables"), FakeBackend::ok(FakeBackend::mobRows({{{"Mesa", "5"}}})));
        // Unanswered, also when the read goes once more on a fresh connection.
        shop.openListDrops = 2;
        Window window;
        TaskStarter::start(&window.stack, ClassicTableSelectorScreen::open(&window.stack, shop.choice()));
        ClassicTableSelectorScreen *page = window.selector();
        QVERIFY(page);
        auto *problem = window.find<QLabel>("table-problem");
        auto *retry = window.find<QPushButton>("table-retry");
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), FervText::tr(ClassicTableSelectorController::statusesUnreadText()));
        QVERIFY(retry->isVisible());
        // Table 5 is occupied and 0 free in the shop, but with the tickets unread neither may be
        // called free; both can still be tapped.
        for (const QString table : {"0", "5"}) {
            QVERIFY(!page->tile(table)->accessibleName().endsWith(_ui("free")));
            QVERIFY(page->tile(table)->isEnabled());
        }
        QVERIFY(shop.reads(QStringLiteral("%")) <= 2);

        // Clears a drop that may be left over if the read went out only once; otherwise the retry
        // would lose its reply too.
        shop.openListDrops = 0;
        QTest::mouseClick(retry, Qt::LeftButton);
        // Both conditions are needed: right after the click the load may not have begun, but the
        // problem is still shown then.
        QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading() && !problem->isVisible(), TestSupport::waitLimitMs);
        QVERIFY(!retry->isVisible());
        QCOMPARE(page->tile(QStringLiteral("5"))->accessibleName(), _ui("table") + QStringLiteral(" 05, 12,50 €"));
        QCOMPARE(page->tile(QStringLiteral("0"))->accessibleName(),
                 _ui("table") + QStringLiteral(" 00, ") + _ui("free"));
    }

    void narrowWindowStacksTheHalvesAndBackLeaves()
    {
        Shop shop;
        Window window;
        // Set to a value no table has, so that the empty result below can only come from the
        // callback.
        std::optional<QString> result = QStringLiteral("unset");
        bool closed = false;
        TaskStarter::start(&window.stack, ClassicTableSelectorScreen::open(&window.stack, shop.choice()),
                           [&](std::optional<QString> table) {
                               result = std::move(table);
                               closed = true;
                           });
        ClassicTableSelectorScreen *page = window.selector();
        QVERIFY(page);
        auto *open = window.find<QPushButton>("table-open");
        QWidget *tile = page->tile(QStringLiteral("1"));
        // Tile and button may have different parents, so their positions are compared in the
        // page's coordinates.
        const auto mapped = [&](QWidget *widget) { return widget->mapTo(page, QPoint(0, 0)); };
        QTRY_VERIFY(mapped(tile).x() > mapped(open).x() + open->width()); // side by side
        window.stack.resize(520, 900);
        QTRY_VERIFY(mapped(tile).y() > mapped(open).y() + open->height()); // one under the other
        // The message under "Abrir" has its room kept: the tiles stay put.
        const QPoint before = mapped(tile);
        // An empty display makes "Abrir" refuse, which brings up the message.
        QTest::mouseClick(window.find<QPushButton>("table-key-C"), Qt::LeftButton);
        QTest::mouseClick(open, Qt::LeftButton);
        QVERIFY(window.find<QLabel>("table-error")->isVisible());
        // Layout requests are queued events; handling them now lets a shift of the tiles show
        // before the positions are compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(mapped(tile), before);

        QTest::mouseClick(window.find<QToolButton>("table-leave"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(closed, TestSupport::waitLimitMs);
        QCOMPARE(result, std::nullopt);
    }
};

QTEST_MAIN(TestClassicTableSelectorScreen)
#include "tst_classic_table_selector_screen.moc"
