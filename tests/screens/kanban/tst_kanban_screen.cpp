// The board on a real window: a card held for half a second and dragged to
// a column its own lists is moved there by the server and shows there after
// the reload; a column it does not list is never highlighted and takes
// nothing. On a laptop's screen the demo's five columns keep their width and
// the board scrolls sideways; the date fields and the filters show their labels.
#include "demo_kanban.h"
#include "demo_sign_in.h"
#include "kanban_fixture.h"
#include "small_screen.h"
#include "task_runner.h"
#include "screens/kanban/kanban_board_view.h"
#include "screens/kanban/kanban_screen.h"
#include "screens/kanban/kanban_screen_controller.h"
#include "services/client/brevant_service.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace KanbanFixture;

namespace {

// What the server holds: which column each card is in.
struct Board {
    QHash<QString, QString> columnOf{{"a", "1"}, {"b", "1"}, {"d", "2"}};

    // Built from columnOf at each call, so a reload after a move shows the card in its new column.
    QString payload() const
    {
        QStringList columns;
        // Each column's id with the columns its cards may be dragged to, already quoted for the
        // payload. Cards "a" and "b" may go from 1 to 2 but not to 3, and "d" may go from 2 to 1
        // or 3.
        const QList<std::pair<QString, QString>> rules{{"1", "'2'"}, {"2", "'1','3'"}, {"3", ""}};
        for (const auto &[id, dragTo] : rules) {
            QStringList cards;
            // The ids are listed by hand because a QHash has no fixed order; the cards of a column
            // thus come out in the same order on every load.
            for (const QString &cardId : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}) {
                if (columnOf.value(cardId) == id)
                    cards.append(card(cardId, cardId.toUpper()));
            }
            columns.append(board(id, cards, dragTo));
        }
        return u'[' + columns.join(u',') + u']';
    }
};

// Sends the event straight to the target, wherever the pointer is said to be. A drag needs this:
// the pressed tile goes on getting the moves and the release while the position lies over another
// column.
void _mouse(QWidget *target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    const QPoint local = target->mapFromGlobal(global);
    // A move is caused by no button, so its button is NoButton, and buttons tells what is still
    // held. A release names the left button but passes no held ones.
    QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
    QApplication::sendEvent(target, &event);
}

QPoint _centre(QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

// Most tests use the small three-column board that init() loads, where Board plays the server's
// memory. The tests for small screens start a backend and a screen of their own with the demo's
// data. Widgets are looked up again after a reload or a collapse, since the earlier ones may be
// gone.
class TestKanbanScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Read by the answer to "Kanban.Query" and changed by the answer to "Kanban.Move", so a move
    // is seen by the next load.
    Board _board;
    KanbanScreen *_screen = nullptr;

    KanbanBoardView *_view() const { return _screen->board(); }

    // The demo's five boards, signed in as rui, in a window of a laptop's
    // screen; none when a step fails.
    static std::unique_ptr<KanbanScreen> _demoBoardsOnALaptop(FakeBackend &demo)
    {
        // Failures give back an empty pointer because QVERIFY returns without a value and cannot
        // be used in a function that has a result. The caller checks the pointer, and must keep
        // demo alive for as long as the screen.
        if (!demo.listenTrusted())
            return {};
        installDemoSignIn(demo, QJsonDocument::fromJson(R"({"users": {"rui": "pw"},
            "companies": [{"Empresa": "1", "Descricao": "Padaria Central, Lda."}]})").object());
        installDemoKanban(demo);
        auto service = BrevantService::create({.api = demo.url().toString()});
        const auto sessions = TestSupport::run(service->loginSessions(QStringLiteral("rui"), QStringLiteral("pw")));
        if (!sessions.ok() || sessions.value->isEmpty())
            return {};
        auto screen = std::make_unique<KanbanScreen>(service, sessions.value->first());
        screen->setGeometry(QRect(QPoint(0, 0), TestSupport::smallScreen - QSize(16, 48)));
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get(), TestSupport::waitLimitMs))
            return {};
        screen->start();
        const KanbanScreenController *controller = screen->controller();
        // Waits for the load to be over as well as for all five boards, so that the caller
        // measures a finished board.
        const auto loaded = [controller] { return !controller->loading() && controller->boards().size() == 5; };
        return QTest::qWaitFor(loaded, TestSupport::waitLimitMs) ? std::move(screen) : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // An earlier test may have moved a card, so the columns are set back.
        _board = Board();
        serveLookup(*_backend);
        _backend->setResponder("Kanban.Query", [this](const FakeBackend::Request &) { return payload(_board.payload()); });
        // Puts the card named in "Query" into the column named in "State" without looking at the
        // drag rules. A drop that is not allowed must therefore be stopped by the screen, as the
        // server here would accept it.
        _backend->setResponder("Kanban.Move", [this](const FakeBackend::Request &request) {
            _board.columnOf.insert(request.elementText("Query"), request.children("xml").value(u"State"));
            return confirmed();
        });
        _screen = new KanbanScreen(BrevantService::create({.api = _backend->url().toString()}), session);
        _screen->resize(1500, 900);
        _screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(_screen, TestSupport::waitLimitMs));
        _screen->start();
        QTRY_VERIFY(_view()->tile("a"));
        // The tile can be there before the load has ended; waiting for both keeps a running load
        // from disturbing the test.
        QTRY_VERIFY(!_screen->controller()->loading());
    }
    void cleanup()
    {
        // The screen goes first, while the backend its requests go to still exists.
        delete _screen;
        delete _backend;
    }

    void dragToAnAllowedColumn()
    {
        KanbanTileWidget *tile = _view()->tile("a");
        QVERIFY(tile);
        const QPoint start = _centre(tile);
        // Pressed and not released: the drag starts only once the button has been held long
        // enough, which the next line waits for.
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        QTRY_VERIFY(_view()->dragged());
        QVERIFY(_view()->ghost() && _view()->ghost()->isVisible());

        // Over a column its own does not list: no highlight.
        KanbanColumnWidget *refused = _view()->column("3");
        _mouse(tile, QEvent::MouseMove, _centre(refused), Qt::LeftButton);
        QVERIFY(!refused->highlighted());
        KanbanColumnWidget *allowed = _view()->column("2");
        // Back near the starting point first, so the pointer leaves the refused column before it
        // comes over the allowed one.
        _mouse(tile, QEvent::MouseMove, start + QPoint(20, 0), Qt::LeftButton);
        _mouse(tile, QEvent::MouseMove, _centre(allowed), Qt::LeftButton);
        QVERIFY(allowed->highlighted());
        _mouse(tile, QEvent::MouseButtonRelease, _centre(allowed), Qt::NoButton);
        // sendEvent() returns only when the release has been handled, so the drag must be over at
        // once, without waiting.
        QVERIFY(!_view()->dragged());

        QTRY_COMPARE(_backend->requestsFor("Kanban.Move").size(), 1);
        // The move is followed by a reload, so the column and the tile are looked up at each try
        // and may be missing for a moment. The tile's parent widget tells which column it is in.
        QTRY_VERIFY(_view()->column("2") && _view()->tile("a")
                    && _view()->tile("a")->parentWidget() == _view()->column("2"));
        QCOMPARE(_backend->requestsFor("Kanban.Move").first().children("xml").value(u"State"), QStringLiteral("2"));
    }

    void dropOnARefusedColumnSendsNothing()
    {
        KanbanTileWidget *tile = _view()->tile("a");
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        QTRY_VERIFY(_view()->dragged());
        KanbanColumnWidget *refused = _view()->column("3");
        _mouse(tile, QEvent::MouseMove, _centre(refused), Qt::LeftButton);
        _mouse(tile, QEvent::MouseButtonRelease, _centre(refused), Qt::NoButton);
        // That something does not happen cannot be waited for, so this gives a wrongly sent
        // request 200 ms to arrive before the list is checked.
        QTest::qWait(200);
        QVERIFY(_backend->requestsFor("Kanban.Move").isEmpty());
        QCOMPARE(_view()->tile("a")->parentWidget(), _view()->column("1"));
    }

    void shortPressIsATap()
    {
        QList<QString> opened;
        // Takes the place of opening the card: it notes the id and returns a coroutine that is
        // already finished.
        _screen->controller()->setCardOpener([&opened](KanbanCard card) {
            opened.append(card.id());
            return []() -> QCoro::Task<> { co_return; }();
        });
        KanbanTileWidget *tile = _view()->tile("b");
        // Press and release follow each other directly, well short of the half second a drag
        // needs.
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTRY_COMPARE(opened, QList<QString>({"b"}));
        QVERIFY(!_view()->dragged());
    }

    // The demo's board on a laptop's screen, and on the smallest window: every
    // column keeps its width and the board scrolls sideways to the rest.
    void theBoardScrollsSidewaysOnASmallScreen()
    {
        // Declared before the screen and so destroyed after it, as the screen goes on using this
        // backend.
        FakeBackend demo;
        const std::unique_ptr<KanbanScreen> shown = _demoBoardsOnALaptop(demo);
        QVERIFY(shown);
        KanbanScreen &screen = *shown;
        KanbanBoardView *board = screen.board();
        const auto scrollsSideways = [board] {
            if (board->columns().size() != 5)
                return false;
            for (KanbanColumnWidget *column : board->columns()) {
                if (column->width() != 320)
                    return false;
            }
            const KanbanColumnWidget *last = board->columns().last();
            // The right edge of the last column, in the viewport's coordinates. Five columns of
            // 320 take at least 1600, so in a narrower viewport the edge lies beyond its width and
            // the scroll bar must be showing.
            const int right = last->mapTo(board->viewport(), QPoint(last->width(), 0)).x();
            return right > board->viewport()->width() && board->horizontalScrollBar()->isVisible();
        };
        QTRY_VERIFY(scrollsSideways());
        // The picture is saved only when the variable names a file; otherwise the test writes
        // nothing.
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT"))
            screen.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
        // The same must hold after shrinking a window already laid out: the columns stay 320 wide
        // instead of giving way.
        screen.resize(TestSupport::smallestWindow - QSize(16, 40));
        QTRY_VERIFY(scrollsSideways());
    }

    // On a laptop's screen the demo's board is taller than the window: the
    // whole page scrolls, bars and board together, and the board keeps its
    // columns at their own height rather than squeezing them under the bars.
    // The top, with the bars, is reached again by scrolling back.
    void theWholePageScrollsOnASmallScreen()
    {
        FakeBackend demo;
        const std::unique_ptr<KanbanScreen> shown = _demoBoardsOnALaptop(demo);
        QVERIFY(shown);
        KanbanScreen &screen = *shown;
        QScrollArea *page = screen.page();
        KanbanBoardView *board = screen.board();
        const auto tallest = [board] {
            int height = 0;
            for (KanbanColumnWidget *column : board->columns())
                height = std::max(height, column->height());
            return height;
        };
        // Each column whole inside the board, and the page taller than its view.
        QTRY_VERIFY(board->columns().size() == 5 && tallest() > 0 && board->viewport()->height() >= tallest()
                    && page->widget()->height() > page->viewport()->height());
        // The board has no vertical way of its own to scroll, so the page is the only thing that
        // moves up and down.
        QCOMPARE(board->verticalScrollBar()->maximum(), 0);
        // True only if the whole widget lies inside the visible part of the page. A name that is
        // not found also gives false, which is why the template is first checked to be in view
        // before it is expected to be out of it.
        const auto inView = [page](const char *name) {
            auto *widget = page->widget()->findChild<QWidget *>(name);
            if (!widget)
                return false;
            const QRect shown(widget->mapTo(page->viewport(), QPoint(0, 0)), widget->size());
            return page->viewport()->rect().contains(shown);
        };
        QVERIFY(inView("kanban-template"));
        QVERIFY(inView("kanban-create"));
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT"))
            screen.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));

        // Down to the foot of the tallest column, then back up to the bars.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        KanbanColumnWidget *longest = board->columns().first();
        for (KanbanColumnWidget *column : board->columns()) {
            if (column->height() > longest->height())
                longest = column;
        }
        // Measured after scrolling to the end: the foot of the tallest column must be at or above
        // the lower edge of the view, or part of it could never be reached. The value is printed
        // if the check fails.
        const int foot = longest->mapTo(page->viewport(), QPoint(0, longest->height())).y();
        QVERIFY2(foot <= page->viewport()->height(), qPrintable(QString::number(foot)));
        QVERIFY(!inView("kanban-template"));
        page->verticalScrollBar()->setValue(0);
        QVERIFY(inView("kanban-template"));
        QVERIFY(inView("kanban-reset"));
    }

    // A column's view buttons are icons 17 across on buttons 28 square,
    // their captions as tips, open or collapsed; a card's header shows the
    // white circle with a person.
    void columnButtonsAreIcons()
    {
        // Cards inside the column have tool buttons too, such as "kanban-card-move"; the name
        // prefix leaves them out.
        const auto buttonsOf = [this](const QString &column) {
            QList<QToolButton *> buttons;
            for (QToolButton *button : _view()->column(column)->findChildren<QToolButton *>()) {
                if (button->objectName().startsWith(u"kanban-column-"))
                    buttons.append(button);
            }
            return buttons;
        };
        // A failed check returns from this lambda only. The failure is recorded, but the test
        // itself goes on with the line after the call.
        const auto check = [](const QList<QToolButton *> &buttons, const QStringList &tips) {
            QStringList shown;
            for (QToolButton *button : buttons) {
                shown.append(button->toolTip());
                QVERIFY2(button->text().isEmpty(), qPrintable(button->text()));
                QVERIFY(!button->icon().isNull());
                QCOMPARE(button->size(), QSize(28, 28));
                QCOMPARE(button->iconSize(), QSize(17, 17));
            }
            QCOMPARE(shown, tips);
        };
        check(buttonsOf("1"), {"Inverter ordem dos cartões", "Ajustar largura", "Esconder coluna", "Primeiro para último",
                               "Último para primeiro", "Recolher coluna"});
        _screen->controller()->toggleCollapsed("1");
        // Waits until the collapsed column is in place, where only the button to expand it is left
        // out of six.
        QTRY_VERIFY(_view()->column("1") && buttonsOf("1").size() == 1);
        check(buttonsOf("1"), {"Expandir coluna"});

        auto *person = _view()->tile("d")->findChild<QLabel *>("kanban-card-person");
        QVERIFY(person);
        const QImage badge = person->pixmap().toImage();
        // A point on the middle line, a tenth of the way down: in a picture 40 high, row 4. It
        // lies within the circle but above the person, so it must be white. The corner checked
        // next is outside the circle and must be transparent.
        QCOMPARE(badge.pixelColor(badge.rect().center().x(), int(badge.height() * 0.1)), QColor(Qt::white));
        QCOMPARE(badge.pixelColor(0, 0).alpha(), 0);
    }

    // A card's description stops at five lines and a collapsed column's
    // title at two, each ending in an ellipsis.
    void longTextsStopAtTheirLines()
    {
        // Twenty times a phrase of 37 characters makes 740, more than five lines of a card or two
        // of a collapsed title can hold. The last phrase ends in a space, hence trimmed() below.
        const QString words = QStringLiteral("uma frase longa que nunca mais acaba ").repeated(20);
        const QString served = u'[' + board("1", {card("a", "Montra", "description: '" + words + u'\'')}, "")
            + QStringLiteral(",{id: '2', title: '%1', item: []}]").arg(words);
        _backend->setResponder("Kanban.Query", [served](const FakeBackend::Request &) { return payload(served); });
        // The new answer is used only from the next request on, so the board is loaded again here.
        TestSupport::run(_screen->controller()->load());
        _screen->controller()->toggleCollapsed("2");
        // Looked up at each use, and null while the column is not there, so that the waits below
        // can simply try again.
        const auto title = [this]() -> ElidedLabel * {
            KanbanColumnWidget *column = _view()->column("2");
            return column ? column->findChild<ElidedLabel *>("kanban-column-title") : nullptr;
        };
        QTRY_VERIFY(_view()->tile("a") && title());

        auto *description = _view()->tile("a")->findChild<ElidedLabel *>("kanban-card-description");
        QVERIFY(description);
        // text() still gives the whole description; only shownLines() is cut.
        QCOMPARE(description->text(), words.trimmed());
        QTRY_COMPARE(description->shownLines().size(), 5);
        QVERIFY(description->shownLines().last().endsWith(u'…'));
        // The label is just as high as its cut text needs at this width, so no room is kept for
        // the lines left out.
        QCOMPARE(description->height(), description->heightForWidth(description->width()));
        QTRY_COMPARE(title()->shownLines().size(), 2);
        QVERIFY(title()->shownLines().last().endsWith(u'…'));
        QCOMPARE(title()->height(), title()->heightForWidth(title()->width()));
    }

    // Each entry of a card's move menu is 48 high.
    void moveMenuEntriesAreAFingerHigh()
    {
        auto *move = _view()->tile("d")->findChild<QToolButton *>("kanban-card-move");
        QVERIFY(move && move->menu());
        QMenu *menu = move->menu();
        // Card "d" is in column 2, whose cards may go to 1 and 3: two entries.
        QCOMPARE(menu->actions().size(), 2);
        // The menu is never opened, so it is given its style and its size by hand; the entries'
        // heights would otherwise be read before the layout is settled.
        menu->ensurePolished();
        menu->adjustSize();
        for (QAction *action : menu->actions())
            QCOMPARE(menu->actionGeometry(action).height(), 48);
    }

    // A move menu names a column as the server writes it, "&" included.
    void moveMenuNamesColumnsAsWritten()
    {
        // Card "x" sits in column 2, which lists only column 1, so its menu has one entry, with
        // the title that contains "&".
        const QString served = u'['
            + QStringLiteral("{id: '1', title: 'Peças & Acessórios', dragTo: [], item: []}") + u','
            + board("2", {card("x", "X")}, "'1'") + u']';
        _backend->setResponder("Kanban.Query", [served](const FakeBackend::Request &) { return payload(served); });
        TestSupport::run(_screen->controller()->load());
        QTRY_VERIFY(_view()->tile("x"));
        auto *move = _view()->tile("x")->findChild<QToolButton *>("kanban-card-move");
        QVERIFY(move && move->menu());
        QCOMPARE(move->menu()->actions().size(), 1);
        // In an action's text a single "&" marks the shortcut letter and is dropped from
        // iconText(), while a doubled one comes out as "&". The title is whole here only if the
        // menu doubled it.
        QCOMPARE(move->menu()->actions().first()->iconText(), QStringLiteral("Peças & Acessórios"));
    }

    // The date fields name themselves beside them, with the dates filled in,
    // in the interface language.
    void dateFieldsAreLabelled()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        // A label that is missing or hidden gives an empty string, so the comparisons below also
        // check that it is visible.
        const auto shown = [this](const char *name) {
            auto *label = _screen->findChild<QLabel *>(QString::fromLatin1(name));
            return label && label->isVisible() ? label->text() : QString();
        };
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        const QStringList portuguese{shown("kanban-begin-label"), shown("kanban-end-label")};
        // The language changes while the screen is open; the labels must follow without the screen
        // being built again.
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        const QStringList english{shown("kanban-begin-label"), shown("kanban-end-label")};
        // Language and catalogue are shared by the whole program. They are put back before the
        // comparisons because a failed QCOMPARE leaves the test at once and would pass them on to
        // the next one.
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(portuguese, QStringList({"De", "Até"}));
        QCOMPARE(english, QStringList({"From", "To"}));
    }

    // The priority filter's choices stand as written in every language; its
    // label follows the interface language.
    void priorityChoicesStandAsWritten()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        auto *priority = _screen->findChild<BvValueList *>(QStringLiteral("kanban-priority"));
        QVERIFY(priority);
        // Reads the entries afresh at each call, so a change of language that altered them would
        // show.
        const auto labels = [priority] {
            QStringList out;
            for (const BvValueListEntry &entry : priority->entries())
                out << entry.label;
            return out;
        };
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        const QStringList english = labels();
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        const QStringList portuguese = labels();
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(english, QStringList({"Todos", "Alta", "Média", "Baixa"}));
        QCOMPARE(portuguese, english);
        // The label and the value behind it differ: the second entry reads "Alta" but stands for
        // "High".
        QCOMPARE(priority->entries().at(1).value, QVariant(QStringLiteral("High")));
    }
};

QTEST_MAIN(TestKanbanScreen)
#include "tst_kanban_screen.moc"
