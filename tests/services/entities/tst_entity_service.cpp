// The entity service against the fake back end: the actions of each kind of
// sub-record and which of their writes need a confirmation, and the two
// searches the sub-record dialogs use.
#include "fake_backend.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/entities/entity_service.h"
#include "task_runner.h"

#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(EntitySubRecord)
Q_DECLARE_METATYPE(EntityWrite)

namespace {

const BrevantSession _session{QStringLiteral("0d3c2b1a-9f8e-4d7c-8b6a-5e4f3d2c1b0a"), QStringLiteral("1"),
                              QStringLiteral("Loja Centro"), QStringLiteral("ana")};

} // namespace

class TestEntityService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    EntityService _entities;

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(FakeBackend::okRows({}));
        _entities = EntityService(BrevantService::create({.api = _backend->url().toString()}), _session);
    }
    void cleanup()
    {
        _entities = EntityService();
        delete _backend;
        _backend = nullptr;
    }

    // Every kind is read and written under its own actions; a write the
    // reply does not confirm reads the rows again, except for contacts and
    // addresses, which count as written on any reply that is not an error.
    void subRecordActionsByKind_data()
    {
        QTest::addColumn<EntitySubRecord>("kind");
        QTest::addColumn<EntityWrite>("write");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<Row>("record"); // what names the row written
        using Kind = EntitySubRecord;
        QTest::newRow("contact") << Kind::contact << EntityWrite::create << "Contact" << false << Row();
        QTest::newRow("address") << Kind::address << EntityWrite::update << "Address" << false
                                 << Row{{"Codigo_Morada", "1"}};
        QTest::newRow("brand and model") << Kind::brandModel << EntityWrite::create << "BrandModel" << true
                                         << Row{{"Codigo_MM", "M1"}};
        QTest::newRow("related") << Kind::related << EntityWrite::remove << "Related" << true
                                 << Row{{"Relacionado", "C2"}};
        QTest::newRow("variable") << Kind::variable << EntityWrite::update << "Variable" << true
                                  << Row{{"Variavel", "V1"}};
        QTest::newRow("file") << Kind::file << EntityWrite::remove << "File" << true << Row{{"Ficheiro", "F1"}};
        QTest::newRow("access") << Kind::access << EntityWrite::create << "Access" << true << Row{{"User", "ana"}};
        QTest::newRow("price") << Kind::price << EntityWrite::update << "Price" << true
                               << Row{{"Referencia", "R1"}, {"Inicio", "1"}, {"Fim", "10"}};
    }
    void subRecordActionsByKind()
    {
        QFETCH(EntitySubRecord, kind);
        QFETCH(EntityWrite, write);
        QFETCH(QString, action);
        QFETCH(bool, confirmed);
        QFETCH(Row, record);
        const QString query = QStringLiteral("Entity.%1.Query").arg(action);
        Row row = record;
        row.insert(QStringLiteral("Valor"), QStringLiteral("3"));
        const RowList stored{row};
        Row values = record;
        values.insert(QStringLiteral("Entidade"), QStringLiteral("C1"));
        values.insert(QStringLiteral("Valor"), QStringLiteral(" 5 "));
        values.insert(QStringLiteral("Nota"), QString());
        _backend->setReply(query, FakeBackend::okRows(stored));

        const auto read = run(_entities.subRecords(kind, QStringLiteral("C1")));
        QVERIFY(read.ok());
        QCOMPARE(*read.value, stored);
        QCOMPARE(_backend->requestsFor(query).first().elementText("Query"), QStringLiteral("C1"));

        QCOMPARE(EntityService::needsConfirmation(kind), confirmed);
        const auto written = run(_entities.writeSubRecord(kind, write, QStringLiteral("C1"),
                                                          values, stored));
        const QString word = write == EntityWrite::create ? QStringLiteral("Create")
                             : write == EntityWrite::update ? QStringLiteral("Update")
                                                            : QStringLiteral("Delete");
        const auto sent = _backend->requestsFor(QStringLiteral("Entity.%1.%2").arg(action, word));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("C1"));
        const Row fields = sent.first().children("xml");
        QCOMPARE(fields.value(u"Valor"), QStringLiteral("5"));
        QVERIFY(!fields.contains(u"Nota"));
        if (!confirmed) {
            QVERIFY(written.ok());
            QCOMPARE(*written.value, QString());
            QCOMPARE(_backend->requestsFor(query).size(), 1);
            return;
        }
        // Unconfirmed: the row read again is as before, so it was not written.
        QCOMPARE(_backend->requestsFor(query).size(), 2);
        const auto error = written.errorAs<BrevantException>();
        QVERIFY(error);
        QCOMPARE(error->rawMessage(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
    }

    // The related-entity picker asks for at most 100 entities; the article
    // picker reads the catalogue's search as it is.
    void searches()
    {
        QVERIFY(run(_entities.search(QStringLiteral("lisboa"))).ok());
        const auto entities = _backend->requestsFor("Entity.Query");
        QCOMPARE(entities.size(), 1);
        QCOMPARE(entities.first().elementText("Query"), QStringLiteral("lisboa"));
        QCOMPARE(entities.first().children("xml").value(u"Limite"), QStringLiteral("100"));

        QVERIFY(run(_entities.articles(QStringLiteral("pão"))).ok());
        const auto articles = _backend->requestsFor("Catalog.Query");
        QCOMPARE(articles.size(), 1);
        QCOMPARE(articles.first().elementText("Query"), QStringLiteral("pão"));
        QVERIFY(!articles.first().children("xml").contains(u"Limite"));

        // A service without a client sends nothing and says so.
        const auto none = run(EntityService().search(QStringLiteral("lisboa")));
        QVERIFY(none.errorAs<BrevantException>());
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEntityService)
#include "tst_entity_service.moc"
