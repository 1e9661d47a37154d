#pragma once

#include "pos/models/pos_entity_search_result.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ClassicWorkspace;
struct ClassicPaymentInput;
struct ClassicPaymentRequest;
struct ClassicTicketState;
struct PosCloseSetup;
struct PosCloseTicket;

// The close as the sales screen drives it: the payment step, then, as one
// guarded operation of the workspace, the close itself (PosCloseFlow), and
// what the sales screen shows afterwards: the table as it now stands and
// the invoice preview. A part of ClassicWorkspace, which owns it; it works
// on the workspace's ticket and leaves it alone once the workspace went.
class ClassicCloseDrive {
public:
    explicit ClassicCloseDrive(ClassicWorkspace &workspace) : _workspace(workspace) { }

    // Pays and closes the active ticket (a quick close has no payment
    // step), again from a new payment step while the ticket changed during
    // the last one; a failed close is followed by the pending-close review.
    QCoro::Task<> close(QString position, bool quick);

private:
    // One pass from the ticket read to the invoice: true when the ticket
    // changed during the payment step and the close must start again.
    QCoro::Task<bool> _closeOnce(QString position, bool quick);
    // A quick close has no request.
    QCoro::Task<> _closeTicket(std::shared_ptr<const ClassicPaymentRequest> request, std::shared_ptr<bool> changed);
    ClassicPaymentInput _paymentInput(const QString &position);
    PosCloseSetup _closeSetup();
    PosCloseTicket _closeTicketState() const;
    void _clearTicketAfterClose();

    // The operations the payment step and the close call back; each finds
    // the workspace through `self`, which may have gone meanwhile.
    static QCoro::Task<ClassicTicketState> _discountTicket(QPointer<ClassicWorkspace> self, qint64 percentScaled,
                                                           qint64 amountCents);
    static QCoro::Task<ClassicTicketState> _joinTickets(QPointer<ClassicWorkspace> self, QStringList tickets);
    static QCoro::Task<std::optional<PosEntitySearchResult>> _customerByTaxId(QPointer<ClassicWorkspace> self,
                                                                              QString taxId);
    // The ticket read again after a change the payment step made: its new
    // total and lines; throws changedText when it is another ticket now.
    static QCoro::Task<ClassicTicketState> _ticketStateAfter(QPointer<ClassicWorkspace> self, QString ticket,
                                                             QString changedText);
    // The close reads the ticket through the screen, which shows it.
    static QCoro::Task<PosCloseTicket> _ticketForClose(QPointer<ClassicWorkspace> self);

    ClassicWorkspace &_workspace;
    // The snapshot the payment step of the running close started from.
    QString _paymentTicketSnapshot;
};
