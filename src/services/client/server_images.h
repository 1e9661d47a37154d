#pragma once

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

// Images named by HTML that the back-office server sends (company headers
// and footers). They are fetched from that server only, over https: an
// image elsewhere, over another scheme or inline is never loaded.
namespace ServerImages {

// The `img` sources of the fragment, resolved against the server's address,
// keeping only https addresses on the server's own host and port, each once,
// in the order they appear.
QList<QUrl> addresses(const QString &html, const QUrl &server);

// Downloads each address; one that fails, is too large or is not an image
// is left out.
QCoro::Task<QHash<QUrl, QImage>> fetch(QList<QUrl> addresses);

// The image scaled down, proportions kept, to fit `box`; a smaller one is
// kept as it is.
QImage fitted(const QImage &image, const QSize &box);

// Larger images are not read.
constexpr qint64 byteLimit = 2 * 1024 * 1024;

} // namespace ServerImages
