/*
 * Turns a row's flags into the name of a state image, and that name into a picture. The
 * constructor settles the name and keeps the label when there is one; pixmap() renders through a
 * static cache shared by the markers.
 */
#include "widgets/document_search_state_marker.h"

#include "services/documents/document_search_rows.h"

#include <QHash>
#include <QIcon>

QString DocumentSearchStateMarker::imageFor(const Row &row)
{
    if (row.value(u"Documento").trimmed() == u"0")
        return {};
    // Tested before the internal flag, so a row with both set gets the red mark.
    if (documentFlag(row, u"Anulado"))
        return QStringLiteral("ball_glass_redS");
    if (documentFlag(row, u"Interno"))
        return QStringLiteral("ball_blueS");
    return QStringLiteral("ball_greenS");
}

DocumentSearchStateMarker::DocumentSearchStateMarker(const Row &row, QString label) : _image(imageFor(row))
{
    if (!_image.isEmpty())
        _label = std::move(label);
}

QPixmap DocumentSearchStateMarker::pixmap(const QString &image, qreal scale)
{
    if (image.isEmpty())
        return {};
    // Drawn once per mark and scale: every line painted asks for it.
    static QHash<QString, QPixmap> drawn;
    const QString key = image + u'@' + QString::number(scale);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd()) {
        const QIcon icon(QStringLiteral(":/assets/document_search/%1.svg").arg(image));
        found = drawn.insert(key, icon.pixmap(QSize(size, size), scale));
    }
    return *found;
}
