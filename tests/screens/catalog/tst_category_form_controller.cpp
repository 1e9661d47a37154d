// The category editor's data side against the fake back end: its starting
// values, option lists, checks and the confirmed save.
#include "../../services/catalog/catalog_fixture.h"
#include "task_runner.h"

#include "screens/catalog/category_form_controller.h"
#include "services/client/write_outcome.h"

#include <QTest>

using namespace CatalogFixture;

class TestCategoryFormController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    int _saved = 0;

    static QCoro::Task<> _done()
    {
        co_return;
    }

    std::unique_ptr<CategoryFormController> _open(const Row &record, bool isNew)
    {
        CategoryFormController::Callbacks callbacks{
            [this] {
                ++_saved;
                return _done();
            },
            {},
        };
        auto form = std::make_unique<CategoryFormController>(record, isNew, categories(_service), std::move(callbacks));
        if (!QTest::qWaitFor([&form] { return !form->loading(); }, TestSupport::waitLimitMs))
            qWarning("the option lists did not load");
        return form;
    }

    void _answerOptions()
    {
        _backend->setReply("Lookup.Vat", rowsReply({Row{{"Codigo_Iva_Empresa", "NOR"}, {"IVA", "23%"}},
                                                    Row{{"Codigo", "RED"}, {"Descricao", "6%"}},
                                                    Row{{"Codigo", "NOR"}, {"Descricao", "outra"}},
                                                    Row{{"Codigo", "SEM"}}}));
        _backend->setReply("Category.Query", rowsReply({Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}},
                                                        Row{{"Categoria", "PAD"}, {"Descricao", "Padaria"}}}));
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _saved = 0;
    }
    void cleanup()
    {
        _service.reset();
        delete _backend;
    }

    // A new category: editable code, active, not on the point of sale,
    // order 0; it is created with every field, empty ones included.
    void newCategory()
    {
        _backend->setReply("Category.Create", rowsReply({Row{{"Categoria", "SOB"}, {"Saved", "1"}}}));
        auto form = _open(Row{{"Activo", "1"}, {"POS", "0"}}, true);
        QVERIFY(form->isNew() && form->active() && !form->pos());
        QCOMPARE(form->orderChoice(), 0);
        QCOMPARE(_backend->requests().size(), 4);
        QCOMPARE(_backend->requests().at(1).elementText("Query"), QStringLiteral("Entrada"));
        form->setText("Categoria", "SOB");
        form->setText("Descricao", " Sobremesas ");
        TestSupport::run(form->save());
        QCOMPARE(form->error(), std::nullopt);
        QCOMPARE(_saved, 1);
        const auto sent = _backend->requestsFor("Category.Create");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sentFields(sent.first()), (Row{{"Categoria", "SOB"},
                                                {"Descricao", "Sobremesas"},
                                                {"Observacoes", ""},
                                                {"Ordem", "0"},
                                                {"Codigo_Iva_Empresa", ""},
                                                {"Dado_Tributario_Entrada", ""},
                                                {"Dado_Tributario_Saida", ""},
                                                {"Categoria_Relacionada", ""},
                                                {"Activo", "1"},
                                                {"POS", "0"},
                                                {"Data", ""},
                                                {"Ordem_Relatorio", "0"},
                                                {"Ordem_Precario", "0"}}));
    }

    // An existing category keeps its stamp, its order text and its flags as
    // the one flag reader reads them; "0" in an option list is none.
    void existingCategory()
    {
        _answerOptions();
        _backend->setReply("Category.Update", rowsReply({Row{{"Categoria", "BEB"}, {"Saved", "1"}}}));
        auto form = _open(Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}, {"Activo", "False"}, {"POS", "TRUE"},
                              {"Ordem", "150"}, {"Codigo_Iva_Empresa", "0"}, {"Data", "2024-05-01 10:00"},
                              {"Ordem_Relatorio", "4"}},
                          false);
        QVERIFY(!form->active());
        QVERIFY(form->pos());
        QCOMPARE(form->orderChoice(), 99);
        QCOMPARE(form->chosenCode("Codigo_Iva_Empresa"), QString());
        // Each code once, under its first label; a row without a label is
        // left out; the category is never its own related category.
        QCOMPARE(form->options("Codigo_Iva_Empresa"), (QList<LookupEntry>{{"NOR", "23%"}, {"RED", "6%"}}));
        QCOMPARE(form->options("Categoria_Relacionada"), (QList<LookupEntry>{{"PAD", "Padaria"}}));
        TestSupport::run(form->save());
        QCOMPARE(form->error(), std::nullopt);
        const Row sent = sentFields(_backend->requestsFor("Category.Update").first());
        QCOMPARE(sent.value(u"Ordem"), QStringLiteral("150"));
        QCOMPARE(sent.value(u"Codigo_Iva_Empresa"), QString(""));
        QCOMPARE(sent.value(u"Activo"), QStringLiteral("0"));
        QCOMPARE(sent.value(u"POS"), QStringLiteral("1"));
        QCOMPARE(sent.value(u"Data"), QStringLiteral("2024-05-01 10:00"));
        QCOMPARE(sent.value(u"Ordem_Relatorio"), QStringLiteral("4"));
    }

    // Activo is ticked for every text but "0" and "false" (any case), and a
    // save writes back what it shows; the code is the first filled key.
    void activeUnlessOff_data()
    {
        QTest::addColumn<QString>("activo");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("S") << "S" << true;
        QTest::newRow("Y") << "Y" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("blank") << " " << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0 with blanks") << " 0 " << false;
        QTest::newRow("FALSE") << "FALSE" << false;
    }

    void activeUnlessOff()
    {
        QFETCH(QString, activo);
        QFETCH(bool, ticked);
        _answerOptions();
        _backend->setReply("Category.Update", rowsReply({Row{{"Categoria", "BEB"}, {"Saved", "1"}}}));
        auto form = _open(Row{{"Categoria", " "}, {"Codigo", "BEB"}, {"Descricao", "Bebidas"}, {"Activo", activo}},
                          false);
        QCOMPARE(form->active(), ticked);
        QCOMPARE(form->text("Categoria"), QStringLiteral("BEB"));
        TestSupport::run(form->save());
        QCOMPARE(form->error(), std::nullopt);
        const Row sent = sentFields(_backend->requestsFor("Category.Update").first());
        QCOMPARE(sent.value(u"Activo"), ticked ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(sent.value(u"Categoria"), QStringLiteral("BEB"));
    }

    // Blank required fields and a held code no option offers are refused
    // under their fields, with nothing sent.
    void checks()
    {
        _answerOptions();
        auto form = _open(Row{{"Categoria", "BEB"}, {"Codigo_Iva_Empresa", "ISE"}}, false);
        TestSupport::run(form->save());
        QCOMPARE(form->fieldError("Descricao"), std::optional<QString>("Obrigatório"));
        QCOMPARE(form->fieldError("Codigo_Iva_Empresa"), std::optional<QString>("Escolha uma opção válida."));
        QCOMPARE(form->fieldError("Categoria"), std::nullopt);
        QVERIFY(_backend->requestsFor("Category.Update").isEmpty());
        // Still blank, the description keeps its message; put right, it
        // loses it at once, and the list keeps its own.
        form->setText("Descricao", "  ");
        QCOMPARE(form->fieldError("Descricao"), std::optional<QString>("Obrigatório"));
        form->setText("Descricao", "Bebidas");
        QCOMPARE(form->fieldError("Descricao"), std::nullopt);
        QCOMPARE(form->fieldError("Codigo_Iva_Empresa"), std::optional<QString>("Escolha uma opção válida."));
    }

    // An unconfirmed save may have been written: the category is read again
    // (its list does not show the field changed, so it cannot tell), the
    // editor keeps the values as typed and bars saving until a new load
    // clears the error; a failed load keeps the lists of the last good one.
    void failures()
    {
        _answerOptions();
        _backend->setReply("Category.Update", rowsReply({Row{{"Categoria", "OUTRA"}, {"Saved", "1"}}}));
        auto form = _open(Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}}, false);
        form->setText("Observacoes", "Frias e quentes");
        const qsizetype reads = _backend->requestsFor("Category.Query").size();
        TestSupport::run(form->save());
        QCOMPARE(form->error(), std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear)));
        QCOMPARE(_saved, 0);
        QCOMPARE(_backend->requestsFor("Category.Query").size(), reads + 1);
        QCOMPARE(_backend->requestsFor("Category.Query").last().elementText("Query"), QStringLiteral("BEB"));
        QCOMPARE(form->text("Observacoes"), QStringLiteral("Frias e quentes"));
        QVERIFY(!form->canSave());
        TestSupport::run(form->save());
        QCOMPARE(_backend->requestsFor("Category.Update").size(), 1);

        _backend->setReply("Lookup.TaxData", FakeBackend::status(500, FakeBackend::fault("Indisponível")));
        TestSupport::run(form->load());
        QVERIFY(form->error().has_value());
        QCOMPARE(form->options("Categoria_Relacionada"), (QList<LookupEntry>{{"PAD", "Padaria"}}));
        _backend->setReply("Lookup.TaxData", rowsReply({}));
        TestSupport::run(form->load());
        QVERIFY(form->canSave());
    }
};

QTEST_MAIN(TestCategoryFormController)
#include "tst_category_form_controller.moc"
