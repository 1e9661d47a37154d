#include "pos/services/transport/pos_service.h"

#include "pos/models/global_data.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(_posService, "brevant.pos.service")

int _requestCounter = 0; // 0 to 999, shared by every request of the process

QString _sessionTail(const QString &session)
{
    QString kept;
    kept.reserve(session.size());
    for (const QChar c : session) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            kept += c;
    }
    if (kept.isEmpty())
        return QStringLiteral("0");
    return kept.right(12);
}

} // namespace

QString PosService::newComId(const GlobalData &session)
{
    _requestCounter = (_requestCounter + 1) % 1000;
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const qint64 millis = micros / 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis);
    return _sessionTail(session.sessao()) + local.toString(QStringLiteral("yyyyMMddHHmmss"))
        + QStringLiteral("%1").arg(micros % 1000000, 6, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(_requestCounter, 3, 10, QLatin1Char('0'));
}

std::optional<QUrl> PosService::_apiOverride(const GlobalData &session)
{
    const QString api = session.apiUrl().trimmed();
    if (api.isEmpty())
        return std::nullopt;
    return SharedFunctions::normalizeApiUri(api);
}

QCoro::Task<std::optional<QString>> PosService::send(GlobalData session, PosServiceEnvelope envelope,
                                                     std::chrono::milliseconds timeout)
{
    const QString text = envelope.text();
    if (text.isNull()) {
        qCWarning(_posService) << "refused an envelope with an invalid element name";
        co_return std::nullopt;
    }
    std::optional<QString> reply = co_await SharedFunctions::soapPost(PosServiceEnvelope::soapAction(), text,
                                                                      _apiOverride(session), timeout);
    co_return reply;
}

PosServiceEnvelope PosService::_request(const GlobalData &session, QStringView action)
{
    return PosServiceEnvelope(session, newComId(session), action);
}
