// The article editor's data side against the fake back end: the sections'
// order, the saves and their confirmations, the created-article read-back,
// the lookups, and what the inputs accept.
#include "../../services/catalog/catalog_fixture.h"
#include "task_runner.h"

#include "screens/catalog/catalog_form_controller.h"
#include "services/catalog/catalog_save.h"
#include "services/client/write_outcome.h"

#include <QSignalSpy>
#include <QTest>

using namespace CatalogFixture;
using Form = CatalogFormController;

namespace {

const QString unconfirmed = QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir.");
const QString fichaFirst = QStringLiteral("GRAVAR: Ficha → Complemento");
const QString complementoFirst = QStringLiteral("GRAVAR: Complemento → Ficha");

} // namespace

class TestCatalogFormController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    int _backs = 0;
    // What `saved` was told, and how many times `back` had run by then.
    QList<std::pair<Row, int>> _saved;

    static QCoro::Task<> _done()
    {
        co_return;
    }

    std::unique_ptr<Form> _open(const Row &record, bool isNew, const QString &country = QString())
    {
        Form::Callbacks callbacks{
            [this](Row saved) {
                _saved.append({saved, _backs});
                return _done();
            },
            [this] { ++_backs; },
        };
        auto form = std::make_unique<Form>(record, isNew, country, articles(_service), std::move(callbacks));
        if (!QTest::qWaitFor([&form] { return form->lookupsLoaded(); }, TestSupport::waitLimitMs))
            qWarning("the lookups did not finish");
        _backend->clearRequests();
        return form;
    }

    QList<FakeBackend::Request> _saves() const { return _backend->requestsFor("Catalog.Save"); }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _backs = 0;
        _saved.clear();
    }
    void cleanup()
    {
        _service.reset();
        delete _backend;
    }

    void startValues_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own value trimmed") << Row{{"Descricao", " Café "}} << "Descricao" << "Café";
        QTest::newRow("reference from Codigo") << Row{{"Codigo", " A1 "}} << "Referencia" << " A1 ";
        QTest::newRow("reference from Artigo") << Row{{"Artigo", "B2"}} << "Referencia" << "B2";
        QTest::newRow("blank Codigo passed over") << Row{{"Codigo", " "}, {"Artigo", "B2"}} << "Referencia" << "B2";
        QTest::newRow("description from Nome") << Row{{"Descricao", " "}, {"Nome", "Bolo"}} << "Descricao" << "Bolo";
        QTest::newRow("price from Preco") << Row{{"Preco", "1,20"}} << "Preco_Venda" << "1,20";
        QTest::newRow("colour white") << Row{} << "Cor" << "rgb(255, 255, 255)";
        QTest::newRow("margin") << Row{} << "Margem" << "0,00";
        QTest::newRow("stock") << Row{} << "Stock_Minimo" << "0,000";
        QTest::newRow("order") << Row{{"Ordem", "  "}} << "Ordem" << "0";
        QTest::newRow("other") << Row{} << "Fabricante" << "";
    }
    void startValues()
    {
        QFETCH(Row, record);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(Form::startValue(record, key), expected);
    }

    void numberInput_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("margin third decimal") << "Margem" << "1,234" << false;
        QTest::newRow("margin two decimals") << "Margem" << "1,23" << true;
        QTest::newRow("margin fourth integer digit") << "Margem" << "1234" << false;
        QTest::newRow("price fifth decimal") << "Preco_Venda" << "1.12345" << false;
        QTest::newRow("price fourth decimal") << "Preco_Venda" << "1.1234" << true;
        QTest::newRow("points separator") << "Pontos" << "1," << false;
        QTest::newRow("points eleventh digit") << "Pontos" << "12345678901" << false;
        QTest::newRow("points ten digits") << "Pontos" << "-1234567890" << true;
        QTest::newRow("lone minus") << "Tara" << "-" << true;
        QTest::newRow("empty") << "Tara" << "" << true;
        QTest::newRow("letters") << "Tara" << "1a" << false;
        QTest::newRow("plain text key") << "Fabricante" << "x,y" << true;
    }
    void numberInput()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Form::acceptsNumberEdit(key, text), accepted);
    }

    void swatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("two numbers") << "rgb(10, 20)" << QColor(255, 255, 255);
        QTest::newRow("above 255 keeps low bits") << "rgb(300, 0, 0)" << QColor(44, 0, 0);
        QTest::newRow("plain") << "rgb(10, 20, 30)" << QColor(10, 20, 30);
        QTest::newRow("too long a number") << "rgb(99999999999, 1, 2)" << QColor(255, 1, 2);
    }
    void swatch()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        QCOMPARE(Form::swatchColour(text), expected);
    }

    // The order and the colour choices write their fields; an order out of
    // range shows 0 and keeps its text until a choice is made.
    void orderAndColourChoices()
    {
        Row record = existingArticle();
        record.insert("Ordem", "150");
        auto form = _open(record, false);
        QCOMPARE(form->orderChoice(), 0);
        QCOMPARE(form->text("Ordem"), QStringLiteral("150"));
        form->chooseOrder(7);
        QCOMPARE(form->text("Ordem"), QStringLiteral("7"));
        form->setText("Ordem", "abc");
        QCOMPARE(form->orderChoice(), 0);
        form->chooseColour("#0A141E");
        QCOMPARE(form->text("Cor"), QStringLiteral("rgb(10, 20, 30)"));
    }

    // A new article from the catalog: its flags, its tabs, Complemento
    // refused, and the required fields checked before anything is sent.
    void newArticle()
    {
        auto form = _open(Row{{"Activo", "1"}, {"Vendedor", "1"}, {"Servico", "0"}, {"POS", "0"}, {"Categoria", "BEB"}},
                          true);
        QVERIFY(form->flag("Activo") && form->flag("Vendedor"));
        QVERIFY(!form->flag("Servico") && !form->flag("POS"));
        QCOMPARE(form->text("Categoria"), QStringLiteral("BEB"));
        QCOMPARE(form->shownTabs(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        TestSupport::run(form->selectTab(Form::complemento));
        QCOMPARE(form->currentTab(), int(Form::ficha));
        QCOMPARE(form->error(), std::optional<QString>(fichaFirst));

        TestSupport::run(form->save());
        QCOMPARE(form->fieldError("Referencia"), std::optional<QString>("Obrigatório"));
        QCOMPARE(form->fieldError("Descricao"), std::optional<QString>("Obrigatório"));
        QCOMPARE(form->error(), std::optional<QString>("Obrigatório"));
        QVERIFY(_saves().isEmpty());
        // Still blank, the field keeps its message; put right, it loses it
        // at once, and the other field keeps its own.
        form->setText("Referencia", "  ");
        QCOMPARE(form->fieldError("Referencia"), std::optional<QString>("Obrigatório"));
        form->setText("Referencia", "PAO01");
        QCOMPARE(form->fieldError("Referencia"), std::nullopt);
        QCOMPARE(form->fieldError("Descricao"), std::optional<QString>("Obrigatório"));
    }

    // A create is read back; a read whose stamp differs leaves the article
    // created, and Complemento tries the read again.
    void createReadBack()
    {
        _backend->setResponder("Catalog.Save", [](const FakeBackend::Request &r) { return confirmSave(r, "B-1"); });
        const RowList readBack{Row{{"Referencia", "PAO01"}, {"Descricao", "Pão"}, {"Data", "B-9"}},
                               Row{{"Referencia", "PAO01"}, {"Descricao", "Pão"}, {"Data", "B-1"},
                                   {"Data_Extenso", "X-1"}, {"Extenso_Codigo", "E5"}, {"Activo_Extenso", "1"},
                                   {"Stock_Maximo", "10"}, {"Mono", "1"}, {"Estoque", "Sim"}, {"Pais_Fabricacao", ""}}};
        // Not there as the create starts.
        _backend->enqueue("Catalog.Read", rowsReply({}));
        _backend->enqueue("Catalog.Read", rowsReply({readBack.at(0)}));
        _backend->enqueue("Catalog.Read", rowsReply({readBack.at(1)}));
        auto form = _open(Row{{"Activo", "1"}}, true, "PT");
        form->setText("Referencia", "PAO01");
        form->setText("Descricao", "Pão");
        TestSupport::run(form->save());
        QCOMPARE(_saves().size(), 1);
        QCOMPARE(sentFields(_saves().first()).value(u"Create"), QStringLiteral("1"));
        QCOMPARE(form->error(), std::optional<QString>(unconfirmed));
        // Saved before the read back that failed.
        QCOMPARE(_saved.size(), 1);
        QVERIFY(!form->isNew());
        QVERIFY(form->created());
        QVERIFY(!form->extendedWritable());
        QVERIFY(form->tabShown(Form::account));
        QCOMPARE(form->baseStamp(), QStringLiteral("B-1"));
        QCOMPARE(_backend->requestsFor("Catalog.Read").first().elementText("Query"), QStringLiteral("PAO01"));

        TestSupport::run(form->selectTab(Form::complemento));
        QCOMPARE(form->currentTab(), int(Form::complemento));
        QVERIFY(!form->created());
        QVERIFY(form->extendedWritable());
        QCOMPARE(form->text("Stock_Maximo"), QStringLiteral("10"));
        QVERIFY(form->flag("Mono"));
        // Read back, "Sim" does not set it.
        QVERIFY(!form->flag("Estoque"));
        QCOMPARE(form->error(), std::nullopt);
        // The country given on opening is a change still to save.
        QCOMPARE(form->text("Pais_Fabricacao"), QStringLiteral("PT"));
        QCOMPARE(form->savedValues().value(u"Pais_Fabricacao"), QString(""));
    }

    // A create whose answer is lost is judged against the article as the
    // create started: one already there under that code, holding every
    // value sent, is not this create's.
    void lostCreateOfAnArticleAlreadyThere()
    {
        _backend->setReply("Catalog.Save", FakeBackend::drop());
        auto form = _open(Row{{"Activo", "1"}}, true);
        form->setText("Referencia", "PAO01");
        form->setText("Descricao", "Pão");
        Row there = catalogSectionChanges(form->values(), form->savedValues(), QStringLiteral("Base"), true);
        there.insert("Referencia", "PAO01");
        there.insert("Data", "B-0");
        _backend->setReply("Catalog.Read", rowsReply({there}));
        TestSupport::run(form->save());
        QCOMPARE(_saves().size(), 1);
        QCOMPARE(_backend->requestsFor("Catalog.Read").size(), 2);
        QCOMPARE(form->error(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(form->isNew());
        QCOMPARE(form->text("Descricao"), QStringLiteral("Pão"));
    }

    // A Base update sends the changed fields and both stamps, takes the new
    // stamp and leaves the editor.
    void baseUpdateLeaves()
    {
        _backend->setResponder("Catalog.Save", [](const FakeBackend::Request &r) { return confirmSave(r); });
        auto form = _open(existingArticle(), false);
        QVERIFY(form->extendedWritable());
        form->setText("Preco_Venda", "0,85");
        form->setText("Descricao", "Café expresso ");
        TestSupport::run(form->save());
        QCOMPARE(_saves().size(), 1);
        QCOMPARE(sentFields(_saves().first()), (Row{{"Preco_Venda", "0,85"},
                                                    {"Referencia", "CAF001"},
                                                    {"Section", "Base"},
                                                    {"Create", "0"},
                                                    {"Data", "B-1"},
                                                    {"Data_Extenso", "X-1"},
                                                    {"Extenso", "1"}}));
        QCOMPARE(form->baseStamp(), QStringLiteral("B-2"));
        QCOMPARE(form->savedSection(), std::optional<QString>("Base"));
        QCOMPARE(_backs, 1);
        QVERIFY(!form->saving());
        // The host heard of the save, with the confirming row, before the
        // editor left.
        QCOMPARE(_saved.size(), 1);
        QCOMPARE(_saved.first().first.value(u"Data"), QStringLiteral("B-2"));
        QCOMPARE(_saved.first().second, 0);
    }

    // Extended first: a Base save with Extended changes goes to Complemento;
    // an Extended save that is not writable asks for the Ficha first. Nothing
    // is sent either way.
    void sectionOrder()
    {
        auto form = _open(existingArticle(), false);
        form->setText("Stock_Minimo", "1");
        TestSupport::run(form->save());
        QCOMPARE(form->currentTab(), int(Form::complemento));
        QCOMPARE(form->error(), std::optional<QString>(complementoFirst));

        Row inactive = existingArticle();
        inactive.insert("Activo_Extenso", "0");
        auto readOnly = _open(inactive, false);
        TestSupport::run(readOnly->selectTab(Form::complemento));
        QCOMPARE(readOnly->currentTab(), int(Form::complemento));
        TestSupport::run(readOnly->save());
        QCOMPARE(readOnly->error(), std::optional<QString>(fichaFirst));
        QVERIFY(_saves().isEmpty());
        // Typed values stay.
        QCOMPARE(form->text("Stock_Minimo"), QStringLiteral("1"));
    }

    // An Extended save stays open on Complemento with the new stamp; a
    // failed one keeps everything typed and the old stamp.
    void extendedSave()
    {
        auto form = _open(existingArticle(), false);
        TestSupport::run(form->selectTab(Form::complemento));
        form->setText("Stock_Maximo", "5");
        form->setText("Ponto_Encomenda", "2");
        _backend->enqueue("Catalog.Save", FakeBackend::status(500, FakeBackend::fault("Artigo bloqueado")));
        TestSupport::run(form->save());
        QVERIFY(form->error().has_value());
        QCOMPARE(form->extendedStamp(), QStringLiteral("X-1"));
        QCOMPARE(form->text("Stock_Maximo"), QStringLiteral("5"));
        QVERIFY(_saved.isEmpty());

        _backend->setResponder("Catalog.Save", [](const FakeBackend::Request &r) { return confirmSave(r); });
        TestSupport::run(form->save());
        const Row sent = sentFields(_saves().last());
        QCOMPARE(sent.value(u"Extenso_Codigo"), QStringLiteral("E1"));
        QCOMPARE(sent.value(u"Stock_Maximo"), QStringLiteral("5"));
        QVERIFY(!sent.contains(u"Descricao"));
        QCOMPARE(form->extendedStamp(), QStringLiteral("X-2"));
        QCOMPARE(form->savedSection(), std::optional<QString>("Extended"));
        QCOMPARE(form->currentTab(), int(Form::complemento));
        QCOMPARE(_backs, 0);
        QCOMPARE(_saved.size(), 1);
        // Now the Base may follow.
        form->setText("Descricao", "Café curto");
        TestSupport::run(form->selectTab(Form::ficha));
        TestSupport::run(form->save());
        QCOMPARE(_backs, 1);
    }

    // A value that breaks a rule shows under its field and on the error line,
    // and nothing goes out.
    void badInputSendsNothing()
    {
        // Its Extended section is not writable, so the Base goes first.
        Row record = existingArticle();
        record.insert("Activo_Extenso", "0");
        auto form = _open(record, false);
        form->setText("Preco_Venda", "-1");
        TestSupport::run(form->save());
        const QString price = QStringLiteral("O preço de venda deve estar entre 0 e 999999,99.");
        QCOMPARE(form->fieldError("Preco_Venda"), std::optional<QString>(price));
        QCOMPARE(form->error(), std::optional<QString>(price));
        QVERIFY(_saves().isEmpty());
        QCOMPARE(form->text("Preco_Venda"), QStringLiteral("-1"));
        // A hidden field breaking the stock rule stops the save with no
        // message under any input of the tab.
        form->setText("Preco_Venda", "1");
        form->setText("Stock_Minimo", "3");
        form->setText("Stock_Maximo", "2");
        TestSupport::run(form->selectTab(Form::commissions));
        TestSupport::run(form->save());
        QVERIFY(form->error()->startsWith("Limites de stock inválidos"));
        QVERIFY(_saves().isEmpty());
    }

    // A service article has no Complemento, sends Extenso 0 and none of the
    // Extended fields, and its stock limits are not checked.
    void serviceArticle()
    {
        _backend->setResponder("Catalog.Save", [](const FakeBackend::Request &r) { return confirmSave(r); });
        Row record = existingArticle();
        record.insert("Servico", "1");
        record.insert("Stock_Minimo", "9");
        auto form = _open(record, false);
        QVERIFY(!form->tabShown(Form::complemento));
        const Row values = form->values();
        QCOMPARE(values.value(u"Extenso"), QStringLiteral("0"));
        QVERIFY(!values.contains(u"Stock_Minimo") && !values.contains(u"Mono") && !values.contains(u"Cor"));
        form->setText("Descricao", "Reparação");
        TestSupport::run(form->save());
        QCOMPARE(form->error(), std::nullopt);
        const Row sent = sentFields(_saves().first());
        QCOMPARE(sent.value(u"Extenso"), QStringLiteral("0"));
        QCOMPARE(sent.value(u"Descricao"), QStringLiteral("Reparação"));
        // Turning the flag on while on Complemento goes back to the Ficha.
        auto goods = _open(existingArticle(), false);
        TestSupport::run(goods->selectTab(Form::complemento));
        goods->setFlag("Servico", true);
        QCOMPARE(goods->currentTab(), int(Form::ficha));
    }

    // Sixteen lookups one after the other; a failure of a list that shows its
    // failure disables only that list, the company's country fills a blank
    // one.
    void lookups()
    {
        _backend->setReply("Lookup.CostCenter", FakeBackend::status(500, FakeBackend::fault("Sem acesso")));
        _backend->setReply("Lookup.Unit", rowsReply({Row{{"Unidade", "UN"}, {"Descricao", "Unidade"}},
                                                     Row{{"Codigo", " KG "}}, Row{{"Descricao", "sem código"}}}));
        _backend->setReply("Company.Header", rowsReply({Row{{"Pais", " "}, {"Pais_Empresa", "ES"}}}));
        Row record = existingArticle();
        record.insert("Pais_Fabricacao", "");
        record.insert("Unidade", "CX");
        auto form = _open(record, false);
        QVERIFY(!form->lookupError("Centro_Custo").value_or(QString()).isEmpty());
        QCOMPARE(form->lookupError("Categoria_Financeira"), std::nullopt);
        QCOMPARE(form->lookupError("Unidade"), std::nullopt);
        QCOMPARE(form->lookupEntries("Unidade"),
                 (QList<LookupEntry>{{"UN", "Unidade"}, {"KG", "Sem descrição"}, {"CX", "Sem descrição"}}));
        QCOMPARE(form->text("Pais_Fabricacao"), QStringLiteral("ES"));
    }
};

QTEST_MAIN(TestCatalogFormController)
#include "tst_catalog_form_controller.moc"
