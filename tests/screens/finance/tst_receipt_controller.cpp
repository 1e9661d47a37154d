// The receipt dialog's flows against the fake back end: opening, payments
// recorded on the server until nothing remains, and a creation proved only
// by the receipt documents the server lists before and after it.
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

Q_DECLARE_METATYPE(RowList)

namespace {

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

const QString _unverified = QStringLiteral("Não foi possível confirmar os pagamentos. Feche e consulte antes de repetir.");

} // namespace

class TestReceiptController : public BackendTest {
    Q_OBJECT

    RowList _payments; // what the server holds
    RowList _documents; // the receipt documents it lists
    QList<Row> _printed;

    ReceiptController *_controller(qint64 amount = 10000)
    {
        auto *controller = new ReceiptController(
            DebtReceiptService(_service, BrevantSession{.sessao = "S-1", .empresa = "1"}), "C1", "EUR", "documentos",
            amount,
            [this](Row row) {
                _printed.append(row);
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
        return _ok(RowList{Row{{"Confirmed", "1"}, {"Documento", "0"}}} + _documents);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        _payments.clear();
        _documents = {Row{{"Documento", "700"}, {"Valor_Total", "55,00"}}};
        _printed.clear();
        _backend->setReply("DebtReceipt.Lookup",
                           _ok({Row{{"Kind", "Type"}, {"Codigo", "RC"}, {"Descricao", "Recibo"}},
                                Row{{"Kind", "Type"}, {"Codigo", "RE"}, {"Descricao", "Recibo especial"}},
                                Row{{"Kind", "Series"}, {"Codigo", "2023"}, {"Tipo_Documento", "RE"}},
                                Row{{"Kind", "Series"}, {"Codigo", "2024"}, {"Tipo_Documento", "RC"}},
                                Row{{"Kind", "Payment"}, {"Codigo", "NU"}, {"Descricao", "Numerário"}},
                                Row{{"Kind", "Account"}, {"Codigo", "CX"}}}));
        _backend->setResponder("DebtReceipt.Payment.Query", [this](const FakeBackend::Request &) { return _ok(_payments); });
        _backend->setResponder("DebtReceipt.Payment.Add", [this](const FakeBackend::Request &request) {
            _payments.append(Row{{"Valor", request.elementText("Valor")}, {"Descricao", "Numerário"}});
            return _ok({Row{{"Success", "1"}}});
        });
        _backend->setResponder("DebtReceipt.Created.Query", [this](const FakeBackend::Request &) { return _created(); });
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
        QCOMPARE(controller->input("Valor"), QStringLiteral("100,00"));
        QCOMPARE(controller->input("Data_Pagamento"), QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(controller->remaining(), std::optional<qint64>(7500));
        controller->setDocumentType("RE");
        QCOMPARE(controller->series(), QString());
        QCOMPARE(controller->choices("Series").size(), 1);
        QCOMPARE(controller->choices("Series").first().value(u"Codigo"), QStringLiteral("2023"));
    }

    void twoPaymentsThenACreationThatNeverAnswers()
    {
        ReceiptController *controller = _controller();
        controller->setPaymentType("NU");
        controller->setInput("Valor", "1.234,5");
        run(controller->addPayment());
        QCOMPARE(controller->error(),
                 std::optional<QString>("Indique a forma de pagamento e um valor positivo não superior ao restante."));
        QCOMPARE(controller->state(), State::ready);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").size(), 0);
        controller->setInput("Valor", "45");
        run(controller->addPayment());
        QVERIFY(!controller->error());
        QCOMPARE(controller->input("Valor"), QStringLiteral("55,00"));
        run(controller->addPayment());
        const auto added = _backend->requestsFor("DebtReceipt.Payment.Add");
        QCOMPARE(added.size(), 2);
        QCOMPARE(added[0].elementText("Valor"), QStringLiteral("45.00"));
        QCOMPARE(added[0].elementText("Pago_Esperado"), QStringLiteral("0.00"));
        QCOMPARE(added[1].elementText("Valor"), QStringLiteral("55.00"));
        QCOMPARE(added[1].elementText("Pago_Esperado"), QStringLiteral("45.00"));
        QCOMPARE(added[1].elementText("Conta"), QString());
        QCOMPARE(controller->remaining(), std::optional<qint64>(0));
        QVERIFY(controller->showsIssue());
        QVERIFY(!controller->canAdd());

        // The server creates the receipt but its answer never comes; the
        // limit is cut short only now, so the earlier requests are not hurried.
        _service->setTimeLimits({.standard = std::chrono::milliseconds(5000)});
        _backend->setResponder("DebtReceipt.Create", [this](const FakeBackend::Request &) {
            _documents += {Row{{"Documento", "701"}, {"Valor_Total", "-60,00"}, {"Sistema", "0"}},
                           Row{{"Documento", "702"}, {"Valor_Total", "-40,00"}}};
            return FakeBackend::never();
        });
        controller->setInput("Referencia_Externa", "REF<1>");
        QSignalSpy created(controller, &ReceiptController::receiptCreated);
        run(controller->issue());
        QCOMPARE(controller->state(), State::created);
        QCOMPARE(created.size(), 1);
        const auto create = _backend->requestsFor("DebtReceipt.Create");
        QCOMPARE(create.size(), 1);
        QCOMPARE(create.first().elementText("Tipo_Documento"), QStringLiteral("RC"));
        QCOMPARE(create.first().elementText("Serie"), QStringLiteral("2024"));
        QCOMPARE(create.first().elementText("Referencia_Externa"), QStringLiteral("REF<1>"));
        QCOMPARE(_backend->requestsFor("DebtReceipt.Created.Query").size(), 2);
        run(controller->printCreated());
        QCOMPARE(_printed.size(), 2);
        QCOMPARE(_printed[0].value(u"Documento"), QStringLiteral("701"));
        QCOMPARE(_printed[1].value(u"Documento"), QStringLiteral("702"));
    }

    void newDocumentsThatDoNotAddUpStayUnconfirmed()
    {
        _payments = {Row{{"Valor", "100"}}};
        ReceiptController *controller = _controller();
        _backend->setResponder("DebtReceipt.Create", [this](const FakeBackend::Request &) {
            _documents += Row{{"Documento", "701"}, {"Valor_Total", "99,99"}};
            return _ok({Row{{"Success", "1"}}});
        });
        run(controller->issue());
        QCOMPARE(controller->state(), State::unconfirmed);
        QVERIFY(controller->error()->startsWith(
            "Não foi possível confirmar a criação. Não repita sem consultar os documentos.\nNão repita o recebimento"));
        QVERIFY(!controller->canAdd());
        QVERIFY(!controller->canIssue());
        run(controller->issue());
        run(controller->addPayment());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Create").size(), 1);
    }

    void anUnconfirmedQueryBeforeSendsNoCreation()
    {
        _payments = {Row{{"Valor", "100"}}};
        ReceiptController *controller = _controller();
        _backend->setResponder("DebtReceipt.Created.Query", [](const FakeBackend::Request &) {
            return _ok({Row{{"Documento", "5"}}});
        });
        run(controller->issue());
        QCOMPARE(controller->state(), State::ready);
        QVERIFY(controller->error()->startsWith("Não foi possível consultar a confirmação do recibo.\n"));
        QCOMPARE(_backend->requestsFor("DebtReceipt.Create").size(), 0);
        QVERIFY(controller->canIssue());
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
        if (onOpening)
            _payments = {Row{{"Valor", "50"}}, Row{{"Valor", "cinquenta"}}};
        ReceiptController *controller = _controller();
        if (!onOpening) {
            controller->setPaymentType("NU");
            controller->setInput("Valor", "50");
            _backend->setResponder("DebtReceipt.Payment.Add", [this](const FakeBackend::Request &) {
                _payments.append(Row{{"Valor", "5O,00"}});
                return _ok({Row{{"Success", "1"}}});
            });
            run(controller->addPayment());
        }
        QCOMPARE(controller->state(), State::paymentsUnverified);
        QCOMPARE(controller->error(), std::optional<QString>(_unverified));
        QCOMPARE(controller->remaining(), std::optional<qint64>());
        QVERIFY(!controller->loaded());
        QVERIFY(!controller->canAdd());
        QVERIFY(!controller->showsIssue());
        run(controller->issue());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Created.Query").size(), 0);
    }

    // Payments whose sum leaves the money range leave the remaining amount
    // as unknown as an unreadable one: nothing more is sent.
    void paymentsPastTheRangeLeaveThePaymentsUnverified_data()
    {
        QTest::addColumn<RowList>("payments");
        QTest::newRow("sum past the range") << RowList{Row{{"Valor", "92233720368547758.07"}}, Row{{"Valor", "0,01"}}};
        QTest::newRow("remaining past the range") << RowList{Row{{"Valor", "-92233720368547758.07"}}};
        QTest::newRow("the most negative amount") << RowList{Row{{"Valor", "-92.233.720.368.547.758,08"}}};
    }
    void paymentsPastTheRangeLeaveThePaymentsUnverified()
    {
        QFETCH(RowList, payments);
        _payments = payments;
        ReceiptController *controller = _controller();
        QCOMPARE(controller->state(), State::paymentsUnverified);
        QCOMPARE(controller->remaining(), std::optional<qint64>());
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
            _payments.append(Row{{"Valor", request.elementText("Valor")}});
            return _ok({Row{{"Success", "0"}}});
        });
        run(controller->addPayment());
        // Not confirmed: the payments read again show it added.
        QCOMPARE(controller->error(), std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::shown)));
        QCOMPARE(controller->state(), State::ready);
        QCOMPARE(controller->remaining(), std::optional<qint64>(7000));
        QCOMPARE(controller->input("Valor"), QStringLiteral("70,00"));
        // And when even the reading fails, nothing more can be done.
        _backend->setResponder("DebtReceipt.Payment.Query", [](const FakeBackend::Request &) {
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
        QTest::newRow("the second read answers") << 1 << true << "Leitura indisponível";
        QTest::newRow("both reads fail") << 2 << false << _unverified;
    }
    void aFailedReadAfterAPaymentIsReadOnceMore()
    {
        QFETCH(int, failedReads);
        QFETCH(bool, readBack);
        QFETCH(QString, error);
        ReceiptController *controller = _controller();
        auto failing = std::make_shared<int>(failedReads);
        _backend->setResponder("DebtReceipt.Payment.Query", [this, failing](const FakeBackend::Request &) {
            if ((*failing)-- > 0)
                return _ok({Row{{"Erro", "1"}, {"Erro_Texto", "Leitura indisponível"}}});
            return _ok(_payments);
        });
        _backend->clearRequests();
        controller->setPaymentType("NU");
        controller->setInput("Valor", "30");
        run(controller->addPayment());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").size(), 1);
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
    // the failure's own text.
    void aRefusedPaymentReadsThePaymentsAgain_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("serverRefuses");
        QTest::addColumn<QString>("error");
        const QString invalid =
            QStringLiteral("Indique a forma de pagamento e um valor positivo não superior ao restante.");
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
        _payments = {Row{{"Valor", "40,00"}}};
        _backend->clearRequests();
        controller->setPaymentType(type);
        controller->setInput("Valor", value);
        run(controller->addPayment());
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Add").size(), serverRefuses ? 1 : 0);
        QCOMPARE(_backend->requestsFor("DebtReceipt.Payment.Query").size(), 1);
        QCOMPARE(controller->paymentRows().size(), 1);
        QCOMPARE(controller->remaining(), std::optional<qint64>(6000));
        QCOMPARE(controller->input("Valor"), QStringLiteral("60,00"));
        QCOMPARE(controller->error(), std::optional<QString>(error));
        QCOMPARE(controller->state(), State::ready);
        QVERIFY(controller->loaded());
        QVERIFY(!controller->busy());
    }

    void aFailedOpeningOffersOnlyCancel()
    {
        _backend->setReply("DebtReceipt.Lookup", FakeBackend::status(500, FakeBackend::fault("Sem ligação")));
        ReceiptController *controller = _controller();
        QCOMPARE(controller->state(), State::loadFailed);
        QVERIFY(controller->error());
        QVERIFY(!controller->canAdd());
        QVERIFY(!controller->showsIssue());
        QVERIFY(controller->canCancel());
    }
};

QTEST_GUILESS_MAIN(TestReceiptController)
#include "tst_receipt_controller.moc"
