// The workspace shell in a real window (offscreen) against the fake back
// end: modules, lists, the dashboard, search, breakpoints and the end of a
// session.
#include "widget_reads.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/documents/document_delete_dialog.h"
#include "screens/documents/document_editor_view.h"
#include "screens/documents/document_search_view.h"
#include "screens/documents/workspace_document_search.h"
#include "screens/entities/entity_editor_view.h"
#include "screens/entities/entity_ficha_panel.h"
#include "screens/finance/fiscal_view.h"
#include "screens/finance/fiscal_view_controller.h"

#include "screens/pos/host/embedded_pos_screen.h"
#include "screens/entities/entity_list_controller.h"
#include "screens/entities/entity_list_view.h"
#include "screens/workspace/read_only_bv_form.h"
#include "screens/workspace/tablet_admin_screen.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_dashboard.h"
#include "services/workspace/workspace_modules.h"
#include "screens/window/workspace_screen.h"
#include "screens/workspace/workspace_table.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/document_search_results.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/unavailable_page.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointingDevice>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// Drives one WorkspaceScreen through its controller and widgets and checks two sides of it: the
// requests that reached the fake back end and what the widgets show. Before a test, init() builds
// the back end, the service and a PageStack with the workspace as its root; cleanup() takes them
// down, so tests share no window. A test usually waits for the first home load, scripts replies by
// request name, selects a module and then waits on request counts or visibility. Language and
// translations belong to the process, not to the window, so a test that changes them puts them
// back itself.
Q_DECLARE_METATYPE(Row)

using Modules = WorkspaceModules::Index;

namespace {

// The signed-in session handed to each workspace that init() builds. No sign-in takes place here,
// so the values need only be fixed.
const BrevantSession _session{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1"),
                              QStringLiteral("Loja 1"), QStringLiteral("ana")};

// The default answer to "Home.Read": one figure row ("Indicador") and two chart rows ("Grafico").
// The chart rows share one Codigo and differ in Etiqueta and Valor, so they are two points, Nov
// 100 and Dez 50, of the same chart.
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

// A finger (or the mouse) laid on `view` at `from`, drawn `down` pixels
// downwards in steps, then lifted.
void _pull(QWidget *view, QPoint from, int down, bool touch, const std::function<void()> &whilePulled = {})
{
    // Static, so one touch device is registered for the whole run and reused by later calls,
    // rather than a new one being added at each pull.
    static QPointingDevice *screen = QTest::createTouchDevice();
    // The pull grows in stages, as a real one does, instead of jumping to its end. With `down` at
    // 100 the offsets from the start are 4, 12, 50 and 100.
    const QList<int> steps{4, 12, down / 2, down};
    if (touch) {
        // Each touchEvent() temporary sends its event when its statement ends, so press, moves and
        // release reach the widget as separate events, in this order.
        QTest::touchEvent(view, screen).press(0, from);
        for (int step : steps)
            QTest::touchEvent(view, screen).move(0, from + QPoint(0, step));
        // Runs after the last move and before the lift, the one moment when what shows during a
        // pull can be read. After the release it may already be gone.
        if (whilePulled)
            whilePulled();
        QTest::touchEvent(view, screen).release(0, from + QPoint(0, down));
        return;
    }
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int step : steps) {
        const QPoint at = from + QPoint(0, step);
        // A move while dragging carries no button of its own, so the button is NoButton, but the
        // left one stays in the held buttons. Without it a widget would take this for a hover, not
        // a drag.
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        // Sent straight to the widget and handled before the call returns, so the steps arrive in
        // order without an event loop in between.
        QCoreApplication::sendEvent(view, &move);
    }
    if (whilePulled)
        whilePulled();
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(0, down));
}

// The width one line of `text` takes in a cell: its padding of 10 either side.
int _cellWidth(const QFontMetrics &metrics, const QString &text)
{
    // A text 80 pixels wide therefore needs a cell of at least 100 to show whole.
    return metrics.horizontalAdvance(text) + 20;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, and
// again for each row of a matching _data slot. The pointers below are set anew by init(), so they
// hold for a single run.
class TestWorkspaceScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Owned by the test and deleted in cleanup(). The workspace and its widgets are its
    // descendants, which is why _find() can search from here.
    PageStack *_stack = nullptr;
    // Not deleted on its own: it goes with the stack that took it as its root.
    WorkspaceScreen *_workspace = nullptr;
    // Shared with the Dialogs instance, and kept here so a test can read which dialogs were asked
    // for.
    std::shared_ptr<ScriptedDialogs> _dialogs;

    // Finds a widget by object name anywhere below the stack, null when there is none. With two
    // workspaces on the stack the same name exists twice, so a test that opens a second one must
    // search inside that one instead.
    template<typename T> T *_find(const QString &name) const { return _stack->findChild<T *>(name); }

    // The deliveries found for "caf", the first opened as its read-only
    // card; none when the card does not show.
    ReadOnlyBvForm *_openFirstDelivery()
    {
        // The deliveries module sends no request without a search text, so the text is set before
        // the load, and the load is run and waited for here rather than left to the search delay.
        // The caller scripts "Delivery.Read" first if the card's contents matter.
        _workspace->select(Modules::deliveries);
        _workspace->controller()->setSearchText(QStringLiteral("caf"), false);
        if (!TestSupport::run(_workspace->controller()->load()).ok())
            return nullptr;
        // The lambda looks the widget up again at each try, and the one for the card below does
        // the same, since the card may not exist until the row has been opened.
        const auto tableShown = [this] { return TestSupport::isShown(_find<WorkspaceTable>("module-table")); };
        if (!QTest::qWaitFor(tableShown, TestSupport::waitLimitMs))
            return nullptr;
        // Raises the table's signal itself instead of clicking a cell, so the helper does not
        // depend on where the row is drawn. first() needs a row; the reply from init() has one, GR
        // 1.
        Q_EMIT _find<WorkspaceTable>("module-table")->rowActivated(_workspace->controller()->rows().first());
        const auto cardShown = [this] { return TestSupport::isShown(_find<ReadOnlyBvForm>("read-only-card")); };
        return QTest::qWaitFor(cardShown, TestSupport::waitLimitMs) ? _find<ReadOnlyBvForm>("read-only-card") : nullptr;
    }

    // Does nothing unless BREVANT_SCREENSHOTS names a folder, so a normal run writes no files. No
    // check depends on the picture.
    void _shot(const QString &name)
    {
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            _stack->window()->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

private Q_SLOTS:
    // Order matters: the language and the dialogs are in place before a screen is built, the back
    // end listens and has its replies before the service gets its address, and the workspace is
    // set up before the stack shows it.
    void init()
    {
        // The expected texts in these tests are Portuguese unless a test picks another language,
        // so the device language is fixed here and the machine's own setting has no say.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _dialogs = std::make_shared<ScriptedDialogs>();
        // Dialogs raised through this instance are answered by the script and recorded, so no test
        // stops at one waiting for a user.
        Dialogs::setInstance(_dialogs);
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // The home module loads when the workspace starts, so its reply must be ready first. The
        // other defaults are there for tests that open categories or deliveries without scripting
        // their own.
        _backend->setReply("Home.Read", FakeBackend::ok(FakeBackend::rows(_dashboardRows())));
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
        // Thirty milliseconds is long enough for several edits made in a row to fall into one
        // pause and short enough not to slow the test. typingKeepsTheLinesShown raises it to an
        // hour to keep the reload away.
        _workspace->controller()->setSearchDelay(std::chrono::milliseconds(30));
        _stack->setRoot(_workspace);
        _stack->resize(1200, 760);
        _stack->show();
    }

    void cleanup()
    {
        // The window goes before the back end, so no workspace is left talking to a server that
        // has been deleted. The back end has the test object as its parent, which would otherwise
        // keep one per test until the end of the run.
        delete _stack;
        delete _backend;
        Dialogs::setInstance(nullptr);
    }

    void startsOnTheDashboard()
    {
        // Waits for the load the workspace began on its own. Most tests open with this line, so
        // that the first home reply cannot arrive in the middle of what they check.
        QTRY_VERIFY(!_workspace->controller()->loading());
        // Exactly one read: building and showing the workspace must not load the home module
        // twice.
        QCOMPARE(_backend->requestsFor("Home.Read").size(), 1);
        QVERIFY(_find<WorkspaceDashboard>("dashboard")->isVisible());
        QVERIFY(!_find<QPushButton>("sign-out")->isVisible()); // no sign-out on the home module
        QCoreApplication::processEvents();
        _shot("w1-dashboard");
    }

    // The rail's buttons light up under the mouse in a tint of the rail, so
    // their white marks stay seen.
    void theRailButtonsKeepTheirMarkUnderTheMouse()
    {
        auto *button = _find<QToolButton>(QStringLiteral("rail-menu"));
        QVERIFY(button);
        // Sets the hover state by hand, since the style takes it from this attribute. It does not
        // depend on a real pointer, which an offscreen window lacks.
        button->setAttribute(Qt::WA_UnderMouse, true);
        const QImage drawn = button->grab().toImage();
        button->setAttribute(Qt::WA_UnderMouse, false);
        // Beside the mark, inside the panel.
        const QColor panel = drawn.pixelColor(5, drawn.height() / 2);
        // Lightness runs from 0 to 255, so below 128 is the dark half, where a white mark still
        // stands out. The colour's name is printed when this fails.
        QVERIFY2(panel.lightness() < 128, qPrintable(panel.name()));
    }

    // The home module and its shortcut read "Início" in Portuguese and
    // "Home" in English, where "Início" alone is a start ("Start").
    void homeIsNamedInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("home");
        QTest::newRow("Portuguese") << "pt-PT"
                                    << "Início";
        QTest::newRow("English") << "en"
                                 << "Home";
    }

    void homeIsNamedInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, home);
        // The translations must be loaded before the language is chosen; the English row would
        // have nothing to show otherwise.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        QTRY_VERIFY(!_workspace->controller()->loading());
        PosLocaleController::useConfiguredCode(language);
        // Both texts are read straight after the switch, with no events processed, so the labels
        // must follow the language at once. They are copied so that the language and translations
        // can be put back before the comparison, which leaves the test when it fails.
        const QStringList shown{_find<ElidedLabel>("module-title")->text(), _find<QPushButton>("shortcut-home")->text()};
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(shown, QStringList({home, home}));
    }

    void customersOpenTheirEditorFromTheListAndSave()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _backend->setReply("Entity.Initial.Read",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Codigo", "C1"}, {"Nome", "Ana Lda"}},
                                                              Row{{"Codigo", "C2"}, {"Nome", "Bruno"}}})));
        // The full record holds fields the list row lacks, such as Telefone and Morada1. The "22"
        // checked further down can therefore come only from this second read, not from the row
        // that was clicked.
        _backend->setReply("Entity.Read",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Codigo", "C2"},
                                                                  {"Nome", "Bruno"},
                                                                  {"Telefone", "22"},
                                                                  {"Morada1", "Rua Nova"},
                                                                  {"Localidade", "Porto"},
                                                                  {"Codigo_Postal", "4000-001"},
                                                                  {"Descricao_Postal", "Porto"}}})));
        _backend->setReply("Entity.Update", FakeBackend::ok(FakeBackend::rows({})));
        _workspace->select(Modules::entities);
        QTRY_VERIFY(!_workspace->controller()->loading());
        auto *list = _find<EntityListView>("entity-list");
        QVERIFY(list && list->isVisible());
        QVERIFY(!_find<WorkspaceTable>("module-table")->isVisible());
        // Waits for the lines themselves: the controller may have finished before the list has
        // built them. The click below needs the second one to exist.
        QTRY_COMPARE(list->entityLines().size(), 2);

        // The read record opens in the editor, in the list's place.
        QTest::mouseClick(list->entityLines().at(1), Qt::LeftButton);
        // The second line was clicked, so the query must be C2. A screen that opened the first row
        // whatever was clicked would send C1 and fail here.
        QTRY_COMPARE(_backend->requestsFor("Entity.Read").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Read").first().elementText("Query"), QStringLiteral("C2"));
        QTRY_VERIFY(_workspace->entityEditor() && _workspace->entityEditor()->isVisible());
        EntityEditorView *editor = _workspace->entityEditor();
        QVERIFY(!list->isVisible());
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("Alterar cliente"));
        auto *phone = qobject_cast<QLineEdit *>(editor->ficha()->field("Telefone"));
        QVERIFY(phone && phone->isVisible());
        QCOMPARE(phone->text(), QStringLiteral("22"));
        _shot("w1b-entity-editor");

        // A cleared phone is sent empty; the save closes the editor and
        // reloads the list.
        phone->selectAll();
        QTest::keyClick(phone, Qt::Key_Backspace);
        // A second field is changed in the same save, so the request has to carry a new value and
        // an emptied one together.
        auto *name = qobject_cast<QLineEdit *>(editor->ficha()->field("Nome"));
        name->selectAll();
        QTest::keyClicks(name, "Bruno Lopes");
        // The list has been read before, so the count is taken just ahead of the save. The check
        // at the end asks only for more than this, leaving open how many reads the reload takes.
        const int loads = _backend->requestsFor("Entity.Initial.Read").size();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(_backend->requestsFor("Entity.Update").size(), 1);
        const auto update = _backend->requestsFor("Entity.Update").first();
        QCOMPARE(update.elementText("Query"), QStringLiteral("C2"));
        const Row ficha = update.children(QStringLiteral("EntidadeFicha"));
        QCOMPARE(ficha.value(u"Nome"), QStringLiteral("Bruno Lopes"));
        // Presence is checked apart from the value: the emptied phone must be in the request as an
        // empty field. Leaving it out would give the server no sign that it was cleared.
        QVERIFY(ficha.contains(u"Telefone"));
        QCOMPARE(ficha.value(u"Telefone"), QString());
        // The accessor turns null once the editor has closed, so `editor`, `phone` and `name` must
        // not be used from here on.
        QTRY_VERIFY(!_workspace->entityEditor());
        QTRY_VERIFY(list->isVisible());
        QTRY_VERIFY(_backend->requestsFor("Entity.Initial.Read").size() > loads);
    }

    void newCustomerOpensAnEmptyEditorAndBackReturnsToTheList()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _backend->setReply("Entity.Initial.Read",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Codigo", "C1"}, {"Nome", "Ana Lda"}}})));
        _workspace->select(Modules::entities);
        QTRY_VERIFY(!_workspace->controller()->loading());
        auto *list = _find<EntityListView>("entity-list");
        QTest::mouseClick(_find<QPushButton>("entity-new"), Qt::LeftButton);
        QTRY_VERIFY(_workspace->entityEditor() && _workspace->entityEditor()->isVisible());
        EntityEditorView *editor = _workspace->entityEditor();
        // The same editor serves both cases and its button tells them apart: "Criar cliente" here,
        // "Alterar cliente" for a record read from the server.
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("Criar cliente"));
        // The second tab stays disabled while the customer is new.
        QVERIFY(!editor->tabButton(1)->isEnabled());
        // A new customer has no code to show. Either no box at all or a hidden one is accepted,
        // hence the null test before isVisible().
        QWidget *code = editor->ficha()->fieldBox("Entidade");
        QVERIFY(!code || !code->isVisible());
        QTest::mouseClick(editor->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!_workspace->entityEditor());
        QVERIFY(list->isVisible());
        // Leaving by the back button must not save: no create request may have gone out.
        QVERIFY(_backend->requestsFor("Entity.Create").isEmpty());

        // Another module drops an open editor.
        QTest::mouseClick(_find<QPushButton>("entity-new"), Qt::LeftButton);
        QTRY_VERIFY(_workspace->entityEditor());
        _workspace->select(Modules::categories);
        // Here the module change alone closes the editor; its back button is not used.
        QTRY_VERIFY(!_workspace->entityEditor());
    }

    void modulesShowTheirListsAndPagesKeepTheModule()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->openDrawer();
        QVERIFY(_workspace->drawerOpen());
        // The number in the button's name is the module's index: drawer-module-6 opens the module
        // that the check below expects to be Modules::categories.
        QTest::mouseClick(_find<QPushButton>("drawer-module-6"), Qt::LeftButton);
        QVERIFY(!_workspace->drawerOpen());
        QTRY_VERIFY(!_workspace->controller()->loading());
        QCOMPARE(_workspace->controller()->moduleIndex(), int(Modules::categories));
        QVERIFY(_find<WorkspaceTable>("module-table")->isVisible());
        QVERIFY(_find<QPushButton>("sign-out")->isVisible());
        _shot("w2-categories");

        // Pages of their own leave the module, its rows and filters as they were.
        for (int page : {int(Modules::pos), int(Modules::typesAndSeries), int(Modules::user)}) {
            // The page goes on the stack over the workspace instead of changing its module. The
            // point of sale is an EmbeddedPosScreen, the other two are TabletAdminScreens.
            _workspace->select(page);
            QTRY_VERIFY(page == int(Modules::pos) ? qobject_cast<EmbeddedPosScreen *>(_stack->top()) != nullptr
                                                  : qobject_cast<TabletAdminScreen *>(_stack->top()) != nullptr);
            QCOMPARE(_workspace->controller()->moduleIndex(), int(Modules::categories));
            // The two rows are PAD and BEB from init(): still held while the page covers them, not
            // cleared.
            QCOMPARE(_workspace->controller()->rows().size(), 2);
            // Popped before the next turn, so that the next page again opens over the workspace
            // itself.
            _stack->pop(_stack->top());
        }
        // Module 3 is in no drawer section.
        QVERIFY(!_find<QPushButton>("drawer-module-3"));
    }

    // A drawer scrolled down and closed opens again from its top, its
    // entries where they stood.
    void theDrawerOpensAtItsTop()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        // At 420 pixels high the drawer's entries do not fit, which gives it something to scroll.
        _stack->resize(1200, 420);
        _workspace->openDrawer();
        // Delivers the pending layout requests of all widgets now, so the positions read next are
        // the settled ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar *bar = _find<QScrollArea>("drawer-scroll")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QWidget *entry = _find<QPushButton>("drawer-module-6");
        // Measured against the workspace, so it includes the drawer's scroll offset. An entry left
        // scrolled, or laid out in another place on reopening, gives a different number.
        const int entryAt = entry->mapTo(_workspace, QPoint(0, 0)).y();
        bar->setValue(bar->maximum());
        _workspace->closeDrawer();
        _workspace->openDrawer();
        // The layout is settled again before the comparison, so that a shift made by a late layout
        // pass is caught too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(entry->mapTo(_workspace, QPoint(0, 0)).y(), entryAt);
    }

    void supplierDocumentCopyLoadsItsDocuments()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _backend->setReply("Supplier.Document.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Documento", "VFT 7"}, {"Entidade", "Moagem"}}})));
        _workspace->select(Modules::supplierDocuments);
        // Becomes true when something other than the main workspace is on top. A page of another
        // type passes as well, because its cast gives null, so the check on `copy` below is what
        // proves a second workspace.
        QTRY_VERIFY(qobject_cast<WorkspaceScreen *>(_stack->top()) != _workspace);
        auto *copy = qobject_cast<WorkspaceScreen *>(_stack->top());
        QVERIFY(copy);
        // The choice opened a second workspace and left the main one on its home module.
        QCOMPARE(_workspace->controller()->moduleIndex(), int(Modules::home));

        // The copy's own first load goes out and its screen shows the result.
        QTRY_COMPARE(_backend->requestsFor("Supplier.Document.Query").size(), 1);
        QTRY_VERIFY(!copy->controller()->loading());
        // The copy works as the documents module with another title and another request: its index
        // is documents, not supplierDocuments.
        QCOMPARE(copy->controller()->moduleIndex(), int(Modules::documents));
        // Searched from the copy, not through _find(): the main workspace under it has widgets of
        // the same names.
        QCOMPARE(copy->findChild<ElidedLabel *>("module-title")->text(), QStringLiteral("Documento de Fornecedor"));
        QVERIFY(copy->findChild<QToolButton *>("refresh")->isEnabled());
        QVERIFY(!copy->findChild<QProgressBar *>()->isVisible());
        auto *table = copy->findChild<WorkspaceTable *>("module-table");
        QVERIFY(table && table->isVisible());
        QCOMPARE(copy->controller()->rows().size(), 1);
        _shot("w5-supplier-documents");

        // Another module closes the copy and is chosen in the main workspace.
        copy->select(Modules::categories);
        // Selecting inside the copy has two effects, awaited in turn: the copy leaves the stack,
        // then the main workspace, on home until now, moves to categories.
        QTRY_COMPARE(_stack->top(), _workspace);
        QTRY_COMPARE(_workspace->controller()->moduleIndex(), int(Modules::categories));
    }

    void leavingThePointOfSaleRestoresTheLanguage()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        // First case: a language was configured before the point of sale opened. It changes from
        // "de" to "fr" while that screen is up and must be "de" again after leaving.
        PosLocaleController::useConfiguredCode(QStringLiteral("de"));
        _workspace->select(Modules::pos);
        QTRY_VERIFY(qobject_cast<EmbeddedPosScreen *>(_stack->top()));
        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        _stack->pop(_stack->top());
        QTRY_COMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("de"));

        // Second case: no language was configured. After leaving, the setting must be absent
        // again, which is not the same as holding the device's language: neither "fr" nor the
        // earlier "de" may remain.
        PosLocaleController::followDevice();
        _workspace->select(Modules::pos);
        QTRY_VERIFY(qobject_cast<EmbeddedPosScreen *>(_stack->top()));
        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        _stack->pop(_stack->top());
        QTRY_VERIFY(!PosLocaleController::configuredCode());
    }

    // A sale on the point of sale changes the home figures: the dashboard
    // shows fresh ones when the user comes back to it, read once; another
    // module coming back reads no home figures.
    void comingBackFromThePointOfSaleRefreshesTheDashboard_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<int>("homeReads"); // on coming back
        QTest::newRow("home") << int(Modules::home) << 1;
        QTest::newRow("categories") << int(Modules::categories) << 0;
    }

    void comingBackFromThePointOfSaleRefreshesTheDashboard()
    {
        QFETCH(int, module);
        QFETCH(int, homeReads);
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(module);
        QTRY_VERIFY(!_workspace->controller()->loading());
        // Counted after the module has settled, so the reads of the start are not taken for reads
        // caused by coming back.
        const qsizetype homeBefore = _backend->requestsFor("Home.Read").size();
        // 1296.9 differs from the 1284.5 that init() scripted, so the dashboard can show it only
        // after a new read.
        const Row sold{{"Tipo", "Indicador"}, {"Descricao", "Vendas de hoje"}, {"Valor", "1296.9"}, {"Unidade", "EUR"}};
        _backend->setReply("Home.Read", FakeBackend::ok(FakeBackend::rows({sold})));
        _workspace->select(Modules::pos);
        QTRY_VERIFY(qobject_cast<EmbeddedPosScreen *>(_stack->top()));
        QCOMPARE(_backend->requestsFor("Home.Read").size(), homeBefore); // nothing while it is covered
        // Taken while the point of sale is up, so the refresh after the return can be counted as
        // exactly one more.
        const qsizetype categoryReads = _backend->requestsFor("Category.Query").size();
        _stack->pop(_stack->top());
        QTRY_COMPARE(_stack->top(), _workspace);
        if (module == int(Modules::home)) {
            // For the home row this waits for one read more than before. The next line then waits
            // for the figure, since the request arrives before the label changes.
            QTRY_COMPARE(_backend->requestsFor("Home.Read").size(), homeBefore + homeReads);
            QTRY_COMPARE(TestSupport::textOf(_find<QLabel>("dashboardValue")), WorkspaceDashboardData::value(sold));
            QVERIFY(_find<WorkspaceDashboard>("dashboard")->isVisible());
        } else {
            // A read the user asks for comes after anything the return would send.
            _find<QToolButton>("refresh")->click();
            // Once this request has arrived, a home read sent on returning would have arrived too.
            // That makes the next check, which expects zero further home reads, meaningful without
            // a fixed wait.
            QTRY_COMPARE(_backend->requestsFor("Category.Query").size(), categoryReads + 1);
            QCOMPARE(_backend->requestsFor("Home.Read").size(), homeBefore + homeReads);
        }
    }

    void searchReloadsAfterThePause()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(Modules::deliveries);
        QVERIFY(_backend->requestsFor("Delivery.Query").isEmpty()); // no search text, nothing sent
        auto *search = _find<QLineEdit>("search");
        for (const QString text : {"c", "ca", "caf"}) {
            search->setText(text);
            // setText() does not raise textEdited, which Qt keeps for changes made by the user, so
            // the signal is raised by hand to make this count as typing.
            Q_EMIT search->textEdited(text);
        }
        // Three edits give one request, and it carries the last text. Had the pause not restarted
        // at each edit, "c" or "ca" would have been sent first.
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Delivery.Query").first().elementText("Query"), QStringLiteral("caf"));
        QTRY_VERIFY(TestSupport::isShown(_find<WorkspaceTable>("module-table")));
        _shot("w3-deliveries");
    }

    // An opened delivery is read again and shown as a card in place of the
    // list, the reply's values over the row's; "VOLTAR" brings the list back.
    void aDeliveryOpensAsACardInPlaceOfTheList()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        // Estado is "Entregue" in the listed row and "Em trânsito" here, which shows which one
        // wins; Morada comes only with this reply. Documento and Entidade are missing here and
        // have to be kept from the row.
        _backend->setReply("Delivery.Read",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Estado", "Em trânsito"}, {"Total", "9,90"},
                                                                  {"Morada", "Rua do Sol 4"}}})));
        ReadOnlyBvForm *card = _openFirstDelivery();
        QVERIFY(card);
        auto *table = _find<WorkspaceTable>("module-table");
        QCOMPARE(_backend->requestsFor("Delivery.Read").first().elementText("Query"), QStringLiteral("GR 1"));
        // Collects the card's line edits in the order they are found, so the comparison checks the
        // order of the fields and that there are no others, as well as their values.
        QStringList shown;
        for (const QLineEdit *field : card->findChildren<QLineEdit *>())
            shown << field->text();
        QCOMPARE(shown, (QStringList{"GR 1", "Café", "Em trânsito", "Rua do Sol 4"}));
        _shot("w3-delivery-card");
        _find<QPushButton>("read-only-back")->click();
        QTRY_VERIFY(table->isVisible());
        // Going back must also close the record in the controller, not merely hide the card.
        QVERIFY(!_workspace->controller()->records().anyOpen());
    }

    // A delivery taller than the pane on a laptop screen scrolls: it opens
    // at its top, and its last field and "VOLTAR" are reached whole, not
    // squeezed or cut.
    void aTallDeliveryScrollsToItsLastFieldAndBack()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        // Two fields, forty numbered ones and two at the end make 44, far more than fit in a
        // window 768 high. The last, Ultimo, is the one looked for at the bottom.
        Row tall{{"Documento", "GR 1"}, {"Entidade", "Café"}};
        for (int field = 1; field <= 40; ++field)
            tall.append(QStringLiteral("Campo_%1").arg(field), QStringLiteral("valor %1").arg(field));
        tall.append(QStringLiteral("Observacoes"), QStringLiteral("Entregar de manhã"));
        tall.append(QStringLiteral("Ultimo"), QStringLiteral("fim"));
        _backend->setReply("Delivery.Read", FakeBackend::ok(FakeBackend::rows({tall})));
        _stack->resize(1366, 768);
        ReadOnlyBvForm *card = _openFirstDelivery();
        QVERIFY(card);
        auto *table = _find<WorkspaceTable>("module-table");
        QScrollArea *scroll = card->scrollArea();
        QCoreApplication::processEvents();
        QScrollBar *bar = scroll->verticalScrollBar();
        // A guard on the test itself: if the record fitted, the checks below would pass without
        // having shown anything about scrolling.
        QVERIFY2(bar->maximum() > 0, "the record fits: no scrolling to check");
        QCOMPARE(bar->value(), 0);
        _shot("w3-tall-delivery-top");

        // The box named after the field holds its line edit, so the search goes through the box to
        // reach the right one among more than forty.
        auto *last = card->findChild<QWidget *>("field-Ultimo")->findChild<QLineEdit *>();
        auto *back = _find<QPushButton>("read-only-back");
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        _shot("w3-tall-delivery-bottom");
        const QRect viewport = scroll->viewport()->rect();
        for (QWidget *widget : {static_cast<QWidget *>(last), static_cast<QWidget *>(back)}) {
            // The widget's rectangle in the viewport's coordinates, the same ones the viewport's
            // own rect() uses, so that contains() compares like with like.
            const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            QVERIFY2(viewport.contains(shown), qPrintable(widget->objectName()));
            // Whole on screen: no card around it cuts it.
            QCOMPARE(widget->visibleRegion(), QRegion(widget->rect()));
            // The full height a widget asks for is the larger of its hint and its minimum: with a
            // hint of 28 and a minimum of 32, it must be 32. A layout that squeezes its fields to
            // avoid scrolling fails here.
            QCOMPARE(widget->height(), widget->sizeHint().expandedTo(widget->minimumSize()).height());
        }
        back->click();
        QTRY_VERIFY(table->isVisible());
    }

    // A module chosen shows its list from the top, wherever the list of the
    // module before was left.
    void aChosenModuleShowsItsListFromTheTop()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        RowList deliveries;
        RowList categories;
        // Both lists get sixty rows, so both are taller than the page. A short second list would
        // bring the scroll bar to 0 by itself and hide a missing reset.
        for (int row = 1; row <= 60; ++row) {
            deliveries << Row{{"Documento", QStringLiteral("GR %1").arg(row)}, {"Entidade", "Café"}};
            categories << Row{{"Codigo", QStringLiteral("C%1").arg(row)}, {"Descricao", "Padaria"}};
        }
        _backend->setReply("Delivery.Query", FakeBackend::ok(FakeBackend::rows(deliveries)));
        _backend->setReply("Category.Query", FakeBackend::ok(FakeBackend::rows(categories)));
        _stack->resize(1366, 768);
        _workspace->select(Modules::deliveries);
        _workspace->controller()->setSearchText(QStringLiteral("caf"), false);
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible() && table->view()->model()->rowCount() == 60);
        // The page around the table does the scrolling, so its bar is the one moved and checked,
        // not the table's.
        QScrollBar *bar = _find<QScrollArea>("module-page")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());

        _workspace->select(Modules::categories);
        QTRY_VERIFY(!_workspace->controller()->loading() && table->isVisible());
        QCOMPARE(bar->value(), 0);
    }

    // A reload shows its progress bar in a place kept for it: the list
    // stays where it was under the pointer.
    void aReloadLeavesTheListWhereItIs()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(Modules::categories);
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(!_workspace->controller()->loading() && table->isVisible());
        // Lets a layout still pending finish, so `place` is the list's resting position and not
        // one on the way to it.
        QCoreApplication::processEvents();
        const QPoint place = table->mapTo(_workspace, QPoint(0, 0));
        // A reply that does not come holds the module in its loading state, so the progress bar
        // can be looked at without racing its end.
        _backend->setReply("Category.Query", FakeBackend::never());
        _find<QToolButton>("refresh")->click();
        QTRY_VERIFY(_workspace->controller()->loading());
        QCoreApplication::processEvents();
        QVERIFY(_find<QWidget>("list-pane")->findChild<QProgressBar *>()->isVisible());
        QCOMPARE(table->mapTo(_workspace, QPoint(0, 0)), place);
    }

    // A document row's "Eliminar" asks, deletes once the server confirms,
    // reloads the list and says so.
    void aDocumentRowIsDeletedAfterAsking()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _backend->setReply("Document.OpenEntity.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "C1"}, {"Nome", "Padaria"}}})));
        _backend->setReply("Document.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Documento", "31"}, {"Nome", "Padaria"}}})));
        _backend->setReply("Document.Delete",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Documento", "31"}, {"Eliminado", "1"}}})));
        _workspace->select(Modules::documents);
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible() && table->view()->model()->rowCount() == 1);
        // Taken before the deletion, so the reload at the end shows as a higher count.
        const qsizetype lists = _backend->requestsFor("Document.Query").size();
        // The action column is the last but one. With the documents module's 11 columns, the
        // action and the filler make 13, and 13 - 2 gives index 11, the twelfth column.
        const int action = table->view()->model()->columnCount() - 2; // then a filler
        QCOMPARE(table->view()->model()->index(0, action).data().toString(), "Eliminar");
        const QRect cell = table->view()->visualRect(table->view()->model()->index(0, action));
        // An item view receives its mouse events on its viewport, and visualRect() is in the
        // viewport's coordinates, so the click goes there.
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, cell.center());

        DocumentDeleteDialog *dialog = nullptr;
        // The dialog does not exist until the click has been handled, so the lookup sits inside
        // the retried condition and the pointer is set by the try that succeeds.
        QTRY_VERIFY((dialog = _stack->findChild<DocumentDeleteDialog *>()) && dialog->isVisible());
        // The controller marks the deletion as under way while the dialog is still asking. The
        // mark clears once the server has answered.
        QVERIFY(_workspace->controller()->records().deletingDocument());
        _shot("w2-document-delete");
        dialog->findChild<QPushButton *>("delete")->click();
        QTRY_COMPARE(_backend->requestsFor("Document.Delete").size(), 1);
        QTRY_VERIFY(!_workspace->controller()->records().deletingDocument());
        // The request names the document of the clicked row, "31", in its "xml" part.
        QCOMPARE(_backend->requestsFor("Document.Delete").first().children("xml").value(u"Documento"), "31");
        QTRY_VERIFY(_backend->requestsFor("Document.Query").size() > lists);
    }

    // On a laptop's 1366x768 the documents list shows every one of its
    // columns and the delete button, the text columns narrowed, without
    // scrolling sideways.
    void theDocumentsListFitsALaptop()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _backend->setReply("Document.OpenEntity.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "C1"}, {"Nome", "Padaria"}}})));
        _backend->setReply("Document.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Documento", "31"},
                                                                  {"Nome", "Padaria Central de Lisboa"},
                                                                  {"Tipo", "FT"},
                                                                  {"Descricao", "Fatura"},
                                                                  {"Serie", "A"},
                                                                  {"Data", "2024-05-01"},
                                                                  {"Vencimento", "2024-05-31"},
                                                                  {"Valor_Debito", "1.234,50"},
                                                                  {"Valor_Credito", "0,00"},
                                                                  {"Valor_Impostos", "230,85"},
                                                                  {"Valor_Total", "1.234,50"}}})));
        _stack->resize(1366, 768);
        _workspace->select(Modules::documents);
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible() && table->view()->model()->rowCount() == 1);
        // The resize may take effect late, and widths measured before it would belong to the old
        // window.
        QTRY_COMPARE(_stack->width(), 1366);
        QCoreApplication::processEvents();
        _shot("w3-documents-1366");
        auto *scroll = table->findChild<QScrollArea *>("tableScroll");
        // A maximum of 0 means the content is no wider than the area that shows it.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        const QRect shown = scroll->viewport()->rect();
        const QList<WorkspaceColumn> &columns = _workspace->controller()->columns();
        QCOMPARE(columns.size(), 11);
        // Runs one past the data columns on purpose: index 11, after columns 0 to 10, is the
        // delete button.
        for (int c = 0; c <= columns.size(); ++c) { // the columns, then the delete button
            const QRect cell = table->view()->visualRect(table->view()->model()->index(0, c));
            // The cell is placed in the table's viewport, which lies inside the scroll area. Its
            // corner is mapped outwards so that it can be compared with the visible area.
            const QRect inScroll(table->view()->viewport()->mapTo(scroll->viewport(), cell.topLeft()), cell.size());
            QVERIFY2(shown.contains(inScroll), qPrintable(c < columns.size() ? columns[c].title : "delete"));
            // Columns without a width of their own give up space when the window is narrow. They
            // may shrink, but not below 100 pixels.
            if (c < columns.size() && !columns[c].width)
                QVERIFY2(cell.width() >= 100, qPrintable(columns[c].title));
        }
    }

    // A touch terminal reads the list again by pulling it down from its top:
    // past the threshold the module load runs, with a round mark following
    // the pull meanwhile; a short pull, or one on a list scrolled down, does
    // nothing. The line under the finger is not opened.
    void pullingTheListDownReloadsIt_data()
    {
        QTest::addColumn<bool>("touch");
        QTest::addColumn<int>("down");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<bool>("reloads");
        // The distances are derived from the widget's own threshold, so the rows stay on the right
        // side of it if it changes: 30 pixels beyond it, and half of it.
        const int past = PullToRefresh::threshold + 30;
        QTest::newRow("finger, past the threshold") << true << past << false << true;
        QTest::newRow("mouse, past the threshold") << false << past << false << true;
        QTest::newRow("finger, short of it") << true << PullToRefresh::threshold / 2 << false << false;
        QTest::newRow("finger, list scrolled down") << true << past << true << false;
    }

    void pullingTheListDownReloadsIt()
    {
        QFETCH(bool, touch);
        QFETCH(int, down);
        QFETCH(bool, scrolled);
        QFETCH(bool, reloads);
        // Forty rows make the page scroll, which the "list scrolled down" row needs.
        RowList categories;
        for (int i = 0; i < 40; ++i)
            categories << Row{{"Codigo", QStringLiteral("C%1").arg(i)}, {"Descricao", QStringLiteral("Categoria %1").arg(i)}};
        _backend->setReply("Category.Query", FakeBackend::ok(FakeBackend::rows(categories)));
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(Modules::categories);
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible() && table->view()->model()->rowCount() == 40);
        QTRY_VERIFY(!_workspace->controller()->loading());
        // Climbs from the table to the page's content, to the viewport that holds it and on to the
        // scroll area. If the nesting changes, the cast gives null and the next line stops the
        // test.
        auto *page = qobject_cast<QScrollArea *>(table->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(page);
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 0); // once laid out
        if (scrolled)
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const qsizetype sent = _backend->requestsFor("Category.Query").size();
        QWidget *lines = table->view()->viewport();
        // The row lying 10 pixels below the top edge of what is visible, found by mapping that
        // point into the table. rowAt() gives -1 when no row is there, as when a heading or the
        // count is at the top.
        const int firstShown = table->view()->rowAt(lines->mapFrom(page->viewport(), QPoint(0, 10)).y());
        // Starts on the row after that one: 30 gives row 31, and -1 is raised to 0 and gives row
        // 1. The press thus lands on a row in view, whether or not the page was scrolled.
        const QPoint from = table->view()->visualRect(table->view()->model()->index(qMax(0, firstShown) + 1, 1)).center();
        PullToRefresh *pull = _workspace->pullToRefresh();
        bool cueShown = false;
        // The mark's state is read at the end of the drag, before the lift, and kept for the check
        // below.
        _pull(lines, from, down, touch, [&] { cueShown = pull->cue()->isVisible() && pull->isPulling(); });
        QCoreApplication::processEvents();
        // The mark also shows for a pull that stops short of the threshold: it follows the pull,
        // not the decision to reload. Only the scrolled list shows none.
        QCOMPARE(cueShown, !scrolled);
        QVERIFY(!pull->cue()->isVisible());
        QVERIFY(!_workspace->recordEditor()); // the line pressed did not open
        if (reloads) {
            // Exactly one load for one pull, although several moves were sent.
            QTRY_COMPARE(_backend->requestsFor("Category.Query").size(), sent + 1);
            QTRY_VERIFY(!_workspace->controller()->loading());
        } else {
            // A load starts at once when it runs: none started.
            QVERIFY(!_workspace->controller()->loading());
            QCOMPARE(_backend->requestsFor("Category.Query").size(), sent);
        }
        // A tap on a line still opens it.
        QTest::mouseClick(lines, Qt::LeftButton, {}, from);
        QTRY_VERIFY(_workspace->recordEditor());
    }

    // On a laptop's screen (1366 wide) a list gives its width to the columns
    // whose texts need it: no heading or cell is cut while another column has
    // width to spare, and nothing scrolls sideways. In both languages: the
    // English headings are longer.
    void listsUseTheWidthThereIs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("module");
        for (const QString &language : {QStringLiteral("pt-PT"), QStringLiteral("en")}) {
            QTest::addRow("documents, %s", qPrintable(language)) << language << int(Modules::documents);
            QTest::addRow("catalogue, %s", qPrintable(language)) << language << int(Modules::catalog);
            QTest::addRow("document search, %s", qPrintable(language)) << language << int(Modules::documentSearch);
        }
    }

    void listsUseTheWidthThereIs()
    {
        QFETCH(QString, language);
        QFETCH(int, module);
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        // Runs on every way out, including a failed check, so a failure in the English row does
        // not leave its language to the tests after it.
        const auto restore = qScopeGuard([] {
            PosLocaleController::followDevice();
            BvTranslations::clear();
        });
        PosLocaleController::useConfiguredCode(language);
        // One row answers both requests: several values stand under two names, such as Nome and
        // Nome_Entidade or Tipo and Tipo_Documento, so the document list and the document search
        // each find the ones they read.
        const Row document{{"Documento", "734"},
                           {"Nome", "Mercearia São João, Lda."},
                           {"Nome_Entidade", "Mercearia São João, Lda."},
                           {"Tipo", "FS"},
                           {"Tipo_Documento", "FS"},
                           {"Descricao", "Fatura simplificada"},
                           {"Serie", "A"},
                           {"Numero_Documento", "78"},
                           {"Data", "2025-03-12"},
                           {"Data_Documento", "2025-03-12"},
                           {"Vencimento", "2025-04-11"},
                           {"Data_Vencimento", "2025-04-11"},
                           {"Valor_Debito", "1.234,50"},
                           {"Valor_Credito", "0,00"},
                           {"Valor_Impostos", "230,85"},
                           {"Valor_Total", "1.234,50"},
                           {"Valor_Divida", "1.234,50"},
                           {"Fechado", "1"}};
        // Long texts beside short ones, so that the columns with little to show have to leave
        // their width to the description and the category.
        const Row article{{"Referencia", "PAD0113"},
                          {"Descricao", "Bolo de bolacha com natas e café (fatia grande)"},
                          {"Descricao_Categoria", "Pastelaria e bolos de aniversário"},
                          {"Preco_Venda", "12,50"},
                          {"Activo", "1"}};
        _backend->setReply("Document.OpenEntity.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "C1"}, {"Nome", "Mercearia"}}})));
        _backend->setReply("Document.Query", FakeBackend::ok(FakeBackend::rows({document})));
        _backend->setReply("Document.Search", FakeBackend::ok(FakeBackend::rows({document})));
        _backend->setReply("Catalog.Query", FakeBackend::ok(FakeBackend::rows({article})));
        _stack->resize(1366, 768);
        QTRY_COMPARE(_stack->width(), 1366);
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(module);

        // The two branches below fill these from different widgets, and the checks after them then
        // work the same for both kinds of list.
        QTableView *view = nullptr;
        QList<QWidget *> headings; // those the list draws itself
        QStringList titles;
        QScrollBar *sideways = nullptr;
        if (module == Modules::documentSearch) {
            DocumentSearchView *search = nullptr;
            QTRY_VERIFY((search = _workspace->findChild<DocumentSearchView *>()) && search->isVisible());
            // The search view does some loading before it can search, so the search is started
            // only once that is done. Unlike the other two modules, it lists nothing until asked.
            QTRY_VERIFY(_workspace->documentSearch()->prepared());
            TaskStarter::start(_workspace, _workspace->documentSearch()->search());
            QTRY_VERIFY(search->results() && search->results()->isVisible()
                        && search->results()->table()->model()->rowCount() == 1);
            view = search->results()->table();
            // The results table scrolls by itself, while a WorkspaceTable lies inside an outer
            // scroll area. The sideways bar to check is therefore a different one in each branch.
            sideways = view->horizontalScrollBar();
            for (int c = 0; c < DocumentSearchResults::stateColumn; ++c)
                titles << view->model()->headerData(c, Qt::Horizontal).toString();
        } else {
            auto *table = _find<WorkspaceTable>("module-table");
            QTRY_VERIFY(table->isVisible() && table->view()->model()->rowCount() == 1);
            view = table->view();
            sideways = table->findChild<QScrollArea *>("tableScroll")->horizontalScrollBar();
            // Headings come in two kinds, plain labels and the catalogue's sort buttons. In this
            // branch only the number of titles is used further down, so it does not matter that
            // labels are collected before buttons.
            for (auto *heading : table->findChild<QWidget *>("tableHeader")->findChildren<ElidedLabel *>())
                titles << heading->text();
            for (auto *heading : table->findChildren<QPushButton *>(QRegularExpression("^catalog-sort-")))
                titles << heading->accessibleName();
        }
        QTRY_VERIFY(!_workspace->controller()->loading());
        QCoreApplication::processEvents();

        QCOMPARE(sideways->maximum(), 0);
        // Headings are measured in bold and cells in the normal font. Bold text is usually wider,
        // so one measure for both would let cut headings pass.
        QFont bold = view->font();
        bold.setBold(true);
        const QFontMetrics cells(view->font());
        const QFontMetrics heads(bold);
        QVERIFY(!titles.isEmpty());
        // Goes over the columns that have a heading, so an action or filler column after them is
        // left out.
        for (int c = 0; c < titles.size(); ++c) {
            const QString text = view->model()->index(0, c).data().toString();
            const int width = view->columnWidth(c);
            QVERIFY2(_cellWidth(cells, text) <= width,
                     qPrintable(QStringLiteral("%1 (%2 in %3)").arg(text).arg(_cellWidth(cells, text)).arg(width)));
        }
        // Every heading the list draws shows whole.
        if (module != Modules::documentSearch) {
            auto *table = _find<WorkspaceTable>("module-table");
            // Asks the label for the lines it really draws: one line equal to the full text means
            // it was neither shortened nor wrapped.
            for (auto *heading : table->findChild<QWidget *>("tableHeader")->findChildren<ElidedLabel *>())
                QCOMPARE(heading->shownLines(), QStringList{heading->text()});
            // The accessible name holds the whole title, so a button text that differs from it has
            // been shortened to fit.
            for (auto *heading : table->findChildren<QPushButton *>(QRegularExpression("^catalog-sort-")))
                QCOMPARE(heading->text(), heading->accessibleName());
        } else {
            QHeaderView *header = view->horizontalHeader();
            // The header draws these titles itself, so there is no label to ask. The needed width
            // is worked out as for a cell and compared with the section.
            for (int c = 0; c < titles.size(); ++c)
                QVERIFY2(_cellWidth(heads, titles[c]) <= header->sectionSize(c), qPrintable(titles[c]));
        }
        _shot(QStringLiteral("w-widths-%1-%2").arg(module).arg(language));
    }

    // However few its rows, a list starts right under its count, at the top
    // of the page, as the lists of many rows do.
    void aShortListStaysAtTheTop_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rows");
        QTest::newRow("documents, one") << int(Modules::documents) << "Document.Query" << 1;
        QTest::newRow("documents, three") << int(Modules::documents) << "Document.Query" << 3;
        QTest::newRow("catalogue, one") << int(Modules::catalog) << "Catalog.Query" << 1;
    }

    void aShortListStaysAtTheTop()
    {
        QFETCH(int, module);
        QFETCH(QString, action);
        QFETCH(int, rows);
        QTRY_VERIFY(!_workspace->controller()->loading());
        _backend->setReply("Document.OpenEntity.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "C1"}, {"Nome", "Padaria"}}})));
        RowList listed;
        // The row has both Documento and Referencia, so the same builder serves the document list
        // and the catalogue.
        for (int row = 1; row <= rows; ++row)
            listed << Row{{"Documento", QString::number(30 + row)}, {"Referencia", QStringLiteral("PAD0%1").arg(row)},
                          {"Nome", "Padaria"}, {"Descricao", "Fatura"}, {"Valor_Total", "1,00"}};
        _backend->setReply(action, FakeBackend::ok(FakeBackend::rows(listed)));
        _stack->resize(1366, 768);
        _workspace->select(WorkspaceModules::Index(module));
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible() && table->view()->model()->rowCount() == rows);
        QCoreApplication::processEvents();
        _shot(QStringLiteral("w-short-list-%1-%2").arg(module).arg(rows));
        auto *count = table->findChild<QLabel *>("resultCount");
        auto *scroll = table->findChild<QScrollArea *>("tableScroll");
        QWidget *page = table->parentWidget();
        // The page has room to spare below the list.
        QVERIFY(page->height() > table->height() + 200);
        // With more than 200 pixels free below, a layout that centred the table or spread the
        // space would move it away from 0.
        QCOMPARE(table->y(), 0);
        // The spare height must not go to the count label either: stretched, it would push the
        // list down while the table itself still started at 0.
        QCOMPARE(count->height(), count->sizeHint().height());
        // QRect::bottom() is the last row of pixels inside, hence the + 1. A count at 0 with a
        // height of 20 has its bottom at 19, and with a spacing of 6 the list may start at 26 at
        // the latest.
        QVERIFY2(scroll->y() <= count->geometry().bottom() + 1 + table->layout()->spacing(),
                 qPrintable(QStringLiteral("the list starts at %1, the count ends at %2")
                                .arg(scroll->y())
                                .arg(count->geometry().bottom())));
    }

    // "GRAVAR" on a listed document goes from its editor through the
    // documents service to the back end and back: the document is read
    // again once, and the workspace reads its list again.
    void aSavedDocumentIsReadOnce()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        const Row listed{{"Documento", "31"}, {"Entidade", "C1"}, {"Nome", "Padaria"}};
        _backend->setReply("Document.OpenEntity.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "C1"}, {"Nome", "Padaria"}}})));
        _backend->setReply("Document.Query", FakeBackend::ok(FakeBackend::rows({listed})));
        // What the server holds is the listed row plus a state and two dates, so the editor has
        // more to work with than the list gave it.
        Row stored = listed;
        stored.insert("Estado", "Aberto");
        stored.insert("Data_Documento", "2026-01-02");
        stored.insert("Data_Vencimento", "2026-02-01");
        _backend->setReply("Document.Read", FakeBackend::ok(FakeBackend::rows({stored})));
        _workspace->select(Modules::documents);
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible() && table->view()->model()->rowCount() == 1);
        Q_EMIT table->rowActivated(_workspace->controller()->rows().first());
        QTRY_VERIFY(_workspace->documentEditor() && _workspace->documentEditor()->isVisible());
        QPushButton *save = _workspace->documentEditor()->button("save");
        // The button becomes enabled when the document can be saved. Counting or clicking sooner
        // would mix the read that opens the document with the one that follows the save.
        QTRY_VERIFY(save->isEnabled());
        const qsizetype reads = _backend->requestsFor("Document.Read").size();
        const qsizetype lists = _backend->requestsFor("Document.Query").size();
        // Nothing was edited beforehand: the save is sent all the same.
        save->click();
        QTRY_COMPARE(_backend->requestsFor("Document.Update").size(), 1);
        // Waits for the editor to accept a save again, so the reads that belong to the first one
        // are in before they are counted.
        QTRY_VERIFY(save->isEnabled());
        QTRY_VERIFY(_backend->requestsFor("Document.Query").size() > lists);
        // Compared exactly, unlike the list count above it: a second read, as would come from the
        // editor and the workspace both asking, fails here.
        QCOMPARE(_backend->requestsFor("Document.Read").size(), reads + 1);
        QCOMPARE(_backend->requestsFor("Document.Update").first().elementText("Query"), "31");
        // The document is still the open record after the save. If none were open, the empty Row
        // would fail the comparison instead of the test reading a missing value.
        QCOMPARE(_workspace->controller()->records().row(WorkspaceRecord::document).value_or(Row()).value(u"Documento"),
                 "31");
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
        _workspace->controller()->setSearchText(QStringLiteral("caf"), false);
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());
        auto *table = _find<WorkspaceTable>("module-table");
        QTRY_VERIFY(table->isVisible());
        QCOMPARE(table->view()->model()->rowCount(), 2000);

        // With an hour's pause no reload can start during the test, so a reset of the model could
        // only come from the typing itself.
        _workspace->controller()->setSearchDelay(std::chrono::hours(1));
        // A rebuilt list resets its model, which this spy counts. The row count and the text of
        // the last line, checked at the end, show that the contents stayed as well.
        QSignalSpy reset(table->view()->model(), &QAbstractItemModel::modelReset);
        auto *search = _find<QLineEdit>("search");
        search->setFocus();
        // The field already holds "caf" from the controller. The keys make it "cafe", then "caf"
        // again, then "cafes", so both adding and removing a letter are covered.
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
        // With English chosen and a Portuguese sentence from the server, a change made to the text
        // on its way to the label would show.
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        _backend->setReply("Delivery.Query",
                           FakeBackend::ok(FakeBackend::rows(
                               {Row{{"Erro", "1"}, {"Erro_Texto", "O documento tem faturas vencidas."}}})));
        _workspace->select(Modules::deliveries);
        _workspace->controller()->setSearchText(QStringLiteral("abc"), false);
        // The load itself counts as successful although the row carries Erro "1": the server's
        // refusal is kept as a text for the pane, not returned as a failed task.
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());
        // Read before the language is put back, compared after, so a failure does not leave
        // English behind.
        const QString shown = _find<QLabel>("load-error")->text();
        PosLocaleController::followDevice();
        QCOMPARE(shown, QStringLiteral("O documento tem faturas vencidas."));
    }

    void headerFollowsTheWidth()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        auto *company = _find<QWidget>("company-header");
        // The company header has three widths, checked from wide to narrow: 240 at 1200, 170 at
        // 700 and 80 at 560.
        QTRY_COMPARE(company->width(), 240);
        QVERIFY(!_find<QPushButton>("pos")->text().isEmpty());
        _stack->resize(700, 700);
        QTRY_COMPARE(company->width(), 170);
        QVERIFY(_find<QPushButton>("pos")->text().isEmpty()); // an icon button below 900
        _stack->resize(560, 700);
        // Checks that the window really got this narrow. A minimum width set by some widget would
        // hold it wider, and the checks below would then be about another size.
        QTRY_COMPARE(_stack->window()->width(), 560);
        QTRY_COMPARE(company->width(), 80);
        QTRY_VERIFY(_find<WorkspaceDashboard>("dashboard") && _find<WorkspaceDashboard>("dashboard")->layoutWidth() < 500);
        QTest::qWait(50);
        _shot("w4-narrow");
    }

    // The dashboard is as wide as the pane inside, less 36, after every
    // resize, and a scroll bar beside it takes nothing off.
    void dashboardFollowsThePaneWidth()
    {
        // Forty figures are more than fit in a window 700 high, so there is a scroll bar beside
        // the dashboard, the case in which its width could come out wrong.
        RowList rows;
        for (int i = 0; i < 40; ++i)
            rows << Row{{"Tipo", "Indicador"}, {"Descricao", QStringLiteral("Figura %1").arg(i)}, {"Valor", "1"}};
        _backend->setReply("Home.Read", FakeBackend::ok(FakeBackend::rows(rows)));
        // The first load may have been answered with the default rows, so the module is loaded
        // again to be sure of the forty.
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());
        auto *dashboard = _find<WorkspaceDashboard>("dashboard");
        auto *pane = _find<QWidget>("list-pane");
        QTRY_VERIFY(dashboard->isVisible());
        // The widths go down and then jump up, so growing is checked as well as shrinking. At 837
        // and 836 the pane is 721 and 720 wide.
        for (int width : {1200, 960, 837, 836, 700, 1400}) {
            _stack->resize(width, 700);
            // The rail (58), the margins around and inside the pane (14 each)
            // and the pane's border (1 each side).
            const int inner = width - 58 - 4 * 14 - 2;
            // At 1200 the pane is 1200 - 58 - 56 - 2 = 1084 and the dashboard 1084 - 36 = 1048.
            QTRY_COMPARE(pane->width(), inner);
            QTRY_COMPARE(dashboard->layoutWidth(), inner - 36);
        }
    }

    // What the list pane shows when there is no list: each state's own text.
    void paneStates_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("key");
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("isError");
        const RowList none;
        // A refusal comes as an ordinary reply whose row carries Erro and Erro_Texto, not as a
        // broken request.
        const RowList failed{Row{{"Erro", "1"}, {"Erro_Texto", "O servidor está em manutenção."}}};
        // Plenty of customers for the "too short" row: the hint must show although the back end
        // has rows to give.
        RowList many;
        for (int i = 0; i < 51; ++i)
            many << Row{{"Codigo", QStringLiteral("C%1").arg(i)}, {"Nome", QStringLiteral("Cliente %1").arg(i)}};
        QTest::newRow("load error") << int(Modules::deliveries) << "abc"
                                    << "Delivery.Query" << failed << "O servidor está em manutenção." << true;
        QTest::newRow("no filter yet") << int(Modules::deliveries) << ""
                                       << "Delivery.Query" << none << "Indique um filtro para pesquisar." << false;
        QTest::newRow("home without rows") << int(Modules::home) << ""
                                           << "Home.Read" << none << "Sem dados." << false;
        QTest::newRow("list without rows") << int(Modules::categories) << ""
                                           << "Category.Query" << none << "Sem resultados para esta consulta." << false;
        QTest::newRow("search without results")
            << int(Modules::deliveries) << "abc"
            << "Delivery.Query" << none << "Sem resultados para esta consulta." << false;
        // The empty expected text is a mark, not a value: the test puts the hint from
        // BrevantErrorText in its place.
        QTest::newRow("entity search too short") << int(Modules::entities) << "ab"
                                                 << "Entity.Initial.Read" << many << "" << false;
    }

    void paneStates()
    {
        QFETCH(int, module);
        QFETCH(QString, search);
        QFETCH(QString, key);
        QFETCH(RowList, reply);
        QFETCH(QString, shown);
        QFETCH(bool, isError);
        if (shown.isEmpty())
            shown = BrevantErrorText::entitySearchMinimumHint();
        QTRY_VERIFY(!_workspace->controller()->loading());
        // Scripted after the first home load has ended, so that load still gets the default rows
        // and the home case depends on the explicit load below.
        _backend->setReply(key, FakeBackend::ok(FakeBackend::rows(reply)));
        // Home is already the current module and is simply loaded again.
        if (module != Modules::home)
            _workspace->select(module);
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->controller()->setSearchText(search, false);
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());

        auto *message = _find<QLabel>("body-message");
        auto *error = _find<QLabel>("load-error");
        auto *retry = _find<QPushButton>("retry-load");
        // The plain message and the error exclude each other, and the retry button goes with the
        // error. A search without results must not offer a retry.
        QCOMPARE(message->isVisible(), !isError);
        QCOMPARE(error->isVisible(), isError);
        QCOMPARE(retry->isVisible(), isError);
        QCOMPARE((isError ? error : message)->text(), shown);
        if (!isError)
            return;
        // "Tentar novamente" loads the module again.
        QCOMPARE(retry->text(), QStringLiteral("Tentar novamente"));
        // Counted just before the click, since the module has already sent this request at least
        // once.
        const qsizetype sent = _backend->requestsFor(key).size();
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(_backend->requestsFor(key).size(), sent + 1);
    }

    // "EFactura" shows the e-invoice view, and reloading the module searches.
    void eInvoicesShowTheirView()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(WorkspaceModules::fiscalModuleIndex());
        FiscalView *view = nullptr;
        QTRY_VERIFY((view = _workspace->findChild<FiscalView *>()) && view->isVisible());
        QTRY_VERIFY(!view->controller()->busy());
        // The view asks for its entities once when it opens. This is checked after it has stopped
        // being busy, so a second request would have been seen.
        QCOMPARE(_backend->requestsFor("Fiscal.Entity.Query").size(), 1);
        const qsizetype searches = _backend->requestsFor("Fiscal.Query").size();
        // The workspace's own load must reach the view: it shows up as one more "Fiscal.Query",
        // although the view was not touched directly.
        QVERIFY(TestSupport::run(_workspace->controller()->load()).ok());
        QTRY_COMPARE(_backend->requestsFor("Fiscal.Query").size(), searches + 1);
    }

    void sessionEndReturnsToSignIn()
    {
        QTRY_VERIFY(!_workspace->controller()->loading());
        // The spy is in place before the module is chosen, so the signal cannot be missed however
        // early it comes.
        QSignalSpy closing(_workspace, &WorkspaceScreen::closeRequested);
        // The fault comes with an ordinary module load. No request made for checking the session
        // is involved.
        _backend->setReply("Category.Query", FakeBackend::ok(FakeBackend::fault("SESSION_INVALID")));
        _workspace->select(Modules::categories);
        // One close request and one dialog for the ended session: the user must not be told twice.
        QTRY_COMPARE(closing.count(), 1);
        QCOMPARE(_dialogs->asked().size(), 1);
        QCOMPARE(_dialogs->asked().first().text, QStringLiteral("A sessão terminou. Volte a entrar."));
        QCOMPARE(_dialogs->asked().first().title, QString()); // the words alone, and "OK"
    }

    // The document list's filter card is built with the workspace, before a
    // user's language may be taken: its labels and tips follow a change.
    void documentFiltersFollowTheLanguage()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        QTRY_VERIFY(!_workspace->controller()->loading());
        _workspace->select(Modules::documents);
        QTRY_VERIFY(!_workspace->controller()->loading());
        auto *customers = _find<BvValueList>("document-customers");
        auto *types = _find<BvValueList>("document-types");
        auto *pick = _find<QToolButton>("document-pick-customer");
        QVERIFY(customers && types && pick);
        // The Portuguese label is checked first, so the English one below is known to come from
        // the change and not from how the card was built.
        QCOMPARE(customers->decoration().label, QStringLiteral("Cliente"));

        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // Read directly after the switch and kept, so that language and translations are restored
        // before the comparison can leave the test.
        const QStringList english{customers->decoration().label, types->decoration().label, pick->toolTip()};
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(english, QStringList({"Customer", "Document type", "Search another customer"}));
    }
};

// Supplies a main() that runs the class above. The class is declared in a source file, so its
// generated meta-object code has to be included after it; without that line the slots would not
// link.
QTEST_MAIN(TestWorkspaceScreen)
#include "tst_workspace_screen.moc"
