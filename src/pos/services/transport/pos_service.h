#pragma once

#include "pos/services/transport/pos_service_envelope.h"
#include "pos/services/transport/pos_soap_rows.h"
#include "pos/services/transport/shared_functions.h"

#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

class GlobalData;

// The point-of-sale operations, each a static function that checks its
// arguments (refusing before anything is built, so a refused request uses
// no identifier), takes a ComId from newComId unless the caller gives one,
// writes its PosServiceEnvelope and sends it through `_answer`, completing
// with a typed result (the rows, the confirmed write, the value read);
// PosSessionExpiredException passes through unchanged.
class PosService {
public:
    // The request identifier: the session's last 12 ASCII letters and digits
    // ("0" when it has none), the local time as yyyyMMddHHmmss, the
    // microseconds of the current second (6 digits) and the process's
    // request counter (3 digits), which each identifier first advances,
    // 999 wrapping to 000. 35 characters for a GUID session.
    static QString newComId(const GlobalData &session);
    // A ComId as the logs may show it: its time and counter, without the
    // session's characters in front; "?" for a text too short to be one.
    static QString loggableComId(const QString &comId);
    // The session's apiUrl, trimmed and normalized, its scheme as written
    // (SharedFunctions::serviceAddress: the transport asks http over
    // https); none when it is blank or not a valid address (the transport
    // then uses the configured server).
    static std::optional<QUrl> _apiOverride(const GlobalData &session);

    // Posts the envelope to the session's address, with SOAPAction
    // serviceNamespace + "Mob". An envelope that is not valid (a refused
    // element name) is not sent and gives no reply.
    static QCoro::Task<std::optional<QString>>
    send(GlobalData session, PosServiceEnvelope envelope,
         std::chrono::milliseconds timeout = SharedFunctions::defaultTimeout);
    // What an operation counts as an answer, besides a reply that reads and
    // carries no SOAP fault: `answered` nothing more; `unfailed` no refusing
    // Status, error element or exception in place of the result either;
    // `written` the write confirmation (ClassicCloseReply::soapOk).
    enum class Confirm { answered, unfailed, written };
    // Sends like `send`, and hands back only a reply that answers: throws
    // PosRequestError without a reply (SharedFunctions::noReplyText of the
    // reason), for a web page or text that is not XML, for a SOAP fault
    // (its faultstring as detail) and, of kind `refused`, for a reply that
    // `confirm` does not accept (what the server said as detail).
    // PosSessionExpiredException passes through.
    static QCoro::Task<QString> _answer(GlobalData session, PosServiceEnvelope envelope, Confirm confirm,
                                        std::chrono::milliseconds timeout = SharedFunctions::defaultTimeout,
                                        std::shared_ptr<RequestAbort> abort = {});
    // How the caller reads rows from a reply that answered; may throw when
    // the reply does not read.
    using RowRule = RowList (*)(const QString &reply);
    // `_answer` as `confirm`, then the rows `rows` reads (`_readRows`).
    static QCoro::Task<RowList> _rows(GlobalData session, PosServiceEnvelope envelope, RowRule rows,
                                      Confirm confirm = Confirm::unfailed, std::shared_ptr<RequestAbort> abort = {});
    // The rows `rows` reads from a reply that answered; PosRequestError of
    // kind `unreadable` when they do not read.
    static RowList _readRows(const QString &reply, RowRule rows);
    // The full-form envelope of an operation, with a fresh ComId.
    static PosServiceEnvelope _request(const GlobalData &session, QStringView action);
    //
    // A table or command-card number: trimmed, 1 to 6 ASCII digits, written
    // without leading zeros ("007" gives "7"). Throws FormatException
    // "Mesa/comanda inválida. Use um número entre 0 e 999999." otherwise.
    static QString _formatMesa(const QString &table);

    // Texts the requests send: the trimmed text, or `fallback` when blank;
    // an amount or quantity with its decimal comma made a point (throws
    // FormatException, before anything is sent, when it is no number).
    static QString _orDefault(const QString &text, const QString &fallback);
    static QString _withPoint(const QString &text);
};
