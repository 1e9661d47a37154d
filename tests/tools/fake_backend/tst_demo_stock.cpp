// The stock terminal's road through the demo shop: the warehouse user may
// use it, a count and a goods receipt from a searched supplier change the
// shop's stock, a quick-text line and a scanned EAN find their article.
#include "demo_pos.h"
#include "demo_shop_data.h"
#include "demo_stock.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/stock/pos_stock_controller.h"
#include "screens/pos/stock/pos_supplier_search_controller.h"
#include "screens/pos/stock/pos_supplier_search_screen.h"
#include "texts/pos_text.h"
#include "widgets/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

// Drives the stock controllers against a shop held in memory. The test shares the DemoPos object
// with the back end, so it sends a count or receipt as the terminal would and then looks at the
// article itself, without a query that could hide a mistake. init() builds the shop anew for each
// test, so the expected stocks do not depend on the order of the tests.
class TestDemoStock : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> _backend;
    // The same object the back end works on, not a copy, so changes made by requests are visible
    // through it at once.
    std::shared_ptr<DemoPos> _pos;

    GlobalData _session() const
    {
        // The rights come from the demo's own first stock user, so canUse() tests what that user
        // may really do. The URL is the running back end's, which means this can be called only
        // after init().
        const Row user = demoStockUsers().first().sessionFields;
        return GlobalData({.empresa = "1",
                           .sessao = "9a8b7c6d-5e4f-4a3b-2c1d-0e9f8a7b6c5d",
                           .codigoLingua = "PT",
                           .pais = "PT",
                           .utilizador = user.value(u"Utilizador"),
                           .nivel = user.value(u"Nivel"),
                           .pos = user.value(u"POS"),
                           .vendedor = user.value(u"Vendedor"),
                           .apiUrl = _backend->url().toString()});
    }

    // Stock is counted in thousandths, so 118 pieces read as 118000. The reference must exist in
    // the shop, as the article is used without a check.
    qint64 _stock(const QString &reference) const { return _pos->article(reference)->stockThousandths; }

private Q_SLOTS:
    void init()
    {
        // Preferences are kept in memory, so a run neither reads nor changes those of the machine.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = std::make_unique<FakeBackend>();
        QVERIFY(_backend->listenTrusted());
        _pos = DemoPos::fromJson(demoShopData());
        // The shop is loaded first, since both installers work on it.
        DemoPos::install(*_backend, _pos);
        installDemoStock(_pos);
    }

    void cleanup()
    {
        // The shop itself stays until the next init() replaces it; the global preference store is
        // handed back here.
        _backend.reset();
        PreferenceStore::setInstance(nullptr);
    }

    void countAndReceiveGoods()
    {
        PosStockController controller(_session());
        QVERIFY(controller.canUse());
        // A count lists only the counted articles.
        QCOMPARE(run(controller.fetchProducts(QStringLiteral("Lixa"))).value->size(), 2);
        QVERIFY(run(controller.fetchProducts(QStringLiteral("5601234567946"))).value->isEmpty());
        controller.setQuantity(QStringLiteral("118"));
        QCOMPARE(run(controller.fetchProducts(QStringLiteral("L50"))).value->size(), 1);
        QVERIFY(*run(controller.sendProduct(controller.state().products.first())).value);
        // A count sets the stock to the number entered and does not add to it: 118 gives 118000
        // whatever was there before.
        QCOMPARE(_stock(QStringLiteral("L50")), 118000);
        // The notice says what went and into which document, as the demo
        // numbered it; the next count goes into the same one.
        const QString counted = PosText::current().literal(
            "Lançamento enviado: {p0}, quantidade {p1}. Quando houver diferença, o documento {p2} fica aberto; o "
            "fecho deve ser indicado no Brevant.",
            {{"p0", "Lixa grão 50"}, {"p1", "118 Un"}, {"p2", "INV A/1"}});
        QCOMPARE(controller.state().notice, counted);
        // Nothing is entered or fetched again, so the equal notice also shows that quantity and
        // product outlast a send.
        QVERIFY(*run(controller.sendProduct(controller.state().products.first())).value);
        QCOMPARE(controller.state().notice, counted);

        PosSupplierSearchController suppliers(controller.session());
        run(suppliers.search(QStringLiteral("Ribeiro")));
        QCOMPARE(suppliers.state().results.size(), 1);
        // From here on quantities are added to the stock, and the supplier found above is the one
        // the goods come from.
        controller.setMode(PosStockMode::entrance);
        controller.chooseSupplier(suppliers.state().results.first(), QStringLiteral("1"));
        controller.setQuantity(QStringLiteral("12"));
        QCOMPARE(run(controller.fetchProducts(QStringLiteral("Porca"))).value->size(), 1);
        // Remembered because a receipt is relative: 12 pieces must raise the stock by exactly
        // 12000.
        const qint64 before = _stock(QStringLiteral("por1234"));
        // The receipt's documents are left open when asked.
        auto dialogs = std::make_shared<ScriptedDialogs>();
        // The answer is laid ready before the send that asks the question; otherwise the send
        // would wait for a user.
        dialogs->setNextAnswer(false);
        Dialogs::setInstance(dialogs);
        // A failed check returns from the function at once, so the guard, and not a last line,
        // takes the scripted dialogs out again.
        const auto restore = qScopeGuard([] { Dialogs::setInstance(nullptr); });
        QVERIFY(*run(controller.sendProduct(controller.state().products.first())).value);
        QCOMPARE(_stock(QStringLiteral("por1234")), before + 12000);
        // One receipt may ask one question, no more.
        QCOMPARE(dialogs->asked().size(), 1);
        // An article not counted in stock is shown in a receipt but not sent.
        QCOMPARE(run(controller.fetchProducts(QStringLiteral("Fita"))).value->size(), 1);
        QVERIFY(!*run(controller.sendProduct(controller.state().products.first())).value);
    }

    // "Ferragens Ribeiro & Filhos" is listed as written, its "&" no shortcut.
    void aSupplierIsListedByItsName()
    {
        // This test needs the real screen, since it is about how a name is drawn and not about
        // what the search finds.
        PosSupplierSearchScreen screen(_session());
        screen.show();
        run(screen.controller()->search(QStringLiteral("Ribeiro")));
        QPushButton *row = nullptr;
        QTRY_VERIFY((row = screen.findChild<QPushButton *>(QStringLiteral("supplierRow"))));
        QStringList shown;
        // The name is looked for in the labels inside the row, not in the button's own text.
        for (const QLabel *label : row->findChildren<QLabel *>())
            shown << label->text();
        QVERIFY2(shown.contains(u"Ferragens Ribeiro & Filhos"), qPrintable(shown.join(u'|')));
        // A push button takes "&" in its text as the mark of a shortcut, so an empty shortcut
        // shows that the name was not put there.
        QVERIFY(row->shortcut().isEmpty());
    }

    void quickTextAndScans()
    {
        PosStockController controller(_session());
        // One phrase carries both quantity and article: "45 do L50" has to end as 45 pieces of
        // L50, with no separate setQuantity() or search.
        controller.setVoiceText(QStringLiteral("45 do L50"));
        controller.addVoiceText();
        run(controller.useVoiceItem(controller.state().voiceItems.first()));
        QCOMPARE(controller.state().products.size(), 1);
        QVERIFY(*run(controller.sendProduct(controller.state().products.first())).value);
        // Again a count, so the stock becomes 45 pieces, that is 45000.
        QCOMPARE(_stock(QStringLiteral("L50")), 45000);

        // The spy is set up before the first scan is queued, so the signal cannot be missed.
        QSignalSpy finished(&controller, &PosStockController::scansFinished);
        controller.enqueueScan(QStringLiteral("5601234567922"), QStringLiteral("3"));
        // Queued without waiting for the first scan; each must keep its own quantity, 3 for one
        // article and 7 for the other.
        controller.enqueueScan(QStringLiteral("5601234567939"), QStringLiteral("7"));
        // One signal is awaited for both scans, and both stocks have to be right by then.
        QVERIFY(finished.wait(TestSupport::waitLimitMs));
        QCOMPARE(_stock(QStringLiteral("TNT15")), 3000);
        QCOMPARE(_stock(QStringLiteral("PNC25")), 7000);
    }
};

// Creates the application object and the event loop support that the supplier screen and the waits
// depend on.
QTEST_MAIN(TestDemoStock)
#include "tst_demo_stock.moc"
