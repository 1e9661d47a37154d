// The point-of-sale customer card: the field map it saves, the tax-number
// check of a new customer with its EU note, the country cascade, the
// starting values and the sub-record tabs, against the fake back end.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(Row)

class TestPosEntityFormController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    PosEntitySearchController *_search = nullptr;

    QUrl _vatEndpoint() const
    {
        QUrl url = _backend->url();
        url.setPath(QStringLiteral("/taxation_customs/vies/services/checkVatService"));
        return url;
    }

    PosEntityFormController *_form(const Row &record, bool isNew)
    {
        return new PosEntityFormController(record, isNew, PosEntityFormController::callbacksOf(_search), _search,
                                           _vatEndpoint());
    }
    PosEntityFormController *_newForm()
    {
        _search->newRecord();
        return _form(*_search->openRecord(), true);
    }
    static void _fillRequired(PosEntityFormController *form)
    {
        for (const char *key : {"Nome", "Morada1", "Localidade", "Codigo_Postal", "Descricao_Postal"}) {
            if (form->field(key).trimmed().isEmpty())
                form->setField(key, "x");
        }
    }

private Q_SLOTS:
    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _search = new PosEntitySearchController(
            GlobalData({.sessao = "S1", .pais = "PT", .apiUrl = _backend->url().toString()}), this);
    }

    void cleanup()
    {
        delete _search;
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    void startingValues_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("Portuguese without tax number")
            << Row{{"Entidade", "7"}, {"Pais", " pt "}} << false << "Contribuinte"
            << "999999990";
        QTest::newRow("Spanish without tax number") << Row{{"Entidade", "7"}, {"Pais", "ES"}} << false << "Contribuinte"
                                                    << "";
        QTest::newRow("new Portuguese customer") << Row{{"Pais", "PT"}} << true << "Contribuinte"
                                                 << "";
        QTest::newRow("empty own value, present empty alias")
            << Row{{"Nome", ""}, {"Descricao", ""}, {"Name", "N"}} << false << "Nome"
            << "";
        QTest::newRow("no colour") << Row{} << false << "Cor"
                                   << "Green";
        QTest::newRow("empty Color") << Row{{"Color", ""}} << false << "Cor"
                                     << "";
        QTest::newRow("alias") << Row{{"ZipCode", "1000-001"}} << false << "Codigo_Postal"
                               << "1000-001";
    }
    void startingValues()
    {
        QFETCH(Row, record);
        QFETCH(bool, isNew);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(_form(record, isNew)->field(key), value);
    }

    void flagsAndType()
    {
        auto *existing = _form(Row{{"Activo", ""}, {"Privado", "Sim"}, {"Tipo_Entidade", "S"}}, false);
        QVERIFY(existing->active());
        QVERIFY(existing->isPrivate());
        QCOMPARE(existing->type(), "S");
        auto *fresh = _form(Row{{"Tipo_Entidade", "S"}, {"Activo", "0"}}, true);
        QCOMPARE(fresh->type(), "C");
        QVERIFY(!fresh->active());
        QCOMPARE(fresh->values().value(u"Type"), "C");
    }

    void valuesOrderAndDuplicates()
    {
        const Row record{{"Entidade", "7"},      {"Nome", "Ana"}, {"Alias", "A"},  {"Fax", "21"},
                         {"Vendedor", "V1"},     {"Zona", "Z2"},  {"Pais", "PT"},  {"Contribuinte", "501964843"},
                         {"Tipo_Entidade", "S"}, {"Activo", "0"}, {"Privado", "1"}};
        auto *form = _form(record, false);
        const Row values = form->values();
        QStringList expected = PosEntityFormController::recordKeys();
        expected += QStringList{"Codigo",
                                "Entity",
                                "Name",
                                "Country",
                                "Activity",
                                "VatNumber",
                                "Address",
                                "Number",
                                "Address_",
                                "District",
                                "State",
                                "City",
                                "StateRegistration",
                                "MunicipalRegistration",
                                "ZipCode",
                                "Zip",
                                "Contact",
                                "Phone",
                                "Mobile",
                                "Email",
                                "Note",
                                "Type",
                                "Activo",
                                "Privado"};
        QCOMPARE(values.keys(), expected);
        QCOMPARE(values.keys().count("Alias"), 1);
        QCOMPARE(values.keys().count("Fax"), 1);
        QCOMPARE(values.value(u"Codigo"), "7");
        QCOMPARE(values.value(u"Entity"), "7");
        QCOMPARE(values.value(u"VatNumber"), "501964843");
        QCOMPARE(values.value(u"Vendedor"), "V1");
        QCOMPARE(values.value(u"Zona"), "Z2");
        QCOMPARE(values.value(u"Type"), "S");
        QCOMPARE(values.value(u"Tipo_Entidade"), "S");
        QCOMPARE(values.value(u"Activo"), "0");
        QCOMPARE(values.value(u"Privado"), "1");
    }

    void clearedFieldReachesTheServerEmpty()
    {
        const Row record{
            {"Entidade", "7"},         {"Nome", "Ana"},     {"Pais", "PT"},     {"Contribuinte", "501964843"},
            {"Morada1", "Rua"},        {"Localidade", "L"}, {"Telefone", "21"}, {"Codigo_Postal", "1000"},
            {"Descricao_Postal", "Lx"}};
        _backend->setReply("Entity.Update", FakeBackend::ok(FakeBackend::rows({{{"Entidade", "7"}}})));
        QVERIFY(run(_search->edit(record)).ok());
        auto *form = _form(*_search->openRecord(), false);
        form->setField("Telefone", " ");
        QCOMPARE(form->clearedKeys(), (QStringList{"Telefone", "Phone"}));
        QVERIFY(run(form->save()).ok());
        const Row sent = _backend->requestsFor("Entity.Update").first().children("EntidadeFicha");
        QCOMPARE(sent.value(u"Telefone"), "");
        QCOMPARE(sent.value(u"Phone"), "");
        QVERIFY(!sent.contains(u"Fax")); // empty before, so not sent
        QCOMPARE(sent.value(u"Nome"), "Ana");
    }

    void invalidTaxNumberBlocksANewCustomer()
    {
        auto *form = _newForm();
        _fillRequired(form);
        form->setField("Contribuinte", "123456780"); // wrong check digit
        QVERIFY(run(form->save()).ok());
        QCOMPARE(form->taxIdError(), PosText::current().ui("taxIdInvalid"));
        QVERIFY(_backend->requestsFor("Entity.Create").isEmpty());
        QVERIFY(_backend->checkVatRequests().isEmpty());

        // An empty one clears the error and saves.
        form->setField("Contribuinte", "");
        _backend->setReply("Entity.Create", FakeBackend::ok(FakeBackend::rows({{{"Entidade", "9"}}})));
        QVERIFY(run(form->save()).ok());
        QVERIFY(!form->taxIdError());
        QCOMPARE(_backend->requestsFor("Entity.Create").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Create").first().children("EntidadeFicha").value(u"Type"), "C");

        // A required field left blank stops a save too.
        _backend->clearRequests();
        _search->newRecord();
        auto *blank = _form(*_search->openRecord(), true);
        QVERIFY(run(blank->save()).ok());
        QVERIFY(blank->showRequired());
        QVERIFY(_backend->requestsFor("Entity.Create").isEmpty());
    }

    // A save refused for a blank "Descrição postal" says why at the top and
    // names that field for the card to take the user to; nothing is sent.
    void aRefusedSaveSaysWhyAndWhere()
    {
        const Row record{{"Entidade", "7"},         {"Nome", "Ana"},     {"Pais", "PT"},
                         {"Contribuinte", "501964843"}, {"Morada1", "Rua"}, {"Localidade", "L"},
                         {"Codigo_Postal", "1000"}};
        QVERIFY(run(_search->edit(record)).ok());
        auto *form = _form(*_search->openRecord(), false);
        QSignalSpy refused(form, &PosEntityFormController::saveRefused);
        QCOMPARE(form->saveRefusal(), QString());
        QVERIFY(run(form->save()).ok());
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.front().front().toString(), QStringLiteral("Descricao_Postal"));
        QCOMPARE(form->saveRefusal(), QStringLiteral("Preencha os campos obrigatórios assinalados."));
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());
        form->setField("Descricao_Postal", "Lisboa");
        QCOMPARE(form->saveRefusal(), QString());
    }

    void euNoteAddedOnceAndRemoved()
    {
        _backend->answerCheckVat({{"PT501964843", {"Loja Exemplo, Lda", "Rua 1, Lisboa"}}});
        auto *form = _newForm();
        form->setField("Observacoes", "Cliente antigo");
        form->setField("Contribuinte", "PT 501 964 843");
        QVERIFY(run(form->checkTaxId()).ok());
        const QString note = "IVA intracomunitário (VIES): PT501964843";
        QCOMPARE(form->field("Observacoes"), "Cliente antigo\n" + note);
        QCOMPARE(form->field("Nome"), "Loja Exemplo, Lda");
        QCOMPARE(form->field("Morada1"), "Rua 1, Lisboa");
        QVERIFY(!form->taxIdChecking());

        QVERIFY(run(form->checkTaxId()).ok());
        QCOMPARE(form->field("Observacoes").count(note), 1);

        QSignalSpy changes(form, &PosEntityFormController::fieldChanged);
        form->setField("Contribuinte", "PT 501 964 84");
        QCOMPARE(form->field("Observacoes"), "Cliente antigo");
        QVERIFY(changes.contains(QVariantList{"Observacoes"}));

        // The final consumer is checked without a note; Greece notes "EL".
        form->setField("Contribuinte", "999999990");
        QVERIFY(run(form->checkTaxId()).ok());
        QCOMPARE(form->field("Observacoes"), "Cliente antigo");
        _backend->answerCheckVat({{"EL094259216", {"Athens", ""}}});
        form->choose("Pais", "GR");
        form->setField("Contribuinte", "GR094259216");
        QVERIFY(run(form->checkTaxId()).ok());
        QVERIFY(form->field("Observacoes").endsWith("IVA intracomunitário (VIES): EL094259216"));
    }

    void typingDropsAStaleCheck()
    {
        FakeBackend::Reply slow = FakeBackend::ok(
            FakeBackend::checkVatReply("PT", "501964843", "true", "Loja Exemplo, Lda", "Rua 1"));
        slow.delayMs = 400;
        _backend->setReply("checkVat", slow);
        auto *form = _newForm();
        form->setField("Contribuinte", "501964843");
        form->taxIdFocusLost();
        QTRY_VERIFY(form->taxIdChecking());
        const int check = form->taxIdRequest();
        form->setField("Contribuinte", "50196484");
        QVERIFY(form->taxIdRequest() > check);
        QVERIFY(!form->taxIdChecking());
        QTRY_COMPARE(_backend->checkVatRequests().size(), 1);
        QTest::qWait(600);
        QCOMPARE(form->field("Observacoes"), "");
        QCOMPARE(form->field("Nome"), "");
        QVERIFY(!form->taxIdError());

        // Changing the country drops it too.
        form->setField("Contribuinte", "501964843");
        form->taxIdFocusLost();
        QTRY_VERIFY(form->taxIdChecking());
        form->choose("Pais", "ES");
        QVERIFY(!form->taxIdChecking());
        QTest::qWait(600);
        QCOMPARE(form->field("Observacoes"), "");
    }

    void notRegisteredShowsANotice()
    {
        _backend->answerCheckVat({});
        auto *form = _newForm();
        form->setField("Contribuinte", "501964843");
        QSignalSpy notices(form, &PosEntityFormController::notice);
        QVERIFY(run(form->checkTaxId()).ok());
        QCOMPARE(notices.size(), 1);
        QVERIFY(!form->taxIdError());
    }

    void countryCascade()
    {
        _backend->setResponder("Lookup.State", [](const FakeBackend::Request &request) {
            const QString country = request.elementText("Query");
            FakeBackend::Reply reply = FakeBackend::ok(
                FakeBackend::rows({{{"Estado", country + "-1"}, {"Descricao", "Estado de " + country}}}));
            reply.delayMs = country == u"PT" ? 300 : 0;
            return reply;
        });
        _backend->setReply("Lookup.City", FakeBackend::ok(FakeBackend::rows({{{"Municipio", "M1"}}})));
        auto *form = _form(Row{{"Entidade", "7"}, {"Pais", "PT"}, {"Estado", "PT-9"}, {"Municipio", "X"}}, false);
        QTRY_VERIFY(!_backend->requestsFor("Lookup.State").isEmpty()); // PT's states, slowly
        form->choose("Pais", "ES");
        QCOMPARE(form->field("Estado"), "");
        QCOMPARE(form->field("Municipio"), "");
        QVERIFY(form->list(PosEntityFormController::List::cities).isEmpty());
        QTRY_COMPARE(form->list(PosEntityFormController::List::states), (QList<LookupEntry>{{"ES-1", "Estado de ES"}}));
        QTest::qWait(400); // PT's answer is dropped
        QCOMPARE(form->list(PosEntityFormController::List::states), (QList<LookupEntry>{{"ES-1", "Estado de ES"}}));

        QVERIFY(_backend->requestsFor("Lookup.City").isEmpty());
        form->choose("Estado", "ES-1");
        QTRY_COMPARE(form->list(PosEntityFormController::List::cities), (QList<LookupEntry>{{"M1", "M1"}}));
        QCOMPARE(_backend->requestsFor("Lookup.City").first().elementText("Query"), "ES|ES-1");
    }

    void postalSplitAtTheEleventhDigit_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::newRow("seven digits") << true << "1000001 Lisboa"
                                      << "1000001 Lisboa"
                                      << "Centro";
        QTest::newRow("eleven digits") << true << "1234-567 8901 Lisboa"
                                       << "1234-567 890"
                                       << "1 Lisboa Centro";
        QTest::newRow("existing customer") << false << "1234-567 8901 Lisboa"
                                           << "1234-567 8901 Lisboa"
                                           << "Centro";
    }
    void postalSplitAtTheEleventhDigit()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, description);
        auto *form = _form(Row{{"Entidade", isNew ? "" : "7"}, {"Descricao_Postal", " Centro "}}, isNew);
        form->setField("Descricao_Postal", "Centro");
        form->setField("Codigo_Postal", typed);
        QCOMPARE(form->field("Codigo_Postal"), code);
        QCOMPARE(form->field("Descricao_Postal"), description);
    }

    void lookupHelpers()
    {
        const QList<LookupEntry> list{{"PT", "Portugal"}};
        QCOMPARE(PosEntityFormController::withCurrent(list, "pt"), list);
        QCOMPARE(PosEntityFormController::withCurrent(list, " ES "), (QList<LookupEntry>{{"ES", "ES"}, {"PT", "Portugal"}}));
        QCOMPARE(PosEntityFormController::parseLookup({{{"Codigo", "A"}}, {{"Nome", "sem código"}}}, {"Codigo"},
                                                      {"Descricao"}),
                 (QList<LookupEntry>{{"A", "A"}}));
        QCOMPARE(PosEntityFormController::bvText("unknownKey"), "unknownKey");
        QCOMPARE(PosEntityFormController::bvText("createEntity"), PosText::current().ui("createEntity"));
    }

    void tabsReadOnceAndWrite()
    {
        _backend->setReply(
            "Entity.Contact.Query",
            FakeBackend::ok(FakeBackend::rows({{{"Contacto", "2"}, {"Nome", "Rui"}, {"Sistema", "0"}}})));
        auto *form = _form(Row{{"Entidade", "7"}, {"Pais", "PT"}}, false);
        form->selectTab(5);
        QCOMPARE(form->tabIndex(), 0);
        form->selectTab(1);
        QTRY_VERIFY(form->tabRows(1).has_value());
        QCOMPARE(form->tabRows(1)->size(), 1);
        form->selectTab(1);
        QTest::qWait(100);
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").first().elementText("Query"), "7");

        // Deleting sends the row as it was read, with no question asked.
        const Row row = form->tabRows(1)->first();
        QVERIFY(PosEntityFormController::canDelete(row));
        QVERIFY(!PosEntityFormController::canDelete(Row{{"Sistema", "1"}}));
        QCOMPARE(form->tabDialogFields(1, row),
                 (Row{{"Entidade", "7"},
                      {"Contacto", "2"},
                      {"Nome", "Rui"},
                      {"Observacoes", ""},
                      {"Sistema", "0"},
                      {"Data", ""}}));
        _backend->setReply("Eliminar_Contacto", FakeBackend::ok(FakeBackend::rows({{{"Confirmado", "1"}}})));
        QVERIFY(run(form->executeTab(1, "Eliminar", row)).ok());
        const FakeBackend::Request deleted = _backend->requestsFor("Eliminar_Contacto").first();
        QCOMPARE(deleted.elementText("Query"), "7");
        QCOMPARE(deleted.children("EntidadeFicha").value(u"Contacto"), "2");
        QVERIFY(run(form->reloadTab(1)).ok());
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 2);

        // A failed read shows the error and is read again next time.
        _backend->setReply("Entity.Address.Query", FakeBackend::ok("not xml"));
        form->selectTab(2);
        QTRY_VERIFY(form->tabError().has_value());
        QVERIFY(!form->tabRows(2));

        // A new customer's tabs are inert.
        auto *fresh = _newForm();
        fresh->selectTab(1);
        QCOMPARE(fresh->tabIndex(), 0);
        // Its lists, then its country's states, arrive before teardown, so
        // no read is left in flight when the test ends.
        QSignalSpy changes(fresh, &PosEntityFormController::changed);
        QTRY_VERIFY(!fresh->lookupsLoading() && changes.size() >= 2);
    }
};

QTEST_GUILESS_MAIN(TestPosEntityFormController)
#include "tst_pos_entity_form_controller.moc"
