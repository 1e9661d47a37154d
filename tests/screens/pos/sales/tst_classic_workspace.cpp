// The classic controller against the fake back end: start-up, the serial
// line queue, refused taps, taps during a close and the ticket read.
#include "classic_workspace_test.h"
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/classic_keypad.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "services/settings/config_service.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_translation_assets.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// Drives a ClassicWorkspace against a scripted server and checks both what reaches the server and
// what the user is told. Shop plays the server: its insertion responder logs each line it receives
// and its ticket responder builds the ticket from that log, so a read after a tap shows the
// earlier taps. ScriptedPages answers the dialogs at once, which lets actions that would wait for
// a user run to their end. Insertions go through a queue, so tests call _settle before they count
// requests or compare the log. Counts of table reads are taken as a difference from a baseline
// where earlier steps also read the table.
Q_DECLARE_METATYPE(PosTerminal)

namespace {

// Two families with two articles and one article. The unequal sizes let a test tell which family
// is shown: two articles for family 10, and only BEB1 once family 20 is picked.
const QString _families = QStringLiteral("<Familias>"
                                         "<Codigo_Familia Codigo=\"10\" Descricao=\"Cafetaria\">"
                                         "<Produto Codigo_Produto=\"CAF1\" Descricao_Produto=\"Café\"/>"
                                         "<Produto Codigo_Produto=\"CAF2\" Descricao_Produto=\"Galão\"/>"
                                         "</Codigo_Familia>"
                                         "<Codigo_Familia Codigo=\"20\" Descricao=\"Bebidas\">"
                                         "<Produto Codigo_Produto=\"BEB1\" Descricao_Produto=\"Água\"/>"
                                         "</Codigo_Familia>"
                                         "</Familias>");

// Answers what it is told and records what it was asked.
class ScriptedPages : public ClassicWorkspacePages {
public:
    QStringList informed; // "title | text"
    // Left unset, chooseTable answers without a table; a test that needs a ticket sets it before
    // choosing a position.
    std::optional<QString> table;
    // Yes by default, so a removal goes through without further set-up; a test sets it to false to
    // decline.
    bool confirmAnswer = true;

    QCoro::Task<std::optional<QString>> chooseTable(TableChoice) override { co_return table; }
    QCoro::Task<bool> confirm(QString, QString, QString, QString) override { co_return confirmAnswer; }
    QCoro::Task<> inform(QString title, QString text, QString) override
    {
        informed.append(title + QStringLiteral(" | ") + text);
        co_return;
    }
};

// A shop on the fake back end: table 5 holds ticket 41 whose lines are the
// insertions received so far.
struct Shop {
    FakeBackend backend;
    // An entry is logged before its reply is picked, so a refused or dropped insertion is listed
    // as well. The fields are joined and later split on a colon, so article codes used in these
    // tests must not contain one.
    QStringList inserted; // Command:Reference:Quantity:Price:Discount, in arrival order
    // Runs parallel to inserted: entry i is the arrival time of line i.
    QList<qint64> arrivals; // ms since the shop opened
    QElapsedTimer clock;
    int insertDelayMs = 20;
    // The first reply answers the first insertion, and so on; insertions past the end of the list
    // get the plain OK. Their own delay is overwritten by insertDelayMs.
    QList<FakeBackend::Reply> insertReplies; // by insertion, else OK

    // The responders capture this, so a Shop has to stay where it was built: a copy or a move
    // would leave them pointing at the old object. Tests that need another answer replace a single
    // reply or responder afterwards.
    Shop()
    {
        clock.start();
        QVERIFY(backend.listenTrusted());
        // The values are chosen to differ from what the workspace should show: the lower-case fs
        // is expected back as FS, and 1500 tables as 999.
        backend.setMobReply(QStringLiteral("POS.Config"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Tipo_Documento", "fs"},
                                                                   {"Mesas", "0"},
                                                                   {"POS_Mesas", "1500"},
                                                                   {"Data_Acesso", "2024-03-01 10:15:00"}}})));
        backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(FakeBackend::mobResult(_families)));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(FakeBackend::mobRows({})));
        // One request name serves two reads. A query that starts with a hyphen asks for a table's
        // header, so "-5" is table 5; any other query asks for the lines of a ticket.
        backend.setMobResponder(QStringLiteral("POS.Get"), [this](const FakeBackend::Request &request) {
            const QString query = request.elementText(QStringLiteral("Query"));
            if (query.startsWith(u'-')) {
                // Only table 5 has a ticket number here. The other tables answer with an empty
                // one, which is why tests that need a ticket on table 0 install their own
                // responder.
                return FakeBackend::ok(FakeBackend::mobRows({{{"Mesa", query.mid(1)},
                                                              {"Talao", query == u"-5" ? "41" : ""},
                                                              {"Tipo_Documento", "FS"},
                                                              {"Data_Talao", "2024-03-01 10:15:00"}}}));
            }
            return FakeBackend::ok(FakeBackend::mobRows(_lines()));
        });
        backend.setMobReply(QStringLiteral("POS.Lines"), FakeBackend::ok(FakeBackend::mobRows({})));
        backend.setMobResponder(QStringLiteral("POS.Insert"), [this](const FakeBackend::Request &request) {
            const auto text = [&](const char *name) { return request.elementText(QString::fromLatin1(name)); };
            inserted.append(
                QStringList{text("Command"), text("Reference"), text("Quantity"), text("Price"), text("Discount")}.join(
                    u':'));
            arrivals.append(clock.elapsed());
            // The line has already been appended, so the count is at least 1 and the index is its
            // position. With three scripted replies, the second insertion finds 3 >= 2 and takes
            // reply 1; a fourth finds 3 >= 4 false and gets OK.
            FakeBackend::Reply reply = insertReplies.size() >= inserted.size()
                ? insertReplies[inserted.size() - 1]
                : FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}}}));
            // Set last so that scripted replies are held back too; the order test relies on this
            // gap between arrivals.
            reply.delayMs = insertDelayMs;
            return reply;
        });
    }

    // Rebuilds the ticket from the log on each read. Lines are numbered from 1 without gaps, and
    // each is worth 1,50 (1,22 plus 0,28 tax) whatever its quantity or price, so a total is simply
    // the number of lines times 150 cents.
    RowList _lines() const
    {
        RowList rows;
        int number = 0;
        for (const QString &line : inserted) {
            const QStringList parts = line.split(u':');
            if (parts[0] != u"I")
                continue;
            rows.append({{"Numero_Linha", QString::number(++number)},
                         {"Referencia", parts[1]},
                         {"Descricao", parts[1]},
                         {"Quantidade", parts[2]},
                         {"Valor_Linha_Total", "1,50"},
                         {"Valor_Linha", "1,22"},
                         {"Valor_Imposto", "0,28"}});
        }
        return rows;
    }

    // Counts header reads only: table "5" matches the query "-5", while the read of the ticket's
    // lines has no hyphen and is left out. Each refresh of a ticket is therefore counted once.
    int tableReads(const QString &table) const
    {
        int reads = 0;
        for (const auto &request : backend.mobRequests(QStringLiteral("POS.Get")))
            reads += request.elementText(QStringLiteral("Query")) == u'-' + table;
        return reads;
    }

    GlobalData session() const { return PosOperationTest::session(backend); }
};

// The code doubles as the description and is passed on untouched, so a blank code reaches the
// workspace as blank.
ClassicArticle _article(const QString &code)
{
    return {.code = code, .description = code};
}

// Waits until the queue has sent everything and its read-back has ended.
bool _settle(ClassicWorkspace &workspace)
{
    return ClassicWorkspaceTest::settle(workspace);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake, which then runs once per row. The preference store, the locale and the loaded
// translations are shared by the whole process, so a test that changes them has to put them back
// for the ones that follow.
class TestClassicWorkspace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Settings are kept in memory, so the results do not depend on the preferences of the
        // machine and saving does not alter them.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        // Tasks started with TaskStarter are not awaited, so an exception that leaves one has no
        // caller to reach; this handler turns it into a test failure.
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    void startsOnTableZeroWithTheLayout()
    {
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.status(), std::nullopt);
        QCOMPARE(workspace.activeMesa(), QStringLiteral("0"));
        QCOMPARE(workspace.companyDocumentType(), QStringLiteral("FS"));
        QCOMPARE(workspace.tableCount(), 999);
        QCOMPARE(workspace.accessDate(), QDateTime(QDate(2024, 3, 1), QTime(10, 15)));
        QCOMPARE(workspace.categories().size(), 2);
        // Start-up has already selected the first family, 10, with its two articles; no call to
        // category was needed for that.
        QCOMPARE(workspace.articles().size(), 2);
        workspace.category(QStringLiteral("20"));
        QCOMPARE(workspace.articles().front().code, QStringLiteral("BEB1"));
        // Neither the start nor the change of family may read the table more than this once.
        QCOMPARE(shop.tableReads(QStringLiteral("0")), 1);
        QVERIFY(!workspace.busy());
    }

    // The language saved in the settings while the sales screen is open is
    // the screen's from then on, not the one applied at start.
    void followsTheLanguageSavedWhileOpen()
    {
        Shop shop;
        AppConfig settings;
        settings.speechLocale = QStringLiteral("pt-PT");
        // Saved before the workspace exists, so that it starts in Portuguese and the later switch
        // to English is a real change.
        QVERIFY(TestSupport::run(ConfigService().save(settings)).ok());
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.text().ui(QStringLiteral("entities")), QStringLiteral("Entidades"));
        // Attached after the start, so only signals caused by the language switch are counted.
        QSignalSpy changes(&workspace, &ClassicWorkspace::changed);

        // Nothing is called on the workspace itself: it has to hear of the change from the
        // controller, both for its texts and for the changed signal that makes the screen redraw.
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        QCOMPARE(workspace.text().ui(QStringLiteral("entities")), QStringLiteral("Entities"));
        QVERIFY(!changes.isEmpty());

        // Both are process-wide; without this the next tests would run in English and with the
        // saved settings.
        PosLocaleController::followDevice();
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    }

    void startWithoutDocumentTypeStops()
    {
        Shop shop;
        // Replaces the whole configuration row, so the document type is absent rather than empty.
        shop.backend.setMobReply(QStringLiteral("POS.Config"),
                                 FakeBackend::ok(FakeBackend::mobRows({{{"Mesas", "4"}}})));
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        QSignalSpy notices(&workspace, &ClassicWorkspace::notice);
        // The task itself ends normally. The failure is reported through the status and a single
        // notice, so checking ok() alone would not show it.
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.status().value_or(QString()),
                 workspace.text().message(QStringLiteral("Empresa.Tipo_Documento não está configurado.")));
        QCOMPARE(notices.size(), 1);
        // The start stops at the configuration: the layout is not even asked for, and the busy
        // flag is released all the same.
        QVERIFY(shop.backend.mobRequests(QStringLiteral("POS.XML")).isEmpty());
        QVERIFY(!workspace.busy());
    }

    // Thirty taps in one go: each reaches the server in tap order, one at a
    // time, and the ticket is read back once, after the last.
    void thirtyQuickTapsGoOneAtATimeInOrder()
    {
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<ScriptedPages>();
        pages->table = QStringLiteral("5");
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(TestSupport::run(workspace.choosePosition()).ok());
        QCOMPARE(workspace.talao(), QStringLiteral("41"));
        // Start-up and the choice of table have already read table 5 by now; the later count is
        // measured from here.
        const int readsBefore = shop.tableReads(QStringLiteral("5"));

        ClassicKeypad keypad;
        QStringList expected;
        for (int i = 0; i < 30; ++i) {
            const QString code = QStringLiteral("A%1").arg(i);
            QString line = QStringLiteral("I:%1:1:0:0").arg(code);
            // Quantity is the field that takes keys before any select, so the 2 goes there. The
            // expected line is I:A7:2:3.00:10.5: the price is sent with two decimals, and the
            // discount typed with a comma goes out with a point.
            if (i == 7) { // quantity, price and discount from the keypad
                for (const char *key : {"2"})
                    keypad.press(QString::fromLatin1(key));
                keypad.select(ClassicField::value);
                keypad.press(QStringLiteral("3"));
                keypad.select(ClassicField::discount);
                for (const char *key : {"1", "0", ",", "5"})
                    keypad.press(QString::fromLatin1(key));
                line = QStringLiteral("I:%1:2:3.00:10.5").arg(code);
            }
            if (i == 12) { // "Eliminar" applies to the next tap only
                QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Eliminar"), &keypad, {})).ok());
                QCOMPARE(workspace.lineMode(), QStringLiteral("E"));
                line = QStringLiteral("E:%1:1:0:0").arg(code);
            }
            // Each tap takes the keypad's values with it and empties the fields. That is why A8,
            // tapped right after the 2, 3 and 10,5 of A7, is expected as 1:0:0.
            QVERIFY(workspace.insert(_article(code), &keypad, {}));
            expected.append(line);
        }
        // Acknowledged without a round trip: all thirty are queued.
        QCOMPARE(workspace.pendingInsertions(), 30);
        QCOMPARE(keypad.value(ClassicField::quantity), QString());
        QCOMPARE(workspace.lineMode(), QStringLiteral("I"));

        QVERIFY(_settle(workspace));
        QCOMPARE(shop.inserted, expected);
        // The server holds each answer for 20 ms. If line i left only after the answer to line i -
        // 1, its arrival is at least that much later; two lines sent together would arrive closer
        // than that.
        for (qsizetype i = 1; i < shop.arrivals.size(); ++i)
            QVERIFY2(shop.arrivals[i] >= shop.arrivals[i - 1] + shop.insertDelayMs,
                     "an insertion left before the previous one was answered");
        QCOMPARE(shop.tableReads(QStringLiteral("5")), readsBefore + 1);
        // Thirty taps less the one sent with E, which adds no line, leave 29. At 150 cents each
        // the total is 4350, and the quantity 2 at 3.00 of A7 does not count because the shop
        // prices all lines alike.
        QCOMPARE(workspace.ticketPanel().lines.size(), 29);
        QCOMPARE(workspace.totalCents(), std::optional<qint64>(29 * 150));
        QCOMPARE(workspace.status(), std::nullopt);
        // Nothing more is read afterwards.
        QTest::qWait(600);
        QCOMPARE(shop.tableReads(QStringLiteral("5")), readsBefore + 1);
    }

    // The user reads why a line did not go, in the interface language: a
    // line sent without an answer must not simply be tapped again.
    void failedInsertionIsSaidAndTheNextStillGoes_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("said");
        // The server did answer here, and said no. That differs from a lost or unreadable answer,
        // after which the line may or may not be on the ticket, and the messages have to keep the
        // two apart.
        const FakeBackend::Reply refused = FakeBackend::ok(
            FakeBackend::envelope(QStringLiteral("<MobResponse><Status>ERROR</Status></MobResponse>")));
        // The server's own text, Erro interno, is not what the user gets: the expected notice is
        // the general sentence.
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro interno")))
                               << "pt-PT"
                               << "O Vuda_Dur devolveu um erro.";
        QTest::newRow("no reply") << FakeBackend::drop() << "pt-PT"
                                  << "Sem confirmação do Vuda_Dur. Atualize o talão antes de repetir.";
        QTest::newRow("refused") << refused << "pt-PT"
                                 << "O Vuda_Dur recusou a operação.";
        // The reply counts as a success for the transport, but its body is a web page. It must not
        // be taken as a confirmation, so the user is told to refresh the ticket first.
        QTest::newRow("web page") << FakeBackend::ok("<html><body>Em manutenção</body></html>") << "pt-PT"
                                  << "A resposta do Vuda_Dur não é legível e não confirma a operação. "
                                     "Atualize o talão antes de repetir.";
        // The same replies as above with the interface in English, which shows that the notice is
        // translated and not passed on in Portuguese.
        QTest::newRow("no reply, in English")
            << FakeBackend::drop() << "en"
            << "No confirmation from Vuda_Dur. Refresh the ticket before trying again.";
        QTest::newRow("refused, in English") << refused << "en"
                                             << "Vuda_Dur refused the operation.";
    }

    void failedInsertionIsSaidAndTheNextStillGoes()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, language);
        QFETCH(QString, said);
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        QVERIFY(TestSupport::run(PosTranslationAssets::load()).ok());
        PosLocaleController::useConfiguredCode(language);
        // A failing check returns from the function at once; the guard still unloads the texts and
        // restores the locale, so the next row starts from the same state.
        const auto unload = qScopeGuard([] {
            BvTranslations::clear();
            PosTranslationAssets::clear();
            PosLocaleController::followDevice();
        });
        Shop shop;
        const FakeBackend::Reply okReply = FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}}}));
        // Replies are matched by arrival: A is accepted, B gets the case under test and C is
        // accepted.
        shop.insertReplies = {okReply, reply, okReply};
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        const int readsBefore = shop.tableReads(QStringLiteral("0"));
        QSignalSpy notices(&workspace, &ClassicWorkspace::notice);
        ClassicKeypad keypad;
        for (const char *code : {"A", "B", "C"})
            QVERIFY(workspace.insert(_article(QString::fromLatin1(code)), &keypad, {}));
        QVERIFY(_settle(workspace));
        // B appears exactly once, so a failed line is not sent again by itself, and C follows
        // although B failed.
        QCOMPARE(shop.inserted, (QStringList{"I:A:1:0:0", "I:B:1:0:0", "I:C:1:0:0"}));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front().front().toString(), said);
        // The message about B is still there after C succeeded and the ticket was read back;
        // neither may wipe it before the user has read it.
        QCOMPARE(workspace.status(), std::optional<QString>(said));
        QCOMPARE(shop.tableReads(QStringLiteral("0")), readsBefore + 1);
    }

    // A close waits for the queue; a tap meanwhile, or while the payment
    // step is open, is refused with a notice and never reaches the server.
    void tapsDuringACloseAreRefused()
    {
        Shop shop;
        // Two lines at 150 ms each keep the queue occupied while the test looks at the state in
        // the middle of the close.
        shop.insertDelayMs = 150;
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ScriptedPages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        ClassicKeypad keypad;
        QVERIFY(workspace.insert(_article(QStringLiteral("A")), &keypad, {}));
        QVERIFY(workspace.insert(_article(QStringLiteral("B")), &keypad, {}));

        QSignalSpy notices(&workspace, &ClassicWorkspace::notice);
        bool closed = false;
        // Started without waiting for it, so the test can tap while the close is still going on.
        // The state checked next is already set when start returns, before any reply has come in.
        TaskStarter::start(&workspace, workspace.action(QStringLiteral("Fechar"), &keypad, {}),
                           [&closed] { closed = true; });
        QVERIFY(workspace.closeRunning());
        QVERIFY(workspace.busy());
        QCOMPARE(workspace.status(), std::optional<QString>(QStringLiteral("A terminar pedidos pendentes...")));
        QVERIFY(!workspace.insert(_article(QStringLiteral("LATE")), &keypad, {}));
        QCOMPARE(notices.size(), 1);
        // The refusal takes the place of the message about pending requests, so the user sees why
        // the tap did nothing.
        QCOMPARE(workspace.status(), std::optional<QString>(FervText::tr(ClassicWorkspace::closeRefusalText())));
        QTRY_VERIFY_WITH_TIMEOUT(closed, TestSupport::waitLimitMs);
        QCOMPARE(shop.inserted, (QStringList{"I:A:1:0:0", "I:B:1:0:0"}));
        QVERIFY(!workspace.closeRunning());
        QVERIFY(!workspace.busy());

        // The payment step: the close runs without being busy.
        {
            // The close lasts as long as this object: leaving the block destroys it and ends the
            // close, which is why the block has its own braces.
            const ClassicWorkspace::CloseScope scope = workspace.beginClose();
            QVERIFY(!workspace.busy());
            // Refused although the workspace is not busy: the refusal depends on the running close
            // and not on the busy flag alone.
            QVERIFY(!workspace.insert(_article(QStringLiteral("LATE2")), &keypad, {}));
            QCOMPARE(notices.size(), 2);
        }
        // The refusal no longer applies once the close is over, so it goes with it and the next
        // tap is accepted.
        QCOMPARE(workspace.status(), std::nullopt);
        QVERIFY(workspace.insert(_article(QStringLiteral("NEXT")), &keypad, {}));
        QVERIFY(_settle(workspace));
        QCOMPARE(shop.inserted.last(), QStringLiteral("I:NEXT:1:0:0"));
        // One search covers both refused taps, as LATE is also the beginning of LATE2.
        QVERIFY(!shop.inserted.join(u' ').contains(QStringLiteral("LATE")));
    }

    void refusedTapsSayWhy_data()
    {
        // Each row gives the terminal, the article code, the keys for the quantity and the typed
        // position. An empty quantity means that no key is pressed, so it cannot be the cause of
        // the refusal.
        QTest::addColumn<PosTerminal>("terminal");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("reason");
        QTest::newRow("card terminal without a card") << PosTerminal::balcao << "A"
                                                      << ""
                                                      << "12a" << ClassicWorkspace::noTableText();
        QTest::newRow("card number of seven digits") << PosTerminal::varejo << "A"
                                                     << ""
                                                     << "1234567" << ClassicWorkspace::noTableText();
        QTest::newRow("quantity with decimals") << PosTerminal::mesaZero << "A"
                                                << "2,5"
                                                << "" << ClassicWorkspace::wholeQuantityText();
        QTest::newRow("quantity 0") << PosTerminal::mesaZero << "A"
                                    << "0"
                                    << "" << ClassicWorkspace::wholeQuantityText();
        // This is a whole number, so it passes the check of the two rows above and is stopped by
        // the till's range, with a different message.
        QTest::newRow("quantity above a till's") << PosTerminal::mesaZero << "A"
                                                 << "999999999"
                                                 << "" << PosTicketService::quantityRangeText();
        QTest::newRow("article without reference") << PosTerminal::mesaZero << " "
                                                   << ""
                                                   << "" << ClassicWorkspace::noReferenceText();
    }

    void refusedTapsSayWhy()
    {
        QFETCH(PosTerminal, terminal);
        QFETCH(QString, code);
        QFETCH(QString, quantity);
        QFETCH(QString, position);
        QFETCH(QString, reason);
        Shop shop;
        ClassicWorkspace workspace(shop.session(), terminal);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        ClassicKeypad keypad;
        // Typed one key at a time, as the user would, so the comma in 2,5 goes through the
        // keypad's own handling.
        for (const QChar key : quantity)
            keypad.press(QString(key));
        QVERIFY(!workspace.insert(_article(code), &keypad, position));
        QCOMPARE(workspace.status(), std::optional<QString>(FervText::tr(reason)));
        QCOMPARE(workspace.pendingInsertions(), 0);
        QCOMPARE(keypad.value(ClassicField::quantity), quantity); // the keypad keeps its fields
        // Gives a line that was queued by mistake the time to reach the shop before the log is
        // checked.
        QTest::qWait(50);
        QVERIFY(shop.inserted.isEmpty());
    }

    void cardTakenFromTheTypedPosition()
    {
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::balcao);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.activeMesa(), QString());
        ClassicKeypad keypad;
        // The card terminal starts without a table, and the tap itself supplies it. The spaces are
        // dropped, so the active card becomes 123.
        QVERIFY(workspace.insert(_article(QStringLiteral("A")), &keypad, QStringLiteral(" 123 ")));
        QCOMPARE(workspace.activeMesa(), QStringLiteral("123"));
        QVERIFY(_settle(workspace));
        const auto requests = shop.backend.mobRequests(QStringLiteral("POS.Insert"));
        QCOMPARE(requests.size(), 1);
        // The typed card travels in Table; Position is -1 here and does not carry it.
        QCOMPARE(requests.front().elementText(QStringLiteral("Position")), QStringLiteral("-1"));
        QCOMPARE(requests.front().elementText(QStringLiteral("Version")), QStringLiteral("2.0"));
        QCOMPARE(requests.front().elementText(QStringLiteral("Table")), QStringLiteral("123"));
    }

    void functionKeysWhileBusySayWhy()
    {
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        // Set only after the start, so the start is not slowed down. The delay keeps the ticket
        // read going, and the workspace busy, while the keys are tried.
        shop.backend.setMobReply(QStringLiteral("POS.Lines"),
                                 FakeBackend::Reply{.body = FakeBackend::mobRows({}), .delayMs = 300});
        ClassicKeypad keypad;
        bool read = false;
        TaskStarter::start(&workspace, workspace.run([&workspace] { return workspace.readTicket(); }),
                           [&read](bool) { read = true; });
        QVERIFY(workspace.busy());
        // The refused action ends normally; only the status tells that nothing was done.
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Artigos"), &keypad, {})).ok());
        QCOMPARE(workspace.status(), std::optional<QString>(FervText::tr(ClassicWorkspace::busyRefusalText())));
        // The digit is dropped, not kept for later: the quantity stays empty.
        workspace.pressKey(&keypad, QStringLiteral("1"));
        QCOMPARE(keypad.value(ClassicField::quantity), QString());
        // An article tap is still queued while busy.
        QVERIFY(workspace.insert(_article(QStringLiteral("A")), &keypad, {}));
        QTRY_VERIFY_WITH_TIMEOUT(read, TestSupport::waitLimitMs);
        QCOMPARE(workspace.status(), std::nullopt);
        // The first comma is accepted and the second refused with a reason; the next key that is
        // accepted clears that reason again.
        workspace.pressKey(&keypad, QStringLiteral(","));
        workspace.pressKey(&keypad, QStringLiteral(","));
        QCOMPARE(workspace.status(),
                 std::optional<QString>(FervText::tr(ClassicKeypad::refusalText(ClassicKeypad::Refusal::secondComma))));
        workspace.pressKey(&keypad, QStringLiteral("5"));
        QCOMPARE(workspace.status(), std::nullopt);
        // The tap made while busy is still to be sent or read back; let it end before the
        // workspace and the shop go out of scope.
        QVERIFY(_settle(workspace));
    }

    // Operations and the wait for queued taps hold one busy flag: neither
    // starts while the other runs, and the wait never clears the flag under
    // an operation still running.
    void operationsAndTheDrainShareOneBusyFlag()
    {
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        ClassicKeypad keypad;

        // A queued line gives the drain something to wait for; it holds the busy flag until the
        // answer arrives.
        QVERIFY(workspace.insert(_article(QStringLiteral("A")), &keypad, {}));
        // Unset means that the wait has not ended, which a plain bool could not tell from a wait
        // that ended with false.
        std::optional<bool> drained;
        TaskStarter::start(&workspace, workspace.drainForClose(), [&drained](bool complete) { drained = complete; });
        QVERIFY(workspace.busy());
        bool ran = false;
        // While the drain holds the flag, run gives back false and does not call the function at
        // all, so ran stays false.
        const auto refused = TestSupport::run(workspace.run([&ran]() -> QCoro::Task<> {
            ran = true;
            co_return;
        }));
        QVERIFY(refused.ok());
        QCOMPARE(*refused.value, false);
        QVERIFY(!ran);
        QTRY_VERIFY_WITH_TIMEOUT(drained.has_value(), TestSupport::waitLimitMs);
        QVERIFY(*drained);
        QVERIFY(!workspace.busy());

        shop.backend.setMobReply(QStringLiteral("POS.Lines"),
                                 FakeBackend::Reply{.body = FakeBackend::mobRows({}), .delayMs = 300});
        bool read = false;
        TaskStarter::start(&workspace, workspace.run([&workspace] { return workspace.readTicket(); }),
                           [&read](bool) { read = true; });
        QVERIFY(workspace.insert(_article(QStringLiteral("B")), &keypad, {}));
        // The other way round: with the read in progress the drain gives back false at once
        // instead of waiting, and the caller must not go on with the close.
        const auto drain = TestSupport::run(workspace.drainForClose());
        QVERIFY(drain.ok());
        QCOMPARE(*drain.value, false);
        // The flag still belongs to the read; a drain that released it on its way out would let
        // another operation start beside it.
        QVERIFY(workspace.busy());
        QTRY_VERIFY_WITH_TIMEOUT(read, TestSupport::waitLimitMs);
        QVERIFY(!workspace.busy());
        QVERIFY(_settle(workspace));
        // B was queued during the read and still went out: the refused drain neither dropped nor
        // repeated it.
        QCOMPARE(shop.inserted, (QStringList{"I:A:1:0:0", "I:B:1:0:0"}));
    }

    void entryOnlyTerminalsIgnoreTheirMissingKeys()
    {
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante2);
        auto pages = std::make_shared<ScriptedPages>();
        workspace.setPages(pages);
        // The workspace is deliberately not started, so any request found afterwards could only
        // come from these keys. Quick stands beside the real labels and is ignored in the same
        // way.
        for (const char *label : {"Copiar", "Histórico", "Relatórios", "Entidades", "Quick"})
            QVERIFY(TestSupport::run(workspace.action(QString::fromUtf8(label), nullptr, {})).ok());
        QVERIFY(pages->informed.isEmpty());
        QCOMPARE(workspace.status(), std::nullopt);
        QVERIFY(shop.backend.requests().isEmpty());
    }

    void deleteAllOnAnEmptyTableAsksNothing()
    {
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ScriptedPages>();
        pages->confirmAnswer = false;
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Elim. tudo"), nullptr, {})).ok());
        // The removal of all lines travels as an insertion request too, with a command beginning
        // with R, so an empty list shows that no removal was sent.
        QVERIFY(shop.backend.mobRequests(QStringLiteral("POS.Insert")).isEmpty());
    }

    // Removing every line: a refusal is said as such; a removal the server
    // may have made (no reply, an error page) has the ticket read again
    // before the user is told to check it.
    void deleteAllOutcomes_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reads"); // of the table, after the removal
        FakeBackend::Reply page = FakeBackend::status(
            502, "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>");
        page.contentType = "text/html";
        // A refusal is a definite answer: the lines are still there, so no further read of the
        // table is expected.
        QTest::newRow("refused") << FakeBackend::ok(
            FakeBackend::envelope(QStringLiteral("<MobResponse><Status>ERROR</Status></MobResponse>")))
                                 << ClassicPosRepository::writeRefusedMessage() << 0;
        // Without an answer the removal may have been carried out, so one read brings the ticket
        // up to date before the message asks the user to check it.
        QTest::newRow("no reply") << FakeBackend::drop() << ClassicPosRepository::unconfirmedMessage() << 1;
        QTest::newRow("error page") << page << ClassicPosRepository::unreadableConfirmationMessage() << 1;
    }
    void deleteAllOutcomes()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, message);
        QFETCH(int, reads);
        Shop shop;
        // The first reply serves the tap that puts a line on the ticket, the second the removal.
        shop.insertReplies = {FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}}})), reply};
        // Table 0 holds ticket 41 with the lines inserted.
        shop.backend.setMobResponder(QStringLiteral("POS.Get"), [&shop](const FakeBackend::Request &request) {
            if (request.elementText(QStringLiteral("Query")).startsWith(u'-'))
                return FakeBackend::ok(
                    FakeBackend::mobRows({{{"Mesa", "0"}, {"Talao", "41"}, {"Tipo_Documento", "FS"}}}));
            return FakeBackend::ok(FakeBackend::mobRows(shop._lines()));
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ScriptedPages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        ClassicKeypad keypad;
        QVERIFY(workspace.insert(_article(QStringLiteral("A")), &keypad, {}));
        QVERIFY(_settle(workspace));
        // Taken after the queue has settled, so the read that follows the tap is not counted as
        // one caused by the removal.
        const int readsBefore = shop.tableReads(QStringLiteral("0"));
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Elim. tudo"), nullptr, {})).ok());
        QCOMPARE(shop.inserted.size(), 2);
        QVERIFY(shop.inserted.last().startsWith(u'R'));
        QCOMPARE(workspace.status(), std::optional<QString>(workspace.text().message(message)));
        // For the refused row this is the baseline itself; for the other two it is one more.
        QCOMPARE(shop.tableReads(QStringLiteral("0")), readsBefore + reads);
        QVERIFY(!workspace.busy());
    }

    // The ticket's customer: cleared when the ticket changes, kept when
    // the ticket names none, taken when it names one.
    void ticketCustomer()
    {
        Shop shop;
        QString ticket = QStringLiteral("40");
        QString entity = QStringLiteral("-1");
        QString name;
        // The locals are captured by reference, so changing ticket, entity or name below alters
        // what the next read returns without installing a new responder.
        shop.backend.setMobResponder(QStringLiteral("POS.Get"), [&](const FakeBackend::Request &request) {
            const QString query = request.elementText(QStringLiteral("Query"));
            if (query.startsWith(u'-'))
                return FakeBackend::ok(FakeBackend::mobRows({{{"Mesa", "0"},
                                                              {"Talao", ticket},
                                                              {"Tipo_Documento", "FS"},
                                                              {"Entidade", entity},
                                                              {"Nome", name}}}));
            // The amounts test the parsing as well: "1 234,50" with its grouping space becomes
            // 123450 cents, and the unreadable "x" counts as 0 instead of making the read fail.
            return FakeBackend::ok(FakeBackend::mobRows(
                {{{"Referencia", "A"}, {"Quantidade", "1"}, {"Valor_Linha_Total", "1 234,50"}, {"Valor_Linha", "x"}}}));
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        // The ticket carries the code -1 and no name; the workspace shows this as code 0, the
        // final consumer.
        QCOMPARE(workspace.entity()->entityCode, QStringLiteral("0"));
        QCOMPARE(workspace.entity()->name, QStringLiteral("Consumidor final"));
        QCOMPARE(workspace.totalCents(), std::optional<qint64>(123450));
        QCOMPARE(workspace.subtotalCents(), std::optional<qint64>(0));
        QVERIFY(workspace.waitingSince().has_value());

        entity = QStringLiteral("456");
        name = QStringLiteral("Maria");
        // The value is whether the operation was run, so this also fails if the workspace was
        // still busy and skipped the read.
        QVERIFY(TestSupport::run(workspace.run([&workspace] { return workspace.readTicket(); })).value.value());
        QCOMPARE(workspace.entity()->entityCode, QStringLiteral("456"));
        QCOMPARE(workspace.entityNameLabel(), QStringLiteral("Maria"));

        // The same customer stays while the ticket names none...
        entity = QStringLiteral("99999990");
        name.clear();
        QVERIFY(TestSupport::run(workspace.run([&workspace] { return workspace.readTicket(); })).value.value());
        // Still 456: on the same ticket, 99999990 without a name does not replace the customer
        // already known.
        QCOMPARE(workspace.entity()->entityCode, QStringLiteral("456"));
        // ...but not onto another ticket.
        ticket = QStringLiteral("41");
        entity.clear();
        QVERIFY(TestSupport::run(workspace.run([&workspace] { return workspace.readTicket(); })).value.value());
        QCOMPARE(workspace.talao(), QStringLiteral("41"));
        // The ticket number went from 40 to 41 and the new ticket names nobody, so the customer of
        // the old one must not be carried over.
        QCOMPARE(workspace.entity(), std::nullopt);
    }

    void snapshotIgnoresLineOrder()
    {
        Shop shop;
        bool reversed = false;
        shop.backend.setMobResponder(QStringLiteral("POS.Get"), [&](const FakeBackend::Request &request) {
            if (request.elementText(QStringLiteral("Query")).startsWith(u'-'))
                return FakeBackend::ok(
                    FakeBackend::mobRows({{{"Mesa", "0"}, {"Talao", "7"}, {"Tipo_Documento", "FS"}}}));
            RowList rows{{{"Numero_Linha", "1"}, {"Referencia", "A"}, {"Quantidade", "1"}, {"Valor_Linha_Total", "5"}},
                         {{"Numero_Linha", "2"}, {"Referencia", "B"}, {"Quantidade", "1"}, {"Valor_Linha_Total", "5"}}};
            // The same two lines with the same numbers, only sent in the opposite order, so a
            // difference in the snapshot could come from nothing but the order.
            if (reversed)
                std::reverse(rows.begin(), rows.end());
            return FakeBackend::ok(FakeBackend::mobRows(rows));
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        const QString before = workspace.ticketSnapshot();
        // The snapshot opens with the table, the ticket and the total, 5 + 5 = 10.0, followed by
        // the lines. Comparing two such texts tells whether the ticket has changed.
        QVERIFY2(before.startsWith(QStringLiteral("[\"0\",\"7\",10.0,[")), qPrintable(before));
        reversed = true;
        QVERIFY(TestSupport::run(workspace.readTicket()).ok());
        QCOMPARE(workspace.ticketSnapshot(), before);
    }
};

// Supplies main and runs the slots. The class with Q_OBJECT is declared in a source file, so its
// generated moc code has to be included here, after the class.
QTEST_MAIN(TestClassicWorkspace)
#include "tst_classic_workspace.moc"
