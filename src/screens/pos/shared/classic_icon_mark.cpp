/*
 * Paints a shipped icon in the largest centred square the widget holds.
 */
#include "screens/pos/shared/classic_icon_mark.h"

#include "widgets/shipped_icon.h"

#include <QPainter>

ClassicIconMark::ClassicIconMark(const QString &icon, QWidget *parent) : QWidget(parent), _icon(icon)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("icon-") + icon);
}

void ClassicIconMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int side = std::min(width(), height());
    // In a widget of 40 x 30 the side is 30 and the square starts at x 5, y 0.
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    ShippedIcon::icon(_icon).paint(&painter, square);
}
