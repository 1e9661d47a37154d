/*
 * Makes plain-text labels, icon labels and a tappable frame, coloured by style sheets that take
 * their values from BvLook.
 */
#include "screens/pos/vendedor/vendor_widgets.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>

namespace VendorWidgets {

QLabel *text(QWidget *parent, double size, bool bold, const QColor &colour)
{
    auto *label = new QLabel(parent);
    // With the format set to plain text, markup in a name shows as typed characters.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(BvLook::scaled(label->font(), size, bold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(colour)));
    return label;
}

QLabel *symbol(const QString &icon, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QIcon(QStringLiteral(":/assets/icons/%1.svg").arg(icon)).pixmap(size, size));
    return label;
}

TapFrame::TapFrame(std::function<void()> action, QWidget *parent) : QFrame(parent), _action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("vendorTap"));
    // The id selector keeps the fill and border on the frame itself; a bare declaration would also
    // reach the widgets inside it.
    setStyleSheet(QStringLiteral("#vendorTap { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(BvLook::css(BvLook::Colour::alternateBase), BvLook::css(BvLook::Colour::cardBorder))
                      .arg(BvLook::Radius::button));
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the box and released outside runs nothing, and an empty action is
    // skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _action)
        _action();
    QFrame::mouseReleaseEvent(event);
}

} // namespace VendorWidgets
