// Writing one category: every field goes out, and only the reply's own
// confirmation counts.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/catalog/category_save.h"

#include <QTest>

namespace {

const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                             QStringLiteral("Loja"), QStringLiteral("ana")};

// The blank entries matter, because sendsEveryField compares what was sent with this whole row and
// a dropped blank would fail it.
const Row values{{"Categoria", "BEB"},          {"Descricao", "Bebidas"},    {"Observacoes", ""},
                 {"Ordem", "3"},                {"Codigo_Iva_Empresa", ""},  {"Dado_Tributario_Entrada", ""},
                 {"Dado_Tributario_Saida", ""}, {"Categoria_Relacionada", ""}, {"Activo", "1"},
                 {"POS", "0"},                  {"Data", ""},                {"Ordem_Relatorio", "0"},
                 {"Ordem_Precario", "0"}};

} // namespace

// Runs saveBvCategory through the real service against a fake back end. One test looks at the
// request that arrives, the other at how a reply without a proper confirmation becomes an error.
class TestCategorySave : public BackendTest {
    Q_OBJECT

    // The workspace's execute: the code as query, every field sent.
    CategoryExecute _execute()
    {
        // A local copy is captured, so the returned function does not depend on this object.
        auto service = _service;
        return [service](QString action, Row fields) -> QCoro::Task<RowList> {
            BrevantExecuteOptions options;
            // The code must be read before the next line moves the fields away.
            options.query = fields.value(u"Categoria", QString(""));
            options.fields = std::move(fields);
            options.includeEmptyFields = true;
            return service->execute(session, action, std::move(options));
        };
    }

private Q_SLOTS:
    // QTest calls this before each data row, so every row starts its own back end; if the start
    // fails, the row's test is not run.
    void init()
    {
        QVERIFY(startBackend());
    }
    void cleanup()
    {
        stopBackend();
    }

    void sendsEveryField_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("action");
        QTest::newRow("create") << true << "Category.Create";
        QTest::newRow("update") << false << "Category.Update";
    }
    void sendsEveryField()
    {
        QFETCH(bool, create);
        QFETCH(QString, action);
        // The reply has to name the same category with Saved at "1", or the save would end as
        // unconfirmed and ok() would be false.
        _backend->setReply(action, FakeBackend::ok(FakeBackend::rows({Row{{"Categoria", "BEB"}, {"Saved", "1"}}})));
        QVERIFY(TestSupport::run(saveBvCategory(values, create, _execute())).ok());
        const auto sent = _backend->requestsFor(action);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("BEB"));
        Row fields = sent.first().children("xml");
        // The request's own elements sit beside the fields in the same xml element. Once they are
        // removed the rest must equal the values, so an extra field fails as surely as a missing
        // one.
        for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
            fields.remove(name);
        QCOMPARE(fields, values);
    }

    void unconfirmed_data()
    {
        // Every reply here is a successful one; only its rows fail to confirm the save.
        QTest::addColumn<RowList>("reply");
        QTest::newRow("no rows") << RowList{};
        QTest::newRow("not saved") << RowList{Row{{"Categoria", "BEB"}, {"Saved", "0"}}};
        QTest::newRow("another category") << RowList{Row{{"Categoria", "PAD"}, {"Saved", "1"}}};
        // Confirmation is stricter than a yes/no flag: only the text "1" counts.
        QTest::newRow("saved true is not 1") << RowList{Row{{"Categoria", "BEB"}, {"Saved", "true"}}};
    }
    void unconfirmed()
    {
        QFETCH(RowList, reply);
        _backend->setReply("Category.Update", FakeBackend::ok(FakeBackend::rows(reply)));
        // The error must be a BrevantException; the check that follows guards the uses of the
        // pointer below.
        const auto error = TestSupport::run(saveBvCategory(values, false, _execute())).errorAs<BrevantException>();
        QVERIFY(error);
        QCOMPARE(error->rawMessage(),
                 QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."));
        QVERIFY(error->hasCode(BrevantException::unconfirmed));
        // The back end answered without an error, so this one must be marked as raised on the
        // client's side.
        QVERIFY(!error->fromServer());
    }
};

QTEST_GUILESS_MAIN(TestCategorySave)
#include "tst_category_save.moc"
