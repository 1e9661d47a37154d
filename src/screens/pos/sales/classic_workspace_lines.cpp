// Article taps of the classic controller: validated at once, then handed
// to the serial line queue, which sends them.
#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_keypad.h"
#include "pos/models/classic_terminal.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "support/money_text.h"
#include "support/number_text.h"
#include "texts/ferv_text.h"

#include <cmath>
#include <limits>

// True means the line was queued, not that the server has taken it. Each refusal returns before
// the keypad is cleared and the line mode reset, so the user can correct what was typed and tap
// again. A null keypad counts as three blank fields.
bool ClassicWorkspace::insert(const ClassicArticle &article, ClassicKeypad *keypad, const QString &position)
{
    // Nothing may reach a ticket whose close has taken its snapshot.
    if (_closeRunning || _draining) {
        _refuse(closeRefusalText(), true);
        return false;
    }
    if (article.code.trimmed().isEmpty()) {
        _refuse(noReferenceText(), false);
        return false;
    }
    // On a card terminal the position typed may still become the active one, so the same emptiness
    // test runs again below before the tap is refused.
    if (activeMesa().isEmpty() && cardTerminal())
        _takeTypedCard(position);
    if (activeMesa().isEmpty()) {
        _refuse(noTableText(), false);
        return false;
    }
    const QString quantityText = keypad ? keypad->value(ClassicField::quantity).trimmed() : QString();
    int quantity = 1;
    if (!quantityText.isEmpty()) {
        const double value = ClassicPosRepository::number(quantityText);
        // Written as a negated comparison so that NaN is refused along with zero and negatives.
        // 2.5 differs from its floor, 2, and is refused too. The upper bound keeps the int
        // conversion below within range.
        if (!(value > 0) || value != std::floor(value) || value > std::numeric_limits<int>::max()) {
            _refuse(wholeQuantityText(), false);
            return false;
        }
        if (value > PosTicketService::maxInsertQuantity) {
            _refuse(PosTicketService::quantityRangeText(), false);
            return false;
        }
        quantity = int(value);
    }
    const QString priceText = keypad ? keypad->value(ClassicField::value).trimmed() : QString();
    // An unreadable price is no price: sent as "0" the server would charge
    // the article's own.
    if (!MoneyText::readCents(priceText)) {
        _refuse(QStringLiteral("O preço indicado não é um número válido."), false);
        return false;
    }
    QString discountText = keypad ? keypad->value(ClassicField::discount).trimmed() : QString();
    // The keypad leaves a mark typed last ("10,") as it is.
    if (discountText.endsWith(u',') || discountText.endsWith(u'.'))
        discountText.chop(1);
    const std::optional<QString> discount = NumberText::pointText(discountText);
    // A blank discount is no error; only text that cannot be read as a number stops the tap.
    if (!discountText.isEmpty() && !discount) {
        _refuse(QStringLiteral("O desconto indicado não é um número válido."), false);
        return false;
    }

    // The line is a snapshot of table, mode and terminal settings at the moment of the tap, so
    // later changes on the screen do not alter a line still waiting in the queue. It must be built
    // before the keypad and the line mode are reset below.
    ClassicPendingMutation mutation{
        .article = article,
        .table = activeMesa(),
        .command = _ticket.lineMode(),
        .quantity = quantity,
        .price = priceText.isEmpty() ? QStringLiteral("0")
                                     : MoneyText::formatCentsWithPoint(*MoneyText::readCents(priceText)),
        .discount = discount.value_or(QStringLiteral("0")),
        .positionFlag = ClassicTerminal::positionFlag(_terminal),
        .version = ClassicTerminal::insertVersion(_terminal),
        .entryOnly = entryOnly(),
    };
    if (keypad)
        keypad->clear();
    // A removal applies to one tap only.
    _ticket.setLineMode(QStringLiteral("I"));
    _setStatus(std::nullopt);
    Q_EMIT changed();
    _queue->enqueue(std::move(mutation));
    return true;
}

void ClassicWorkspace::_lineFailed(const QString &reason)
{
    // Without a reason, the text for a null exception stands in. The status keeps the message as
    // PosText gives it, while the notice carries it translated.
    const PosText t = text();
    const QString message = reason.isEmpty() ? t.message(std::exception_ptr()) : t.message(reason);
    _setStatus(message);
    Q_EMIT notice(FervText::tr(message));
}
