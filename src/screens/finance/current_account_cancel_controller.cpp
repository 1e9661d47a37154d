/*
 * Cancels one current-account document with a reason, starting from the row it was opened with.
 * The choice of situation and the reason are checked first; a refusal is remembered in _check, so
 * that a later edit can clear its message. A request that passes runs through _operation, which
 * calls _cancel(). When the service call throws, the document is read back to settle whether the
 * cancellation took effect.
 */
#include "screens/finance/current_account_cancel_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/finance/finance_document.h"
#include "texts/ferv_text.h"

CurrentAccountCancelController::CurrentAccountCancelController(CurrentAccountService service, const Row &row,
                                                               QObject *parent)
    : QObject(parent), _service(std::move(service)), _opened(row),
      _document(row.value(u"Documento", QString()).trimmed()), _reason(row.value(u"Motivo_Estado", QString())),
      _cancelled(financeFlag(row.value(u"Anulado"))), _system(financeFlag(row.value(u"Sistema"))),
      _settled(financeFlag(row.value(u"Abatido"))),
      _operation(this, {.setBusy = [this](bool) { Q_EMIT updated(); },
                        .failed = [this](std::exception_ptr failure) {
                            _error = BrevantErrorText::forDisplay(failure);
                        }})
{
    // Starts at "1" when the document is already cancelled or can be cancelled here, so the
    // situation check then passes without a choice.
    _situation = _cancelled || canCancelHere() ? QStringLiteral("1") : QStringLiteral("0");
    // The state and reason as read here: a flag left out reads not set.
    _opened.insert(QStringLiteral("Anulado"), _cancelled ? QStringLiteral("1") : QStringLiteral("0"));
    _opened.insert(QStringLiteral("Motivo_Estado"), _reason);
}

void CurrentAccountCancelController::setSituation(const QString &value)
{
    _situation = value.isEmpty() ? QStringLiteral("1") : value;
    _dropCheckIfRight();
}

void CurrentAccountCancelController::setReason(const QString &text)
{
    // Trimmed before it is measured, so spaces around a short text do not help it pass the length
    // check.
    _reason = text.trimmed();
    _dropCheckIfRight();
}

// A choice or a reason put right loses its message at once; one still
// wrong keeps it until the next "Anular".
void CurrentAccountCancelController::_dropCheckIfRight()
{
    // Same limits as in cancelDocument(): 5 characters are refused, 6 pass. With _check at none
    // nothing matches, so editing leaves the error of a failed request in place.
    const bool right = (_check == Check::situation && _situation == u"1")
                       || (_check == Check::reason && _reason.size() > 5);
    if (!right)
        return;
    _check = Check::none;
    _error.reset();
    Q_EMIT updated();
}

QCoro::Task<> CurrentAccountCancelController::cancelDocument()
{
    if (busy() || !canCancelHere())
        co_return;
    _check = Check::none;
    if (_situation != u"1") {
        _error = BrevantErrorText::localize(QStringLiteral("Selecione a situação Anulado."),
                                            BrevantException::invalidRequest);
        _check = Check::situation;
        Q_EMIT updated();
        co_return;
    }
    if (_reason.size() <= 5) {
        _error = FervText::tr(QStringLiteral("Indique um motivo com mais de 5 caracteres."));
        _check = Check::reason;
        Q_EMIT updated();
        co_return;
    }
    _error.reset();
    co_await _operation.run([this]() { return _cancel(); });
}

QCoro::Task<> CurrentAccountCancelController::_cancel()
{
    // The exception is kept and handled after the block because C++ does not allow co_await inside
    // a catch handler.
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, _service.cancelDocument(_document, _reason));
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the owner is gone no member may be touched, so this leaves before the code below uses
    // them.
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    if (!failure) {
        _cancelled = true;
        _documentChanged = true;
        Q_EMIT confirmed();
        co_return;
    }
    // Unknown: the document read again tells whether it is cancelled; found
    // cancelled it counts as done and cannot be cancelled twice.
    const auto readBack = [service = _service, opened = _opened, document = _document, reason = _reason] {
        return service.rereadCancelled(opened, document, reason);
    };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _error = text;
                      Q_EMIT updated();
                  },
                  readBack));
    // The settled text replaces any interim one, whatever the outcome; confirmed() is emitted only
    // when the service call itself succeeds.
    _error = settled.text;
    if (settled.done()) {
        _cancelled = true;
        _documentChanged = true;
    }
}
