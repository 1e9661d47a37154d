/*
 * Holds the payment's state as a method, a document type, an amount text and a list of parts, and
 * works out the totals from them whenever they are asked for. Its three child objects handle
 * document, customer and ticket changes, and their signals are passed on as its own. Steps that
 * change what is due write a new offer into the amount text and mark it fresh, so that the next
 * digit replaces it. finish() awaits the customer check, then compares parts and typed amount with
 * the payable and builds the request.
 */
#include "screens/pos/payment/classic_payment_controller.h"

#include "pos/services/close/pos_close_flow.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/pos/payment/classic_payment_adjustments.h"
#include "screens/pos/payment/classic_payment_customer.h"
#include "screens/pos/payment/classic_payment_document.h"
#include "support/guarded_operation.h"
#include "support/money_text.h"
#include "texts/pos_text.h"

#include <algorithm>
#include <exception>

namespace {

// The comma counts too: 999999999,99 is exactly twelve characters.
constexpr int maxAmountLength = 12;
constexpr int maxDecimals = 2;

QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

} // namespace

ClassicPaymentController::ClassicPaymentController(ClassicPaymentInput input, QObject *parent)
    : QObject(parent), _in(std::move(input))
{
    _currentTotal = _in.totalCents;
    _currentLines = _in.lines;
    _type = _in.documentType.trimmed().toUpper();

    // The children are given _in, because the constructor's argument has already been moved from.
    _document = new ClassicPaymentDocument(_in.session, _in.seller.trimmed(), _in.warehouse.trimmed(), this);
    _customer = new ClassicPaymentCustomer(_in, this);
    connect(_document, &ClassicPaymentDocument::changed, this, &ClassicPaymentController::changed);
    connect(_customer, &ClassicPaymentCustomer::changed, this, &ClassicPaymentController::changed);
    connect(_customer, &ClassicPaymentCustomer::notice, this, &ClassicPaymentController::notice);
    // The total is handed over as a function, so a discount is measured against the ticket as last
    // adopted, not as it was at opening.
    _adjustments = new ClassicPaymentAdjustments(
        _in, [this] { return _currentTotal; }, this);
    connect(_adjustments, &ClassicPaymentAdjustments::changed, this, &ClassicPaymentController::changed);
    connect(_adjustments, &ClassicPaymentAdjustments::notice, this, &ClassicPaymentController::notice);
    connect(_adjustments, &ClassicPaymentAdjustments::ticketChanged, this, &ClassicPaymentController::_adoptTicket);
    // _fresh is true from its initialiser, so this total is an offer that the first digit
    // replaces.
    _amountText = MoneyText::formatCents(_in.totalCents);
}

ClassicPaymentController::~ClassicPaymentController() = default;

void ClassicPaymentController::start()
{
    _document->loadChoices();
    _document->loadSeries(_type);
}

// ---- Amount, method and parts ----------------------------------------------

QString ClassicPaymentController::shownAmount() const
{
    return isNoPayment() ? MoneyText::formatCents(0) : _amountText;
}

// With "12,50" on offer, the keys 5 , 2 5 give "5", "5,", "5,2" and "5,25"; a further digit is
// ignored because two decimals are there.
void ClassicPaymentController::press(const QString &key)
{
    if (key == u"C") {
        // Empty is not the same as zero: with no parts, finish() takes an empty text as payment of
        // the whole payable.
        _amountText.clear();
        _fresh = false;
    } else if (key == u",") {
        if (_fresh) {
            _amountText = QStringLiteral("0,");
            _fresh = false;
        } else if (!_amountText.contains(u',')) {
            _amountText = _amountText.isEmpty() ? QStringLiteral("0,") : _amountText + u',';
        }
    } else if (key.size() == 1 && key.at(0) >= u'0' && key.at(0) <= u'9') {
        if (_fresh) {
            _amountText = key;
            _fresh = false;
        } else if (_amountText.size() < maxAmountLength) {
            // For "5,2" the count after the comma is 3 - 1 - 1 = 1, so one more digit fits;
            // without a comma only the length limits it.
            const qsizetype comma = _amountText.lastIndexOf(u',');
            if (comma < 0 || _amountText.size() - comma - 1 < maxDecimals)
                _amountText += key;
        }
    } else {
        return;
    }
    Q_EMIT changed();
}

void ClassicPaymentController::selectPayment(const QString &code)
{
    const QString method = code.trimmed().toUpper();
    // Choosing N under a type without payment also ends here, as selectDocumentType() has already
    // set N.
    if (method == _method)
        return;
    _method = method;
    // Choosing another method under a type without payment goes back to the point of sale's
    // default type and offers the payable again. The old series is cleared before changed is sent,
    // so it is not shown with the new type.
    if (isNoPayment()) {
        _type = _in.documentType.trimmed().toUpper();
        _writeAmount(payableCents());
        _document->clearSeries();
    }
    Q_EMIT changed();
    _document->loadSeries(_type);
}

bool ClassicPaymentController::addPaymentPart()
{
    const qint64 typed = typedCents();
    if (typed <= 0) {
        Q_EMIT notice(ui("paymentValueRequired"));
        return false;
    }
    // A part may not exceed what is left. An amount that includes change therefore has to stay
    // typed and go through finish().
    if (typed > remainderBeforeTypingCents()) {
        Q_EMIT notice(ui("paymentValueTooHigh"));
        return false;
    }
    _parts.append(PosInvoicePaymentPart{_method, paymentLabel(_method), MoneyText::formatCentsWithPoint(typed)});
    // Comes after the append so that the new part is counted: of 50,00 with 20,00 typed, the next
    // offer is 30,00.
    _writeAmount(remainderBeforeTypingCents());
    Q_EMIT changed();
    return true;
}

void ClassicPaymentController::removePaymentPart(int index)
{
    // An index outside the list is ignored. The amount text is left alone, and the totals follow
    // because they are summed from the list.
    if (index < 0 || index >= _parts.size())
        return;
    _parts.removeAt(index);
    Q_EMIT changed();
}

QString ClassicPaymentController::paymentLabel(const QString &code)
{
    return PosCloseFlow::paymentLabel(code);
}

void ClassicPaymentController::_writeAmount(qint64 cents)
{
    _amountText = MoneyText::formatCents(cents);
    // Marks the text as an offer: the next digit replaces it, and remainingCents() does not count
    // it as paid.
    _fresh = true;
}

// ---- Totals ----------------------------------------------------------------

qint64 ClassicPaymentController::payableCents() const
{
    // No chosen lines means the whole ticket is being paid.
    if (_partialLines.isEmpty())
        return _currentTotal;
    qint64 sum = 0;
    for (const PosPartialCloseLine &line : _partialLines)
        sum += line.selectedTotalCents();
    return sum;
}

qint64 ClassicPaymentController::partsTotalCents() const
{
    qint64 sum = 0;
    for (const PosInvoicePaymentPart &part : _parts)
        sum += MoneyText::readCentsOr0(part.amount);
    return sum;
}

qint64 ClassicPaymentController::typedCents() const
{
    return MoneyText::readCentsOr0(_amountText);
}

qint64 ClassicPaymentController::remainingCents() const
{
    const qint64 payable = payableCents();
    // With 50,00 payable and a part of 20,00, an offered 30,00 still leaves 30,00 missing; 10,00
    // typed leaves 20,00, and 40,00 typed leaves 0.
    const qint64 typed = _fresh ? 0 : typedCents();
    // The upper bound is raised to at least zero because std::clamp is undefined when its bounds
    // are reversed, as a negative payable would make them.
    return std::clamp(payable - partsTotalCents() - typed, qint64(0), std::max(payable, qint64(0)));
}

qint64 ClassicPaymentController::remainderBeforeTypingCents() const
{
    const qint64 payable = payableCents();
    return std::clamp(payable - partsTotalCents(), qint64(0), std::max(payable, qint64(0)));
}

qint64 ClassicPaymentController::changeCents() const
{
    if (isNoPayment())
        return 0;
    // An offered amount counts here, unlike in remainingCents(). 20,00 typed against 18,50 gives
    // 1,50.
    return std::max(partsTotalCents() + typedCents() - payableCents(), qint64(0));
}

// ---- Document --------------------------------------------------------------

bool ClassicPaymentController::isCreditNote() const
{
    return ClassicPaymentDocument::isCreditNoteType(_type);
}

bool ClassicPaymentController::isNoPayment() const
{
    return ClassicPaymentDocument::isNoPaymentType(_type);
}

void ClassicPaymentController::selectDocumentType(const QString &code)
{
    _type = code.trimmed().toUpper();
    _document->clearSeries();
    if (isNoPayment()) {
        // A type without payment drops the parts and sets the amount to zero. Other types keep the
        // parts and offer what they leave open.
        _method = QStringLiteral("N");
        _parts.clear();
        _writeAmount(0);
    } else {
        _writeAmount(remainderBeforeTypingCents());
    }
    Q_EMIT changed();
    _document->loadSeries(_type);
}

// ---- The ticket after a discount or a join ---------------------------------

void ClassicPaymentController::_adoptTicket(const ClassicTicketState &ticket)
{
    // Chosen lines and parts were measured against the old ticket, so both go and the new total is
    // offered. A 50,00 ticket with a 20,00 part that is discounted to 45,00 offers 45,00 with no
    // parts. No signal is sent here: the changed signal of the adjustments follows.
    _currentTotal = ticket.totalCents;
    _currentLines = ticket.lines;
    _partialLines.clear();
    _parts.clear();
    _writeAmount(_currentTotal);
}

// ---- Partial close ----------------------------------------------------------

QCoro::Task<> ClassicPaymentController::selectPartial()
{
    if (!_partialChooser)
        co_return;
    const std::optional<QList<PosPartialCloseLine>> chosen = co_await whileAlive(
        this, _partialChooser(_in.position, _currentLines));
    // Leaving the page or choosing nothing keeps the earlier choice and the parts.
    if (!chosen || chosen->isEmpty())
        co_return;
    _partialLines = *chosen;
    // The parts belonged to the former payable. If the chosen lines come to 12,00, the amount
    // offered is 12,00.
    _parts.clear();
    _writeAmount(payableCents());
    Q_EMIT changed();
}

bool ClassicPaymentController::canLeave() const
{
    return !_adjustments->running();
}

// ---- Finish ----------------------------------------------------------------

std::optional<QString> ClassicPaymentController::_refusal() const
{
    // The first refusal wins, so the user gets one notice at a time; the original document matters
    // for credit notes only.
    if (std::optional<QString> refusal = _customer->refusal(_type))
        return refusal;
    if (isCreditNote())
        return _document->creditNoteRefusal();
    return std::nullopt;
}

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicPaymentController::finish()
{
    // A running discount or join may still change the total, and a customer check under way
    // belongs to an earlier call; both end this one without a notice.
    if (_adjustments->running() || _customer->validating())
        co_return std::nullopt;
    // Amounts and parts are read only after this wait, so changes made during it count.
    const bool customerOk = co_await whileAlive(this, _customer->validateCustomerVat());
    if (!customerOk)
        co_return std::nullopt;

    if (const std::optional<QString> refusal = _refusal()) {
        Q_EMIT notice(*refusal);
        co_return std::nullopt;
    }

    // The parts to send: the screen's, and what is typed as one more, unless
    // it pays chosen lines (then the typed amount stands on its own).
    QList<PosInvoicePaymentPart> parts;
    qint64 typed = 0;
    if (!isNoPayment()) {
        // A copy, so that the typed amount added below does not enter _parts; otherwise
        // addPaymentPart() would add it a second time in the shortfall branch.
        parts = _parts;
        typed = typedCents();
        if (typed > 0 && _partialLines.isEmpty())
            parts.append(PosInvoicePaymentPart{_method, paymentLabel(_method), MoneyText::formatCentsWithPoint(typed)});
    }
    const qint64 payable = payableCents();
    qint64 covered = 0;
    if (!parts.isEmpty()) {
        for (const PosInvoicePaymentPart &part : parts)
            covered += MoneyText::readCentsOr0(part.amount);
    } else {
        // Reached without parts: a cleared amount covers everything, while a typed 0,00 covers
        // nothing.
        covered = _amountText.isEmpty() ? payable : typed;
    }

    // Of 50,00 with 20,00 typed, the first call stores the part and offers 30,00; the second
    // counts 20,00 + 30,00 and passes. In a partial close with parts the typed amount is not yet
    // in the sum, so it too becomes a part first.
    if (!isNoPayment() && payable > covered) {
        // Less than the total: what is typed becomes a part and the rest is
        // offered.
        if (typed > 0)
            addPaymentPart();
        else
            Q_EMIT notice(ui("paymentValueRequired"));
        co_return std::nullopt;
    }

    if (!_document->numbered()) {
        Q_EMIT notice(ui("documentNumberingMissing"));
        co_return std::nullopt;
    }

    // Without parts, a method other than N sends the payable and not what was typed: chosen lines
    // of 12,00 with 15,00 typed send 12,00, whereas N sends 15,00.
    qint64 amount = covered;
    if (isNoPayment())
        amount = 0;
    else if (parts.isEmpty() && _method != u"N")
        amount = payable;
    const ClassicPaymentRequest request = _request(parts, amount);
    // The request is a local value, so returning it needs nothing of this object even if a
    // receiver of the signal closes the step.
    Q_EMIT finished(request);
    co_return request;
}

ClassicPaymentRequest ClassicPaymentController::_request(const QList<PosInvoicePaymentPart> &parts,
                                                         qint64 amountCents) const
{
    ClassicPaymentRequest out;
    if (isNoPayment())
        out.paymentType = QStringLiteral("N");
    else
        out.paymentType = parts.isEmpty() ? _method : parts.first().paymentType;
    out.documentType = _type;
    _document->fill(out);
    _customer->fill(out);
    out.amount = MoneyText::formatCentsWithPoint(amountCents);
    out.paymentParts = parts;
    out.partialLines = _partialLines;
    return out;
}
