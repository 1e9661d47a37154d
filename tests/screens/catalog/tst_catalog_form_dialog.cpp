// The catalog road in a real window, against the demo shop's catalog: the
// list, an article opened, its Complemento and then its Ficha saved, back
// on the list; and a category created from its module.
#include "widget_reads.h"
#include "demo_catalog_editor.h"
#include "demo_catalog_links.h"
#include "demo_catalog_movements.h"
#include "demo_catalog_prices.h"
#include "demo_shop_customers.h"
#include "fake_backend.h"
#include "grid_clicks.h"
#include "task_runner.h"

#include "screens/catalog/catalog_current_account_controller.h"
#include "screens/catalog/catalog_current_account_panel.h"
#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_form_dialog.h"
#include "screens/catalog/catalog_language_controller.h"
#include "screens/catalog/catalog_language_panel.h"
#include "screens/catalog/catalog_line_editor_dialog.h"
#include "screens/catalog/catalog_links_panel.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "screens/catalog/catalog_prices_panel.h"
#include "screens/catalog/price_editor.h"
#include "screens/catalog/category_form.h"
#include "screens/catalog/workspace_catalog_cards.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_search_field.h"
#include "services/workspace/workspace_modules.h"
#include "screens/window/workspace_screen.h"
#include "screens/workspace/workspace_table.h"
#include "services/client/brevant_service.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "screens/catalog/catalog_article_picker.h"
#include "screens/catalog/catalog_line_list.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"
#include "widgets/value_list_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using Modules = WorkspaceModules::Index;

namespace {

// Both the workspace that init() builds and the service that readOnlyComplementoAndFailedLookup()
// makes by hand run under this session.
const BrevantSession _session{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1"),
                              QStringLiteral("Café Central"), QStringLiteral("demo")};

// Types as a user would, with key events, so the field's validator and its edit signals take part;
// setText() would go past the validator. Selecting everything and pressing Backspace first means
// the old text never mixes with the new one.
void _type(QLineEdit *field, const QString &text)
{
    // QVERIFY only returns from this helper: the failure is recorded, but the calling test goes on
    // with its next line.
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The text a line list shows in a cell.
QString _cellText(CatalogLineList *list, int row, int column)
{
    // Reads the display role, so what callers compare is the formatted text, decimals included: a
    // quantity typed as "2,5" is expected back as "2,50000".
    return list->table()->model()->index(row, column).data().toString();
}

} // namespace

// Drives the catalog through real widgets over a fake backend. Qt Test calls init() before and
// cleanup() after every test function and every data row, so each gets its own backend, window and
// workspace, and no saved article or added line carries over. The tests act with clicks and keys,
// wait for the controllers to settle, then check the widgets, and in one case the requests the
// backend recorded.
class TestCatalogFormDialog : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Created without a parent and deleted in cleanup(). The workspace is its root page, and
    // cleanup() has no delete of its own for it.
    PageStack *_stack = nullptr;
    WorkspaceScreen *_workspace = nullptr;

    // Looked up by name at each call rather than kept, so a change of module cannot leave a stale
    // pointer here. It gives null when no such table exists, so select a module before using the
    // result.
    WorkspaceTable *_table() const { return _stack->findChild<WorkspaceTable *>(QStringLiteral("module-table")); }

    // Grabs the given widget, or the whole window when none is given.
    void _shot(const QString &name, QWidget *widget = nullptr)
    {
        // Without the environment variable nothing is grabbed, so ordinary runs write no files.
        // Its value is the target folder, which must exist already because saving a pixmap does
        // not create folders.
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            (widget ? widget : _stack->window())
                ->grab()
                .save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

    // The first article of the catalog list, opened in its editor.
    CatalogFormDialog *_openFirstArticle()
    {
        // The helper does its own selecting and waiting, so a test can call it straight after
        // init(), or with the catalog already on screen.
        _workspace->select(Modules::catalog);
        // qWaitFor is used because the QTRY macros leave with a bare return, which does not
        // compile in a function that returns a pointer. The null result hands the failure to the
        // caller, which checks it with QVERIFY.
        if (!QTest::qWaitFor([this] { return _table()->rows().size() == 20; }, TestSupport::waitLimitMs))
            return nullptr;
        QTableView *view = _table()->view();
        // An item view takes its mouse events on the viewport, and visualRect() is in viewport
        // coordinates, so the click must go there and not to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        // Filled in by the lambda below through its reference capture, so the editor found by the
        // last poll is still at hand after the wait.
        CatalogFormDialog *editor = nullptr;
        // The cast gives null while there is no record editor or it is of another type, so the
        // wait ends only on a visible article editor.
        const bool shown = QTest::qWaitFor([this, &editor] {
            editor = qobject_cast<CatalogFormDialog *>(_workspace->recordEditor());
            return editor && editor->isVisible();
        }, TestSupport::waitLimitMs);
        // On a timeout the pointer may already be set while the editor is not yet visible; null is
        // returned then too, so callers never get a hidden editor.
        return shown ? editor : nullptr;
    }

private Q_SLOTS:
    // The order matters: the language is fixed and the backend is listening with its replies
    // installed before the workspace is built and can ask for anything.
    void init()
    {
        // The expected texts below are Portuguese and the numbers use a decimal comma, so the
        // tests must not depend on the language of the machine they run on.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _backend = new FakeBackend(this);
        // The backend must listen before its url() is handed to the service below.
        QVERIFY(_backend->listenTrusted());
        // The fallback is a successful answer with no rows, so a call that the demo data does not
        // cover reads as an empty list and not as an error.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        installDemoShopCompany(*_backend);
        installDemoCatalogEditor(*_backend);
        installDemoCatalogPrices(*_backend);
        installDemoCatalogLinks(*_backend);
        installDemoCatalogMovements(*_backend);
        auto service = BrevantService::create({.api = _backend->url().toString()});
        _stack = new PageStack;
        _workspace = new WorkspaceScreen(service, _session, [] { return new QLabel(QStringLiteral("Café Central")); });
        _stack->setRoot(_workspace);
        // Wide enough for the catalog's filter card to stand on one row, which
        // filterCardRowAndEditorToTop() relies on and comes back to after narrowing the window.
        _stack->resize(1400, 900);
        _stack->show();
        // Clicks and isVisible() checks need a window that is really on screen, so no test starts
        // before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(_stack, TestSupport::waitLimitMs));
    }

    // Runs after a failed test as well, so a failure in one test does not leave its window or
    // backend to the next.
    void cleanup()
    {
        // The window goes first, so the backend outlives the widgets and controllers that talk to
        // it.
        delete _stack;
        // The test object is the backend's parent and would delete it only at the very end;
        // deleting it here keeps the backends from piling up, one for each test.
        delete _backend;
    }

    // The Complemento is saved first because the editor stays open after it; saving the Ficha
    // closes the editor and goes back to the list, so the two cannot change places.
    void articleSavedInBothSections()
    {
        _workspace->select(Modules::catalog);
        QTRY_COMPARE(_table()->rows().size(), 20);
        // The row count alone is not taken as the end of loading; the controller must say so too
        // before a row is read and clicked.
        QTRY_VERIFY(!_workspace->controller()->loading());
        _shot("c1-catalog-list");
        // A copy taken before the click, so it can be compared with the editor whatever happens to
        // the table meanwhile.
        const Row first = _table()->rows().first();
        const QString reference = first.value(u"Referencia");
        QTableView *view = _table()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());

        // The editor does not have to be there as soon as the click returns, so the cast is
        // polled; the next line repeats it only to keep the pointer.
        QTRY_VERIFY(qobject_cast<CatalogFormDialog *>(_workspace->recordEditor()));
        auto *editor = qobject_cast<CatalogFormDialog *>(_workspace->recordEditor());
        // The lookups are awaited before the fields are read, so lists that are still filling
        // cannot disturb what follows.
        QTRY_VERIFY(editor->controller()->lookupsLoaded());
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->field("Referencia")->text(), reference);
        // The reference of an existing article cannot be edited.
        QVERIFY(editor->field("Referencia")->isReadOnly());

        QTest::mouseClick(editor->tabButton(CatalogFormController::complemento), Qt::LeftButton);
        // currentTab() is compared as an int because QTRY_COMPARE wants the same type on both
        // sides.
        QTRY_COMPARE(editor->controller()->currentTab(), int(CatalogFormController::complemento));
        QVERIFY(editor->field("Stock_Maximo")->isVisible());
        _type(editor->field("Stock_Maximo"), "95,5");
        // A third decimal is refused as it is typed.
        _type(editor->field("Desconto_Maximo"), "12,345");
        // The keys arrive one by one: "12,34" is accepted and the final 5 is dropped. The value is
        // cut and not rounded, which would have given "12,35".
        QCOMPARE(editor->field("Desconto_Maximo")->text(), QStringLiteral("12,34"));
        _shot("c2-complemento");
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // "Extended" is the section name sent with the request for the Complemento, as the
        // recorded requests confirm at the end; the Ficha goes as "Base".
        QTRY_COMPARE(editor->controller()->savedSection(), std::optional<QString>("Extended"));
        QTRY_VERIFY(!editor->controller()->saving());
        QCOMPARE(editor->findChild<QLabel *>("saved-section")->text(), QStringLiteral("Complemento ✓"));

        QTest::mouseClick(editor->tabButton(CatalogFormController::ficha), Qt::LeftButton);
        QTRY_COMPARE(editor->controller()->currentTab(), int(CatalogFormController::ficha));
        // The field lets the minus sign through and the range is checked on saving. Were the sign
        // refused while typing, "1" would be left, a valid price, and no error would show.
        _type(editor->field("Preco_Venda"), "-1");
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(TestSupport::isShown(editor->findChild<QLabel *>("error-Preco_Venda")));
        QCOMPARE(editor->findChild<QLabel *>("form-error")->text(),
                 QStringLiteral("O preço de venda deve estar entre 0 e 999999,99."));
        _shot("c3-ficha-error");
        _type(editor->field("Preco_Venda"), "9,75");
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

        // Back on the list, which shows the new price.
        QTRY_VERIFY(!_workspace->recordEditor());
        // The editor being gone is not enough: the table must be visible again and the list must
        // have finished loading before its first row is read.
        QTRY_VERIFY(_table()->isVisible());
        QTRY_VERIFY(!_workspace->controller()->loading());
        QCOMPARE(_table()->rows().first().value(u"Preco_Venda"), QStringLiteral("9,75"));
        const auto saves = _backend->requestsFor("Catalog.Save");
        // Two requests for three clicks on save: the refused "-1" never reached the backend.
        QCOMPARE(saves.size(), 2);
        QCOMPARE(saves.at(0).elementText("Section"), QStringLiteral("Extended"));
        // The number travels with its decimal comma, just as it was typed.
        QCOMPARE(saves.at(0).elementText("Stock_Maximo"), QStringLiteral("95,5"));
        QCOMPARE(saves.at(1).elementText("Section"), QStringLiteral("Base"));
        _shot("c4-back-on-list");
    }

    // A Complemento that cannot be saved is read-only but for its flags and
    // the colour's text; a failed lookup disables its own list only.
    void readOnlyComplementoAndFailedLookup()
    {
        // Set before the dialog exists, so its very first request for cost centres already fails
        // with a 500; the other lookups keep their demo replies.
        _backend->setResponder("Lookup.CostCenter", [](const FakeBackend::Request &) {
            return FakeBackend::status(500, FakeBackend::fault("Sem acesso"));
        });
        // The dialog is built here without the workspace, so it needs its own service, pointed at
        // the same backend and session.
        const CatalogService service(BrevantService::create({.api = _backend->url().toString()}), _session);
        const Row record{{"Referencia", "BEB001"}, {"Descricao", "Água"},      {"Ordem", "150"},
                         {"Data", "B-1"},          {"Data_Extenso", "X-1"},    {"Extenso_Codigo", "E1"},
                         {"Activo_Extenso", "0"},  {"Centro_Custo", "LOJA"}};
        CatalogFormDialog dialog(new CatalogFormController(record, false, "PT", service, {}));
        dialog.resize(1200, 800);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestSupport::waitLimitMs));
        // The lookups count as loaded even though one of them failed; otherwise a single refused
        // list would keep this wait from ever ending.
        QTRY_VERIFY(dialog.controller()->lookupsLoaded());
        QCOMPARE(dialog.orderChoice()->currentIndex(), 0);
        QCOMPARE(dialog.field("Referencia")->isReadOnly(), true);
        // Only the list whose lookup failed is disabled, with its own error label beside it; the
        // two lists checked below stay usable.
        QVERIFY(!dialog.list("Centro_Custo")->isEnabled());
        QVERIFY(dialog.findChild<QLabel *>("list-error-Centro_Custo")->isVisible());
        QVERIFY(dialog.list("Categoria_Financeira")->isEnabled());
        QVERIFY(dialog.list("Categoria")->isEnabled());

        QTest::mouseClick(dialog.tabButton(CatalogFormController::complemento), Qt::LeftButton);
        QTRY_COMPARE(dialog.controller()->currentTab(), int(CatalogFormController::complemento));
        QVERIFY(dialog.field("Stock_Maximo")->isReadOnly());
        QVERIFY(!dialog.list("Tipo_Produto")->isEnabled());
        QVERIFY(!dialog.swatch()->isEnabled());
        QVERIFY(!dialog.field("Cor")->isReadOnly());
        QVERIFY(dialog.check("Mono")->isEnabled());
        // The save button can still be pressed here, but the answer is a message that sends the
        // user to save the Ficha before the Complemento.
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_COMPARE(TestSupport::textOf(dialog.findChild<QLabel *>("form-error")), QStringLiteral("GRAVAR: Ficha → Complemento"));

        // A service article has no Complemento.
        QTest::mouseClick(dialog.tabButton(CatalogFormController::ficha), Qt::LeftButton);
        // click() goes through the same signals as a user's click, which setChecked() would not
        // fully do; the tab must vanish at once, with no wait.
        dialog.check("Servico")->click();
        QVERIFY(!dialog.tabButton(CatalogFormController::complemento)->isVisible());
    }

    // Adds a price band to the first article and deletes it again, so the row count goes from 6 to
    // 7 and back to 6.
    void priceAddedAndDeleted()
    {
        auto dialogs = std::make_shared<ScriptedDialogs>();
        // Replaces the dialogs for the whole process, so the delete question is answered by the
        // script instead of waiting for a user. The local pointer is kept to read the questions
        // asked, and the last line puts the normal dialogs back.
        Dialogs::setInstance(dialogs);
        _workspace->select(Modules::catalog);
        QTRY_COMPARE(_table()->rows().size(), 20);
        QTableView *view = _table()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        QTRY_VERIFY(qobject_cast<CatalogFormDialog *>(_workspace->recordEditor()));
        auto *editor = qobject_cast<CatalogFormDialog *>(_workspace->recordEditor());
        QTRY_VERIFY(editor->isVisible());

        QTest::mouseClick(editor->tabButton(CatalogFormController::prices), Qt::LeftButton);
        CatalogLineList *list = editor->pricesPanel()->list();
        QTRY_COMPARE(list->table()->model()->rowCount(), 6);
        QCOMPARE(list->search()->width(), 340);
        // The search box carries its search icon beside its clear button.
        auto *search = list->findChild<QLineEdit *>(QStringLiteral("line-list-search"));
        QVERIFY(search);
        const QList<QAction *> actions = search->actions();
        // Qt names the action of its built-in clear button with the prefix "_q_". Leaving those
        // out makes sure that the icon found is the field's own and not the clear button's.
        QVERIFY(std::any_of(actions.cbegin(), actions.cend(), [](const QAction *action) {
            return !action->icon().isNull() && !action->objectName().startsWith(u"_q_");
        }));
        // The add button is not enabled from the start, so a click sent too early would be lost.
        QTRY_VERIFY(list->addButton()->isEnabled());
        _shot("c41-prices");

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        QTRY_VERIFY(editor->findChild<PriceEditor *>());
        auto *priceEditor = editor->findChild<PriceEditor *>();
        QTRY_VERIFY(priceEditor->isVisible());
        // The first band starts at 1 already: refused, and what was typed stays.
        _type(priceEditor->field("Preco_Venda"), "0,99");
        QTest::mouseClick(priceEditor->saveButton(), Qt::LeftButton);
        // Compared without waiting: the refusal happens in the editor during the click itself.
        QCOMPARE(priceEditor->errorLabel()->text(), QStringLiteral("Já existe um preço deste tipo com o mesmo início."));
        QVERIFY(priceEditor->isVisible());
        QCOMPARE(priceEditor->field("Preco_Venda")->text(), QStringLiteral("0,99"));
        // A start of 1000 no longer equals the start of an existing band, so the same price is now
        // accepted.
        _type(priceEditor->field("Inicio"), "1000");
        _type(priceEditor->field("Fim"), "5000");
        QTest::mouseClick(priceEditor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(editor->pricesPanel()->controller()->rows().size(), 7);
        QTRY_VERIFY(!editor->pricesPanel()->controller()->busy());
        QCOMPARE(editor->pricesPanel()->controller()->error(), QString());
        QCOMPARE(list->table()->model()->rowCount(), 7);
        // Rows count from 0, so row 6 is the seventh and last one, the band just added.
        QCOMPARE(_cellText(list, 6, 4), QStringLiteral("0,99"));

        // The buttons are painted in the cell by a delegate and are not widgets, so the press is
        // aimed at the cell and names the button.
        QVERIFY(GridClicks::press(list->table(), list->table()->model()->index(6, 9), QStringLiteral("price-delete")));
        QTRY_COMPARE(editor->pricesPanel()->controller()->rows().size(), 6);
        QTRY_VERIFY(!editor->pricesPanel()->controller()->busy());
        QCOMPARE(editor->pricesPanel()->controller()->error(), QString());
        // One question in all: the deletion asked for confirmation, and adding the price asked
        // nothing.
        QCOMPARE(dialogs->asked().size(), 1);
        Dialogs::setInstance(nullptr);
    }

    // A component chosen with the picker; then the same panel on the
    // compatibles, and an industrialisation line whose bad number keeps the
    // editor open with what was typed.
    void componentPickedAndIndustryChanged()
    {
        // The dialogs are scripted here as well, so that no question can hold up the test; the
        // normal ones return at the end.
        auto dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(dialogs);
        CatalogFormDialog *editor = _openFirstArticle();
        QVERIFY(editor);

        QTest::mouseClick(editor->tabButton(CatalogFormController::components), Qt::LeftButton);
        // Components and compatibles share this panel, controller and list, so these two pointers
        // are still used after the change of tab further down.
        CatalogLinksController *links = editor->linksPanel()->controller();
        CatalogLineList *list = editor->linksPanel()->list();
        QTRY_COMPARE(list->table()->model()->rowCount(), 4);
        QCOMPARE(list->search()->width(), 330);
        QTRY_VERIFY(list->addButton()->isEnabled());
        _shot("c41-components");
        // A component offers the pencil ("Alterar"), then the bin ("Eliminar").
        const QModelIndex actions = list->table()->model()->index(0, 10);
        // buttonNamed() gives the button's position in the cell, so 0 and 1 check the order as
        // well as the presence.
        QCOMPARE(GridClicks::buttonNamed(actions, QStringLiteral("link-change")), 0);
        QCOMPARE(GridClicks::buttonNamed(actions, QStringLiteral("link-delete")), 1);
        const CellButtons buttons = CellButtonsDelegate::buttons(actions);
        QCOMPARE(buttons.at(0).toolTip, QStringLiteral("Alterar"));
        // QIcon has no equality operator, so both icons are drawn at 16 by 16 and their pixels
        // compared.
        QCOMPARE(buttons.at(0).icon.pixmap(16, 16).toImage(),
                 ShippedIcon::icon(QStringLiteral("pencil")).pixmap(16, 16).toImage());
        QCOMPARE(buttons.at(1).toolTip, QStringLiteral("Eliminar"));

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        QTRY_VERIFY(editor->findChild<CatalogLineEditorDialog *>());
        auto *lineEditor = editor->findChild<CatalogLineEditorDialog *>();
        QTRY_VERIFY(lineEditor->isVisible());
        // Without an article the editor stays open.
        QTest::mouseClick(lineEditor->findChild<QPushButton *>(QStringLiteral("line-save")), Qt::LeftButton);
        QVERIFY(lineEditor->isVisible());
        QCOMPARE(lineEditor->articleButton()->icon().pixmap(16, 16).toImage(),
                 ShippedIcon::icon(QStringLiteral("search")).pixmap(16, 16).toImage());
        QTest::mouseClick(lineEditor->articleButton(), Qt::LeftButton);
        QTRY_VERIFY(lineEditor->findChild<CatalogArticlePicker *>());
        auto *picker = lineEditor->findChild<CatalogArticlePicker *>();
        QTRY_VERIFY(picker->isVisible());
        QTest::keyClicks(picker->searchField(), "Azeite");
        // The results come from a search that answers later, so the first item can be read only
        // once the list has filled.
        QTRY_VERIFY(picker->resultList()->count() > 0);
        QListWidget *results = picker->resultList();
        // Read before the click, because choosing an item may close the picker and take its list
        // away.
        const QString picked = results->item(0)->text();
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
        // The button doubles any "&", so this plain comparison holds only for an article without
        // one; lineEditorArticleKeepsAmpersand() covers the other case.
        QTRY_COMPARE(lineEditor->articleButton()->text(), picked);
        _type(lineEditor->number(QStringLiteral("Quantidade")), "2,5");
        _shot("c41-component-editor", lineEditor);
        QTest::mouseClick(lineEditor->findChild<QPushButton *>(QStringLiteral("line-save")), Qt::LeftButton);
        QTRY_COMPARE(links->rows().size(), 5);
        QTRY_VERIFY(!links->busy());
        QCOMPARE(links->error(), QString());
        QCOMPARE(_cellText(list, 4, 1), picked);
        // Component quantities are shown with five decimals, so 2,5 becomes "2,50000".
        QCOMPARE(_cellText(list, 4, 2), QStringLiteral("2,50000"));

        QTest::mouseClick(editor->tabButton(CatalogFormController::compatibles), Qt::LeftButton);
        // Waits for the kind to change first, so the row count that follows is about the
        // compatibles and not the five components still listed.
        QTRY_VERIFY(links->kind() == CatalogLinkKind::compatible);
        QTRY_COMPARE(list->table()->model()->rowCount(), 2);
        QTRY_VERIFY(!links->busy());
        // -1 means that the cell has no such button: a compatible can be deleted but not changed.
        QCOMPARE(GridClicks::buttonNamed(list->table()->model()->index(0, 3), QStringLiteral("link-change")), -1);
        QVERIFY(GridClicks::buttonNamed(list->table()->model()->index(0, 3), QStringLiteral("link-delete")) >= 0);

        QTest::mouseClick(editor->tabButton(CatalogFormController::industry), Qt::LeftButton);
        // The industrialisation lines have a panel, controller and list of their own, apart from
        // the ones shared by the two tabs before.
        CatalogLinksController *industry = editor->industryPanel()->controller();
        CatalogLineList *lines = editor->industryPanel()->list();
        QTRY_COMPARE(lines->table()->model()->rowCount(), 3);
        QTRY_VERIFY(!industry->busy());
        _shot("c41-industry");
        QVERIFY(GridClicks::press(lines->table(), lines->table()->model()->index(0, 10), QStringLiteral("link-change")));
        QTRY_VERIFY(editor->findChild<CatalogLineEditorDialog *>());
        lineEditor = editor->findChild<CatalogLineEditorDialog *>();
        QTRY_VERIFY(lineEditor->isVisible());
        // An existing line keeps its article; only its numbers can be changed.
        QVERIFY(!lineEditor->articleButton()->isEnabled());
        // The field takes all five digits as typed, and the value is refused only on saving. The
        // quantity is typed after it to show that a refusal leaves the valid fields alone too.
        _type(lineEditor->number(QStringLiteral("Factor")), "12345");
        _type(lineEditor->number(QStringLiteral("Quantidade")), "4");
        QTest::mouseClick(lineEditor->findChild<QPushButton *>(QStringLiteral("line-save")), Qt::LeftButton);
        QVERIFY(lineEditor->isVisible());
        QVERIFY(lineEditor->numberError(QStringLiteral("Factor"))->isVisible());
        _shot("c41-industry-editor", lineEditor);
        QCOMPARE(lineEditor->number(QStringLiteral("Factor"))->text(), QStringLiteral("12345"));
        QCOMPARE(lineEditor->number(QStringLiteral("Quantidade"))->text(), QStringLiteral("4"));
        // Only the factor is put right; the 4 typed earlier must still be there to be saved.
        _type(lineEditor->number(QStringLiteral("Factor")), "2");
        QTest::mouseClick(lineEditor->findChild<QPushButton *>(QStringLiteral("line-save")), Qt::LeftButton);
        QTRY_VERIFY(!industry->busy());
        // The quantity of these lines is shown with three decimals, against five for components,
        // so 4 becomes "4,000".
        QTRY_COMPARE(_cellText(lines, 0, 2), QStringLiteral("4,000"));
        QCOMPARE(industry->error(), QString());
        Dialogs::setInstance(nullptr);
    }

    // The last three months of movements, then a view of its own columns.
    void stockMovementViews()
    {
        CatalogFormDialog *editor = _openFirstArticle();
        QVERIFY(editor);

        QTest::mouseClick(editor->tabButton(CatalogFormController::account), Qt::LeftButton);
        CatalogCurrentAccountPanel *panel = editor->accountPanel();
        CatalogCurrentAccountController *account = panel->controller();
        QTRY_COMPARE(account->rows().size(), 300);
        QTRY_VERIFY(!account->loading());
        // The controller holds all 300 movements and the table shows one page of 10, which makes
        // the 30 pages of "1 / 30".
        QCOMPARE(panel->table()->rowCount(), 10);
        QCOMPARE(panel->pageText()->text(), QStringLiteral("1 / 30"));
        // The first two columns carry the same heading, so columns here must be told apart by
        // position and not by name.
        QCOMPARE(panel->table()->horizontalHeaderItem(0)->text(), QStringLiteral("Entidade"));
        QCOMPARE(panel->table()->horizontalHeaderItem(1)->text(), QStringLiteral("Entidade"));
        // The expected start is worked out from today's date with the catalog's own function, so
        // the test does not age with a fixed date.
        QCOMPARE(panel->startField()->text(), catalogAccountStart(QDate::currentDate()).toString(Qt::ISODate));
        _shot("c41-movements");

        // The list and the controller are each set directly, without opening the picker, so that
        // both stand on the same view.
        panel->viewList()->setInitialValue(QStringLiteral("final_mes"));
        account->chooseView(QStringLiteral("final_mes"));
        QTRY_VERIFY(!account->loading());
        QTRY_VERIFY(!account->rows().isEmpty());
        // The heading changes with the view: the first column was "Entidade" and is now "Ano", so
        // the table was rebuilt and not merely refilled.
        QCOMPARE(panel->table()->horizontalHeaderItem(0)->text(), QStringLiteral("Ano"));
        QVERIFY(!panel->emptyText()->isVisible());
    }

    // Adds a German translation to the three of the first article and deletes it, checking on the
    // way that each field's message comes and goes on its own.
    void translationAddedAndDeleted()
    {
        auto dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(dialogs);
        _workspace->select(Modules::catalog);
        QTRY_COMPARE(_table()->rows().size(), 20);
        QTableView *view = _table()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        QTRY_VERIFY(qobject_cast<CatalogFormDialog *>(_workspace->recordEditor()));
        auto *editor = qobject_cast<CatalogFormDialog *>(_workspace->recordEditor());
        QTRY_VERIFY(editor->isVisible());

        QTest::mouseClick(editor->tabButton(CatalogFormController::language), Qt::LeftButton);
        CatalogLanguageController *languages = editor->languagePanel()->controller();
        CatalogLineList *list = editor->languagePanel()->list();
        QTRY_COMPARE(list->table()->model()->rowCount(), 3);
        QTRY_VERIFY(list->addButton()->isEnabled());
        QCOMPARE(languages->options().size(), 8);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        QTRY_VERIFY(editor->findChild<LanguageEditor *>());
        auto *languageEditor = editor->findChild<LanguageEditor *>();
        QTRY_VERIFY(languageEditor->isVisible());
        // Nothing chosen and a blank description: both messages, the dialog stays.
        languageEditor->description()->setText(QStringLiteral("   "));
        // save() is called directly, and the messages are checked right after it, since an invalid
        // entry is refused without asking the backend.
        languageEditor->save();
        QVERIFY(languageEditor->isVisible());
        QCOMPARE(languageEditor->languageError()->text(), QStringLiteral("Escolha a língua."));
        // The three spaces count as no description at all.
        QCOMPARE(languageEditor->descriptionError()->text(), QStringLiteral("Indique a descrição."));
        // Each field put right loses its message at once, the other keeps its own.
        auto *choice = languageEditor->findChild<BvValueList *>(QStringLiteral("language-choice"));
        // The language is taken from the real picker, so its message must vanish through the
        // choice itself.
        choice->openPicker();
        QTRY_VERIFY(choice->findChild<ValueListDialog *>());
        auto *entries = choice->findChild<ValueListDialog *>()->findChild<QListWidget *>();
        const auto german = entries->findItems(QStringLiteral("Alemão"), Qt::MatchExactly);
        // Exactly one entry must match, which also rules out the same language being listed twice.
        QCOMPARE(german.size(), 1);
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(german.first()).center());
        QTRY_VERIFY(!languageEditor->languageError()->isVisible());
        // The description is still blank, so its message must outlast the choice of a language.
        QVERIFY(languageEditor->descriptionError()->isVisible());
        _type(languageEditor->description(), "Kaffee");
        QVERIFY(!languageEditor->descriptionError()->isVisible());
        languageEditor->save();
        QTRY_COMPARE(languages->rows().size(), 4);
        QTRY_VERIFY(!languages->busy());
        QCOMPARE(languages->error(), QString());
        _shot("c41-languages");

        // The new translation is the fourth row, at the end, after the three that were there.
        QCOMPARE(_cellText(list, 3, 1), QStringLiteral("Alemão"));
        QVERIFY(GridClicks::press(list->table(), list->table()->model()->index(3, 5), QStringLiteral("language-delete")));
        QTRY_COMPARE(languages->rows().size(), 3);
        QTRY_VERIFY(!languages->busy());
        QCOMPARE(languages->error(), QString());
        // The question names the language of the row, which shows that the press reached the right
        // line.
        QCOMPARE(dialogs->asked().first().text, QStringLiteral("Eliminar a tradução em Alemão?"));
        Dialogs::setInstance(nullptr);
    }

    // Creates a category from its module's own button and finds one row more in the list
    // afterwards.
    void categoryCreated()
    {
        _workspace->select(Modules::categories);
        // The number of categories is not fixed here, so the end of loading is awaited instead of
        // a row count.
        QTRY_VERIFY(!_workspace->controller()->loading());
        const qsizetype before = _table()->rows().size();
        // Guards the comparison at the end: a count of 0 would mean that the list had not filled,
        // and "one more" would then prove nothing.
        QVERIFY(before > 0);
        auto *add = _stack->findChild<QPushButton *>(QStringLiteral("category-new"));
        QTRY_VERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<BvCategoryForm *>(_workspace->recordEditor()));
        auto *form = qobject_cast<BvCategoryForm *>(_workspace->recordEditor());
        // The form may be on screen before it can save, so the button's state is awaited before
        // typing.
        QTRY_VERIFY(form->saveButton()->isEnabled());
        QCOMPARE(form->saveButton()->text(), QStringLiteral("CRIAR"));
        QVERIFY(form->activeBox()->isChecked());
        _type(form->field("Categoria"), "GEL");
        _type(form->field("Descricao"), "Gelados");
        _shot("c5-new-category");
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // The form closes by itself once the category is created; had it been refused, this wait
        // would run out.
        QTRY_VERIFY(!_workspace->recordEditor());
        QTRY_COMPARE(_table()->rows().size(), before + 1);
    }

    // The components' two flags are headed in the interface language: in
    // Portuguese as the editor's check boxes name them, in English "Show?".
    void componentFlagHeadings_data()
    {
        // The column names and types must match the QFETCH lines of the test, which look them up
        // by name.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("Portuguese") << "pt-PT" << QStringList{"Apresenta?", "Fixo?"};
        QTest::newRow("English") << "en" << QStringList{"Show?", "Fixed?"};
    }

    void componentFlagHeadings()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, headings);
        // The translations are loaded before the language is chosen, and run() drives the task to
        // its end so that its result can be checked.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        // The language is set before the editor opens, so this covers headings created in it;
        // pickListLabelsFollowTheLanguage() covers a change while the widgets exist.
        PosLocaleController::useConfiguredCode(language);
        CatalogFormDialog *editor = _openFirstArticle();
        QVERIFY(editor);
        QTest::mouseClick(editor->tabButton(CatalogFormController::components), Qt::LeftButton);
        CatalogLineList *list = editor->linksPanel()->list();
        QTRY_COMPARE(list->table()->model()->rowCount(), 4);
        const QAbstractItemModel *model = list->table()->model();
        // Columns 8 and 9 are the two flags; column 10, with the buttons, comes right after them.
        const QStringList shown{model->headerData(8, Qt::Horizontal).toString(),
                                model->headerData(9, Qt::Horizontal).toString()};
        // The language and translations are shared by the whole process, so they are put back
        // before the comparison: a failing QCOMPARE returns at once and would leave them set for
        // the next test.
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(shown, headings);
    }

    // The chosen article's description is shown as written on its button:
    // a "&" in it is not taken for a shortcut mark.
    void lineEditorArticleKeepsAmpersand()
    {
        // The dialog needs a search function, but the article is chosen directly here, so an empty
        // answer will do. The lambda captures nothing, so its coroutine depends on no captured
        // state.
        const CatalogArticlePickerState::Search search = [](QString) -> QCoro::Task<RowList> { co_return RowList(); };
        CatalogLineEditorDialog dialog(CatalogLinkKind::component, std::nullopt, search, std::nullopt);
        dialog.choose(Row{{"Referencia", "AV1"}, {"Descricao", "Azeite & Vinagre"}});
        // In a Qt button's text a single "&" marks a shortcut and "&&" is drawn as one "&", so the
        // doubled form is what shows "Azeite & Vinagre" on screen.
        QCOMPARE(dialog.articleButton()->text(), QStringLiteral("Azeite && Vinagre"));
    }

    // The catalog's filter card is one wrapping row: its own search field
    // "Pesquisar catálogo", the category, "Pesquisar" and "NOVO"; the
    // workspace's shared search stays hidden. An article opened from it
    // comes back to its top, in 220 ms, easing out.
    void filterCardRowAndEditorToTop()
    {
        _workspace->select(Modules::catalog);
        QTRY_COMPARE_WITH_TIMEOUT(_table()->rows().size(), 20, TestSupport::waitLimitMs);
        auto *card = _stack->findChild<CatalogFilterCard *>();
        QVERIFY(card && card->isVisible());
        QVERIFY(!_stack->findChild<QLineEdit *>(QStringLiteral("search"))->isVisible());
        WorkspaceSearchField *search = card->searchField();
        QVERIFY(search->isVisible());
        QVERIFY(search->findChild<QLabel *>()->text() == QStringLiteral("Pesquisar catálogo"));
        // The items stand in the card's own row, in this order.
        const QList<QWidget *> items{search, card->findChild<QWidget *>("catalog-category-box"),
                                     card->findChild<QPushButton *>("catalog-search"),
                                     card->findChild<QPushButton *>("catalog-new")};
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The positions below are relative to the parent, so they can be compared only because
            // all four items share the card as theirs.
            QCOMPARE(items[i]->parentWidget(), card);
            // The same y means the same row; the growing x checks the order from left to right.
            QCOMPARE(items[i]->y(), search->y());
            if (i > 0)
                QVERIFY2(items[i]->x() > items[i - 1]->x(), qPrintable(items[i]->objectName()));
        }
        _shot("c40-catalog-card");
        // Narrow, the row wraps rather than squeezing its items.
        const int searchWidth = search->width();
        _stack->resize(560, 900);
        // The last item standing lower than the search field is the sign that the row has wrapped;
        // the new layout may take a moment, hence the wait.
        QTRY_VERIFY(items.last()->y() > search->y());
        QCOMPARE(search->width(), searchWidth);
        _shot("c40-catalog-card-narrow");
        _stack->resize(1400, 900);

        search->edit()->setText(QStringLiteral("azeite"));
        // setText() does not emit textEdited(), which Qt keeps for changes made by the user, so
        // the signal is sent by hand.
        Q_EMIT search->edit()->textEdited(search->edit()->text());
        QCOMPARE(_workspace->controller()->searchText(), QStringLiteral("azeite"));
        // The search is emptied again because _openFirstArticle() waits for the full list of 20
        // rows.
        search->edit()->clear();
        Q_EMIT search->edit()->textEdited(QString());

        CatalogFormDialog *editor = _openFirstArticle();
        QVERIFY(editor);
        // A low window makes the page taller than its viewport; without a scroll range there would
        // be nothing to bring back to the top.
        _stack->resize(1400, 360);
        auto *page = qobject_cast<QAbstractScrollArea *>(editor->findChild<QStackedWidget *>(QStringLiteral("catalog-pages"))->currentWidget());
        QVERIFY(page);
        // The range is known only after the new layout, so it is awaited before scrolling to its
        // end.
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 0);
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        // The settings are read before the event loop runs again, so the animation has not
        // advanced or ended yet.
        QPropertyAnimation *toTop = editor->scrollToTop();
        QVERIFY(toTop);
        QCOMPARE(toTop->targetObject(), page->verticalScrollBar());
        QCOMPARE(toTop->duration(), 220);
        QCOMPARE(toTop->easingCurve().type(), QEasingCurve::OutCubic);
        QCOMPARE(toTop->endValue().toInt(), 0);
        // The wait lets the event loop run, and with it the animation, until the bar really stands
        // at 0.
        QTRY_COMPARE(page->verticalScrollBar()->value(), 0);
    }

    // The pick lists' labels, on the list's filter and in the editor, follow
    // the interface language like the other labels.
    void pickListLabelsFollowTheLanguage()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        CatalogFormDialog *editor = _openFirstArticle();
        QVERIFY(editor);
        // The filter is looked up from the window and the other two from the editor, since the
        // list's card and the open editor are separate parts of it.
        auto *filter = _stack->findChild<BvValueList *>(QStringLiteral("catalog-category"));
        auto *category = editor->findChild<BvValueList *>(QStringLiteral("list-Categoria"));
        auto *vat = editor->findChild<BvValueList *>(QStringLiteral("list-Codigo_Iva_Empresa"));
        QVERIFY(filter && category && vat);
        QCOMPARE(category->decoration().label, QStringLiteral("Categoria"));

        // The widgets stay the same from here on: the labels must change in place and at once,
        // with no wait and nothing reopened.
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        QCOMPARE(filter->decoration().label, QStringLiteral("Category"));
        QCOMPARE(category->decoration().label, QStringLiteral("Category"));
        QCOMPARE(vat->decoration().label, QStringLiteral("VAT (%)"));
        // Going back to Portuguese shows that the labels follow every change, not just the first
        // one away from the starting language.
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        QCOMPARE(filter->decoration().label, QStringLiteral("Categoria"));
        QCOMPARE(category->decoration().label, QStringLiteral("Categoria"));
        // Ends the configured language, so that later tests follow the device language that init()
        // sets.
        PosLocaleController::followDevice();
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestCatalogFormDialog)
#include "tst_catalog_form_dialog.moc"
