/*
 * Keeps a fixed design page in proportion inside a widget of any shape. Placements are stored in
 * design units, and _layout turns them into widget geometry with the current scale and origin. A
 * resize recomputes both in _layoutAll and then lays out the placed controls again; painting uses
 * the same two values, so background and controls stay aligned.
 */
#include "screens/pos/shared/classic_canvas.h"

#include "widgets/bv_look.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

ClassicCanvas::ClassicCanvas(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(designWidth / 3, designHeight / 3);
    // The classic pages write in Arial; placed controls inherit it.
    QFont arial = font();
    arial.setFamily(QStringLiteral("Arial"));
    setFont(arial);
}

// The entry keeps the design values, not the scaled ones. Placing the same widget again replaces
// its entry.
void ClassicCanvas::_place(QWidget *widget, QRect designRect, double points, bool bold)
{
    widget->setParent(this);
    Placement placement{widget, designRect, points, bold};
    _layout(placement);
    _placements.insert(widget, placement);
    widget->show();
}

// A widget that was not placed here is left alone.
void ClassicCanvas::move(QWidget *widget, QRect designRect)
{
    auto found = _placements.find(widget);
    if (found == _placements.end())
        return;
    found->rect = designRect;
    _layout(*found);
}

QRect ClassicCanvas::designRect(QWidget *widget) const
{
    return _placements.value(widget).rect;
}

void ClassicCanvas::setBackground(const QString &resource)
{
    _backgroundResource = resource;
    _background = resource.isEmpty() ? QPixmap() : QPixmap(resource);
    update();
}

double ClassicCanvas::scaleOf(const QWidget *widget)
{
    // The search begins at the widget itself, so a canvas passed in gives its own scale.
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (const auto *canvas = qobject_cast<const ClassicCanvas *>(at))
            return canvas->scale();
    }
    return 1;
}

void ClassicCanvas::_layout(Placement &placement)
{
    if (!placement.widget)
        return;
    const QRect r = placement.rect;
    const auto at = [this](int value) { return int(std::lround(value * _scale)); };
    placement.widget->setGeometry(_origin.x() + at(r.x()), _origin.y() + at(r.y()), std::max(1, at(r.width())),
                                  std::max(1, at(r.height())));
    // The size is worked out from the design points each time, so repeated resizing adds up no
    // rounding errors.
    if (placement.points > 0) {
        QFont font = placement.widget->font();
        font.setPixelSize(std::max(1, int(std::lround(placement.points * _scale))));
        font.setBold(placement.bold);
        placement.widget->setFont(font);
    }
}

void ClassicCanvas::_layoutAll()
{
    // The tighter side decides: at 1940 x 900 the ratios are 2 and 1.5, so the scale is 1.5, the
    // design is 1455 x 900 and its origin is (242, 0).
    _scale = std::min(double(width()) / designWidth, double(height()) / designHeight);
    _origin = QPoint(int((width() - designWidth * _scale) / 2), int((height() - designHeight * _scale) / 2));
    // Controls deleted since are forgotten here.
    _placements.removeIf([](const auto &entry) { return !entry.value().widget; });
    for (Placement &placement : _placements)
        _layout(placement);
}

void ClassicCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layoutAll();
}

void ClassicCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), BvLook::Colour::classicPage);
    const QRectF design(_origin, QSizeF(designWidth * _scale, designHeight * _scale));
    if (_background.isNull()) {
        painter.fillRect(design, BvLook::Colour::classicCanvas);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(design, _background, QRectF(_background.rect()));
    }
}
