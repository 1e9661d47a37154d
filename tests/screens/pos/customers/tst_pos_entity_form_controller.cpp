// The point-of-sale customer card: the starting values, the flags, the field
// map it saves and what stops a save, against the fake back end.
#include "pos_entity_form_test.h"
#include "task_runner.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_tax_id.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

// Works the customer form controller without widgets: a record goes in, and the tests read the
// fields, flags and field map that come out, or save and look at what reached the fake back end.
// The tests that save an existing customer first open the record with the search controller's
// edit() and build the form from its open record. A refused save still ends with ok(), so a
// refusal has to be read from the form's own state and from the absence of a request. The metatype
// declaration lets a Row be a column of test data.
Q_DECLARE_METATYPE(Row)

class TestPosEntityFormController : public PosEntityFormTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

    void startingValues_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The country is trimmed and its case ignored, so " pt " counts as Portugal and the
        // missing number becomes 999999990.
        QTest::newRow("Portuguese without tax number")
            << Row{{"Entidade", "7"}, {"Pais", " pt "}} << false << "Contribuinte"
            << "999999990";
        QTest::newRow("Spanish without tax number") << Row{{"Entidade", "7"}, {"Pais", "ES"}} << false << "Contribuinte"
                                                    << "";
        // The Portuguese default is for existing customers only; a new one starts with an empty
        // number.
        QTest::newRow("new Portuguese customer") << Row{{"Pais", "PT"}} << true << "Contribuinte"
                                                 << "";
        // A key that is present but empty still counts as the value: Nome stays empty, and the "N"
        // under Name is not taken in its place.
        QTest::newRow("empty own value, present empty alias")
            << Row{{"Nome", ""}, {"Descricao", ""}, {"Name", "N"}} << false << "Nome"
            << "";
        // Green stands in for a colour that is absent altogether. In the next row the alias Color
        // is present and empty, so the empty value is kept.
        QTest::newRow("no colour") << Row{} << false << "Cor"
                                   << "Green";
        QTest::newRow("empty Color") << Row{{"Color", ""}} << false << "Cor"
                                     << "";
        // The record has no Codigo_Postal, so the value is taken from ZipCode.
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
        // An empty Activo counts as active and "Sim" as yes, and an existing customer keeps its
        // type S.
        auto *existing = _form(Row{{"Activo", ""}, {"Privado", "Sim"}, {"Tipo_Entidade", "S"}}, false);
        QVERIFY(existing->active());
        QVERIFY(existing->isPrivate());
        QCOMPARE(existing->type(), "S");
        // A new customer has type C whatever its record says, both in type() and in the map to be
        // saved, while an Activo of "0" is still respected.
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
        // The record's own keys come first, in their order, then the second names under which
        // values go out again. The whole list is compared, so a key added, dropped or moved in
        // values() has to be changed here too.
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
        // One value goes out under several names: the code 7 from Entidade is also Codigo and
        // Entity.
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
        // Makes the record the open one. It has to succeed before openRecord() is dereferenced for
        // the form.
        QVERIFY(run(_search->edit(record)).ok());
        auto *form = _form(*_search->openRecord(), false);
        // A lone blank counts as empty. As Telefone held "21" before, it is now a cleared key, and
        // so is its second name Phone.
        form->setField("Telefone", " ");
        QCOMPARE(form->clearedKeys(), (QStringList{"Telefone", "Phone"}));
        QVERIFY(run(form->save()).ok());
        const Row sent = _backend->requestsFor("Entity.Update").first().children("EntidadeFicha");
        // The old "21" must survive under neither name, so both are looked at in the request
        // itself.
        QCOMPARE(sent.value(u"Telefone"), "");
        QCOMPARE(sent.value(u"Phone"), "");
        QVERIFY(!sent.contains(u"Fax")); // empty before, so not sent
        QCOMPARE(sent.value(u"Nome"), "Ana");
    }

    void invalidTaxNumberBlocksANewCustomer()
    {
        auto *form = _newForm();
        _fillRequired(form);
        // The first eight digits, weighted 9 down to 2, add up to 9+16+21+24+25+24+21+16 = 156.
        // Divided by 11 that leaves 2, so the check digit has to be 11 - 2 = 9, and 0 is refused.
        form->setField("Contribuinte", "123456780"); // wrong check digit
        QVERIFY(run(form->save()).ok());
        QCOMPARE(form->taxId().taxIdError(), PosText::current().ui("taxIdInvalid"));
        QVERIFY(_backend->requestsFor("Entity.Create").isEmpty());
        // The number already fails on its check digit, so it is not sent for a VAT check either.
        QVERIFY(_backend->checkVatRequests().isEmpty());

        // An empty one clears the error and saves.
        form->setField("Contribuinte", "");
        _backend->setReply("Entity.Create", FakeBackend::ok(FakeBackend::rows({{{"Entidade", "9"}}})));
        QVERIFY(run(form->save()).ok());
        QVERIFY(!form->taxId().taxIdError());
        QCOMPARE(_backend->requestsFor("Entity.Create").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Create").first().children("EntidadeFicha").value(u"Type"), "C");

        // A required field left blank stops a save too.
        _backend->clearRequests();
        // Puts a fresh record in place of the one just saved, so the next form starts with its
        // required fields blank.
        _search->newRecord();
        auto *blank = _form(*_search->openRecord(), true);
        QVERIFY(run(blank->save()).ok());
        QVERIFY(blank->showRequired());
        // Holds only because the requests were cleared above; the create that went through would
        // still be counted.
        QVERIFY(_backend->requestsFor("Entity.Create").isEmpty());
    }

    // A save refused for blank required fields names every one of them at
    // the top, the list shrinking as they are filled, and hands the first
    // to the card to take the user to; nothing is sent.
    void aRefusedSaveSaysWhyAndWhere()
    {
        // Localidade holds just a blank, and the postal code and description are not in the record
        // at all; both cases count as unfilled.
        const Row record{{"Entidade", "7"},  {"Nome", "Ana"},    {"Pais", "PT"}, {"Contribuinte", "501964843"},
                         {"Morada1", "Rua"}, {"Localidade", " "}};
        QVERIFY(run(_search->edit(record)).ok());
        auto *form = _form(*_search->openRecord(), false);
        // Has to listen before the save, since the signal is sent while it runs.
        QSignalSpy refused(form, &PosEntityFormController::saveRefused);
        QCOMPARE(form->saveRefusal(), QString());
        QVERIFY(run(form->save()).ok());
        // One signal stands for the whole refusal and carries the key of the first blank field,
        // although the text names three.
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.front().front().toString(), QStringLiteral("Localidade"));
        QCOMPARE(form->saveRefusal(),
                 QStringLiteral("Campos obrigatórios por preencher: Localidade, Código postal, Descrição postal."));
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());
        form->setField("Localidade", "Lisboa");
        form->setField("Codigo_Postal", "1000");
        // The text is worked out again as fields are set, without another save: two of the three
        // are filled, so one name is left.
        QCOMPARE(form->saveRefusal(), QStringLiteral("Campos obrigatórios por preencher: Descrição postal."));
        form->setField("Descricao_Postal", "Lisboa");
        QCOMPARE(form->saveRefusal(), QString());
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
        // "1234-567 890" holds 4 + 3 + 3 = 10 digits, so the split falls before the next one. The
        // rest, "1 Lisboa", goes in front of the description, with a space before "Centro".
        QTest::newRow("eleven digits") << true << "1234-567 8901 Lisboa"
                                       << "1234-567 890"
                                       << "1 Lisboa Centro";
        // The same text as above, but an existing customer's code is left whole and the
        // description untouched.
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
        // Set before the code, because the split adds to the description as it stands then; set
        // afterwards, it would overwrite the part moved there.
        form->setField("Descricao_Postal", "Centro");
        form->setField("Codigo_Postal", typed);
        QCOMPARE(form->field("Codigo_Postal"), code);
        QCOMPARE(form->field("Descricao_Postal"), description);
    }

    void cardTexts()
    {
        // A key without a text comes back as itself, while a known one gives the same text as
        // PosText.
        QCOMPARE(PosEntityFormController::bvText("unknownKey"), "unknownKey");
        QCOMPARE(PosEntityFormController::bvText("createEntity"), PosText::current().ui("createEntity"));
    }
};

// No widget is made here, so a QCoreApplication is enough for the event loop.
QTEST_GUILESS_MAIN(TestPosEntityFormController)
#include "tst_pos_entity_form_controller.moc"
