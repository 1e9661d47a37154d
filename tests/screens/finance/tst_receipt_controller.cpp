// The receipt dialog's flows against the fake back end: opening, payments
// recorded on the server until nothing remains, and a creation whose receipt
// is the one new document, of those the server lists before and after it,
// that holds what it sent.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/finance/receipt_controller.h"
#include "services/client/brevant_service.h"

#include <QDate>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using TestSupport::run;
using State = ReceiptController::State;

// Needed for the same reason as in any data-driven test: the columns below carry these types
// through Qt's meta-type system.
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// Shared by the tests in which the payments cannot be read back, on opening as well as after an
// add.
const QString _unverified = QStringLiteral("Não foi possível confirmar os pagamentos. Feche e consulte antes de repetir.");

// A payment as the server lists it: every field it was added with.
Row _listed(const FakeBackend::Request &request)
{
    // The description is the server's own. The other fields are echoed from the request, which is
    // what lets a re-read recognise the payment as the one sent.
    Row payment{{"Descricao", "Numerário"}};
    for (const char *name :
         {"Tipo_Pagamento", "Conta", "Banco", "Numero", "Numero_Deposito", "Data_Pagamento", "Valor"})
        payment.insert(QString::fromLatin1(name), request.elementText(QString::fromLatin1(name)));
    return payment;
}

} // namespace

// The fields below play the server's database. The responders set in init() read them on each
// request, so a test changes what the server "holds" by changing a field, also from inside another
// responder. That is how a creation can take effect although its answer gets lost.
class TestReceiptController : public BackendTest {
    Q_OBJECT

    RowList _payments; // what the server holds
    // The list carries little more than number and total. Whether a receipt is the one just sent
    // can be told only from its whole record in _records.
    RowList _documents; // the receipt documents it lists
    // A number missing here is listed but cannot be read, which some tests bring about on purpose.
    QHash<QString, Row> _records; // and reads whole, by number
    QList<Row> _printed;

    // A receipt the server made for customer C1 in series 2024 today.
    void _made(const QString &number, const QString &total, const QString &reference = QString())
    {
        // Enters the receipt in both places, as a server would: the list for finding new numbers,
        // the record for comparing the fields. The total is kept as text, so a test can choose its
        // sign and its form.
        _documents += Row{{"Documento", number}, {"Valor_Total", total}, {"Sistema", "0"}};
        _records.insert(number, Row{{"Documento", number},
                                    {"Entidade", "C1"},
                                    {"Moeda", "EUR"},
                                    {"Tipo_Documento", "RC"},
                                    {"Serie", "2024"},
                                    {"Referencia_Externa", reference},
                                    {"Observacoes", ""},
                                    {"Data_Documento", QDate::currentDate().toString("yyyy-MM-dd")},
                                    {"Valor_Total", total}});
    }

    // The amount is in cents: 10000 is the 100,00 that the dialog shows. Returns once the opening
    // reads are over, whether they succeeded or not, so tests of a failed opening use it too.
    ReceiptController *_controller(qint64 amount = 10000)
    {
        auto *controller = new ReceiptController(
            DebtReceiptService(_service, BrevantSession{.sessao = "S-1", .empresa = "1"}), "C1", "EUR", "documentos",
            amount,
            [this](Row row) {
                _printed.append(row);
                // The inner lambda is a coroutine without captures. The lambda object is gone as
                // soon as this returns, so captured values would be left dangling if the task were
                // still running.
                return []() -> QCoro::Task<> { co_return; }();
            },
            this);
        if (!QTest::qWaitFor([controller] { return !controller->busy(); }, TestSupport::waitLimitMs))
            qFatal("the dialog did not open");
        return controller;
    }

    // Creation rows: one confirmation row and the documents.
    FakeBackend::Reply _created() const
    {
        // Built anew for each request, so a query before the creation and one after it give
        // different lists. The dialog finds the new receipt by comparing the two.
        return _ok(RowList{Row{{"Confirmed", "1"}, {"Documento", "0"}}} + _documents);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        _payments.clear();
        // Document 700 is there from the start and has no whole record. It must never be taken for
        // the receipt just created.
        _documents = {Row{{"Documento", "700"}, {"Valor_Total", "55,00"}}};
        _records.clear();
        _printed.clear();
        // The series of type RE comes before that of RC. A dialog that took the first series
        // without looking at the type would open with 2023 instead of 2024.
        _backend->setReply("DebtReceipt.Lookup",
                           _ok({Row{{"Kind", "Type"}, {"Codigo", "RC"}, {"Descricao", "Recibo"}},
                                Row{{"Kind", "Type"}, {"Codigo", "RE"}, {"Descricao", "Recibo especial"}},
                                Row{{"Kind", "Series"}, {"Codigo", "2023"}, {"Tipo_Documento", "RE"}},
                                Row{{"Kind", "Series"}, {"Codigo", "2024"}, {"Tipo_Documento", "RC"}},
                                Row{{"Kind", "Payment"}, {"Codigo", "NU"}, {"Descricao", "Numerário"}},
                                Row{{"Kind", "Account"}, {"Codigo", "CX"}}}));
        // A responder and not a fixed reply, because _payments changes while the test runs.
        _backend->setResponder("DebtReceipt.Payment.Query", [this](const FakeBackend::Request &) { return _ok(_payments); });
        _backend->setResponder("DebtReceipt.Payment.Add", [this](const FakeBackend::Request &request) {
            // Recorded before answering, so the next payments query already includes it.
            _payments.append(_listed(request));
            return _ok({Row{{"Success", "1"}}});
        });
        _backend->setResponder("DebtReceipt.Created.Query", [this](const FakeBackend::Request &) { return _created(); });
        _backend->setResponder("Document.Read", [this](const FakeBackend::Request &request) {
            const QString number = request.elementText("Query");
            // An unknown number gives an empty list rather than a fault, so the dialog has to cope
            // with a successful read that holds nothing.
            return _ok(_records.contains(number) ? RowList{_records.value(number)} : RowList{});
        });
    }

    void cleanup()
    {
        // The dialogs' requests go with them, before the client and server.
        qDeleteAll(findChildren<ReceiptController *>());
        stopBackend();
    }

    void opensWithDefaultsAndTheServersPayments()
    {
        _payments = {Row{{"Valor", "25.00"}}};
        ReceiptController *controller = _controller();
        QCOMPARE(controller->state(), State::ready);
        QCOMPARE(controller->documentType(), QStringLiteral("RC"));
        QCOMPARE(controller->series(), QStringLiteral("2024"));
        // The value offered on opening is the whole amount of 100,00, while the remaining amount
        // already takes off the 25,00 that the server holds: 10000 - 2500 = 7500.
        QCOMPARE(controller->input("Valor"), QStringLiteral("100,00"));
        QCOMPARE(controller->input("Data_Pagamento"), QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(controller->remaining(), std::optional<qint64>(7500));
        // Series 2024 belongs to RC, so the change of type must clear it. RE leaves 2023 as the
        // one choice, but it is not chosen for the user.
        controller->setDocumentType("RE");
        QCOMPARE(controller->series(), QString());
        QCOMPARE(controller->choices("Series").size(), 1);
        QCOMPARE(controller->choices("Series").first().value(u"Codigo"), QStringLiteral("2023"));
    }

    void twoPaymentsThenACreationThatNeverAnswers()
    {
        ReceiptController *controller = _controller();
        controller->setPaymentType("NU");
        // Read as 1234,50, with the dot for thousands and the comma for decimals. It is well
        // formed but above the 100,00 remaining, so the dialog refuses it and sends nothing.
        controller->setInput("Valor", "1.234,5");
        run(controller->addPayment());
        QCOMPARE(controller->error(),
                 std::optional<QString>("Indique a forma de pagamento e um valor positivo não superior ao restante."));
        QCOMPARE(controller->state(), State::ready);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").size(), 0);
        controller->setInput("Valor", "45");
        run(controller->addPayment());
        QVERIFY(!controller->error());
        // After a payment that went through, the field offers what is left: 100,00 - 45,00 =
        // 55,00. The next add uses it without more typing.
        QCOMPARE(controller->input("Valor"), QStringLiteral("55,00"));
        run(controller->addPayment());
        const auto added = _backend->requestsFor("DebtReceipt.Payment.Add");
        QCOMPARE(added.size(), 2);
        QCOMPARE(added[0].elementText("Valor"), QStringLiteral("45.00"));
        // Each add tells the server how much the dialog believes is paid already: nothing for the
        // first, 45.00 for the second. Amounts are typed and shown with a comma but sent with a
        // dot.
        QCOMPARE(added[0].elementText("Pago_Esperado"), QStringLiteral("0.00"));
        QCOMPARE(added[1].elementText("Valor"), QStringLiteral("55.00"));
        QCOMPARE(added[1].elementText("Pago_Esperado"), QStringLiteral("45.00"));
        // No account was chosen, and the element reads back as empty.
        QCOMPARE(added[1].elementText("Conta"), QString());
        QCOMPARE(controller->remaining(), std::optional<qint64>(0));
        // With nothing left to pay the dialog changes over: issuing is offered and adding is
        // closed.
        QVERIFY(controller->showsIssue());
        QVERIFY(!controller->canAdd());

        // The server creates the receipt but its answer never comes; the
        // limit is cut short only now, so the earlier requests are not hurried.
        _service->setTimeLimits({.standard = std::chrono::milliseconds(5000)});
        // The receipt is recorded with a negative total and must still match the 100,00 paid.
        // After that the request waits until the time limit of five seconds ends it.
        _backend->setResponder("DebtReceipt.Create", [this](const FakeBackend::Request &) {
            _made("701", "-100,00", "REF<1>");
            return FakeBackend::never();
        });
        // The angle brackets check that the reference survives being written into the XML request
        // and read back, since the new receipt is recognised by it.
        controller->setInput("Referencia_Externa", "REF<1>");
        QSignalSpy created(controller, &ReceiptController::receiptCreated);
        run(controller->issue());
        QCOMPARE(controller->state(), State::created);
        // The state is created although there is an error text: the user is told that the answer
        // was lost and that the re-read found the receipt.
        QCOMPARE(controller->error(), std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::shown)));
        QCOMPARE(created.size(), 1);
        const auto create = _backend->requestsFor("DebtReceipt.Create");
        QCOMPARE(create.size(), 1);
        QCOMPARE(create.first().elementText("Tipo_Documento"), QStringLiteral("RC"));
        QCOMPARE(create.first().elementText("Serie"), QStringLiteral("2024"));
        QCOMPARE(create.first().elementText("Referencia_Externa"), QStringLiteral("REF<1>"));
        // One query before the creation and one after it. The difference between the two is
        // document 701.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Created.Query").size(), 2);
        // The list gives the total alone: the new receipt was read whole.
        QCOMPARE(_backend->requestsFor("Document.Read").size(), 1);
        // Document 700 was in the list before the creation, so it is not read.
        QCOMPARE(_backend->requestsFor("Document.Read").first().elementText("Query"), QStringLiteral("701"));
        run(controller->printCreated());
        QCOMPARE(_printed.size(), 1);
        // The number to print was found through the re-read, as the creation itself never gave
        // one.
        QCOMPARE(_printed[0].value(u"Documento"), QStringLiteral("701"));
    }

    // A creation whose answer is lost counts only the one new receipt that
    // holds everything it sent and the amount: another user's receipt of the
    // same amount never passes for it. No new receipt at all lets the user
    // issue again; anything else keeps what was typed and issues nothing
    // more from the dialog, as a creation that may have been made.
    void anUnknownCreationCountsOnlyThisReceipt_data()
    {
        QTest::addColumn<QStringList>("made"); // number, total and reference of each receipt made
        QTest::addColumn<bool>("readable");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        using Reread = WriteOutcomes::Reread;
        // One new receipt with both the amount and the reference that were sent: the only row that
        // counts as created.
        QTest::newRow("this receipt") << QStringList{"701", "100,00", "ENC-7"} << true << Reread::shown;
        QTest::newRow("none") << QStringList{} << true << Reread::notShown;
        // The amount agrees and the reference does not. By the amount alone this receipt would be
        // taken for the user's own.
        QTest::newRow("another user's of the same amount")
            << QStringList{"701", "100,00", "ENC-8"} << true << Reread::unclear;
        // The user's receipt is there, but with a second new one beside it the result stays
        // unclear.
        QTest::newRow("this one beside another user's")
            << QStringList{"701", "100,00", "ENC-7", "702", "100,00", "ENC-8"} << true << Reread::unclear;
        // Both carry the right reference and 60,00 + 40,00 makes 100,00, but neither holds the
        // amount by itself. A comparison of sums alone would accept them.
        QTest::newRow("two that add up to the amount")
            << QStringList{"701", "-60,00", "ENC-7", "702", "-40,00", "ENC-7"} << true << Reread::unclear;
        // The list shows the new number with the right total, but its record cannot be read, so
        // the other fields stay unchecked.
        QTest::newRow("one that cannot be read") << QStringList{"701", "100,00", "ENC-7"} << false << Reread::unclear;
    }
    void anUnknownCreationCountsOnlyThisReceipt()
    {
        QFETCH(QStringList, made);
        QFETCH(bool, readable);
        QFETCH(WriteOutcomes::Reread, found);
        // Already paid in full, so the dialog opens ready to issue and the test can skip the
        // payments.
        _payments = {Row{{"Valor", "100"}}};
        ReceiptController *controller = _controller();
        _backend->setResponder("DebtReceipt.Create", [this, made, readable](const FakeBackend::Request &) {
            // Takes three texts at a time, and the bound stops before an incomplete group. The
            // empty list of "none" makes no receipt.
            for (qsizetype i = 0; i + 2 < made.size(); i += 3)
                _made(made[i], made[i + 1], made[i + 2]);
            // Clearing after the loop leaves the receipts in the list but makes each Document.Read
            // come back empty.
            if (!readable)
                _records.clear();
            // The connection drops after the receipts were made, so the dialog cannot tell this
            // from a creation that never happened.
            return FakeBackend::drop();
        });
        controller->setInput("Referencia_Externa", "ENC-7");
        QSignalSpy created(controller, &ReceiptController::receiptCreated);
        run(controller->issue());
        QCOMPARE(controller->error(), std::optional<QString>(WriteOutcomes::rereadText(found)));
        const bool done = found == WriteOutcomes::Reread::shown;
        QCOMPARE(created.size(), done ? 1 : 0);
        const bool none = found == WriteOutcomes::Reread::notShown;
        // Shown leads to created. Not shown goes back to ready, as nothing was made. Unclear
        // becomes unconfirmed, since a repeat could make a second receipt.
        QCOMPARE(controller->state(), done ? State::created : none ? State::ready : State::unconfirmed);
        QCOMPARE(controller->input("Referencia_Externa"), QStringLiteral("ENC-7"));
        // Asked for in all the cases: without a receipt that was found, printing must do nothing.
        run(controller->printCreated());
        QCOMPARE(_printed.size(), done ? 1 : 0);
        if (done)
            return;
        if (!none) {
            QVERIFY(!controller->canIssue());
            return;
        }
        // The user's repeat, once checked, goes.
        QVERIFY(controller->canIssue());
        // The first responder would drop the connection again, so it is replaced by one that
        // creates the receipt and says so.
        _backend->setResponder("DebtReceipt.Create", [this](const FakeBackend::Request &) {
            _made("709", "100,00", "ENC-7");
            return _ok({Row{{"Success", "1"}}});
        });
        run(controller->issue());
        QCOMPARE(controller->state(), State::created);
        // The count includes the lost attempt. The second request shows that the repeat really
        // went out.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Create").size(), 2);
    }

    // A refusal wrote nothing: its reason, no search for a receipt, and the
    // receipt may be issued again.
    void aRefusedCreationMayBeIssuedAgain()
    {
        _payments = {Row{{"Valor", "100"}}};
        ReceiptController *controller = _controller();
        // A refusal comes as a normal reply with the error in its row, not as a failed request. It
        // is a clear answer, and this sets it apart from the lost ones above.
        _backend->setReply("DebtReceipt.Create", _ok({Row{{"Erro", "1"}, {"Erro_Texto", "Série fechada"}}}));
        run(controller->issue());
        QCOMPARE(controller->error(), std::optional<QString>("Série fechada"));
        QCOMPARE(controller->state(), State::ready);
        QVERIFY(controller->canIssue());
        // This is the query made before the creation. After a refusal there is nothing to look
        // for, so the second one is left out.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Created.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Document.Read").size(), 0);
    }

    // A creation the server confirmed is not offered again, also when the
    // receipts listed after it do not show which is this one.
    void confirmedCreationNotFoundStaysUnconfirmed_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("reference");
        // One cent off is enough: the total must agree exactly.
        QTest::newRow("another total") << "99,99" << "";
        // The dialog sends no reference here, so a receipt that has one is not the one it asked
        // for.
        QTest::newRow("another reference") << "100,00" << "ENC-8";
    }
    void confirmedCreationNotFoundStaysUnconfirmed()
    {
        QFETCH(QString, total);
        QFETCH(QString, reference);
        _payments = {Row{{"Valor", "100"}}};
        ReceiptController *controller = _controller();
        _backend->setResponder("DebtReceipt.Create", [this, total, reference](const FakeBackend::Request &) {
            _made("701", total, reference);
            // The server says that it worked, yet the only new receipt does not fit. The dialog
            // can neither name a receipt nor offer the creation again.
            return _ok({Row{{"Success", "1"}}});
        });
        run(controller->issue());
        QCOMPARE(controller->state(), State::unconfirmed);
        // Only the beginning is compared. The text has two parts with a line break between them,
        // and the second goes on after what is checked here.
        QVERIFY(controller->error()->startsWith(
            "Não foi possível confirmar a criação. Não repita sem consultar os documentos.\nNão repita o recebimento"));
        QVERIFY(!controller->canAdd());
        QVERIFY(!controller->canIssue());
        // Called directly, past the closed buttons, to show that the controller itself refuses.
        // The single creation request counted below is the first one.
        run(controller->issue());
        run(controller->addPayment());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Create").size(), 1);
    }

    void anUnconfirmedQueryBeforeSendsNoCreation()
    {
        _payments = {Row{{"Valor", "100"}}};
        ReceiptController *controller = _controller();
        // This list lacks the confirmation row that _created() puts first, so it does not count as
        // a list to compare with. Without a list from before, a new receipt could not be told from
        // an old one.
        _backend->setResponder("DebtReceipt.Created.Query", [](const FakeBackend::Request &) {
            return _ok({Row{{"Documento", "5"}}});
        });
        run(controller->issue());
        QCOMPARE(controller->state(), State::ready);
        QVERIFY(controller->error()->startsWith("Não foi possível consultar a confirmação do recibo.\n"));
        QCOMPARE(_backend->requestsFor("DebtReceipt.Create").size(), 0);
        // Nothing was sent, so the user may simply try again.
        QVERIFY(controller->canIssue());
    }

    // A payment whose answer is lost keeps the value typed unless the
    // payments read again show it added as sent: pressing again pays what
    // was typed, never the whole remainder.
    void anUnknownAddKeepsWhatWasTyped_data()
    {
        // Either "as sent", empty for a payment that was never recorded, or the name of the field
        // in which the recorded payment differs.
        QTest::addColumn<QString>("listed"); // how the server lists what it added
        QTest::addColumn<WriteOutcomes::Reread>("found");
        QTest::addColumn<QString>("value");
        using Reread = WriteOutcomes::Reread;
        // Of 100,00 the 20,00 are now paid, so the field moves on to 80,00. In the other rows the
        // typed "20" stays as it was typed.
        QTest::newRow("as sent") << "as sent" << Reread::shown << "80,00";
        QTest::newRow("nothing") << "" << Reread::notShown << "20";
        QTest::newRow("on another account") << "Conta" << Reread::unclear << "20";
        QTest::newRow("without its date") << "Data_Pagamento" << Reread::unclear << "20";
    }
    void anUnknownAddKeepsWhatWasTyped()
    {
        QFETCH(QString, listed);
        QFETCH(WriteOutcomes::Reread, found);
        QFETCH(QString, value);
        ReceiptController *controller = _controller();
        _backend->setResponder("DebtReceipt.Payment.Add", [this, listed](const FakeBackend::Request &request) {
            // Starts from a faithful copy of the request and then spoils one field. "Conta" gets
            // another account, while another field name takes that field out.
            Row payment = _listed(request);
            if (listed == u"Conta")
                payment.insert("Conta", "BCP");
            else if (listed != u"as sent")
                payment.remove(listed);
            // With an empty name nothing is recorded, which is the case of a payment that never
            // reached the server's books.
            if (!listed.isEmpty())
                _payments.append(payment);
            return FakeBackend::drop();
        });
        controller->setPaymentType("NU");
        // An account has to be chosen, so that "BCP" in the list is a real difference from the
        // "CX" that was sent.
        controller->setAccount("CX");
        controller->setInput("Valor", "20");
        run(controller->addPayment());
        QCOMPARE(controller->error(), std::optional<QString>(WriteOutcomes::rereadText(found)));
        QCOMPARE(controller->input("Valor"), value);
        QCOMPARE(controller->state(), State::ready);
        if (found == WriteOutcomes::Reread::shown)
            return;
        _backend->setResponder("DebtReceipt.Payment.Add", [this](const FakeBackend::Request &request) {
            _payments.append(_listed(request));
            return _ok({Row{{"Success", "1"}}});
        });
        run(controller->addPayment());
        // The repeat sends the 20.00 still in the field. Had the lost attempt reset it to the
        // remainder, one more press would pay far more than the user meant.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").last().elementText("Valor"), QStringLiteral("20.00"));
    }

    void unreadablePaymentLeavesThePaymentsUnverified_data()
    {
        QTest::addColumn<bool>("onOpening");
        QTest::newRow("on opening") << true;
        QTest::newRow("after adding") << false;
    }
    void unreadablePaymentLeavesThePaymentsUnverified()
    {
        QFETCH(bool, onOpening);
        // The first payment reads well and the second is a word. One unreadable value is enough:
        // the paid sum would be too low without it.
        if (onOpening)
            _payments = {Row{{"Valor", "50"}}, Row{{"Valor", "cinquenta"}}};
        ReceiptController *controller = _controller();
        if (!onOpening) {
            controller->setPaymentType("NU");
            controller->setInput("Valor", "50");
            _backend->setResponder("DebtReceipt.Payment.Add", [this](const FakeBackend::Request &) {
                // The second character is the letter O, not a zero, so the value does not read as
                // a number. The add itself is confirmed, and only the reading after it goes wrong.
                _payments.append(Row{{"Valor", "5O,00"}});
                return _ok({Row{{"Success", "1"}}});
            });
            run(controller->addPayment());
        }
        QCOMPARE(controller->state(), State::paymentsUnverified);
        QCOMPARE(controller->error(), std::optional<QString>(_unverified));
        // The remaining amount is empty, not zero. A zero would mean fully paid and would open the
        // way to issuing.
        QCOMPARE(controller->remaining(), std::optional<qint64>());
        QVERIFY(!controller->loaded());
        QVERIFY(!controller->canAdd());
        QVERIFY(!controller->showsIssue());
        run(controller->issue());
        // Issuing stops before its first step, the query of the existing receipts.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Created.Query").size(), 0);
    }

    // Payments whose sum leaves the money range leave the remaining amount
    // as unknown as an unreadable one: nothing more is sent.
    void paymentsPastTheRangeLeaveThePaymentsUnverified_data()
    {
        QTest::addColumn<RowList>("payments");
        // In cents the first value is 9223372036854775807, the largest qint64. One cent more no
        // longer fits, although each payment reads well by itself.
        QTest::newRow("sum past the range") << RowList{Row{{"Valor", "92233720368547758.07"}}, Row{{"Valor", "0,01"}}};
        // A single payment that fits. It is the subtraction that overflows: 10000 minus this
        // negative amount lies above the largest qint64.
        QTest::newRow("remaining past the range") << RowList{Row{{"Valor", "-92233720368547758.07"}}};
        // This is the smallest qint64 in cents, one further from zero than the largest value. It
        // has no positive counterpart, so code that changes its sign would overflow.
        QTest::newRow("the most negative amount") << RowList{Row{{"Valor", "-92.233.720.368.547.758,08"}}};
    }
    void paymentsPastTheRangeLeaveThePaymentsUnverified()
    {
        QFETCH(RowList, payments);
        _payments = payments;
        ReceiptController *controller = _controller();
        QCOMPARE(controller->state(), State::paymentsUnverified);
        QCOMPARE(controller->remaining(), std::optional<qint64>());
        // The input is a good one, so nothing but the unverified state can hold the payment back.
        controller->setPaymentType("NU");
        controller->setInput("Valor", "1");
        run(controller->addPayment());
        run(controller->issue());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").size(), 0);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Create").size(), 0);
    }

    // New documents whose sum leaves the range are no match for the amount.
    void newDocumentsPastTheRangeStayUnconfirmed()
    {
        _payments = {Row{{"Valor", "100"}}};
        ReceiptController *controller = _controller();
        _backend->setResponder("DebtReceipt.Create", [this](const FakeBackend::Request &) {
            // The two totals add up to one cent past the range. A sum that wrapped round, or an
            // exception left alone, must not end in a match. Neither document gets a whole record.
            _documents += Row{{"Documento", "701"}, {"Valor_Total", "92233720368547758.07"}};
            _documents += Row{{"Documento", "702"}, {"Valor_Total", "0,01"}};
            return _ok({Row{{"Success", "1"}}});
        });
        run(controller->issue());
        QCOMPARE(controller->state(), State::unconfirmed);
        QVERIFY(!controller->canIssue());
    }

    void aPaymentNotConfirmedIsReadAgain()
    {
        ReceiptController *controller = _controller();
        controller->setPaymentType("NU");
        controller->setInput("Valor", "30");
        _backend->setResponder("DebtReceipt.Payment.Add", [this](const FakeBackend::Request &request) {
            _payments.append(_listed(request));
            // The payment is recorded, but the answer does not confirm it. The dialog must look at
            // the server's list instead of taking this for a refusal.
            return _ok({Row{{"Success", "0"}}});
        });
        run(controller->addPayment());
        // Not confirmed: the payments read again show it added.
        QCOMPARE(controller->error(), std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::shown)));
        QCOMPARE(controller->state(), State::ready);
        // The re-read found the 30,00, so 70,00 is left, and the next value offered follows it.
        QCOMPARE(controller->remaining(), std::optional<qint64>(7000));
        QCOMPARE(controller->input("Valor"), QStringLiteral("70,00"));
        // And when even the reading fails, nothing more can be done.
        _backend->setResponder("DebtReceipt.Payment.Query", [](const FakeBackend::Request &) {
            // The add responder still answers with "Success" 0, so the next payment depends on the
            // re-read as well, and that fails now.
            return FakeBackend::status(500, FakeBackend::fault("Erro"));
        });
        run(controller->addPayment());
        QCOMPARE(controller->state(), State::paymentsUnverified);
        QCOMPARE(controller->error(), std::optional<QString>(_unverified));
    }

    // A payment confirmed, then the reading of the payments fails: it is read
    // once more before the payments count as unverified. When that answers,
    // the grid and the amount left follow it under the failure's text.
    void aFailedReadAfterAPaymentIsReadOnceMore_data()
    {
        QTest::addColumn<int>("failedReads");
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<QString>("error");
        // The read works in the end, but the error keeps the text of the first failure.
        QTest::newRow("the second read answers") << 1 << true << "Leitura indisponível";
        QTest::newRow("both reads fail") << 2 << false << _unverified;
    }
    void aFailedReadAfterAPaymentIsReadOnceMore()
    {
        QFETCH(int, failedReads);
        QFETCH(bool, readBack);
        QFETCH(QString, error);
        ReceiptController *controller = _controller();
        // The count is shared through a pointer because a lambda's copied captures are constant,
        // and because copies of the responder must all count down the same number.
        auto failing = std::make_shared<int>(failedReads);
        _backend->setResponder("DebtReceipt.Payment.Query", [this, failing](const FakeBackend::Request &) {
            // Lowered after the comparison: starting from 1, the first read fails and the second
            // answers; starting from 2, both fail. The responder is set after the opening, so the
            // opening read uses none of them.
            if ((*failing)-- > 0)
                return _ok({Row{{"Erro", "1"}, {"Erro_Texto", "Leitura indisponível"}}});
            return _ok(_payments);
        });
        // Forgets the requests of the opening, so that the two payment queries counted below are
        // the ones after the add.
        _backend->clearRequests();
        controller->setPaymentType("NU");
        controller->setInput("Valor", "30");
        run(controller->addPayment());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").size(), 1);
        // Exactly two reads in both rows: one repeat, and no third attempt when that fails too.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Query").size(), 2);
        QCOMPARE(controller->state(), readBack ? State::ready : State::paymentsUnverified);
        QCOMPARE(controller->error(), std::optional<QString>(error));
        QCOMPARE(controller->loaded(), readBack);
        QVERIFY(!controller->busy());
        if (readBack) {
            QCOMPARE(controller->paymentRows().size(), 1);
            QCOMPARE(controller->input("Valor"), QStringLiteral("70,00"));
            QVERIFY(controller->canAdd());
        }
    }

    // Any failed attempt reads the payments again: the grid shows what the
    // server holds by then (another payment recorded meanwhile here), under
    // the failure's own text, and "Valor" keeps what was typed.
    void aRefusedPaymentReadsThePaymentsAgain_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("serverRefuses");
        QTest::addColumn<QString>("error");
        const QString invalid =
            QStringLiteral("Indique a forma de pagamento e um valor positivo não superior ao restante.");
        // The first two rows are refused by the dialog itself, one for the missing type and one
        // because 150 is above the amount. Both give the same text.
        QTest::newRow("no payment type") << "" << "10" << false << invalid;
        QTest::newRow("above the remaining amount") << "NU" << "150" << false << invalid;
        QTest::newRow("refused by the server") << "NU" << "10" << true << "Conta fechada";
    }
    void aRefusedPaymentReadsThePaymentsAgain()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(bool, serverRefuses);
        QFETCH(QString, error);
        ReceiptController *controller = _controller();
        _backend->setResponder("DebtReceipt.Payment.Add", [](const FakeBackend::Request &) {
            return _ok({Row{{"Erro", "1"}, {"Erro_Texto", "Conta fechada"}}});
        });
        // Recorded after the opening, so the dialog learns of these 40,00 only by reading the
        // payments again.
        _payments = {Row{{"Valor", "40,00"}}};
        _backend->clearRequests();
        controller->setPaymentType(type);
        controller->setInput("Valor", value);
        run(controller->addPayment());
        // A refusal by the dialog sends no add, but the payments are read once all the same, as
        // the next check shows.
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").size(), serverRefuses ? 1 : 0);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Query").size(), 1);
        QCOMPARE(controller->paymentRows().size(), 1);
        // 10000 - 4000 = 6000. The refused payment is not part of it.
        QCOMPARE(controller->remaining(), std::optional<qint64>(6000));
        // What was typed stays, to be corrected.
        QCOMPARE(controller->input("Valor"), value);
        // The re-read succeeds, but it must not wipe out the reason for the refusal.
        QCOMPARE(controller->error(), std::optional<QString>(error));
        QCOMPARE(controller->state(), State::ready);
        QVERIFY(controller->loaded());
        QVERIFY(!controller->busy());
    }

    void aFailedOpeningOffersOnlyCancel()
    {
        _backend->setReply("DebtReceipt.Lookup", FakeBackend::status(500, FakeBackend::fault("Sem ligação")));
        ReceiptController *controller = _controller();
        // A state of its own, apart from paymentsUnverified: here the dialog never got its lists,
        // so there is nothing to choose from and closing it is what remains.
        QCOMPARE(controller->state(), State::loadFailed);
        QVERIFY(controller->error());
        QVERIFY(!controller->canAdd());
        QVERIFY(!controller->showsIssue());
        QVERIFY(controller->canCancel());
    }
};

// This main creates no GUI application, so the test runs without a display. The controller and its
// signals need just the event loop.
QTEST_GUILESS_MAIN(TestReceiptController)
#include "tst_receipt_controller.moc"
