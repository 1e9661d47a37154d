// The table selector without its window, against the fake back end: the
// two reads one after the other, the tiles' state and texts, what a failed
// read says (never "free" for a table of unknown state), the keypad and the
// choice, and a load that outlives its page.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "screens/pos/tables/classic_table_selector_controller.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using Controller = ClassicTableSelectorController;
using TileState = Controller::TileState;

// Drives the selector's controller through loading, typing and choosing while a fake back end
// answers its two reads, POS.Tables for the list and POS.Get for the open tickets. A test builds
// its own Shop, changes the replies it cares about, makes a controller from the shop's choice,
// runs load() to its end and then looks at tables, tiles, problems and the number chosen.
// Preferences, translations and the handler for escaped errors are set once for the whole class.
// The two types registered here travel through the columns of the data-driven tests, which needs
// them known as meta types.
Q_DECLARE_METATYPE(TileState)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

RowList _tableRows(const QStringList &tables)
{
    RowList rows;
    for (const QString &table : tables)
        rows.append(Row{{"Mesa", table}, {"Descricao", "Mesa " + table}});
    return rows;
}

// An open ticket as the back end lists it, neither cancelled nor closed. The total stays text, so
// a test can send 1.234,50 or something that is no number.
Row _open(const QString &table, const QString &ticket, const QString &total)
{
    return Row{{"Mesa", table},  {"Talao", ticket}, {"Tipo_Documento", "FS"}, {"Data_Talao", "2026-12-14 12:00:00"},
               {"Anulado", "0"}, {"Fechado", "0"},  {"Estado", "A"},          {"Total", total}};
}

// The back end of one test with its usual replies. A test declares it before the controller, so
// that it outlives the controller that calls it.
struct Shop {
    FakeBackend backend;

    Shop()
    {
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.Tables"),
                            FakeBackend::ok(FakeBackend::mobRows(_tableRows({"1", "2", "3", "4"}))));
        // Table 1 has no ticket and so is free; 2 to 4 have one. Table 0 has one too, though the
        // table list above does not name it, with a total that cannot be read.
        backend.setMobReply(
            QStringLiteral("POS.Get"),
            FakeBackend::ok(FakeBackend::mobRows({_open("2", "41", "1.234,50"), _open("3", "42", "12,5"),
                                                  _open("4", "43", "0"), _open("0", "44", "abc")})));
    }

    // tableCount matters when the server gives no tables: the controller then offers 0 up to this
    // number. An empty position leaves the display empty.
    ClassicTableChoice choice(QString position = {}, int tableCount = 10) const
    {
        return {.session = PosOperationTest::session(backend),
                .terminal = PosTerminal::restaurante,
                .position = std::move(position),
                .documentType = QStringLiteral("FS"),
                .tableCount = tableCount};
    }
};

QString _ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

} // namespace

class TestClassicTableSelectorController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Preferences are kept in memory, so a test run neither reads nor changes those of the
        // user.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        // What escapes a started task has no caller to reach, so it is turned into a test failure
        // here.
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
        // As at start-up: the error line shows only texts the catalogue knows.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
    }

    void loadsTheTablesThenTheirState()
    {
        Shop shop;
        QElapsedTimer clock;
        clock.start();
        qint64 tablesAnsweredAt = -1;
        qint64 ticketsAskedAt = -1;
        shop.backend.setMobResponder(QStringLiteral("POS.Tables"), [&](const FakeBackend::Request &) {
            FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::mobRows(_tableRows({"1", "2", "3", "4"})));
            reply.delayMs = 150;
            // The responder runs when the request arrives, so the delay is added to get the time
            // of the answer: asked at 10 ms, answered at 160. Were both reads sent together, the
            // tickets would be asked for well before that.
            tablesAnsweredAt = clock.elapsed() + reply.delayMs;
            return reply;
        });
        shop.backend.setMobResponder(QStringLiteral("POS.Get"), [&](const FakeBackend::Request &) {
            ticketsAskedAt = clock.elapsed();
            return FakeBackend::ok(FakeBackend::mobRows({_open("2", "41", "1.234,50"), _open("3", "42", "12,5"),
                                                         _open("4", "43", "0"), _open("0", "44", "abc")}));
        });
        Controller controller(shop.choice(QStringLiteral("3")));
        QCOMPARE(controller.number(), QStringLiteral("3"));
        QCOMPARE(controller.title(), FervText::format(QStringLiteral("{p0} · {p1}"), {"POS 1", _ui("table")}));
        QSignalSpy changed(&controller, &Controller::changed);
        // The load is started and not waited for, so that the checks below see the controller in
        // the middle of it.
        TaskStarter::start(&controller, controller.load());
        QVERIFY(controller.loading());
        QVERIFY(!controller.select(QStringLiteral("1"))); // inert while loading
        // The keypad is as inert as the tiles: an accepted key would make the display 35.
        controller.press(QStringLiteral("5"));
        QCOMPARE(controller.number(), QStringLiteral("3"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller.loading(), TestSupport::waitLimitMs);

        // The open tickets were asked for only once the table list had answered.
        QVERIFY(ticketsAskedAt >= tablesAnsweredAt);
        QCOMPARE(controller.tables(), (QStringList{"0", "1", "2", "3", "4"}));
        QVERIFY(controller.statusesKnown());
        QVERIFY(controller.loadProblems().isEmpty());
        QVERIFY(changed.size() >= 2);

        const struct {
            const char *table;
            TileState state;
            QString text;
        } expected[] = {
            {"0", TileState::occupied, _ui("occupied")}, // unreadable total: still occupied
            {"1", TileState::free, _ui("free")},
            {"2", TileState::occupied, QStringLiteral("1234,50 €")},
            {"3", TileState::occupied, QStringLiteral("12,50 €")},
            {"4", TileState::occupied, _ui("occupied")}, // an open ticket of 0: occupied, not free
        };
        // Totals are shown with a comma, two decimals and no thousands dot: 1.234,50 becomes
        // 1234,50 € and 12,5 becomes 12,50 €.
        for (const auto &[table, state, text] : expected) {
            const Controller::Tile tile = controller.tile(QString::fromLatin1(table));
            QCOMPARE(tile.state, state);
            QCOMPARE(tile.text, text);
        }
        // Two digits are for display only; the table is still asked for and chosen as 2.
        QCOMPARE(controller.tile("2").number, QStringLiteral("02"));
        QCOMPARE(controller.tile("2").accessibleName, _ui("table") + QStringLiteral(" 02, 1234,50 €"));
    }

    // A read that fails never leaves tables shown as free: their state is
    // unknown and the page says so, with a retry.
    void failedReadsSaySo_data()
    {
        // The first two columns are what the back end answers, the other three what the controller
        // must then offer and say.
        QTest::addColumn<FakeBackend::Reply>("tablesReply");
        QTest::addColumn<FakeBackend::Reply>("ticketsReply");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<TileState>("state");
        QTest::addColumn<QStringList>("problems");
        const FakeBackend::Reply tables = FakeBackend::ok(FakeBackend::mobRows(_tableRows({"1", "2"})));
        const FakeBackend::Reply tickets = FakeBackend::ok(FakeBackend::mobRows({}));
        const FakeBackend::Reply fault = FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro interno")));
        const QStringList defaults{"0", "1", "2", "3"};
        QTest::newRow("open tickets not answered")
            << tables << FakeBackend::drop() << QStringList{"0", "1", "2"} << TileState::unknown
            << QStringList{Controller::statusesUnreadText()};
        QTest::newRow("open tickets faulty") << tables << fault << QStringList{"0", "1", "2"} << TileState::unknown
                                             << QStringList{Controller::statusesUnreadText()};
        QTest::newRow("open tickets not XML") << tables << FakeBackend::ok("<html>erro") << QStringList{"0", "1", "2"}
                                              << TileState::unknown << QStringList{Controller::statusesUnreadText()};
        // The ticket list is read even though the table list failed. It is empty, which makes the
        // default tables known to be free.
        QTest::newRow("table list not answered") << FakeBackend::drop() << tickets << defaults << TileState::free
                                                 << QStringList{Controller::tablesUnreadText()};
        QTest::newRow("table list faulty")
            << fault << tickets << defaults << TileState::free << QStringList{Controller::tablesUnreadText()};
        // An answer without tables is not a failure, so no problem is reported.
        QTest::newRow("no table of its own: quietly the defaults")
            << FakeBackend::ok(FakeBackend::mobRows({})) << tickets << defaults << TileState::free << QStringList{};
        // The ticket reply is a good one, yet the state is unknown and both problems are listed:
        // an expired session on the first read costs the second as well.
        QTest::newRow("session expired") << FakeBackend::sessionExpired() << tickets << defaults << TileState::unknown
                                         << QStringList{Controller::tablesUnreadText(),
                                                        Controller::statusesUnreadText()};
    }

    void failedReadsSaySo()
    {
        QFETCH(FakeBackend::Reply, tablesReply);
        QFETCH(FakeBackend::Reply, ticketsReply);
        QFETCH(QStringList, tables);
        QFETCH(TileState, state);
        QFETCH(QStringList, problems);
        Shop shop;
        shop.backend.setMobReply(QStringLiteral("POS.Tables"), tablesReply);
        shop.backend.setMobReply(QStringLiteral("POS.Get"), ticketsReply);
        // A count of 3 gives the defaults 0, 1, 2 and 3, so the count is the last number and not
        // how many there are.
        Controller controller(shop.choice({}, 3));
        // A failed read must not make the load itself fail; it is told through loadProblems().
        QVERIFY(TestSupport::run(controller.load()).ok());
        QCOMPARE(controller.tables(), tables);
        QCOMPARE(controller.loadProblems(), problems);
        for (const QString &table : tables)
            QCOMPARE(controller.tile(table).state, state);
        if (state == TileState::unknown) {
            QVERIFY(!controller.statusesKnown());
            QVERIFY(controller.tile("1").text != _ui("free"));
            // Still chosen: the sales screen reads the chosen table's own ticket.
            QCOMPARE(controller.select(QStringLiteral("1")), std::optional<QString>("1"));
        }
        QCOMPARE(controller.loadProblemText().isEmpty(), problems.isEmpty());
    }

    void retryAfterAFailedRead()
    {
        Shop shop;
        // Unanswered, also when the read goes once more on a fresh connection.
        const QString openTickets = FakeBackend::mobKey(QStringLiteral("POS.Get"));
        shop.backend.setSpoil(openTickets, FakeBackend::Spoil::dropReply);
        Controller controller(shop.choice());
        QVERIFY(TestSupport::run(controller.load()).ok());
        QVERIFY(!controller.statusesKnown());
        QCOMPARE(controller.tile("2").state, TileState::unknown);
        // The limit also shows that the controller does not keep asking by itself; the next read
        // comes with the next load.
        QVERIFY(shop.backend.mobRequests(QStringLiteral("POS.Get")).size() <= 2);
        shop.backend.setSpoil(openTickets, FakeBackend::Spoil::none);
        QVERIFY(TestSupport::run(controller.load()).ok());
        QVERIFY(controller.statusesKnown());
        QVERIFY(controller.loadProblems().isEmpty());
        QCOMPARE(controller.tile("2").state, TileState::occupied);
        QCOMPARE(controller.tile("1").state, TileState::free);
    }

    void keypadAndChoice_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("display");
        QTest::addColumn<std::optional<QString>>("chosen");
        // An empty optional means the choice is refused.
        const std::optional<QString> refused;
        // The display keeps the zeros as typed, the choice drops them.
        QTest::newRow("leading zeros") << "" << QStringList{"0", "0", "7"} << "007" << std::optional<QString>("7");
        QTest::newRow("not offered") << "" << QStringList{"1", "2"} << "12" << refused;
        QTest::newRow("empty display") << "5" << QStringList{"C"} << "" << refused;
        QTest::newRow("back on empty stays empty") << "" << QStringList{"⌫", "⌫"} << "" << refused;
        QTest::newRow("back removes the last digit") << "45" << QStringList{"⌫"} << "4" << std::optional<QString>("4");
        QTest::newRow("ten digits at most")
            << "" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1"} << "1234567890" << refused;
        // Even 12 is ignored here, since it comes as one key and not as two digits.
        QTest::newRow("other keys do nothing")
            << "0" << QStringList{"x", ",", "12"} << "0" << std::optional<QString>("0");
    }

    void keypadAndChoice()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, keys);
        QFETCH(QString, display);
        QFETCH(std::optional<QString>, chosen);
        Shop shop;
        // No table list: the tables 0 to 10.
        shop.backend.setMobReply(QStringLiteral("POS.Tables"), FakeBackend::ok(FakeBackend::mobRows({})));
        Controller controller(shop.choice(start, 10));
        QVERIFY(TestSupport::run(controller.load()).ok());
        for (const QString &key : keys)
            controller.press(key);
        QCOMPARE(controller.number(), display);
        // Made before select(), so the signal can be compared with the value returned.
        QSignalSpy picked(&controller, &Controller::chosen);
        QCOMPARE(controller.select(), chosen);
        // A refused choice emits nothing; an accepted one emits once, with the number that
        // select() returns.
        QCOMPARE(picked.size(), chosen ? 1 : 0);
        if (chosen) {
            QCOMPARE(picked.front().front().toString(), *chosen);
            QCOMPARE(controller.error(), std::nullopt);
        } else {
            // error() holds the text's catalogue key, errorText() what the user reads in the
            // current language.
            QCOMPARE(controller.error(), std::optional<QString>(Controller::notOfferedText()));
            QCOMPARE(controller.errorText(), FervText::tr(Controller::notOfferedText()));
            // The next key clears it.
            controller.press(QStringLiteral("1"));
            QCOMPARE(controller.error(), std::nullopt);
        }
    }

    void aTappedTileIsChosenAsItsNumber()
    {
        Shop shop;
        Controller controller(shop.choice());
        QVERIFY(TestSupport::run(controller.load()).ok());
        // Spaces and leading zeros are taken off before the number is looked up: 03 with blanks
        // around it is table 3.
        QCOMPARE(controller.select(QStringLiteral(" 03 ")), std::optional<QString>("3"));
        QCOMPARE(controller.select(QStringLiteral("0")), std::optional<QString>("0"));
        QCOMPARE(controller.select(QStringLiteral("-1")), std::nullopt);
        QCOMPARE(controller.select(QStringLiteral("5")), std::nullopt); // not in the server's list
    }

    // The page closed while its load ran: the late replies change nothing and
    // the second read is not sent.
    void aLoadOutlivingItsPageIsDropped()
    {
        Shop shop;
        FakeBackend::Reply slow = FakeBackend::ok(FakeBackend::mobRows(_tableRows({"1"})));
        // The delay leaves time to delete the controller while the first read is still unanswered.
        slow.delayMs = 200;
        shop.backend.setMobReply(QStringLiteral("POS.Tables"), slow);
        auto *controller = new Controller(shop.choice());
        // The task is tied to this object and not to the controller, so its end is still reported
        // after the controller is gone.
        QObject owner;
        bool ended = false;
        TaskStarter::start(&owner, controller->load(), [&ended] { ended = true; });
        // Deleting before the request has gone out would test a load that never began.
        QTRY_COMPARE_WITH_TIMEOUT(shop.backend.mobRequests(QStringLiteral("POS.Tables")).size(), 1, TestSupport::waitLimitMs);
        delete controller;
        // Only when the load has ended is it certain that no second read can follow.
        QTRY_VERIFY_WITH_TIMEOUT(ended, TestSupport::waitLimitMs);
        QVERIFY(shop.backend.mobRequests(QStringLiteral("POS.Get")).isEmpty());
    }
};

QTEST_MAIN(TestClassicTableSelectorController)
#include "tst_classic_table_selector_controller.moc"
