#pragma once

#include "services/client/soap_transport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// The point of sale's road over SoapTransport: its address rule, its compact
// envelope, a fresh connection per request and the session-expiry warning.
// It holds no state: no connection is kept, nothing is repeated or cached.
class SharedFunctions {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{25000};
    static constexpr std::chrono::milliseconds closeTimeout{120000}; // full and partial closes

    // Posts a SOAP envelope and gives the reply text, or none on any
    // failure: no usable address (none given and none configured, or
    // invalid), an address that is not https (refused at once), time limit,
    // connection or protocol error, a body that does not decode, a redirect
    // (3xx, whatever its body), a status other than 200 with a blank body.
    // A reply with another status and a body (a SOAP fault with 500) is
    // given as it is.
    //
    // The address (none: the device's configured server) is normalized,
    // the envelope compacted and sent as UTF-8 with the headers SOAPAction
    // (as given), Content-Type "text/xml; charset=utf-8" and Connection
    // "close", on a fresh HTTP client. `timeout` covers the whole exchange,
    // until the last byte of the reply. The body is decoded as
    // SoapTransport::decode says: the Content-Type's charset, else the XML
    // declaration's encoding, else UTF-8.
    //
    // Before anything else, a reply that says the session expired
    // (PosError::responseHasExpiredSession), whatever its status, runs
    // PosSessionNavigation::warnAndReturnToLogin and then throws
    // PosSessionExpiredException; when that warning fails, no reply.
    //
    // `abort` stops the request once nobody waits for it: no reply.
    //
    // `kind` is the caller's word: a read (HttpClient::PostKind::read)
    // whose connection opened ahead closed before any answer goes once more
    // on a fresh one; a write is never sent twice.
    static QCoro::Task<std::optional<QString>> soapPost(QString soapAction, QString envelope,
                                                        std::optional<QUrl> address = std::nullopt,
                                                        std::chrono::milliseconds timeout = defaultTimeout,
                                                        std::shared_ptr<RequestAbort> abort = {},
                                                        HttpClient::PostKind kind = HttpClient::PostKind::write);

    // Why a request brought no reply.
    using NoReply = SoapTransport::NoReply;
    struct Exchange {
        std::optional<QString> reply;
        NoReply noReply = NoReply::none;
        // What the user is told when no reply came: noReplyText(noReply),
        // or, for an address written http:// whose server never answered
        // over https, HttpsOnly::notAnsweredOverHttps naming it.
        QString noReplyText;
    };
    // soapPost, telling why there is no reply.
    static QCoro::Task<Exchange> exchange(QString soapAction, QString envelope,
                                          std::optional<QUrl> address = std::nullopt,
                                          std::chrono::milliseconds timeout = defaultTimeout,
                                          std::shared_ptr<RequestAbort> abort = {},
                                          HttpClient::PostKind kind = HttpClient::PostKind::write);
    // Raises every time limit below `least` to it. The program never calls
    // it: tests that drive the in-process demo back end on a loaded machine
    // do, as they check what the demo answers, not how long it takes.
    static void setLeastTimeLimit(std::chrono::milliseconds least);
    // What the user is told when no reply came: the transport's words, the
    // same as the back office's.
    static QString noReplyText(NoReply why);

    // An http or https address with a host and no user information, its
    // path ending in "/service.asmx" (any case; else one trailing "/"
    // dropped and "/service.asmx" appended). An http address becomes https;
    // host, port, query and fragment stay. None for anything else.
    static std::optional<QUrl> normalizeApiUri(const QString &text);
    // The same with the scheme as written: the transport asks an http
    // address over https, and names it so when no TLS answers there.
    static std::optional<QUrl> serviceAddress(const QString &text);
    // Trimmed, and every run of whitespace between ">" and "<" removed.
    static QString _compactXml(const QString &xml);
    // The active server of the device settings (serviceAddress); none when
    // there are no settings or no address.
    static QCoro::Task<std::optional<QUrl>> _configuredApiUri();
};
