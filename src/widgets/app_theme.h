#pragma once

#include <QColor>

class QApplication;

// The program's look: a palette grown from one seed colour, and Roboto
// (from the system's fonts) as the interface font.
namespace AppTheme {

inline const QColor seed{0x21, 0x71, 0x85};

void apply(QApplication *application);

} // namespace AppTheme
