#pragma once

#include <QSize>

class QWidget;

// Sizes a window to `wanted`, never past the screen it opens on (less room
// for the window's frame), so that its buttons are never off the screen.
void fitWindowToScreen(QWidget *window, QSize wanted);
