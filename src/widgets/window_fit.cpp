#include "widgets/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void fitWindowToScreen(QWidget *window, QSize wanted)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : window;
    const QScreen *screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    // Room for the title bar and the borders the window manager adds.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    window->resize(wanted.boundedTo(room).expandedTo(window->minimumSize()));
}
