#pragma once

// Reads of a widget that a test waits for by name: inside a QTRY the widget
// may not be built yet, so each read answers "nothing yet" until it is,
// instead of reading through a null pointer.
#include <QString>
#include <QWidget>

namespace TestSupport {

template<typename W> QString textOf(const W *widget)
{
    return widget ? widget->text() : QString();
}

template<typename W> int countOf(const W *widget)
{
    return widget ? widget->count() : -1;
}

inline bool isShown(const QWidget *widget)
{
    return widget && widget->isVisible();
}

inline bool isEnabledNow(const QWidget *widget)
{
    return widget && widget->isEnabled();
}

} // namespace TestSupport
