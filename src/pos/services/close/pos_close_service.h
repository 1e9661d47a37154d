#pragma once

#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_request.h"
#include "pos/services/transport/pos_service.h"

#include <QCoroTask>
#include <QString>

// The closes of the point of sale, whole and partial.
class PosCloseService : public PosService {
public:
    // The full close of a whole ticket: one POS.Close request with the
    // 120-second limit, sent through PosCloseAttemptStore like the partial
    // close (recorded before it leaves, repeated only as the same request
    // under its first ComId, an accepted reply kept), so a restart's
    // pending-close review finds it; in the close journal when the secure
    // store fails. The server's answer, read: one that
    // confirms the close (soapOk), or one that plainly refuses it
    // (hasCloseError), which frees the ticket. PosRequestError, the close
    // staying recorded, when no reply came (kind noReply, with the reason:
    // a refused certificate says so) or a reply that is neither (kind
    // unreadable): the close is then settled by reading the ticket.
    // Before anything is sent: FormatException "TAX_ID_REQUIRED" when the
    // document needs a real tax number, "CREDIT_NOTE_REFERENCE_REQUIRED" for
    // a DB or NC without its reference. PosCloseUncertainException when
    // another close of the ticket is pending or on its way;
    // SecureStoreException (PosCloseJournalException) when neither the
    // secure store nor the journal could record it.
    static QCoro::Task<ClassicCloseReply> closePOS(GlobalData session, PosCloseRequest request,
                                                   PosPendingCloseSummary summary = {});

    // The partial close: the chosen lines and the payments in one
    // POS.PartialClose, sent through PosCloseAttemptStore, so it is recorded
    // before it leaves and only ever repeated as the same request under its
    // first ComId; an accepted reply is answered from the store. The
    // acknowledgement when the reply echoes the request; none when the store
    // gave no reply. Throws FormatException "TAX_ID_REQUIRED" or
    // "Mesa/comanda inválida. Use um número entre 0 e 999999." before the
    // store is called, the contract's errors (PosPartialCloseContract),
    // PosCloseUncertainException from the store, and the reason a reply was
    // not accepted.
    static QCoro::Task<std::optional<PosPartialCloseAck>> partialClosePOS(GlobalData session,
                                                                          PosPartialCloseRequest request);
};
