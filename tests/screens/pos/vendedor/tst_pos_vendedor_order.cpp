// The salesperson terminal's order against the fake back end: the article
// search, the lines as the server reads them, and the close.
#include "pos_device_server.h"
#include "pos_vendedor_test.h"
#include "task_runner.h"

#include "models/api_configuration.h"
#include "models/app_config.h"
#include "services/client/soap_transport.h"
#include "services/settings/config_service.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"
#include "support/pause.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace std::chrono_literals;

// Drives the order part of the salesperson terminal without a window: a controller talks to a fake
// back end, and each test checks both the XML that left and the state that remained. The usual
// path is to set a canned reply, build a controller, choose a customer, set the order's fields,
// send, then read the recorded request and the state. The replies have to be in place before the
// call that triggers them. Two tests are table driven, feeding one body with several inputs, and
// the close has a table of its own for the possible server answers.
class TestPosVendedorOrder : public PosVendedorTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

    void linesAreSentAsTheServerReadsThem_data()
    {
        QTest::addColumn<QString>("articlePrice");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unit");
        // Sent and shown are separate columns because they differ: a quantity of "2,5" goes out as
        // "2.5" while the line keeps "2,5", and a blank unit goes out as "Un" while the line keeps
        // the blank. The price is the exception, since "12,50" is "12.50" in both.
        QTest::addColumn<QStringList>("sent"); // Qty, Price, Type, Discount
        QTest::addColumn<QStringList>("shown"); // quantity, price, unit
        QTest::newRow("price with a comma") << "12,50" << "1" << "Un" << QStringList{"1", "12.50", "Un", "0"}
                                            << QStringList{"1", "12.50", "Un"};
        QTest::newRow("quantity with a comma") << "3" << "2,5" << "Kg" << QStringList{"2.5", "3", "Kg", "0"}
                                               << QStringList{"2,5", "3", "Kg"};
        QTest::newRow("blank unit") << "3" << "1" << " " << QStringList{"1", "3", "Un", "0"}
                                    << QStringList{"1", "3", " "};
    }

    void linesAreSentAsTheServerReadsThem()
    {
        QFETCH(QString, articlePrice);
        QFETCH(QString, quantity);
        QFETCH(QString, unit);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, shown);
        // A plain OK status without rows is enough for the line to count as confirmed.
        _backend->setMobReply("SaveRequest", FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
        auto controller = _controller();
        _choose(*controller);
        controller->order().setQuantity(quantity);
        controller->order().setUnit(unit);
        // The price is never typed here; it reaches the request from the article passed in,
        // whereas quantity and unit come from the order's fields.
        run(controller->order().prepareAndSendProduct(_article(articlePrice)));
        const Row request = _backend->mobRequests("SaveRequest").first().children("xml");
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE((QStringList{request.value(u"Qty"), request.value(u"Price"), request.value(u"Type"),
                              request.value(u"Discount")}),
                 sent);
        QCOMPARE(request.value(u"Entity"), "7");
        QCOMPARE(request.value(u"Address"), "1");
        QCOMPARE(request.value(u"Product"), "CAF01");
        QCOMPARE(request.value(u"Query"), "Encomenda");
        QCOMPARE(controller->state().lines.size(), 1);
        const VendedorLine &line = controller->state().lines.first();
        QCOMPARE((QStringList{line.quantity, line.price, line.unit}), shown);
        QVERIFY(line.confirmed);
        QCOMPARE(controller->state().notice, _lit("Linha lançada."));
        // The test never typed a search, so this text comes from the sending itself, which leaves
        // the article's reference in the search field.
        QCOMPARE(controller->state().articleSearch, "CAF01");
    }

    void numbersThatDoNotReadAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("articlePrice");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("notice");
        // Each row spoils one number and keeps the other two valid, so the notice shows which
        // check refused it.
        QTest::newRow("quantity") << "dois" << "3" << "0" << "Quantidade inválida: escreva um número, como 2 ou 2,5.";
        QTest::newRow("price") << "1" << "três" << "0" << "Preço inválido: escreva um número, como 12,50.";
        QTest::newRow("discount") << "1" << "3" << "5%" << "Desconto inválido: escreva um número, como 0 ou 5.";
        // With the comma a point these would go out as "1.234.5".
        QTest::newRow("grouped quantity") << "1.234,5" << "3" << "0"
                                          << "Quantidade inválida: escreva um número, como 2 ou 2,5.";
        QTest::newRow("grouped article price") << "1" << "1.234,50" << "0"
                                               << "Preço inválido: escreva um número, como 12,50.";
        QTest::newRow("grouped discount") << "1" << "3" << "1.234,5"
                                          << "Desconto inválido: escreva um número, como 0 ou 5.";
    }

    void numbersThatDoNotReadAreRefusedBeforeSending()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, articlePrice);
        QFETCH(QString, discount);
        QFETCH(QString, notice);
        auto controller = _controller();
        _choose(*controller);
        controller->order().setQuantity(quantity);
        controller->order().setDiscount(discount);
        run(controller->order().prepareAndSendProduct(_article(articlePrice)));
        // Refusal has to come before the network: a line stored with a misread number could not be
        // told from a good one by its reply.
        QVERIFY(_backend->mobRequests("SaveRequest").isEmpty());
        QCOMPARE(controller->state().notice, _lit(notice));
        // The text stays exactly as typed, so the user can correct it instead of entering it
        // again.
        QCOMPARE(controller->state().quantity, quantity);
        QCOMPARE(controller->state().discount, discount);
        QVERIFY(!controller->state().busy);
    }

    void aLineWithoutReplyStaysUnconfirmed()
    {
        auto controller = _controller();
        _choose(*controller);
        // An error answer is a definite refusal, so no line is kept. A dropped connection leaves
        // the outcome unknown, so the line is kept but marked unconfirmed. Both run on one
        // controller, and the single line counted at the end can only come from the second send.
        _backend->setMobReply("SaveRequest", FakeBackend::status(500, FakeBackend::fault("Artigo bloqueado")));
        run(controller->order().sendProduct(_article()));
        QVERIFY(controller->state().lines.isEmpty());
        // The server's reason follows.
        QCOMPARE(controller->state().notice, _lit("Não foi possível lançar a linha.") + " Artigo bloqueado");

        _backend->setMobReply("SaveRequest", FakeBackend::drop());
        run(controller->order().sendProduct(_article()));
        QCOMPARE(controller->state().lines.size(), 1);
        QVERIFY(!controller->state().lines.first().confirmed);
        // The placeholder {p0} is filled with the article's description, after the sentence itself
        // has been looked up as a text.
        QCOMPARE(controller->state().notice,
                 _lit("O servidor não confirmou a linha de {p0}: pode ter sido lançada. Confira a encomenda no "
                      "servidor antes de a lançar de novo.",
                      "Café em grão"));
        QVERIFY(!controller->state().busy);
    }

    void articleSearch()
    {
        auto controller = _controller();
        _choose(*controller);
        // The second row has no description and is left out of the list, which is why two rows
        // give one article.
        _backend->setMobReply("POS.ReadProduct",
                              _rows({{{"Referencia", "CAF01"}, {"Descricao", "Café"}, {"Preco_Venda", "3,20"}},
                                     {{"Referencia", "X"}, {"Descricao", ""}}}));
        controller->order().setArticleSearch("ca");
        controller->order().setArticleSearch("caf");
        // The two texts are set back to back, and the first recorded request already asks for
        // "caf". The search therefore waits for a pause in the typing, and this check has to poll
        // for the result.
        QTRY_COMPARE(controller->state().articles.size(), 1);
        const Row sent = _backend->mobRequests("POS.ReadProduct").first().children("xml");
        QCOMPARE(sent.value(u"Query"), "caf");
        QCOMPARE(sent.value(u"Entity"), "7");
        QCOMPARE(sent.value(u"Reference"), "");
        // The price stays as the server wrote it, comma included; it is converted when a line is
        // sent.
        QCOMPARE(controller->state().articles.first().Preco_Venda, "3,20");

        // One article is still listed from the search before, so the empty list checked below
        // shows that a failed search clears old results.
        _backend->setMobReply("POS.ReadProduct", FakeBackend::drop());
        run(controller->order().searchProducts("cafe"));
        QVERIFY(controller->state().articles.isEmpty());
        QCOMPARE(controller->state().notice, _lit("Não foi possível pesquisar produtos."));
        QVERIFY(!controller->state().articlesBusy);
    }

    void sendNeedsCustomerAndAddress()
    {
        // No customer has been chosen yet, so this notice shows that the customer is checked ahead
        // of the address.
        auto controller = _controller();
        run(controller->order().sendProduct(_article()));
        QCOMPARE(controller->state().notice, _lit("Escolha o cliente antes de lançar."));
        // With no rows for the addresses, choosing the customer leaves the address open, and the
        // second send gets past the first check only to stop at the next.
        _backend->setMobReply("ReadAddress", _rows({}));
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "7"}, {"Nome", "Ana"}}}));
        run(controller->search().selectClient({.code = "7", .name = "Ana"}));
        run(controller->order().sendProduct(_article()));
        QCOMPARE(controller->state().notice, _lit("Escolha a morada do cliente."));
        QVERIFY(_backend->mobRequests("SaveRequest").isEmpty());
        // Articles are only searched for a chosen customer, from two characters.
        run(controller->order().searchProducts("c"));
        // A customer is chosen by now, so the single character is the only thing left to hold the
        // request back.
        QVERIFY(_backend->mobRequests("POS.ReadProduct").isEmpty());
    }

    void closeSummarisesTheDocument_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        // The summary also decides the expected line count: with a summary the order is closed and
        // its lines go, without one they stay for another try.
        QTest::addColumn<QString>("summary"); // empty: none, lines kept
        QTest::addColumn<QString>("reason"); // what follows the notice: the server's reason for a refusal
        QTest::newRow("document") << _rows({{{"Tipo_Documento", "FT"}, {"Documento", "123"}, {"Total", "10.00"}}})
                                  << "Encomenda fechada." << "Talão/Documento gerado · FT · 123 · Total 10.00" << "";
        // An accepted close that names no document still counts as closed, with the general
        // sentence for a summary.
        QTest::newRow("no rows") << FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>"))
                                 << "Encomenda fechada." << "Talão/Documento gerado." << "";
        // This refusal arrives in a reply that went through, with the error in its body, so the
        // status inside the XML has to be read as well.
        QTest::newRow("fault") << FakeBackend::ok(FakeBackend::mobPlain("<Status>ERRO</Status><Error>Sem linhas</Error>"))
                               << "Não foi possível fechar a encomenda." << "" << " Sem linhas";
        // Without a reply the order may or may not be closed, so the notice asks for a look at the
        // server rather than reporting a failure.
        QTest::newRow("no reply") << FakeBackend::drop()
                                  << "O servidor não confirmou o fecho: a encomenda pode ter sido fechada. Confira a "
                                     "encomenda no servidor antes de a fechar de novo."
                                  << "" << "";
    }

    void closeSummarisesTheDocument()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        QFETCH(QString, summary);
        QFETCH(QString, reason);
        _backend->setMobReply("SaveRequest", FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
        _backend->setMobReply("CloseRequest", reply);
        auto controller = _controller();
        _choose(*controller);
        run(controller->order().sendProduct(_article()));
        // The button's state is tested after a line has gone in, since the close needs something
        // to close.
        QVERIFY(controller->order().closeEnabled());
        run(controller->order().closeRequest());
        const Row sent = _backend->mobRequests("CloseRequest").first().children("xml");
        QCOMPARE(sent.value(u"Entity"), "7");
        QCOMPARE(sent.value(u"Address"), "1");
        // Only the notice goes through the text lookup; the reason is the server's own wording and
        // is appended as it came.
        QCOMPARE(controller->state().notice, _lit(notice) + reason);
        QCOMPARE(controller->state().closeSummary.value_or(QString()), summary);
        // For "document" and "no rows" the summary is filled and 0 lines remain; for "fault" and
        // "no reply" it is empty and the 1 line sent above is still there.
        QCOMPARE(controller->state().lines.size(), summary.isEmpty() ? 1 : 0);
        QVERIFY(!controller->state().busy);
    }
};

// The guiless main creates no widget application, so the tests in this class must not construct
// widgets.
QTEST_GUILESS_MAIN(TestPosVendedorOrder)
#include "tst_pos_vendedor_order.moc"
