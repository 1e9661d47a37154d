/*
 * Draws a turning arc by advancing an angle on a timer that runs only while the widget is shown.
 * For a push button, showOnButton() creates one arc as the button's child, finds it again by
 * object name on later calls, and keeps the chosen spot in a property of the arc. _place() reads
 * that property, both when the arc is shown and when the button resizes.
 */
#include "widgets/busy_indicator.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

const char *const _buttonArc = "buttonBusy";
const char *const _spotProperty = "buttonBusySpot";
constexpr int _buttonArcSize = 16;

// Centred on a 100 by 36 button, a 16 pixel arc lands at (42, 10); at the icon's spot x is 12
// instead.
void _place(const QPushButton *button, BusyIndicator *arc)
{
    const int y = (button->height() - arc->height()) / 2;
    const bool atIcon = arc->property(_spotProperty).toInt() == int(BusyIndicator::Spot::icon);
    arc->move(atIcon ? 12 : (button->width() - arc->width()) / 2, y);
}

// Keeps a button's arc at its spot as the button resizes.
class ButtonArcPlacer : public QObject {
public:
    // Being a child of the arc, the placer is deleted with it.
    ButtonArcPlacer(QPushButton *button, BusyIndicator *arc) : QObject(arc), _button(button), _arc(arc)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _button && event->type() == QEvent::Resize)
            _place(_button, _arc);
        // The button must still handle its own resize, so the event is not consumed.
        return false;
    }

private:
    QPushButton *_button;
    BusyIndicator *_arc;
};

} // namespace

BusyIndicator::BusyIndicator(QColor colour, int size, QWidget *parent)
    : QWidget(parent), _colour(colour), _size(size), _timer(new QTimer(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer->setInterval(40);
    connect(_timer, &QTimer::timeout, this, [this] {
        // 24 degrees every 40 ms make a full turn in 15 steps, or 0.6 seconds.
        _angle = (_angle + 24) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = qMax(2.0, _size / 9.0);
    painter.setPen(QPen(_colour, width, Qt::SolidLine, Qt::RoundCap));
    // The inset keeps the pen's thickness and round ends inside the widget.
    const QRectF box = QRectF(rect()).adjusted(width, width, -width, -width);
    // drawArc() counts in sixteenths of a degree, counterclockwise; the minus sign makes the arc
    // turn clockwise, and 270 degrees leave a quarter open.
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *)
{
    _timer->start();
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    _timer->stop();
}

BusyIndicator *BusyIndicator::ofButton(const QPushButton *button)
{
    return button->findChild<BusyIndicator *>(QString::fromLatin1(_buttonArc), Qt::FindDirectChildrenOnly);
}

void BusyIndicator::showOnButton(QPushButton *button, bool busy, Spot spot)
{
    BusyIndicator *arc = ofButton(button);
    if (!arc) {
        // A button that was never busy gets no arc just to hide it.
        if (!busy)
            return;
        arc = new BusyIndicator(BvLook::Colour::onDark, _buttonArcSize, button);
        arc->setObjectName(QString::fromLatin1(_buttonArc));
        new ButtonArcPlacer(button, arc);
    }
    // Stored before _place(), which reads it, as do later resizes.
    arc->setProperty(_spotProperty, int(spot));
    if (busy)
        _place(button, arc);
    arc->setVisible(busy);
}
