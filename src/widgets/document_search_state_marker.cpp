#include "widgets/document_search_state_marker.h"

#include "services/documents/document_search_rows.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>

QString DocumentSearchStateMarker::imageFor(const Row &row)
{
    if (row.value(u"Documento").trimmed() == u"0")
        return {};
    if (documentFlag(row, u"Anulado"))
        return QStringLiteral("ball_glass_redS");
    if (documentFlag(row, u"Interno"))
        return QStringLiteral("ball_blueS");
    return QStringLiteral("ball_greenS");
}

DocumentSearchStateMarker::DocumentSearchStateMarker(const Row &row, const QString &label, QWidget *parent)
    : QLabel(parent), _image(imageFor(row))
{
    setAlignment(Qt::AlignCenter);
    if (_image.isEmpty())
        return;
    // Drawn once per mark and scale: every page shown builds its marks again.
    static QHash<QString, QPixmap> drawn;
    const qreal scale = devicePixelRatioF();
    const QString key = _image + u'@' + QString::number(scale);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd()) {
        const QIcon icon(QStringLiteral(":/assets/document_search/%1.svg").arg(_image));
        found = drawn.insert(key, icon.pixmap(QSize(18, 18), scale));
    }
    setPixmap(*found);
    setToolTip(label);
    setAccessibleName(label);
}
