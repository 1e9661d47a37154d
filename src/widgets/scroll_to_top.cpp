/*
 * Moves an area's vertical scroll bar to its minimum, directly or by animating its value.
 */
#include "widgets/scroll_to_top.h"

#include <QAbstractScrollArea>
#include <QPropertyAnimation>
#include <QScrollBar>

QPropertyAnimation *scrollToTop(QAbstractScrollArea *area, bool animated)
{
    if (!area)
        return nullptr;
    QScrollBar *bar = area->verticalScrollBar();
    // A scroll still running is replaced, so two never pull against each other.
    for (QPropertyAnimation *running : bar->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly))
        running->stop();
    // Tested after the stop, which leaves the bar wherever the earlier animation had brought it.
    if (bar->value() == bar->minimum())
        return nullptr;
    if (!animated) {
        bar->setValue(bar->minimum());
        return nullptr;
    }
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(220);
    // No start value is set, so the movement begins at the current position.
    animation->setEndValue(bar->minimum());
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation deletes itself on stopping, so a caller must not keep the bare pointer beyond
    // that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}
