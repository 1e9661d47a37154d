#include "pos/services/transport/shared_functions.h"

#include "platform/https_only.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_session_navigation.h"
#include "services/client/soap_transport.h"
#include "services/settings/config_service.h"

#include <QLoggingCategory>
#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(_transport, "brevant.pos.transport")

const QString _servicePath = QStringLiteral("/service.asmx");
std::chrono::milliseconds _leastTimeLimit{0};

// A reply that says the session expired: the user is warned and leaves the
// point of sale, and the request fails with the expired session. When the
// warning fails, the request ends with no reply.
QCoro::Task<> _endExpiredSession()
{
    // Nothing of the ended session is kept: its TLS session and the
    // connection opened ahead go.
    HttpClient::forgetTlsSessions();
    try {
        co_await PosSessionNavigation::warnAndReturnToLogin();
    } catch (const std::exception &error) {
        qCWarning(_transport) << "the session warning failed:" << error.what();
        co_return;
    } catch (...) {
        co_return;
    }
    throw PosSessionExpiredException();
}

// Each request on a connection of its own that the server closes after the
// reply, opened ahead of it where it can be.
const SoapTransport &_soap()
{
    static const SoapTransport transport({
        .pool = HttpClient::Pool::ready,
        .headers = {{QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}},
        .decodeText = true,
        .sessionExpiry = {.says = PosError::responseHasExpiredSession, .end = _endExpiredSession},
    });
    return transport;
}

} // namespace

std::optional<QUrl> SharedFunctions::normalizeApiUri(const QString &text)
{
    std::optional<QUrl> url = serviceAddress(text);
    // Nothing goes over plain http: an http address is asked over https, at
    // the same host and port, with the same query and fragment.
    if (url)
        url->setScheme(QStringLiteral("https"));
    return url;
}

std::optional<QUrl> SharedFunctions::serviceAddress(const QString &text)
{
    QUrl url(text.trimmed());
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    url.setScheme(scheme);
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
    co_return serviceAddress(api);
}

QCoro::Task<std::optional<QString>> SharedFunctions::soapPost(QString soapAction, QString envelope,
                                                              std::optional<QUrl> address,
                                                              std::chrono::milliseconds timeout,
                                                              std::shared_ptr<RequestAbort> abort,
                                                              HttpClient::PostKind kind)
{
    Exchange done = co_await exchange(std::move(soapAction), std::move(envelope), std::move(address), timeout,
                                      std::move(abort), kind);
    co_return std::move(done.reply);
}

void SharedFunctions::setLeastTimeLimit(std::chrono::milliseconds least)
{
    _leastTimeLimit = least;
}

QString SharedFunctions::noReplyText(NoReply why)
{
    return SoapTransport::noReplyText(why);
}

QCoro::Task<SharedFunctions::Exchange> SharedFunctions::exchange(QString soapAction, QString envelope,
                                                                 std::optional<QUrl> address,
                                                                 std::chrono::milliseconds timeout,
                                                                 std::shared_ptr<RequestAbort> abort,
                                                                 HttpClient::PostKind kind)
{
    const auto failed = [](NoReply why) { return Exchange{std::nullopt, why, noReplyText(why)}; };
    std::optional<QUrl> target = std::move(address);
    if (!target) {
        std::optional<QUrl> configured = co_await _configuredApiUri();
        target = std::move(configured);
    }
    const std::optional<QUrl> written = target;
    if (target)
        target = normalizeApiUri(target->toString(QUrl::FullyEncoded));
    if (!target) {
        qCInfo(_transport) << "no valid service address; nothing sent";
        co_return failed(NoReply::noAddress);
    }

    SoapTransport::Reply reply = co_await _soap().post(*target, _compactXml(envelope).toUtf8(), soapAction.toUtf8(),
                                                       std::max(timeout, _leastTimeLimit), std::move(abort), kind);
    if (!reply.answered()) {
        Exchange done = failed(reply.noReply);
        // A server that speaks only plain http where the address says http.
        if (written && HttpsOnly::isPlainHttp(*written) && reply.tlsNotAnswered)
            done.noReplyText = HttpsOnly::notAnsweredOverHttps(*written);
        co_return done;
    }
    // Whatever the body of a redirect holds, it is not the service's answer.
    if (reply.status >= 300 && reply.status < 400)
        co_return failed(NoReply::redirected);
    // The server answered, with nothing to read.
    if (reply.status != 200 && reply.text.trimmed().isEmpty())
        co_return failed(NoReply::unreadable);
    co_return Exchange{std::move(reply.text), NoReply::none, {}};
}
