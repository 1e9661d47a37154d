#pragma once

#include <QString>

class QLayout;
class QWidget;

// Taking a panel off screen to build it anew. A widget destroyed while it,
// or one of its children, holds the focus hands the focus on from inside its
// own destructor, through children already half gone: a dialog then looks
// for its default button among them and crashes. So the focus leaves first,
// to the panel's parent, which stays; the panel is hidden, taken out of the
// window and deleted on a later turn of the event loop, since the tap that
// led here may still be running inside it.
namespace PanelRebuild {

// Retires `panel` (nothing when null). Gives the object name of the widget
// in it that had the focus, for focusAgain(); "" when none had it.
QString retire(QWidget *panel);
// Retires every widget of `layout`, also in its inner layouts, and drops its
// items; the layout stays, empty.
QString clear(QLayout *layout);
// Gives the focus back to the one widget named `name` under `root`, when
// there is exactly one.
void focusAgain(QWidget *root, const QString &name);

} // namespace PanelRebuild
