#include "widgets/document_search_state_marker.h"

#include "services/documents/document_search_rows.h"

#include <QIcon>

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
    const QIcon icon(QStringLiteral(":/assets/document_search/%1.svg").arg(_image));
    setPixmap(icon.pixmap(QSize(18, 18), devicePixelRatioF()));
    setToolTip(label);
    setAccessibleName(label);
}
