/*
 * Picks image addresses out of a piece of HTML, downloads them one after another and scales a
 * picture to a box. The scheme, host and port checks happen in addresses; fetch requests whatever
 * list it is handed, so that list should come from there. fitted works on its own and shares no
 * state with the other two.
 */
#include "services/client/server_images.h"

#include "platform/http_client.h"

#include <QRegularExpression>

namespace ServerImages {

namespace {

int _port(const QUrl &url)
{
    // Fills in the scheme's default, so an address without a port equals one that spells out 443.
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

bool _sameServer(const QUrl &url, const QUrl &server)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty()
        && url.host().compare(server.host(), Qt::CaseInsensitive) == 0 && _port(url) == _port(server);
}

} // namespace

QList<QUrl> addresses(const QString &html, const QUrl &server)
{
    static const QRegularExpression source(
        QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QList<QUrl> found;
    if (server.scheme() != u"https" || server.host().isEmpty())
        return found;
    for (auto it = source.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // At most one of the three groups captures, depending on the quotes, and the others are
        // empty, so joining them gives the value.
        QString text = match.captured(1) + match.captured(2) + match.captured(3);
        // The HTML reader turns the entity into the character, so the
        // document asks for the address with "&".
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QUrl url = server.resolved(QUrl(text.trimmed()));
        if (_sameServer(url, server) && !found.contains(url))
            found.append(url);
    }
    return found;
}

QCoro::Task<QHash<QUrl, QImage>> fetch(QList<QUrl> addresses)
{
    QHash<QUrl, QImage> images;
    HttpClient client;
    // The list is a by-value parameter, so url stays valid across the wait.
    for (const QUrl &url : addresses) {
        HttpClient::Response response = co_await client.get(url, {}, std::chrono::seconds(15), byteLimit);
        if (response.failure != HttpClient::Response::Failure::None || response.status != 200)
            continue;
        QImage image;
        if (image.loadFromData(response.body) && !image.isNull())
            images.insert(url, image);
    }
    client.close();
    co_return images;
}

QImage fitted(const QImage &image, const QSize &box)
{
    // A 400x100 image in a 200x200 box is too wide and becomes 200x50.
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace ServerImages
