// The board screen's flows against the fake back end: lookup and load, the
// date check, stale loads, create with its pending identifier, moves and
// column colours and what the board read again says of one whose answer
// was lost, the automatic reload, and the column display rules.
#include "kanban_fixture.h"
#include "screens/kanban/kanban_screen_controller.h"
#include "services/client/brevant_service.h"
#include "task_runner.h"

#include <QCoroSignal>
#include <QTest>
#include <QTimer>

using TestSupport::run;
using namespace KanbanFixture;

// Lets the enum sit in a QTest data column: addColumn<Reread>() and QFETCH pass their cells by
// meta type.
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

// Holds the card dialog open until released.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void released();
};

// Finishes at the next emission of released(). A signal emitted before the wait begins is not
// remembered, and the gate must outlive the returned task.
QCoro::Task<> _waitFor(Gate *gate)
{
    co_await qCoro(gate, &Gate::released);
}

// Keeps the order of the cards, so comparing its result checks their sequence as well as which
// cards are there.
QStringList _ids(const QList<KanbanCard> &cards)
{
    QStringList ids;
    for (const KanbanCard &card : cards)
        ids.append(card.id());
    return ids;
}

} // namespace

// Each test function, and each data row of one, gets its own back end and controller from init(),
// so replies, recorded requests and display settings don't carry over. Most tests call _prepare()
// first and then count requests from there.
class TestKanbanScreenController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    KanbanScreenController *_screen = nullptr;

    // Returns a copy, so a board or card taken from it still shows the state before a later
    // reload. Call it again after a load to see the new columns. It needs loaded boards.
    KanbanBoard _board(const QString &id) const
    {
        for (const KanbanBoard &board : _screen->boards()) {
            if (board.id() == id)
                return board;
        }
        // Ends the whole test program instead of failing one test, and as it does not return, the
        // function needs no value here.
        qFatal("no such board");
    }

    // Brings the screen to the common starting point: the standard board with columns 1, 2 and 3
    // loaded. This sends one Kanban.Query, which later counts must include or clear away first.
    void _prepare()
    {
        serveLookup(*_backend);
        // A standing reply: it also answers later reloads until a test replaces it. Replies added
        // with enqueue() are used ahead of it.
        _backend->setReply("Kanban.Query", payload(standardBoard()));
        QVERIFY(run(_screen->prepare()).ok());
        QCOMPARE(_screen->boards().size(), 3);
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // The back end has to be listening by now, because the service is given its address on
        // creation.
        _screen = new KanbanScreenController(BrevantService::create({.api = _backend->url().toString()}), session);
    }
    void cleanup()
    {
        // The controller goes before the back end it talks to. The pointer may be null here, which
        // delete accepts, after a test that deleted the screen itself.
        delete _screen;
        delete _backend;
    }

    void prepareLoadsTheFirstTemplate()
    {
        _prepare();
        const auto sent = _backend->requestsFor("Kanban.Query");
        QCOMPARE(sent.size(), 1);
        const Row fields = sent.first().children("xml");
        QStringList names = fields.keys();
        // Compares from Cards onwards, so this fixes the order of these six fields and that
        // nothing follows them, while fields sent ahead of Cards are left open.
        QCOMPARE(names.mid(names.indexOf("Cards")), QStringList({"Cards", "User", "Begin", "End", "Open", "Agenda"}));
        QCOMPARE(fields.value(u"Cards"), QStringLiteral("T1"));
        QCOMPARE(fields.value(u"User"), QStringLiteral("ana"));
        QCOMPARE(fields.value(u"Open"), QStringLiteral("0"));
        QCOMPARE(fields.value(u"Agenda"), QStringLiteral("0"));
        QVERIFY(!_screen->loading());
        QCOMPARE(_screen->options().size(), 1);
    }

    void noTemplateSendsNoQuery()
    {
        serveLookup(*_backend, false);
        // Having no template is a normal outcome: the task succeeds, and noBoards() tells the
        // state apart.
        QVERIFY(run(_screen->prepare()).ok());
        QVERIFY(_screen->noBoards());
        QVERIFY(_backend->requestsFor("Kanban.Query").isEmpty());
    }

    void badDateRange_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::newRow("reversed") << "2026-05-10" << "2026-05-01";
        QTest::newRow("not a date") << "ontem" << "2026-05-01";
        // Has the shape of a date but names no day in the calendar, so checking the pattern alone
        // would let it through.
        QTest::newRow("impossible day") << "2026-02-30" << "2026-05-01";
    }
    void badDateRange()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        _prepare();
        // Drops the query sent by _prepare(), so that the empty list below speaks for this load
        // alone.
        _backend->clearRequests();
        _screen->setBeginDate(begin);
        _screen->setEndDate(end);
        // A refused range does not fail the task. It is reported through errorText(), and nothing
        // is sent.
        QVERIFY(run(_screen->load()).ok());
        QCOMPARE(_screen->errorText(), std::optional<QString>("Verifique o intervalo de datas."));
        QVERIFY(_backend->requestsFor("Kanban.Query").isEmpty());
        QCOMPARE(_screen->boards().size(), 3); // the last good columns stay
        // A date-time counts as a date.
        _screen->setBeginDate("2026-05-01T08:00:00");
        // Both ends fall on the same day, which is a valid range, and the successful load also
        // clears the error left by the refused one.
        _screen->setEndDate("2026-05-01T18:30:00");
        QVERIFY(run(_screen->load()).ok());
        QVERIFY(!_screen->errorText());
    }

    void laterLoadWins_data()
    {
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("secondDelay");
        // Delays are in milliseconds. In this row the outdated reply arrives after the new one and
        // must not replace it; in the next row it arrives first and must not remain.
        QTest::newRow("first replies last") << 400 << 0;
        QTest::newRow("first replies first") << 0 << 400;
    }
    void laterLoadWins()
    {
        QFETCH(int, firstDelay);
        QFETCH(int, secondDelay);
        _prepare();
        _backend->enqueue("Kanban.Query", payload("[{id: 'old'}]", firstDelay));
        _backend->enqueue("Kanban.Query", payload("[{id: 'new'}]", secondDelay));
        // A QCoro task starts running when it is called, so both loads are under way before either
        // is awaited. Awaiting the first before calling the second would remove the overlap under
        // test.
        auto first = _screen->load();
        auto second = _screen->load();
        QVERIFY(run(std::move(first)).ok());
        QVERIFY(run(std::move(second)).ok());
        // One query from _prepare() and one from each load: the overtaken load still sends its
        // request and ends without an error, but its boards are not kept.
        QCOMPARE(_backend->requestsFor("Kanban.Query").size(), 3);
        QCOMPARE(_screen->boards().size(), 1);
        QCOMPARE(_screen->boards().first().id(), QStringLiteral("new"));
        QVERIFY(!_screen->loading());
    }

    void createReusesThePendingIdentifier()
    {
        _prepare();
        QList<KanbanCard> opened;
        // The outer lambda is no coroutine: it records the card at once and returns the task of a
        // captureless one. A coroutine lambda's captures live in the lambda object, not in the
        // coroutine frame, so the reference is kept out of the coroutine.
        _screen->setCardOpener([&opened](KanbanCard card) -> QCoro::Task<> {
            opened.append(card);
            return []() -> QCoro::Task<> { co_return; }();
        });
        // Used for the first attempt only; the confirmed reply queued further down answers the
        // second. The SqlException prefix must not reach the text shown to the user.
        _backend->enqueue("Kanban.Create", FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe.")));
        QVERIFY(run(_screen->create()).ok());
        QVERIFY(_screen->pendingCardId().has_value());
        QCOMPARE(*_screen->errorText(),
                 "A referência não existe.\nA próxima tentativa usa o mesmo identificador para não duplicar o cartão.");
        QVERIFY(opened.isEmpty());
        const QString pending = *_screen->pendingCardId();

        _backend->enqueue("Kanban.Create", confirmed());
        // Counted after the failed attempt, so that the check at the end measures just what the
        // second create adds.
        const qsizetype queries = _backend->requestsFor("Kanban.Query").size();
        QVERIFY(run(_screen->create()).ok());
        const auto creates = _backend->requestsFor("Kanban.Create");
        QCOMPARE(creates.size(), 2);
        QCOMPARE(creates.at(0).elementText("Query"), pending);
        // Both attempts carry one identifier, so a card stored by a first attempt that seemed to
        // fail is not created twice.
        QCOMPARE(creates.at(1).elementText("Query"), pending);
        QCOMPARE(creates.at(1).children("xml").value(u"Cards"), QStringLiteral("T1"));
        QVERIFY(!_screen->pendingCardId());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().id(), pending);
        QCOMPARE(opened.first().label(), QStringLiteral("Novo cartão"));
        // The new card is handed to the dialog without a column.
        QCOMPARE(opened.first().boardId, QString());
        // Closing the dialog reloads.
        QCOMPARE(_backend->requestsFor("Kanban.Query").size(), queries + 1);
    }

    void moves()
    {
        _prepare();
        // Taken before the moves as a copy, so it still names column 1 as its place in each of the
        // three calls below.
        const KanbanCard montra = _board("1").cards().first();
        _backend->clearRequests();

        QVERIFY(run(_screen->move(montra, _board("1"))).ok());
        QVERIFY(_backend->requests().isEmpty()); // its own column

        _backend->setReply("Kanban.Move", FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe.")));
        QVERIFY(run(_screen->move(montra, _board("2"))).ok());
        QCOMPARE(_screen->errorText(), std::optional<QString>("A referência não existe."));
        // A fault is a definite answer, unlike a lost one, so the board is not read again.
        QVERIFY(_backend->requestsFor("Kanban.Query").isEmpty());
        QVERIFY(!_screen->busy());

        _backend->setReply("Kanban.Move", confirmed());
        QVERIFY(run(_screen->move(montra, _board("2"))).ok());
        // Holds the refused move as well as the confirmed one, hence last() below.
        const auto sent = _backend->requestsFor("Kanban.Move");
        QCOMPARE(sent.last().elementText("Query"), QStringLiteral("a"));
        QCOMPARE(sent.last().children("xml").value(u"State"), QStringLiteral("2"));
        // Counted since clearRequests(): the move within its own column and the refused move added
        // none, the confirmed move added one.
        QCOMPARE(_backend->requestsFor("Kanban.Query").size(), 1);
        QVERIFY(!_screen->errorText());
    }

    // A board write whose answer is lost or unconfirmed: the board read
    // again says what it shows. A new card is known by its own identifier,
    // a move by the card's column, a colour by the column's; another user's
    // card, move or colour never passes for this one.
    void lostBoardWritesReadTheBoard_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("after"); // the board read again
        QTest::addColumn<Reread>("found");
        // Builds a board of columns 1 and 2 with one slot each. The move rows place card a in
        // either of them, and an empty string leaves a slot unfilled.
        const auto boardWith = [](const QString &first, const QString &second) {
            return u'[' + board("1", {first}, "'2'") + u',' + board("2", {second}, "'1'") + u']';
        };
        // The board is left empty here because the new card's identifier is not known until the
        // create is sent. The responder in the test builds it then.
        QTest::newRow("create, the card there") << "create" << QString() << Reread::shown;
        // Same title but another identifier. The title alone proves nothing, so the outcome is
        // unclear rather than shown.
        QTest::newRow("create, another's card there")
            << "create" << boardWith(card("a", "Montra"), card("x", "Novo cartão")) << Reread::unclear;
        QTest::newRow("move, the card moved") << "move" << boardWith(QString(), card("a", "Montra")) << Reread::shown;
        QTest::newRow("move, the card where it was") << "move" << boardWith(card("a", "Montra"), QString()) << Reread::notShown;
        // Column 2 did gain a card, but it is b. Card a is still in column 1, so the move counts
        // as not shown.
        QTest::newRow("move, another card moved")
            << "move" << boardWith(card("a", "Montra"), card("b", "Caixa")) << Reread::notShown;
        // The picker returns #FF0000 while the board reports ff0000. The comparison has to look
        // past the missing # and the letter case.
        QTest::newRow("colour, painted")
            << "colour" << "[{id: '2', color: 'ff0000'}]" << Reread::shown;
        // Neither the colour asked for nor the lack of one from before: someone else may have
        // painted the column, so no firm answer can be given.
        QTest::newRow("colour, another colour") << "colour" << "[{id: '2', color: '#00FF00'}]" << Reread::unclear;
        QTest::newRow("colour, as it was") << "colour" << "[{id: '2'}]" << Reread::notShown;
    }

    void lostBoardWritesReadTheBoard()
    {
        QFETCH(QString, write);
        QFETCH(QString, after);
        QFETCH(WriteOutcomes::Reread, found);
        _prepare();
        QList<KanbanCard> opened;
        _screen->setCardOpener([&opened](KanbanCard card) -> QCoro::Task<> {
            opened.append(card);
            return []() -> QCoro::Task<> { co_return; }();
        });
        _screen->setColourPicker([](KanbanBoard, QString) {
            return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("#FF0000"); }();
        });
        const QString operation = write == u"create" ? "Kanban.Create" : write == u"move" ? "Kanban.Move" : "Kanban.Column.Color";
        _backend->setReply(operation, FakeBackend::drop());
        // Has to come after _prepare(), which sets its own reply for this operation. It captures
        // the text by value, as it runs later, when the board is read again.
        _backend->setResponder("Kanban.Query", [this, after](const FakeBackend::Request &) {
            // The new card is the one the create sent.
            const auto creates = _backend->requestsFor("Kanban.Create");
            const QString made = creates.isEmpty() ? QString() : creates.first().elementText("Query");
            return payload(after.isEmpty() ? u'[' + board("1", {card(made, "Novo cartão")}, "'2'") + u']' : after);
        });
        const KanbanCard montra = _board("1").cards().first();
        if (write == u"create")
            QVERIFY(run(_screen->create()).ok());
        else if (write == u"move")
            QVERIFY(run(_screen->move(montra, _board("2"))).ok());
        else
            QVERIFY(run(_screen->changeBoardColor(_board("2"))).ok());
        const bool done = found == WriteOutcomes::Reread::shown;
        // The write is sent once: a lost answer leads to reading the board, not to repeating the
        // write.
        QCOMPARE(_backend->requestsFor(operation).size(), 1);
        // Compares the beginning only, since more text may follow the outcome.
        QVERIFY(_screen->errorText()->startsWith(WriteOutcomes::rereadText(found)));
        QVERIFY(!_screen->busy());
        // A card found made opens as after a confirmed create; one not
        // found keeps its identifier for the next attempt.
        QCOMPARE(opened.size(), write == u"create" && done ? 1 : 0);
        if (write == u"create")
            QCOMPARE(_screen->pendingCardId().has_value(), !done);
        // The board shown is the one read again.
        QStringList shown;
        for (const KanbanBoard &column : _screen->boards())
            shown.append(column.id() + u':' + _ids(column.cards()).join(u','));
        QStringList read;
        // The expected text goes through the service's own reader, so both sides are built alike.
        // With card a moved, for example, the second entry is "2:a".
        for (const KanbanBoard &column : KanbanService::readBoards({Row{{"Payload", after}}}))
            read.append(column.id() + u':' + _ids(column.cards()).join(u','));
        // Skipped for the row without a fixed board, whose content depended on the identifier
        // sent.
        if (!after.isEmpty())
            QCOMPARE(shown, read);
    }

    void dropRules()
    {
        _prepare();
        const KanbanCard montra = _board("1").cards().first();
        QVERIFY(_screen->canDrop(montra, _board("2")));
        // Column 1 does not allow a move to column 3, and the next check shows that a card cannot
        // be dropped on its own column either.
        QVERIFY(!_screen->canDrop(montra, _board("3")));
        QVERIFY(!_screen->canDrop(montra, _board("1")));
        QVERIFY(_screen->moveTargets(_board("3")).isEmpty());
        // A hidden column stays a move target.
        _screen->hideColumn("3");
        // Hiding takes the column out of the display, from three to two, without touching the
        // rules on where cards may go.
        QCOMPARE(_screen->shownBoards().size(), 2);
        QCOMPARE(_screen->moveTargets(_board("2")).size(), 2);
    }

    void columnColour()
    {
        _prepare();
        QString offered;
        _screen->setColourPicker([&offered](KanbanBoard, QString current) {
            offered = current;
            return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("#FF0000"); }();
        });
        _backend->setReply("Kanban.Column.Color", confirmed());
        // Removes the query of _prepare(), so the single one counted below is the reload after the
        // confirmed colour.
        _backend->clearRequests();
        QVERIFY(run(_screen->changeBoardColor(_board("2"))).ok());
        QCOMPARE(offered, QStringLiteral("#000080")); // no colour: navy
        const auto sent = _backend->requestsFor("Kanban.Column.Color");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("2"));
        QCOMPARE(sent.first().children("xml").value(u"Cards"), QStringLiteral("T1"));
        QCOMPARE(sent.first().children("xml").value(u"Color"), QStringLiteral("#FF0000"));
        QCOMPARE(_backend->requestsFor("Kanban.Query").size(), 1);
        QVERIFY(!_screen->dialogOpen());
    }

    void automaticReload()
    {
        _prepare();
        _screen->setRefreshMinutes(3);
        QVERIFY(_screen->refreshTimer()->isActive());
        // 3 minutes x 60 seconds x 1000 milliseconds.
        QCOMPARE(_screen->refreshTimer()->interval(), 180000);

        // Declared ahead of the dialog task so that it is destroyed after it; the task waits on
        // this object.
        Gate gate;
        _screen->setCardOpener([&gate](KanbanCard) { return _waitFor(&gate); });
        // Runs as far as the gate before returning, which is why the dialog already counts as open
        // on the next line.
        auto dialog = _screen->open(_board("1").cards().first());
        QVERIFY(_screen->dialogOpen());
        _backend->clearRequests();
        // A tick while the dialog is open ends normally but sends nothing, so the board is not
        // reloaded behind the open card.
        QVERIFY(run(_screen->tick()).ok());
        QVERIFY(_backend->requests().isEmpty());
        // The timer fires once the event loop turns inside run(), so the task is already being
        // awaited when the gate opens.
        QTimer::singleShot(0, &gate, [&gate] { Q_EMIT gate.released(); });
        QVERIFY(run(std::move(dialog)).ok());
        QCOMPARE(_backend->requestsFor("Kanban.Query").size(), 1); // the reload after the dialog
        QVERIFY(run(_screen->tick()).ok());
        QCOMPARE(_backend->requestsFor("Kanban.Query").size(), 2);

        // Zero minutes turns the automatic reload off.
        _screen->setRefreshMinutes(0);
        QVERIFY(!_screen->refreshTimer()->isActive());
    }

    // Tells what to load and how often, which must survive a reset, from how cards and columns are
    // displayed, which returns to its defaults. No board is loaded, so these settings must work
    // without one.
    void resetKeepsDatesAndPeriod()
    {
        _screen->setBeginDate("2026-01-01");
        _screen->setOpenOnly(true);
        _screen->setRefreshMinutes(5);
        _screen->setPriorityFilter("High");
        _screen->setMinProgress(40);
        _screen->setFilterText("x");
        _screen->setHideNonMatching(false);
        _screen->setFontScale(1.15);
        _screen->toggleWide("1");
        _screen->hideColumn("2");
        _screen->resetFilters();
        QCOMPARE(_screen->beginDate(), QStringLiteral("2026-01-01"));
        QVERIFY(_screen->openOnly());
        QCOMPARE(_screen->refreshMinutes(), 5);
        QCOMPARE(_screen->priorityFilter(), QString());
        QCOMPARE(_screen->minProgress(), 0.0);
        QCOMPARE(_screen->filterText(), QString());
        // Hiding the cards that don't match is the default, so the reset turns it back on.
        QVERIFY(_screen->hideNonMatching());
        QCOMPARE(_screen->fontScale(), 1.0);
        QVERIFY(!_screen->wide("1"));
        QVERIFY(!_screen->hidden("2"));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << "" << 0.0 << "" << QStringList{"a", "b", "c"};
        QTest::newRow("priority ignores case") << "Low" << 0.0 << "" << QStringList{"b"};
        QTest::newRow("progress at least") << "" << 50.0 << "" << QStringList{"b", "c"};
        QTest::newRow("text in title only") << "" << 0.0 << "VITRINE" << QStringList{"a"};
        // The conditions must all hold. Card b also passes the progress limit, but its priority is
        // Low, so c alone remains.
        QTest::newRow("all three") << "Medium" << 50.0 << "armaz" << QStringList{"c"};
    }
    void filters()
    {
        QFETCH(QString, priority);
        QFETCH(double, minimum);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        _prepare();
        _screen->setPriorityFilter(priority);
        _screen->setMinProgress(minimum);
        _screen->setFilterText(text);
        QCOMPARE(_ids(_screen->shownCards(_board("1"))), shown);
        // Dimmed instead of hidden: every card shows, matching or not.
        _screen->setHideNonMatching(false);
        QCOMPARE(_ids(_screen->shownCards(_board("1"))), QStringList({"a", "b", "c"}));
    }

    void reverseAndRotation()
    {
        _prepare();
        const KanbanBoard first = _board("1");
        // An offset of 1 starts the column at its second card and puts the first one at the end: a
        // b c becomes b c a.
        _screen->rotate(first, 1);
        QCOMPARE(_ids(_screen->shownCards(first)), QStringList({"b", "c", "a"}));
        _screen->toggleReversed("1");
        // Reversed first (c b a), then rotated by one.
        QCOMPARE(_ids(_screen->shownCards(first)), QStringList({"b", "a", "c"}));
        _screen->toggleReversed("1");
        // Brings the offset from 1 to 4. With three cards 4 mod 3 is 1, the same order as after
        // one press.
        for (int i = 0; i < 3; ++i)
            _screen->rotate(first, 1);
        QCOMPARE(_ids(_screen->shownCards(first)), QStringList({"b", "c", "a"})); // four presses
        // After a reload with two cards the same offset starts at the first.
        _backend->setReply("Kanban.Query", payload(u'[' + board("1", {card("a", "A"), card("b", "B")}, "") + u']'));
        QVERIFY(run(_screen->load()).ok());
        // The offset is kept as 4, not reduced to fit the three cards: 4 mod 2 is 0, which gives a
        // b. Had it been stored as 1, the column would start at b.
        QCOMPARE(_ids(_screen->shownCards(_board("1"))), QStringList({"a", "b"}));
        // One step back makes the offset 3, and 3 mod 2 is 1, so b comes first.
        _screen->rotate(_board("1"), -1);
        QCOMPARE(_ids(_screen->shownCards(_board("1"))), QStringList({"b", "a"}));
    }

    void emptyColumnDoesNotRotate()
    {
        _prepare();
        _screen->rotate(_board("3"), -1);
        // With no cards there is nothing to turn, so the offset stays at 0 and cannot shift cards
        // that a later load brings.
        QCOMPARE(_screen->rotation("3"), 0);
    }

    void columnWidths()
    {
        _screen->toggleWide("1");
        _screen->setFontScale(1.15);
        // A wide column is 420 and a normal one 320 before scaling: 420 x 1.15 = 483, and 320 x
        // 1.15 = 368 below. With only 400 available, the wide one is cut to 400.
        QCOMPARE(_screen->columnWidth("1", 2000), 483);
        QCOMPARE(_screen->columnWidth("1", 400), 400);
        QCOMPARE(_screen->columnWidth("2", 2000), 368);
        _screen->toggleCollapsed("2");
        // The collapsed width ignores the font scale; 96 x 1.15 would give about 110.
        QCOMPARE(_screen->columnWidth("2", 2000), 96);
    }

    // Three columns keep their widths in a row too narrow for them side by
    // side (the row scrolls); only a row narrower than one column caps it.
    void columnsKeepTheirWidths_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<QString>("wide");
        QTest::addColumn<QString>("collapsed");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("room enough") << 2000 << "" << "" << QList<int>{320, 320, 320};
        // Three columns need 3 x 320 = 960, more than the 900 available, yet none shrinks.
        QTest::newRow("too narrow for all three") << 900 << "" << "" << QList<int>{320, 320, 320};
        QTest::newRow("a wide one") << 900 << "1" << "" << QList<int>{420, 320, 320};
        // 320 + 320 + 96 = 736, still over 700, so the full widths stay here too.
        QTest::newRow("a collapsed one") << 700 << "" << "3" << QList<int>{320, 320, 96};
        QTest::newRow("narrower than one column") << 300 << "" << "" << QList<int>{300, 300, 300};
    }

    void columnsKeepTheirWidths()
    {
        QFETCH(int, available);
        QFETCH(QString, wide);
        QFETCH(QString, collapsed);
        QFETCH(QList<int>, widths);
        _prepare();
        if (!wide.isEmpty())
            _screen->toggleWide(wide);
        if (!collapsed.isEmpty())
            _screen->toggleCollapsed(collapsed);
        QCOMPARE(_screen->columnWidths(available), widths);
        _screen->hideColumn("2");
        // A hidden column gets no entry at all rather than a width of 0, so positions in this list
        // follow the shown columns.
        QCOMPARE(_screen->columnWidths(available).size(), 2);
    }

    void leavingDuringALoadChangesNothing()
    {
        serveLookup(*_backend);
        _backend->setReply("Kanban.Query", payload(standardBoard(), 300));
        auto task = _screen->prepare();
        // Waits until the query has reached the back end, so that the delete falls between the
        // request and its delayed reply.
        QTRY_COMPARE(_backend->requestsFor("Kanban.Query").size(), 1);
        delete _screen;
        // Cleared so that cleanup() does not delete the controller a second time.
        _screen = nullptr;
        // The task outlives its controller and must still finish without an error, touching no
        // member after the wait.
        QVERIFY(run(std::move(task)).ok());
        // Longer than the 300 ms reply delay, so a late reply is delivered while the test still
        // runs and any use of the deleted controller would show here.
        QTest::qWait(350);
    }
};

// The tests need an event loop but no windows. The moc include that follows is required because
// classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TestKanbanScreenController)
#include "tst_kanban_screen_controller.moc"
