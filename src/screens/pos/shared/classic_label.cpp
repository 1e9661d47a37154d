/*
 * Replaces QLabel's text painting with ClassicLineText, while frame, alignment, wrapping and
 * colours still come from the label. Subclasses change the outcome through textArea and drawnFont,
 * which paintEvent asks at each paint.
 */
#include "screens/pos/shared/classic_label.h"

#include <QPainter>

ClassicLabel::ClassicLabel(double lineHeight) : _lineHeight(lineHeight)
{
    // The text is drawn character by character as it stands, so markup would not be interpreted.
    setTextFormat(Qt::PlainText);
}

void ClassicLabel::setLineHeight(double lineHeight)
{
    _lineHeight = lineHeight;
    update();
}

ClassicLineText::Options ClassicLabel::textOptions() const
{
    return {.lineHeight = _lineHeight, .alignment = alignment(), .wrap = wordWrap()};
}

QRectF ClassicLabel::textArea() const
{
    return QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
}

void ClassicLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The box and border its style sheet gives it, as a plain label draws them.
    drawFrame(&p);
    p.setFont(drawnFont());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    ClassicLineText::draw(p, textArea(), text(), textOptions());
}
