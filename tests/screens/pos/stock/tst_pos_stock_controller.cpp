// The stock terminal's flows against the fake back end: the access rule,
// the article search, one SaveStock per tap judged by the reply judge, the
// company switch, the scan queue and the voice and quick-text lines.
#include "fake_backend.h"
#include "pos_device_server.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "models/api_configuration.h"
#include "models/app_config.h"
#include "services/settings/config_service.h"
#include "services/client/soap_transport.h"
#include "platform/speech_recognizer.h"
#include "pos/models/global_data.h"
#include "screens/pos/stock/pos_stock_controller.h"
#include "texts/pos_text.h"
#include "widgets/dialogs.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(RowList)

namespace {

QString _lit(const QString &portuguese, const QString &p0 = {})
{
    return PosText::current().literal(portuguese, {{QStringLiteral("p0"), p0}});
}

QString _ui(const QString &key, const QString &product = {})
{
    return PosText::current().ui(key, {{QStringLiteral("product"), product}});
}

const FakeBackend::Reply &_saved()
{
    static const FakeBackend::Reply reply =
        FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Table><Status>OK</Status></Table>")));
    return reply;
}

ProdutoPos _article(const QString &stock = QStringLiteral("1"))
{
    return ProdutoPos{.Referencia = " L50 ", .Descricao = "Lixa_grão 50", .Stock = stock};
}

// How a line ends, as the server or the road makes it end.
enum class Mode {
    notSent, // refused on the device: the configured server's certificate is not trusted
    refused, // the server says no, and writes nothing
    appliedNoReply, // the server writes, then the connection drops
    appliedPage, // the server writes, then a proxy's error page comes back
    lostUnwritten, // the connection drops before the server writes
    colleagueNoReply, // the server writes another user's like line in its place, then the connection drops
};

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestPosStockController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<ScriptedDialogs> _dialogs;

    GlobalData _session(const QString &nivel = QStringLiteral("1"), const QString &pos = QStringLiteral("0"),
                        const QString &vendedor = QStringLiteral("0"), const QString &iMerla = {},
                        bool ownAddress = true) const
    {
        return GlobalData({.empresa = "1",
                           .sessao = "5b0c7e2a-1f3d-4e6a-8b9c-0d1e2f3a4b5c",
                           .codigoLingua = "PT",
                           .pais = "PT",
                           .nivel = nivel,
                           .descricao = "Drogaria Central",
                           .pos = pos,
                           .vendedor = vendedor,
                           .iMerla = iMerla,
                           .apiUrl = ownAddress ? _backend->url().toString() : QString(),
                           .empresas = QList<AccessibleCompany>{{"1", "Drogaria Central", "Drogaria Central, Lda"},
                                                                {"2", "Armazém Norte", "Armazém Norte, Lda"}}});
    }

    // A search that answers one article per code, the stock flag on.
    void _answerOneArticlePerCode()
    {
        _backend->setMobResponder("POS.ReadProduct", [](const FakeBackend::Request &request) {
            const QString code = request.elementText(QStringLiteral("Query"));
            return FakeBackend::okMobRows({Row{{"Referencia", code}, {"Descricao", "Artigo " + code}, {"Stock", "1"}}});
        });
    }

private Q_SLOTS:
    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SpeechRecognizer::setInstance(nullptr);
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setMobReply("SaveStock", _saved());
    }

    void cleanup()
    {
        delete _backend;
        Dialogs::setInstance(nullptr);
        SpeechRecognizer::setInstance(nullptr);
        PreferenceStore::setInstance(nullptr);
    }

    void accessRule_data()
    {
        QTest::addColumn<QString>("nivel");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("vendedor");
        QTest::addColumn<QString>("iMerla");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("level 2 with blanks, flags 0") << " 2 " << "0" << "0" << "" << true;
        QTest::newRow("level 0, IMerla on") << "0" << "" << "" << "1" << true;
        QTest::newRow("level 3") << "3" << "0" << "0" << "" << false;
        QTest::newRow("POS S") << "1" << "S" << "0" << "" << false;
        QTest::newRow("Vendedor 1") << "1" << "0" << "1" << "" << false;
        QTest::newRow("level not a number") << "um" << "0" << "0" << "" << false;
    }
    void accessRule()
    {
        QFETCH(QString, nivel);
        QFETCH(QString, pos);
        QFETCH(QString, vendedor);
        QFETCH(QString, iMerla);
        QFETCH(bool, allowed);
        QCOMPARE(PosStockController::canUseStock(_session(nivel, pos, vendedor, iMerla)), allowed);
    }

    // Under two characters nothing is sent and the list empties; in a count
    // articles without the stock flag are left out, in a receipt listed.
    void searchSendsTwoCharactersAndFiltersByMode()
    {
        _backend->setMobReply("POS.ReadProduct",
                              FakeBackend::okMobRows({Row{{"Referencia", "L50"}, {"Descricao", "Lixa 50"}, {"Stock", "1"}},
                                     Row{{"Referencia", "CX"}, {"Descricao", "Caixa"}, {"Stock", "N"}}}));
        PosStockController controller(_session());
        QCOMPARE(run(controller.fetchProducts(QStringLiteral(" L5 "))).value->size(), 1);
        const FakeBackend::Request sent = _backend->mobRequests("POS.ReadProduct").constLast();
        QCOMPARE(sent.elementText("Query"), QStringLiteral("L5"));
        QCOMPARE(sent.elementText("Entity"), QStringLiteral("0"));
        QCOMPARE(run(controller.fetchProducts(QStringLiteral(" L "))).value->size(), 0);
        QCOMPARE(_backend->mobRequests("POS.ReadProduct").size(), 1);
        controller.setMode(PosStockMode::entrance);
        QCOMPARE(run(controller.fetchProducts(QStringLiteral("L5"))).value->size(), 2);
        controller.setMode(PosStockMode::inventory);
        QCOMPARE(controller.state().products.size(), 1); // the unflagged one leaves the list
    }

    void searchFailuresAndEmptyResults_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no rows") << FakeBackend::okMobRows({}) << _ui("noProductsFound");
        QTest::newRow("no reply") << FakeBackend::drop() << _ui("productSearchFailed");
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault("Erro")) << _ui("productSearchFailed");
        QTest::newRow("not XML") << FakeBackend::ok("<MobResponse><a>") << _ui("productSearchFailed");
    }
    void searchFailuresAndEmptyResults()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        _backend->setMobReply("POS.ReadProduct", reply);
        PosStockController controller(_session());
        QVERIFY(run(controller.fetchProducts(QStringLiteral("L50"))).value->isEmpty());
        QCOMPARE(controller.state().notice, notice);
        QVERIFY(!controller.state().searching);
    }

    // What a tap sends, or why it sends nothing.
    void sendTable_data()
    {
        QTest::addColumn<bool>("entrance");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("sent"); // Entity|Query|Qty|GrossQty|Type, or the notice
        QTest::newRow("count") << false << "" << "3" << "" << "1" << "0|Stock|3|0|Br";
        QTest::newRow("0 with gross 2,5") << false << "" << "0" << " 2,5 " << "1" << "0|Stock|0|2.5|Br";
        QTest::newRow("receipt") << true << "12" << "1,25" << "0" << "sim" << "12|Entrance|1.25|0|Br";
        QTest::newRow("blank quantity is one") << false << "" << "" << "2,5" << "1" << "0|Stock|1|2.5|Br";
        QTest::newRow("blank quantity, blank gross") << true << "12" << "  " << "" << "1" << "12|Entrance|1|0|Br";
        // What does not read is named as unread, not as missing.
        const QString unread = QStringLiteral("Não foi possível ler a quantidade «{p0}». Escreva um número, como 2 "
                                              "ou 1234,5.");
        QTest::newRow("letters refused") << false << "" << " dez " << "0" << "1" << _lit(unread, "dez");
        QTest::newRow("gross letters refused")
            << false << "" << "1" << "x" << "1"
            << _lit("Não foi possível ler a quantidade bruta «{p0}». Escreva um número, como 2 ou 1234,5.", "x");
        QTest::newRow("grouped quantity refused") << true << "12" << "1.234,5" << "0" << "1" << _lit(unread, "1.234,5");
        QTest::newRow("0 and 0") << false << "" << "0" << "0" << "1" << _lit("Informe uma quantidade.");
        QTest::newRow("receipt without supplier")
            << true << "" << "1" << "0" << "1" << _lit("Na entrada, informe o fornecedor.");
        QTest::newRow("no stock flag") << false << "" << "1" << "0" << "N" << _ui("productNoStock", "Lixa grão 50");
    }
    void sendTable()
    {
        QFETCH(bool, entrance);
        QFETCH(QString, supplier);
        QFETCH(QString, quantity);
        QFETCH(QString, gross);
        QFETCH(QString, stock);
        QFETCH(QString, sent);
        PosStockController controller(_session());
        controller.setMode(entrance ? PosStockMode::entrance : PosStockMode::inventory);
        controller.setSupplier(supplier);
        controller.setQuantity(quantity);
        controller.setGross(gross);
        controller.setUnit(QStringLiteral("Br"));
        const bool ok = *run(controller.sendProduct(_article(stock))).value;
        const QList<FakeBackend::Request> requests = _backend->mobRequests("SaveStock");
        QCOMPARE(ok, !requests.isEmpty());
        if (requests.isEmpty()) {
            QCOMPARE(controller.state().notice, sent);
            return;
        }
        const FakeBackend::Request &request = requests.first();
        QCOMPARE(QStringList({request.elementText("Entity"), request.elementText("Query"), request.elementText("Qty"),
                              request.elementText("GrossQty"), request.elementText("Type")})
                     .join(u'|'),
                 sent);
        QCOMPARE(request.elementText("Product"), QStringLiteral("L50"));
        // The fields stay for the next tap.
        QCOMPARE(controller.state().quantity, quantity);
        QCOMPARE(controller.state().supplier, supplier);
    }

    // The reply judge decides; data that mentions an exception is no
    // failure, and a lost reply leaves the outcome open.
    void sendOutcome_data()
    {
        QTest::addColumn<bool>("entrance");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        const QString name = QStringLiteral("Lixa grão 50");
        // A count says what went and into which open document, as the
        // server numbered it; a reply that names none says so plainly.
        const auto counted = [&name](const char *document) {
            const TextValues values{{"p0", name}, {"p1", "1 Un"}, {"p2", QString::fromUtf8(document)}};
            return document[0] == 0
                ? PosText::current().literal("Lançamento enviado: {p0}, quantidade {p1}. Quando houver diferença, o "
                                             "documento de inventário fica aberto; o fecho deve ser indicado no "
                                             "Brevant.",
                                             values)
                : PosText::current().literal("Lançamento enviado: {p0}, quantidade {p1}. Quando houver diferença, o "
                                             "documento {p2} fica aberto; o fecho deve ser indicado no Brevant.",
                                             values);
        };
        QTest::newRow("count saved") << false << _saved() << counted("");
        QTest::newRow("count saved into its document")
            << false
            << FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral(
                   "<Status>OK</Status><Tipo_Documento>INV</Tipo_Documento><Serie>A</Serie><Documento>3</Documento>")))
            << counted("INV A/3");
        QTest::newRow("receipt saved, left open")
            << true << _saved() << _lit("{p0} enviado com sucesso.", name);
        QTest::newRow("data mentions Exception")
            << true
            << FakeBackend::ok(FakeBackend::mobPlain(
                   QStringLiteral("<Table><Observacoes>Exception: lote trocado</Observacoes></Table>")))
            << _lit("{p0} enviado com sucesso.", name);
        // A refusal is followed by what the server said.
        QTest::newRow("fault") << true << FakeBackend::status(500, FakeBackend::fault("Documento fechado"))
                               << _lit("Não foi possível enviar {p0}.", name) + " Documento fechado";
        QTest::newRow("refusing status")
            << true << FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Table><Status>ERRO</Status></Table>")))
            << _lit("Não foi possível enviar {p0}.", name) + " ERRO";
        // The article read again is not found: the outcome stays open.
        QTest::newRow("no reply") << true << FakeBackend::drop()
                                  << _lit("O servidor não confirmou o envio de {p0}: pode ter sido registado. O "
                                          "artigo lido de novo não mostra a quantidade em stock. Confira os "
                                          "movimentos de stock do artigo ou o documento de stock antes de enviar "
                                          "de novo.",
                                          name);
    }
    void sendOutcome()
    {
        QFETCH(bool, entrance);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        _backend->setMobReply("SaveStock", reply);
        _dialogs->setNextAnswer(false); // a receipt's documents are left open
        PosStockController controller(_session());
        controller.setMode(entrance ? PosStockMode::entrance : PosStockMode::inventory);
        controller.setSupplier(QStringLiteral("7"));
        run(controller.sendProduct(_article()));
        QCOMPARE(controller.state().notice, notice);
        QVERIFY(!controller.state().sending);
        QCOMPARE(_backend->mobRequests("SaveStock").size(), 1);
    }

    // A goods receipt line the server took asks whether to close its
    // documents; there is no way to close them yet, so either answer sends
    // nothing more. A count, or a scan's line, asks nothing.
    void goodsReceiptAsksToCloseItsDocuments_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("notice");
        QTest::newRow("left open") << false << _lit("{p0} enviado com sucesso.", QStringLiteral("Lixa grão 50"));
        QTest::newRow("close") << true
                               << _lit("Falta expor no Vuda_Dur a action oficial de fecho de documentos de stock. "
                                       "Não fechei por SQL direto.");
    }
    void goodsReceiptAsksToCloseItsDocuments()
    {
        QFETCH(bool, close);
        QFETCH(QString, notice);
        _dialogs->setNextAnswer(close);
        PosStockController controller(_session());
        controller.setMode(PosStockMode::entrance);
        controller.setSupplier(QStringLiteral("7"));
        QVERIFY(*run(controller.sendProduct(_article())).value);
        QCOMPARE(_dialogs->asked(),
                 QList<ScriptedDialogs::Question>(
                     {{_ui("closeDocuments"), _lit("A entrada foi lançada em GRE aberto. Quer fechar agora?")}}));
        QCOMPARE(controller.state().notice, notice);
        QCOMPARE(_backend->mobRequests("SaveStock").size(), 1);

        _dialogs->clear();
        _answerOneArticlePerCode();
        QSignalSpy finished(&controller, &PosStockController::scansFinished);
        controller.enqueueScan(QStringLiteral("A1"), QStringLiteral("2"));
        QVERIFY(finished.wait(TestSupport::waitLimitMs));
        controller.setMode(PosStockMode::inventory);
        QVERIFY(*run(controller.sendProduct(_article())).value);
        QCOMPARE(_backend->mobRequests("SaveStock").size(), 3);
        QVERIFY(_dialogs->asked().isEmpty());
    }

    // A line in each way it can end. Not sent and refused are plain
    // failures, with nothing read again. A line the server may have taken
    // holds the cards while the article is read again; the quantity on hand
    // moves alike for a colleague's line of the article, so whatever it
    // shows the line stays open: the screen says what it read, keeps the
    // fields, and sends the line again only when the user chooses to.
    void sendInEachWay_data()
    {
        QTest::addColumn<bool>("entrance");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("notice");
        const QString name = QStringLiteral("Lixa grão 50");
        const QString failed = _lit("Não foi possível enviar {p0}.", name);
        const QString untrusted = u' ' + _lit(SoapTransport::noReplyText(SoapTransport::NoReply::untrustedCertificate));
        const auto open = [&](const QString &onHand) {
            return PosText::current().literal(
                QStringLiteral("O servidor não confirmou o envio de {p0}: pode ter sido registado. O artigo lido de "
                               "novo mostra {p1} em stock, número que não distingue este envio de outro igual. "
                               "Confira os movimentos de stock do artigo ou o documento de stock antes de enviar de "
                               "novo."),
                {{QStringLiteral("p0"), name}, {QStringLiteral("p1"), onHand}});
        };
        for (const bool entrance : {false, true}) {
            const char *kind = entrance ? "receipt" : "count";
            const QString after = entrance ? QStringLiteral("14") : QStringLiteral("4");
            QTest::addRow("%s, not sent", kind) << entrance << Mode::notSent << failed + untrusted;
            QTest::addRow("%s, refused", kind) << entrance << Mode::refused << failed + " Documento fechado";
            QTest::addRow("%s, applied, no reply", kind) << entrance << Mode::appliedNoReply << open(after);
            QTest::addRow("%s, applied, error page", kind) << entrance << Mode::appliedPage << open(after);
            QTest::addRow("%s, lost before written", kind) << entrance << Mode::lostUnwritten << open("10");
            QTest::addRow("%s, a colleague's like line, no reply", kind)
                << entrance << Mode::colleagueNoReply << open(after);
        }
    }
    void sendInEachWay()
    {
        QFETCH(bool, entrance);
        QFETCH(Mode, mode);
        QFETCH(QString, notice);
        // The server's side: the article's quantity on hand, the lines of
        // this terminal it wrote, and how the line under test ends.
        auto onHand = std::make_shared<double>(10);
        auto written = std::make_shared<int>(0);
        auto spoiled = std::make_shared<bool>(true);
        _backend->setMobResponder("POS.ReadProduct", [onHand](const FakeBackend::Request &) {
            return FakeBackend::okMobRows({Row{{"Referencia", "L50"},
                              {"Descricao", "Lixa_grão 50"},
                              {"Stock", "1"},
                              {"Existencias", QString::number(*onHand)}}});
        });
        _backend->setMobResponder("SaveStock", [=](const FakeBackend::Request &request) {
            if (*spoiled && mode == Mode::refused)
                return FakeBackend::status(500, FakeBackend::fault("Documento fechado"));
            if (*spoiled && mode == Mode::lostUnwritten)
                return FakeBackend::drop();
            const double quantity = request.elementText(QStringLiteral("Qty")).toDouble();
            *onHand = request.elementText(QStringLiteral("Query")) == u"Entrance" ? *onHand + quantity : quantity;
            // Another user's line of the same quantity, from another supplier.
            if (*spoiled && mode == Mode::colleagueNoReply)
                return FakeBackend::drop();
            ++*written;
            if (*spoiled && mode == Mode::appliedNoReply)
                return FakeBackend::drop();
            if (*spoiled && mode == Mode::appliedPage)
                return PosDeviceServer::errorPage();
            return _saved();
        });
        PosDeviceServer::configure(_backend->url());
        PosStockController controller(_session("1", "0", "0", {}, false));
        controller.setMode(entrance ? PosStockMode::entrance : PosStockMode::inventory);
        controller.setSupplier(QStringLiteral("7"));
        controller.setQuantity(QStringLiteral("4"));
        const QList<ProdutoPos> listed = run(controller.fetchProducts(QStringLiteral("L50"))).value.value_or(QList<ProdutoPos>());
        QCOMPARE(listed.size(), 1);
        PosDeviceServer::UntrustedServer untrusted;
        if (mode == Mode::notSent) {
            QVERIFY(untrusted.start());
            PosDeviceServer::configure(untrusted.url());
        }
        _backend->clearRequests();

        QCOMPARE(run(controller.sendProduct(listed.first())).value, std::optional<bool>(false));
        QCOMPARE(controller.state().notice, notice);
        QVERIFY(!controller.state().sending);
        const bool open = mode != Mode::notSent && mode != Mode::refused;
        const bool applied = mode == Mode::appliedNoReply || mode == Mode::appliedPage;
        QCOMPARE(_backend->mobRequests("SaveStock").size(), mode == Mode::notSent ? 0 : 1);
        QCOMPARE(*written, applied ? 1 : 0);
        // Only a line that may have been written has its article read again.
        const QList<FakeBackend::Request> reads = _backend->mobRequests("POS.ReadProduct");
        QCOMPARE(reads.size(), open ? 1 : 0);
        if (open)
            QCOMPARE(reads.first().elementText("Query"), "L50");
        // What was typed stays, and the article with it.
        QCOMPARE(controller.state().quantity, QStringLiteral("4"));
        QCOMPARE(controller.state().supplier, QStringLiteral("7"));
        QCOMPARE(controller.state().products.size(), 1);

        *spoiled = false;
        PosDeviceServer::configure(_backend->url());
        if (!open) {
            // Nothing was written: the next tap sends it, once.
            QCOMPARE(run(controller.sendProduct(listed.first(), false)).value, std::optional<bool>(true));
            QVERIFY(_dialogs->asked().isEmpty());
            QCOMPARE(*written, 1);
            return;
        }
        // A line that may be there is not sent again on a tap: the user is
        // asked, and declining says again what the read found.
        _dialogs->clear();
        _dialogs->setNextAnswer(false);
        QCOMPARE(run(controller.sendProduct(listed.first())).value, std::optional<bool>(false));
        QCOMPARE(_dialogs->asked(), QList<ScriptedDialogs::Question>({{_lit("Enviar de novo?"), notice}}));
        QCOMPARE(controller.state().notice, notice);
        QVERIFY(!controller.state().sending);
        QCOMPARE(_backend->mobRequests("SaveStock").size(), 1);
        // Another article, or the same one counted in the other mode, is not held.
        controller.setMode(entrance ? PosStockMode::inventory : PosStockMode::entrance);
        QCOMPARE(run(controller.sendProduct(listed.first(), false)).value, std::optional<bool>(true));
        QCOMPARE(_dialogs->asked().size(), 1);
        controller.setMode(entrance ? PosStockMode::entrance : PosStockMode::inventory);
        // Once the user has checked and chooses to, it goes, once.
        _dialogs->setNextAnswer(true);
        QCOMPARE(run(controller.sendProduct(listed.first(), false)).value, std::optional<bool>(true));
        QCOMPARE(*written, applied ? 3 : 2);
        QCOMPARE(_backend->mobRequests("SaveStock").size(), 3);
        // Sent and confirmed: the next tap asks nothing.
        QCOMPARE(run(controller.sendProduct(listed.first(), false)).value, std::optional<bool>(true));
        QCOMPARE(_dialogs->asked().size(), 2);
    }

    // A switch empties the supplier and the list and searches again when
    // the search has two characters or more (that search clears the notice).
    void companySwitch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("searches");
        QTest::addColumn<QString>("notice");
        QTest::newRow("two characters search again") << "L5" << 1 << QString();
        QTest::newRow("one character does not") << "L" << 0 << _lit("Empresa ativa: {p0}", "2 · Armazém Norte");
    }
    void companySwitch()
    {
        QFETCH(QString, search);
        QFETCH(int, searches);
        QFETCH(QString, notice);
        _answerOneArticlePerCode();
        PosStockController controller(_session());
        controller.setMode(PosStockMode::entrance);
        controller.chooseSupplier({"12", "Moagem do Norte", "503456780", {}}, QStringLiteral("1"));
        QCOMPARE(controller.state().supplierName, QString("Moagem do Norte"));
        controller.setSearchText(search);
        QTRY_COMPARE(_backend->mobRequests("POS.ReadProduct").size(), searches); // typed: 350 ms later
        QTRY_VERIFY(!controller.state().searching);
        _backend->clearRequests();
        controller.chooseCompany(QStringLiteral("2"));
        QCOMPARE(controller.session().empresa(), QStringLiteral("2"));
        QCOMPARE(controller.session().descricao(), QStringLiteral("Armazém Norte"));
        QVERIFY(controller.state().supplier.isEmpty());
        QVERIFY(!controller.state().supplierName);
        QTRY_VERIFY(!controller.state().searching);
        QCOMPARE(_backend->mobRequests("POS.ReadProduct").size(), searches);
        QCOMPARE(controller.state().notice, notice);
        QCOMPARE(controller.state().products.size(), searches);
        // A supplier picked on a page opened under the old company is dropped.
        controller.chooseSupplier({"12", "Moagem do Norte", "503456780", {}}, QStringLiteral("1"));
        QVERIFY(controller.state().supplier.isEmpty());
    }

    // Five scans read quickly, each with its own quantity: searched and
    // sent one after the other, in reading order, each with its quantity;
    // the fields show each scan's code and quantity as its turn comes, so
    // the last one's at the end.
    void queuedScansSendInOrderWithTheirOwnQuantities()
    {
        _answerOneArticlePerCode();
        FakeBackend::Reply slow = _saved();
        slow.delayMs = 30;
        _backend->setMobReply("SaveStock", slow);
        PosStockController controller(_session());
        QSignalSpy finished(&controller, &PosStockController::scansFinished);
        const QStringList codes{"5601234567892", "4006381333931", "5601234567892", "A1", "B2"};
        const QStringList quantities{"1", "2,5", "3", "0", "5"};
        for (int i = 0; i < codes.size(); ++i)
            controller.enqueueScan(codes.at(i), quantities.at(i));
        QVERIFY(finished.wait(TestSupport::waitLimitMs));
        QStringList order;
        QStringList lines;
        for (const FakeBackend::Request &request : _backend->mobRequests()) {
            order.append(request.action);
            if (request.action == u"SaveStock")
                lines.append(request.elementText("Product") + u'×' + request.elementText("Qty"));
        }
        QCOMPARE(order, QStringList({"POS.ReadProduct", "SaveStock", "POS.ReadProduct", "SaveStock", "POS.ReadProduct",
                                     "SaveStock", "POS.ReadProduct", "SaveStock", "POS.ReadProduct", "SaveStock"}));
        QCOMPARE(lines, QStringList({"5601234567892×1", "4006381333931×2.5", "5601234567892×3", "A1×1", "B2×5"}));
        QCOMPARE(controller.state().quantity, QStringLiteral("5"));
        QCOMPARE(controller.state().search, QStringLiteral("B2"));
        QCOMPARE(controller.state().queuedScans, 0);
    }

    // Scans read in one mode and then another, for one supplier and then
    // another, and after a company switch: each line goes out as it was
    // read, whatever the fields say when its turn comes.
    void queuedScansKeepTheModeAndSupplierOfTheirReading()
    {
        _answerOneArticlePerCode();
        PosStockController controller(_session());
        QSignalSpy finished(&controller, &PosStockController::scansFinished);
        controller.enqueueScan(QStringLiteral("A1"), QStringLiteral("1"));
        controller.setMode(PosStockMode::entrance);
        controller.setSupplier(QStringLiteral("12"));
        controller.enqueueScan(QStringLiteral("B2"), QStringLiteral("2"));
        controller.setSupplier(QStringLiteral("34"));
        controller.enqueueScan(QStringLiteral("C3"), QStringLiteral("3"));
        controller.chooseCompany(QStringLiteral("2"));
        controller.setSupplier(QStringLiteral("56"));
        controller.enqueueScan(QStringLiteral("D4"), QStringLiteral("4"));
        controller.setMode(PosStockMode::inventory);
        controller.setSupplier({});
        QVERIFY(finished.wait(TestSupport::waitLimitMs));
        QStringList lines;
        for (const FakeBackend::Request &request : _backend->mobRequests("SaveStock"))
            lines.append(QStringList({request.elementText("Product"), request.elementText("Entity"),
                                      request.elementText("Query"), request.elementText("Qty")})
                             .join(u'|'));
        QCOMPARE(lines, QStringList({"A1|0|Stock|1", "B2|12|Entrance|2", "C3|34|Entrance|3", "D4|56|Entrance|4"}));
        QCOMPARE(controller.state().mode, PosStockMode::inventory);
        QCOMPARE(controller.session().empresa(), QStringLiteral("2"));
    }

    // A scan found while a tapped line is still sending waits for it: one
    // line in flight at a time, the sending flag up until the last ends.
    void aScanWaitsForALineStillSending()
    {
        _answerOneArticlePerCode();
        FakeBackend::Reply late = _saved();
        late.delayMs = 1000;
        _backend->enqueueMob("SaveStock", late); // the tapped line's; the scan's answers at once
        PosStockController controller(_session());
        QList<int> receivedAtEnd; // lines the server had when each send ended
        connect(&controller, &PosStockController::sendEnded, this,
                [&] { receivedAtEnd.append(int(_backend->mobRequests("SaveStock").size())); });
        QSignalSpy finished(&controller, &PosStockController::scansFinished);
        controller.tapProduct(_article());
        QVERIFY(controller.state().sending);
        QCOMPARE(*run(controller.sendProduct(_article())).value, false); // refused, not sent
        controller.enqueueScan(QStringLiteral("A1"), QStringLiteral("2"));
        QVERIFY(finished.wait(TestSupport::waitLimitMs));
        QCOMPARE(receivedAtEnd, QList<int>({1, 2}));
        QStringList lines;
        for (const FakeBackend::Request &request : _backend->mobRequests("SaveStock"))
            lines.append(request.elementText("Product") + u'×' + request.elementText("Qty"));
        QCOMPARE(lines, QStringList({"L50×1", "A1×2"}));
        QVERIFY(!controller.state().sending);
    }

    void scanOutcomes_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<bool>("entrance");
        QTest::addColumn<QString>("notice");
        const Row flagged{{"Referencia", "L50"}, {"Descricao", "Lixa 50"}, {"Stock", "1"}};
        const Row unflagged{{"Referencia", "CX"}, {"Descricao", "Caixa"}, {"Stock", "0"}};
        QTest::newRow("none") << RowList{} << false << _ui("barcodeNoProduct");
        QTest::newRow("count hides the unflagged") << RowList{unflagged} << false << _ui("barcodeNoProduct");
        QTest::newRow("receipt shows the unflagged") << RowList{unflagged} << true << _ui("productNoStock", "Caixa");
        QTest::newRow("several") << RowList{flagged, flagged} << false << _ui("barcodeMultipleProducts");
    }
    void scanOutcomes()
    {
        QFETCH(RowList, rows);
        QFETCH(bool, entrance);
        QFETCH(QString, notice);
        _backend->setMobReply("POS.ReadProduct", FakeBackend::okMobRows(rows));
        PosStockController controller(_session());
        controller.setMode(entrance ? PosStockMode::entrance : PosStockMode::inventory);
        controller.setSupplier(QStringLiteral("3"));
        QSignalSpy finished(&controller, &PosStockController::scansFinished);
        controller.enqueueScan(QStringLiteral(" 5601234567892 "), QStringLiteral("1"));
        QVERIFY(finished.wait(TestSupport::waitLimitMs));
        QCOMPARE(controller.state().notice, notice);
        QCOMPARE(controller.state().search, QStringLiteral("5601234567892"));
        QVERIFY(_backend->mobRequests("SaveStock").isEmpty());
    }

    // Lines are added with their own identifiers; a line that does not
    // read keeps the text and says how to write one.
    void quickTextLines()
    {
        PosStockController controller(_session());
        controller.setVoiceText(QStringLiteral("45 do L50; 1200 do por1234 cor 0"));
        controller.addVoiceText();
        controller.setVoiceText(QStringLiteral("45 do L50"));
        controller.addVoiceText();
        QCOMPARE(controller.state().voiceItems.size(), 3);
        QVERIFY(controller.state().voiceText.isEmpty());
        QCOMPARE(controller.state().notice, _lit("{p0} linha(s) adicionada(s) por voz/texto.", "1"));
        QVERIFY(controller.state().voiceItems.at(0).id != controller.state().voiceItems.at(2).id);
        controller.removeVoiceItem(controller.state().voiceItems.at(2).id);
        QCOMPARE(controller.state().voiceItems.size(), 2);
        controller.setVoiceText(QStringLiteral("dez do L50"));
        controller.addVoiceText();
        QCOMPARE(controller.state().voiceItems.size(), 2);
        QCOMPARE(controller.state().voiceText, QStringLiteral("dez do L50"));
        QCOMPARE(controller.state().notice,
                 _lit("Não consegui ler. Use por exemplo: 45 do L50 ou 1200 do por1234 cor 0."));
    }

    // Using a line fills the fields and searches its reference; a
    // one-character reference sends nothing and the notice stays.
    void usingALine()
    {
        _answerOneArticlePerCode();
        PosStockController controller(_session());
        controller.setGross(QStringLiteral("4"));
        run(controller.useVoiceItem({"1-0", "2.5", "L50", "cor 0"}));
        QCOMPARE(controller.state().quantity, QStringLiteral("2.5"));
        QCOMPARE(controller.state().gross, QStringLiteral("0"));
        QCOMPARE(controller.state().search, QStringLiteral("L50"));
        QCOMPARE(controller.state().products.size(), 1);
        QVERIFY(controller.state().notice.isEmpty());
        run(controller.useVoiceItem({"1-1", "3", "X", {}}));
        QVERIFY(controller.state().products.isEmpty());
        QCOMPARE(controller.state().notice, _lit("A pesquisar {p0}...", "X"));
        QCOMPARE(_backend->mobRequests("POS.ReadProduct").size(), 1);
    }

    void dictation_data()
    {
        QTest::addColumn<int>("engine"); // 0 none, 1 failing, 2 working
        QTest::addColumn<QString>("notice");
        QTest::newRow("no engine on this device") << 0 << _lit("O reconhecimento de voz não está disponível.");
        QTest::newRow("engine fails to start") << 1 << _ui("commonUnexpectedError");
        QTest::newRow("engine listens") << 2 << _lit("A ouvir stock...");
    }
    void dictation()
    {
        QFETCH(int, engine);
        QFETCH(QString, notice);
        auto recognizer = std::make_shared<InMemorySpeechRecognizer>();
        recognizer->failOnInitialize = engine == 1;
        if (engine > 0)
            SpeechRecognizer::setInstance(recognizer);
        PosStockController controller(_session());
        controller.toggleVoice();
        QCOMPARE(controller.state().notice, notice);
        if (engine != 2)
            return;
        QCOMPARE(recognizer->lastLocale, QStringLiteral("pt-PT"));
        recognizer->hear(QStringLiteral("45 do"), false);
        QCOMPARE(controller.state().voiceText, QStringLiteral("45 do"));
        QVERIFY(controller.state().voiceItems.isEmpty());
        recognizer->hear(QStringLiteral("45 do L50"), true);
        QCOMPARE(controller.state().voiceItems.size(), 1);
        QCOMPARE(controller.state().voiceText, QStringLiteral("45 do L50")); // the dictated text stays
        controller.addVoiceText();
        QCOMPARE(controller.state().voiceItems.size(), 2);
        QCOMPARE(recognizer->initializeCalls, 1);
    }
};

QTEST_MAIN(TestPosStockController)
#include "tst_pos_stock_controller.moc"
