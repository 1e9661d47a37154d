// The demo back end's customers, with both the customer store and the entity
// editor's lists installed as the demo installs them: a change the editor
// sends is kept and read back.
#include "demo_entities.h"
#include "demo_pos_customers.h"
#include "demo_shop_data.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "services/client/brevant_service.h"
#include "services/entities/entity_tax_id_service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using TestSupport::run;

class TestDemoEntities : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editorChangesAreKept()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // The order of the demo's data files: customers, then the editor's.
        installDemoCustomers(backend,
                             {Row{{"Entidade", "C0001"},
                                  {"Nome", "Padaria Central, Lda."},
                                  {"Morada1", "Rua Augusta"},
                                  {"Descricao_Postal", "Lisboa"}}});
        QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + "/tools/fake_backend/demo_entities.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        installDemoEntities(backend, QJsonDocument::fromJson(file.readAll()).object().value("entities").toObject());

        auto service = BrevantService::create({.api = backend.url().toString()});
        BrevantSession session;
        session.sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");
        session.empresa = QStringLiteral("1");
        const Row changed{{"Entidade", "C0001"},
                          {"Nome", "Padaria Central, Lda."},
                          {"Morada1", "Rua da Prata 5"},
                          {"Descricao_Postal", "Lisboa"}};
        const auto saved = run(service->saveEntity(session, changed, false));
        QVERIFY(saved.ok());
        const auto read = run(service->query(session, QStringLiteral("Entity.Read"), 0, QStringLiteral("C0001")));
        QVERIFY(read.ok());
        QCOMPARE(read.value->size(), 1);
        QCOMPARE(read.value->first().value(u"Morada1"), QStringLiteral("Rua da Prata 5"));
    }

    // The customers of the demo's data file, as the customer search finds
    // them: Pastelaria Estrela's tax number is one Portugal's rule takes, so
    // choosing it on the point of sale is not refused as "NIF inválido".
    void pastelariaEstrelaHasAValidTaxNumber()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const QJsonObject customers = demoShopData()
                                          .value(QStringLiteral("replies"))
                                          .toObject()
                                          .value(QStringLiteral("Entity.Initial.Read"))
                                          .toObject();
        const QJsonArray columns = customers.value(QStringLiteral("columns")).toArray();
        RowList rows;
        for (const QJsonValue &cells : customers.value(QStringLiteral("rows")).toArray()) {
            Row row;
            for (qsizetype i = 0; i < columns.size(); ++i)
                row.insert(columns.at(i).toString(), cells.toArray().at(i).toString());
            rows.append(row);
        }
        installDemoCustomers(backend, rows);

        auto service = BrevantService::create({.api = backend.url().toString()});
        BrevantSession session;
        session.sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");
        session.empresa = QStringLiteral("1");
        const auto found = run(service->query(session, QStringLiteral("Entity.Query"), 0, QStringLiteral("Estrela")));
        QVERIFY(found.ok());
        QCOMPARE(found.value->size(), 1);
        const Row estrela = found.value->first();
        QCOMPARE(estrela.value(u"Nome"), QStringLiteral("Pastelaria Estrela, Lda."));
        QCOMPARE(EntityTaxIdService::locallyValid(estrela.value(u"Pais"), estrela.value(u"Contribuinte")),
                 std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(TestDemoEntities)
#include "tst_demo_entities.moc"
