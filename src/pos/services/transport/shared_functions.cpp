#include "pos/services/transport/shared_functions.h"

#include "platform/http_client.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_session_navigation.h"
#include "services/config_service.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <memory>
#include <unicode/ucnv.h>

namespace {

Q_LOGGING_CATEGORY(_transport, "brevant.pos.transport")

const QString _servicePath = QStringLiteral("/service.asmx");

std::optional<QByteArray> _charset(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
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
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset.constData(), &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // No charset gives more UTF-16 units than it had bytes.
    QString text(body.size() + 1, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                         body.constData(), int32_t(body.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(length);
    return text;
}

} // namespace

std::optional<QUrl> SharedFunctions::normalizeApiUri(const QString &text)
{
    QUrl url(text.trimmed());
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    url.setScheme(QStringLiteral("https"));
    QString path = url.path(QUrl::FullyEncoded).trimmed();
    if (!path.endsWith(_servicePath, Qt::CaseInsensitive)) {
        if (path.endsWith(u'/'))
            path.chop(1);
        path += _servicePath;
    }
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString SharedFunctions::_compactXml(const QString &xml)
{
    const QString trimmed = xml.trimmed();
    QString out;
    out.reserve(trimmed.size());
    const qsizetype size = trimmed.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = trimmed[i];
        out += c;
        if (c != u'>')
            continue;
        qsizetype next = i + 1;
        while (next < size && trimmed[next].isSpace())
            ++next;
        if (next > i + 1 && next < size && trimmed[next] == u'<')
            i = next - 1; // the run of blanks is dropped
    }
    return out;
}

QCoro::Task<std::optional<QUrl>> SharedFunctions::_configuredApiUri()
{
    ConfigService settings;
    const std::optional<AppConfig> config = co_await settings.load();
    if (!config)
        co_return std::nullopt;
    const QString api = config->apiUrl().trimmed();
    if (api.isEmpty())
        co_return std::nullopt;
    co_return normalizeApiUri(api);
}

std::optional<QString> SharedFunctions::_decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const std::optional<QByteArray> charset = _charset(contentType);
    if (!charset)
        return QString::fromLatin1(body);
    if (const auto encoding = QStringConverter::encodingForName(charset->constData())) {
        QStringDecoder decoder(*encoding);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return _decodeWithIcu(body, *charset);
}

QCoro::Task<std::optional<QString>> SharedFunctions::soapPost(QString soapAction, QString envelope,
                                                              std::optional<QUrl> address,
                                                              std::chrono::milliseconds timeout)
{
    Exchange done = co_await exchange(std::move(soapAction), std::move(envelope), std::move(address), timeout);
    co_return std::move(done.reply);
}

QString SharedFunctions::noReplyText(NoReply why)
{
    switch (why) {
    case NoReply::untrustedCertificate:
        return QStringLiteral("O certificado do servidor não é de confiança.");
    case NoReply::tooLarge:
        return QStringLiteral("A resposta do servidor é demasiado grande.");
    case NoReply::timeout:
        return QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.");
    case NoReply::unreadable:
        return QStringLiteral("Não foi possível ler a resposta do servidor. Tente novamente.");
    case NoReply::none:
    case NoReply::noAddress:
    case NoReply::connection:
        break;
    }
    return QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet.");
}

QCoro::Task<SharedFunctions::Exchange> SharedFunctions::exchange(QString soapAction, QString envelope,
                                                                 std::optional<QUrl> address,
                                                                 std::chrono::milliseconds timeout)
{
    std::optional<QUrl> target = std::move(address);
    if (!target) {
        std::optional<QUrl> configured = co_await _configuredApiUri();
        target = std::move(configured);
    }
    if (target)
        target = normalizeApiUri(target->toString(QUrl::FullyEncoded));
    if (!target) {
        qCInfo(_transport) << "no valid service address; nothing sent";
        co_return Exchange{std::nullopt, NoReply::noAddress};
    }

    const QList<HttpClient::Header> headers{
        {QByteArrayLiteral("SOAPAction"), soapAction.toUtf8()},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
        {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")},
    };
    auto client = std::make_unique<HttpClient>();
    const HttpClient::Response response = co_await client->post(*target, _compactXml(envelope).toUtf8(), headers,
                                                                timeout);
    client.reset();

    using Failure = HttpClient::Response::Failure;
    switch (response.failure) {
    case Failure::None:
        break;
    case Failure::Timeout:
        qCInfo(_transport) << "time limit reached:" << target->host() << timeout.count() << "ms";
        co_return Exchange{std::nullopt, NoReply::timeout};
    case Failure::UntrustedCertificate:
        qCInfo(_transport) << "certificate refused:" << target->host();
        co_return Exchange{std::nullopt, NoReply::untrustedCertificate};
    case Failure::TooLarge:
        qCInfo(_transport) << "reply past the size limit:" << target->host();
        co_return Exchange{std::nullopt, NoReply::tooLarge};
    case Failure::Connection:
        qCInfo(_transport) << "connection failed:" << target->host();
        co_return Exchange{std::nullopt, NoReply::connection};
    }
    const std::optional<QString> text = _decodeBody(response.body, response.contentType);
    if (!text) {
        qCInfo(_transport) << "reply does not decode as" << response.contentType;
        co_return Exchange{std::nullopt, NoReply::unreadable};
    }

    if (PosError::responseHasExpiredSession(*text)) {
        bool warned = true;
        try {
            co_await PosSessionNavigation::warnAndReturnToLogin();
        } catch (const std::exception &error) {
            qCWarning(_transport) << "the session warning failed:" << error.what();
            warned = false;
        } catch (...) {
            warned = false;
        }
        if (!warned)
            co_return Exchange{std::nullopt, NoReply::connection};
        throw PosSessionExpiredException();
    }
    // The server answered, with nothing to read.
    if (response.status != 200 && text->trimmed().isEmpty())
        co_return Exchange{std::nullopt, NoReply::unreadable};
    co_return Exchange{*text, NoReply::none};
}
