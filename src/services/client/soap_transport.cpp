/*
 * Posts an envelope over https and turns what comes back into a Reply holding either an answer or
 * the reason there is none. post hands a copy of the options to _post, which checks the address,
 * waits for the HTTP client, maps its failure and, if the options ask for text, decodes the body.
 * Decoded text then goes through the session-expiry check before the caller sees it. decode
 * settles the charset from the header, a byte order mark or the XML declaration, in that order,
 * and tries Qt's decoders before ICU. noReplyText words a reason for the user.
 */
#include "services/client/soap_transport.h"

#include "platform/https_only.h"
#include "support/request_abort.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <unicode/ucnv.h>

namespace {

Q_LOGGING_CATEGORY(_transport, "brevant.transport")

std::optional<QByteArray> _charset(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Starts at 1 because part 0 is the media type itself. The first charset parameter wins.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts[i].indexOf('=');
        if (equals < 0 || parts[i].left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parts[i].mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// Charsets Qt does not know itself (windows-1252, us-ascii ...) through ICU,
// stopping at the first byte that does not decode.
std::optional<QString> _decodeWithIcu(const QByteArray &body, const QByteArray &charset)
{
    UErrorCode status = U_ZERO_ERROR;
    // The unique_ptr closes the converter on each of the returns below.
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset.constData(), &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU would otherwise put a substitute character for a bad byte and report success; with this
    // callback the conversion fails instead.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // No charset gives more UTF-16 units than it had bytes.
    QString text(body.size() + 1, Qt::Uninitialized);
    // ICU calls do nothing when status already holds a failure, so the one check below also covers
    // the callback set above. The extra unit in the buffer is room for the terminating zero, which
    // length leaves out: 5 bytes of windows-1252 get 6 units and the text is cut back to 5.
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                         body.constData(), int32_t(body.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(length);
    return text;
}

// The encoding the XML declaration that opens the body names.
std::optional<QByteArray> _declaredEncoding(const QByteArray &body)
{
    // A declaration has to close within these 256 bytes, or it counts as absent.
    const QByteArray start = body.left(256).trimmed();
    if (!start.startsWith("<?xml"))
        return std::nullopt;
    const qsizetype end = start.indexOf("?>");
    if (end < 0)
        return std::nullopt;
    static const QRegularExpression encoding(
        QStringLiteral("^<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    // Latin-1 maps each byte to one character, so this step cannot fail before the encoding is
    // known. The pattern's \1 demands the same quote at both ends, and group 2 is the name.
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(start.left(end)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2).toLatin1();
}

bool _namesUtf8(const QByteArray &charset)
{
    const QByteArray name = charset.toLower();
    return name == "utf-8" || name == "utf8";
}

// Text that reads cleanly as UTF-8 and holds characters past ASCII: what a
// server wrote in UTF-8, whatever charset its header claims. Latin-1 or
// windows-1252 text beyond ASCII almost never reads cleanly so.
std::optional<QString> _cleanUtf8(const QByteArray &body)
{
    // char may be signed, which would make bytes from 0x80 up negative; the cast keeps the
    // comparison right.
    const bool beyondAscii = std::any_of(body.cbegin(), body.cend(), [](char c) { return uchar(c) >= 0x80; });
    // Plain ASCII gives nothing here, since it proves nothing about the charset. A zero byte, such
    // as UTF-16 puts beside ASCII letters, also rules the guess out.
    if (!beyondAscii || body.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Gives nothing on a decoding error, so replacement characters do not pass for the server's text.
// hasError() has to be read after the QString is made, because that is when the decoding runs.
std::optional<QString> _decodeAs(const QByteArray &body, const QByteArray &charset)
{
    if (const auto encoding = QStringConverter::encodingForName(charset.constData())) {
        QStringDecoder decoder(*encoding);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return _decodeWithIcu(body, charset);
}

SoapTransport::NoReply _reason(HttpClient::Response::Failure failure)
{
    using Failure = HttpClient::Response::Failure;
    using NoReply = SoapTransport::NoReply;
    // There is no default label, so a compiler can warn when a new failure is left out; a value
    // not listed ends up as connection.
    switch (failure) {
    case Failure::None:
        return NoReply::none;
    case Failure::Timeout:
        return NoReply::timeout;
    case Failure::UntrustedCertificate:
        return NoReply::untrustedCertificate;
    case Failure::TooLarge:
        return NoReply::tooLarge;
    case Failure::Connection:
        break;
    }
    return NoReply::connection;
}

// Wording for the log line, where the host follows the colon; the user's wording is in
// noReplyText.
const char *_said(SoapTransport::NoReply why)
{
    using NoReply = SoapTransport::NoReply;
    switch (why) {
    case NoReply::timeout:
        return "time limit reached:";
    case NoReply::untrustedCertificate:
        return "certificate refused:";
    case NoReply::tooLarge:
        return "reply past the size limit:";
    default:
        return "connection failed:";
    }
}

} // namespace

SoapTransport::SoapTransport(Options options) : _options(std::move(options))
{ }

QCoro::Task<SoapTransport::Reply> SoapTransport::post(QUrl address, QByteArray envelope, QByteArray soapAction,
                                                      std::chrono::milliseconds limit,
                                                      std::shared_ptr<RequestAbort> abort,
                                                      HttpClient::PostKind kind) const
{
    // The options are copied into the exchange: it may outlive this object.
    return _post(_options, std::move(address), std::move(envelope), std::move(soapAction), limit, std::move(abort),
                 kind);
}

QCoro::Task<SoapTransport::Reply> SoapTransport::_post(Options options, QUrl address, QByteArray envelope,
                                                       QByteArray soapAction, std::chrono::milliseconds limit,
                                                       std::shared_ptr<RequestAbort> abort, HttpClient::PostKind kind)
{
    if (!HttpsOnly::allows(address)) {
        qCInfo(_transport) << "not an https address; nothing sent";
        // Tells a host reached by a refused address (notHttps) from an address that has no host at
        // all (noAddress).
        const bool hasHost = address.isValid() && !address.host().isEmpty();
        co_return Reply{.noReply = hasHost ? NoReply::notHttps : NoReply::noAddress};
    }

    QList<HttpClient::Header> headers{
        {QByteArrayLiteral("SOAPAction"), soapAction},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
    };
    // The caller's headers are added after the two fixed ones and do not replace them in the list.
    headers += options.headers;
    std::shared_ptr<HttpClient> client = options.client ? options.client : std::make_shared<HttpClient>(options.pool);
    QElapsedTimer took;
    took.start();
    // abort is moved into the call below, so this second pointer is what can still be asked
    // afterwards whether the program stopped the post.
    const std::shared_ptr<RequestAbort> stopper = abort;
    HttpClient::Response response = co_await client->post(address, std::move(envelope), headers, limit,
                                                          std::move(abort), kind);
    client.reset(); // a fresh one ends here, with its connection

    Reply reply{
        .noReply = _reason(response.failure), .status = response.status, .tlsNotAnswered = response.tlsNotAnswered()};
    if (!reply.answered()) {
        // A post the program stopped itself (a search overtaken by the next
        // keystroke) did not fail.
        if (!stopper || !stopper->isAborted()) {
            // Gives, for example, "connection failed: host after 120 ms of 30000 ms". The first
            // arg call fills %1 and %2 together, the later ones %3 and then %4.
            QString line = QStringLiteral("%1 %2 after %3 ms of %4 ms")
                               .arg(QLatin1String(_said(reply.noReply)), address.host())
                               .arg(took.elapsed())
                               .arg(limit.count());
            if (!response.error.isEmpty())
                line += QStringLiteral(" - ") + response.error;
            qCInfo(_transport).noquote() << line;
        }
        co_return reply;
    }
    // Without decodeText the reply carries bytes alone, and the session-expiry check below is
    // skipped too, as it needs the text.
    if (options.decodeText) {
        std::optional<QString> text = decode(response.body, response.contentType);
        if (!text) {
            qCInfo(_transport) << "reply does not decode as" << response.contentType;
            co_return Reply{.noReply = NoReply::unreadable, .status = response.status};
        }
        reply.text = std::move(*text);
        // says may be unset, which turns the check off. end is called without such a test, so
        // options that set says must set end as well.
        if (options.sessionExpiry.says && options.sessionExpiry.says(reply.text)) {
            // The caller gets its reply after end has finished. It sees a connection failure
            // without text, so the expiry page is not taken for an answer.
            co_await options.sessionExpiry.end();
            co_return Reply{.noReply = NoReply::connection, .status = response.status};
        }
    }
    // Moved out last, because decode and its log line above still read both. The status is passed
    // on for the caller to judge.
    reply.body = std::move(response.body);
    reply.contentType = std::move(response.contentType);
    co_return reply;
}

std::optional<QString> SoapTransport::decode(const QByteArray &body, const QByteArray &contentType)
{
    if (const std::optional<QByteArray> charset = _charset(contentType)) {
        // A header that says otherwise does not spoil a body written in UTF-8.
        if (!_namesUtf8(*charset)) {
            // With a header of iso-8859-1, the bytes C3 A9 read cleanly and give "é" by UTF-8,
            // while a lone E9 before a plain letter does not and goes on to the header's charset.
            if (std::optional<QString> utf8 = _cleanUtf8(body))
                return utf8;
        }
        return _decodeAs(body, *charset);
    }
    // Without a charset the body speaks for itself: its byte order mark,
    // else its XML declaration, else UTF-8, XML's own default.
    if (const auto marked = QStringConverter::encodingForData(body)) {
        QStringDecoder decoder(*marked);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return _decodeAs(body, _declaredEncoding(body).value_or(QByteArrayLiteral("UTF-8")));
}

QString SoapTransport::noReplyText(NoReply why)
{
    switch (why) {
    case NoReply::notHttps:
        return HttpsOnly::refusal();
    case NoReply::redirected:
        return QStringLiteral("O serviço não respondeu ao pedido. Tente novamente.");
    case NoReply::untrustedCertificate:
        return QStringLiteral("O certificado do servidor não é de confiança.");
    case NoReply::tooLarge:
        return QStringLiteral("A resposta do servidor é demasiado grande.");
    case NoReply::timeout:
        return QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.");
    case NoReply::unreadable:
        return QStringLiteral("Não foi possível ler a resposta do servidor. Tente novamente.");
    // These share the general text below, so a reply cut short by session expiry, reported as
    // connection, reads the same as a lost connection.
    case NoReply::none:
    case NoReply::noAddress:
    case NoReply::connection:
        break;
    }
    return QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet.");
}
