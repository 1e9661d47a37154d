/*
 * Runs the two server operations through the callbacks the close flow supplied. Each raises its
 * own flag, announces the change, awaits the server and emits ticketChanged before it lowers the
 * flag. The owner therefore has the new total and lines by the time the last changed signal goes
 * out.
 */
#include "screens/pos/payment/classic_payment_adjustments.h"

#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "support/money_text.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <exception>

namespace {

// Percent of a discount in hundred-thousandths: 100 % is 10,000,000.
constexpr int percentDecimals = 5;
constexpr qint64 fullPercent = 100LL * 100000;

} // namespace

ClassicPaymentAdjustments::ClassicPaymentAdjustments(const ClassicPaymentInput &input, CurrentTotal currentTotal,
                                                     QObject *parent)
    : QObject(parent), _session(input.session), _documentType(input.documentType), _ticket(input.ticket),
      _onDiscount(input.onDiscount), _onJoinTables(input.onJoinTables), _currentTotal(std::move(currentTotal))
{ }

// Both operations catch every failure to say it, so they keep their own
// check of this object after the await.

QCoro::Task<> ClassicPaymentAdjustments::applyDiscount()
{
    // A second call during a running discount is ignored, so a double press sends it once.
    if (_discounting)
        co_return;
    // A blank field gives none, not zero, and is refused below; the field not used must hold a
    // zero, which is why both start as "0".
    const auto readOrNone = [](const QString &text, int decimals) -> std::optional<qint64> {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        return MoneyText::readScaled(text, decimals);
    };
    const std::optional<qint64> percent = readOrNone(_discountPercent, percentDecimals);
    const std::optional<qint64> amount = readOrNone(_discountAmount, 2);
    // Exactly one value must be above zero. 10 % with amount 0 gives 1000000 and 0 and passes; 10
    // % with 5,00 is refused, and so are two zeros. An amount equal to the total is still
    // accepted.
    const bool valid = percent && amount && *percent >= 0 && *percent <= fullPercent && *amount >= 0
        && *amount <= _currentTotal() && ((*percent > 0) != (*amount > 0));
    if (!valid || !_onDiscount) {
        Q_EMIT notice(
            PosText::of().literal(QStringLiteral("Indique um desconto em % OU valor e um talão ligado ao servidor.")));
        co_return;
    }

    QPointer<ClassicPaymentAdjustments> self(this);
    _discounting = true;
    Q_EMIT changed();
    std::optional<ClassicTicketState> ticket;
    std::exception_ptr error;
    try {
        ticket = co_await _onDiscount(*percent, *amount);
    } catch (...) {
        // Kept for after the check of this object; the ticket stays empty exactly when an
        // exception was caught.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (ticket) {
        Q_EMIT ticketChanged(*ticket);
        // Cleared only on success. After a failure the typed values stay for another try.
        _discountPercent = QStringLiteral("0");
        _discountAmount = QStringLiteral("0");
    } else {
        Q_EMIT notice(PosText::of().message(error));
    }
    _discounting = false;
    Q_EMIT changed();
}

QCoro::Task<> ClassicPaymentAdjustments::joinTables()
{
    if (_joining || !_onJoinTables || !_joinChooser)
        co_return;
    QPointer<ClassicPaymentAdjustments> self(this);
    // Stays raised while the user chooses too, so running() covers the whole exchange and not just
    // the server calls.
    _joining = true;
    Q_EMIT changed();
    bool failed = false;
    try {
        const RowList open = co_await PosTicketService::getMesasAbertas(_session);
        if (self) {
            const RowList candidates = ClassicPosRepository::joinTableCandidates(open, _documentType, _ticket);
            const std::optional<QStringList> chosen = co_await _joinChooser(candidates);
            // Leaving the chooser or ticking nothing ends the join quietly: neither ticketChanged
            // nor joinFailed is sent.
            if (self && chosen && !chosen->isEmpty()) {
                const ClassicTicketState ticket = co_await _onJoinTables(*chosen);
                if (self)
                    Q_EMIT ticketChanged(ticket);
            }
        }
    } catch (...) {
        // A failed read, chooser or join all end here and are told by the same signal.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        Q_EMIT joinFailed();
    _joining = false;
    Q_EMIT changed();
}
