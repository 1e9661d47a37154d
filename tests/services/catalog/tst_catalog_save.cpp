// Saving one section of an article: what counts as changed, what is refused
// before anything is sent, what goes on the wire, and which replies confirm.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/catalog/catalog_save.h"

#include <QTest>

using OptionalText = std::optional<QString>;
// Both types are used as test data columns, which need them known to the meta-type system.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(CatalogSaveRequest)

namespace {

const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                             QStringLiteral("Loja"), QStringLiteral("ana")};
// This one text serves a request refused before sending and a reply that does not confirm. The
// tests tell the two apart by the exception's code, serviceError for the first and unconfirmed for
// the second.
const QString unconfirmed = QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir.");

// The fields a request carried after Action, Version, Query and Page.
Row _sent(const FakeBackend::Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    // These four belong to the envelope of a call. What remains is the changed fields plus the
    // control keys, so comparing the whole Row also catches a key that should not be there.
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

// A complete Base update that passes the checks made before sending. Tests alter one thing in a
// copy of it. It also holds the extended code and stamp, so a valid Extended update needs only
// another section and other fields, and EAN stands for a field the user cleared.
CatalogSaveRequest _baseUpdate()
{
    CatalogSaveRequest request;
    request.fields = Row{{"Descricao", "Café expresso"}, {"EAN", ""}};
    request.baseStamp = "B-1";
    request.extendedCode = "E7";
    request.extendedStamp = "X-1";
    request.reference = "CAF001";
    request.section = "Base";
    return request;
}

} // namespace

// The rules are tested directly through sameValue and catalogSectionChanges, and the save itself
// through saveBvCatalog with a real sender against a fake back end. That lets a test check both
// what the caller gets and what was sent, including that nothing was.
class TestCatalogSave : public BackendTest {
    Q_OBJECT

    // The workspace's sender: Catalog.Save with the reference as query and
    // empty fields included.
    CatalogSender _sender(QString reference)
    {
        auto service = _service;
        // The lambda has no co_await, so it is a plain function that hands on the task of execute.
        // It captures the service and the reference by value and not the test object.
        return [service, reference](Row fields) -> QCoro::Task<RowList> {
            BrevantExecuteOptions options;
            options.fields = std::move(fields);
            options.query = reference;
            // The cleared EAN of _baseUpdate has to reach the wire as an empty field for
            // baseUpdateOnTheWire to hold.
            options.includeEmptyFields = true;
            return service->execute(session, QStringLiteral("Catalog.Save"), std::move(options));
        };
    }

    TestSupport::Outcome<Row> _save(const CatalogSaveRequest &request)
    {
        return TestSupport::run(saveBvCatalog(request, _sender(request.reference)));
    }

private Q_SLOTS:
    // QTest runs init and cleanup round every data row, not just round every test function, so
    // each row gets its own back end.
    void init()
    {
        QVERIFY(startBackend());
    }
    void cleanup()
    {
        stopBackend();
    }

    void sameValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<OptionalText>("saved");
        QTest::addColumn<bool>("expected");
        // Preco_Venda, Margem and Ordem compare as numbers, so a value typed in another form than
        // the saved one is no change.
        QTest::newRow("price 10 against 10,00") << "Preco_Venda" << "10" << OptionalText("10,00") << true;
        // Here the point does separate thousands: "1.500,00" equals 1500, unlike in the price
        // editor, which refuses "1.234,50".
        QTest::newRow("price thousands") << "Preco_Venda" << "1.500,00" << OptionalText("1500") << true;
        QTest::newRow("order as number") << "Ordem" << "05" << OptionalText("5") << true;
        // Text compares exactly, without trimming, so a trailing blank is a change to be sent.
        QTest::newRow("text trailing blank") << "Descricao" << "Café " << OptionalText("Café") << false;
        // Empty is not 0, even for a number field. Emptying a margin therefore counts as a change.
        QTest::newRow("margin empty against 0,00") << "Margem" << "" << OptionalText("0,00") << false;
        // Without a saved value nothing is the same, so the field counts as changed even at 0.
        QTest::newRow("no saved value") << "Margem" << "0" << OptionalText() << false;
        QTest::newRow("unreadable number") << "Margem" << "x" << OptionalText("0") << false;
        QTest::newRow("same text") << "Descricao" << "Café" << OptionalText("Café") << true;
        // Pontos is compared as text, where "10" and "10,0" differ although the amounts are equal.
        QTest::newRow("points not a number key") << "Pontos" << "10" << OptionalText("10,0") << false;
    }
    void sameValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(OptionalText, saved);
        QFETCH(bool, expected);
        QCOMPARE(CatalogSaveDetail::sameValue(key, value, saved), expected);
    }

    void sectionChanges()
    {
        // Against the saved row, EAN and Stock_Minimo were cleared and Mono was changed.
        // Preco_Venda and Margem differ only in how they are written, and the rest is identical.
        const Row values{{"Referencia", "CAF001"}, {"Descricao", "Café"},  {"EAN", ""},     {"Preco_Venda", "10"},
                         {"Margem", "5"},          {"Stock_Minimo", ""},   {"Extenso", "1"}, {"Mono", "1"}};
        const Row saved{{"Referencia", "CAF001"}, {"Descricao", "Café"},  {"EAN", "560"},   {"Preco_Venda", "10,00"},
                        {"Margem", "5,00"},       {"Stock_Minimo", "0"},  {"Extenso", "1"}, {"Mono", "0"}};
        // A create takes every non-empty field of its section, never the
        // reference or Extenso.
        QCOMPARE(catalogSectionChanges(values, saved, "Base", true),
                 (Row{{"Descricao", "Café"}, {"Preco_Venda", "10"}}));
        // Margem equals the saved 5,00 and is still taken, since a create does not compare with
        // what was saved. Stock_Minimo is left out for being empty.
        QCOMPARE(catalogSectionChanges(values, saved, "Extended", true), (Row{{"Margem", "5"}, {"Mono", "1"}}));
        // An update sends a cleared field empty and leaves out a price typed
        // in another form.
        QCOMPARE(catalogSectionChanges(values, saved, "Base"), (Row{{"EAN", ""}}));
        // Margem drops out because 5 equals 5,00. Stock_Minimo stays because empty differs from 0,
        // and Mono because 1 differs from 0.
        QCOMPARE(catalogSectionChanges(values, saved, "Extended"), (Row{{"Stock_Minimo", ""}, {"Mono", "1"}}));
    }

    // Each request is a valid one with a single thing wrong, so a row that fails points at one
    // check.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<CatalogSaveRequest>("request");
        CatalogSaveRequest blankReference = _baseUpdate();
        blankReference.reference = "  ";
        QTest::newRow("blank reference") << blankReference;
        CatalogSaveRequest otherSection = _baseUpdate();
        // Section names are case-sensitive: "base" is not "Base".
        otherSection.section = "base";
        QTest::newRow("unknown section") << otherSection;
        // The code and stamp of the extended part are present, which leaves the create flag as the
        // only reason to refuse.
        CatalogSaveRequest extendedCreate = _baseUpdate();
        extendedCreate.section = "Extended";
        extendedCreate.fields = Row{{"Margem", "5"}};
        extendedCreate.create = true;
        QTest::newRow("extended create") << extendedCreate;
        CatalogSaveRequest noBaseStamp = _baseUpdate();
        noBaseStamp.baseStamp = " ";
        QTest::newRow("base update without stamp") << noBaseStamp;
        // Turning create off makes this a valid Extended update. The three requests below copy it
        // and take away the code, blank the stamp or mark the article as having no extended part.
        CatalogSaveRequest extended = extendedCreate;
        extended.create = false;
        CatalogSaveRequest noCode = extended;
        noCode.extendedCode = "";
        QTest::newRow("extended without code") << noCode;
        CatalogSaveRequest noStamp = extended;
        noStamp.extendedStamp = " ";
        QTest::newRow("extended without stamp") << noStamp;
        CatalogSaveRequest service = extended;
        service.noExtended = true;
        QTest::newRow("extended of a service") << service;
        // Margem belongs to the Extended section, and one such field is enough to refuse the whole
        // Base request.
        CatalogSaveRequest mixed = _baseUpdate();
        mixed.fields.insert("Margem", "5");
        QTest::newRow("base holding margin") << mixed;
    }
    void refusedBeforeSending()
    {
        QFETCH(CatalogSaveRequest, request);
        const auto outcome = _save(request);
        const auto error = outcome.errorAs<BrevantException>();
        QVERIFY(error);
        QCOMPARE(error->rawMessage(), unconfirmed);
        QVERIFY(error->hasCode(BrevantException::serviceError));
        QVERIFY(!error->fromServer());
        // The refusal must come before the sender is called: the back end has seen no request,
        // which fits fromServer being false.
        QVERIFY(_backend->requests().isEmpty());
    }

    // Changed fields first, then the control keys, an empty one included.
    void baseUpdateOnTheWire()
    {
        // A reply confirms when it has Saved at 1, the reference and section that were sent, and a
        // stamp. The unconfirmed cases further down each break one of these.
        _backend->setReply("Catalog.Save", FakeBackend::ok(FakeBackend::rows(
                                               {Row{{"Saved", "1"}, {"Referencia", "CAF001"}, {"Section", "Base"},
                                                    {"Data", "B-2"}}})));
        const auto outcome = _save(_baseUpdate());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->value(u"Data"), QStringLiteral("B-2"));
        const auto sent = _backend->requestsFor("Catalog.Save");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("CAF001"));
        // A Base update carries both stamps but no Extenso_Codigo, which only the Extended request
        // in the next test has. Create is sent as "0" and not left out.
        QCOMPARE(_sent(sent.first()), (Row{{"Descricao", "Café expresso"},
                                           {"EAN", ""},
                                           {"Referencia", "CAF001"},
                                           {"Section", "Base"},
                                           {"Create", "0"},
                                           {"Data", "B-1"},
                                           {"Data_Extenso", "X-1"},
                                           {"Extenso", "1"}}));
    }

    void extendedAndCreateOnTheWire()
    {
        // The reference and section are echoed from the request, so one responder confirms both
        // the Extended update and the Base create.
        _backend->setResponder("Catalog.Save", [](const FakeBackend::Request &request) {
            return FakeBackend::ok(FakeBackend::rows({Row{{"Saved", "1"},
                                                          {"Referencia", request.elementText("Referencia")},
                                                          {"Section", request.elementText("Section")},
                                                          {"Data", "B-9"},
                                                          {"Data_Extenso", "X-9"}}}));
        });
        CatalogSaveRequest extended = _baseUpdate();
        extended.section = "Extended";
        extended.fields = Row{{"Margem", "5"}};
        QVERIFY(_save(extended).ok());
        // The copy still holds B-1, X-1 and E7, as a caller might after working on another
        // article. The request below must carry none of them.
        CatalogSaveRequest create = _baseUpdate();
        create.create = true;
        QVERIFY(_save(create).ok());
        const auto sent = _backend->requestsFor("Catalog.Save");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(_sent(sent.at(0)), (Row{{"Margem", "5"},
                                         {"Referencia", "CAF001"},
                                         {"Section", "Extended"},
                                         {"Create", "0"},
                                         {"Data", "B-1"},
                                         {"Data_Extenso", "X-1"},
                                         {"Extenso_Codigo", "E7"},
                                         {"Extenso", "1"}}));
        // A create carries no stamps, whatever the caller holds.
        const Row created = _sent(sent.at(1));
        QCOMPARE(created.value(u"Create"), QStringLiteral("1"));
        QCOMPARE(created.value(u"Data"), QString(""));
        QCOMPARE(created.value(u"Data_Extenso"), QString(""));
        QVERIFY(!created.contains(u"Extenso_Codigo"));
    }

    // Compared with the confirming reply of baseUpdateOnTheWire, each case lacks one thing.
    void unconfirmedReplies_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::newRow("no rows") << RowList{};
        QTest::newRow("another reference")
            << RowList{Row{{"Saved", "1"}, {"Referencia", "CAF002"}, {"Section", "Base"}, {"Data", "B-2"}}};
        QTest::newRow("not saved")
            << RowList{Row{{"Saved", "0"}, {"Referencia", "CAF001"}, {"Section", "Base"}, {"Data", "B-2"}}};
        QTest::newRow("other section")
            << RowList{Row{{"Saved", "1"}, {"Referencia", "CAF001"}, {"Section", "Extended"}, {"Data", "B-2"}}};
        // The row says it saved, but without a new stamp the caller could not make its next Base
        // update, which is refused when the stamp is blank.
        QTest::newRow("blank stamp")
            << RowList{Row{{"Saved", "1"}, {"Referencia", "CAF001"}, {"Section", "Base"}, {"Data", " "}}};
        // The first confirming row decides, even when a later one has a stamp.
        QTest::newRow("first row decides")
            << RowList{Row{{"Saved", "1"}, {"Referencia", "CAF001"}, {"Section", "Base"}},
                       Row{{"Saved", "1"}, {"Referencia", "CAF001"}, {"Section", "Base"}, {"Data", "B-2"}}};
    }
    void unconfirmedReplies()
    {
        QFETCH(RowList, reply);
        _backend->setReply("Catalog.Save", FakeBackend::ok(FakeBackend::rows(reply)));
        const auto error = _save(_baseUpdate()).errorAs<BrevantException>();
        QVERIFY(error);
        QCOMPARE(error->rawMessage(), unconfirmed);
        // Unlike a refusal before sending, this code means the request went out and its effect is
        // not known.
        QVERIFY(error->hasCode(BrevantException::unconfirmed));
        // One request only: an unconfirmed save is not repeated on its own, since the first may
        // have taken effect.
        QCOMPARE(_backend->requestsFor("Catalog.Save").size(), 1);
    }

    // The sender's own failures reach the caller as raised.
    void senderFailurePasses()
    {
        _backend->setReply("Catalog.Save", FakeBackend::status(500, FakeBackend::fault("Artigo bloqueado")));
        const auto error = _save(_baseUpdate()).errorAs<BrevantException>();
        QVERIFY(error);
        // The fault is still a BrevantException, but its message must not be replaced by the
        // unconfirmed text, which would hide the server's reason.
        QVERIFY(error->rawMessage() != unconfirmed);
    }
};

QTEST_GUILESS_MAIN(TestCatalogSave)
#include "tst_catalog_save.moc"
