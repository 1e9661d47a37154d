// The service-order form's flows against the fake back end: search and
// browse, load and its state, a new order and its save (created once, then
// only saved), the checks before a save and the failures after it.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/repairs/service_order_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/repair/repair_service.h"

#include <QTest>

using TestSupport::run;

// Qt Test keeps the columns of a data table as QVariant, so these types must be known to the
// meta-type system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

// The fields of a repair request, without Action, Version and Operation.
Row _fields(const FakeBackend::Request &request)
{
    Row all = request.children(QStringLiteral("xml"));
    Row fields;
    for (const auto &[name, value] : all) {
        // These three go with the request whatever is asked. With them removed, a test can compare
        // the whole row and also notice a field that should not have been sent.
        if (name != u"Action" && name != u"Version" && name != u"Operation")
            fields.insert(name, value);
    }
    return fields;
}

} // namespace

// Each test sets the replies first, then drives the form one step at a time through run, which
// waits for the step to finish, and last checks both the form and the requests that were sent.
// Replies for a form opened on a repair must be in place before _make, because start already loads
// the order.
class TestServiceOrderController : public BackendTest {
    Q_OBJECT

    std::unique_ptr<ServiceOrderController> _make(const QString &repair = {}, const QString &company = {})
    {
        // With a repair number start loads that order, and any load error is already in the form
        // when it is returned. Without one the form opens blank, ready for a search or a new
        // order.
        auto form = std::make_unique<ServiceOrderController>(_service, shopSession(), repair, company);
        run(form->start());
        return form;
    }
    QList<FakeBackend::Request> _sent(const QString &operation) const
    {
        // "Entity.Query" has no such prefix, so the tests ask the back end for it directly.
        return _backend->requestsFor("FERV/" + operation);
    }

    // Ana (501964843) has repairs 12 and 40 in company 1, 40 again under
    // company 3, and a repair of another customer slipped into her reply.
    void _customerWithRepairs()
    {
        // Both rows carry the tax number searched for, but C9 belongs to company 2 and must not be
        // taken for a second customer.
        _backend->setReply("Entity.Query",
                           FakeBackend::okRows({Row{{"Entidade", "C7"}, {"Contribuinte", "501964843"}, {"Nome", "Ana Lopes"},
                                      {"Morada1", "Rua Augusta 10"}, {"Morada2", ""}, {"Telemovel", "912000111"}},
                                  Row{{"Entidade", "C9"}, {"Contribuinte", "501964843"}, {"Empresa", "2"}}}));
        // Six rows come down to three results. Repair 9 is of company 5 and 99 of customer C8, so
        // both go; the second 12 replaces the first; the two 40s stay, as their companies differ.
        // The 40 of company 3 is kept because it names company 1 as its affiliate.
        _backend->setReply("FERV/Query", FakeBackend::okRows({Row{{"Reparacao", "12"}, {"Entidade", "C7"}},
                                                 Row{{"Reparacao", "40"}, {"Entidade", "C7"}, {"Empresa", "1"}},
                                                 Row{{"Reparacao", "9"}, {"Entidade", "C7"}, {"Empresa", "5"}},
                                                 Row{{"Reparacao", "99"}, {"Entidade", "C8"}},
                                                 Row{{"Reparacao", "40"}, {"Entidade", "C7"},
                                                     {"Empresa_Reparacao", "3"}, {"Empresa_Afiliada", "1"},
                                                     {"Empresa", "3"}},
                                                 Row{{"Reparacao", "12"}, {"Entidade", "C7"}, {"Tipo", "later"}}}));
        // The order read answers with the repair and company it was asked for, so each step
        // through the results loads a matching order. A request without a company gets "1".
        _backend->setResponder("FERV/Order.Read", [](const FakeBackend::Request &request) {
            const Row asked = _fields(request);
            return FakeBackend::okRows({Row{{"Reparacao", asked.value(u"Reparacao")},
                              {"Empresa_Reparacao", asked.value(u"Empresa_Reparacao", "1")},
                              {"Fechado", "0"},
                              {"NIF", "501964843"},
                              {"DataAbertura", "2026-03-09T10:00:00"}}});
        });
    }

    // A new order of customer A (123456789), ready to save.
    std::unique_ptr<ServiceOrderController> _newOrder()
    {
        // The replies must be set before the calls below. One code "X" serves all the lookups, so
        // the same value is valid for each of the three choices.
        _backend->setReply("Entity.Query", FakeBackend::okRows({Row{{"Entidade", "A"}, {"NIF", "123456789"}}}));
        _backend->setReply("FERV/Repair.Lookup", FakeBackend::okRows({Row{{"Codigo", "X"}}}));
        auto form = _make();
        form->setField("NIF", "123456789");
        // The search comes before create here, so the new order starts with the customer already
        // remembered. newOrderCreatesTheRepairOnce takes the other order, creating first and
        // searching after.
        run(form->search());
        run(form->create());
        form->setField("NumeroSerie", "SN");
        form->setField("DescricaoCliente", "Não liga");
        // A save is refused while one of these three is missing, just as with the serial number
        // and the description above.
        for (const QString &name : QStringList{"Estado", "Codigo_MM", "Condicao"})
            form->setOrderValue(name, "X");
        return form;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // An operation for which a test sets no reply succeeds with no rows. Several tests count
        // on this, such as the order save of an existing repair.
        _backend->setDefaultReply(FakeBackend::okRows({}));
    }
    void cleanup()
    {
        stopBackend();
    }

    void searchFindsTheCustomersRepairsHighestFirst()
    {
        _customerWithRepairs();
        auto form = _make();
        // Spaces, dots and hyphens are dropped before the search, so this asks for 501964843.
        form->setField("NIF", " 501.964-843 ");
        run(form->search());
        QCOMPARE(_backend->requestsFor("Entity.Query").first().elementText("Query"), QStringLiteral("501964843"));
        // The other company's customer C9 is not asked for.
        QCOMPARE(_sent("Query").size(), 1);
        QCOMPARE(_fields(_sent("Query").first()).value(u"Entidade"), QStringLiteral("C7"));
        QStringList found;
        // A result is identified by owning company and number together. The owner comes from the
        // rules, since some rows name no company and then count as the session's own, "1".
        for (const Row &row : form->results())
            found.append(ServiceOrderRules::owner(row, shopSession()) + '|' + row.value(u"Reparacao"));
        QCOMPARE(found, (QStringList{"1|40", "3|40", "1|12"}));
        QCOMPARE(form->results().last().value(u"Tipo"), QStringLiteral("later")); // replaced in its place
        QCOMPARE(form->rememberedEntity().value(u"Entidade"), QStringLiteral("C7"));

        // The first result is loaded; then the arrows walk the list.
        QCOMPARE(form->repair(), QStringLiteral("40"));
        // Positions count from zero, and a finished search leaves the form on the first result.
        QCOMPARE(form->position(), 0);
        QCOMPARE(form->field("DataAbertura"), QStringLiteral("09/03/2026"));
        QCOMPARE(form->field("NIF"), QStringLiteral("501964843"));
        // A step before the first result changes nothing; the list does not wrap round to the end.
        run(form->moveResult(-1));
        QCOMPARE(form->position(), 0);
        run(form->moveResult(+1));
        QCOMPARE(form->position(), 1);
        QCOMPARE(form->ownerCompany(), QStringLiteral("3"));
        // The company has to go with the number, because 40 alone would name two different
        // repairs.
        QCOMPARE(_fields(_sent("Order.Read").last()),
                 (Row{{"Reparacao", "40"}, {"Empresa_Reparacao", "3"}}));
        // From position 1 two steps would lead to 3, but the list has three results, so the last
        // step stays at 2.
        run(form->moveResult(+1));
        run(form->moveResult(+1));
        QCOMPARE(form->position(), 2);
        QCOMPARE(form->repair(), QStringLiteral("12"));
    }

    void searchWithoutResults_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("searches");
        // Nothing is left once spaces and punctuation are dropped, so this is an error for a
        // missing number. "1 2" leaves "12", which is too short to ask for and reported as
        // information, again without a request.
        QTest::newRow("blank") << "  - . " << ServiceOrderController::nifMissingText << "" << 0;
        QTest::newRow("too short to search") << "1 2" << "" << ServiceOrderController::noRepairsText << 0;
        QTest::newRow("customer without repairs") << "999999990" << "" << ServiceOrderController::noRepairsText
                                                  << 1;
    }
    void searchWithoutResults()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, info);
        QFETCH(int, searches);
        // This customer has its code under "Codigo" instead of "Entidade"; the form must still
        // remember it under "Entidade", as C3.
        _backend->setReply("Entity.Query", FakeBackend::okRows({Row{{"Codigo", "C3"}, {"NIF", "999999990"}}}));
        auto form = _make();
        form->setField("NIF", typed);
        run(form->search());
        QCOMPARE(form->error(), error);
        QCOMPARE(form->info(), info);
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), searches);
        QCOMPARE(form->field("NIF"), typed); // what was typed stays
        QVERIFY(!form->loading());
        if (searches == 1)
            QCOMPARE(form->rememberedEntity().value(u"Entidade"), QStringLiteral("C3"));
    }

    // Fechado from the order, or from Read when the order has none.
    void loadReadsTheState_data()
    {
        QTest::addColumn<Row>("order");
        QTest::addColumn<RowList>("records");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<bool>("canEdit");
        // "False" and "true" are brought to "0" and "1", so the rest of the form has one spelling
        // to compare with.
        QTest::newRow("open") << Row{{"Reparacao", "41"}, {"Fechado", "False"}} << RowList() << "0" << true;
        QTest::newRow("closed as true") << Row{{"Reparacao", "41"}, {"Fechado", "true"}} << RowList() << "1" << false;
        // The record gives its number under "FERV" instead of "Reparacao" and must still be
        // recognised as repair 41.
        QTest::newRow("from Read") << Row{{"Reparacao", "41"}} << RowList{Row{{"FERV", "41"}, {"Fechado", "1"}}}
                                   << "1" << false;
        // When neither reply tells whether the order is closed, the value stays empty and the
        // order cannot be edited: unknown is treated like closed, not like open.
        QTest::newRow("nowhere") << Row{{"Reparacao", "41"}} << RowList{Row{{"Reparacao", "41"}}} << "" << false;
    }
    void loadReadsTheState()
    {
        QFETCH(Row, order);
        QFETCH(RowList, records);
        QFETCH(QString, closed);
        QFETCH(bool, canEdit);
        _backend->setReply("FERV/Order.Read", FakeBackend::okRows({order}));
        _backend->setReply("FERV/Read", FakeBackend::okRows(records));
        auto form = _make("41", "1");
        QCOMPARE(form->error(), QString());
        QCOMPARE(form->orderValue("Fechado"), closed);
        QCOMPARE(form->canEdit(), canEdit);
        // The second request is made only for an order without "Fechado". The first two rows of
        // the table have it and so expect no Read at all.
        QCOMPARE(_sent("Read").size(), records.isEmpty() ? 0 : 1);
    }

    void loadNeedsExactlyOneOrder_data()
    {
        QTest::addColumn<RowList>("rows");
        // No row, a row of something else and two matching rows all end in the same message: the
        // form shows an order only when a single row fits what was asked.
        QTest::newRow("none") << RowList();
        QTest::newRow("another repair") << RowList{Row{{"Reparacao", "42"}}};
        // The form is opened without a company here, and a row that names company 2 is still
        // turned down.
        QTest::newRow("another company") << RowList{Row{{"Reparacao", "41"}, {"Empresa", "2"}}};
        QTest::newRow("two") << RowList{Row{{"Reparacao", "41"}}, Row{{"Reparacao", "41"}}};
    }
    void loadNeedsExactlyOneOrder()
    {
        QFETCH(RowList, rows);
        _backend->setReply("FERV/Order.Read", FakeBackend::okRows(rows));
        auto form = _make("41");
        QCOMPARE(form->error(), ServiceOrderController::notFoundText);
        QVERIFY(!form->loading());
        QVERIFY(!form->canEdit());
        QVERIFY(form->readOnly("NIF")); // opened from the editor
    }

    // The save of an existing order sends what its form holds of its nine
    // fields and nothing typed elsewhere; the fields it does not store
    // cannot be typed in.
    void existingOrderSavesItsNineFields()
    {
        // The order belongs to company 3, not to the session's own, and the save has to send that
        // company back. "Sim" is there to show that a flag read as a word is sent as "1".
        _backend->setReply("FERV/Order.Read", FakeBackend::okRows({Row{{"Reparacao", "41"}, {"Empresa_Reparacao", "3"},
                                                          {"Fechado", "0"}, {"Nome", "Ana"},
                                                          {"EntradaBalcao", "Sim"}, {"PadraoDesbloqueio", "1-5-9"}}}));
        auto form = _make("41", "3");
        QVERIFY(form->readOnly("Nome"));
        QVERIFY(!form->readOnly("IMEI"));
        form->setField("IMEI", "356938035643809");
        // Dates are typed as day, month and year and sent in ISO form, so 20/03/2026 leaves as
        // 2026-03-20.
        form->setField("PrevisaoDiagnostico", "20/03/2026");
        form->setOrderValue("EntradaTransportadora", "1");
        run(form->save());
        QCOMPARE(form->info(), ServiceOrderController::savedText);
        QCOMPARE(_sent("Repair.Create").size(), 0);
        const Row saved = _fields(_sent("Order.Save").first());
        QCOMPARE(saved.value(u"Reparacao"), "41");
        QCOMPARE(saved.value(u"Empresa_Reparacao"), "3");
        QCOMPARE(saved.value(u"PrevisaoDiagnostico"), "2026-03-20");
        QCOMPARE(saved.value(u"IMEI"), "356938035643809");
        QCOMPARE(saved.value(u"EntradaBalcao"), "1");
        QCOMPARE(saved.value(u"EntradaTransportadora"), "1");
        // This field was not touched after the load; the save sends what the form holds, not just
        // what was changed.
        QCOMPARE(saved.value(u"PadraoDesbloqueio"), "1-5-9");
        QVERIFY(!saved.contains(u"Nome"));
    }

    // A new order: the lookups, the customer found by tax number, the
    // repair created once and, after a failed order save, only the order.
    void newOrderCreatesTheRepairOnce()
    {
        _customerWithRepairs();
        // Each lookup answers with codes made from its own name, such as "Condicao1", so a list
        // filled from the wrong lookup would show. The row with the blank code must be left out,
        // which is why the list has a size of 1.
        _backend->setResponder("FERV/Repair.Lookup", [](const FakeBackend::Request &request) {
            const QString name = _fields(request).value(u"Lookup");
            return FakeBackend::okRows({Row{{"Codigo", ""}, {"Descricao", "vazio"}},
                          Row{{"Codigo", name + "1"}, {"Descricao", name + " um"}}});
        });
        _backend->setReply("FERV/Repair.Create",
                           FakeBackend::okRows({Row{{"Confirmado", "1"}, {"Reparacao", "57"}, {"Empresa", "1"}}}));
        // The order save fails after the repair has been created. The form is then half way, with
        // a repair but no saved order, and the rest of the test is about getting on from there.
        _backend->setReply("FERV/Order.Save", FakeBackend::status(500, FakeBackend::fault("Base de dados ocupada")));
        auto form = _make();
        form->setField("NIF", "501 964 843");
        run(form->create());
        QVERIFY(form->isNew());
        QCOMPARE(form->lookup("Condicao").size(), 1);
        QCOMPARE(form->field("DataAbertura"), QDate::currentDate().toString("dd/MM/yyyy"));
        QCOMPARE(form->field("Nome"), QString()); // nothing remembered yet

        run(form->search()); // finds the customer of the new order
        QCOMPARE(form->field("Nome"), QStringLiteral("Ana Lopes"));
        QCOMPARE(form->field("Morada"), QStringLiteral("Rua Augusta 10"));
        // In a new order a search looks for the customer alone. Asking for the repairs as well
        // could open one of them over the order being written.
        QCOMPARE(_sent("Query").size(), 0);

        // The checks stop the save, under their fields.
        form->setField("NumeroSerie", "   ");
        // A valid date, but in the form used for sending, not the one used for typing, so it gets
        // an error of its own. Blanks alone in the serial number count as missing.
        form->setField("PrevisaoDiagnostico", "2026-04-01");
        run(form->save());
        const QStringList refused = form->fieldErrors().keys();
        // Compared as sets, since what matters is which fields were refused and not the order they
        // come in.
        QCOMPARE(QSet<QString>(refused.begin(), refused.end()),
                 (QSet<QString>{"NumeroSerie", "DescricaoCliente", "PrevisaoDiagnostico", "Estado", "Codigo_MM",
                                "Condicao"}));
        QCOMPARE(form->fieldErrors().value("PrevisaoDiagnostico"), ServiceOrderController::badDateText);
        QCOMPARE(_sent("Repair.Create").size(), 0);

        form->setField("NumeroSerie", "SN-1");
        form->setField("DescricaoCliente", "Ecrã partido");
        // The date may be left empty; just a filled one has to be readable.
        form->setField("PrevisaoDiagnostico", "");
        form->setField("Senha", "  0000 ");
        for (const QString &name : QStringList{"Estado", "Codigo_MM", "Condicao"})
            form->setOrderValue(name, name + "1");
        run(form->save());
        QVERIFY(!form->error().isEmpty());
        // The number from the create reply is kept although the save as a whole failed. It is what
        // tells the next save to leave the create out.
        QCOMPARE(form->repair(), QStringLiteral("57"));
        QCOMPARE(form->field("NumeroOrdem"), QStringLiteral("57"));
        // The order itself is not stored yet, so the form still counts as new. The description
        // already went with the repair and can no longer be changed.
        QVERIFY(form->isNew());
        QVERIFY(form->readOnly("DescricaoCliente"));
        const Row created = _fields(_sent("Repair.Create").first());
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QCOMPARE(created.value(u"Entidade"), QStringLiteral("C7"));
        // The create uses names of its own: "NumeroSerie" goes as "Serie" and "Senha" as
        // "Desbloqueio". "Telefone" is filled with the customer's mobile number, as this customer
        // has no other phone.
        QCOMPARE(created.value(u"Serie"), QStringLiteral("SN-1"));
        QCOMPARE(created.value(u"Estado"), QStringLiteral("Estado1"));
        QCOMPARE(created.value(u"Telefone"), QStringLiteral("912000111"));
        QCOMPARE(created.value(u"Desbloqueio"), QStringLiteral("  0000 ")); // as typed
        QCOMPARE(created.value(u"Data_Fim"), today);

        // Search does nothing now; the second save only saves the order.
        run(form->search());
        // Still the one request from the earlier search. Another customer must not be put on a
        // form whose repair already exists.
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 1);
        _backend->setReply("FERV/Order.Save", FakeBackend::okRows({}));
        form->setField("IMEI", "35");
        run(form->save());
        QCOMPARE(_sent("Repair.Create").size(), 1);
        // One order save that failed and one that went through, against a single create: repeating
        // the save must not make a second repair.
        QCOMPARE(_sent("Order.Save").size(), 2);
        // The form was given no company; this one comes from the reply to the create.
        QCOMPARE(_fields(_sent("Order.Save").last()).value(u"Empresa_Reparacao"), QStringLiteral("1"));
        QCOMPARE(form->error(), QString());
        QCOMPARE(form->info(), ServiceOrderController::savedText);
        QVERIFY(!form->isNew());
        // A finished save reads the order back, so the form goes on with what the server stored.
        QCOMPARE(_fields(_sent("Order.Read").last()).value(u"Reparacao"), QStringLiteral("57"));
    }

    // A new order's "Contacto" is the customer's own contact, else the
    // phone the new repair is given, so the sheet shows how to reach the
    // customer before the order is saved and read back.
    void aNewOrderCarriesTheCustomersPhone_data()
    {
        QTest::addColumn<Row>("customer");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("phone");
        // Builds the same customer with just the contact fields named; the others are absent from
        // the row, not blank.
        const auto customer = [](std::initializer_list<std::pair<const char *, const char *>> contacts) {
            Row row{{"Entidade", "C7"}, {"Contribuinte", "501964843"}, {"Nome", "Ana Lopes"}};
            for (const auto &[key, value] : contacts)
                row.insert(QString::fromLatin1(key), QString::fromLatin1(value));
            return row;
        };
        // With both numbers present the phone wins over the mobile. The mobile is used only when
        // there is no phone, as in the next row.
        QTest::newRow("phone and mobile") << customer({{"Telefone", "213000111"}, {"Telemovel", "912000111"}})
                                          << "213000111" << "213000111";
        QTest::newRow("mobile only") << customer({{"Telemovel", "912000111"}}) << "912000111" << "912000111";
        // A contact of its own changes "Contacto" and leaves "Telefone" alone, so the two columns
        // differ in this row.
        QTest::newRow("a contact of its own")
            << customer({{"Contacto", "Rui"}, {"Telefone", "213000111"}}) << "Rui" << "213000111";
        QTest::newRow("none") << customer({}) << "" << "";
    }
    void aNewOrderCarriesTheCustomersPhone()
    {
        QFETCH(Row, customer);
        QFETCH(QString, contact);
        QFETCH(QString, phone);
        _backend->setReply("Entity.Query", FakeBackend::okRows({customer}));
        _backend->setReply("FERV/Repair.Lookup", FakeBackend::okRows({Row{{"Codigo", "X"}}}));
        _backend->setReply("FERV/Repair.Create",
                           FakeBackend::okRows({Row{{"Confirmado", "1"}, {"Reparacao", "57"}, {"Empresa", "1"}}}));
        // The failing order save ends the flow right after the create, so the order is not read
        // back. The request checked below has been sent by then.
        _backend->setReply("FERV/Order.Save", FakeBackend::status(500, FakeBackend::fault("Base de dados ocupada")));
        auto form = _make();
        run(form->create());
        form->setField("NIF", "501964843");
        run(form->search());
        // Checked before the save, because the contact must be on the form as soon as the customer
        // is found.
        QCOMPARE(form->field("Contacto"), contact);
        form->setField("NumeroSerie", "SN");
        form->setField("DescricaoCliente", "Não liga");
        for (const QString &name : QStringList{"Estado", "Codigo_MM", "Condicao"})
            form->setOrderValue(name, "X");
        run(form->save());
        QCOMPARE(_sent("Repair.Create").size(), 1);
        const Row created = _fields(_sent("Repair.Create").first());
        QCOMPARE(created.value(u"Contacto"), contact);
        QCOMPARE(created.value(u"Telefone"), phone);
    }

    void newOrderNeedsTheCustomerOfItsTaxNumber_data()
    {
        QTest::addColumn<QString>("typedLater"); // the NIF after the customer was found
        QTest::addColumn<RowList>("customers");
        QTest::newRow("no customer") << "" << RowList();
        // With two customers for one number the form does not pick the first; the user has to
        // choose.
        QTest::newRow("two customers") << "" << RowList{Row{{"Entidade", "A"}, {"NIF", "123456789"}},
                                                        Row{{"Entidade", "B"}, {"NIF", "123456789"}}};
        // The customer is found for 123456789, then the number becomes 123456780. The remembered
        // customer no longer fits what the form shows, so the save must refuse it.
        QTest::newRow("tax number changed") << "123456780" << RowList{Row{{"Entidade", "A"}, {"NIF", "123456789"}}};
    }
    void newOrderNeedsTheCustomerOfItsTaxNumber()
    {
        QFETCH(QString, typedLater);
        QFETCH(RowList, customers);
        _backend->setReply("Entity.Query", FakeBackend::okRows(customers));
        _backend->setReply("FERV/Repair.Lookup", FakeBackend::okRows({Row{{"Codigo", "X"}}}));
        auto form = _make();
        run(form->create());
        form->setField("NIF", "123456789");
        run(form->search());
        // In the changed-number row the search finds its one customer and has no error to check;
        // there the refusal comes from the save.
        if (customers.size() != 1)
            QCOMPARE(form->error(), ServiceOrderController::chooseEntityText);
        if (!typedLater.isEmpty())
            form->setField("NIF", typedLater);
        form->setField("NumeroSerie", "SN");
        form->setField("DescricaoCliente", "Não liga");
        for (const QString &name : QStringList{"Estado", "Codigo_MM", "Condicao"})
            form->setOrderValue(name, "X");
        run(form->save());
        QCOMPARE(form->error(), ServiceOrderController::chooseEntityText);
        QCOMPARE(_sent("Repair.Create").size(), 0);
        // A refused save leaves what was typed, so the user can go on after choosing the customer.
        QCOMPARE(form->field("DescricaoCliente"), QStringLiteral("Não liga"));
    }

    // A create the server answers without confirming it is a plain failure.
    void createWithoutConfirmation()
    {
        const QString error = QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir.");
        // The reply names repair 57 but does not confirm it. The number must not be taken over, or
        // the order would be saved on a repair the server never vouched for.
        _backend->setReply("FERV/Repair.Create", FakeBackend::okRows({Row{{"Confirmado", "0"}, {"Reparacao", "57"}}}));
        auto form = _newOrder();
        run(form->save());
        QCOMPARE(form->error(), error);
        QVERIFY(!form->loading());
        QCOMPARE(form->repair(), QString());
        QCOMPARE(form->field("NumeroSerie"), QStringLiteral("SN"));
        QCOMPARE(_sent("Order.Save").size(), 0);
    }

    // A create whose reply is lost after the server wrote it, or before: the
    // customer's repairs, read when it starts and again after, tell. The one
    // new repair holding every value sent (its record read for what the
    // list leaves out) gets its order saved and opens; no new one, "Guardar"
    // may go again; any other new repair (a colleague's for the same
    // customer and serial), or a list or record not read, cannot tell: no
    // order is saved on any repair, the form keeps what was typed and says
    // where to look, and "Guardar" may go again.
    void lostCreate_data()
    {
        using Reread = WriteOutcomes::Reread;
        // "made" tells whether the server stored the repair before the reply was lost. Together
        // with "other" and "failingRead" it decides what the form can learn from reading again,
        // and "found" is the outcome expected, -1 for the repair being opened.
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("other"); // another new repair of the customer, its Tipo_Reparacao; "": none
        QTest::addColumn<int>("failingRead"); // 1: the list before, 2: the list after, 3: the record
        QTest::addColumn<int>("found"); // -1: opened
        QTest::newRow("made") << true << "" << 0 << -1;
        QTest::newRow("not made") << false << "" << 0 << int(Reread::notShown);
        // The colleague's repair has the same customer and serial, so the list alone would make it
        // look like the one just sent. Its record shows another kind. It is not ours, but a new
        // repair is there, so the result is unclear and not "not made".
        QTest::newRow("not made, a colleague's like it but for the kind")
            << false << "Portátil" << 0 << int(Reread::unclear);
        QTest::newRow("made, and a colleague's like it but for the kind")
            << true << "Portátil" << 0 << int(Reread::unclear);
        // A failed read of the first list does not hold back the create. It just leaves nothing to
        // compare with afterwards, so the result cannot be told.
        QTest::newRow("list not read before") << false << "" << 1 << int(Reread::unclear);
        QTest::newRow("list not read after") << true << "" << 2 << int(Reread::failed);
        QTest::newRow("record not read") << true << "" << 3 << int(Reread::unclear);
    }
    void lostCreate()
    {
        QFETCH(bool, made);
        QFETCH(QString, other);
        QFETCH(int, failingRead);
        QFETCH(int, found);
        auto form = _newOrder();
        form->setField("Tipo", "Telemóvel");
        form->setField("PinSIM", "0000");
        // Shared pointers, because the responders keep their own copies of the captures while the
        // test goes on reading and changing the same values. Repair 12 is there from the start,
        // with the same serial, and must not be taken for the new one.
        auto records = std::make_shared<RowList>(RowList{Row{{"Reparacao", "12"}, {"Entidade", "A"}, {"Serie", "SN"}}});
        auto created = std::make_shared<bool>(false);
        auto failing = std::make_shared<int>(failingRead);
        _backend->setResponder("FERV/Query", [records, created, failing](const FakeBackend::Request &) {
            // The list before the create fails for 1 and the one after it for 2. Values 0 and 3
            // match neither, so both lists are answered.
            if (*failing == (*created ? 2 : 1))
                return FakeBackend::drop();
            RowList listed;
            // The list leaves out fields such as the kind, so the form has to read a new repair's
            // record before it can tell whether it is the one sent.
            for (const Row &record : *records)
                listed.append(Row{{"Reparacao", record.value(u"Reparacao")}, {"Entidade", "A"},
                                  {"Serie", record.value(u"Serie")}, {"Empresa", "1"}});
            return FakeBackend::okRows(listed);
        });
        _backend->setResponder("FERV/Read", [records, failing](const FakeBackend::Request &request) {
            const QString asked = _fields(request).value(u"Reparacao");
            for (const Row &record : *records) {
                // For 3 the record is answered with no rows: the request succeeds, but the repair
                // cannot be compared.
                if (record.value(u"Reparacao") == asked && *failing != 3)
                    return FakeBackend::okRows({record});
            }
            return FakeBackend::okRows({});
        });
        _backend->setResponder("FERV/Repair.Create", [records, created, made, other](const FakeBackend::Request &request) {
            *created = true;
            Row record = _fields(request);
            // Repair 12 is the only record at first, so the number is 56 + 1 = 57. It is worked
            // out before the colleague's repair is added, which takes 56 and leaves 57 as it is.
            const QString number = QString::number(56 + records->size());
            record.insert("Reparacao", number);
            record.insert("Empresa", "1");
            if (!other.isEmpty()) {
                // A copy of what was sent, so it agrees in each field except the number and the
                // kind. A comparison that leaves the kind out would take it for ours.
                Row theirs = record;
                theirs.insert("Reparacao", "56");
                theirs.insert("Tipo_Reparacao", other);
                records->append(theirs);
            }
            if (made)
                records->append(record);
            return FakeBackend::okRows({Row{{"Confirmado", "1"}, {"Reparacao", number}, {"Empresa", "1"}}});
        });
        // The responder still runs and may store the repair; what gets lost is its answer. The
        // form therefore never sees the number 57 in a reply.
        _backend->setSpoil("FERV/Repair.Create", FakeBackend::Spoil::dropReply);
        _backend->setResponder("FERV/Order.Read", [](const FakeBackend::Request &request) {
            return FakeBackend::okRows({Row{{"Reparacao", _fields(request).value(u"Reparacao")}, {"Fechado", "0"}}});
        });
        QVERIFY(form->canSave());
        run(form->save());
        QCOMPARE(_sent("Repair.Create").size(), 1);
        QCOMPARE(_fields(_sent("Query").last()).value(u"Entidade"), QStringLiteral("A"));
        QVERIFY(!form->loading());
        // A repair recognised as the one sent is treated like a confirmed create: its order is
        // saved and then read back. The message puts the outcome of the reading before the usual
        // text for a save.
        if (found < 0) {
            // The order of the repair made is saved, once, and opens.
            QCOMPARE(form->repair(), QStringLiteral("57"));
            QCOMPARE(_sent("Order.Save").size(), 1);
            QCOMPARE(_fields(_sent("Order.Save").first()).value(u"Reparacao"), QStringLiteral("57"));
            QCOMPARE(_fields(_sent("Order.Save").first()).value(u"PinSIM"), QStringLiteral("0000"));
            QCOMPARE(_fields(_sent("Order.Read").last()).value(u"Reparacao"), QStringLiteral("57"));
            QVERIFY(!form->isNew());
            QCOMPARE(form->error(), QString());
            QCOMPARE(form->info(), WriteOutcomes::rereadText(WriteOutcomes::Reread::shown) + u' '
                                       + ServiceOrderController::savedText);
            return;
        }
        // No order saved on any repair; the form as typed.
        QCOMPARE(_sent("Order.Save").size(), 0);
        QCOMPARE(form->repair(), QString());
        QVERIFY(form->isNew());
        QCOMPARE(form->field("NumeroSerie"), QStringLiteral("SN"));
        QCOMPARE(form->field("Tipo"), QStringLiteral("Telemóvel"));
        QCOMPARE(form->field("PinSIM"), QStringLiteral("0000"));
        // The text follows from what the second reading could tell, so the form does not claim a
        // failure when the repair may exist.
        QCOMPARE(form->error(), RepairService::createdText(WriteOutcomes::Reread(found)));
        QVERIFY(form->canSave());

        // Pressed again: it goes, with the list read again just before, and
        // the order is saved on the repair it made.
        _backend->setSpoil("FERV/Repair.Create", FakeBackend::Spoil::none);
        *failing = 0;
        const qsizetype listReads = _sent("Query").size();
        // Worked out before the second create adds its rows. With nothing stored so far it is 57,
        // with one new repair 58, and with both the made one and the colleague's 59.
        const QString repeated = QString::number(56 + records->size());
        run(form->save());
        QCOMPARE(_sent("Repair.Create").size(), 2);
        // One reading more, the one before the create. This time the reply arrives and confirms
        // the repair, so there is no need to read the list again after it.
        QCOMPARE(_sent("Query").size(), listReads + 1);
        QCOMPARE(_sent("Order.Save").size(), 1);
        QCOMPARE(_fields(_sent("Order.Save").first()).value(u"Reparacao"), repeated);
        QCOMPARE(form->info(), ServiceOrderController::savedText);
    }

    // Another customer found after a lost create that made nothing: the next
    // create is looked for among that customer's repairs, never taking one
    // of theirs made long before for the one just sent.
    void aLostCreateForAnotherCustomerReadsTheirList()
    {
        auto form = _newOrder();
        // Customer A has no repairs and B has 31, with the same serial "SN" as the form. It was
        // there before either create, so the only thing that makes it look new is a comparison
        // with the wrong list.
        _backend->setResponder("FERV/Query", [](const FakeBackend::Request &request) {
            const QString customer = _fields(request).value(u"Entidade");
            return FakeBackend::okRows(customer == u"B" ? RowList{Row{{"Reparacao", "31"}, {"Entidade", "B"}, {"Serie", "SN"}}}
                                          : RowList{});
        });
        // Both creates in this test go unanswered and nothing is added to the lists, so each save
        // has to end with no new repair shown.
        _backend->setReply("FERV/Repair.Create", FakeBackend::drop());
        run(form->save());
        QCOMPARE(form->error(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        _backend->setReply("Entity.Query", FakeBackend::okRows({Row{{"Entidade", "B"}, {"NIF", "501964843"}}}));
        form->setField("NIF", "501964843");
        // The form is still new and holds no repair after the lost create, so a search may put
        // another customer on it.
        run(form->search());
        QCOMPARE(form->rememberedEntity().value(u"Entidade"), QStringLiteral("B"));
        // The list kept from the first save was A's and empty. Measured against it, 31 would count
        // as new, so B's own list must be read before this create goes out.
        run(form->save());
        QCOMPARE(_sent("Repair.Create").size(), 2);
        QCOMPARE(_fields(_sent("Query").last()).value(u"Entidade"), QStringLiteral("B"));
        QCOMPARE(form->repair(), QString());
        // An order saved here would have gone onto B's old repair 31.
        QCOMPARE(_sent("Order.Save").size(), 0);
        QCOMPARE(form->error(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(form->canSave());
    }
};

QTEST_MAIN(TestServiceOrderController)
#include "tst_service_order_controller.moc"
