// The debt-receipt module's flows against the fake back end: preparation,
// the search with its refusals and stale replies, the opening balance, typed
// amounts, the prepared selection and the class change.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/finance/debt_receipt_controller.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

#include <QDate>
#include <QTest>

using TestSupport::run;

// QTest keeps data columns and fetched values in QVariant, so a type used with addColumn and
// QFETCH must be a declared metatype. RowList serves the tables of rows, the optional string the
// class-change table, where no text and some text mean different outcomes.
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// The delay keeps this reply on its way while the test goes on, so a later request answered
// through _ok can finish first. The stale-reply tests rest on that order; with too short a delay
// the two replies could arrive in the order they were asked.
FakeBackend::Reply _late(const RowList &rows, int ms = 400)
{
    FakeBackend::Reply reply = _ok(rows);
    reply.delayMs = ms;
    return reply;
}

// One ordinary row of the grid, where Sistema "0" sets it apart from the opening balance. The
// extra pair adds a single further field, such as Valor_Total or a due date, and is left out when
// its name is empty.
Row _debt(const QString &document, const QString &amount, const QString &extra = {}, const QString &value = {})
{
    // The last digit of the document becomes the day: "12" gives 2024-02-02 and "7" gives
    // 2024-02-07. A document ending in 0 would give 2024-02-00, which is no date.
    Row row{{"Documento", document}, {"Sequencia", "1"}, {"Data", "2024-02-0" + document.right(1)},
            {"Sistema", "0"}, {"Valor_Divida", amount}, {"Descricao", "FT " + document}};
    if (!extra.isEmpty())
        row.insert(extra, value);
    return row;
}

// The row the controller treats as the opening balance: Documento "-1" with Sistema "1", and no
// date or Valor_Total of its own. It counts as 3000 in the sums, which are in cents.
const Row _opening{{"Documento", "-1"}, {"Sistema", "1"}, {"Valor_Divida", "30,00"}, {"Descricao", "Saldo anterior"}};

} // namespace

// Every test function, and every row of its data table, gets a newly started back end with default
// replies from init(). A test then replaces or queues the replies it cares about, builds a
// controller through _controller() or _withCustomer(), and checks both the controller's state and
// the requests the back end recorded.
class TestDebtReceiptController : public BackendTest {
    Q_OBJECT

    QList<DebtReceiptController::ReceiptRequest> _receipts;
    bool _receiptCreated = false;

    // Returns a controller whose opening reads have finished. It ends with qFatal because QVERIFY
    // returns without a value when it fails, which a function returning a pointer cannot do.
    DebtReceiptController *_controller()
    {
        // The test object is the parent, which is how cleanup() finds the controllers again
        // through findChildren. The callback in the middle does nothing.
        auto *controller = new DebtReceiptController(
            DebtReceiptService(_service, BrevantSession{.sessao = "S-1", .empresa = "1", .descricao = "Loja & Filhos"}),
            [](Row) -> QCoro::Task<> { co_return; }, this);
        controller->setReceiptOpener([this](DebtReceiptController::ReceiptRequest request) {
            _receipts.append(request);
            // The flag goes in as a parameter and not as a capture. A coroutine copies its
            // parameters into its own frame, while the captures of this temporary lambda are gone
            // once the statement ends.
            return [](bool created) -> QCoro::Task<bool> { co_return created; }(_receiptCreated);
        });
        // qWaitFor runs the event loop while it waits, so the replies to the preparation can come
        // in. A plain loop on loading() would never see them.
        if (!QTest::qWaitFor([controller] { return !controller->loading(); }, TestSupport::waitLimitMs))
            qFatal("the module was not prepared");
        return controller;
    }

    // A controller with customer C1 chosen and its addresses read.
    DebtReceiptController *_withCustomer()
    {
        DebtReceiptController *controller = _controller();
        run(controller->chooseEntity("C1"));
        return controller;
    }

private Q_SLOTS:
    // These replies must be in place before a controller is built, since building it already asks
    // for the customers, the currencies and the company header.
    void init()
    {
        QVERIFY(startBackend());
        _backend->setReply("DebtReceipt.Entity.Query",
                           _ok({Row{{"Entidade", "C1"}, {"Nome", "Café Central"}},
                                Row{{"Entidade", "C2"}, {"Nome", "Padaria Lusa"}}}));
        _backend->setReply("Lookup.Currency", _ok({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}}));
        // A blank header makes the controller show the session's description instead, as
        // preparesHeaderListsAndDefaults checks.
        _backend->setReply("Company.Header", _ok({Row{{"Cabecalho", " "}}}));
        _backend->setReply("Entity.Address.Query", _ok({Row{{"Codigo_Morada", "1"}, {"Morada1", "Rua Direita"}}}));
        // The grid most tests work on. Row 0 is the opening balance of 30,00; row 1 is document
        // 12, owing 100,00 of a value of 150,00; row 2 is document 11, a negative amount with no
        // value of its own.
        _backend->setReply("DebtReceipt.Query",
                           _ok({_opening, _debt("12", "100,00", "Valor_Total", "150,00"), _debt("11", "-20,50")}));
        _receipts.clear();
        _receiptCreated = false;
    }

    // QTest also calls this after a failed check, so a test that returned early leaves neither a
    // controller nor a running back end to the next one.
    void cleanup()
    {
        // The module's requests go with it, before the client and server.
        qDeleteAll(findChildren<DebtReceiptController *>());
        stopBackend();
    }

    void preparesHeaderListsAndDefaults()
    {
        DebtReceiptController *controller = _controller();
        // The description "Loja & Filhos" is plain text put into markup, so its ampersand has to
        // come out escaped inside the strong element.
        QCOMPARE(controller->companyHeader(), std::optional<QString>("<strong>Loja &amp; Filhos</strong>"));
        QCOMPARE(controller->entityRows().size(), 2);
        QCOMPARE(controller->currencyRows().size(), 1);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Entity.Query").first().elementText("Ver"),
                 QStringLiteral("documentos"));
        const QDate today = QDate::currentDate();
        QCOMPARE(controller->endDate(), today.toString("yyyy-MM-dd"));
        // The default period reaches 90 days back from today: on 2024-03-31 it would start on
        // 2024-01-01.
        QCOMPARE(controller->startDate(), today.addDays(-90).toString("yyyy-MM-dd"));
        QVERIFY(!controller->message());
    }

    void searchRefusals_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("no customer") << "" << "2024-01-01" << "2024-03-01";
        QTest::newRow("end not a date") << "C1" << "2024-01-01" << "amanhã";
        // The text has the shape of a date, but February has no 30th, so checking the shape alone
        // would let it through.
        QTest::newRow("no such day") << "C1" << "2024-02-30" << "2024-03-01";
    }
    void searchRefusals()
    {
        QFETCH(QString, entity);
        QFETCH(QString, start);
        QFETCH(QString, end);
        DebtReceiptController *controller = entity.isEmpty() ? _controller() : _withCustomer();
        controller->setStartDate(start);
        controller->setEndDate(end);
        run(controller->search());
        QCOMPARE(controller->message(), std::optional<QString>("Selecione o cliente e indique datas válidas."));
        // The search is refused before anything is sent; the message alone would not show that.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Query").size(), 0);
    }

    // The tile "VALOR DOS DOCUMENTOS": a document listed in two instalments
    // counts its value once; rows without a value of their own, and the
    // opening balance, count their debt.
    void documentsValueCountsADocumentOnce_data()
    {
        // The value column is compared with documentsValue() and the debt column with totalDebt(),
        // both in cents.
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("debt");
        // Both instalments owe 180,00 and both carry the document's whole value of 360,00. Adding
        // Valor_Total row by row would give 720,00.
        Row first = _debt("7", "180,00", "Valor_Total", "360,00");
        Row second = first;
        second.insert(QStringLiteral("Sequencia"), QStringLiteral("2"));
        QTest::newRow("two instalments") << RowList{first, second} << qint64(36000) << qint64(36000);
        // The second instalment stands apart from the first, with document 12 between them, so a
        // comparison with the previous row only would count document 7 twice. The value is 30 +
        // 360 + 150 = 540,00 and the debt 30 + 180 + 100 + 180 = 490,00.
        QTest::newRow("beside another document and the opening balance")
            << RowList{_opening, first, _debt("12", "100,00", "Valor_Total", "150,00"), second}
            << qint64(3000 + 36000 + 15000) << qint64(3000 + 36000 + 10000);
        // What is owed falls to 180 + 80 = 260,00, while the document's value stays at 360,00.
        Row paidInPart = second;
        paidInPart.insert(QStringLiteral("Valor_Divida"), QStringLiteral("80,00"));
        QTest::newRow("one instalment paid in part") << RowList{first, paidInPart} << qint64(36000) << qint64(26000);
        // Same document number, but no Valor_Total: each row then counts its own debt, 50 + 50 =
        // 100,00, and the second is not dropped as a repeat.
        Row later = _debt("8", "50,00");
        later.insert(QStringLiteral("Sequencia"), QStringLiteral("2"));
        QTest::newRow("instalments without a document value")
            << RowList{_debt("8", "50,00"), later} << qint64(10000) << qint64(10000);
    }

    void documentsValueCountsADocumentOnce()
    {
        QFETCH(RowList, rows);
        QFETCH(qint64, value);
        QFETCH(qint64, debt);
        _backend->setReply("DebtReceipt.Query", _ok(rows));
        DebtReceiptController *controller = _withCustomer();
        controller->setStartDate("2024-01-01");
        controller->setEndDate("2024-03-31");
        run(controller->search());
        // Only the sum treats the instalments as one document; in the grid each keeps its own row.
        QCOMPARE(controller->selection().size(), rows.size());
        QCOMPARE(controller->documentsValue(), value);
        QCOMPARE(controller->totalDebt(), debt);
    }

    // With the start after the end, the search exchanges the two texts as they were typed, time
    // part included, and sends them in the new order. The controller's own dates change too.
    void searchSwapsDatesAndFillsTheGrid()
    {
        DebtReceiptController *controller = _withCustomer();
        QCOMPARE(_backend->requestsFor("Entity.Address.Query").first().elementText("Entidade"), QStringLiteral("C1"));
        QCOMPARE(controller->addressRows().size(), 1);
        controller->setStartDate("2024-03-31");
        controller->setEndDate("2024-01-01T00:00:00");
        run(controller->search());
        QCOMPARE(controller->startDate(), QStringLiteral("2024-01-01T00:00:00"));
        QCOMPARE(controller->endDate(), QStringLiteral("2024-03-31"));
        const auto sent = _backend->requestsFor("DebtReceipt.Query");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("C1"));
        QCOMPARE(sent.first().elementText("Data_Inicio"), QStringLiteral("2024-01-01T00:00:00"));
        QCOMPARE(sent.first().elementText("Data_Fim"), QStringLiteral("2024-03-31"));
        // No address was chosen, and "%" is what the controller holds and sends in that case.
        QCOMPARE(sent.first().elementText("Morada"), QStringLiteral("%"));
        QCOMPARE(sent.first().elementText("Ver"), QStringLiteral("documentos"));
        QCOMPARE(controller->amountTexts(), QStringList({"30,00", "100,00", "-20,50"}));
        // Document 11 has no value of its own, so its debt of -20,50 counts here as well: 30 + 150
        // - 20,50 = 159,50, against a total debt of 109,50.
        QCOMPARE(controller->documentsValue(), qint64(3000 + 15000 - 2050));
        QCOMPARE(controller->totalDebt(), qint64(3000 + 10000 - 2050));
        // Running sums down the grid: 30,00, then 130,00 with document 12, then 109,50 once the
        // negative row is taken in. The last one equals the total debt.
        QCOMPARE(controller->subtotals(), QList<qint64>({3000, 13000, 10950}));
        // The opening balance can be ticked but its amount cannot be typed over, unlike that of an
        // ordinary document.
        QVERIFY(controller->canTick(0));
        QVERIFY(!controller->editsAmount(0));
        QVERIFY(controller->editsAmount(1));
    }

    // A due date alone reads as its day's start, so today is overdue; a
    // system row never is.
    void overdueTile()
    {
        _backend->setReply("DebtReceipt.Query",
                           _ok({_debt("1", "10", "Data_Vencimento", QDate::currentDate().toString(Qt::ISODate)),
                                _debt("2", "20", "Data_Vencimento", QDate::currentDate().addDays(1).toString(Qt::ISODate)),
                                Row{{"Documento", "-1"}, {"Sistema", "1"}, {"Valor_Divida", "5"},
                                    {"Data_Vencimento", "2000-01-01"}}}));
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        // Only the row due today counts, and "10" without decimals reads as 10,00. Tomorrow's 20
        // is not yet due, and the system row's 5 stays out although its date is long past.
        QCOMPARE(controller->overdue(), qint64(1000));
    }

    // Told against noon of 10 March, or its very start: a date alone is its
    // day's start, a date with a time that moment; one check asked many
    // dates answers each as a check of its own would.
    void overdueDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atNoon");
        QTest::addColumn<bool>("atMidnight");
        QTest::newRow("the day before") << "2026-03-09" << true << true;
        // At noon the day's start has passed, so it is overdue. At midnight the due moment equals
        // the present one, and equal is not yet overdue.
        QTest::newRow("the day itself") << "2026-03-10" << true << false;
        QTest::newRow("the day after") << "2026-03-11" << false << false;
        // The spaces around the date are ignored.
        QTest::newRow("a year before, spaced") << " 2025-03-10 " << true << true;
        QTest::newRow("later that day") << "2026-03-10T13:00:00" << false << false;
        QTest::newRow("earlier that day") << "2026-03-10T11:00:00" << true << false;
        QTest::newRow("the day before, late") << "2026-03-09T23:59:59" << true << true;
        // Text that gives no date is never overdue, whether it names an impossible day, is blank
        // or is a word.
        QTest::newRow("no such day") << "2026-02-30" << false << false;
        QTest::newRow("blank") << "" << false << false;
        QTest::newRow("not a date") << "amanhã" << false << false;
    }

    void overdueDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, atNoon);
        QFETCH(bool, atMidnight);
        const QDate day(2026, 3, 10);
        for (const auto &[now, overdue] :
             {std::pair{QDateTime(day, QTime(12, 0)), atNoon}, std::pair{day.startOfDay(), atMidnight}}) {
            QCOMPARE(DebtReceiptController::overdueDate(text, now), overdue);
            // The same check is asked about other dates, and about this very text, before its
            // answer counts. Anything it keeps from one call to the next must not change the
            // result from what the static function gives.
            DebtReceiptController::OverdueCheck check(now);
            for (const QString &other : {QStringLiteral("2026-03-10"), QStringLiteral("2026-03-10T11:00:00"), text})
                check(other);
            QCOMPARE(check(text), overdue);
        }
    }

    // One unreadable amount rejects the whole reply. The good first row is not kept either, so no
    // sum is ever shown over part of the rows.
    void unreadableAmountFailsTheSearch()
    {
        _backend->setReply("DebtReceipt.Query", _ok({_debt("1", "10,00"), _debt("2", "12,3,4")}));
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        QCOMPARE(controller->selection().size(), 0);
        QCOMPARE(controller->message(), std::optional<QString>("O servidor devolveu um valor inválido em Valor_Divida."));
        QVERIFY(!controller->loading());
    }

    // The edge of the money range: the most negative amount, typed or read
    // from a row, and amounts whose sizes sum past the range are refused, and
    // nothing is prepared.
    void edgeOfTheMoneyRange_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("spread");
        QTest::addColumn<QString>("message");
        const QString fromServer = QStringLiteral("O servidor devolveu um valor inválido em Valor_Divida.");
        // In cents this is the lowest value a qint64 holds. Its size is one more than the highest,
        // so taking its absolute value would overflow.
        QTest::newRow("typed to spread") << RowList{_debt("1", "10,00"), _debt("2", "20,00")}
                                         << "-92.233.720.368.547.758,08" << "Indique um valor numérico válido.";
        QTest::newRow("read from a row") << RowList{_debt("1", "10,00"), _debt("2", "-92233720368547758.08")} << ""
                                         << fromServer;
        // The first debt is the highest amount that fits, 9223372036854775807 cents. Each row is
        // valid alone, and one more cent takes their sum past the range.
        QTest::newRow("debts summing past the range")
            << RowList{_debt("1", "92.233.720.368.547.758,07"), _debt("2", "0,01")} << "" << fromServer;
    }
    void edgeOfTheMoneyRange()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, spread);
        QFETCH(QString, message);
        _backend->setReply("DebtReceipt.Query", _ok(rows));
        // The preparation would succeed if it were asked for, so finding no request afterwards
        // shows that process() itself held back.
        _backend->setReply("DebtReceipt.Prepare", _ok({Row{{"Success", "1"}}}));
        _receiptCreated = true;
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        // An empty spread means the search is what has to refuse, and the message is then the one
        // about the server's value.
        if (!spread.isEmpty()) {
            controller->setAmountToSpread(spread);
            controller->allocate();
        }
        QCOMPARE(controller->message(), std::optional<QString>(message));
        QVERIFY(controller->selection().selected().empty());
        run(controller->process());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Prepare").size(), 0);
        QVERIFY(_receipts.isEmpty());
    }

    void staleRepliesAreDropped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("search cleared by a date") << 0;
        QTest::newRow("first customer's addresses") << 1;
        QTest::newRow("first kind of list") << 2;
    }
    void staleRepliesAreDropped()
    {
        QFETCH(int, kind);
        DebtReceiptController *controller = _withCustomer();
        if (kind == 0) {
            // Queued replies are handed out in the order of the requests, so the search about to
            // start gets the late one.
            _backend->enqueue("DebtReceipt.Query", _late({_debt("1", "10")}));
            // The task is kept, not awaited: a QCoro task runs at once up to its first suspension,
            // so the request is already out when the date changes.
            QCoro::Task<> pending = controller->search();
            controller->setEndDate("2024-12-31");
            // Waiting for the old search lets its late reply really arrive; only then do the
            // checks show that it was dropped without rows, message or a lasting loading state.
            run(std::move(pending));
            QCOMPARE(controller->selection().size(), 0);
            QVERIFY(!controller->message());
            QVERIFY(!controller->loading());
        } else if (kind == 1) {
            _backend->enqueue("Entity.Address.Query", _late({Row{{"Codigo_Morada", "A"}, {"Morada1", "Antiga"}}}));
            _backend->enqueue("Entity.Address.Query", _ok({Row{{"Codigo_Morada", "B"}, {"Morada1", "Nova"}}}));
            QCoro::Task<> first = controller->chooseEntity("C1");
            run(controller->chooseEntity("C2"));
            // The newest customer's addresses are in, so loading is over even though the first
            // request is still unanswered.
            QVERIFY(!controller->loadingAddresses());
            run(std::move(first));
            QCOMPARE(controller->addressRows().size(), 1);
            QCOMPARE(controller->addressRows().first().value(u"Codigo_Morada"), QStringLiteral("B"));
            QCOMPARE(controller->entity(), QStringLiteral("C2"));
        } else {
            // Both lists have one row, so their size cannot tell them apart. The late one lacks
            // C1, and had it been applied the chosen customer would have been dropped.
            _backend->enqueue("DebtReceipt.Entity.Query", _late({Row{{"Entidade", "X"}}}));
            _backend->enqueue("DebtReceipt.Entity.Query", _ok({Row{{"Entidade", "C1"}, {"Nome", "Café"}}}));
            QCoro::Task<> first = controller->changeView("duplicatas");
            run(controller->changeView("vendas"));
            run(std::move(first));
            QCOMPARE(controller->listKind(), QStringLiteral("vendas"));
            QCOMPARE(controller->entityRows().size(), 1);
            // The customer is among those of the newest kind: it stays.
            QCOMPARE(controller->entity(), QStringLiteral("C1"));
            QVERIFY(!controller->loading());
        }
    }

    // Whatever depended on the customer goes with it: the chosen address falls back to "%", the
    // address list empties and printing is no longer possible.
    void aKindWithoutTheCustomerDropsIt()
    {
        DebtReceiptController *controller = _withCustomer();
        controller->setAddress("1");
        _backend->setReply("DebtReceipt.Entity.Query", _ok({Row{{"Entidade", "C9"}}}));
        run(controller->changeView("duplicatas"));
        QCOMPARE(controller->entity(), QString());
        QCOMPARE(controller->address(), QStringLiteral("%"));
        QVERIFY(controller->addressRows().isEmpty());
        QVERIFY(!controller->canPrint());
    }

    // Ticking the opening balance reads the documents behind it, and the second tick uses them
    // again. The read ends the day before the search starts, so 2024-01-01 gives 2023-12-31.
    void openingBalanceIsReadOncePerSearch()
    {
        DebtReceiptController *controller = _withCustomer();
        controller->setStartDate("2024-01-01");
        run(controller->search());
        // Forgets the search's own request, so that the count below covers the three selectRow
        // calls alone.
        _backend->clearRequests();
        _backend->setReply("DebtReceipt.Query",
                           _ok({Row{{"Documento", "3"}, {"Data_Documento", "2023-05-01T00:00:00"},
                                    {"Valor_Divida", "10,00"}},
                                Row{{"Documento", "4"}, {"Data_Documento", "2023-06-01"}, {"Valor_Divida", "20,00"}}}));
        run(controller->selectRow(0, true));
        run(controller->selectRow(0, false));
        run(controller->selectRow(0, true));
        const auto sent = _backend->requestsFor("DebtReceipt.Query");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Data_Inicio"), QStringLiteral("1753-01-01"));
        QCOMPARE(sent.first().elementText("Data_Fim"), QStringLiteral("2023-12-31"));
        QCOMPARE(sent.first().elementText("Ver"), QStringLiteral("documentos"));
        QVERIFY(controller->isTicked(0));
        // The two documents, 10,00 and 20,00, add up to the balance of 30,00, and they are what
        // goes to payment in place of the single opening row.
        QCOMPARE(controller->selection().total(), qint64(3000));
        QCOMPARE(controller->selection().paymentRows().size(), 2);
    }

    void openingBalanceDroppedAfterAClear()
    {
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        _backend->enqueue("DebtReceipt.Query", _late({Row{{"Documento", "3"}, {"Data_Documento", "2023-05-01"},
                                                           {"Valor_Divida", "30,00"}}}));
        QCoro::Task<> ticking = controller->selectRow(0, true);
        // Changing the currency clears the grid while the documents are still being read. The
        // reply then has no row left to tick and must pass without a message.
        controller->setCurrency("USD");
        run(std::move(ticking));
        QCOMPARE(controller->selection().size(), 0);
        QVERIFY(!controller->loading());
        QVERIFY(!controller->message());
    }

    void openingBalanceRefusals()
    {
        DebtReceiptController *controller = _withCustomer();
        // The day before this start lies before 1753-01-01, the date the opening balance is read
        // from, so the interval is empty and nothing is asked.
        controller->setStartDate("1753-01-01");
        run(controller->search());
        _backend->clearRequests();
        run(controller->selectRow(0, true));
        QCOMPARE(controller->message(), std::optional<QString>("O intervalo do saldo anterior não é válido."));
        QVERIFY(!controller->isTicked(0));
        QCOMPARE(_backend->requestsFor("DebtReceipt.Query").size(), 0);
    }

    void typedAmounts()
    {
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        run(controller->selectRow(1, true));
        // More than the 100,00 owed: the row is marked and the last good amount of 10000 stays in
        // the selection. While a row is marked, process() refuses with a message of its own.
        controller->setAmountText(1, "150,00");
        QVERIFY(controller->invalidRows().contains(1));
        QCOMPARE(controller->message(),
                 std::optional<QString>("O montante não pode exceder a dívida nem inverter o sinal."));
        QCOMPARE(controller->selection().amount(1), qint64(10000));
        QVERIFY(!controller->canProcess());
        run(controller->process());
        QCOMPARE(controller->message(), std::optional<QString>("Corrija os valores assinalados antes de processar."));
        controller->setAmountText(1, "99,5");
        QVERIFY(controller->invalidRows().isEmpty());
        QVERIFY(!controller->message());
        // Finishing the edit rewrites the text in full form, "99,5" as "99,50"; until then the
        // typed text is left alone.
        controller->finishAmount(1);
        QCOMPARE(controller->amountTexts()[1], QStringLiteral("99,50"));
        QCOMPARE(controller->selection().total(), qint64(9950));

        // A refused spread changes nothing, so row 1 stays ticked.
        controller->setAmountToSpread("0,00");
        controller->allocate();
        QCOMPARE(controller->message(), std::optional<QString>("Indique um valor maior que zero."));
        QVERIFY(controller->isTicked(1));
        // The unreadable text is there to be replaced: allocate() writes the amounts anew and
        // lifts the mark. The whole 50,00 lands on document 12, and the opening balance, though
        // first in the grid, gets none of it.
        controller->setAmountText(2, "x");
        controller->setAmountToSpread("50");
        controller->allocate();
        QVERIFY(controller->invalidRows().isEmpty());
        QCOMPARE(controller->amountTexts(), QStringList({"30,00", "50,00", "-20,50"}));
        QVERIFY(!controller->isTicked(0));
    }

    // The ticked rows go in grid order with their typed amounts; a
    // confirmed preparation opens the receipt, and a created one searches
    // again. (How the rows are written: tst_debt_receipt_service.)
    void processPreparesTheTickedRows()
    {
        // The quote, ampersand, angle bracket and apostrophe in the date check that a field with
        // markup characters reaches the Selections text unharmed.
        _backend->setReply("DebtReceipt.Query",
                           _ok({_debt("12", "100,00"), Row{{"Documento", "11"}, {"Data_Documento", "2024-01-02\"&<'"},
                                                             {"Valor_Divida", "-20,50"}}}));
        _backend->setReply("DebtReceipt.Prepare", _ok({Row{{"Success", "1"}}}));
        _receiptCreated = true;
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        // Typed before the row is ticked, and kept when it is. The rows are then ticked in
        // reverse, to show that the grid's order decides and not the order of ticking.
        controller->setAmountText(0, "40");
        run(controller->selectRow(1, true));
        run(controller->selectRow(0, true));
        // Taken before process(), because the created receipt searches again and that replaces the
        // selection.
        const RowList ticked = controller->selection().paymentRows();
        _backend->clearRequests();
        run(controller->process());
        const auto sent = _backend->requestsFor("DebtReceipt.Prepare");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("C1"));
        QCOMPARE(sent.first().elementText("Ver"), QStringLiteral("documentos"));
        QCOMPARE(ticked.size(), 2);
        QCOMPARE(ticked[0].value(u"Documento"), QStringLiteral("12"));
        // Amounts for the server use a point and two decimals, whatever was typed: "40" goes as
        // 40.00.
        QCOMPARE(ticked[0].value(u"Selected_Amount"), QStringLiteral("40.00"));
        QCOMPARE(ticked[1].value(u"Documento"), QStringLiteral("11"));
        QCOMPARE(ticked[1].value(u"Selected_Amount"), QStringLiteral("-20.50"));
        QCOMPARE(sent.first().elementText("Selections"), DebtReceiptService::selectionsText(ticked));
        QCOMPARE(_receipts.size(), 1);
        // 40,00 less 20,50 leaves a receipt of 19,50.
        QCOMPARE(_receipts.first().amount, qint64(1950));
        QCOMPARE(_receipts.first().entity, QStringLiteral("C1"));
        // A created receipt searches again.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Query").size(), 1);
    }

    // A reply without the confirmation leaves the preparation unknown;
    // nothing reads it back, and no receipt exists before the dialog.
    void unconfirmedPrepareOpensNoDialog()
    {
        _backend->setReply("DebtReceipt.Prepare", _ok({Row{{"Success", "0"}}}));
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        run(controller->selectRow(2, true));
        run(controller->process());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Prepare").size(), 1);
        QVERIFY(_receipts.isEmpty());
        QCOMPARE(controller->message(),
                 std::optional<QString>("O servidor não deu uma resposta clara: a preparação dos documentos pode ter "
                                        "sido feita. Nenhum recibo foi criado; confirme a seleção antes de processar "
                                        "de novo."));
        // The selection survives.
        QVERIFY(controller->isTicked(2));
        QVERIFY(!controller->loading());
    }

    void nothingSelectedSendsNothing()
    {
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        run(controller->selectRow(1, true));
        // The row stays ticked but its amount is zero, which leaves nothing to prepare.
        controller->setAmountText(1, "0");
        run(controller->process());
        QCOMPARE(controller->message(),
                 std::optional<QString>("Selecione pelo menos um documento com valor maior que zero."));
        QCOMPARE(_backend->requestsFor("DebtReceipt.Prepare").size(), 0);
    }

    void classChangeIsConfirmedByTheReply()
    {
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        // The reply carries the class that was asked for, and that alone confirms the change.
        _backend->enqueue("DebtReceipt.Class.Save", _ok({Row{{"Classe", "C"}}}));
        const auto saved = run(controller->saveClass(1, "C"));
        QVERIFY(saved.ok());
        // The result holds an optional text saying why the class was not saved; an empty one means
        // it was.
        QCOMPARE(*saved.value, std::optional<QString>());
        // The row's document went (what is sent: tst_debt_receipt_service).
        QCOMPARE(_backend->requestsFor("DebtReceipt.Class.Save").last().elementText("Documento"), QStringLiteral("12"));
        // The search's rows were not read again.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Query").size(), 1);
    }

    // A reply that carries another class confirms nothing: the rows of the
    // search read again decide, the grid's ticks untouched meanwhile.
    void unconfirmedClassChangeReadsTheRows_data()
    {
        // The reread column replaces the search's rows before the save. Where notSaved has a text,
        // the test ends there, so the message column matters only for the row that counts as
        // saved.
        QTest::addColumn<RowList>("reread");
        QTest::addColumn<std::optional<QString>>("notSaved");
        QTest::addColumn<std::optional<QString>>("message"); // after the search again
        const Row item = _debt("12", "100,00", "Valor_Total", "150,00");
        Row changed = item;
        changed.insert("Classe", "C");
        Row kept = item;
        kept.insert("Classe", "A");
        Row another = item;
        another.insert("Classe", "B");
        using Reread = WriteOutcomes::Reread;
        QTest::newRow("the rows show it") << RowList{_opening, changed} << std::optional<QString>()
                                          << std::optional<QString>(WriteOutcomes::rereadText(Reread::shown));
        QTest::newRow("the rows do not") << RowList{_opening, kept}
                                         << std::optional<QString>(WriteOutcomes::rereadText(Reread::notShown))
                                         << std::optional<QString>();
        // Another user's change meanwhile: neither this one nor as it was.
        QTest::newRow("another class since")
            << RowList{_opening, another} << std::optional<QString>(WriteOutcomes::rereadText(Reread::unclear))
            << std::optional<QString>();
        QTest::newRow("the document is gone") << RowList{_opening}
                                              << std::optional<QString>(WriteOutcomes::rereadText(Reread::unclear))
                                              << std::optional<QString>();
    }
    void unconfirmedClassChangeReadsTheRows()
    {
        QFETCH(RowList, reread);
        QFETCH(std::optional<QString>, notSaved);
        QFETCH(std::optional<QString>, message);
        // The item listed in class A.
        Row listed = _debt("12", "100,00", "Valor_Total", "150,00");
        // Class A is the state before the change. Reading it again means not saved, reading C
        // means saved, and anything else leaves the matter unclear.
        listed.insert("Classe", "A");
        _backend->setReply("DebtReceipt.Query", _ok({_opening, listed, _debt("11", "-20,50")}));
        DebtReceiptController *controller = _withCustomer();
        run(controller->search());
        run(controller->selectRow(1, true));
        // Set only after the search and the tick, so the grid holds the old rows and just the
        // second read sees these.
        _backend->setReply("DebtReceipt.Query", _ok(reread));
        _backend->setReply("DebtReceipt.Class.Save", _ok({Row{{"Classe", "B"}}}));
        const auto saved = run(controller->saveClass(1, "C"));
        // The call is ok even when the class was not saved; that outcome is in the value, not in
        // an error.
        QVERIFY(saved.ok());
        QCOMPARE(*saved.value, notSaved);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Query").size(), 2);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Query").last().elementText("Entidade"), QStringLiteral("C1"));
        QVERIFY(controller->isTicked(1));
        if (*saved.value)
            return;
        // Searches again after a saved change and then leaves the note that the rows showed it;
        // the next search clears that note.
        run(controller->afterClassChange());
        QCOMPARE(controller->message(), message);
        // The note is said once.
        run(controller->search());
        QCOMPARE(controller->message(), std::optional<QString>());
    }
};

// Supplies main() with the application object and its event loop. The moc file is included by hand
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestDebtReceiptController)
#include "tst_debt_receipt_controller.moc"
