#pragma once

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
};
