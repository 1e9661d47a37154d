/*
 * Paints a rounded rectangle whose radius and edge follow the canvas scale.
 */
#include "screens/pos/shared/classic_box.h"

#include "screens/pos/shared/classic_canvas.h"

#include <QPainter>

ClassicBox::ClassicBox(QColor fill, QColor edge, double radius, QWidget *parent)
    : QWidget(parent), _fill(fill), _edge(edge), _radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ClassicBox::paintEvent(QPaintEvent *)
{
    const double scale = ClassicCanvas::scaleOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The edge is never thinner than one pixel: scale 0.5 gives 1, scale 2 gives 2. Insetting by
    // half the pen keeps the whole stroke inside the widget.
    const double pen = _edge.isValid() ? std::max(1.0, scale) : 0;
    p.setPen(_edge.isValid() ? QPen(_edge, pen) : Qt::NoPen);
    p.setBrush(_fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), _radius * scale,
                      _radius * scale);
}
