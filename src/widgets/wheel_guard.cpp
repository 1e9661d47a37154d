#include "widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

// The guarded control the event is for: the control itself, or the
// control whose inner line edit received it.
QWidget *_guarded(QObject *watched)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    for (int depth = 0; widget && depth < 2; ++depth, widget = widget->parentWidget()) {
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
            return widget;
    }
    return nullptr;
}

// Hands the turn to the first holder of the control that takes it (the
// scrolling page). Qt does not pass a forwarded wheel event on by itself.
void _passOn(QWidget *receiver, QWidget *control, const QWheelEvent *event)
{
    for (QWidget *holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
        const QPointF position = receiver->mapTo(holder, event->position());
        QWheelEvent copy(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                         event->modifiers(), event->phase(), event->inverted(), event->source());
        copy.setAccepted(false);
        QCoreApplication::sendEvent(holder, &copy);
        if (copy.isAccepted() || holder->isWindow())
            return;
    }
}

// On a page that scrolls, the wheel is the page's.
bool _inScrollingPage(const QWidget *control)
{
    for (const QWidget *holder = control->parentWidget(); holder; holder = holder->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(holder))
            return true;
        if (holder->isWindow())
            break;
    }
    return false;
}

// A closed list never changes under the wheel; a spin box or date field
// only once the user has put the focus in it, and never on a scrolling page.
bool _takesWheel(const QWidget *control)
{
    if (qobject_cast<const QComboBox *>(control))
        return false;
    return control->hasFocus() && !_inScrollingPage(control);
}

} // namespace

void WheelGuard::install(QCoreApplication *application)
{
    application->installEventFilter(new WheelGuard(application));
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // A wheel turn would otherwise give these controls the focus first.
        QWidget *control = _guarded(watched);
        if (control == watched && control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    } else if (event->type() == QEvent::Wheel) {
        QWidget *control = _guarded(watched);
        if (control && !_takesWheel(control)) {
            _passOn(static_cast<QWidget *>(watched), control, static_cast<QWheelEvent *>(event));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
