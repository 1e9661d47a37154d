// The workspace's catalog and categories hooks against the fake back end:
// the category choices, opening articles and categories, and what follows
// the editors' saves.
#include "../workspace/workspace_fixture.h"

#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_form_dialog.h"
#include "screens/catalog/category_form.h"
#include "screens/catalog/category_form_controller.h"
#include "screens/catalog/workspace_catalog.h"
#include "screens/catalog/workspace_catalog_cards.h"

#include <QTest>

using namespace WorkspaceTest;

namespace {

const QString unconfirmed = QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir.");

Row _fields(const FakeBackend::Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

} // namespace

class TestWorkspaceCatalog : public Fixture {
    Q_OBJECT

    std::unique_ptr<WorkspaceCatalog> _catalog;

    WorkspaceCatalog &k() { return *_catalog; }

private Q_SLOTS:
    void init()
    {
        setUpWorkspace();
        _catalog = std::make_unique<WorkspaceCatalog>(c());
    }
    void cleanup()
    {
        _catalog.reset();
        tearDownWorkspace();
    }

    // Active categories only (a blank flag is active), labels by the first
    // non-blank key; a filter on a category that is not among them is
    // dropped before the list reloads.
    void prepareCatalog()
    {
        _backend->setReply("Category.Query",
                           rowsReply({Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}, {"Activo", "1"}},
                                      Row{{"Categoria", "OLD"}, {"Descricao", "Antiga"}, {"Activo", "0"}},
                                      Row{{"Categoria", " "}, {"Codigo", "PAD"}, {"Nome", "Padaria"}},
                                      Row{{"Codigo", "X"}, {"Active", "sim"}}}));
        _enter(WorkspaceModules::catalog);
        c().filters().setCategoryFilter("OLD");
        QVERIFY(TestSupport::run(k().prepareCatalog()).ok());
        QCOMPARE(c().filters().catalogCategories(),
                 (QList<LookupEntry>{{"BEB", "Bebidas"}, {"PAD", "Padaria"}, {"X", "Sem descrição"}}));
        QCOMPARE(c().filters().categoryFilter(), QString());
        QCOMPARE(_fields(_backend->requestsFor("Catalog.Query").last()).value(u"Categoria"), QString(""));
        // Loaded once: preparing again only reloads the list.
        QVERIFY(TestSupport::run(k().prepareCatalog()).ok());
        QCOMPARE(_backend->requestsFor("Category.Query").size(), 1);
        // A failed load leaves none, without a message.
        _backend->setReply("Category.Query", faultReply("Erro"));
        c().filters().setCatalogCategories({});
        QVERIFY(TestSupport::run(k().prepareCatalog()).ok());
        QVERIFY(c().filters().catalogCategories().isEmpty());
        QCOMPARE(c().error(), std::nullopt);
    }

    // The last open wins: a second open, or NOVO, drops a read still on its
    // way.
    void lastOpenWins()
    {
        _enter(WorkspaceModules::catalog);
        _backend->setResponder("Catalog.Read", [](const FakeBackend::Request &request) {
            const QString reference = request.elementText("Referencia");
            return rowsReply({Row{{"Referencia", reference}, {"Data", "B-1"}}}, reference == u"A1" ? 300 : 0);
        });
        auto first = TestSupport::run(k().openCatalog(Row{{"Referencia", "A1"}}), 1);
        QVERIFY(TestSupport::run(k().openCatalog(Row{{"Referencia", "B2"}})).ok());
        QCOMPARE(c().records().row(WorkspaceRecord::catalog)->value(u"Referencia"), QStringLiteral("B2"));
        QTest::qWait(500);
        QCOMPARE(c().records().row(WorkspaceRecord::catalog)->value(u"Referencia"), QStringLiteral("B2"));

        c().records().closeAll();
        TestSupport::run(k().openCatalog(Row{{"Referencia", "A1"}}), 1);
        k().newCatalog();
        QTest::qWait(500);
        QVERIFY(c().records().isNew(WorkspaceRecord::catalog));
        QCOMPARE(c().records().row(WorkspaceRecord::catalog)->value(u"Activo"), QStringLiteral("1"));
        Q_UNUSED(first);
    }

    // A row with no filled key opens as a new article; a read without its
    // row or stamp is refused.
    void openCatalog()
    {
        _enter(WorkspaceModules::catalog);
        QVERIFY(TestSupport::run(k().openCatalog(Row{{"Referencia", ""}, {"Codigo", " "}, {"Descricao", "Bolo"}})).ok());
        QVERIFY(c().records().isNew(WorkspaceRecord::catalog));
        QCOMPARE(c().records().row(WorkspaceRecord::catalog)->value(u"Descricao"), QStringLiteral("Bolo"));
        QVERIFY(_backend->requestsFor("Catalog.Read").isEmpty());

        c().records().closeAll();
        _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", " C9"}, {"Data", "B-1"}},
                                                      Row{{"Referencia", "C9"}, {"Data", " "}}}));
        QVERIFY(TestSupport::run(k().openCatalog(Row{{"Codigo", "C9"}})).ok());
        QCOMPARE(c().error(), std::optional<QString>(unconfirmed));
        QVERIFY(!c().records().anyOpen());
        QCOMPARE(_backend->requestsFor("Catalog.Read").first().elementText("Query"), QStringLiteral("C9"));
    }

    // A key present but blank names nothing: the first filled key is the
    // identity of an article or a category, which then opens as the stored
    // record (never as a new one).
    void aBlankKeyGivesWayToTheNextFilledOne_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("identity");
        QTest::newRow("article: blank Referencia") << "article" << Row{{"Referencia", " "}, {"Codigo", "C9"}} << "C9";
        QTest::newRow("article: blank Referencia and Codigo")
            << "article" << Row{{"Referencia", ""}, {"Codigo", ""}, {"Artigo", "C9"}} << "C9";
        QTest::newRow("category: blank Categoria") << "category" << Row{{"Categoria", ""}, {"Codigo", "BEB"}} << "BEB";
    }

    void aBlankKeyGivesWayToTheNextFilledOne()
    {
        QFETCH(QString, place);
        QFETCH(Row, row);
        QFETCH(QString, identity);
        if (place == u"article") {
            _enter(WorkspaceModules::catalog);
            _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", identity}, {"Data", "B-1"}}}));
            QVERIFY(TestSupport::run(k().openCatalog(row)).ok());
            QCOMPARE(_backend->requestsFor("Catalog.Read").size(), 1);
            QCOMPARE(_backend->requestsFor("Catalog.Read").first().elementText("Query"), identity);
            QVERIFY(c().records().row(WorkspaceRecord::catalog).has_value());
            QVERIFY(!c().records().isNew(WorkspaceRecord::catalog));
            QCOMPARE(c().records().row(WorkspaceRecord::catalog)->value(u"Data"), QStringLiteral("B-1"));
        } else {
            _enter(WorkspaceModules::categories);
            _backend->setReply("Category.Query", rowsReply({Row{{"Categoria", identity}, {"Descricao", "Bebidas"}}}));
            QVERIFY(TestSupport::run(k().openCategory(row, false)).ok());
            QCOMPARE(c().error(), std::nullopt);
            QCOMPARE(_backend->requestsFor("Category.Query").last().elementText("Query"), identity);
            QCOMPARE(c().records().row(WorkspaceRecord::category)->value(u"Descricao"), QStringLiteral("Bebidas"));
        }
    }

    // A category is read again; one the server does not return opens
    // nothing.
    void openCategory()
    {
        _enter(WorkspaceModules::categories);
        _backend->setReply("Category.Query", rowsReply({Row{{"Codigo", "BEB"}, {"Descricao", "Bebidas de hoje"}}}));
        QVERIFY(TestSupport::run(k().openCategory(Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}}, false)).ok());
        QCOMPARE(c().records().row(WorkspaceRecord::category)->value(u"Descricao"), QStringLiteral("Bebidas de hoje"));
        c().records().closeAll();
        QVERIFY(TestSupport::run(k().openCategory(Row{{"Categoria", "PAD"}}, false)).ok());
        QCOMPARE(c().error(), std::optional<QString>("O servidor não devolveu a configuração."));
        QVERIFY(!c().records().anyOpen());
    }

    // The editors the workspace builds tell it of their confirmed saves: an
    // article's reloads the list (and its Ficha goes back to it); a
    // category's closes its editor and reloads the list.
    void editorSavesReloadTheList()
    {
        _enter(WorkspaceModules::catalog);
        _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", "CAF001"}, {"Descricao", "Café"},
                                                          {"Activo", "1"}, {"Data", "B-1"}}}));
        _backend->setResponder("Catalog.Save", [](const FakeBackend::Request &request) {
            return rowsReply({Row{{"Saved", "1"}, {"Referencia", request.elementText("Referencia")},
                                  {"Section", request.elementText("Section")}, {"Data", "B-2"}}});
        });
        QVERIFY(TestSupport::run(k().openCatalog(Row{{"Referencia", "CAF001"}})).ok());
        std::unique_ptr<QWidget> article(
            makeCatalogRecordEditor(WorkspaceRecord::catalog, *c().records().at(WorkspaceRecord::catalog), c(), k()));
        CatalogFormController *form = qobject_cast<CatalogFormDialog *>(article.get())->controller();
        QTRY_VERIFY_WITH_TIMEOUT(form->lookupsLoaded(), TestSupport::waitLimitMs);
        const qsizetype loads = _backend->requestsFor("Catalog.Query").size();
        form->setText("Descricao", "Café curto");
        TestSupport::run(form->save());
        QCOMPARE(form->error(), std::nullopt);
        QCOMPARE(_backend->requestsFor("Catalog.Save").size(), 1);
        QCOMPARE(_backend->requestsFor("Catalog.Query").size(), loads + 1);
        QVERIFY(!c().records().anyOpen());

        _enter(WorkspaceModules::categories);
        k().newCategory();
        _backend->setReply("Category.Create", rowsReply({Row{{"Categoria", "SOB"}, {"Saved", "1"}}}));
        std::unique_ptr<QWidget> category(
            makeCatalogRecordEditor(WorkspaceRecord::category, *c().records().at(WorkspaceRecord::category), c(), k()));
        CategoryFormController *editor = qobject_cast<BvCategoryForm *>(category.get())->controller();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading(), TestSupport::waitLimitMs);
        const qsizetype lists = _backend->requestsFor("Category.Query").size();
        editor->setText("Categoria", "SOB");
        editor->setText("Descricao", "Sobremesas");
        TestSupport::run(editor->save());
        QCOMPARE(editor->error(), std::nullopt);
        QCOMPARE(_backend->requestsFor("Category.Create").size(), 1);
        QVERIFY(!c().records().anyOpen());
        // The category as the create starts, then the list reloaded.
        QCOMPARE(_backend->requestsFor("Category.Query").size(), lists + 2);
    }
};

QTEST_MAIN(TestWorkspaceCatalog)
#include "tst_workspace_catalog.moc"
