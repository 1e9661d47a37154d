// The demo back end's customers, with both the customer store and the entity
// editor's lists installed as the demo installs them: a change the editor
// sends is kept and read back.
#include "demo_service.h"
#include "demo_entities.h"
#include "demo_pos_customers.h"
#include "demo_shop_data.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "services/client/brevant_service.h"
#include "services/entities/entity_service.h"
#include "services/entities/entity_tax_id_service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using TestSupport::run;

// Installs demo data on a fake back end and checks it through the client's own services, so what
// is compared is what a later request reads back. Each slot starts a FakeBackend of its own,
// installs its data, and then builds the service from that back end's URL. The slots share no
// fields, so a change saved in one cannot reach another. The two editor slots read the entity data
// file below BREVANT_SOURCE_DIR, and the tax number slot takes its customers from demoShopData().
class TestDemoEntities : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editorChangesAreKept()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // The order of the demo's data files: customers, then the editor's.
        installDemoCustomers(backend,
                             {Row{{"Entidade", "1"},
                                  {"Nome", "Padaria Central, Lda."},
                                  {"Morada1", "Rua Augusta"},
                                  {"Descricao_Postal", "Lisboa"}}});
        // With BREVANT_SOURCE_DIR unset the path starts at "/tools", and the open below fails the
        // slot.
        QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + "/tools/fake_backend/demo_entities.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Text that is not valid JSON gives a null document and so an empty object here. A broken
        // data file would thus show up as missing entities later on, not as a parse error.
        installDemoEntities(backend, QJsonDocument::fromJson(file.readAll()).object().value("entities").toObject());

        auto service = TestSupport::demoService(backend.url());
        BrevantSession session;
        session.sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");
        session.empresa = QStringLiteral("1");
        // Morada1 is the one field that differs from the installed row, "Rua da Prata 5" for "Rua
        // Augusta", so the last comparison cannot pass on the old data.
        const Row changed{{"Entidade", "1"},
                          {"Nome", "Padaria Central, Lda."},
                          {"Morada1", "Rua da Prata 5"},
                          {"Descricao_Postal", "Lisboa"}};
        const auto saved = run(service->saveEntity(session, changed, false));
        QVERIFY(saved.ok());
        // A second request, because an accepted save does not yet prove that the change was kept.
        // The one row expected shows that customer 1 was changed in place and not added again.
        const auto read = run(service->query(session, QStringLiteral("Entity.Read"), 0, QStringLiteral("1")));
        QVERIFY(read.ok());
        QCOMPARE(read.value->size(), 1);
        QCOMPARE(read.value->first().value(u"Morada1"), QStringLiteral("Rua da Prata 5"));
    }

    // Prices and contact methods are found again by their "Data", which the
    // server writes to the second: two written one after the other (most
    // often in one second) keep stamps of their own, none later than now,
    // so each is then changed and deleted alone.
    void rowsWrittenTogetherAreFoundAgain_data()
    {
        // The flag picks the service calls, and the key names the field that holds the typed
        // value, so both kinds of row go through the same steps.
        QTest::addColumn<bool>("methods");
        QTest::addColumn<QString>("valueKey");
        QTest::newRow("prices") << false << "Valor";
        QTest::newRow("contact methods") << true << "Numero";
    }

    // Creates two rows at once, updates the first and removes the second, reading the list again
    // after each write. The end state must be the seeded rows plus the updated one.
    void rowsWrittenTogetherAreFoundAgain()
    {
        QFETCH(bool, methods);
        QFETCH(QString, valueKey);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + "/tools/fake_backend/demo_entities.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        installDemoEntities(backend, QJsonDocument::fromJson(file.readAll()).object().value("entities").toObject());
        BrevantSession session;
        session.sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");
        session.empresa = QStringLiteral("1");
        const EntityService service(TestSupport::demoService(backend.url()), session);
        const QString entity = QStringLiteral("1");
        // Sends a new request on each call, so a list taken earlier keeps the state from before
        // the later writes and can be compared with them.
        const auto list = [&] {
            return run(methods ? service.contactMethods(entity, QStringLiteral("1"))
                               : service.subRecords(EntitySubRecord::price, entity));
        };
        // `opened`: the values the dialog opened with.
        const auto write = [&](EntityWrite kind, const Row &values, const Row &opened) {
            return run(methods ? service.writeContactMethod(kind, entity, QStringLiteral("1"), values, opened)
                               : service.writeSubRecord(EntitySubRecord::price, kind, entity, values, opened));
        };
        // What the editor's dialog sends for a row (its "Data" as read),
        // with its value typed.
        const auto fields = [&](const Row &row, const QString &value) {
            // An empty row gives the defaults for a new record: fields({}, "111") for a price has
            // reference PAD01, range 1 to 99, value 111 and an empty "Data". The stamps checked
            // further down are therefore the back end's own. A row that was read keeps its fields,
            // and just the value changes.
            Row values = methods ? Row{{"Entidade", entity},
                                       {"Contacto", "1"},
                                       {"Tipo_Contacto", row.value(u"Tipo_Contacto", QStringLiteral("TLM"))},
                                       {"Numero", value},
                                       {"Extensao", row.value(u"Extensao", QString())},
                                       {"Data", row.value(u"Data", QString())}}
                                 : Row{{"Entidade", entity},
                                       {"Referencia", row.value(u"Referencia", QStringLiteral("PAD01"))},
                                       {"Descricao", row.value(u"Descricao", QString())},
                                       {"Inicio", row.value(u"Inicio", QStringLiteral("1"))},
                                       {"Fim", row.value(u"Fim", QStringLiteral("99"))},
                                       {"Valor", value},
                                       {"Desconto", row.value(u"Desconto", QStringLiteral("0"))},
                                       {"Data", row.value(u"Data", QString())}};
            return values;
        };
        const auto seeded = list();
        // At least one seeded row is needed, so that the end can show that update and remove left
        // the other rows alone.
        QVERIFY(seeded.ok() && seeded.value->size() >= 1);
        // Taken before the first create, as the reference for how old the new stamps may be.
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(write(EntityWrite::create, fields({}, "111"), Row()).ok());
        const auto once = list();
        QVERIFY(once.ok());
        QVERIFY(write(EntityWrite::create, fields({}, "222"), Row()).ok());
        const auto written = list();
        QVERIFY(written.ok());
        // Two more rows, so the second create did not replace the first even when both fell in the
        // same second.
        QCOMPARE(written.value->size(), seeded.value->size() + 2);
        // New rows are expected at the end in the order written: with one seeded row they are at
        // index 1 and 2.
        const Row first = written.value->at(written.value->size() - 2);
        const Row second = written.value->last();
        QCOMPARE(first.value(valueKey), "111");
        QCOMPARE(second.value(valueKey), "222");
        // Whole seconds with a space between date and time. A "T" or a fraction of a second would
        // not match.
        static const QRegularExpression plain(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        QStringList stamps;
        // Goes through the seeded rows too, because a new stamp equal to an older row's would make
        // the two just as hard to tell apart.
        for (const Row &row : *written.value) {
            const QString stamp = row.value(u"Data");
            QVERIFY2(plain.match(stamp).hasMatch(), qPrintable(stamp));
            QVERIFY2(!stamps.contains(stamp), qPrintable(stamp));
            stamps << stamp;
        }
        for (const Row &row : {first, second}) {
            const QDateTime when = QDateTime::fromString(row.value(u"Data"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // secsTo counts from the stamp to the start, so a stamp 5 seconds before the start
            // gives 5 and a later one gives a negative number. The 60 seconds leave room for a
            // stamp set back to stay unique.
            QVERIFY2(when <= QDateTime::currentDateTime() && when.secsTo(before) < 60, qPrintable(row.value(u"Data")));
        }

        // Both field sets come from the same read row, so they carry the same "Data". The two new
        // prices share reference and range, and the stamp is what tells them apart.
        QVERIFY(write(EntityWrite::update, fields(first, "333"), fields(first, first.value(valueKey))).ok());
        const auto changed = list();
        QVERIFY(changed.ok());
        QVERIFY(write(EntityWrite::remove, fields(second, "222"), fields(second, "222")).ok());
        const auto left = list();
        QVERIFY(left.ok());
        QStringList values;
        for (const Row &row : *left.value)
            values << row.value(valueKey);
        // The order counts as well: the seeded values come first, then 333 where 111 was, and 222
        // is gone.
        QStringList expected;
        for (const Row &row : *seeded.value)
            expected << row.value(valueKey);
        expected << "333";
        QCOMPARE(values, expected);
    }

    // The customers of the demo's data file, as the customer search finds
    // them: Pastelaria Estrela's tax number is one Portugal's rule takes, so
    // choosing it on the point of sale is not refused as "NIF inválido".
    void pastelariaEstrelaHasAValidTaxNumber()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // This reply is stored as a list of column names and, apart from it, rows of bare cells.
        const QJsonObject customers = demoShopData()
                                          .value(QStringLiteral("replies"))
                                          .toObject()
                                          .value(QStringLiteral("Entity.Initial.Read"))
                                          .toObject();
        const QJsonArray columns = customers.value(QStringLiteral("columns")).toArray();
        RowList rows;
        // Pairs cells with columns by position: columns Entidade, Nome with cells "1", "Ana"
        // become a row of Entidade "1" and Nome "Ana". toString() gives an empty text for a cell
        // that is not a JSON string, so a bare number would be lost.
        for (const QJsonValue &cells : customers.value(QStringLiteral("rows")).toArray()) {
            Row row;
            for (qsizetype i = 0; i < columns.size(); ++i)
                row.insert(columns.at(i).toString(), cells.toArray().at(i).toString());
            rows.append(row);
        }
        installDemoCustomers(backend, rows);

        auto service = TestSupport::demoService(backend.url());
        BrevantSession session;
        session.sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");
        session.empresa = QStringLiteral("1");
        const auto found = run(service->query(session, QStringLiteral("Entity.Query"), 0, QStringLiteral("Estrela")));
        QVERIFY(found.ok());
        QCOMPARE(found.value->size(), 1);
        const Row estrela = found.value->first();
        QCOMPARE(estrela.value(u"Nome"), QStringLiteral("Pastelaria Estrela, Lda."));
        // The check returns an optional, so comparing with a set true fails both for a refused
        // number and for one the rule gave no answer on.
        QCOMPARE(EntityTaxIdService::locallyValid(estrela.value(u"Pais"), estrela.value(u"Contribuinte")),
                 std::optional<bool>(true));
    }
};

// The client calls need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestDemoEntities)
#include "tst_demo_entities.moc"
