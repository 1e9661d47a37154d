/*
 * Holds the customer side of the payment step, from what the ticket brought to what goes into the
 * payment request. Edits land in the text members at once, and editTaxId() drops the record when
 * the number stops matching it. validateCustomerVat() is the gate: it lets an empty or already
 * checked number through and otherwise runs one _check(), whose answer concurrent callers share.
 * _check() may resume after the object is gone, so it tests a QPointer before touching members
 * again. refusal() and fill() then read the resulting state.
 */
#include "screens/pos/payment/classic_payment_customer.h"

#include "screens/pos/payment/classic_payment_controller.h"
#include "services/documents/customer_document_policy.h"
#include "services/entities/entity_tax_id_service.h"
#include "texts/pos_text.h"

#include <QPointer>

namespace {

QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

bool isFinalConsumer(const QString &normalized)
{
    // Exact comparison, so the caller has to pass a normalized number, as _check() does.
    return normalized == u"99999990" || normalized == u"999999990" || normalized == u"999999999";
}

bool isFinalConsumerName(const QString &name)
{
    return name.trimmed().toLower() == u"consumidor final";
}

} // namespace

ClassicPaymentCustomer::ClassicPaymentCustomer(const ClassicPaymentInput &input, QObject *parent)
    : QObject(parent), _country(input.country), _findByTaxId(input.findCustomerByTaxId)
{
    const QString code = input.customerCode.trimmed();
    const bool finalName = isFinalConsumerName(input.customerName);
    bool numeric = false;
    const qlonglong number = code.toLongLong(&numeric);
    // Code "0" is numeric and below 1, so it counts as no one, while "C12" is not numeric and
    // stays a customer. "99999990" is anonymous only together with the final consumer's name.
    const bool anonymous = code.isEmpty() || (numeric && number < 1) || (code == u"99999990" && finalName);
    if (input.customerChosen && !anonymous) {
        _customer = PosEntitySearchResult{code, input.customerName, input.taxId, input.customerEmail};
        _fromTicket = true;
        // The ticket's own number counts as checked, so validateCustomerVat() passes it without a
        // lookup.
        _lastValidatedTaxId = input.taxId.trimmed();
    }
    _taxId = anonymous && finalName ? QString() : input.taxId;
    _name = _customer ? _customer->name : (finalName ? QString() : input.customerName);
    _email = _customer ? _customer->email : input.customerEmail;
}

void ClassicPaymentCustomer::editTaxId(const QString &text)
{
    _taxId = text;
    const QString typed = text.trimmed();
    // Both sides are normalized, so another writing of the same number keeps the customer. A
    // different number takes the record's name and e-mail away with it.
    if (_customer
        && EntityTaxIdService::normalize(_country, typed)
            != EntityTaxIdService::normalize(_country, _customer->taxId)) {
        _customer.reset();
        _name.clear();
        _email.clear();
    }
    if (typed != _lastValidatedTaxId)
        _lastValidatedTaxId.clear();
    Q_EMIT changed();
}

QCoro::Task<bool> ClassicPaymentCustomer::validateCustomerVat()
{
    if (_runningCheck) {
        // Copied to a local because _runningCheck may be reset, or this object destroyed, before
        // the wait ends.
        const Completion<bool> running = *_runningCheck;
        const bool answer = co_await running.wait();
        co_return answer;
    }
    const QString typed = _taxId.trimmed();
    if (typed.isEmpty() || typed == _lastValidatedTaxId)
        co_return true;

    QPointer<ClassicPaymentCustomer> self(this);
    const Completion<bool> done;
    const LatestRequest::Ticket id = _checks.next();
    // Set before the await, so a call arriving during the lookup joins this check instead of
    // starting a second one. The local copy can still answer the waiters if the object dies
    // meanwhile.
    _runningCheck = done;
    const bool answer = co_await _check(typed);
    done.complete(answer);
    if (self && _checks.isCurrent(id))
        _runningCheck.reset();
    co_return answer;
}

QCoro::Task<bool> ClassicPaymentCustomer::_check(QString taxId)
{
    QPointer<ClassicPaymentCustomer> self(this);
    if (isFinalConsumer(EntityTaxIdService::normalize(_country, taxId))) {
        _customer.reset();
        _lastValidatedTaxId = taxId;
        Q_EMIT changed();
        co_return true;
    }
    if (EntityTaxIdService::locallyValid(_country, taxId) == false) {
        Q_EMIT notice(ui("taxIdInvalid"));
        co_return false;
    }
    if (!_findByTaxId) {
        Q_EMIT notice(ui("entitySearchFailed"));
        co_return false;
    }
    _validating = true;
    Q_EMIT changed();
    // What the user types while the lookup runs is theirs to keep.
    const QString nameBefore = _name;
    const QString emailBefore = _email;
    std::optional<PosEntitySearchResult> found;
    bool failed = false;
    try {
        found = co_await _findByTaxId(taxId);
    } catch (...) {
        // Only noted here: members may not be touched until self has been tested below.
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
    // The field changed during the lookup, so this answer belongs to a number no longer shown. It
    // is dropped, and the new number needs a check of its own.
    if (_taxId.trimmed() != taxId) {
        Q_EMIT changed();
        co_return false;
    }
    // An empty result also clears the previous record. Either way the customer no longer comes
    // from the ticket, which keeps the fields editable.
    _customer = found;
    _fromTicket = false;
    if (found) {
        if (_name == nameBefore)
            _name = found->name;
        if (_email == emailBefore)
            _email = found->email;
        if (!found->taxId.trimmed().isEmpty())
            _taxId = found->taxId.trimmed();
    } else {
        // Nobody found: the name and e-mail stay as the user wrote them.
        Q_EMIT notice(ui("taxIdNotValidated"));
    }
    // The record's own writing of the number counts as checked too.
    _lastValidatedTaxId = _taxId.trimmed();
    Q_EMIT changed();
    // A number nobody was found for passes too; refusal() is what stops a document type that
    // requires a customer.
    co_return true;
}

std::optional<QString> ClassicPaymentCustomer::refusal(const QString &type) const
{
    if (!CustomerDocumentPolicy::requiresCustomer(type))
        return std::nullopt;
    const std::optional<QString> code = _customer ? std::optional(_customer->entityCode) : std::nullopt;
    if (!CustomerDocumentPolicy::hasCustomer(code))
        return ui("customer") + QStringLiteral(": ") + ui("required");
    if (!CustomerDocumentPolicy::hasTaxId(_taxId))
        return ui("taxId") + QStringLiteral(": ") + ui("required");
    return std::nullopt;
}

void ClassicPaymentCustomer::fill(ClassicPaymentRequest &request) const
{
    request.customerName = _name.trimmed();
    request.email = _email.trimmed();
    request.taxId = _taxId.trimmed();
    request.customerCode = _customer ? _customer->entityCode.trimmed() : QString();
}
