#pragma once

#include "pos/services/pos_close_request.h"
#include "pos/services/pos_service_envelope.h"
#include "pos/services/shared_functions.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class GlobalData;

// The point-of-sale operations, each a static function that checks its
// arguments (refusing before anything is built, so a refused request uses
// no identifier), takes a ComId from newComId unless the caller gives one,
// writes its PosServiceEnvelope and sends it with `send`. Each completes
// with the reply text, or none when the transport gave none;
// PosSessionExpiredException passes through unchanged.
class PosService {
public:
    // The request identifier: the session's last 12 ASCII letters and digits
    // ("0" when it has none), the local time as yyyyMMddHHmmss, the
    // microseconds of the current second (6 digits) and the process's
    // request counter (3 digits), which each identifier first advances,
    // 999 wrapping to 000. 35 characters for a GUID session.
    static QString newComId(const GlobalData &session);
    // The session's apiUrl, trimmed and normalized; none when it is blank
    // or not a valid address (the transport then uses the configured server).
    static std::optional<QUrl> _apiOverride(const GlobalData &session);

    // Posts the envelope to the session's address, with SOAPAction
    // serviceNamespace + "Mob". An envelope that is not valid (a refused
    // element name) is not sent and gives no reply.
    static QCoro::Task<std::optional<QString>>
    send(GlobalData session, PosServiceEnvelope envelope,
         std::chrono::milliseconds timeout = SharedFunctions::defaultTimeout);

    // ---- Closes (pos_service_closes.cpp) -------------------------------

    // The full close of a whole ticket: one POS.Close request, sent once
    // with the 120-second limit, its reply handed back unread (none when the
    // transport gave none). Nothing is stored and nothing repeated: a close
    // in doubt is settled by reading the ticket or the history. Before
    // anything is sent: FormatException "TAX_ID_REQUIRED" when the document
    // needs a real tax number, "CREDIT_NOTE_REFERENCE_REQUIRED" for a DB or
    // NC without its reference.
    static QCoro::Task<std::optional<QString>> closePOS(GlobalData session, PosCloseRequest request);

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
