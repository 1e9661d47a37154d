// The write table's rows for debt receipts, the e-invoice view and the current account.
#include "write_table.h"

#include "fake_backend.h"
#include "task_runner.h"

#include "platform/https_only.h"
#include "screens/finance/current_account_cancel_controller.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/fiscal_view_controller.h"
#include "screens/finance/receipt_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

// --- the receipt's payments and its creation ----------------------------------

// The receipt dialog of customer C1 for 100,00, open.
class ReceiptScreen : public Screen {
public:
    // The amount goes in as 10000, the dialog's 100,00 counted in hundredths. The last argument is
    // a callback that ends at once and ignores its row, so nothing the controller hands it has an
    // effect here.
    explicit ReceiptScreen(std::shared_ptr<BrevantService> service)
        : _receipt(DebtReceiptService(std::move(service), testSession), QStringLiteral("C1"), QStringLiteral("EUR"),
                   QStringLiteral("documentos"), 10000, [](Row) -> QCoro::Task<> { co_return; })
    {
        // qWaitFor keeps the event loop turning while the receipt is read. loaded() is asked once
        // busy() has cleared, because a read that failed also stops being busy. A constructor has
        // no result to return, so a receipt that did not open ends the run with qFatal instead of
        // letting a case write on a half-open dialog.
        if (!QTest::qWaitFor([this] { return !_receipt.busy(); }, TestSupport::waitLimitMs) || !_receipt.loaded())
            qFatal("the receipt did not open");
    }
    QString shown() const override { return _receipt.error().value_or(QString()); }

protected:
    ReceiptController _receipt;
};

// "Adicionar pagamento" of 30,00 in cash, no account chosen.
class PaymentScreen : public ReceiptScreen {
public:
    using ReceiptScreen::ReceiptScreen;
    QCoro::Task<> write(bool carriable) override
    {
        _receipt.setPaymentType(QStringLiteral("NU"));
        _receipt.setInput(QStringLiteral("Valor"), QStringLiteral("30"));
        // The uncarriable text goes on the bank's name alone. Valor stays a good 30, so the amount
        // gives no second reason for the payment to stay unsent.
        _receipt.setInput(QStringLiteral("Banco"), QStringLiteral("BCP") + (carriable ? QString() : uncarriable));
        co_await _receipt.addPayment();
    }
    // Not the amount left in place of the 30,00 typed.
    bool keepsTyped() const override
    {
        // Compares with the text of a carriable write. With 30,00 of the 100,00 paid, 70,00 would
        // be left, and a field refilled with that sum fails here.
        return _receipt.input(QStringLiteral("Valor")) == u"30" && _receipt.input(QStringLiteral("Banco")) == u"BCP";
    }
};

// Sets up the back end first and builds the screen last: the constructor waits until the receipt
// is loaded, so the replies must be in place by then. The same order holds in the other functions
// here that make a screen.
std::unique_ptr<Screen> _receiptPayment(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server)
{
    // The session's payments list each as it was added.
    serveWrite(
        backend, "DebtReceipt.Payment.Add", server,
        [](Server &held, const FakeBackend::Request &request) {
            Row payment;
            for (const char *name :
                 {"Tipo_Pagamento", "Conta", "Banco", "Numero", "Numero_Deposito", "Data_Pagamento", "Valor"})
                payment.insert(QString::fromLatin1(name), request.elementText(QString::fromLatin1(name)));
            // Appended without a look for an equal row, so a payment sent twice stays visible as
            // two rows.
            held.rows.append(payment);
        },
        FakeBackend::okRows({Row{{"Success", "1"}}}));
    serveRead(backend, QStringLiteral("DebtReceipt.Payment.Query"), server);
    return std::make_unique<PaymentScreen>(std::move(service));
}

// "Processar recebimento" once the payments make the amount.
class IssueScreen : public ReceiptScreen {
public:
    using ReceiptScreen::ReceiptScreen;
    QCoro::Task<> write(bool carriable) override
    {
        _receipt.setInput(QStringLiteral("Referencia_Externa"),
                          QStringLiteral("ENC-7") + (carriable ? QString() : uncarriable));
        _receipt.setInput(QStringLiteral("Observacoes"), QStringLiteral("Pago ao balcão"));
        co_await _receipt.issue();
    }
    bool keepsTyped() const override
    {
        // write() never sets the series. "A" is the one series the Lookup reply offers, so this
        // also checks that the chosen series is still there after the write.
        return _receipt.input(QStringLiteral("Referencia_Externa")) == u"ENC-7"
            && _receipt.input(QStringLiteral("Observacoes")) == u"Pago ao balcão" && _receipt.series() == u"A";
    }
};

std::unique_ptr<Screen> _receiptIssue(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    // Kind tells the two sorts of row apart, and the series names its document type in
    // Tipo_Documento. Both must say RC for series A to belong to the type offered.
    backend.setReply("DebtReceipt.Lookup",
                     FakeBackend::okRows({Row{{"Kind", "Type"}, {"Codigo", "RC"}},
                                          Row{{"Kind", "Series"}, {"Codigo", "A"}, {"Tipo_Documento", "RC"}}}));
    // A fixed reply: one payment of 100.00 equals the 10000 the screen was opened with, so nothing
    // is left to pay when issue() is called.
    backend.setReply("DebtReceipt.Payment.Query", FakeBackend::okRows({Row{{"Valor", "100.00"}}}));
    // A receipt is a document: kept whole, listed by its number and total.
    serveWriteAnswered(backend, "DebtReceipt.Create", server, [](Server &held, const FakeBackend::Request &request) {
        // The number comes from the count before the append: 700 on an empty list, then 701. A
        // second create therefore gets a number of its own and does not overwrite the first. The
        // total is fixed and negative, not taken from the request.
        Row receipt{{"Documento", QString::number(700 + held.rows.size())}, {"Valor_Total", "-100.00"}};
        for (const char *name :
             {"Entidade", "Moeda", "Tipo_Documento", "Serie", "Referencia_Externa", "Observacoes", "Data_Documento"})
            receipt.insert(QString::fromLatin1(name), request.elementText(QString::fromLatin1(name)));
        held.rows.append(receipt);
        // The reply names the number just stored, the same one Document.Read below finds the
        // receipt by.
        return FakeBackend::okRows({Row{{"Success", "1"}, {"Documento", receipt.value(u"Documento")}}});
    });
    // The responder holds its own shared pointer to the server, so it keeps the server alive and
    // sees the rows as they are at each request, not as they were at setup.
    backend.setResponder("DebtReceipt.Created.Query", [server](const FakeBackend::Request &) {
        // This row comes first even when no receipt exists, so the list is never empty. After one
        // create the reply has two rows: this one and document 700.
        RowList listed{Row{{"Confirmed", "1"}, {"Documento", "0"}}};
        // Just number and total are listed. As every receipt here totals -100.00, telling whose it
        // is takes the whole record, which Document.Read gives.
        for (const Row &receipt : server->rows)
            listed.append(
                Row{{"Documento", receipt.value(u"Documento")}, {"Valor_Total", receipt.value(u"Valor_Total")}});
        return FakeBackend::okRows(listed);
    });
    backend.setResponder("Document.Read", [server](const FakeBackend::Request &request) {
        for (const Row &receipt : server->rows) {
            if (receipt.value(u"Documento") == request.elementText("Query"))
                return FakeBackend::okRows({receipt});
        }
        // An unknown number is answered as a success without rows, not as an error.
        return FakeBackend::okRows({});
    });
    return std::make_unique<IssueScreen>(std::move(service));
}

// --- the finance screens that prepare, mark, classify and cancel -------------

// The e-invoice view's "Imprimir" and "Email" on the ticked submissions.
class FiscalScreen : public Screen, UnsentByAddress {
public:
    // The order matters: base classes are initialised before members, so UnsentByAddress takes the
    // service before it is moved into the FiscalService. Using the parameter after that move would
    // find it empty.
    FiscalScreen(std::shared_ptr<BrevantService> service, bool print)
        : UnsentByAddress(service),
          _fiscal(FiscalService(std::move(service), testSession),
                  [this](Row) -> QCoro::Task<> {
                      // Counts the prints opened. held() returns this count for the print case,
                      // because the server's rows do not change there.
                      ++_prints;
                      co_return;
                  }),
          _print(print)
    {
        // The checks run from left to right and stop at the first that fails: the controller must
        // be idle before the search starts, and the search must have succeeded before its rows are
        // looked at.
        if (!QTest::qWaitFor([this] { return !_fiscal.busy(); }, TestSupport::waitLimitMs)
            || !run(_fiscal.search()).ok() || _fiscal.rows().isEmpty())
            qFatal("the submissions were not read");
        // Ticks document 12 and leaves 13 unticked, so a write that took every row would differ
        // from one that took the selection.
        _fiscal.setTicked(_fiscal.rows().first(), true);
    }
    QCoro::Task<> write(bool carriable) override
    {
        // No text is typed on this screen, so there is no field to spoil. The unsendable case is
        // made through sendable(), and notSentWords() answers with the HttpsOnly refusal to match.
        sendable(carriable);
        // A repeat after the re-read ticks again what it shows.
        if (_fiscal.selection().isEmpty() && !_fiscal.rows().isEmpty())
            _fiscal.setTicked(_fiscal.rows().first(), true);
        // Returned without co_await, so write() is a plain function and the caller awaits the
        // controller's own task.
        return _print ? _fiscal.printSelection() : _fiscal.emailSelection();
    }
    QString shown() const override { return _fiscal.error().value_or(QString()); }
    QString notSentWords() const override { return HttpsOnly::refusal(); }
    bool rereads() const override { return !_print; }
    QString unknownWords() const override
    {
        return _print ? QStringLiteral("O servidor não deu uma resposta clara e a impressão não abriu: pode ter sido "
                                       "preparada. Confirme os documentos escolhidos antes de repetir.")
                      : Screen::unknownWords();
    }
    // A print prepared again replaces the last: what counts is one print opened.
    int held(const Server &server) const override { return _print ? _prints : server.applied; }
    bool keepsTyped() const override { return _fiscal.selection() == QStringList{QStringLiteral("12")}; }

private:
    FiscalViewController _fiscal;
    bool _print;
    int _prints = 0;
};

std::unique_ptr<Screen> _fiscal(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                std::shared_ptr<Server> server, bool print)
{
    server->rows = {Row{{"Documento", "12"}, {"Numero_Documento", "FT A/12"}, {"Email", "0"}},
                    Row{{"Documento", "13"}, {"Numero_Documento", "FT A/13"}, {"Email", "0"}}};
    serveWrite(
        backend, print ? "Fiscal.Print.Prepare" : "Fiscal.Email.Select", server,
        [print](Server &held, const FakeBackend::Request &request) {
            // Preparing a print leaves the submissions as they are; the e-mail branch below is the
            // one that marks them.
            if (print)
                return;
            for (Row &row : held.rows) {
                // Documentos is a comma-separated list compared item by item: "12" marks row 12
                // alone, "12,13" both, and "112" would not match 12. Marking a row twice still
                // leaves "1", so a repeat shows in server.applied, not in the rows.
                if (request.elementText("Documentos").split(u',').contains(row.value(u"Documento")))
                    row.insert(QStringLiteral("Email"), QStringLiteral("1"));
            }
        },
        FakeBackend::okRows({Row{{"Servidor", "relatorios.loja.pt"}, {"Relatorio", "EF"}}}));
    serveRead(backend, QStringLiteral("Fiscal.Query"), server);
    return std::make_unique<FiscalScreen>(std::move(service), print);
}

// The debt module with customer C1 and its open items read.
class DebtScreen : public Screen, UnsentByAddress {
public:
    explicit DebtScreen(std::shared_ptr<BrevantService> service, bool prepare)
        : UnsentByAddress(service),
          _debts(DebtReceiptService(std::move(service), testSession), [](Row) -> QCoro::Task<> { co_return; }),
          _prepare(prepare)
    {
        // Set before anything can call process(). The opener answers false at once, so no receipt
        // screen is built.
        _debts.setReceiptOpener([this](DebtReceiptController::ReceiptRequest) -> QCoro::Task<bool> {
            ++_receipts;
            co_return false;
        });
        // Each step needs the one before: idle, then the customer, then that customer's items. The
        // selection must have size 1 before row 0 is ticked below, matching the single item the
        // back end holds.
        if (!QTest::qWaitFor([this] { return !_debts.loading(); }, TestSupport::waitLimitMs)
            || !run(_debts.chooseEntity(QStringLiteral("C1"))).ok() || !run(_debts.search()).ok()
            || _debts.selection().size() != 1)
            qFatal("the open items were not read");
        // The class change names its row by index and needs no tick, so the tick is made for the
        // preparation alone.
        if (_prepare)
            run(_debts.selectRow(0, true));
    }
    QCoro::Task<> write(bool carriable) override
    {
        if (_prepare) {
            sendable(carriable);
            co_await _debts.process();
            _shown = _debts.message().value_or(QString());
            co_return;
        }
        // saveClass() gives back the failure's text, or nothing when the class was saved. Class C
        // differs both from the item's A and from the colleague's B, so the three can be told
        // apart.
        const std::optional<QString> notSaved
            = co_await _debts.saveClass(0, QStringLiteral("C") + (carriable ? QString() : uncarriable));
        // Runs after a successful save alone, and before message() is read below, so that a
        // message it leaves is the one shown.
        if (!notSaved)
            co_await _debts.afterClassChange();
        _shown = notSaved ? *notSaved : _debts.message().value_or(QString());
    }
    QString shown() const override { return _shown; }
    QString notSentWords() const override { return _prepare ? HttpsOnly::refusal() : Screen::notSentWords(); }
    bool rereads() const override { return !_prepare; }
    QString unknownWords() const override
    {
        return _prepare ? QStringLiteral("O servidor não deu uma resposta clara: a preparação dos documentos pode "
                                         "ter sido feita. Nenhum recibo foi criado; confirme a seleção antes de "
                                         "processar de novo.")
                        : Screen::unknownWords();
    }
    // A preparation names the documents the receipt settles: a second
    // replaces the first.
    int held(const Server &server) const override { return _prepare ? int(server.rows.size()) : server.applied; }
    // The ticks stay for a repeat; the class dialog keeps its own choice.
    bool keepsTyped() const override { return !_prepare || _debts.isTicked(0); }

private:
    DebtReceiptController _debts;
    bool _prepare;
    int _receipts = 0;
    // Filled at the end of write(), because a failed saveClass() returns its text as a value while
    // the other outcomes are read from message().
    QString _shown;
};

std::unique_ptr<Screen> _debt(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                              std::shared_ptr<Server> server, bool prepare)
{
    const Row item{{"Documento", "12"}, {"Sequencia", "1"}, {"Data", "2026-02-01"}, {"Sistema", "0"},
                   {"Valor_Divida", "100,00"}, {"Classe", "A"}};
    // For a preparation, server->rows holds what was prepared, not the open items, which come from
    // a fixed reply. It is assigned, not appended to, so held() gives 1 after one preparation and
    // still 1 after a second.
    if (prepare) {
        backend.setReply("DebtReceipt.Query", FakeBackend::okRows({item}));
        serveWrite(
            backend, "DebtReceipt.Prepare", server,
            [](Server &held, const FakeBackend::Request &request) {
                held.rows = {Row{{"Entidade", request.elementText("Entidade")},
                                 {"Ver", request.elementText("Ver")},
                                 {"Selections", request.elementText("Selections")}}};
            },
            FakeBackend::okRows({Row{{"Success", "1"}}}));
        return std::make_unique<DebtScreen>(std::move(service), true);
    }
    server->rows = {item};
    // The reply carries the class the request chose.
    serveWriteAnswered(backend, "DebtReceipt.Class.Save", server, [](Server &held, const FakeBackend::Request &request) {
        // An item is found by document and sequence together, so another line of document 12 would
        // keep its class.
        for (Row &row : held.rows) {
            if (row.value(u"Documento") == request.elementText("Documento")
                && row.value(u"Sequencia") == request.elementText("Sequencia"))
                row.insert(QStringLiteral("Classe"), request.elementText("Classe"));
        }
        return FakeBackend::okRows({Row{{"Classe", request.elementText("Classe")}}});
    });
    serveRead(backend, QStringLiteral("DebtReceipt.Query"), server);
    return std::make_unique<DebtScreen>(std::move(service), false);
}

// The current account's "Anular documento".
class AccountCancelScreen : public Screen {
public:
    // Nothing is waited for here: the document's row is passed in ready, so the dialog can be
    // written on at once.
    explicit AccountCancelScreen(std::shared_ptr<BrevantService> service)
        : _cancel(CurrentAccountService(std::move(service), testSession), Row{{"Documento", "42"}, {"Descricao", "FT A/42"}})
    {
    }
    QCoro::Task<> write(bool carriable) override
    {
        _cancel.setSituation(QStringLiteral("1"));
        _cancel.setReason(QStringLiteral("Cliente desistiu") + (carriable ? QString() : uncarriable));
        return _cancel.cancelDocument();
    }
    QString shown() const override { return _cancel.error().value_or(QString()); }
    bool keepsTyped() const override { return _cancel.reason() == u"Cliente desistiu"; }

private:
    CurrentAccountCancelController _cancel;
};

std::unique_ptr<Screen> _accountCancel(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                       std::shared_ptr<Server> server)
{
    server->rows = {Row{{"Documento", "42"}, {"Anulado", "0"}}};
    serveWrite(
        backend, "Document.Cancel", server,
        [](Server &held, const FakeBackend::Request &request) {
            // first() needs a row in the list; the one set above provides it. The reason is stored
            // beside the mark, so a cancellation by someone else, with "Erro de faturação", reads
            // differently from this screen's "Cliente desistiu".
            held.rows.first().insert(QStringLiteral("Anulado"), "1");
            held.rows.first().insert(QStringLiteral("Motivo"), request.elementText("Motivo"));
        },
        FakeBackend::okRows({Row{{"Documento", "42"}, {"Anulado", "1"}}}));
    serveRead(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<AccountCancelScreen>(std::move(service));
}

} // namespace

// Each entry pairs a write operation with the operation its result is read by, and with the
// function that sets up the back end and the screen. _fiscal and _debt serve two cases each, so a
// lambda fixes their last argument; the others are passed as they are.
const Cases &WriteTable::financeWrites()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A Colleague's value must differ from what the screen sends, as ENC-8 does from ENC-7
    // and document 13 from 12; if equal, the two writes could not be told apart by that field.
    static const Cases cases{
        {"receipt Payment.Add",
         {"DebtReceipt.Payment.Add", "DebtReceipt.Payment.Query", _receiptPayment, {}, true,
          Colleague{"Conta", "BCP"}}},
        {"receipt Create",
         {"DebtReceipt.Create", "Document.Read", _receiptIssue, {}, false, Colleague{"Referencia_Externa", "ENC-8"},
          false, true}},
        {"fiscal Print.Prepare",
         {"Fiscal.Print.Prepare", "Fiscal.Query",
          [](FakeBackend &b, auto service, auto server) { return _fiscal(b, service, server, true); }, {}, false,
          Colleague{"Documentos", "13"}}},
        {"fiscal Email.Select",
         {"Fiscal.Email.Select", "Fiscal.Query",
          [](FakeBackend &b, auto service, auto server) { return _fiscal(b, service, server, false); }, {}, false,
          Colleague{"Documentos", "13"}}},
        {"debt Prepare",
         {"DebtReceipt.Prepare", "DebtReceipt.Query",
          [](FakeBackend &b, auto service, auto server) { return _debt(b, service, server, true); }, {}, false,
          Colleague{"Ver", "duplicatas"}}},
        {"debt Class.Save",
         {"DebtReceipt.Class.Save", "DebtReceipt.Query",
          [](FakeBackend &b, auto service, auto server) { return _debt(b, service, server, false); }, {}, false,
          Colleague{"Classe", "B"}}},
        {"current account Document.Cancel",
         {"Document.Cancel", "Document.Read", _accountCancel, {}, false, Colleague{"Motivo", "Erro de faturação"}}},
    };
    return cases;
}
