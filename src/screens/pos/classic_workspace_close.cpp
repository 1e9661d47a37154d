// The close flow of the classic controller: the payment step, then, as one
// guarded operation, the check that the ticket did not change meanwhile,
// the customer and payments written to the ticket, the close (full, or
// partial through the pending-close store), the check that the ticket left
// the table, the fiscal data and VAT summary of the issued document, and
// the receipt preview.
#include "screens/pos/classic_workspace.h"

#include "pos/models/classic_terminal.h"
#include "pos/models/pos_document_reference.h"
#include "pos/services/classic_close_reply.h"
#include "pos/services/pos_close_attempt_store.h"
#include "pos/services/pos_fiscal_data.h"
#include "pos/services/pos_invoice_builder.h"
#include "pos/services/pos_iva_parser.h"
#include "pos/services/pos_service.h"
#include "screens/pos/classic_workspace_pages.h"
#include "services/customer_document_policy.h"
#include "support/format_exception.h"
#include "support/money_text.h"
#include "texts/ferv_text.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <chrono>

namespace {

Q_LOGGING_CATEGORY(_closeLog, "brevant.pos.close")

using namespace std::chrono_literals;

// Given to PosService::posVat in milliseconds, so 15000.
constexpr auto _vatTimeout = 15s;
// Each of these reads comes after a pause, so an unconfirmed close waits 3 x 350 = 1050 ms besides
// the time of the reads themselves.
constexpr int _confirmationReads = 3;
constexpr auto _confirmationPause = 350ms;
// The first of these reads has no pause before it, so at most 5 x 700 = 3500 ms are spent waiting.
constexpr int _fiscalReads = 6;
constexpr auto _fiscalPause = 700ms;

// _closeTicket fills {p0} with the total it has just read, not the one the payment step showed.
const QString _ticketChangedText = QStringLiteral(
    "O talão foi alterado noutro posto. As parcelas indicadas foram limpas. Novo total: {p0}.");

// What one close issues, from the payment request or the defaults of a
// quick close.
struct CloseValues {
    QString documentType; // trimmed, upper case
    QString series;
    QString paymentMethod;
    // What the receipt shows as paid. A full close may send "0" to the server instead, so this
    // value must stay as it is after the payments are recorded.
    QString amount;
    QString taxId;
    QString entity;
    std::optional<QString> customerName;
    std::optional<QString> email;
    std::optional<QString> originalDocumentType;
    std::optional<QString> originalSeries;
    std::optional<QString> originalNumber;
    std::optional<QString> reason;
    // Empty means one payment of the whole amount by paymentMethod.
    QList<PosInvoicePaymentPart> paymentParts;
    QList<PosPartialCloseLine> partialLines;

    // The lines are the only mark of a partial close; there is no separate flag to keep in step
    // with them.
    bool partial() const { return !partialLines.isEmpty(); }
    // The comparison is exact and relies on _values having trimmed and upper-cased the type: " vm"
    // has become "VM" by then.
    bool tableView() const { return documentType == u"VM"; }
};

// Turns blank text into no value, so callers can chain value_or for their default: " B " gives
// "B", while "   " gives none.
std::optional<QString> _nonBlank(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Settles what to issue. A null request is a quick close, which takes the company's document type,
// series "A", payment "N" and the ticket's own total and customer. With a request, its filled
// fields win and most blank ones fall back to those same ticket values.
CloseValues _values(const ClassicPaymentRequest *request, const QString &companyType, std::optional<qint64> total,
                    const QString &vat, const std::optional<PosEntitySearchResult> &entity)
{
    CloseValues values;
    const QString entityCode = entity ? entity->entityCode.trimmed() : QString();
    const std::optional<QString> entityName = entity ? std::optional<QString>(entity->name) : std::nullopt;
    const QString wholeAmount = MoneyText::formatCentsWithPoint(total.value_or(0));
    if (!request) {
        values.documentType = companyType.trimmed().toUpper();
        values.series = QStringLiteral("A");
        values.paymentMethod = QStringLiteral("N");
        values.amount = wholeAmount;
        values.taxId = vat.trimmed();
        values.entity = entityCode;
        values.customerName = entityName;
        return values;
    }
    // A request type of " fr " gives "FR"; a blank one with company type "fs" gives "FS".
    values.documentType = (_nonBlank(request->documentType).value_or(companyType)).trimmed().toUpper();
    values.series = _nonBlank(request->series).value_or(QStringLiteral("A"));
    // Trimmed only: a blank payment type stays blank and does not become the "N" of a quick close.
    values.paymentMethod = request->paymentType.trimmed();
    values.amount = _nonBlank(request->amount).value_or(wholeAmount);
    values.taxId = _nonBlank(request->taxId).value_or(vat.trimmed());
    values.entity = _nonBlank(request->customerCode).value_or(entityCode);
    // The name from the payment step comes first, then the name of the customer chosen on the
    // ticket; with neither it stays unset.
    values.customerName = _nonBlank(request->customerName);
    if (!values.customerName)
        values.customerName = entityName;
    // From here on the fields are taken over as the payment step gave them, without trimming or
    // defaults.
    values.email = request->email;
    values.originalDocumentType = request->originalDocumentType;
    values.originalSeries = request->originalSeries;
    values.originalNumber = request->originalNumber;
    values.reason = request->reason;
    values.paymentParts = request->paymentParts;
    values.partialLines = request->partialLines;
    return values;
}

// Shared by full and partial closes. It carries values.amount; a full close overwrites that
// afterwards when the payments already stand on the ticket.
PosCloseRequest _closeRequest(const CloseValues &values, const QString &ticket)
{
    return PosCloseRequest{.amount = values.amount,
                           .taxId = values.taxId,
                           .documentType = values.documentType,
                           .email = values.email,
                           .customerName = values.customerName,
                           .originalNumber = values.originalNumber,
                           .originalDocumentType = values.originalDocumentType,
                           .paymentType = values.paymentMethod,
                           .reason = values.reason,
                           .originalSeries = values.originalSeries,
                           .series = values.series,
                           .ticket = ticket};
}

// Built outside the coroutines: g++ 12 mishandles large braced
// initialisers inside them.
PosPartialCloseRequest _partialRequest(const CloseValues &values, const QString &ticket, const QString &snapshot,
                                       const QString &table)
{
    PosPartialCloseRequest request;
    request.close = _closeRequest(values, ticket);
    // Built from the snapshot of the payment step, so a repeated attempt on an unchanged ticket
    // carries the same fingerprint and a changed ticket gives another.
    request.fingerprint = QStringLiteral("classic-partial|") + snapshot;
    request.lines = values.partialLines;
    request.table = table;
    request.paymentParts = values.paymentParts;
    return request;
}

// The receipt's totals as finished text. A full close takes them from the ticket before it closed,
// a partial one from the fiscal data and its own lines.
struct ReceiptTexts {
    QString net;
    QString tax;
    QString total;
};

// Gathers what the receipt is built from. The paid amount is values.amount and not the amount sent
// with the close, and the document is named by closedTicket, which for a partial close differs
// from the ticket still open on the table.
PosInvoiceBuilder::Pedido _pedido(const CloseValues &values, const QString &table, const QString &closedTicket,
                                  const ReceiptTexts &texts, const QList<LinhaPos> &lines,
                                  const QList<PosIvaSummary> &vatRows)
{
    PosInvoiceBuilder::Pedido pedido;
    pedido.customerVat = values.taxId;
    pedido.discount = QStringLiteral("0");
    pedido.documentType = values.documentType;
    pedido.vat = texts.tax;
    pedido.ivaRows = vatRows;
    pedido.lines = lines;
    pedido.table = table;
    pedido.paidAmount = values.amount;
    pedido.paymentType = values.paymentMethod;
    pedido.net = texts.net;
    pedido.documentId = closedTicket;
    pedido.serviceFee = QStringLiteral("0");
    pedido.total = texts.total;
    pedido.paymentParts = values.paymentParts;
    return pedido;
}

// Throws the translated text with its {name} places filled from values. Being noreturn, it lets
// the checks in _closeTicket read as plain guards with nothing after them.
[[noreturn]] void _failWith(const PosText &text, const QString &portuguese, const TextValues &values = {})
{
    throw ClassicCloseError(text.literal(portuguese, values));
}

} // namespace

// ---- The flow -----------------------------------------------------------------

QCoro::Task<> ClassicWorkspace::_close(QString position, bool quick)
{
    // The workspace can be destroyed while a coroutine is suspended. The QPointer then turns null,
    // so it is tested after a wait before any member is touched again.
    QPointer<ClassicWorkspace> self(this);
    // Held until this coroutine ends, so it spans every repeated round and not just the first.
    const CloseScope scope = beginClose();
    // A ticket changed during the payment step is paid again from a new
    // payment step, never closed in the old one's terms.
    bool again = co_await _closeOnce(position, quick);
    // Later rounds pass false, so a quick close whose ticket changed now shows the payment step
    // with the new total instead of charging an amount nobody has seen.
    while (self && again)
        again = co_await _closeOnce(position, false);
}

// One round of the close. It answers true only when the ticket changed during the payment step and
// still has something to pay; cancelling, failing and succeeding all answer false and end the loop
// in _close.
QCoro::Task<bool> ClassicWorkspace::_closeOnce(QString position, bool quick)
{
    QPointer<ClassicWorkspace> self(this);
    const bool drained = co_await drainForClose();
    if (!self || !drained)
        co_return false;
    // In this mode nothing is closed here: the normal command finishes the entry and the quick one
    // does nothing. No member is used after the wait, so self needs no further test.
    if (entryOnly()) {
        if (!quick)
            co_await _finishEntry();
        co_return false;
    }
    // The payment step must start from the ticket as the server has it, because the snapshot and
    // the total shown are both taken from this read.
    const bool read = co_await run([this] { return readTicket(); });
    if (!self || !read)
        co_return false;
    const PosText t = text();
    if (_talao.isEmpty() || _lines.isEmpty() || !_total) {
        co_await _notice(t.ui(QStringLiteral("document")), t.ui(QStringLiteral("selectTicketWithItems")));
        co_return false;
    }
    // The reference for the change check in _closeTicket. It is taken for a quick close too, and
    // _ticketStateAfter moves it forward when the payment step itself alters the ticket.
    _paymentTicketSnapshot = ticketSnapshot();
    std::optional<ClassicPaymentRequest> request;
    if (!quick) {
        // This copy of the pointer keeps the pages alive while the payment step is open, even if
        // the workspace goes away meanwhile.
        const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
        ClassicPaymentInput input = _paymentInput(position);
        request = co_await pages->pay(std::move(input));
        if (!self || !request)
            co_return false;
    }
    // Shared because the operation outlives this statement and reports through it. It is set on
    // one path only, the changed ticket, so a failed close leaves it false and is not repeated.
    auto changed = std::make_shared<bool>(false);
    // The operation is made before the co_await: g++ 12 destroys the
    // captures of a lambda made inside a co_await expression while the
    // coroutine it started still uses them.
    std::shared_ptr<const ClassicPaymentRequest> shared;
    // Left null for a quick close, which _values reads as the sign to use its defaults.
    if (request)
        shared = std::make_shared<const ClassicPaymentRequest>(*request);
    std::function<QCoro::Task<>()> closeItself = [this, shared, changed] { return _closeTicket(shared, changed); };
    co_await run(std::move(closeItself));
    if (!self)
        co_return false;
    // A ticket that was emptied or closed elsewhere has nothing left to pay, so no new payment
    // step opens for it.
    co_return *changed && !_talao.isEmpty() && !_lines.isEmpty();
}

// Copies the ticket, customer and session for the payment step and adds the operations it may call
// back. The values do not follow later changes; the discount and join callbacks return the new
// state instead.
ClassicPaymentInput ClassicWorkspace::_paymentInput(const QString &position)
{
    QPointer<ClassicWorkspace> self(this);
    ClassicPaymentInput input;
    input.session = _session;
    input.ticket = _talao;
    input.totalCents = _total.value_or(0);
    input.lines = _linhas;
    input.position = position;
    input.positionLabel = positionKind();
    input.documentType = _companyDocumentType;
    input.taxId = _vat;
    input.customerName = _entity ? _entity->name : QString();
    input.customerEmail = _entity ? _entity->email : QString();
    input.customerCode = _entity ? _entity->entityCode : QString();
    // Tells a missing customer apart from a chosen one whose fields are empty, since both give
    // empty texts above.
    input.customerChosen = _entity.has_value();
    input.seller = _session.vendedor();
    input.warehouse = _session.iMerla();
    input.tableZero = mesaZero();
    input.user = _session.utilizador();
    input.country = companyCountry();
    // The callbacks hold the QPointer and not this, so one called after the workspace is gone
    // finds null and ends in an orderly way.
    input.onDiscount = [self](qint64 percentScaled, qint64 amountCents) {
        return _discountTicket(self, percentScaled, amountCents);
    };
    input.findCustomerByTaxId = [self](QString taxId) { return _customerByTaxId(self, std::move(taxId)); };
    // On other terminals the callback stays an empty function.
    if (_terminal == PosTerminal::restaurante || _terminal == PosTerminal::restaurante2)
        input.onJoinTables = [self](QStringList tickets) { return _joinTickets(self, std::move(tickets)); };
    return input;
}

// Carries out one close. The refusals that need no server answer come before the first write, so
// they leave the ticket untouched. Once the close has been sent, a failure may concern a document
// that already exists, which is why those texts point to the history instead of inviting a repeat.
QCoro::Task<> ClassicWorkspace::_closeTicket(std::shared_ptr<const ClassicPaymentRequest> request,
                                             std::shared_ptr<bool> changed)
{
    QPointer<ClassicWorkspace> self(this);
    const PosText t = text();
    // Copied before the first wait, so all requests of this close use the same session whatever
    // happens to the member.
    const GlobalData session = _session;

    // The ticket must still be the one the payment step was for.
    co_await readTicket();
    if (!self)
        co_return;
    // Leaves before anything is written. The flag makes _closeOnce answer true, and _close then
    // opens a new payment step.
    if (ticketSnapshot() != _paymentTicketSnapshot) {
        *changed = true;
        const QStringList newTotal{MoneyText::formatCents(_total.value_or(0))};
        Q_EMIT notice(FervText::format(_ticketChangedText, newTotal));
        co_return;
    }

    // What is issued, and whether it may be.
    CloseValues values = _values(request.get(), _companyDocumentType, _total, _vat, _entity);
    // Kept apart from _talao, which the reads below replace; the confirmation loop compares the
    // two to see whether the ticket has left.
    const QString ticket = _talao;
    const QString table = activeMesa();
    if (!CustomerDocumentPolicy::canIssue(values.documentType, values.taxId))
        _failWith(t, QStringLiteral("O documento requer contribuinte válido."));
    // _nonBlank turns an empty customer code into no value for this check. Type "DB" gets the
    // credit note text, the other types that need a customer share the second text.
    if (CustomerDocumentPolicy::requiresCustomer(values.documentType)
        && !CustomerDocumentPolicy::hasCustomer(_nonBlank(values.entity))) {
        _failWith(t,
                  values.documentType == u"DB" ? QStringLiteral("Nota de crédito requer cliente associado.")
                                               : QStringLiteral("Fatura/Recibo requer cliente associado."));
    }
    if (values.tableView() && values.partial())
        _failWith(t, QStringLiteral("A visualização de mesa requer o talão completo."));
    // The type a table view is really sent with, derived from the company's type. It is worked out
    // here, before any write, so an unsupported type is refused while the ticket is still
    // unchanged.
    QString sourceType;
    if (values.tableView()) {
        try {
            sourceType = PosTablePreviewContract::sourceDocumentType(_companyDocumentType);
        } catch (const FormatException &) {
            _failWith(t, QStringLiteral("Visualização de mesa não suportada para o tipo de documento {type}."),
                      {{QStringLiteral("type"), _companyDocumentType}});
        }
    }

    // What the receipt prints, as the ticket stands now.
    QList<LinhaPos> receiptLines;
    // The lines are copied now because later reads and the clearing after the close replace
    // _linhas, while the receipt is built only at the end.
    if (values.partial()) {
        for (const PosPartialCloseLine &line : std::as_const(values.partialLines))
            receiptLines.append(line.toLinhaPos());
    } else {
        receiptLines = _linhas;
    }
    // Taken before the close for the same reason: afterwards the members describe whatever is on
    // the table then.
    const qint64 subtotal = _subtotal.value_or(0);
    const qint64 tax = _tax.value_or(0);
    const qint64 total = _total.value_or(0);

    // The customer and tax number on the ticket, checked back.
    const bool chosenEntity = _entity && !_entity->entityCode.trimmed().isEmpty();
    // Skipped for a table view, and when there is neither a tax number nor a customer to write.
    if (!values.tableView() && (!values.taxId.isEmpty() || chosenEntity)) {
        const std::optional<QString> reply = co_await PosService::posVat(
            session, values.entity, table, ClassicTerminal::positionFlag(_terminal), ticket, values.taxId,
            std::chrono::duration_cast<std::chrono::milliseconds>(_vatTimeout));
        if (!self)
            co_return;
        // A missing reply, a blank one and one that reports failure all stop the close; only an
        // explicit success goes on.
        if (!reply || reply->trimmed().isEmpty() || !ClassicCloseReply::soapOk(reply)) {
            const QString said = reply ? ClassicCloseReply::read(*reply).detail()
                                       : t.literal(QStringLiteral("sem resposta"));
            _failWith(t, QStringLiteral("Pos.Vat retornou erro: {response}"), {{QStringLiteral("response"), said}});
        }
        // The reread has to come before the identity check, so that the check sees what the server
        // stored and not what was sent.
        co_await readTicket();
        if (!self)
            co_return;
        _requireSelectedTicketIdentity(values.entity, values.taxId);
    }

    // The payments, replaced on the ticket (a partial close carries
    // its own; delivery notes and table views record none).
    QString closeAmount = values.amount;
    // Decides where the payment is recorded. For an "FR" of 12.50 paid as 5.00 and 7.50, both
    // parts go on the ticket, the close sends "0" and the receipt still shows 12.50 as paid. A
    // "TL" records nothing and keeps its amount in the close.
    if (!values.partial()) {
        if (values.tableView()) {
            closeAmount = QStringLiteral("0");
        } else if (values.documentType != u"TL") {
            if (!values.paymentParts.isEmpty()) {
                co_await _prepareTicketPayments(session, t, values.paymentParts, ticket);
                // The close request and the receipt have room for one payment type, so the first
                // part gives it; the full list still goes to the receipt through paymentParts.
                values.paymentMethod = values.paymentParts.first().paymentType;
            } else {
                co_await _prepareTicketPayment(session, t, values.amount, values.paymentMethod, ticket);
            }
            if (!self)
                co_return;
            // The payments now stand on the ticket, so the close itself carries no amount.
            closeAmount = QStringLiteral("0");
        }
    }

    // The close.
    QString closedTicket = ticket;
    // The partial path ends with a new ticket number from the acknowledgement. The full path keeps
    // the number and must instead see the ticket leave the table.
    if (values.partial()) {
        const PosPartialCloseRequest partial = _partialRequest(values, ticket, _paymentTicketSnapshot, table);
        std::optional<PosPartialCloseAck> ack;
        try {
            // Each failure is turned into a text for the user: an uncertain outcome has its own,
            // and other format errors show their translated message.
            ack = co_await PosService::partialClosePOS(session, partial);
        } catch (const PosCloseUncertainException &) {
            throw ClassicCloseError(t.literal(PosCloseUncertainException::text()));
        } catch (const FormatException &error) {
            // The codes checked before sending have texts of their own.
            if (error.message().contains(u"TAX_ID_REQUIRED") || error.message().contains(u"REFERENCE_REQUIRED"))
                throw;
            throw ClassicCloseError(t.literal(error.message()));
        }
        if (!self)
            co_return;
        if (!ack)
            throw ClassicCloseError(t.ui(QStringLiteral("closeConfirmFailed")));
        // The issued part has its own number, used for the fiscal data, the VAT summary and the
        // receipt. The original number is still needed to confirm the pending record.
        closedTicket = ack->issuedTicket;
    } else {
        PosCloseRequest close = _closeRequest(values, ticket);
        close.amount = closeAmount;
        // Only the request is changed. values keeps "VM", so the receipt is still built as a table
        // view.
        if (values.tableView()) {
            close.documentType = sourceType;
            close.paymentType = QStringLiteral("CC");
            close.series = QStringLiteral("A");
        }
        const std::optional<QString> reply = co_await PosService::closePOS(session, close);
        if (!self)
            co_return;
        // No answer is not taken as success, and the close is not sent again from here.
        if (!reply || reply->trimmed().isEmpty())
            throw ClassicCloseError(t.ui(QStringLiteral("closeConfirmFailed")));
        const ClassicCloseReply judged = ClassicCloseReply::read(*reply);
        if (judged.hasCloseError()) {
            // The raw reply goes to the debug log only; the user gets the worded error.
            qCDebug(_closeLog).noquote() << "Classic POS.Close erro:" << *reply;
            throw ClassicCloseError(judged.closeErrorText(t));
        }

        // The ticket must have left the table.
        bool left = false;
        // Pauses before each read and stops at the first that shows the ticket gone. If the first
        // read still finds it with lines and the second finds none, the loop ends after 700 ms of
        // pauses.
        for (int read = 0; read < _confirmationReads && !left; ++read) {
            co_await QCoro::sleepFor(_confirmationPause);
            if (!self)
                co_return;
            co_await readTicket();
            if (!self)
                co_return;
            // Another ticket number counts as well as an empty table, because a table view is
            // followed by a fresh open copy.
            left = _talao != ticket || _lines.isEmpty();
        }
        // Nothing is cleared or printed while the close is unconfirmed.
        if (!left)
            _failWith(t, QStringLiteral("Fecho pendente de confirmação. Consulte o histórico."));
        // A table view must leave an open copy behind. Going from ticket 10 to ticket 11 with
        // lines passes; an empty table satisfied the loop above but is an error here.
        if (values.tableView() && (_talao.isEmpty() || _lines.isEmpty()))
            _failWith(t,
                      QStringLiteral("A visualização foi emitida, mas não foi possível confirmar a cópia aberta na "
                                     "mesa. Consulte o histórico antes de repetir."));
    }

    // The issued document as the server has it.
    const PosFiscalData fiscal = co_await _readFiscalDataAfterClose(session, closedTicket);
    if (!self)
        co_return;
    // The document is already closed at this point; only the receipt is withheld, since it would
    // lack its fiscal identity.
    if (!fiscal.hasFiscalIdentity())
        _failWith(t,
                  QStringLiteral("Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                                 "Consulte o histórico antes de imprimir."));
    // An empty list is accepted here and does not stop the receipt.
    const QList<PosIvaSummary> vatRows = co_await _buscarResumoIvaAposFecho(session, closedTicket);
    if (!self)
        co_return;

    // The receipt.
    QString netText = MoneyText::formatCentsWithPoint(subtotal);
    QString taxText = MoneyText::formatCentsWithPoint(tax);
    QString totalText = MoneyText::formatCentsWithPoint(total);
    // The totals saved earlier cover the whole ticket, so a partial receipt takes net and tax from
    // the issued document, with "0" for a missing one, and adds up its own lines: 350 and 420
    // cents make a total of 770.
    if (values.partial()) {
        netText = fiscal.netAmount.value_or(QStringLiteral("0"));
        taxText = fiscal.taxAmount.value_or(QStringLiteral("0"));
        qint64 linesTotal = 0;
        // A line whose total cannot be read adds 0 to the sum.
        for (const LinhaPos &line : std::as_const(receiptLines))
            linesTotal += MoneyText::readCentsOr0(line.Valor_Linha_Total);
        totalText = MoneyText::formatCentsWithPoint(linesTotal);
    }
    const PosInvoice invoice = PosInvoiceBuilder::fromPedido(
        session, fiscal, _pedido(values, table, closedTicket, {netText, taxText, totalText}, receiptLines, vatRows));

    // The table as it now stands, then the preview.
    if (values.partial()) {
        // The pending record goes only once the receipt exists.
        co_await PosCloseAttemptStore::confirm(session, ticket);
        if (!self)
            co_return;
        // The lines that were not paid remain on the table, so the ticket is read again and not
        // cleared.
        co_await readTicket();
        if (!self)
            co_return;
    } else if (!values.tableView()) {
        // A table view comes to neither branch: the confirmation loop has already read its open
        // copy.
        _clearTicketAfterClose();
    }
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    // Comes last, so the ticket behind the preview is already up to date, and uses the local
    // pointer so that the pages outlive the workspace if need be.
    co_await pages->previewReceipt(invoice, session);
}

// Empties the state held here after a full close, when the confirmation reads have shown that the
// ticket is gone. The customer and tax number go too, so they cannot carry over to the next
// ticket.
void ClassicWorkspace::_clearTicketAfterClose()
{
    _linhas.clear();
    _talao.clear();
    _entity.reset();
    _vat.clear();
    _ticketOpenedAt.reset();
    _updateTicketPanel({}, 0, 0, 0);
    Q_EMIT changed();
}

// ---- Operations of the payment step --------------------------------------------

QCoro::Task<ClassicTicketState> ClassicWorkspace::_ticketStateAfter(QPointer<ClassicWorkspace> self, QString ticket,
                                                                    QString changedText)
{
    // The caller has just waited for its own request, so the workspace may be gone already.
    if (!self)
        throw ClassicPosException(changedText);
    co_await self->readTicket();
    // The reread can bring another ticket or none. Its total must not be shown as the result of
    // this change, so the payment step gets changedText as an exception.
    if (!self || self->_talao != ticket || !self->_total)
        throw ClassicPosException(changedText);
    // A change made from the payment step is no change made elsewhere.
    self->_paymentTicketSnapshot = self->ticketSnapshot();
    ClassicTicketState state;
    state.totalCents = *self->_total;
    state.lines = self->_linhas;
    co_return state;
}

// Applies a discount from inside the payment step and returns the total and lines of the ticket as
// reread. The ticket number is noted before the request, so _ticketStateAfter can tell whether the
// same ticket is still selected.
QCoro::Task<ClassicTicketState> ClassicWorkspace::_discountTicket(QPointer<ClassicWorkspace> self, qint64 percentScaled,
                                                                  qint64 amountCents)
{
    const QString changedText = QStringLiteral("O talão mudou durante o desconto.");
    if (!self)
        throw ClassicPosException(changedText);
    const QString ticket = self->_talao;
    const GlobalData session = self->_session;
    PosTicketEdit edit;
    edit.percentScaled = percentScaled;
    edit.discountCents = amountCents;
    co_await PosService::editTicket(session, QStringLiteral("POS.Discount"), PosService::newComId(session),
                                    self->activeMesa(), ticket, edit);
    ClassicTicketState state = co_await _ticketStateAfter(self, ticket, changedText);
    co_return state;
}

// Works like _discountTicket: the current ticket is the one the others are joined to, and it must
// still be selected after the reread.
QCoro::Task<ClassicTicketState> ClassicWorkspace::_joinTickets(QPointer<ClassicWorkspace> self, QStringList tickets)
{
    const QString changedText = QStringLiteral("POS.JoinTables: ticket changed");
    if (!self)
        throw ClassicPosException(changedText);
    const QString ticket = self->_talao;
    const GlobalData session = self->_session;
    co_await PosService::joinTables(session, PosService::newComId(session), ticket, tickets);
    ClassicTicketState state = co_await _ticketStateAfter(self, ticket, changedText);
    co_return state;
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWorkspace::_customerByTaxId(QPointer<ClassicWorkspace> self,
                                                                                     QString taxId)
{
    // A lookup changes nothing, so a vanished workspace gives no customer here where the discount
    // and the join throw.
    if (!self)
        co_return std::nullopt;
    std::optional<PosEntitySearchResult> found = co_await self->_findEntityByVat(std::move(taxId));
    co_return found;
}

// ---- Payment writes -------------------------------------------------------------

QCoro::Task<> ClassicWorkspace::_prepareTicketPayments(GlobalData session, PosText text,
                                                       QList<PosInvoicePaymentPart> parts, QString ticket)
{
    // Returns before the clearing below, so an empty list leaves the payments on the ticket as
    // they are.
    if (parts.isEmpty())
        co_return;
    const auto said = [](const std::optional<QString> &reply) {
        return reply ? ClassicCloseReply::read(*reply).detail() : QString();
    };
    // Clearing comes first so that a second attempt replaces the payments of an earlier one and
    // does not add to them.
    const std::optional<QString> cleared = co_await PosService::clearTalaoPaymentsPOS(session, ticket);
    if (!ClassicCloseReply::soapOk(cleared)) {
        throw ClassicCloseError(
            text.ui(QStringLiteral("clearTicketPaymentsFailed"), {{QStringLiteral("response"), said(cleared)}}));
    }
    // Sent one after another, stopping at the first refusal. If 5.00 is accepted and 7.50 refused,
    // the 5.00 stays until the next attempt clears the ticket.
    for (const PosInvoicePaymentPart &part : std::as_const(parts)) {
        const std::optional<QString> added = co_await PosService::addTalaoPaymentPOS(session, part, ticket);
        if (!ClassicCloseReply::soapOk(added)) {
            throw ClassicCloseError(
                text.ui(QStringLiteral("addTicketPaymentFailed"),
                        {{QStringLiteral("payment"), part.method}, {QStringLiteral("response"), said(added)}}));
        }
    }
}

// Treats a single payment as a list of one, so it gets the same clearing and error texts. The
// label serves the message shown when the payment is refused.
QCoro::Task<> ClassicWorkspace::_prepareTicketPayment(GlobalData session, PosText text, QString amount, QString method,
                                                      QString ticket)
{
    const PosInvoicePaymentPart part{
        .paymentType = method, .method = ClassicPaymentController::paymentLabel(method), .amount = amount};
    QList<PosInvoicePaymentPart> parts{part};
    co_await _prepareTicketPayments(std::move(session), std::move(text), std::move(parts), std::move(ticket));
}

// ---- Reads after the close ------------------------------------------------------

QCoro::Task<PosFiscalData> ClassicWorkspace::_readFiscalDataAfterClose(GlobalData session, QString ticket)
{
    // The latest readable reply that had fields but no fiscal identity. It is returned when the
    // reads run out, so the caller must test hasFiscalIdentity itself.
    PosFiscalData remembered;
    for (int read = 0; read < _fiscalReads; ++read) {
        if (read > 0)
            co_await QCoro::sleepFor(_fiscalPause);
        const std::optional<QString> reply = co_await PosService::getTalaoCompleto(session, ticket,
                                                                                   QStringLiteral("2.0"));
        // A blank reply uses up one of the reads; continue leads to the next pause.
        if (!reply || reply->trimmed().isEmpty())
            continue;
        PosFiscalData data;
        try {
            data = PosFiscalParser::parse(*reply);
        } catch (const std::exception &) {
            // An unreadable reply counts as none; the next read may do.
            continue;
        }
        // The first reply with a fiscal identity ends the waiting at once.
        if (data.hasFiscalIdentity())
            co_return data;
        if (!data.fields.isEmpty())
            remembered = std::move(data);
    }
    co_return remembered;
}

// Reads once, without repeating. A missing, blank or unreadable summary gives an empty list, so it
// cannot hold up a document that is already closed.
QCoro::Task<QList<PosIvaSummary>> ClassicWorkspace::_buscarResumoIvaAposFecho(GlobalData session, QString ticket)
{
    const std::optional<QString> reply = co_await PosService::getIvaResumo(session, ticket);
    if (!reply || reply->trimmed().isEmpty())
        co_return QList<PosIvaSummary>();
    try {
        co_return PosIvaParser::parse(*reply);
    } catch (const std::exception &) {
        // The receipt then takes its VAT from the fiscal data.
        co_return QList<PosIvaSummary>();
    }
}
