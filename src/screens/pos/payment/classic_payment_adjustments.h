#pragma once

#include "models/row.h"
#include "screens/pos/payment/classic_payment_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The changes the payment step makes to the ticket on the server: a
// discount and a table join. Each answers the ticket as it now stands
// (ticketChanged), which ClassicPaymentController, its owner, adopts.
class ClassicPaymentAdjustments : public QObject {
    Q_OBJECT
public:
    using JoinChooser = ClassicPaymentController::JoinChooser;
    // The ticket's total as the step now has it, the ceiling of a discount.
    using CurrentTotal = std::function<qint64()>;

    ClassicPaymentAdjustments(const ClassicPaymentInput &input, CurrentTotal currentTotal, QObject *parent = nullptr);

    void setJoinChooser(JoinChooser chooser) { _joinChooser = std::move(chooser); }

    const QString &discountPercentText() const { return _discountPercent; }
    void setDiscountPercentText(const QString &text) { _discountPercent = text; }
    const QString &discountAmountText() const { return _discountAmount; }
    void setDiscountAmountText(const QString &text) { _discountAmount = text; }
    bool discounting() const { return _discounting; }
    // A percent OR an amount, within the total; refused with a notice.
    QCoro::Task<> applyDiscount();

    bool canJoin() const { return bool(_onJoinTables); }
    bool joining() const { return _joining; }
    QCoro::Task<> joinTables();

    // A discount or a join is under way.
    bool running() const { return _discounting || _joining; }

Q_SIGNALS:
    void changed();
    void notice(const QString &text);
    // The open tables could not be read or the join was not confirmed.
    void joinFailed();
    void ticketChanged(const ClassicTicketState &ticket);

private:
    GlobalData _session;
    QString _documentType;
    QString _ticket;
    std::function<QCoro::Task<ClassicTicketState>(qint64 percentScaled, qint64 amountCents)> _onDiscount;
    std::function<QCoro::Task<ClassicTicketState>(QStringList tickets)> _onJoinTables;
    CurrentTotal _currentTotal;
    JoinChooser _joinChooser;

    QString _discountPercent = QStringLiteral("0");
    QString _discountAmount = QStringLiteral("0");
    bool _discounting = false;
    bool _joining = false;
};
