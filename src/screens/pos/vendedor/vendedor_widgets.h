#pragma once

#include "widgets/bv_look.h"

#include <QFrame>
#include <QString>
#include <functional>

class ElidedLabel;
class QComboBox;
class QLabel;
class QMouseEvent;
class QPaintEvent;

// The small building blocks of the salesperson terminal's pages.
namespace VendedorWidgets {

// A plain-text label that wraps, at `size` times the font's size.
QLabel *text(QWidget *parent, double size = 1.0, bool bold = false, const QColor &colour = BvLook::Colour::text);
// A plain-text label on at most `maxLines` lines, the last cut with an
// ellipsis, at `size` times the font's size.
ElidedLabel *cappedText(QWidget *parent, int maxLines, double size = 1.0, bool bold = false,
                        const QColor &colour = BvLook::Colour::text);
// The style sheet of the terminal's inputs: a light fill and an outline that
// turns orange while the input has the focus.
QString inputSheet();
// Makes the list a drop-down of the sheet above opens draw its entries as a
// list, in the sheet's colours: drawn as menu entries they would take the
// box's own fill, the entry under the pointer white on light grey.
void readableList(QComboBox *combo);
// One of the shipped icons as a picture.
QLabel *symbol(const QString &icon, int size, QWidget *parent);

// A light rounded box that runs its action when tapped.
class TapFrame : public QFrame {
public:
    TapFrame(std::function<void()> action, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> _action;
};

} // namespace VendedorWidgets
