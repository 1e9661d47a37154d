// The category service against the fake back end: what each operation
// sends, how the filter's categories, a category read again and the
// editor's options are read, and what reading the category again says of a
// save whose reply was lost.
#include "backend_test.h"
#include "catalog_fixture.h"
#include "task_runner.h"

#include <QTest>
#include <functional>

using namespace CatalogFixture;
using TestSupport::run;

namespace {

using Call = std::function<QCoro::Task<>(CategoryService)>;

const Row _values{{"Categoria", "SOB"}, {"Descricao", "Sobremesas"}, {"Observacoes", ""}, {"Activo", "1"}};

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

class TestCategoryService : public BackendTest {
    Q_OBJECT

    CategoryService _api;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        _backend->setDefaultReply(rowsReply({}));
        _api = categories(_service);
    }
    void cleanup() { stopBackend(); }

    // Each operation: its action, its Query and its fields in order; a save
    // sends every field, the empty ones too.
    void requests_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Row>("fields");
        QTest::newRow("the filter's categories")
            << Call([](CategoryService s) { return discard(s.activeCategories()); }) << "Category.Query" << ""
            << Row{{"Limite", "50"}};
        QTest::newRow("a category") << Call([](CategoryService s) { return discard(s.readCategory("BEB")); })
                                    << "Category.Query" << "BEB" << Row{};
        QTest::newRow("VAT options")
            << Call([](CategoryService s) { return discard(s.options("Codigo_Iva_Empresa")); }) << "Lookup.Vat"
            << "" << Row{};
        QTest::newRow("incoming tax data")
            << Call([](CategoryService s) { return discard(s.options("Dado_Tributario_Entrada")); })
            << "Lookup.TaxData" << "Entrada" << Row{};
        QTest::newRow("outgoing tax data")
            << Call([](CategoryService s) { return discard(s.options("Dado_Tributario_Saida")); })
            << "Lookup.TaxData" << "Saida" << Row{};
        QTest::newRow("related categories")
            << Call([](CategoryService s) { return discard(s.options("Categoria_Relacionada")); })
            << "Category.Query" << "" << Row{};
        QTest::newRow("created") << Call([](CategoryService s) { return s.save(_values, true); }) << "Category.Create"
                                 << "SOB" << _values;
        QTest::newRow("updated") << Call([](CategoryService s) { return s.save(_values, false); }) << "Category.Update"
                                 << "SOB" << _values;
    }
    void requests()
    {
        QFETCH(Call, call);
        QFETCH(QString, action);
        QFETCH(QString, query);
        QFETCH(Row, fields);
        const FakeBackend::Reply saved = rowsReply({Row{{"Categoria", "SOB"}, {"Saved", "1"}}});
        _backend->setReply("Category.Create", saved);
        _backend->setReply("Category.Update", saved);
        QVERIFY(run(call(_api)).ok());
        compareOnlyRequest(*_backend, action, query, fields);
    }

    // Active ones only (a blank or missing flag is active), each by its first
    // filled code and label.
    void activeCategories()
    {
        _backend->setReply("Category.Query",
                           rowsReply({Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}, {"Activo", "1"}},
                                      Row{{"Categoria", "OLD"}, {"Descricao", "Antiga"}, {"Activo", "0"}},
                                      Row{{"Categoria", " "}, {"Codigo", "PAD"}, {"Nome", "Padaria"}},
                                      Row{{"Codigo", "X"}, {"Active", "sim"}}, Row{{"Descricao", "Sem código"}}}));
        const auto read = run(_api.activeCategories());
        QVERIFY(read.ok());
        QCOMPARE(*read.value, (QList<LookupEntry>{{"BEB", "Bebidas"}, {"PAD", "Padaria"}, {"X", "Sem descrição"}}));
    }

    // The category is the row whose first filled key is its code; a reply
    // without it reads as none.
    void readCategory()
    {
        _backend->setReply("Category.Query",
                           rowsReply({Row{{"Categoria", "BEBIDAS"}, {"Descricao", "Outra"}},
                                      Row{{"Categoria", ""}, {"Codigo", "BEB"}, {"Descricao", "Bebidas"}}}));
        const auto found = run(_api.readCategory("BEB"));
        QVERIFY(found.ok());
        QCOMPARE(found.value->value().value(u"Descricao"), QStringLiteral("Bebidas"));
        QCOMPARE(*run(_api.readCategory("PAD")).value, std::nullopt);
    }

    // Options by the field's own code key, then Codigo and Code; labels by
    // Descricao, Nome, Description, IVA; a row missing either is left out,
    // repeats stay for the editor to judge.
    void options_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("action");
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QList<LookupEntry>>("options");
        QTest::newRow("VAT") << "Codigo_Iva_Empresa" << "Lookup.Vat"
                             << RowList{Row{{"Codigo_Iva_Empresa", "NOR"}, {"IVA", "23%"}},
                                        Row{{"Codigo", "RED"}, {"Descricao", "6%"}},
                                        Row{{"Codigo", "NOR"}, {"Descricao", "outra"}}, Row{{"Codigo", "SEM"}}}
                             << QList<LookupEntry>{{"NOR", "23%"}, {"RED", "6%"}, {"NOR", "outra"}};
        QTest::newRow("tax data") << "Dado_Tributario_Saida" << "Lookup.TaxData"
                                  << RowList{Row{{"Dado_Tributario", "T1"}, {"Nome", "Saída"}},
                                             Row{{"Descricao", "sem código"}}}
                                  << QList<LookupEntry>{{"T1", "Saída"}};
        QTest::newRow("related") << "Categoria_Relacionada" << "Category.Query"
                                 << RowList{Row{{"Categoria", "PAD"}, {"Description", "Padaria"}}}
                                 << QList<LookupEntry>{{"PAD", "Padaria"}};
    }
    void options()
    {
        QFETCH(QString, field);
        QFETCH(QString, action);
        QFETCH(RowList, rows);
        QFETCH(QList<LookupEntry>, options);
        _backend->setReply(action, rowsReply(rows));
        const auto read = run(_api.options(field));
        QVERIFY(read.ok());
        QCOMPARE(*read.value, options);
    }

    // The category read again after a save whose reply was lost.
    void rereadSave_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        QTest::addColumn<bool>("thereBefore"); // a create's category, as it started
        using R = WriteOutcomes::Reread;
        const Row held{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}, {"Observacoes", "Frias"}, {"POS", "true"}};
        Row other = held;
        other.insert("Observacoes", "Quentes");
        QTest::newRow("created") << true << RowList{held} << R::shown << false;
        QTest::newRow("not created") << true << RowList{} << R::notShown << false;
        // One of that code already there, holding what was sent, is not this create's.
        QTest::newRow("there before the create") << true << RowList{held} << R::notShown << true;
        QTest::newRow("created by another user with another value") << true << RowList{other} << R::unclear << false;
        QTest::newRow("updated, the flag read as true") << false << RowList{held} << R::shown << false;
        QTest::newRow("as opened") << false
                                   << RowList{Row{{"Categoria", "BEB"}, {"Observacoes", ""}, {"POS", "false"}}}
                                   << R::notShown << false;
        // Another user's value where ours should be: neither ours nor as opened.
        QTest::newRow("another value") << false << RowList{other} << R::unclear << false;
        QTest::newRow("the read lacks the fields changed")
            << false << RowList{Row{{"Codigo", " BEB "}, {"Descricao", "Bebidas"}}} << R::unclear << false;
        QTest::newRow("gone") << false << RowList{Row{{"Categoria", "PAD"}}} << R::unclear << false;
    }
    void rereadSave()
    {
        QFETCH(bool, create);
        QFETCH(RowList, rows);
        QFETCH(WriteOutcomes::Reread, found);
        QFETCH(bool, thereBefore);
        _backend->setReply("Category.Query", rowsReply(rows));
        const Row opened{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}, {"Observacoes", ""}, {"POS", "0"},
                         {"Data", "D-1"}};
        const Row sent{{"Categoria", " BEB"}, {"Descricao", "Bebidas"}, {"Observacoes", "Frias"}, {"POS", "1"},
                       {"Data", "D-1"}};
        const std::optional<Row> before = thereBefore ? std::optional<Row>(rows.first()) : std::nullopt;
        const auto outcome = run(_api.rereadSave(sent, opened, create, before));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, found);
        QCOMPARE(_backend->requestsFor("Category.Query").first().elementText("Query"), QStringLiteral("BEB"));
    }
};

QTEST_GUILESS_MAIN(TestCategoryService)
#include "tst_category_service.moc"
