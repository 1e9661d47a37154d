#pragma once

// Reads of a dialog drawn as the screens' rounded card (drawDialogAsCard),
// shown: no window frame, its corners cut round while its edges stay whole,
// and, as no title bar is left, its title shown at the top of its content.
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QRegion>

namespace TestSupport {

inline bool isRoundedCard(QDialog *dialog)
{
    if (!dialog || !dialog->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    QCoreApplication::processEvents();
    const QRegion shape = dialog->mask();
    const int right = dialog->width() - 1;
    const int bottom = dialog->height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        if (shape.contains(corner))
            return false;
    }
    for (const QPoint edge :
         {QPoint(right / 2, 0), QPoint(0, bottom / 2), QPoint(right / 2, bottom), QPoint(right, bottom / 2)}) {
        if (!shape.contains(edge))
            return false;
    }
    return true;
}

// The window's title is the text of a shown label above every other shown
// control of the dialog.
inline bool titleHeadsContent(QDialog *dialog)
{
    if (!dialog || dialog->windowTitle().isEmpty())
        return false;
    const QLabel *title = nullptr;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == dialog->windowTitle())
            title = label;
    }
    if (!title)
        return false;
    const int top = title->mapTo(dialog, QPoint(0, 0)).y();
    for (const QWidget *child : dialog->findChildren<QWidget *>()) {
        if (child == title || !child->isVisible() || child->isWindow() || !child->findChildren<QWidget *>().isEmpty())
            continue;
        if (child->mapTo(dialog, QPoint(0, child->height())).y() <= top)
            return false;
    }
    return true;
}

} // namespace TestSupport
