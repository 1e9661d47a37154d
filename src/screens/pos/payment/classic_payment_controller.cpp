#include "screens/pos/payment/classic_payment_controller.h"

#include "pos/services/close/classic_payment_lookups.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/invoice/pos_invoice_builder.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "services/documents/customer_document_policy.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <algorithm>
#include <exception>

namespace {

constexpr int maxAmountLength = 12;
constexpr int maxDecimals = 2;
// Percent of a discount in hundred-thousandths: 100 % is 10,000,000.
constexpr int percentDecimals = 5;
constexpr qint64 fullPercent = 100LL * 100000;

QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

bool isFinalConsumer(const QString &normalized)
{
    return normalized == u"99999990" || normalized == u"999999990" || normalized == u"999999999";
}

bool isFinalConsumerName(const QString &name)
{
    return name.trimmed().toLower() == u"consumidor final";
}

} // namespace

ClassicPaymentController::ClassicPaymentController(ClassicPaymentInput input, QObject *parent)
    : QObject(parent), _in(std::move(input))
{
    _currentTotal = _in.totalCents;
    _currentLines = _in.lines;
    _type = _in.documentType.trimmed().toUpper();

    // The ticket's customer, unless it is no one or the final consumer.
    const QString code = _in.customerCode.trimmed();
    const bool finalName = isFinalConsumerName(_in.customerName);
    bool numeric = false;
    const qlonglong number = code.toLongLong(&numeric);
    const bool anonymous = code.isEmpty() || (numeric && number < 1) || (code == u"99999990" && finalName);
    if (_in.customerChosen && !anonymous) {
        _customer = PosEntitySearchResult{code, _in.customerName, _in.taxId, _in.customerEmail};
        _lastValidatedTaxId = _in.taxId.trimmed();
    }
    _taxId = anonymous && finalName ? QString() : _in.taxId;
    _name = _customer ? _customer->name : (finalName ? QString() : _in.customerName);
    _email = _customer ? _customer->email : _in.customerEmail;

    _seller = _in.seller.trimmed();
    _warehouse = _in.warehouse.trimmed();
    _amountText = MoneyText::formatCents(_in.totalCents);
}

ClassicPaymentController::~ClassicPaymentController() = default;

void ClassicPaymentController::start()
{
    _loadSellers();
    _loadWarehouses();
    _loadSeries();
}

// ---- Amount, method and parts ----------------------------------------------

QString ClassicPaymentController::shownAmount() const
{
    return isNoPayment() ? MoneyText::formatCents(0) : _amountText;
}

void ClassicPaymentController::press(const QString &key)
{
    if (key == u"C") {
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
    if (method == _method)
        return;
    _method = method;
    if (isNoPayment()) {
        _type = _in.documentType.trimmed().toUpper();
        _writeAmount(payableCents());
        _seriesOptions.clear();
        _series = QStringLiteral("A");
    }
    Q_EMIT changed();
    _loadSeries();
}

bool ClassicPaymentController::addPaymentPart()
{
    const qint64 typed = typedCents();
    if (typed <= 0) {
        Q_EMIT notice(ui("paymentValueRequired"));
        return false;
    }
    if (typed > remainderBeforeTypingCents()) {
        Q_EMIT notice(ui("paymentValueTooHigh"));
        return false;
    }
    _parts.append(PosInvoicePaymentPart{_method, paymentLabel(_method), MoneyText::formatCentsWithPoint(typed)});
    _writeAmount(remainderBeforeTypingCents());
    Q_EMIT changed();
    return true;
}

void ClassicPaymentController::removePaymentPart(int index)
{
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
    _fresh = true;
}

// ---- Totals ----------------------------------------------------------------

qint64 ClassicPaymentController::payableCents() const
{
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
    const qint64 typed = _fresh ? 0 : typedCents();
    return std::clamp(payable - partsTotalCents() - typed, qint64(0), std::max(payable, qint64(0)));
}

QList<LinhaPos> ClassicPaymentController::payableLines() const
{
    if (_partialLines.isEmpty())
        return _currentLines;
    QList<LinhaPos> lines;
    for (const PosPartialCloseLine &line : _partialLines)
        lines.append(line.toLinhaPos());
    return lines;
}

qint64 ClassicPaymentController::discountCents() const
{
    return std::max(PosInvoiceBuilder::linesGrossCents(payableLines()) - payableCents(), qint64(0));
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
    return std::max(partsTotalCents() + typedCents() - payableCents(), qint64(0));
}

// ---- Document --------------------------------------------------------------

bool ClassicPaymentController::isCreditNote() const
{
    return _type == u"DB" || _type == u"NC";
}

bool ClassicPaymentController::isNoPayment() const
{
    return _type == u"TL" || _type == u"VM";
}

void ClassicPaymentController::selectDocumentType(const QString &code)
{
    _type = code.trimmed().toUpper();
    _seriesOptions.clear();
    _series = QStringLiteral("A");
    if (isNoPayment()) {
        _method = QStringLiteral("N");
        _parts.clear();
        _writeAmount(0);
    } else {
        _writeAmount(remainderBeforeTypingCents());
    }
    Q_EMIT changed();
    _loadSeries();
}

void ClassicPaymentController::setSeries(const QString &series)
{
    _series = series;
    Q_EMIT changed();
}

void ClassicPaymentController::setOriginalDocumentType(const QString &type)
{
    const QString code = type.trimmed().toUpper();
    if (code != u"VB" && code != u"RC")
        return;
    _originalType = code;
    Q_EMIT changed();
}

void ClassicPaymentController::setOriginalSeries(const QString &text)
{
    _originalSeries = text;
}

void ClassicPaymentController::setOriginalNumber(const QString &text)
{
    _originalNumber = text;
}

void ClassicPaymentController::setReason(const QString &text)
{
    _reason = text;
}

void ClassicPaymentController::setSeller(const QString &seller)
{
    _seller = seller;
    Q_EMIT changed();
}

void ClassicPaymentController::setWarehouse(const QString &code)
{
    _warehouse = code;
    Q_EMIT changed();
}

void ClassicPaymentController::_loadSeries()
{
    const LatestRequest::Ticket id = _seriesReads.next();
    _loadingSeries = true;
    TaskStarter::start(this, _readSeries(id, _type));
}

QCoro::Task<> ClassicPaymentController::_readSeries(quint64 id, QString type)
{
    QPointer<ClassicPaymentController> self(this);
    std::optional<RowList> rows;
    try {
        rows = co_await ClassicPaymentLookups::readSeries(_in.session, type);
    } catch (const std::exception &) {
        // An ended session is handled by the transport; here it is a failed read.
    }
    if (!self || !_seriesReads.isCurrent(id))
        co_return;
    if (!rows) {
        _loadingSeries = false;
        Q_EMIT changed();
        co_return;
    }
    if (_type != type)
        co_return;
    QStringList options = ClassicPaymentLookups::series(*rows);
    if (options.isEmpty() && isNoPayment())
        options = {QStringLiteral("A")};
    _loadingSeries = false;
    _seriesOptions = options;
    if (!options.isEmpty() && !options.contains(_series.trimmed()))
        _series = options.first();
    Q_EMIT changed();
}

void ClassicPaymentController::_loadSellers()
{
    TaskStarter::start(this, _readSellers());
}

QCoro::Task<> ClassicPaymentController::_readSellers()
{
    QPointer<ClassicPaymentController> self(this);
    std::optional<RowList> rows;
    try {
        rows = co_await ClassicPaymentLookups::readSellers(_in.session);
    } catch (const std::exception &) {
    }
    if (!self || !rows)
        co_return;
    _sellers = ClassicPaymentLookups::sellers(*rows);
    if (!_sellers.isEmpty() && !_sellers.contains(_seller))
        _seller.clear();
    Q_EMIT changed();
}

void ClassicPaymentController::_loadWarehouses()
{
    TaskStarter::start(this, _readWarehouses());
}

QCoro::Task<> ClassicPaymentController::_readWarehouses()
{
    QPointer<ClassicPaymentController> self(this);
    std::optional<RowList> rows;
    try {
        rows = co_await ClassicPaymentLookups::readWarehouses(_in.session);
    } catch (const std::exception &) {
    }
    // A reply without rows tells nothing, as a failed read.
    if (!self || !rows || rows->isEmpty())
        co_return;
    _warehouses = ClassicPaymentLookups::warehouses(*rows);
    const bool known = std::any_of(_warehouses.cbegin(), _warehouses.cend(),
                                   [&](const auto &entry) { return entry.first == _warehouse; });
    if (!known)
        _warehouse.clear();
    Q_EMIT changed();
}

// ---- Customer --------------------------------------------------------------

void ClassicPaymentController::editTaxId(const QString &text)
{
    _taxId = text;
    const QString typed = text.trimmed();
    if (_customer
        && EntityTaxIdService::normalize(_in.country, typed)
            != EntityTaxIdService::normalize(_in.country, _customer->taxId)) {
        _customer.reset();
        _name.clear();
        _email.clear();
    }
    if (typed != _lastValidatedTaxId)
        _lastValidatedTaxId.clear();
    Q_EMIT changed();
}

void ClassicPaymentController::setNameText(const QString &text)
{
    _name = text;
}

void ClassicPaymentController::setEmailText(const QString &text)
{
    _email = text;
}

QCoro::Task<bool> ClassicPaymentController::validateCustomerVat()
{
    if (_runningCheck) {
        const Completion<bool> running = *_runningCheck;
        const bool answer = co_await running.wait();
        co_return answer;
    }
    const QString typed = _taxId.trimmed();
    if (typed.isEmpty() || typed == _lastValidatedTaxId)
        co_return true;

    QPointer<ClassicPaymentController> self(this);
    const Completion<bool> done;
    const LatestRequest::Ticket id = _checks.next();
    _runningCheck = done;
    const bool answer = co_await _check(typed);
    done.complete(answer);
    if (self && _checks.isCurrent(id))
        _runningCheck.reset();
    co_return answer;
}

QCoro::Task<bool> ClassicPaymentController::_check(QString taxId)
{
    QPointer<ClassicPaymentController> self(this);
    if (isFinalConsumer(EntityTaxIdService::normalize(_in.country, taxId))) {
        _customer.reset();
        _lastValidatedTaxId = taxId;
        Q_EMIT changed();
        co_return true;
    }
    if (EntityTaxIdService::locallyValid(_in.country, taxId) == false) {
        Q_EMIT notice(ui("taxIdInvalid"));
        co_return false;
    }
    if (!_in.findCustomerByTaxId) {
        Q_EMIT notice(ui("entitySearchFailed"));
        co_return false;
    }
    _validating = true;
    Q_EMIT changed();
    std::optional<PosEntitySearchResult> found;
    bool failed = false;
    try {
        found = co_await _in.findCustomerByTaxId(taxId);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return false;
    _validating = false;
    if (failed) {
        Q_EMIT notice(ui("entitySearchFailed"));
        Q_EMIT changed();
        co_return false;
    }
    if (_taxId.trimmed() != taxId) {
        Q_EMIT changed();
        co_return false;
    }
    _customer = found;
    if (found) {
        _name = found->name;
        _email = found->email;
        if (!found->taxId.trimmed().isEmpty())
            _taxId = found->taxId.trimmed();
    } else {
        _name.clear();
        _email.clear();
        Q_EMIT notice(ui("taxIdNotValidated"));
    }
    // The record's own writing of the number counts as checked too.
    _lastValidatedTaxId = _taxId.trimmed();
    Q_EMIT changed();
    co_return true;
}

// ---- Discount --------------------------------------------------------------

void ClassicPaymentController::setDiscountPercentText(const QString &text)
{
    _discountPercent = text;
}

void ClassicPaymentController::setDiscountAmountText(const QString &text)
{
    _discountAmount = text;
}

QCoro::Task<> ClassicPaymentController::applyDiscount()
{
    if (_discounting)
        co_return;
    const auto readOrNone = [](const QString &text, int decimals) -> std::optional<qint64> {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        return MoneyText::readScaled(text, decimals);
    };
    const std::optional<qint64> percent = readOrNone(_discountPercent, percentDecimals);
    const std::optional<qint64> amount = readOrNone(_discountAmount, 2);
    const bool valid = percent && amount && *percent >= 0 && *percent <= fullPercent && *amount >= 0
        && *amount <= _currentTotal && ((*percent > 0) != (*amount > 0));
    if (!valid || !_in.onDiscount) {
        Q_EMIT notice(
            PosText::of().literal(QStringLiteral("Indique um desconto em % OU valor e um talão ligado ao servidor.")));
        co_return;
    }

    QPointer<ClassicPaymentController> self(this);
    _discounting = true;
    Q_EMIT changed();
    std::optional<ClassicTicketState> ticket;
    std::exception_ptr error;
    try {
        ticket = co_await _in.onDiscount(*percent, *amount);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (ticket) {
        _adoptTicket(*ticket);
        _discountPercent = QStringLiteral("0");
        _discountAmount = QStringLiteral("0");
    } else {
        Q_EMIT notice(PosText::of().message(error));
    }
    _discounting = false;
    Q_EMIT changed();
}

void ClassicPaymentController::_adoptTicket(const ClassicTicketState &ticket)
{
    _currentTotal = ticket.totalCents;
    _currentLines = ticket.lines;
    _partialLines.clear();
    _parts.clear();
    _writeAmount(_currentTotal);
}

// ---- Partial close and join ------------------------------------------------

QCoro::Task<> ClassicPaymentController::selectPartial()
{
    if (!_partialChooser)
        co_return;
    QPointer<ClassicPaymentController> self(this);
    const std::optional<QList<PosPartialCloseLine>> chosen = co_await _partialChooser(_in.position, _currentLines);
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    _partialLines = *chosen;
    _parts.clear();
    _writeAmount(payableCents());
    Q_EMIT changed();
}

QCoro::Task<> ClassicPaymentController::joinTables()
{
    if (_joining || !_in.onJoinTables || !_joinChooser)
        co_return;
    QPointer<ClassicPaymentController> self(this);
    _joining = true;
    Q_EMIT changed();
    bool failed = false;
    try {
        const RowList open = co_await PosTicketService::getMesasAbertas(_in.session);
        if (self) {
            const RowList candidates = ClassicPosRepository::joinTableCandidates(open, _in.documentType, _in.ticket);
            const std::optional<QStringList> chosen = co_await _joinChooser(candidates);
            if (self && chosen && !chosen->isEmpty()) {
                const ClassicTicketState ticket = co_await _in.onJoinTables(*chosen);
                if (self)
                    _adoptTicket(ticket);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        Q_EMIT joinFailed();
    _joining = false;
    Q_EMIT changed();
}

// ---- Finish ----------------------------------------------------------------

std::optional<QString> ClassicPaymentController::_refusal() const
{
    if (CustomerDocumentPolicy::requiresCustomer(_type)) {
        const std::optional<QString> code = _customer ? std::optional(_customer->entityCode) : std::nullopt;
        if (!CustomerDocumentPolicy::hasCustomer(code))
            return ui("customer") + QStringLiteral(": ") + ui("required");
        if (!CustomerDocumentPolicy::hasTaxId(_taxId))
            return ui("taxId") + QStringLiteral(": ") + ui("required");
    }
    if (isCreditNote()) {
        if (_originalType != u"VB" && _originalType != u"RC")
            return PosText::of().literal(QStringLiteral("Indique o tipo do documento original."));
        if (_originalSeries.trimmed().isEmpty())
            return ui("originalSeriesRequired");
        if (_originalNumber.trimmed().isEmpty())
            return ui("originalNumberRequired");
        if (_reason.trimmed().isEmpty())
            return ui("creditNoteReasonRequired");
    }
    return std::nullopt;
}

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicPaymentController::finish()
{
    if (_joining || _validating || _discounting)
        co_return std::nullopt;
    QPointer<ClassicPaymentController> self(this);
    const bool customerOk = co_await validateCustomerVat();
    if (!self || !customerOk)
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
        covered = _amountText.isEmpty() ? payable : typed;
    }

    if (!isNoPayment() && payable > covered) {
        // Less than the total: what is typed becomes a part and the rest is
        // offered.
        if (typed > 0)
            addPaymentPart();
        else
            Q_EMIT notice(ui("paymentValueRequired"));
        co_return std::nullopt;
    }

    if (_loadingSeries || !_seriesOptions.contains(_series.trimmed())) {
        Q_EMIT notice(ui("documentNumberingMissing"));
        co_return std::nullopt;
    }

    qint64 amount = covered;
    if (isNoPayment())
        amount = 0;
    else if (parts.isEmpty() && _method != u"N")
        amount = payable;
    const ClassicPaymentRequest request = _request(parts, amount);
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
    out.series = _series.trimmed();
    out.customerName = _name.trimmed();
    out.email = _email.trimmed();
    out.amount = MoneyText::formatCentsWithPoint(amountCents);
    out.taxId = _taxId.trimmed();
    out.customerCode = _customer ? _customer->entityCode.trimmed() : QString();
    out.originalDocumentType = _originalType;
    out.originalSeries = _originalSeries.trimmed();
    out.originalNumber = _originalNumber.trimmed();
    out.reason = _reason.trimmed();
    out.paymentParts = parts;
    out.partialLines = _partialLines;
    return out;
}
