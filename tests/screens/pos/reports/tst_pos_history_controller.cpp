// The document history against the fake back end: the list as the server
// gives it, the search a reload empties, and the second print's request and
// its failures as the user reads them.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "screens/pos/reports/pos_history_controller.h"
#include "texts/bv_translations.h"
#include "texts/pos_translation_assets.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

namespace {

// Keyed by the back end's column names. The total has a decimal comma, and the row has no customer
// name.
const Row _invoice{{"Talao", "15"},       {"Tipo_Documento", "FT"}, {"Serie", "2024"},
                   {"Numero_Documento", "15"}, {"Data", "2024-05-01"}, {"Valor_Total", "12,50"}};
const Row _sale{{"Talao", "16"},       {"Tipo_Documento", "FS"}, {"Serie", "A"},
                {"Numero_Documento", "7"}, {"Data", "2024-05-01"}, {"Valor_Total", "3,00"}, {"Nome", "Maria"}};

// Reduces a list to its ticket numbers in the order given, so one comparison checks both which
// documents are there and their order.
QStringList _tickets(const QList<PosHistoryDocument> &documents)
{
    QStringList tickets;
    for (const PosHistoryDocument &document : documents)
        tickets.append(document.ticket);
    return tickets;
}

} // namespace

// Each test talks to a back end of its own and builds its controller on a session that points
// there. Outcomes are read from the controller's state and signals, and from the requests the back
// end recorded.
class TestPosHistoryController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

private Q_SLOTS:
    // The texts are loaded once for all tests, since the messages compared below are looked up in
    // them.
    void initTestCase()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        QVERIFY(run(PosTranslationAssets::load()).ok());
        QVERIFY(run(BvTranslations::load()).ok());
    }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }

    // Deleting the back end by hand is compatible with its parent: a QObject removes itself from
    // the parent's children when destroyed.
    void cleanup() { delete _backend; }

    void listsSearchesAndReloads()
    {
        Row repeated = _invoice;
        repeated.insert("Valor_Total", "99,00"); // the same document: the first row wins
        _backend->setMobReply("POS.Get", FakeBackend::ok(FakeBackend::mobRows({_invoice, repeated, _sale})));
        PosHistoryController history(PosOperationTest::session(*_backend));
        // Connected before the first load, so that its signal is counted too.
        QSignalSpy cleared(&history, &PosHistoryController::searchCleared);
        QVERIFY(run(history.load()).ok());
        const auto sent = _backend->mobRequests("POS.Get");
        QCOMPARE(sent.first().elementText("Version"), "0.2");
        // The list is asked for with a bare wildcard; narrowing it down is done on the loaded
        // documents.
        QCOMPARE(sent.first().elementText("Query"), "%");
        // Three rows came in and two documents are shown, in the server's order. The total that
        // follows tells which of the two equal rows was kept.
        QCOMPARE(_tickets(history.shown()), (QStringList{"15", "16"}));
        QCOMPARE(history.shown().first().total, "12,50");

        // The search ignores case and knows the document by type, series and number: FT, 2024 and
        // 15 make "FT 2024/15".
        history.setSearchText("ft 2024/15");
        QCOMPARE(_tickets(history.shown()), QStringList{"15"});
        // A decimal point finds the total sent as "12,50".
        history.setSearchText("12.50");
        QCOMPARE(_tickets(history.shown()), QStringList{"15"});

        QVERIFY(run(history.load()).ok());
        QCOMPARE(history.searchText(), "");
        QCOMPARE(_tickets(history.shown()), (QStringList{"15", "16"}));
        // One signal for each load, the first included, when there was no search text to clear.
        QCOMPARE(cleared.size(), 2);
    }

    void failedListSaysWhyAndKeepsTheDocuments_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("error");
        // The connection is dropped without an answer, and the message names the request that got
        // none.
        QTest::newRow("no reply") << FakeBackend::drop() << "Sem resposta em GetPOS 0.2";
        QTest::newRow("SOAP fault") << FakeBackend::status(500, FakeBackend::fault("SqlException at line 3"))
                                    << "Ocorreu um erro inesperado.";
    }

    void failedListSaysWhyAndKeepsTheDocuments()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, error);
        _backend->setMobReply("POS.Get", FakeBackend::ok(FakeBackend::mobRows({_invoice})));
        PosHistoryController history(PosOperationTest::session(*_backend));
        QVERIFY(run(history.load()).ok());
        _backend->setMobReply("POS.Get", reply);
        // The task itself ends well even though the list failed; the failure is reported through
        // error().
        QVERIFY(run(history.load()).ok());
        QCOMPARE(history.error().value_or(QString()), error);
        QVERIFY(!history.loading());
        // The document of the first load is still there: a failed reload does not empty the page.
        QCOMPARE(history.documents().size(), 1);
    }

    void documentWithoutTicketSendsNothing()
    {
        PosHistoryController history(PosOperationTest::session(*_backend));
        QSignalSpy notices(&history, &PosHistoryController::notice);
        PosHistoryDocument document = PosHistoryDocument::fromRow(_invoice);
        // Blanks are treated like a missing ticket number, so the document is refused before
        // anything is sent.
        document.ticket = QStringLiteral("  ");
        const auto outcome = run(history.reprint(document));
        QVERIFY(outcome.ok());
        // Two levels: the task succeeded, and the optional receipt it returned is empty.
        QVERIFY(!*outcome.value);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), "O historico nao retornou o numero do talao.");
        // Asked without a method name, so a request of any kind would show.
        QVERIFY(_backend->mobRequests().isEmpty());
    }

    // The failure after "Falha ao abrir segunda via: " is the user's text,
    // never the raw reply or reader message.
    void reprintFailureIsMapped_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no reply") << FakeBackend::drop() << "Falha ao abrir segunda via: Sem resposta ao buscar o talao 15";
        // The fault carries database text and markup, which must not reach the notice.
        QTest::newRow("SOAP fault") << FakeBackend::status(500, FakeBackend::fault("ORA-00942 <b>x</b>"))
                                    << "Falha ao abrir segunda via: Ocorreu um erro inesperado.";
        // A successful status with XML that breaks off: the failure arises while reading the
        // reply, not while sending.
        QTest::newRow("not XML") << FakeBackend::ok("<Envelope><Body><Table>")
                                 << "Falha ao abrir segunda via: Ocorreu um erro inesperado.";
    }

    void reprintFailureIsMapped()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        _backend->setMobReply("POS.Get", reply);
        PosHistoryController history(PosOperationTest::session(*_backend));
        QSignalSpy notices(&history, &PosHistoryController::notice);
        const auto outcome = run(history.reprint(PosHistoryDocument::fromRow(_invoice)));
        QVERIFY(outcome.ok());
        QVERIFY(!*outcome.value);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
        // The flag must drop after a failure as well, or the page would look busy for good.
        QVERIFY(!history.opening());
    }

    void reprintGivesTheReceipt()
    {
        // The reply mixes two kinds of row: the document's own and one for an article. Only the
        // article becomes an item, so the receipt has one.
        _backend->setMobReply("POS.Get", FakeBackend::ok(FakeBackend::mobRows(
                                             {_invoice, {{"Referencia", "CAF01"}, {"Descricao", "Café"},
                                                         {"Quantidade", "2"}, {"Preco_Venda", "0,80"}}})));
        PosHistoryController history(PosOperationTest::session(*_backend));
        QSignalSpy notices(&history, &PosHistoryController::notice);
        const auto outcome = run(history.reprint(PosHistoryDocument::fromRow(_invoice)));
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value->has_value());
        QCOMPARE(outcome.value->value().items.size(), 1);
        QVERIFY(notices.isEmpty());
        QCOMPARE(_backend->mobRequests("Pos.IVA").size(), 1); // unanswered by the script: no failure
    }
};

// No widgets here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestPosHistoryController)
#include "tst_pos_history_controller.moc"
