// The article service against the fake back end: what each operation sends,
// how the article, the pick lists and the company's country are read from
// the replies, a section's save, and what reading the article again says of
// a save whose reply was lost.
#include "backend_test.h"
#include "catalog_fixture.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QTest>
#include <functional>

using namespace CatalogFixture;
using TestSupport::run;

namespace {

using Call = std::function<QCoro::Task<>(CatalogService)>;

// A quantity price without a stamp. The add and the change below both send it, so their requests
// differ in the action alone.
Row _price()
{
    return Row{{"Tipo", "Q"}, {"Inicio", "51"}, {"Fim", "99"}, {"Preco_Venda", "10"}, {"Desconto", "0"}};
}

// The price under the reference, as a write sends it.
Row _pricedUnder()
{
    // The reference goes in before the price's own fields, which matches the order in which a
    // write sends them.
    Row fields{{"Referencia", "CAF001"}};
    for (const auto &[key, value] : _price())
        fields.insert(key, value);
    return fields;
}

} // namespace

// The data functions below use these types as columns. Call is among them because a row of the
// requests table stores the operation itself.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

class TestCatalogService : public BackendTest {
    Q_OBJECT

    CatalogService _api;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // Any action without a reply of its own answers with no rows, so the cases of requests()
        // complete without setting one up.
        _backend->setDefaultReply(rowsReply({}));
        // The API object wraps _service, so it is built after startBackend and again for every
        // data row.
        _api = articles(_service);
    }
    void cleanup() { stopBackend(); }

    // Each operation: its action, its Query and its fields in order (the
    // list reads by the reference, the writes with the reference first, the
    // deletes by the keys of the line, trimmed).
    void requests_data()
    {
        // A Call takes the service by value and returns a task without a result. Reads pass
        // through discard, which drops their value, so reads and writes fit the same column.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Row>("fields");
        // The reads of one article send its reference twice, as the Query and as this field.
        const Row reference{{"Referencia", "CAF001"}};
        QTest::newRow("article") << Call([](CatalogService s) { return discard(s.readArticle("CAF001")); })
                                 << "Catalog.Read" << "CAF001" << reference;
        // A search sends its text as the Query alone, with no fields.
        QTest::newRow("article search") << Call([](CatalogService s) { return discard(s.searchArticles("cafe")); })
                                        << "Catalog.Query" << "cafe" << Row{};
        // The field name selects both the action and a filter. Peso_Unidade and Unidade both read
        // Lookup.Unit, and here the Query narrows the list to "Peso".
        QTest::newRow("a pick list with its filter")
            << Call([](CatalogService s) { return discard(s.lookup("Peso_Unidade")); }) << "Lookup.Unit" << "Peso"
            << Row{};
        QTest::newRow("the categories' pick list")
            << Call([](CatalogService s) { return discard(s.lookup("Categoria")); }) << "Category.Query" << ""
            << Row{};
        QTest::newRow("company header") << Call([](CatalogService s) { return discard(s.companyCountry()); })
                                        << "Company.Header" << "" << Row{};
        QTest::newRow("prices") << Call([](CatalogService s) { return discard(s.prices("CAF001")); })
                                << "Catalog.Price.Query" << "CAF001" << reference;
        // The last argument says whether the line exists already: false gives Create, true in the
        // next case gives Update.
        QTest::newRow("price added") << Call([](CatalogService s) { return s.write(CatalogLineWrite::price("CAF001", _price(), false)); })
                                     << "Catalog.Price.Create" << "CAF001" << _pricedUnder();
        QTest::newRow("price changed") << Call([](CatalogService s) { return s.write(CatalogLineWrite::price("CAF001", _price(), true)); })
                                       << "Catalog.Price.Update" << "CAF001" << _pricedUnder();
        // The whole line is handed over, but only its type, start and stamp are sent, each
        // trimmed: " Q " becomes "Q" and " S-1" becomes "S-1". The description and the price are
        // dropped.
        QTest::newRow("price deleted")
            << Call([](CatalogService s) {
                   return s.write(CatalogLineWrite::priceRemoval(
                       "CAF001", Row{{"Tipo", " Q "}, {"Descricao", "Preço"}, {"Inicio", "1 "},
                                     {"Preco_Venda", "12.5"}, {"Data", " S-1"}}));
               })
            << "Catalog.Price.Delete" << "CAF001"
            << Row{{"Referencia", "CAF001"}, {"Tipo", "Q"}, {"Inicio", "1"}, {"Data", "S-1"}};
        QTest::newRow("translations") << Call([](CatalogService s) { return discard(s.translations("CAF001")); })
                                      << "Catalog.Language.Query" << "CAF001" << reference;
        QTest::newRow("languages") << Call([](CatalogService s) { return discard(s.languageOptions()); })
                                   << "Catalog.Language.Options" << "" << Row{};
        // Writes name the language Codigo_Lingua_ with a trailing underscore, while the line in
        // the deletion below has it as Codigo_Lingua. The two keys are not interchangeable.
        QTest::newRow("translation added")
            << Call([](CatalogService s) { return s.write(CatalogLineWrite::translation("CAF001", "FR", "Café")); })
            << "Catalog.Language.Create" << "CAF001"
            << Row{{"Referencia", "CAF001"}, {"Codigo_Lingua_", "FR"}, {"Descricao", "Café"}};
        // The code is read from Codigo_Lingua, trimmed from "EN " and sent under Codigo_Lingua_.
        // Entidade and the stamp go with it, Descricao and Activo do not.
        QTest::newRow("translation deleted")
            << Call([](CatalogService s) {
                   return s.write(CatalogLineWrite::translationRemoval(
                       "CAF001", Row{{"Descricao", "Espresso"}, {"Codigo_Lingua", "EN "},
                                     {"Entidade", "12"}, {"Activo", "1"}, {"Data", "D-EN"}}));
               })
            << "Catalog.Language.Delete" << "CAF001"
            << Row{{"Referencia", "CAF001"}, {"Codigo_Lingua_", "EN"}, {"Entidade", "12"}, {"Data", "D-EN"}};
        // The three kinds of link share their calls, and the kind decides the action. In writes
        // each kind also has its own key for the linked article.
        QTest::newRow("components")
            << Call([](CatalogService s) { return discard(s.links(CatalogLinkKind::component, "CAF001")); })
            << "Catalog.Component.Query" << "CAF001" << reference;
        QTest::newRow("compatibles")
            << Call([](CatalogService s) { return discard(s.links(CatalogLinkKind::compatible, "CAF001")); })
            << "Catalog.Compatible.Query" << "CAF001" << reference;
        QTest::newRow("industrialisation")
            << Call([](CatalogService s) { return discard(s.links(CatalogLinkKind::industry, "CAF001")); })
            << "Catalog.Industry.Query" << "CAF001" << reference;
        // A new link has no stamp, so none is sent. The fields of the row follow the reference
        // unchanged.
        QTest::newRow("component added")
            << Call([](CatalogService s) {
                   return s.write(CatalogLineWrite::link(CatalogLinkKind::component, "CAF001",
                                                     Row{{"Referencia_Componente", "C9"}, {"Quantidade", "2"}},
                                                     false));
               })
            << "Catalog.Component.Create" << "CAF001"
            << Row{{"Referencia", "CAF001"}, {"Referencia_Componente", "C9"}, {"Quantidade", "2"}};
        // A change sends the row as given, with the stamp D-F1 inside it and Fixo still as the
        // text "true".
        QTest::newRow("industrialisation changed")
            << Call([](CatalogService s) {
                   return s.write(CatalogLineWrite::link(CatalogLinkKind::industry, "CAF001",
                                                     Row{{"Referencia_Industria", "F1"}, {"Fixo", "true"},
                                                         {"Data", "D-F1"}},
                                                     true));
               })
            << "Catalog.Industry.Update" << "CAF001"
            << Row{{"Referencia", "CAF001"}, {"Referencia_Industria", "F1"}, {"Fixo", "true"}, {"Data", "D-F1"}};
        // As with prices, a removal keeps only the key of the line, trimmed from " T1 " to "T1",
        // and its stamp.
        QTest::newRow("compatible deleted")
            << Call([](CatalogService s) {
                   return s.write(CatalogLineWrite::linkRemoval(CatalogLinkKind::compatible, "CAF001",
                                                            Row{{"Referencia_Compativeis", " T1 "},
                                                                {"Descricao", "Tampa"}, {"Data", "D-T1"}}));
               })
            << "Catalog.Compatible.Delete" << "CAF001"
            << Row{{"Referencia", "CAF001"}, {"Referencia_Compativeis", "T1"}, {"Data", "D-T1"}};
        // The movement letters travel as one string, and the two dates go out as Inicio and Fim in
        // the form they were given.
        QTest::newRow("stock movements")
            << Call([](CatalogService s) {
                   return discard(s.stockMovements("CAF001", "imerla", "2024-02-29", "2024-05-31"));
               })
            << "Catalog.CurrentAccount.Query" << "CAF001"
            << Row{{"Referencia", "CAF001"}, {"Movimento", "imerla"}, {"Inicio", "2024-02-29"}, {"Fim", "2024-05-31"}};
    }
    void requests()
    {
        QFETCH(Call, call);
        QFETCH(QString, action);
        QFETCH(QString, query);
        QFETCH(Row, fields);
        // A failed call ends the row here, before any request is compared.
        QVERIFY(run(call(_api)).ok());
        compareOnlyRequest(*_backend, action, query, fields);
    }

    // A section goes out under its reference with every field, an emptied
    // one too, and the confirming row comes back.
    void saveSection()
    {
        _backend->setReply("Catalog.Save", rowsReply({Row{{"Saved", "1"}, {"Referencia", "CAF001"},
                                                          {"Section", "Base"}, {"Data", "B-2"}}}));
        // The section arrives as one ready Row. No separate reference is passed, so the Query
        // checked below is taken from its Referencia.
        const auto saved = run(_api.saveSection(Row{{"EAN", ""},
                                                    {"Referencia", "CAF001"},
                                                    {"Section", "Base"},
                                                    {"Create", "0"},
                                                    {"Data", "B-1"},
                                                    {"Data_Extenso", ""},
                                                    {"Extenso", "1"}}));
        QVERIFY(saved.ok());
        QCOMPARE(saved.value->value(u"Data"), QStringLiteral("B-2"));
        const auto sent = _backend->requestsFor("Catalog.Save").first();
        QCOMPARE(sent.elementText("Query"), QStringLiteral("CAF001"));
        // Presence is checked on its own, so that an EAN left out of the request cannot pass for
        // one sent empty.
        QVERIFY(sentFields(sent).contains(u"EAN"));
        QCOMPARE(sentFields(sent).value(u"EAN"), QString(""));
    }

    // The article is the row that bears its reference as it is, else none.
    void readArticle()
    {
        // The first row has a blank before C9 and is not a match, as references are not trimmed
        // here. Of the two exact ones the first wins, which gives B-1.
        _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", " C9"}, {"Data", "B-0"}},
                                                      Row{{"Referencia", "C9"}, {"Data", "B-1"}},
                                                      Row{{"Referencia", "C9"}, {"Data", "B-2"}}}));
        const auto found = run(_api.readArticle("C9"));
        QVERIFY(found.ok());
        QCOMPARE(found.value->value().value(u"Data"), QStringLiteral("B-1"));
        // The same three rows come back, but none bears C1. A missing article is a successful read
        // without a value, not an error.
        const auto missing = run(_api.readArticle("C1"));
        QVERIFY(missing.ok());
        QCOMPARE(*missing.value, std::nullopt);
    }

    // A pick list reads its own code keys, in reply order; a row without a
    // code is left out, one without a description is "Sem descrição"; a
    // field without a list asks for nothing.
    void lookup()
    {
        // The code is found under Unidade in the first row and under Codigo in the second, where "
        // KG " is trimmed. The third row has no code and yields no entry.
        _backend->setReply("Lookup.Unit", rowsReply({Row{{"Unidade", "UN"}, {"Descricao", "Unidade"}},
                                                     Row{{"Codigo", " KG "}}, Row{{"Descricao", "sem código"}}}));
        const auto units = run(_api.lookup("Unidade"));
        QVERIFY(units.ok());
        QCOMPARE(*units.value, (QList<LookupEntry>{{"UN", "Unidade"}, {"KG", "Sem descrição"}}));
        // This list has keys of its own: the code comes from Codigo_Iva_Empresa and the
        // description from IVA.
        _backend->setReply("Lookup.Vat", rowsReply({Row{{"Codigo_Iva_Empresa", "NOR"}, {"IVA", "23%"}}}));
        QCOMPARE(*run(_api.lookup("Codigo_Iva_Empresa")).value, (QList<LookupEntry>{{"NOR", "23%"}}));
        // Forgetting the two earlier requests makes the empty list below prove that Fabricante
        // sent nothing.
        _backend->clearRequests();
        QVERIFY(run(_api.lookup("Fabricante")).value->isEmpty());
        QVERIFY(_backend->requests().isEmpty());
        // Pins how many fields have a pick list, so adding or removing one has to be matched here.
        QCOMPARE(CatalogService::lookupFields().size(), 15);
    }

    // An English screen reads a pick list's missing description in English,
    // as it reads the entry its field holds and the list lacks.
    void lookupInEnglish()
    {
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
        // The translations and the language are global to the program, so this test changes them
        // for whatever runs after it until they are put back.
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        _backend->setReply("Lookup.Unit", rowsReply({Row{{"Unidade", "UN"}, {"Descricao", "Unidade"}},
                                                     Row{{"Codigo", "KG"}}}));
        const auto units = run(_api.lookup("Unidade"));
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave the later tests in English.
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QVERIFY(units.ok());
        // Only the filler text for a missing description is translated. "Unidade" came from the
        // reply and stays as it is.
        QCOMPARE(*units.value, (QList<LookupEntry>{{"UN", "Unidade"}, {"KG", "No description"}}));
    }

    void companyCountry_data()
    {
        QTest::addColumn<RowList>("header");
        QTest::addColumn<std::optional<QString>>("country");
        // Pais wins when both are filled. Pais_Empresa is used only when Pais is blank, as the
        // next case shows.
        QTest::newRow("Pais") << RowList{Row{{"Pais", "PT"}, {"Pais_Empresa", "ES"}}} << std::optional<QString>("PT");
        QTest::newRow("blank Pais") << RowList{Row{{"Pais", " "}, {"Pais_Empresa", "ES"}}}
                                    << std::optional<QString>("ES");
        // A header without any country gives an empty text, while no header at all gives no value.
        // Callers can tell an unknown country from a company that could not be read.
        QTest::newRow("neither") << RowList{Row{{"Nome", "Loja"}}} << std::optional<QString>("");
        QTest::newRow("no header") << RowList{} << std::optional<QString>();
    }
    void companyCountry()
    {
        QFETCH(RowList, header);
        QFETCH(std::optional<QString>, country);
        _backend->setReply("Company.Header", rowsReply(header));
        const auto read = run(_api.companyCountry());
        QVERIFY(read.ok());
        QCOMPARE(*read.value, country);
    }

    // The article read again after a section save whose reply was lost.
    void rereadSection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("wasNew");
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        QTest::addColumn<QString>("stampRead");
        QTest::addColumn<RowList>("before"); // a create's, as it started
        using R = WriteOutcomes::Reread;
        // The article as a successful Base save would leave it: the description that was sent and
        // a base stamp moved from B-1 to B-2. The extended stamp is still X-1.
        const Row changed{{"Referencia", "CAF001"}, {"Descricao", "Café curto"}, {"Data", "B-2"},
                          {"Data_Extenso", "X-1"}};
        Row otherValue = changed;
        otherValue.insert("Descricao", "Café longo");
        Row sameStamp = changed;
        sameStamp.insert("Data", "B-1");
        Row noStamp = changed;
        noStamp.insert("Data", " ");
        // A create is shown when no article was there before, one is there now and it holds what
        // was sent.
        QTest::newRow("created") << "Base" << true << RowList{changed} << R::shown << "B-2" << RowList{};
        QTest::newRow("not created") << "Base" << true << RowList{} << R::notShown << "" << RowList{};
        // An article of that code already there, holding what was sent, is not this create's.
        QTest::newRow("there before the create") << "Base" << true << RowList{changed} << R::notShown << "B-2"
                                                 << RowList{changed};
        // The article exists now but with another description, so it cannot be told whether the
        // create took effect.
        QTest::newRow("created by another user with other values")
            << "Base" << true << RowList{otherValue} << R::unclear << "B-2" << RowList{};
        // For an update the stamp must differ from the B-1 that was sent and the values must
        // match.
        QTest::newRow("updated") << "Base" << false << RowList{changed} << R::shown << "B-2" << RowList{};
        // The description matches, but a stamp still at B-1 means nothing was written since, and
        // that outweighs the values.
        QTest::newRow("same stamp") << "Base" << false << RowList{sameStamp} << R::notShown << "B-1" << RowList{};
        // Someone's write moved the stamp, but the values are not the ones sent, so neither
        // success nor failure can be concluded.
        QTest::newRow("a newer stamp, other values") << "Base" << false << RowList{otherValue} << R::unclear << "B-2"
                                                     << RowList{};
        // A blank stamp can be neither old nor new. It is read back as empty text.
        QTest::newRow("no stamp") << "Base" << false << RowList{noStamp} << R::unclear << "" << RowList{};
        // A missing article means "not created" for a create, but for an update it leaves the
        // outcome open.
        QTest::newRow("gone") << "Base" << false << RowList{} << R::unclear << "" << RowList{};
        // The Extended section is judged by Data_Extenso, which is still the X-1 that was sent.
        QTest::newRow("Extended by its own stamp") << "Extended" << false << RowList{sameStamp} << R::notShown
                                                   << "X-1" << RowList{};
    }
    void rereadSection()
    {
        QFETCH(QString, section);
        QFETCH(bool, wasNew);
        QFETCH(RowList, rows);
        QFETCH(WriteOutcomes::Reread, found);
        QFETCH(QString, stampRead);
        QFETCH(RowList, before);
        _backend->setReply("Catalog.Read", rowsReply(rows));
        // Shared with the task, which fills it with the article it read, so the caller gets the
        // new stamp beside the verdict.
        auto read = std::make_shared<Row>();
        const Row changes = section == u"Base" ? Row{{"Descricao", "Café curto"}} : Row{};
        const QString sent = section == u"Base" ? QStringLiteral("B-1") : QStringLiteral("X-1");
        // The optional itself marks a create. An empty list inside it means no article was there
        // at the start, which is not the same as no list, the sign of an update.
        const std::optional<RowList> created = wasNew ? std::optional<RowList>(before) : std::nullopt;
        const auto outcome = run(_api.rereadSection("CAF001", section, sent, created, changes, read));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, found);
        QCOMPARE(read->value(section == u"Base" ? u"Data" : u"Data_Extenso"), stampRead);
        QCOMPARE(_backend->requestsFor("Catalog.Read").first().elementText("Query"), QStringLiteral("CAF001"));
    }

    // The client's failures pass as they are.
    void failuresPass()
    {
        // The reply arrives as an ordinary row, but Erro at 1 makes the client raise it as a
        // BrevantException. The service must pass on its text unchanged instead of returning the
        // row as a price.
        _backend->setReply("Catalog.Price.Query", rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Sem acesso"}}}));
        const auto failed = run(_api.prices("CAF001"));
        QCOMPARE(failed.errorAs<BrevantException>()->rawMessage(), QStringLiteral("Sem acesso"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogService)
#include "tst_catalog_service.moc"
