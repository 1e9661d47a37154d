/*
 * Checks a typed service address and brings it to the https form ending in the service path.
 */
#include "pos/services/shared_functions.h"

std::optional<QUrl> SharedFunctions::normalizeApiUri(const QString &text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    url.setScheme(QStringLiteral("https"));
    QString path = url.path().trimmed();
    if (path.endsWith(QStringLiteral("/service.asmx"), Qt::CaseInsensitive))
        return url;
    if (path.endsWith(u'/'))
        path.chop(1);
    // One trailing slash is cut first, so "/api/" and "/api" both give "/api/service.asmx".
    url.setPath(path + QStringLiteral("/service.asmx"));
    return url;
}
