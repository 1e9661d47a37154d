// The workspace shell in a real window (offscreen) against the fake back
// end: modules, lists, the dashboard, search, breakpoints and the end of a
// session.
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/workspace/entity_list_controller.h"
#include "screens/workspace/entity_list_view.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_dashboard.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_screen.h"
#include "screens/workspace/workspace_table.h"
#include "services/brevant_service.h"
#include "texts/pos_locale_controller.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"
#include "widgets/unavailable_page.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using Modules = WorkspaceModules::Index;

namespace {

// Handed straight to the shell in init(), so no test has to go through a sign-in first.
const BrevantSession _session{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1"),
                              QStringLiteral("Loja 1"), QStringLiteral("ana")};

// One key figure and two points of a single chart. The figure's type differs from "Grafico", which
// puts it on a card, and the points belong together because they share a "Codigo".
RowList _dashboardRows()
{
    return {Row{{"Tipo", "Indicador"},
                {"Descricao", "Vendas de hoje"},
                {"Valor", "1284.5"},
                {"Unidade", "EUR"},
                {"Grupo", "sales"}},
            Row{{"Tipo", "Grafico"}, {"Codigo", "VendasMensaisData"}, {"Valor", "100"}, {"Etiqueta", "Nov"}},
            Row{{"Tipo", "Grafico"}, {"Codigo", "VendasMensaisData"}, {"Valor", "50"}, {"Etiqueta", "Dez"}}};
}

} // namespace

// Runs the whole shell over HTTP against a scripted back end, with a new back end, page stack and
// shell for each test. The shell loads the dashboard by itself, so each test first waits for
// loading() to turn false. Only then does it change replies or select a module, otherwise the
// first load could mix with the one under test. Results are read from the widgets, the controller
// and the requests the back end recorded.
class TestWorkspaceScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    PageStack *_stack = nullptr;
    WorkspaceScreen *_workspace = nullptr;
    // Shared with Dialogs, so that a test can still read through asked() what the shell put to the
    // user.
    std::shared_ptr<ScriptedDialogs> _dialogs;

    // Looks through the stack and all its descendants, so pages pushed over the shell are found
    // too. It gives null when no widget has both the name and the type, which tests use to prove
    // that something is absent.
    template<typename T> T *_find(const QString &name) const { return _stack->findChild<T *>(name); }

    // Saves a picture of the window only when BREVANT_SCREENSHOTS names a folder; an ordinary run
    // writes nothing.
    void _shot(const QString &name)
    {
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            _stack->window()->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

private Q_SLOTS:
    // The order matters: language, dialogs and replies are in place before the shell exists,
    // because its first load starts without any call from the test.
    void init()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listen());
        _backend->setReply("Home.Read", FakeBackend::ok(FakeBackend::rows(_dashboardRows())));
        // Two categories, one of them with "Activo" 0; the module test counts both among the
        // controller's rows.
        _backend->setReply(
            "Category.Query",
            FakeBackend::ok(FakeBackend::rows({Row{{"Codigo", "PAD"}, {"Descricao", "Padaria"}, {"Activo", "1"}},
                                               Row{{"Codigo", "BEB"}, {"Descricao", "Bebidas"}, {"Activo", "0"}}})));
        _backend->setReply("Delivery.Query",
                           FakeBackend::ok(FakeBackend::rows(
                               {Row{{"Documento", "GR 1"}, {"Entidade", "Café"}, {"Estado", "Entregue"}}})));
        auto service = BrevantService::create({.api = _backend->url().toString()});
        _stack = new PageStack;
        _workspace = new WorkspaceScreen(service, _session, [] { return new QLabel(QStringLiteral("Loja 1")); });
        // Short enough not to slow the tests, yet long enough that edits made in one go, without
        // returning to the event loop, fall within a single pause.
        _workspace->controller()->setSearchDelay(std::chrono::milliseconds(30));
        _stack->setRoot(_workspace);
        _stack->resize(1200, 760);
        _stack->show();
    }

    // The stack goes first and takes the shell with it as its descendant, so nothing on screen
    // outlives the back end it talks to. The back end has the test object as parent, but is
    // deleted here so that recorded requests do not carry over to the next test.
    void cleanup()
    {
        delete _stack;
        delete _backend;
        Dialogs::setInstance(nullptr);
    }

    // Nothing is selected here: the home module and its single Home.Read come from creating and
    // showing the shell.
    void startsOnTheDashboard()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        QCOMPARE(_backend->requestsFor("Home.Read").size(), 1);
        QVERIFY(_find<WorkspaceDashboard>("dashboard")->isVisible());
        QCOMPARE(_find<QLabel>("module-title")->text(), QStringLiteral("Início"));
        QVERIFY(!_find<QPushButton>("sign-out")->isVisible()); // no sign-out on the home module
        _shot("w1-dashboard");
    }

    // Entities have a view of their own in place of the shared module table. Tapping a line does
    // not show the row already in the list: it reads the record again by its code, and a dialog
    // opens.
    void customersShowTheirOwnListAndOpenTheReadRecord()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        // Set before select(), because selecting the module is what sends the list request.
        _backend->setReply("Entity.Initial.Read",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Codigo", "C1"}, {"Nome", "Ana Lda"}},
                                                              Row{{"Codigo", "C2"}, {"Nome", "Bruno"}}})));
        _backend->setReply(
            "Entity.Read",
            FakeBackend::ok(FakeBackend::rows({Row{{"Codigo", "C2"}, {"Nome", "Bruno"}, {"Telefone", "22"}}})));
        _workspace->select(Modules::entities);
        QTRY_VERIFY(!_workspace->controller()->loading());
        auto *list = _find<EntityListView>("entity-list");
        QVERIFY(list && list->isVisible());
        QVERIFY(!_find<WorkspaceTable>("module-table")->isVisible());
        QTRY_COMPARE(list->entityLines().size(), 2);

        // Index 1 is the second line, Bruno, so the request that follows must carry "C2" and not
        // the first line's "C1".
        QTest::mouseClick(list->entityLines().at(1), Qt::LeftButton);
        QTRY_COMPARE(_backend->requestsFor("Entity.Read").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Read").first().elementText("Query"), QStringLiteral("C2"));
        QTRY_VERIFY(_stack->window()->findChild<QDialog *>() != nullptr);
    }

    void modulesShowTheirListsAndPagesKeepTheModule()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->openDrawer();
        QVERIFY(_workspace->drawerOpen());
        // The number in the button's name is the module's index: button 6 must leave moduleIndex()
        // at Modules::categories.
        QTest::mouseClick(_find<QPushButton>("drawer-module-6"), Qt::LeftButton);
        QVERIFY(!_workspace->drawerOpen());
        QTRY_VERIFY(!_workspace->controller()->loading());
        QCOMPARE(_workspace->controller()->moduleIndex(), int(Modules::categories));
        QVERIFY(_find<WorkspaceTable>("module-table")->isVisible());
        QVERIFY(_find<QPushButton>("sign-out")->isVisible());
        _shot("w2-categories");

        // Pages of their own leave the module, its rows and filters as they were.
        for (int page : {int(Modules::pos), int(Modules::typesAndSeries), int(Modules::user)}) {
            // Each of these pushes an UnavailablePage over the shell. It is popped before the next
            // turn, otherwise the wait for the next page would be met by the previous one.
            _workspace->select(page);
            QTRY_VERIFY(qobject_cast<UnavailablePage *>(_stack->top()));
            QCOMPARE(_workspace->controller()->moduleIndex(), int(Modules::categories));
            QCOMPARE(_workspace->controller()->rows().size(), 2);
            _stack->pop(_stack->top());
        }
        // Module 3 is in no drawer section.
        QVERIFY(!_find<QPushButton>("drawer-module-3"));
    }

    // Two cases: with a configured language, leaving brings that one back; with none, leaving must
    // clear the one set meanwhile and not keep it.
    void leavingThePointOfSaleRestoresTheLanguage()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        PosLocaleController::useConfiguredCode(QStringLiteral("de"));
        _workspace->select(Modules::pos);
        // The language changes only once the page is up. Changed earlier, "fr" could be taken as
        // the language to go back to.
        QTRY_VERIFY(qobject_cast<UnavailablePage *>(_stack->top()));
        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        _stack->pop(_stack->top());
        QTRY_COMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("de"));

        PosLocaleController::followDevice();
        _workspace->select(Modules::pos);
        QTRY_VERIFY(qobject_cast<UnavailablePage *>(_stack->top()));
        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        _stack->pop(_stack->top());
        // An empty result means that the device's language applies again; "fr" left configured
        // would fail here.
        QTRY_VERIFY(!PosLocaleController::configuredCode());
    }

    // Deliveries are only asked for with a search text, and a burst of edits ends in one request
    // for the last text.
    void searchReloadsAfterThePause()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(Modules::deliveries);
        QVERIFY(_backend->requestsFor("Delivery.Query").isEmpty()); // no search text, nothing sent
        auto *search = _find<QLineEdit>("search");
        for (const QString text : {"c", "ca", "caf"}) {
            search->setText(text);
            // setText() does not emit textEdited, which Qt keeps for the user's own edits, so the
            // test emits it. The loop never returns to the event loop, so "c" and "ca" are
            // overtaken before their pause ends and only "caf" is sent.
            Q_EMIT search->textEdited(text);
        }
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Delivery.Query").first().elementText("Query"), QStringLiteral("caf"));
        QTRY_VERIFY(_find<WorkspaceTable>("module-table")->isVisible());
        _shot("w3-deliveries");
    }

    // A keystroke changes the search text and nothing else until the reload:
    // the lines shown are not rebuilt.
    void typingKeepsTheLinesShown()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        RowList many;
        for (int i = 0; i < 2000; ++i)
            many << Row{{"Documento", QStringLiteral("GR %1").arg(i)}, {"Entidade", "Café"}, {"Estado", "Entregue"}};
        _backend->setReply("Delivery.Query", FakeBackend::ok(FakeBackend::rows(many)));
        _workspace->select(Modules::deliveries);
        // The text comes before the load because deliveries without one send no request and would
        // leave the table empty.
        _workspace->controller()->setSearchText(QStringLiteral("caf"), false);
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible());
        QCOMPARE(table->view()->model()->rowCount(), 2000);

        // With an hour's delay no reload can start during the test, so a reset seen below could
        // only come from the typing itself.
        _workspace->controller()->setSearchDelay(std::chrono::hours(1));
        QSignalSpy reset(table->view()->model(), &QAbstractItemModel::modelReset);
        auto *search = _find<QLineEdit>("search");
        search->setFocus();
        // The text goes from "caf" to "cafe", back to "caf" and on to "cafes". The way back
        // matters too, as it returns to the text the shown lines were loaded for.
        QTest::keyClicks(search, QStringLiteral("e"));
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, QStringLiteral("es"));
        QCoreApplication::processEvents();
        QCOMPARE(_workspace->controller()->searchText(), QStringLiteral("cafes"));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(table->view()->model()->rowCount(), 2000);
        QCOMPARE(table->shownText(1999, 0), QStringLiteral("GR 1999"));
    }

    void serverErrorShowsAsTheServerSentIt()
    {
        // Already a user text when the load keeps it: showing it must not
        // translate it a second time.
        QTRY_VERIFY(!_workspace->controller()->loading());
        // English differs from the language of the server's text, so a second translation would
        // have a chance to show.
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        _backend->setReply("Delivery.Query",
                           FakeBackend::ok(FakeBackend::rows(
                               {Row{{"Erro", "1"}, {"Erro_Texto", "O documento tem faturas vencidas."}}})));
        _workspace->select(Modules::deliveries);
        _workspace->controller()->setSearchText(QStringLiteral("abc"), false);
        // The load itself ends ok although the row reports an error: the text goes to the
        // "load-error" label, not into the result.
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());
        const QString shown = _find<QLabel>("load-error")->text();
        // Put back before the compare, because a failing QCOMPARE leaves the method at once and
        // English would stay configured for the tests that follow.
        PosLocaleController::followDevice();
        QCOMPARE(shown, QStringLiteral("O documento tem faturas vencidas."));
    }

    // The company header is 240 wide in the 1200 window, between 81 and 170 at 700, and exactly 80
    // at 560.
    void headerFollowsTheWidth()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        auto *company = _find<QWidget>("company-header");
        QTRY_COMPARE(company->width(), 240);
        QVERIFY(!_find<QPushButton>("pos")->text().isEmpty());
        _stack->resize(700, 700);
        QTRY_VERIFY(company->width() <= 170 && company->width() > 80);
        QVERIFY(_find<QPushButton>("pos")->text().isEmpty()); // an icon button below 900
        _stack->resize(560, 700);
        // Checks the window itself first: a minimum size somewhere in the shell would hold it
        // wider than 560 and make the checks after it meaningless.
        QTRY_COMPARE(_stack->window()->width(), 560);
        QTRY_COMPARE(company->width(), 80);
        QTRY_VERIFY(_find<WorkspaceDashboard>("dashboard")->layoutWidth() < 500);
        // Lets pending layout and painting run before the picture is taken.
        QTest::qWait(50);
        _shot("w4-narrow");
    }

    // A session fault on any module's load, here the categories, must produce one message and one
    // request to close, not one for each party that sees the fault.
    void sessionEndReturnsToSignIn()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        QSignalSpy closing(_workspace, &WorkspaceScreen::closeRequested);
        // Replaces the good reply from init(), so the first category request already fails.
        _backend->setReply("Category.Query", FakeBackend::ok(FakeBackend::fault("SESSION_INVALID")));
        _workspace->select(Modules::categories);
        QTRY_COMPARE(closing.count(), 1);
        QCOMPARE(_dialogs->asked().size(), 1);
        QCOMPARE(_dialogs->asked().first().text, QStringLiteral("A sessão terminou. Volte a entrar."));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestWorkspaceScreen)
#include "tst_workspace_screen.moc"
