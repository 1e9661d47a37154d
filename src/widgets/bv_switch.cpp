/*
 * Draws a check box as a sliding switch by replacing its size, hit area and painting, while the
 * checked state and toggling stay with QCheckBox.
 */
#include "widgets/bv_switch.h"

#include "widgets/bv_look.h"

#include <QPainter>
#include <algorithm>

QSize BvSwitch::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The 6 extra pixels leave room for the focus ring: at the least height of 22 the track starts
    // at 3 and the ring at 1.
    return {trackWidth + spacing + metrics.horizontalAdvance(text()) + 2, std::max(trackHeight, metrics.height()) + 6};
}

QSize BvSwitch::minimumSizeHint() const
{
    return sizeHint();
}

bool BvSwitch::hitButton(const QPoint &position) const
{
    // Blank space beside the label toggles too, whatever area the style gives a check box.
    return rect().contains(position);
}

void BvSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    // Inset by 2 so that the focus ring, reaching 2 beyond the track, is not clipped at the left
    // edge.
    const QRectF track(2, (height() - trackHeight) / 2.0, trackWidth - 4, trackHeight);
    const qreal round = trackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    if (on)
        painter.setBrush(enabled ? BvLook::seed : BvLook::Colour::seedDisabled);
    else
        painter.setBrush(enabled ? BvLook::Colour::inactiveMark : BvLook::Colour::cardBorder);
    painter.drawRoundedRect(track, round, round);
    const qreal knob = (trackHeight - 4) / 2.0;
    // The track spans 2 to 28 and the knob's radius is 6, so its centre is at 20 when on, 10 when
    // off.
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2 + knob;
    painter.setBrush(BvLook::Colour::onDark);
    painter.drawEllipse(QPointF(x, track.center().y()), knob, knob);
    if (hasFocus()) {
        painter.setPen(QPen(BvLook::Colour::focusMark, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), round + 1, round + 1);
    }
    // Set again here because the pen is still NoPen, or the ring's amber.
    painter.setPen(palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRect(trackWidth + spacing, 0, width() - trackWidth - spacing, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}
