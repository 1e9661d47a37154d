// The tax-number field of the customer form: the check against the
// country's rules and the EU service, and the lookup of the customer that
// already holds the number.
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"

#include "pos/services/customers/pos_customer_service.h"
#include "models/registered_address.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "support/guarded_operation.h"
#include "support/pause.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

PosVendedorTaxId::PosVendedorTaxId(PosVendedorController &owner, std::optional<QUrl> vatEndpoint)
    : _owner(owner),
      _state(owner._state),
      _session(owner._session),
      _taxIdService(PosVendedorController::taxCheckTimeout, std::move(vatEndpoint)),
      _taxLookupPause(new Pause(std::chrono::milliseconds(PosVendedorController::taxLookupDelayMs), &owner))
{
    // Takes the number as it stands when the pause ends, trimmed, so the lookup is for the last
    // text typed.
    QObject::connect(_taxLookupPause, &Pause::elapsed, &owner,
                     [this] { TaskStarter::start(&_owner, _lookupVatEntity(_state.field(Field::taxId).trimmed())); });
}

PosVendedorTaxId::~PosVendedorTaxId() = default;

void PosVendedorTaxId::setClock(ManualClock *clock)
{
    _taxLookupPause->setClock(clock);
}

// Only a definite no blocks the number. No result yet, an empty field, an unchecked number and an
// unreachable service all pass, so an outage of the service does not stop a customer from being
// saved.
bool PosVendedorTaxId::_acceptable(const std::optional<EntityTaxIdResult> &result)
{
    return !result
        || (result->status != EntityTaxIdStatus::invalid && result->status != EntityTaxIdStatus::notRegistered);
}

// Identifies what was checked, such as "PT:123456789". Spaces around the number do not change the
// key; another country does, because the same digits then fall under other rules.
QString PosVendedorTaxId::_vatKey() const
{
    return _state.country + u':' + _state.field(Field::taxId).trimmed();
}

// Drops everything known about the previous number, both the check and the customer lookup, then
// starts the pause before a new lookup. The check itself is not started here but by `validateVat`.
void PosVendedorTaxId::onVatEdited(bool countryChanged)
{
    const QString text = _state.field(Field::taxId);
    // A repeated report of the same text must not throw away a result that still holds; a change
    // of country gets past this because it changes the rules for the same text.
    if (!countryChanged && text == _lastVatText)
        return;
    _lastVatText = text;
    // Makes running checks stale even when the text comes back to what it was: after A, B, A the
    // key matches again, but the count has moved on by two.
    ++_edits;
    _state.taxResult.reset();
    _state.taxKey.reset();
    _pendingCheck.reset();
    _state.checking = false;
    _state.foundName.reset();
    _state.taxLookupBusy = false;
    // A lookup of the number as it was would name the wrong customer.
    _taxLookups.invalidate();
    Q_EMIT _owner.changed();
    _taxLookupPause->stop();
    // With fewer than two characters no lookup starts, and the one pending or in flight has
    // already been dropped above.
    if (text.trimmed().size() >= 2)
        _taxLookupPause->start();
}

// Leaving the field starts the check only while the form is the current section.
void PosVendedorTaxId::vatFocusChanged(bool hasFocus)
{
    if (!hasFocus && _state.section == PosVendedorController::Section::criarEntidade)
        TaskStarter::start(&_owner, validateVat());
}

// Answers in one of three ways: by joining the check under way, from the stored result for the
// same key, or by a new check. `force` skips the first two.
QCoro::Task<bool> PosVendedorTaxId::validateVat(bool force)
{
    if (!force && _pendingCheck && !_pendingCheck->isDone()) {
        // Awaits a copy, because an edit or the end of the check resets `_pendingCheck` while this
        // coroutine is suspended.
        const SharedTask<bool> pending = *_pendingCheck;
        const bool shared = co_await pending.result();
        co_return shared;
    }
    const QString key = _vatKey();
    // Any stored outcome counts, `unavailable` included, so asking the service again about the
    // same number takes `force`.
    if (!force && _state.taxKey == key)
        co_return _acceptable(_state.taxResult);
    const quint64 edit = _edits;
    _state.checking = !_state.field(Field::taxId).trimmed().isEmpty();
    Q_EMIT _owner.changed();
    const SharedTask<bool> check([this, key, edit] { return _runVatValidation(key, edit); });
    // A check that has already ended has reset `_pendingCheck` itself; storing it now would put
    // back a finished task with nothing left to share.
    if (!check.isDone())
        _pendingCheck = check;
    const bool acceptable = co_await check.result();
    co_return acceptable;
}

QCoro::Task<bool> PosVendedorTaxId::_runVatValidation(QString key, quint64 edit)
{
    const EntityTaxIdResult result =
        co_await whileAlive(&_owner, _taxIdService.validate(_state.country, _state.field(Field::taxId)));
    // The edit count catches a number changed and changed back; the key catches a country or
    // number altered in the state without a call to `onVatEdited`.
    if (_edits != edit || _vatKey() != key)
        co_return false; // the edit that made it stale has cleared the check already
    _state.taxResult = result;
    _state.taxKey = key;
    _pendingCheck.reset();
    _state.checking = false;
    if (result.status == EntityTaxIdStatus::checked) {
        // The register's data goes only into blank fields, so nothing the user typed is
        // overwritten. A postal code already entered stays, while an empty street beside it is
        // filled.
        QString &name = _state.fields[size_t(Field::name)];
        if (name.trimmed().isEmpty() && !result.name.isEmpty())
            name = result.name;
        // The register gives the address as lines; each part goes to its field.
        const RegisteredAddress address = RegisteredAddress::split(result.address);
        const auto fill = [this](Field field, const QString &text) {
            QString &current = _state.fields[size_t(field)];
            if (current.trimmed().isEmpty() && !text.isEmpty())
                current = text;
        };
        fill(Field::address, address.street);
        fill(Field::postalCode, address.postalCode);
        fill(Field::locality, address.locality);
        fill(Field::postalDescription, address.locality);
    }
    Q_EMIT _owner.changed();
    co_return _acceptable(result);
}

// Looks for an existing customer with this number, independently of the validity check. The ticket
// ensures that only the latest lookup can set the name.
QCoro::Task<> PosVendedorTaxId::_lookupVatEntity(QString text)
{
    const LatestRequest::Ticket ticket = _taxLookups.next();
    _state.taxLookupBusy = true;
    Q_EMIT _owner.changed();
    try {
        const RowList rows =
            co_await whileAlive(&_owner, PosCustomerService::customersWithTaxId(_session, _state.country, text));
        if (!_taxLookups.isCurrent(ticket))
            co_return;
        // Only a customer with this very number is named under the field.
        const QList<VendedorEntity> found = VendedorReplies::parseEntities(rows);
        _state.foundName = found.isEmpty() ? std::nullopt : std::optional<QString>(found.first().name);
        _state.taxLookupBusy = false;
        Q_EMIT _owner.changed();
    } catch (...) {
        // A failed lookup clears the name without a notice, as it only feeds the note under the
        // field. One overtaken by an edit changes nothing, since `onVatEdited` has reset both
        // values.
        if (!isOwnerGone(std::current_exception()) && _taxLookups.isCurrent(ticket)) {
            _state.foundName.reset();
            _state.taxLookupBusy = false;
            Q_EMIT _owner.changed();
        }
    }
}

// The order of the tests is the priority: work in progress, then the customer holding the number,
// then the outcome of the check. A validated number that a customer already has therefore shows
// that customer's name, not the validation text.
QString PosVendedorTaxId::vatNote() const
{
    const PosText text = PosText::current();
    if (_state.checking || _state.taxLookupBusy)
        return text.ui(QStringLiteral("validatingTaxId"));
    if (_state.foundName && !_state.foundName->trimmed().isEmpty())
        return text.ui(QStringLiteral("customer")) + QStringLiteral(": ") + *_state.foundName;
    if (!_state.taxResult)
        return {};
    switch (_state.taxResult->status) {
    case EntityTaxIdStatus::checked:
        return text.ui(QStringLiteral("taxIdValidated"));
    case EntityTaxIdStatus::notRegistered:
        return QStringLiteral("VIES: ") + text.ui(QStringLiteral("noResults"));
    case EntityTaxIdStatus::unavailable:
        return QStringLiteral("VIES: ") + text.connectionError();
    // These leave the note blank; for an invalid number the text comes from `vatError` instead.
    case EntityTaxIdStatus::empty:
    case EntityTaxIdStatus::invalid:
    case EntityTaxIdStatus::unchecked:
        break;
    }
    return {};
}

// Gives text for exactly the two statuses that `_acceptable` refuses, so a number that cannot be
// saved has its reason shown.
QString PosVendedorTaxId::vatError() const
{
    if (!_state.taxResult)
        return {};
    if (_state.taxResult->status == EntityTaxIdStatus::invalid)
        return PosText::current().ui(QStringLiteral("taxIdInvalid"));
    if (_state.taxResult->status == EntityTaxIdStatus::notRegistered)
        return PosText::current().ui(QStringLiteral("taxIdNotValidated"));
    return {};
}

// Only an unreachable service is worth asking again; the other outcomes would stand for the same
// number.
bool PosVendedorTaxId::vatRetryOffered() const
{
    return _state.taxResult && _state.taxResult->status == EntityTaxIdStatus::unavailable;
}
