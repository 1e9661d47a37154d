#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// An icon shipped with the program as ":/assets/icons/<name>.svg". Where the
// build drew it as PNGs (":/assets/icons/drawn/<name>-<size>.png", listed in
// src/CMakeLists.txt), the icon is made of those, read by Qt's own PNG
// reader: showing it loads neither Qt's SVG library nor an image or icon
// plugin, which is what keeps them off the program's start. Any other name
// is the SVG itself.
namespace ShippedIcon {

QIcon icon(const QString &name);
// The icon `inner` across in the middle of a filled circle `diameter`
// across, drawn for a screen of that pixel ratio; transparent around.
QPixmap circled(const QString &name, int diameter, int inner, const QColor &fill, qreal ratio);

} // namespace ShippedIcon
