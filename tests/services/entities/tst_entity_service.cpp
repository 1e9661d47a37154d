// The entity service against the fake back end: the actions of each kind of
// sub-record, which of their writes need a confirmation and how one whose
// reply is lost is judged, and the two searches the sub-record dialogs use.
#include "fake_backend.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/entities/entity_service.h"
#include "task_runner.h"

#include <QTest>

using TestSupport::run;

// Qt Test carries column values in a QVariant, so the types used in addColumn and QFETCH below
// have to be known as metatypes.
Q_DECLARE_METATYPE(EntitySubRecord)
Q_DECLARE_METATYPE(EntityWrite)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

const BrevantSession _session{QStringLiteral("0d3c2b1a-9f8e-4d7c-8b6a-5e4f3d2c1b0a"), QStringLiteral("1"),
                              QStringLiteral("Loja Centro"), QStringLiteral("ana")};

} // namespace

// Each test sets the replies of a fake back end, runs a service call to its end, and then judges
// both the result and the requests the back end recorded. The number of list queries shows when
// the service read the rows around a write, so an extra or missing read fails a test even if the
// result is right.
class TestEntityService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Empty until init gives it a client, and emptied again in cleanup.
    EntityService _entities;

private Q_SLOTS:
    // Runs before every data row as well as every test, so request counts start from zero with a
    // new back end each time.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // An action without a reply of its own gets a good reply with no rows. The writes of the
        // first test get this one: not an error, but no confirmation either.
        _backend->setDefaultReply(FakeBackend::okRows({}));
        _entities = EntityService(BrevantService::create({.api = _backend->url().toString()}), _session);
    }
    void cleanup()
    {
        // The service lets go of its client before the back end that the client talks to is
        // deleted.
        _entities = EntityService();
        delete _backend;
        _backend = nullptr;
    }

    // Every kind is read and written under its own actions; a create or an
    // update reads the rows just before it goes. A write the reply does not
    // confirm reads the rows again, except for contacts and addresses, which
    // count as written on any reply that is not an error.
    void subRecordActionsByKind_data()
    {
        QTest::addColumn<EntitySubRecord>("kind");
        QTest::addColumn<EntityWrite>("write");
        // The middle part of the action name: "Price" gives Entity.Price.Query for the reads and
        // Entity.Price.Update for the write.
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
        // A price takes four fields together to name its row, the range and the date as well as
        // the reference.
        QTest::newRow("price") << Kind::price << EntityWrite::update << "Price" << true
                               << Row{{"Referencia", "R1"}, {"Inicio", "1"}, {"Fim", "10"}, {"Data", "2024-05-02"}};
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
        // The stored row holds Valor 3 while the write sends 5, so the rows read afterwards can
        // show that the write did not take place.
        const RowList stored{row};
        Row values = record;
        values.insert(QStringLiteral("Entidade"), QStringLiteral("C1"));
        // The spaces must be gone in the request, which is checked as "5" below. The null Nota
        // must not be sent at all.
        values.insert(QStringLiteral("Valor"), QStringLiteral(" 5 "));
        values.insert(QStringLiteral("Nota"), QString());
        // This reply stays the same for every query, so the rows read before and after the write
        // are identical.
        _backend->setReply(query, FakeBackend::okRows(stored));

        const auto read = run(_entities.subRecords(kind, QStringLiteral("C1")));
        QVERIFY(read.ok());
        QCOMPARE(*read.value, stored);
        QCOMPARE(_backend->requestsFor(query).first().elementText("Query"), QStringLiteral("C1"));

        QCOMPARE(EntityService::needsConfirmation(kind), confirmed);
        // A create has no row that was opened. For the others the opened row is the values
        // themselves, so the fields that name the row agree.
        const Row opened = write == EntityWrite::create ? Row() : values;
        const auto written = run(_entities.writeSubRecord(kind, write, QStringLiteral("C1"), values, opened));
        // The word in the action differs from the enum for one case only: a remove is sent as
        // Delete.
        const QString word = write == EntityWrite::create ? QStringLiteral("Create")
                             : write == EntityWrite::update ? QStringLiteral("Update")
                                                            : QStringLiteral("Delete");
        const auto sent = _backend->requestsFor(QStringLiteral("Entity.%1.%2").arg(action, word));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("C1"));
        const Row fields = sent.first().children("xml");
        QCOMPARE(fields.value(u"Valor"), QStringLiteral("5"));
        QVERIFY(!fields.contains(u"Nota"));
        // A remove does not read the rows before it goes. With the query made by this test, a
        // price update comes to 1 + 1 + 1 = 3 queries and a file remove to 1 + 0 + 1 = 2.
        const qsizetype readFirst = write == EntityWrite::remove ? 0 : 1;
        // For contacts and addresses the reply without rows is enough: the write succeeds with an
        // empty text, and there is no query after it.
        if (!confirmed) {
            QVERIFY(written.ok());
            QCOMPARE(*written.value, QString());
            QCOMPARE(_backend->requestsFor(query).size(), 1 + readFirst);
            return;
        }
        // Unconfirmed: the row read again is as before, so it was not written.
        QCOMPARE(_backend->requestsFor(query).size(), 2 + readFirst);
        // A write that was not confirmed comes back as an error, and its text carries the verdict
        // reached from the rows.
        const auto error = written.errorAs<BrevantException>();
        QVERIFY(error);
        QCOMPARE(error->rawMessage(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
    }

    // A write whose reply is lost is judged on the rows read just before it
    // went and again after: an update that moves its row to another key (a
    // new model, a price or contact method stamped anew) is done only with
    // the old row gone; each field sent is looked for under the names the
    // rows give it, the entity included, which a row of its list need not
    // name.
    void lostWritesAreJudgedOnTheirRows_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<EntitySubRecord>("kind");
        QTest::addColumn<bool>("method"); // a contact method of contact 1
        QTest::addColumn<EntityWrite>("write");
        // The row as it was when opened. It also serves as the whole list read before the write;
        // an empty row, as for a create, means an empty list.
        QTest::addColumn<Row>("opened");
        QTest::addColumn<Row>("values");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<Reread>("found");
        using Kind = EntitySubRecord;
        // The list joins brand and model in Marca ("BOSCH : S6"), while the write sends only the
        // brand. The two have to be matched with that in mind and not as equal texts.
        const Row s6{{"Marca", "BOSCH : S6"}, {"Codigo_MM", "S6"}, {"Data", "2024-05-02 10:00:01"}};
        // Codigo_MM carries the new key and Original_Codigo_MM the old one. The stamp is still
        // that of the row being replaced.
        const Row toS8{{"Entidade", "C1"},
                       {"Marca", "BOSCH"},
                       {"Codigo_MM", "S8"},
                       {"Original_Codigo_MM", "S6"},
                       {"Data", "2024-05-02 10:00:01"}};
        // The text after the colon is a description, not the code, and the stamp is new. Only the
        // brand and Codigo_MM can tie this row to what was sent.
        const Row s8{{"Marca", "BOSCH : Série 8"}, {"Codigo_MM", "S8"}, {"Data", "2025-06-01 12:00:00"}};
        QTest::newRow("a new model, the old one gone")
            << Kind::brandModel << false << EntityWrite::update << s6 << toS8 << RowList{s8} << Reread::shown;
        // The new row is there but the old one has not gone, so the update cannot be called done,
        // nor can it be called missing.
        QTest::newRow("a new model beside the old one")
            << Kind::brandModel << false << EntityWrite::update << s6 << toS8 << RowList{s6, s8} << Reread::unclear;
        QTest::newRow("a new model not made")
            << Kind::brandModel << false << EntityWrite::update << s6 << toS8 << RowList{s6} << Reread::notShown;
        // The code S8 is the one sent and the old row is gone, but the brand is SIEMENS and not
        // BOSCH, so the row cannot be taken for the one written.
        Row otherBrand = s8;
        otherBrand.insert("Marca", "SIEMENS : S8");
        QTest::newRow("a new model of another brand")
            << Kind::brandModel << false << EntityWrite::update << s6 << toS8 << RowList{otherBrand} << Reread::unclear;

        const Row price{
            {"Referencia", "P1"}, {"Inicio", "1"}, {"Fim", "99"}, {"Valor", "1.2"}, {"Data", "2024-05-02 10:00:01"}};
        const Row priced{{"Entidade", "C1"}, {"Referencia", "P1"}, {"Inicio", "1"},
                         {"Fim", "99"},      {"Valor", "1.5"},     {"Data", "2024-05-02 10:00:01"}};
        // The row found has 1.50 where 1.5 was sent, and a newer stamp. It must still count as the
        // written row, so amounts are matched by value and the stamp sent is not required.
        Row restamped = price;
        restamped.insert("Valor", "1.50");
        restamped.insert("Data", "2025-06-01 12:00:00");
        QTest::newRow("a price stamped anew")
            << Kind::price << false << EntityWrite::update << price << priced << RowList{restamped} << Reread::shown;
        // The list is exactly as before the write, with the old value under the old stamp, which
        // is what tells "not written" from "unclear".
        QTest::newRow("a price left under its stamp")
            << Kind::price << false << EntityWrite::update << price << priced << RowList{price} << Reread::notShown;

        const Row phone{{"Tipo_Contacto", "TEL"}, {"Numero", "212345678"}, {"Data", "2024-05-02 10:00:01"}};
        const Row renumbered{{"Entidade", "C1"},
                             {"Contacto", "1"},
                             {"Tipo_Contacto", "TEL"},
                             {"Numero", "219876543"},
                             {"Data", "2024-05-02 10:00:01"}};
        // This row names neither the entity nor the contact, though both are sent. A name that the
        // list leaves out does not count against the row.
        const Row newPhone{{"Tipo_Contacto", "TEL"}, {"Numero", "219876543"}, {"Data", "2025-06-01 12:00:00"}};
        QTest::newRow("a contact method moved") << Kind::contact << true << EntityWrite::update << phone << renumbered
                                                << RowList{newPhone} << Reread::shown;
        QTest::newRow("a contact method beside the old one")
            << Kind::contact << true << EntityWrite::update << phone << renumbered << RowList{phone, newPhone}
            << Reread::unclear;
        // No Data is sent, as a create has no earlier row to take a stamp from.
        const Row newMethod{{"Entidade", "C1"}, {"Contacto", "1"}, {"Tipo_Contacto", "TEL"}, {"Numero", "219876543"}};
        // Once a row does name its contact, the contact has to be the right one: 2 against the 1
        // sent makes the result unclear.
        Row otherContact = newPhone;
        otherContact.insert("Contacto", "2");
        QTest::newRow("a contact method made")
            << Kind::contact << true << EntityWrite::create << Row() << newMethod << RowList{newPhone} << Reread::shown;
        QTest::newRow("a contact method of another contact") << Kind::contact << true << EntityWrite::create << Row()
                                                             << newMethod << RowList{otherContact} << Reread::unclear;

        // A contact's list names no entity: its rows are the entity's.
        const Row ana{{"Entidade", "C1"}, {"Nome", "Ana"}, {"Observacoes", "Compras"}};
        QTest::newRow("a contact made") << Kind::contact << false << EntityWrite::create << Row() << ana
                                        << RowList{Row{{"Contacto", "5"}, {"Nome", "Ana"}, {"Observacoes", "Compras"}}}
                                        << Reread::shown;
        // The entity may be absent from a row, but a different one may not stand there: C2 is not
        // the C1 that was sent.
        QTest::newRow("a contact made for another entity")
            << Kind::contact << false << EntityWrite::create << Row() << ana
            << RowList{Row{{"Contacto", "5"}, {"Entidade", "C2"}, {"Nome", "Ana"}, {"Observacoes", "Compras"}}}
            << Reread::unclear;
        // Unlike the entity, a missing Observacoes is held against the row: the note was sent and
        // the row found does not show it.
        QTest::newRow("a contact made without its note")
            << Kind::contact << false << EntityWrite::create << Row() << ana
            << RowList{Row{{"Contacto", "5"}, {"Nome", "Ana"}}} << Reread::unclear;
    }
    void lostWritesAreJudgedOnTheirRows()
    {
        QFETCH(EntitySubRecord, kind);
        QFETCH(bool, method);
        QFETCH(EntityWrite, write);
        QFETCH(Row, opened);
        QFETCH(Row, values);
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        // Contact methods have a list of their own although their kind is contact, so method is
        // tested first. The last branch stands for brand and model, the only other kind in the
        // table; a new kind needs a branch here.
        const QString list = method            ? QStringLiteral("Entity.ContactMethod.Query")
            : kind == EntitySubRecord::contact ? QStringLiteral("Entity.Contact.Query")
            : kind == EntitySubRecord::price   ? QStringLiteral("Entity.Price.Query")
                                               : QStringLiteral("Entity.BrandModel.Query");
        // The rows as the write goes, then as they are after it.
        _backend->enqueue(list, FakeBackend::okRows(opened.isEmpty() ? RowList() : RowList{opened}));
        // The reply queued above answers the first query and this lasting one the next, which
        // gives the service one list before the write and another after it.
        _backend->setReply(list, FakeBackend::okRows(after));
        // The list has replies of its own, so only the write falls back to this default and loses
        // its reply.
        _backend->setDefaultReply(FakeBackend::drop());
        const auto written = run(
            method ? _entities.writeContactMethod(write, QStringLiteral("C1"), QStringLiteral("1"), values, opened)
                   : _entities.writeSubRecord(kind, write, QStringLiteral("C1"), values, opened));
        // One read before the write and one after. Without the first, the service could not tell a
        // row that was already there from a new one.
        QCOMPARE(_backend->requestsFor(list).size(), 2);
        const QString said = WriteOutcomes::rereadText(found);
        // Only a write found in the rows succeeds, with the verdict as its value. Both "not shown"
        // and "unclear" come back as errors, each with its own text.
        if (found == WriteOutcomes::Reread::shown) {
            QVERIFY(written.ok());
            QCOMPARE(*written.value, said);
            return;
        }
        const auto error = written.errorAs<BrevantException>();
        QVERIFY(error);
        QCOMPARE(error->rawMessage(), said);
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

        // The accented query also checks that the text arrives unchanged, as searching must not
        // fold it on the way.
        QVERIFY(run(_entities.articles(QStringLiteral("pão"))).ok());
        const auto articles = _backend->requestsFor("Catalog.Query");
        QCOMPARE(articles.size(), 1);
        QCOMPARE(articles.first().elementText("Query"), QStringLiteral("pão"));
        QVERIFY(!articles.first().children("xml").contains(u"Limite"));

        // A service without a client sends nothing and says so.
        const auto none = run(EntityService().search(QStringLiteral("lisboa")));
        // The failure comes as the same exception type as a failed call, so callers need no
        // separate case for a missing client.
        QVERIFY(none.errorAs<BrevantException>());
        // The count is still the one from the first search above, which proves that the empty
        // service sent nothing.
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 1);
    }
};

// Runs the tests with a QCoreApplication: its event loop is enough for the client and the fake
// back end, and no display is needed.
QTEST_GUILESS_MAIN(TestEntityService)
#include "tst_entity_service.moc"
