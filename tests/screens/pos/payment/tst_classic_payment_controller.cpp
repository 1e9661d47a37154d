// The payment step without its window: amounts, parts and change exact to
// the cent, the document checks of finish, the customer check, the lookups
// read from the fake back end, discount, partial close and table join.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/tickets/linha_pos_reader.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/pos/payment/classic_payment_adjustments.h"
#include "screens/pos/payment/classic_payment_controller.h"
#include "screens/pos/payment/classic_payment_customer.h"
#include "screens/pos/payment/classic_payment_document.h"
#include "support/money_text.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// Test data columns travel through Qt's meta-type system, and typingDuringALookupIsKept_data has a
// RowList column. The macro has to stand at global scope, so it cannot move into the anonymous
// namespace below.
Q_DECLARE_METATYPE(RowList)

using TestSupport::run;

namespace {

// The text is looked up at call time, so the result depends on the language in force. QtTest calls
// the data functions after initTestCase has set Portuguese, which is why they can use this helper
// to fill their notice columns.
QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

// The total is taken as given and not worked out from quantity and unit. _input relies on this:
// _input(3) makes a line of one BICA at 10,00 with a line total of 0,03. The reference doubles as
// the description.
LinhaPos line(const QString &number, const QString &reference, const QString &quantity, const QString &unit,
              const QString &total)
{
    return LinhaPos{.Numero_Linha = number,
                    .Referencia = reference,
                    .Descricao = reference,
                    .Quantidade = quantity,
                    .Valor = unit,
                    .Valor_Linha_Total = total};
}

// The rows of a reply as the back office writes its lookups.
FakeBackend::Reply lookupReply(const QString &field, const QStringList &values)
{
    // Each value becomes a row of its own with a single cell. An empty list still gives a
    // successful reply, only without rows, which the tests keep apart from a fault or a dropped
    // connection.
    RowList rows;
    for (const QString &value : values)
        rows.append(Row{{field, value}});
    return FakeBackend::ok(FakeBackend::rows(rows, QStringLiteral("Table")));
}

// The operations and choices of the close flow and the user, as coroutines
// of their own: what they record is reached through pointers, never
// through a lambda's captures.
QCoro::Task<ClassicTicketState> discountedTicket(QList<std::pair<qint64, qint64>> *asked, qint64 percent, qint64 amount)
{
    // The pair is recorded before the answer, so an empty list proves that the controller refused
    // the input without calling the operation.
    asked->append({percent, amount});
    // The server's answer: the total less the discount, to the cent.
    const qint64 off = amount > 0 ? amount : (1000 * percent + 5000000) / 10000000;
    // A percentage arrives multiplied by 100000, and adding half the divisor rounds to the nearest
    // cent. For 33,33 % the sum is 1000 * 3333000 + 5000000 = 3338000000, divided by 10000000
    // gives 333, so 667 cents are left of the 1000.
    co_return ClassicTicketState{1000 - off, {line("1", "BICA", "1", "10,00", "10,00")}};
}

QCoro::Task<ClassicTicketState> refusedDiscount(qint64, qint64)
{
    // Because the body contains co_return, this function is a coroutine: the exception is kept in
    // the task and comes out where the task is awaited. Without the co_return below, the call
    // itself would throw instead.
    throw std::runtime_error("O talão mudou durante o desconto.");
    co_return ClassicTicketState{};
}

// The number is taken by value so that the coroutine frame owns it across the sleep. The count
// goes up as soon as the function is called, since a QCoro task starts at once; with a delay of 0
// it also ends without suspending.
QCoro::Task<std::optional<PosEntitySearchResult>> customerByTaxId(int *asked, int delayMs, QString taxId)
{
    ++*asked;
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    // Searching for a fragment accepts the number with or without the PT prefix and blanks. Any
    // number without 501, such as 123456789, stands for a lookup that finds nobody.
    if (taxId.contains(u"501"))
        co_return PosEntitySearchResult{"42", "Loja, Lda", "PT501234560", "loja@example.pt"};
    co_return std::nullopt;
}

// The close flow's lookup on the fake back end: the first customer with the
// number, by the point of sale's entity search.
QCoro::Task<std::optional<PosEntitySearchResult>> customerOnTheBackend(GlobalData session, QString taxId)
{
    // Session and number are parameters by value, so they live in the coroutine frame while the
    // request is out, whatever happens to the lambda that started it.
    const RowList rows = co_await PosCustomerService::customersWithTaxId(session, QStringLiteral("PT"), taxId);
    if (rows.isEmpty())
        co_return std::nullopt;
    const Row &row = rows.first();
    co_return PosEntitySearchResult{row.value(u"Entidade"), row.value(u"Nome"), row.value(u"Contribuinte"),
                                    row.value(u"Email")};
}

// Joins on the fake back end, then reads the ticket back (or gives a
// ticket of 0,01 without reading).
QCoro::Task<ClassicTicketState> joinAndRead(GlobalData session, bool read, QStringList tickets)
{
    // The join has to be complete before the ticket is read, or the reply would still lack the
    // other table's lines. An exception from the join leaves this coroutine at once and no ticket
    // is returned.
    co_await PosTicketService::joinTables(session, "C1", "101", tickets);
    ClassicTicketState ticket{1, {}};
    // The total of one cent works as a marker. joinFailuresAndCancel expects 1000 to stay, so a
    // join wrongly taken as done would show up in the controller's total.
    if (!read)
        co_return ticket;
    const PosTicketDocument document = co_await PosTicketService::getTalaoCompleto(session, "101");
    // The marker cent is cleared before summing, otherwise the total would be one too high. With
    // lines of 10,00 and 3,35 the sum is 1000 + 335 = 1335.
    ticket.totalCents = 0;
    ticket.lines = LinhaPosReader::fromTicketRows(document.rows);
    for (const LinhaPos &each : ticket.lines)
        ticket.totalCents += MoneyText::readCentsOr0(each.Valor_Linha_Total);
    co_return ticket;
}

using PartialAnswer = std::optional<QList<PosPartialCloseLine>>;

// Each call uses up one prepared answer, so a test must supply at least as many as the chooser is
// called; takeFirst must not meet an empty list. A nullopt means no choice was made, while an
// empty list is a choice of no lines.
QCoro::Task<PartialAnswer> answerPartial(QList<PartialAnswer> *answers, QString *reference, QString asked)
{
    *reference = asked;
    co_return answers->takeFirst();
}

// Keeps the candidates the controller offered, so that a test can check how they were filtered,
// and returns the prepared answer whatever they are. A nullopt plays the user who cancels.
QCoro::Task<std::optional<QStringList>> answerJoin(RowList *offered, std::optional<QStringList> answer,
                                                   RowList candidates)
{
    *offered = candidates;
    co_return answer;
}

} // namespace

// QtTest runs init and cleanup around every data row, so each row gets its own back end and
// preference store. A test usually adapts _input, opens a controller with _open, acts on it, and
// calls _settle after a change of document type, because that loads the series again before
// _finish can be judged.
class TestClassicPaymentController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Shared with PreferenceStore through setInstance; init puts a new store in place for each
    // row, so no preference carries over from one row to the next.
    std::shared_ptr<MemoryPreferenceStore> _preferences;

    // Needs the back end made by init, since the address is read from it. Data functions run
    // before init, so their rows cannot hold a session or an input built from one; they carry
    // plain values instead.
    GlobalData _session() const
    {
        return GlobalData({.empresa = "1",
                           .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                           .pais = "PT",
                           .apiUrl = _backend->url().toString()});
    }

    // A ticket whose single line adds up to the total, with no customer and none of the optional
    // operations set. Tests that need a discount, a customer lookup or a join assign the operation
    // themselves before opening the controller.
    ClassicPaymentInput _input(qint64 totalCents = 1000) const
    {
        ClassicPaymentInput in;
        in.session = _session();
        in.ticket = QStringLiteral("101");
        in.totalCents = totalCents;
        in.lines = {line("1", "BICA", "1", "10,00", MoneyText::formatCents(totalCents))};
        in.position = QStringLiteral("4");
        in.positionLabel = QStringLiteral("Posição");
        in.documentType = QStringLiteral("fs");
        in.country = QStringLiteral("PT");
        return in;
    }

    // A controller whose lookups have come back.
    std::unique_ptr<ClassicPaymentController> _open(ClassicPaymentInput in)
    {
        auto controller = std::make_unique<ClassicPaymentController>(std::move(in));
        controller->start();
        _settle(*controller);
        return controller;
    }
    // Waits for the series only. Sellers and warehouses may still be on their way when this
    // returns, so a test that reads them has to wait for them itself.
    static void _settle(const ClassicPaymentController &controller)
    {
        // On a timeout the macro records the failure and returns from this helper alone; the
        // calling test goes on to its next line.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.document().loadingSeries(), TestSupport::waitLimitMs);
    }

    // Sends one key per character, so a text can mix digits, the comma and the clearing key:
    // "C9,99" empties the field and then types 9,99.
    static void _type(ClassicPaymentController &controller, const QString &keys)
    {
        for (const QChar key : keys)
            controller.press(QString(key));
    }

    // Two levels of optional are in play: the outer one says whether the coroutine ended in time,
    // the inner one whether the controller closed. An empty result therefore means a refusal or a
    // payment still incomplete. The function returns a value, so QVERIFY, which returns nothing,
    // cannot be used here and qFatal stops the run.
    static std::optional<ClassicPaymentRequest> _finish(ClassicPaymentController &controller)
    {
        auto outcome = run(controller.finish());
        if (!outcome.ok())
            qFatal("finish did not end");
        return *outcome.value;
    }

private Q_SLOTS:
    // The payment labels the tests compare are Portuguese, whatever the machine's language.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    // Without a tag the override ends, so the language set for these tests does not outlast them.
    void cleanupTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt); }

    void init()
    {
        // The back end has to listen before a test builds its session from the address, and the
        // replies below have to be in place before start sends the lookups. Series A is the
        // default reply because a document without series options generally cannot close.
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _preferences = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_preferences);
        _backend->setReply("Lookup.DocumentSeries", lookupReply("Serie", {"A"}));
        _backend->setReply("Lookup.Seller", lookupReply("Valor", {}));
        _backend->setReply("Lookup.Warehouse", lookupReply("Codigo", {}));
    }

    void cleanup()
    {
        // The controllers are locals of the test functions and are gone by now, so nothing of
        // theirs still uses the store or the back end. Deleting the back end here also takes it
        // off the test object's list of children, so it is not deleted twice.
        PreferenceStore::setInstance(nullptr);
        delete _backend;
    }

    void keypad_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("amount");
        QTest::newRow("the first key replaces the total") << QStringList{"7"} << "7";
        QTest::newRow("two decimals at most") << QStringList{"1", "2", ",", "5", "0", "0"} << "12,50";
        QTest::newRow("a fresh comma") << QStringList{","} << "0,";
        QTest::newRow("one comma only") << QStringList{"3", ",", ",", "5"} << "3,5";
        QTest::newRow("a comma after clearing") << QStringList{"C", ","} << "0,";
        QTest::newRow("cleared") << QStringList{"9", "C"} << "";
        // Clearing first makes the digits append to an empty field. The loop types 1 to 9, then 0,
        // 1, 2 and 3; the thirteenth digit, the 3, goes beyond twelve characters and is dropped.
        QStringList thirteen{"C"};
        for (int i = 0; i < 13; ++i)
            thirteen.append(QString::number((i + 1) % 10));
        QTest::newRow("twelve characters at most") << thirteen << "123456789012";
        QTest::newRow("other keys ignored") << QStringList{"x", "5"} << "5";
    }

    void keypad()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, amount);
        // The controller is not started, since the keypad needs no lookup. Its field opens with
        // the whole total as an offer, which the first accepted key replaces instead of extending.
        ClassicPaymentController controller(_input());
        QCOMPARE(controller.amountText(), QStringLiteral("10,00"));
        for (const QString &key : keys)
            controller.press(key);
        QCOMPARE(controller.amountText(), amount);
    }

    // Each step: keys to type ("k:3,33"), a method ("m:V"), a document type
    // ("t:TL"), or "finish" (which must not close unless it is the last).
    void splits_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("parts"); // "N 3.33"
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("paymentType");

        // Finishing with less than the total turns the typed amount into a part and offers the
        // rest. After two parts of 333 cents the offer is 1000 - 666 = 334, and the last finish
        // takes it untouched, so the odd cent lands in the final part.
        QTest::newRow("three equal parts of 10.00")
            << qint64(1000) << QStringList{"k:3,33", "finish", "k:3,33", "finish", "finish"}
            << QStringList{"N 3.33", "N 3.33", "N 3.34"} << "10.00"
            << "N";
        QTest::newRow("three parts of three cents")
            << qint64(3) << QStringList{"k:0,01", "finish", "k:0,01", "finish", "finish"}
            << QStringList{"N 0.01", "N 0.01", "N 0.01"} << "0.03"
            << "N";
        QTest::newRow("a part, then the rest by Visa") << qint64(1000) << QStringList{"k:4", "finish", "m:V", "finish"}
                                                       << QStringList{"N 4.00", "V 6.00"} << "10.00"
                                                       << "N";
        // Cash may exceed the total: the request carries the 20.00 handed over, not the 12.50 due,
        // both in the part and in the amount.
        QTest::newRow("cash above the total")
            << qint64(1250) << QStringList{"k:20", "finish"} << QStringList{"N 20.00"} << "20.00"
            << "N";
        QTest::newRow("the total as offered")
            << qint64(99999) << QStringList{"finish"} << QStringList{"N 999.99"} << "999.99"
            << "N";
        // An emptied field counts as paying the whole total in one go, and then no parts are sent,
        // only the amount and the method. This differs from a typed 0, which
        // paymentBelowTheTotalIsRefused shows to be refused.
        QTest::newRow("Visa with the amount cleared pays the total")
            << qint64(1250) << QStringList{"m:V", "k:C", "finish"} << QStringList{} << "12.50"
            << "V";
        QTest::newRow("cash with the amount cleared pays the total")
            << qint64(1250) << QStringList{"k:C", "finish"} << QStringList{} << "12.50"
            << "N";
        // The part of 4.00, the choice of Visa and the 55 typed later all lose their effect once
        // the type is TL: the request has no parts, an amount of 0.00 and the method back at N.
        QTest::newRow("a delivery note pays nothing")
            << qint64(1000) << QStringList{"k:4", "finish", "m:V", "t:TL", "k:55", "finish"} << QStringList{} << "0.00"
            << "N";
        QTest::newRow("a table view pays nothing")
            << qint64(1000) << QStringList{"t:VM", "finish"} << QStringList{} << "0.00"
            << "N";
        // Choosing a method while the table view is selected makes the ticket payable again, so
        // the full 10.00 goes out as one Visa part and not as 0.00.
        QTest::newRow("back from a table view by Visa")
            << qint64(1000) << QStringList{"t:VM", "m:V", "finish"} << QStringList{"V 10.00"} << "10.00"
            << "V";
    }

    void splits()
    {
        QFETCH(qint64, total);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, parts);
        QFETCH(QString, amount);
        QFETCH(QString, paymentType);
        auto controller = _open(_input(total));
        std::optional<ClassicPaymentRequest> request;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString step = steps.at(i);
            if (step.startsWith(u"k:")) {
                _type(*controller, step.mid(2));
            } else if (step.startsWith(u"m:")) {
                controller->selectPayment(step.mid(2));
                // A method can also take the controller out of the table view, so the series may
                // be loading again and finish has to wait for them here too.
                _settle(*controller);
            } else if (step.startsWith(u"t:")) {
                controller->selectDocumentType(step.mid(2));
                _settle(*controller);
            } else {
                request = _finish(*controller);
                QCOMPARE(request.has_value(), i == steps.size() - 1);
            }
        }
        QVERIFY(request);
        const QHash<QString, QString> labels{{"N", "Dinheiro"}, {"V", "Visa"}};
        QStringList sent;
        for (const PosInvoicePaymentPart &part : request->paymentParts) {
            // Requests write amounts with a point, while the keypad and its field use a comma.
            // Joining type and amount lets a row state its parts as short texts such as "N 3.33".
            sent.append(part.paymentType + u' ' + part.amount);
            QCOMPARE(part.method, labels.value(part.paymentType));
        }
        QCOMPARE(sent, parts);
        QCOMPARE(request->amount, amount);
        QCOMPARE(request->paymentType, paymentType);
        QCOMPARE(request->documentType.isEmpty(), false);
        QCOMPARE(request->series, QStringLiteral("A"));
    }

    // What the screen shows while parts are added: "Falta", the offered
    // remainder and the change, in cents.
    void figures()
    {
        auto controller = _open(_input(1000));
        // The offered amount is not a payment yet.
        QCOMPARE(controller->remainingCents(), 1000);
        _type(*controller, "3,33");
        // Typed keys count at once, before the part is added: 1000 - 333 = 667. Adding the part
        // leaves the figure at 667, because the remainder offered next is again only an offer.
        QCOMPARE(controller->remainingCents(), 667);
        QVERIFY(controller->addPaymentPart());
        QCOMPARE(controller->amountText(), QStringLiteral("6,67"));
        QCOMPARE(controller->remainingCents(), 667);
        _type(*controller, "6,66");
        // The part of 333 and the typed 666 together leave 1000 - 999 = 1 cent, so there is
        // nothing to give back yet.
        QCOMPARE(controller->remainingCents(), 1);
        QCOMPARE(controller->changeCents(), 0);
        _type(*controller, "C");
        _type(*controller, "50");
        // Change is measured against what the parts leave open, not against the total: 5000 - 667
        // = 4333.
        QCOMPARE(controller->changeCents(), 4333);
        QCOMPARE(controller->remainingCents(), 0);
        // Removing a part leaves the amount text as it is.
        controller->removePaymentPart(0);
        QCOMPARE(controller->amountText(), QStringLiteral("50"));
        QCOMPARE(controller->partsTotalCents(), 0);
        // Without the part, the same 50 stands against the full total again, so the change falls
        // to 5000 - 1000 = 4000.
        QCOMPARE(controller->changeCents(), 4000);
    }

    void parts_data()
    {
        // Every row starts from 10,00 with a part of 4,00 already added, so 6,00 remain. The last
        // column is the field afterwards: the new remainder when the part is accepted, the typed
        // text when it is refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice"); // empty: accepted
        QTest::addColumn<QString>("offered");
        QTest::newRow("the whole remainder") << "6,00" << QString() << "0,00";
        // Adding a part is stricter than finishing: 601 cents against 600 are refused even in
        // cash, although a finish with cash above the total closes and gives change.
        QTest::newRow("one cent more than the remainder") << "6,01" << ui("paymentValueTooHigh") << "6,01";
        QTest::newRow("nothing") << "0" << ui("paymentValueRequired") << "0";
        QTest::newRow("a comma alone") << "," << ui("paymentValueRequired") << "0,";
    }

    void parts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        QFETCH(QString, offered);
        auto controller = _open(_input(1000));
        _type(*controller, "4");
        QVERIFY(controller->addPaymentPart());
        QCOMPARE(controller->amountText(), QStringLiteral("6,00"));
        // The spy starts after the first part, so it holds only what the amount under test causes.
        // Reading with value gives an empty text when no notice came, so the comparison fails
        // cleanly and does not run past the end of the list.
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        _type(*controller, typed);
        QCOMPARE(controller->addPaymentPart(), notice.isEmpty());
        QCOMPARE(controller->paymentParts().size(), notice.isEmpty() ? 2 : 1);
        QCOMPARE(controller->amountText(), offered);
        if (!notice.isEmpty())
            QCOMPARE(notices.value(0).value(0).toString(), notice);
    }

    void paymentBelowTheTotalIsRefused()
    {
        auto controller = _open(_input(1000));
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        _type(*controller, "0");
        // A typed zero is an amount and is refused, without leaving a part behind; only an empty
        // field stands for the whole total.
        QVERIFY(!_finish(*controller));
        QCOMPARE(notices.value(0).value(0).toString(), ui("paymentValueRequired"));
        QVERIFY(controller->paymentParts().isEmpty());

        // Visa below the total: the typed amount becomes a part and the rest
        // is offered; nothing closes yet.
        controller->selectPayment("V");
        _settle(*controller);
        _type(*controller, "C9,99");
        QVERIFY(!_finish(*controller));
        QCOMPARE(controller->paymentParts(), (QList<PosInvoicePaymentPart>{{"V", ui("visa"), "9.99"}}));
        QCOMPARE(controller->amountText(), QStringLiteral("0,01"));
    }

    void discount_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        // This column holds the percentage times 100000, so 33,33 becomes 3333000 and 33.333
        // becomes 3333300. Refused rows leave the scaled value, the cents and the total at their
        // defaults, since the test returns before comparing them.
        QTest::addColumn<qint64>("percentScaled");
        QTest::addColumn<qint64>("amountCents");
        QTest::addColumn<QString>("total"); // after the discount
        QTest::newRow("33.33 %") << "33,33"
                                 << "0" << true << qint64(3333000) << qint64(0) << QString("6,67");
        QTest::newRow("33.333 % with a point") << "33.333"
                                               << "0" << true << qint64(3333300) << qint64(0) << QString("6,67");
        QTest::newRow("100 %") << "100"
                               << "0" << true << qint64(10000000) << qint64(0) << QString("0,00");
        QTest::newRow("100.01 %") << "100,01"
                                  << "0" << false << qint64(0) << qint64(0) << QString();
        // The limit is inclusive: 1000 cents off a total of 1000 leave 0,00, while the 1001 of the
        // next row are refused before the operation is asked.
        QTest::newRow("the whole total") << "0"
                                         << "10,00" << true << qint64(0) << qint64(1000) << QString("0,00");
        QTest::newRow("a cent above the total") << "0"
                                                << "10,01" << false << qint64(0) << qint64(0) << QString();
        QTest::newRow("percent and amount") << "10"
                                            << "5" << false << qint64(0) << qint64(0) << QString();
        QTest::newRow("neither") << "0"
                                 << "0" << false << qint64(0) << qint64(0) << QString();
        QTest::newRow("not a number") << "dez"
                                      << "0" << false << qint64(0) << qint64(0) << QString();
        QTest::newRow("negative") << "-5"
                                  << "0" << false << qint64(0) << qint64(0) << QString();
        // An empty percentage is not read as 0: the valid amount of 1 does not save the input. The
        // unused field has to hold a real zero.
        QTest::newRow("empty") << ""
                               << "1" << false << qint64(0) << qint64(0) << QString();
    }

    void discount()
    {
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        QFETCH(qint64, percentScaled);
        QFETCH(qint64, amountCents);
        QFETCH(QString, total);
        QList<std::pair<qint64, qint64>> asked;
        ClassicPaymentInput in = _input(1000);
        in.onDiscount = [&asked](qint64 p, qint64 a) { return discountedTicket(&asked, p, a); };
        auto controller = _open(in);
        // The part of 4,00 is there to tell the outcomes apart: an accepted discount changes the
        // total and clears the parts, a refused one keeps them.
        _type(*controller, "4");
        QVERIFY(controller->addPaymentPart());
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        controller->adjustments().setDiscountPercentText(percent);
        controller->adjustments().setDiscountAmountText(amount);
        QVERIFY(run(controller->adjustments().applyDiscount()).ok());
        QVERIFY(!controller->adjustments().discounting());
        if (!accepted) {
            QVERIFY(asked.isEmpty());
            // Every refused row gives this same notice, whether a value is out of range,
            // unreadable, missing or given twice over. The typed percentage stays in the field so
            // that the user can correct it.
            QCOMPARE(notices.value(0).value(0).toString(),
                     PosText::of().literal(
                         QStringLiteral("Indique um desconto em % OU valor e um talão ligado ao servidor.")));
            QCOMPARE(controller->paymentParts().size(), 1);
            QCOMPARE(controller->adjustments().discountPercentText(), percent);
            return;
        }
        QCOMPARE(asked, (QList<std::pair<qint64, qint64>>{{percentScaled, amountCents}}));
        QVERIFY(controller->paymentParts().isEmpty());
        QCOMPARE(controller->adjustments().discountPercentText(), QStringLiteral("0"));
        QCOMPARE(controller->adjustments().discountAmountText(), QStringLiteral("0"));
        QCOMPARE(controller->amountText(), total);
        // The new total can be zero, as in the 100 % row, and finish still closes, with an amount
        // of 0.00.
        const auto request = _finish(*controller);
        QVERIFY(request);
        QCOMPARE(request->amount, QString(total).replace(u',', u'.'));
    }

    void failedDiscountChangesNothing()
    {
        ClassicPaymentInput in = _input(1000);
        in.onDiscount = refusedDiscount;
        auto controller = _open(in);
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        controller->adjustments().setDiscountPercentText("10");
        // The operation throws, yet applyDiscount ends normally: it catches the exception and
        // turns its text into a single notice. The total is replaced only by a returned ticket,
        // and the flag is cleared on this path as well.
        QVERIFY(run(controller->adjustments().applyDiscount()).ok());
        QCOMPARE(controller->currentTotalCents(), 1000);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.value(0).value(0).toString(),
                 PosText::of().message(QStringLiteral("O talão mudou durante o desconto.")));
        QVERIFY(!controller->adjustments().discounting());
    }

    // The checks of finish for a credit note, in order; every refusal keeps
    // the screen as it was.
    void creditNote_data()
    {
        QTest::addColumn<QString>("originalType");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("notice"); // empty: closes
        // Each refused row lacks one field and fills the others, so the notice shows which check
        // stopped it. A missing original type shares its text with a document that has no series.
        QTest::newRow("no original type")
            << ""
            << "A"
            << "12"
            << "Devolução" << ui("documentNumberingMissing");
        // A series of blanks counts as missing, as does a reason of blanks further down. The
        // complete row has blanks around its series and number, and the request carries them
        // trimmed.
        QTest::newRow("no series") << "VB"
                                   << " "
                                   << "12"
                                   << "Devolução" << ui("originalSeriesRequired");
        QTest::newRow("no number") << "RC"
                                   << "A"
                                   << ""
                                   << "Devolução" << ui("originalNumberRequired");
        QTest::newRow("no reason") << "VB"
                                   << "A"
                                   << "12"
                                   << "  " << ui("creditNoteReasonRequired");
        QTest::newRow("complete") << "RC"
                                  << " A "
                                  << " 12 "
                                  << "Devolução" << QString();
    }

    void creditNote()
    {
        QFETCH(QString, originalType);
        QFETCH(QString, series);
        QFETCH(QString, number);
        QFETCH(QString, reason);
        QFETCH(QString, notice);
        ClassicPaymentInput in = _input(1000);
        // The customer is complete, so a refusal can only come from the credit note's own fields.
        in.customerChosen = true;
        in.customerCode = QStringLiteral("42");
        in.customerName = QStringLiteral("Loja, Lda");
        in.taxId = QStringLiteral("501234560");
        auto controller = _open(in);
        // The type is given in small letters and the request is expected to carry DB, so the
        // controller brings it to capitals.
        controller->selectDocumentType("db");
        _settle(*controller);
        QVERIFY(controller->isCreditNote());
        controller->document().setOriginalDocumentType(originalType);
        controller->document().setOriginalSeries(series);
        controller->document().setOriginalNumber(number);
        controller->document().setReason(reason);
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        const auto request = _finish(*controller);
        QCOMPARE(request.has_value(), notice.isEmpty());
        if (!notice.isEmpty()) {
            QCOMPARE(notices.value(0).value(0).toString(), notice);
            return;
        }
        QCOMPARE(request->documentType, QStringLiteral("DB"));
        QCOMPARE(request->originalDocumentType, QStringLiteral("RC"));
        QCOMPARE(request->originalSeries, QStringLiteral("A"));
        QCOMPARE(request->originalNumber, QStringLiteral("12"));
        QCOMPARE(request->customerCode, QStringLiteral("42"));
        QCOMPARE(request->taxId, QStringLiteral("501234560"));
    }

    void customerAtOpening_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("taxField");
        QTest::addColumn<QString>("nameField");
        // The code together with the name marks the final consumer, in capitals or not, and both
        // fields then open empty. The next row keeps the code but changes the name, and that is
        // enough to count as a chosen customer.
        QTest::newRow("final consumer in capitals") << "99999990"
                                                    << "CONSUMIDOR FINAL"
                                                    << "999999990" << false << ""
                                                    << "";
        QTest::newRow("final-consumer code, another name") << "99999990"
                                                           << "Ana"
                                                           << "123" << true << "123"
                                                           << "Ana";
        // Code 0 gives no customer record, yet the tax number and the name stay in their fields as
        // if the user had typed them.
        QTest::newRow("code 0 keeps the tax number") << "0"
                                                     << "Rui"
                                                     << "501234560" << false << "501234560"
                                                     << "Rui";
        QTest::newRow("a customer") << "42"
                                    << "Loja"
                                    << "501234560" << true << "501234560"
                                    << "Loja";
    }

    void customerAtOpening()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, taxId);
        QFETCH(bool, chosen);
        QFETCH(QString, taxField);
        QFETCH(QString, nameField);
        ClassicPaymentInput in = _input();
        in.customerChosen = true;
        in.customerCode = code;
        in.customerName = name;
        in.taxId = taxId;
        // No start and no wait here: the fields are filled by the constructor, before any lookup
        // goes out.
        ClassicPaymentController controller(in);
        QCOMPARE(controller.customer().record().has_value(), chosen);
        QCOMPARE(controller.customer().taxIdText(), taxField);
        QCOMPARE(controller.customer().nameText(), nameField);
    }

    void customerCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("lookups");
        QTest::addColumn<QString>("notice"); // empty: none
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("customerCode");
        QTest::newRow("final consumer with blanks") << "999 999 990"
                                                    << "FS" << 0 << QString() << true << "";
        // The last digit of a Portuguese tax number is a check digit. For 50123456 the weights 9
        // down to 2 give 122, the remainder by 11 is 1, and the digit must be 0, so the 8 fails
        // without a lookup. 123456789 passes: the sum is 156, the remainder 2, the digit 11 - 2 =
        // 9.
        QTest::newRow("fails the offline check") << "501234568"
                                                 << "FS" << 0 << ui("taxIdInvalid") << false << "";
        QTest::newRow("found") << "PT 501 234 560"
                               << "RC" << 1 << QString() << true << "42";
        // Finding nobody gives the same notice here and in the next row; the document type decides
        // the rest. GT closes without a customer code, RC does not.
        QTest::newRow("nobody, a transport guide closes") << "123456789"
                                                          << "GT" << 1 << ui("taxIdNotValidated") << true << "";
        QTest::newRow("nobody, an invoice-receipt needs a customer")
            << "123456789"
            << "RC" << 1 << ui("taxIdNotValidated") << false << "";
    }

    void customerCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, type);
        QFETCH(int, lookups);
        QFETCH(QString, notice);
        QFETCH(bool, closes);
        QFETCH(QString, customerCode);
        int asked = 0;
        ClassicPaymentInput in = _input();
        in.findCustomerByTaxId = [&asked](QString taxId) { return customerByTaxId(&asked, 0, taxId); };
        auto controller = _open(in);
        controller->selectDocumentType(type);
        _settle(*controller);
        controller->customer().editTaxId(typed);
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        // Nothing has checked the number before this point, so finish runs the lookup itself and
        // waits for it before deciding.
        const auto request = _finish(*controller);
        QCOMPARE(asked, lookups);
        QCOMPARE(request.has_value(), closes);
        if (!notice.isEmpty())
            QCOMPARE(notices.value(0).value(0).toString(), notice);
        else
            QCOMPARE(notices.size(), 0);
        if (request) {
            QCOMPARE(request->customerCode, customerCode);
            if (!customerCode.isEmpty()) {
                QCOMPARE(request->taxId, QStringLiteral("PT501234560"));
                QCOMPARE(request->customerName, QStringLiteral("Loja, Lda"));
                QCOMPARE(request->email, QStringLiteral("loja@example.pt"));
            }
        }
        // A second finish checks nothing again.
        if (request)
            QVERIFY(_finish(*controller));
        // The result of a check is kept until the number is edited. In the GT row this covers a
        // lookup that found nobody as well, since the count is still 1 after the second finish.
        QCOMPARE(asked, lookups);
    }

    void customerRequired()
    {
        auto controller = _open(_input());
        controller->selectDocumentType("RC");
        _settle(*controller);
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        QVERIFY(!_finish(*controller));
        QCOMPARE(notices.value(0).value(0).toString(), ui("customer") + QStringLiteral(": ") + ui("required"));
    }

    // Leaving the field and pressing "Inserir/Fechar" at once: one lookup
    // answers both, and finish waits for nothing while it runs; an edit
    // during a lookup drops its answer.
    void oneCheckAtATime()
    {
        int asked = 0;
        ClassicPaymentInput in = _input();
        // The delay keeps the lookup in flight long enough for the second check and for finish to
        // meet it.
        in.findCustomerByTaxId = [&asked](QString taxId) { return customerByTaxId(&asked, 50, taxId); };
        auto controller = _open(in);
        controller->customer().editTaxId("501234560");
        auto first = controller->customer().validateCustomerVat();
        QVERIFY(controller->customer().validating());
        auto second = controller->customer().validateCustomerVat();
        // While the check is running, finish gives up at once and sends no request. The user has
        // to press again after the answer, as the later finish does.
        QVERIFY(!_finish(*controller));
        QCOMPARE(run(std::move(first)).value, std::optional<bool>(true));
        QCOMPARE(run(std::move(second)).value, std::optional<bool>(true));
        QCOMPARE(controller->customer().taxIdText(), QStringLiteral("PT501234560"));
        QVERIFY(_finish(*controller));
        QCOMPARE(asked, 1);

        // Editing the number drops the customer found before, so a record cannot stay attached to
        // a number it does not belong to.
        controller->customer().editTaxId("123456789");
        QVERIFY(!controller->customer().record());
        auto stale = controller->customer().validateCustomerVat();
        controller->customer().editTaxId("12345678");
        // A lookup that ends with nobody still reports true, as typingDuringALookupIsKept shows,
        // so false here means the answer was thrown away. The edited number is not looked up by
        // itself: the count stops at 2.
        QCOMPARE(run(std::move(stale)).value, std::optional<bool>(false));
        QVERIFY(!controller->customer().record());
        QVERIFY(!controller->customer().validating());
        QCOMPARE(asked, 2);
    }

    // The user types the name while the tax number is looked up: a lookup
    // that finds nobody keeps it, one that finds the customer fills only
    // what the user left alone.
    void typingDuringALookupIsKept_data()
    {
        QTest::addColumn<RowList>("found");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("customerCode");
        QTest::newRow("nobody") << RowList() << QString() << QString();
        // The registered name differs from the one typed during the lookup, so the test can tell
        // which of them won. The e-mail is left alone by the user and is expected from the record.
        QTest::newRow("a customer") << RowList{{{"Entidade", "C9"},
                                                {"Nome", "Cliente Registado, Lda"},
                                                {"Contribuinte", "505678900"},
                                                {"Email", "geral@cliente.pt"}}}
                                    << "geral@cliente.pt"
                                    << "C9";
    }

    void typingDuringALookupIsKept()
    {
        QFETCH(RowList, found);
        QFETCH(QString, email);
        QFETCH(QString, customerCode);
        ClassicPaymentInput in = _input();
        in.findCustomerByTaxId = [session = _session()](QString taxId) {
            return customerOnTheBackend(session, std::move(taxId));
        };
        auto controller = _open(in);
        ClassicPaymentCustomer &customer = controller->customer();
        int lookups = 0;
        // The back end calls this while the request is waiting for its answer, so the edits fall
        // exactly between sending and receiving. Editing the name does not make the answer stale,
        // unlike an edit of the tax number. The locals captured by reference outlive the call
        // because the test waits for the lookup below.
        _backend->setMobResponder(QStringLiteral("ReadEntity"), [&](const FakeBackend::Request &) {
            // The lookup has gone out; the user is typing meanwhile.
            ++lookups;
            customer.setNameText(QStringLiteral("Joao "));
            customer.setNameText(QStringLiteral("Joao Cliente"));
            return FakeBackend::okMobRows(found);
        });
        customer.editTaxId(QStringLiteral("505678900"));
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        QCOMPARE(run(customer.validateCustomerVat()).value, std::optional<bool>(true));
        QCOMPARE(lookups, 1);
        QCOMPARE(customer.nameText(), QStringLiteral("Joao Cliente"));
        QCOMPARE(customer.emailText(), email);
        QCOMPARE(notices.size(), found.isEmpty() ? 1 : 0);

        const auto request = _finish(*controller);
        QVERIFY(request);
        QCOMPARE(request->customerName, QStringLiteral("Joao Cliente"));
        QCOMPARE(request->taxId, QStringLiteral("505678900"));
        QCOMPARE(request->customerCode, customerCode);
    }

    void series_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("closes");
        // The series already in the field, A, is kept because the list contains it, although B
        // comes first. In the GT row below A is not listed, so the field moves to the first
        // option, X.
        QTest::newRow("repeats dropped, order kept")
            << "FS" << lookupReply("Serie", {"B", "A", "B"}) << QStringList{"B", "A"} << "A" << true;
        QTest::newRow("Codigo when there is no Serie")
            << "FS" << lookupReply("Codigo", {"C"}) << QStringList{"C"} << "C" << true;
        QTest::newRow("the field takes the first option")
            << "GT" << lookupReply("Serie", {"X", "Y"}) << QStringList{"X", "Y"} << "X" << true;
        // Only a delivery note whose reply arrived without rows gets A as an option. The GE row
        // gets none and cannot close although its field still shows A: the options decide, not the
        // field.
        QTest::newRow("a delivery note falls back to A")
            << "TL" << lookupReply("Serie", {}) << QStringList{"A"} << "A" << true;
        QTest::newRow("an entry guide without series")
            << "GE" << lookupReply("Serie", {}) << QStringList{} << "A" << false;
        QTest::newRow("a fault") << "FS" << FakeBackend::status(500, FakeBackend::fault("Erro")) << QStringList{} << "A"
                                 << false;
        // The fallback for TL needs an answer from the server; with the connection dropped the
        // list stays empty and the document is refused.
        QTest::newRow("no reply") << "TL" << FakeBackend::drop() << QStringList{} << "A" << false;
        // Here the table comes as escaped text inside the result element, so the reader has to
        // unescape and parse it a second time to reach series E.
        const QString embedded = QStringLiteral(
            "<DocumentSeriesResult>&lt;NewDataSet&gt;&lt;Table&gt;&lt;Serie&gt;"
            "E&lt;/Serie&gt;&lt;/Table&gt;&lt;/NewDataSet&gt;</DocumentSeriesResult>");
        QTest::newRow("rows inside escaped text")
            << "FS" << FakeBackend::ok(FakeBackend::envelope(embedded)) << QStringList{"E"} << "E" << true;
    }

    void series()
    {
        QFETCH(QString, type);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QStringList, options);
        QFETCH(QString, series);
        QFETCH(bool, closes);
        auto controller = _open(_input());
        // The controller was opened on the default reply, so the new one serves only the lookup
        // that selecting the type starts. Clearing the requests makes the first recorded one
        // belong to that lookup, even when the type is FS again.
        _backend->setReply("Lookup.DocumentSeries", reply);
        _backend->clearRequests();
        controller->selectDocumentType(type);
        // The event loop has not run since the selection, so this is the state during loading: the
        // field back at A and no options to choose from.
        QCOMPARE(controller->document().series(), QStringLiteral("A"));
        QVERIFY(controller->document().seriesOptions().isEmpty());
        _settle(*controller);
        QCOMPARE(_backend->requestsFor("Lookup.DocumentSeries").value(0).elementText("Query"), type);
        QCOMPARE(controller->document().seriesOptions(), options);
        QCOMPARE(controller->document().series(), series);
        QSignalSpy notices(controller.get(), &ClassicPaymentController::notice);
        QCOMPARE(_finish(*controller).has_value(), closes);
        if (!closes)
            QCOMPARE(notices.value(0).value(0).toString(), ui("documentNumberingMissing"));
    }

    // GT then RC at once, the GT reply last: only RC's series count.
    void staleSeriesDropped()
    {
        auto controller = _open(_input());
        // Each reply names its own query, GT1 or RC1, so the list shows which one was taken. The
        // GT reply is held back for 300 ms and arrives after the RC one, although it was asked for
        // first.
        _backend->setResponder("Lookup.DocumentSeries", [](const FakeBackend::Request &request) {
            FakeBackend::Reply reply = lookupReply("Serie", {request.elementText("Query") + "1"});
            if (request.elementText("Query") == u"GT")
                reply.delayMs = 300;
            return reply;
        });
        controller->selectDocumentType("GT");
        controller->selectDocumentType("RC");
        _settle(*controller);
        QCOMPARE(controller->document().seriesOptions(), QStringList{"RC1"});
        // Waiting beyond the 300 ms lets the late GT reply arrive; without this the test would end
        // before it could do harm.
        QTest::qWait(500);
        QCOMPARE(controller->document().seriesOptions(), QStringList{"RC1"});
        QCOMPARE(controller->document().series(), QStringLiteral("RC1"));
    }

    void sellersAndWarehouses()
    {
        // A seller is read from Valor or from Utilizador, repeats are dropped and the list is
        // sorted.
        _backend->setReply(
            "Lookup.Seller",
            FakeBackend::ok(FakeBackend::rows(
                {{{"Valor", "zeca@loja"}}, {{"Utilizador", "ana"}}, {{"Valor", "zeca@loja"}}}, "Table")));
        // A warehouse code may come in Codigo or in Armazem. For the repeated code 1 the later
        // description replaces the earlier one, and code 2, which has none, uses the code itself
        // as its label.
        _backend->setReply("Lookup.Warehouse",
                           FakeBackend::ok(FakeBackend::rows({{{"Codigo", "1"}, {"Descricao", "Loja"}},
                                                              {{"Armazem", "2"}},
                                                              {{"Codigo", "1"}, {"Descricao", "Loja nova"}}},
                                                             "Table")));
        ClassicPaymentInput in = _input();
        in.seller = QStringLiteral(" maria ");
        in.warehouse = QStringLiteral("2");
        auto controller = _open(in);
        QTRY_VERIFY(!controller->document().sellers().isEmpty());
        QTRY_VERIFY(!controller->document().warehouses().isEmpty());
        QCOMPARE(controller->document().sellers(), (QStringList{"ana", "zeca@loja"}));
        // The seller given at opening is not in the list, so none is selected; warehouse 2 is in
        // its list and stays chosen.
        QCOMPARE(controller->document().seller(), QString());
        QCOMPARE(controller->document().warehouses(),
                 (QList<std::pair<QString, QString>>{{"1", "Loja nova"}, {"2", "2"}}));
        QCOMPARE(controller->document().warehouse(), QStringLiteral("2"));
        QCOMPARE(_backend->requestsFor("Lookup.Seller").size(), 1);
    }

    void partial()
    {
        ClassicPaymentInput in = _input(3000);
        in.lines = {line("1", "BICA", "2", "5,00", "10,00"), line("2", "BICA", "2", "5,00", "10,00"),
                    line("3", "TOSTA", "1", "10,00", "10,00")};
        auto controller = _open(in);
        // The answers are used in order, one per selectPartial call: first one BICA at 5,00 and
        // one TOSTA at 10,00, which makes 1500 cents payable out of 3000, then no choice, then an
        // empty one.
        QList<PartialAnswer> answers = {
            QList<PosPartialCloseLine>{PosPartialCloseLine::fromLinha(in.lines.at(0), 1),
                                       PosPartialCloseLine::fromLinha(in.lines.at(2), 1)},
            std::nullopt,
            QList<PosPartialCloseLine>{},
        };
        QString reference;
        controller->setPartialChooser(
            [&](QString asked, QList<LinhaPos>) { return answerPartial(&answers, &reference, asked); });
        _type(*controller, "5");
        QVERIFY(controller->addPaymentPart());
        QVERIFY(run(controller->selectPartial()).ok());
        // The chooser is given the position, 4, and not the ticket number, 101.
        QCOMPARE(reference, QStringLiteral("4"));
        QCOMPARE(controller->payableCents(), 1500);
        QCOMPARE(controller->amountText(), QStringLiteral("15,00"));
        // The part of 5,00 was meant for the whole ticket, so choosing partial lines clears it and
        // offers the new 15,00 in full.
        QVERIFY(controller->paymentParts().isEmpty());
        // Nothing, or an empty choice, keeps the first choice.
        QVERIFY(run(controller->selectPartial()).ok());
        QVERIFY(run(controller->selectPartial()).ok());
        QCOMPARE(controller->partialLines().size(), 2);

        _type(*controller, "20");
        const auto request = _finish(*controller);
        QVERIFY(request);
        // For a partial close the payment goes out as a plain amount without parts. The 20.00
        // handed over is sent as it is, above the 15.00 payable.
        QVERIFY(request->paymentParts.isEmpty());
        QCOMPARE(request->amount, QStringLiteral("20.00"));
        QCOMPARE(request->partialLines, controller->partialLines());
    }

    // A join reads the open tables, lets the user choose, joins them on the
    // server and takes the ticket with the other table's lines.
    void joinAddsTheOtherTablesLines()
    {
        bool joined = false;
        // The same operation serves two readings: the query % lists the open tables, any other
        // query reads the ticket. Table 4 holds the controller's own ticket and table 9 is closed,
        // so only table 7 should be offered.
        _backend->setMobResponder("POS.Get", [&joined](const FakeBackend::Request &request) {
            if (request.elementText("Query") == u"%") {
                return FakeBackend::ok(FakeBackend::mobRows(
                    {{{"Mesa", "4"}, {"Talao", "101"}, {"Tipo_Documento", "FS"}, {"Total", "10,00"}},
                     {{"Mesa", "7"}, {"Talao", "102"}, {"Tipo_Documento", "FS"}, {"Total", "3,35"}},
                     {{"Mesa", "9"}, {"Talao", "103"}, {"Tipo_Documento", "FS"}, {"Fechado", "1"}}}));
            }
            RowList lines = {{{"Numero_Linha", "1"},
                              {"Referencia", "BICA"},
                              {"Quantidade", "1"},
                              {"Valor", "10,00"},
                              {"Valor_Linha_Total", "10,00"}}};
            // The second line appears only after the join request has arrived, so a ticket read
            // too early would keep a single line and a total of 1000.
            if (joined)
                lines.append({{"Numero_Linha", "2"},
                              {"Referencia", "AGUA"},
                              {"Quantidade", "1"},
                              {"Valor", "3,35"},
                              {"Valor_Linha_Total", "3,35"}});
            return FakeBackend::ok(FakeBackend::mobRows(lines));
        });
        _backend->setMobResponder("POS.JoinTables", [&joined](const FakeBackend::Request &) {
            joined = true;
            return FakeBackend::ok(FakeBackend::mobResult("<Resposta><OK>Ok</OK><Talao_Destino>101</Talao_Destino>"
                                                          "</Resposta>"));
        });
        ClassicPaymentInput in = _input(1000);
        in.documentType = QStringLiteral("FS");
        const GlobalData session = in.session;
        // The lambda holds its own copy of the session and hands it to joinAndRead by value, so
        // the coroutine depends neither on the input nor on the lambda.
        in.onJoinTables = [session](QStringList tickets) { return joinAndRead(session, true, tickets); };
        auto controller = _open(in);
        QList<PartialAnswer> partial = {
            QList<PosPartialCloseLine>{PosPartialCloseLine::fromLinha(in.lines.first(), 1)}};
        QString reference;
        controller->setPartialChooser(
            [&](QString asked, QList<LinhaPos>) { return answerPartial(&partial, &reference, asked); });
        // A partial choice is made before the join so that its removal can be seen: the chosen
        // lines belong to the old ticket and must not outlive it.
        QVERIFY(run(controller->selectPartial()).ok());
        QVERIFY(!controller->partialLines().isEmpty());
        RowList offered;
        controller->adjustments().setJoinChooser(
            [&offered](RowList candidates) { return answerJoin(&offered, QStringList{"102"}, candidates); });
        QVERIFY(run(controller->adjustments().joinTables()).ok());
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered.first().value(u"Mesa"), QStringLiteral("7"));
        QCOMPARE(_backend->mobRequests("POS.JoinTables").value(0).elementText("SourceTickets"), QStringLiteral("102"));
        QCOMPARE(controller->currentLines().size(), 2);
        QCOMPARE(controller->currentLines().at(1).Referencia, QStringLiteral("AGUA"));
        // The total is taken from the ticket read after the join: 1000 + 335 = 1335. The offered
        // amount follows it.
        QCOMPARE(controller->currentTotalCents(), 1335);
        QVERIFY(controller->partialLines().isEmpty());
        QCOMPARE(controller->amountText(), QStringLiteral("13,35"));
        QVERIFY(!controller->adjustments().joining());
    }

    void joinFailuresAndCancel_data()
    {
        QTest::addColumn<FakeBackend::Reply>("tables");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("failed");
        const auto tables = FakeBackend::ok(
            FakeBackend::mobRows({{{"Mesa", "7"}, {"Talao", "102"}, {"Tipo_Documento", "FS"}, {"Total", "3"}}}));
        QTest::newRow("cancelled") << tables << false << false;
        // Here and in the fault row reading the tables already fails, so the join is not reached.
        // The last row reads them and chooses a ticket, but the join's reply lacks the
        // confirmation.
        QTest::newRow("no reply") << FakeBackend::drop() << true << true;
        QTest::newRow("a fault") << FakeBackend::status(500, FakeBackend::fault("Erro")) << true << true;
        QTest::newRow("not confirmed") << tables << true << true;
    }

    void joinFailuresAndCancel()
    {
        QFETCH(FakeBackend::Reply, tables);
        QFETCH(bool, choose);
        QFETCH(bool, failed);
        _backend->setMobReply("POS.Get", tables);
        _backend->setMobReply("POS.JoinTables", FakeBackend::ok(FakeBackend::mobResult("<Resposta/>")));
        ClassicPaymentInput in = _input(1000);
        in.documentType = QStringLiteral("FS");
        const GlobalData session = in.session;
        // Reading is switched off, so in the last row the failure can come only from the join
        // itself and not from reading the ticket afterwards.
        in.onJoinTables = [session](QStringList tickets) { return joinAndRead(session, false, tickets); };
        auto controller = _open(in);
        RowList offered;
        const std::optional<QStringList> answer = choose ? std::optional(QStringList{"102"}) : std::nullopt;
        controller->adjustments().setJoinChooser(
            [&offered, answer](RowList candidates) { return answerJoin(&offered, answer, candidates); });
        QSignalSpy failures(&controller->adjustments(), &ClassicPaymentAdjustments::joinFailed);
        // Failures do not leave joinTables as exceptions: it ends normally, emits joinFailed once
        // and keeps the ticket. A cancelled choice is not a failure, so it emits nothing and sends
        // no join request.
        QVERIFY(run(controller->adjustments().joinTables()).ok());
        QCOMPARE(failures.size(), failed ? 1 : 0);
        QCOMPARE(controller->currentTotalCents(), 1000);
        QVERIFY(!controller->adjustments().joining());
        if (!choose)
            QCOMPARE(_backend->mobRequests("POS.JoinTables").size(), 0);
    }

    void joinIsAbsentWithoutTheOperation()
    {
        auto controller = _open(_input());
        QVERIFY(!controller->adjustments().canJoin());
        RowList offered;
        // A chooser with a ready answer is set, so the only thing lacking is the join operation.
        // joinTables then returns before it even asks for the open tables.
        controller->adjustments().setJoinChooser(
            [&offered](RowList candidates) { return answerJoin(&offered, QStringList{"9"}, candidates); });
        QVERIFY(run(controller->adjustments().joinTables()).ok());
        QCOMPARE(_backend->mobRequests("POS.Get").size(), 0);
    }
};

// Runs the tests under QCoreApplication: the event loop that the network, the timers and the
// coroutines need is there, but no window system. The moc include below is needed because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestClassicPaymentController)
#include "tst_classic_payment_controller.moc"
