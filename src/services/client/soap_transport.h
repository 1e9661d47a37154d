#pragma once

#include "platform/http_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// How a SOAP envelope reaches the back end, for the back-office client and
// the point of sale alike: only to an https address, as UTF-8 with the
// SOAPAction and Content-Type headers, under a time limit that covers the
// whole exchange and the reply size cap of HttpClient. It says why no reply
// came and, when asked, decodes the reply's text (see decode). What a reply means (faults, errors, a refused write) and how a
// failure is told to the user stay with each client.
class SoapTransport {
public:
    // Why a post brought no reply.
    enum class NoReply {
        none, // there is a reply
        noAddress, // no address with a host: nothing was sent
        notHttps, // an address of another scheme (plain http): refused, nothing sent
        timeout,
        connection, // no connection, or it broke before a usable reply
        untrustedCertificate,
        tooLarge, // reading stopped at the reply limit
        unreadable, // the body does not decode (or the client found nothing to read)
        redirected, // the server answered with a redirect, which is no answer
    };

    struct Reply {
        NoReply noReply = NoReply::none;
        // The HTTP status when an answer came; with `connection`, the status
        // of an answer that broke off after its headers (else 0).
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        // The body decoded, when the transport was asked to decode.
        QString text;
        // With timeout or connection: the server never answered over TLS
        // (HttpClient::Response::tlsNotAnswered).
        bool tlsNotAnswered = false;

        bool answered() const { return noReply == NoReply::none; }
    };

    // A reply that says the session ended is never handed on. `says` reads
    // the decoded text of every reply, whatever its status; when it is true,
    // `end` runs (it warns the user and throws the client's own error). When
    // `end` returns instead, the user could not be told: the post ends as if
    // the connection had failed.
    struct SessionExpiry {
        std::function<bool(const QString &text)> says;
        std::function<QCoro::Task<>()> end;
    };

    struct Options {
        // Empty: a fresh client for each post, closed when it ends.
        std::shared_ptr<HttpClient> client;
        // Where a fresh client's connections come from.
        HttpClient::Pool pool = HttpClient::Pool::own;
        // Sent after SOAPAction and Content-Type.
        QList<HttpClient::Header> headers;
        // Decode each body into Reply::text; one that does not decode is
        // `unreadable`. Off, the client reads the bytes itself.
        bool decodeText = false;
        SessionExpiry sessionExpiry; // needs decodeText
    };

    static constexpr qint64 replyLimit = HttpClient::defaultReplyLimit;

    explicit SoapTransport(Options options);

    const std::shared_ptr<HttpClient> &client() const { return _options.client; }

    // The envelope goes as it is: the caller has written it as UTF-8. An
    // aborted post ends as `connection`. `kind` is the caller's word on
    // whether the post may go once more (HttpClient::PostKind). A failure
    // is logged with the time it took beside its limit, unless the caller
    // stopped the post itself.
    QCoro::Task<Reply> post(QUrl address, QByteArray envelope, QByteArray soapAction, std::chrono::milliseconds limit,
                            std::shared_ptr<RequestAbort> abort = {},
                            HttpClient::PostKind kind = HttpClient::PostKind::write) const;

    // The body as text. With a charset in the Content-Type, in that charset,
    // unless the body reads cleanly as UTF-8 with characters past ASCII (a
    // header that contradicts a UTF-8 body is not trusted over it). Without
    // one, by the body's byte order mark, else the encoding its XML
    // declaration names, else UTF-8. None when it does not decode or the
    // charset is unknown.
    static std::optional<QString> decode(const QByteArray &body, const QByteArray &contentType);
    // What the user is told when no reply came (Portuguese source): an
    // address that is not https, the certificate, the size, the time limit,
    // an unreadable body, a redirect, else that the server could not be
    // reached.
    static QString noReplyText(NoReply why);

private:
    static QCoro::Task<Reply> _post(Options options, QUrl address, QByteArray envelope, QByteArray soapAction,
                                    std::chrono::milliseconds limit, std::shared_ptr<RequestAbort> abort,
                                    HttpClient::PostKind kind);

    Options _options;
};
