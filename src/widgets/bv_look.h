#pragma once

#include <QString>
#include <functional>

class QPushButton;
class QWidget;

// The shared look of the workspace's panels and dialogs.

// A button 36 high with the label translated (and kept translated): filled
// teal, or outlined when `secondary`.
QPushButton *bvButton(const QString &label, std::function<void()> action, bool secondary = false,
                      QWidget *parent = nullptr);

// The workspace card: `content` inside a white box with rounded corners, a
// thin light-blue border, a soft shadow below and 14 pixels of inner space.
QWidget *bvPaper(QWidget *content);

// The width a field may take: the wanted width, or less when the window is
// narrower than that plus the reserve; never under 120.
int bvFitWidth(const QWidget *context, int wanted, int horizontalReserve = 170);
