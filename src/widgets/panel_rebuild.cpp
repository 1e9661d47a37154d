/*
 * Removes widgets in a way that lets the focus be restored after a rebuild. The caller keeps the
 * name that retire() or clear() returns, builds the new widgets with the same object names and
 * passes the name to focusAgain().
 */
#include "widgets/panel_rebuild.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>

namespace PanelRebuild {

namespace {

// The focus widget when it is `panel` or inside it.
QWidget *_focusIn(QWidget *panel)
{
    QWidget *focused = QApplication::focusWidget();
    return focused && (focused == panel || panel->isAncestorOf(focused)) ? focused : nullptr;
}

} // namespace

QString retire(QWidget *panel)
{
    if (!panel)
        return {};
    QString focusedName;
    if (QWidget *focused = _focusIn(panel)) {
        focusedName = focused->objectName();
        if (QWidget *haven = panel->parentWidget())
            haven->setFocus(Qt::OtherFocusReason);
        // A disabled parent takes no focus.
        if (QWidget *still = _focusIn(panel))
            still->clearFocus();
    }
    panel->hide();
    // Out of its parent, the old panel is no longer found by focusAgain(), which would otherwise
    // count old and new widgets of the same name until the deletion.
    panel->setParent(nullptr);
    panel->deleteLater();
    return focusedName;
}

QString clear(QLayout *layout)
{
    QString focusedName;
    if (!layout)
        return focusedName;
    while (QLayoutItem *item = layout->takeAt(0)) {
        QString name;
        if (QWidget *widget = item->widget())
            name = retire(widget);
        else if (QLayout *inner = item->layout())
            name = clear(inner);
        // An empty name from a later item must not wipe out the one already found.
        if (!name.isEmpty())
            focusedName = name;
        // takeAt() handed the item over, so it is deleted here; this does not delete its widget,
        // which retire() has dealt with.
        delete item;
    }
    return focusedName;
}

void focusAgain(QWidget *root, const QString &name)
{
    if (!root || name.isEmpty())
        return;
    const QList<QWidget *> named = root->findChildren<QWidget *>(name);
    if (named.size() == 1)
        named.first()->setFocus(Qt::OtherFocusReason);
}

} // namespace PanelRebuild
