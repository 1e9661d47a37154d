// The translations panel's data side against the fake back end: the reading
// with its options, the language names, and each write proved by the list
// read again.
#include "../../services/catalog/catalog_fixture.h"
#include "task_runner.h"

#include "screens/catalog/catalog_language_controller.h"
#include "widgets/dialogs.h"

#include <QTest>

using namespace CatalogFixture;

namespace {

Row _translation(const QString &code, const QString &entity, const QString &text = QStringLiteral("Espresso"))
{
    return Row{{"Descricao", text}, {"Codigo_Lingua", code}, {"Entidade", entity}, {"Activo", "1"},
               {"Data", "D-" + code}};
}

const RowList _options{Row{{"Codigo_Lingua", "EN"}, {"Descricao", "Inglês"}},
                       Row{{"Codigo_Lingua", "FR"}, {"Descricao", "Francês"}}};

} // namespace

class TestCatalogLanguageController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::shared_ptr<ScriptedDialogs> _dialogs;
    std::optional<Row> _editorResult;

    std::unique_ptr<CatalogLanguageController> _loaded(const RowList &rows)
    {
        _backend->setReply("Catalog.Language.Query", rowsReply(rows));
        _backend->setReply("Catalog.Language.Options", rowsReply(_options));
        auto panel = std::make_unique<CatalogLanguageController>(
            articles(_service),
            [this](RowList) -> QCoro::Task<std::optional<Row>> { co_return _editorResult; });
        panel->setReference("CAF001");
        if (!QTest::qWaitFor([&panel] { return !panel->options().isEmpty() && !panel->busy(); }, TestSupport::waitLimitMs))
            qWarning("the reading did not end");
        _backend->clearRequests();
        return panel;
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
    }
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        _service.reset();
        delete _backend;
    }

    void cellsAndFilter()
    {
        auto panel = _loaded({_translation("EN", "%", "Espresso"), _translation("DE", "12", "Kaffee")});
        QCOMPARE(panel->cells(panel->rows().at(0)), (QStringList{"Espresso", "Inglês", "Todas", "Sim", "D-EN"}));
        QCOMPARE(panel->cells(panel->rows().at(1)).at(1), "Língua indisponível");
        QCOMPARE(panel->cells(panel->rows().at(1)).at(2), "Entidade específica");
        panel->setSearch("ingl");
        QCOMPARE(panel->filtered().size(), 1);
    }

    void readAfterAWriteSkipsOptions()
    {
        auto panel = _loaded({});
        _editorResult = Row{{"Codigo_Lingua_", "FR"}, {"Descricao", "Café"}};
        _backend->setReply("Catalog.Language.Query", rowsReply({_translation("FR", "%")}));
        TestSupport::run(panel->create());
        QCOMPARE(_backend->requestsFor("Catalog.Language.Options").size(), 0);
        QCOMPARE(sentFields(_backend->requestsFor("Catalog.Language.Create").first()),
                 (Row{{"Referencia", "CAF001"}, {"Codigo_Lingua_", "FR"}, {"Descricao", "Café"}}));
        QCOMPARE(panel->error(), QString());
        QCOMPARE(panel->options().size(), 2);
    }

    void writes_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("rowsAfter");
        const RowList before{_translation("EN", "%"), _translation("EN", "12")};
        QTest::newRow("add confirmed") << "add" << false << (before + RowList{_translation("FR", "%")}) << "" << 1 << 3;
        QTest::newRow("add not in the list") << "add" << false << before
                                             << "A gravação não foi confirmada pelo servidor." << 1 << 2;
        QTest::newRow("add fails") << "add" << true << RowList{} << "Recusado" << 1 << 2;
        QTest::newRow("add in a listed language") << "addEN" << false << RowList{}
                                                  << "Já existe uma tradução nesta língua." << 0 << 2;
        QTest::newRow("delete one entity confirmed") << "delete" << false << RowList{_translation("EN", "%")} << ""
                                                     << 1 << 1;
        QTest::newRow("delete still listed") << "delete" << false << before
                                             << "A eliminação não foi confirmada pelo servidor." << 1 << 2;
        QTest::newRow("delete fails") << "delete" << true << RowList{} << "Recusado" << 1 << 2;
    }
    void writes()
    {
        QFETCH(QString, operation);
        QFETCH(bool, writeFails);
        QFETCH(RowList, after);
        QFETCH(QString, error);
        QFETCH(int, sent);
        QFETCH(int, rowsAfter);
        auto panel = _loaded({_translation("EN", "%"), _translation("EN", "12")});
        const QString action = operation == u"delete" ? QStringLiteral("Catalog.Language.Delete")
                                                      : QStringLiteral("Catalog.Language.Create");
        _backend->setReply(action, writeFails ? rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Recusado"}}})
                                              : rowsReply({}));
        _backend->setReply("Catalog.Language.Query", rowsReply(after));
        if (operation.startsWith(u"add")) {
            _editorResult = Row{{"Codigo_Lingua_", operation == u"addEN" ? "EN" : "FR"}, {"Descricao", "Café"}};
            TestSupport::run(panel->create());
        } else {
            TestSupport::run(panel->remove(panel->rows().at(1)));
            QCOMPARE(_dialogs->asked().first().text, "Eliminar a tradução em Inglês?");
            QCOMPARE(sentFields(_backend->requestsFor(action).first()),
                     (Row{{"Referencia", "CAF001"}, {"Codigo_Lingua_", "EN"}, {"Entidade", "12"}, {"Data", "D-EN"}}));
        }
        QCOMPARE(_backend->requestsFor(action).size(), sent);
        QCOMPARE(_backend->requestsFor("Catalog.Language.Query").size(), writeFails || sent == 0 ? 0 : 1);
        QCOMPARE(panel->error(), error);
        QCOMPARE(panel->rows().size(), rowsAfter);
        QVERIFY(!panel->busy());
    }
};

QTEST_MAIN(TestCatalogLanguageController)
#include "tst_catalog_language_controller.moc"
