#pragma once

// Whether a button shows one of the program's shipped icons, compared as
// drawn at the button's icon size.
#include "widgets/shipped_icon.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

namespace TestSupport {

inline bool showsShippedIcon(const QAbstractButton *button, const QString &name)
{
    const QSize size = button->iconSize();
    const QImage wanted = ShippedIcon::icon(name).pixmap(size).toImage();
    const QImage shown = button->icon().pixmap(size).toImage();
    return !wanted.isNull() && shown.convertToFormat(wanted.format()) == wanted;
}

} // namespace TestSupport
