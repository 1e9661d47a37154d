#include "screens/pos/vendedor/vendedor_widgets.h"

#include "widgets/elided_label.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace VendedorWidgets {

QLabel *text(QWidget *parent, double size, bool bold, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(BvLook::scaled(label->font(), size, bold));
    // A palette, not a style sheet: a list makes many of these at once.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

ElidedLabel *cappedText(QWidget *parent, int maxLines, double size, bool bold, const QColor &colour)
{
    auto *label = new ElidedLabel({}, maxLines, parent);
    label->setFont(BvLook::scaled(label->font(), size, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QString inputSheet()
{
    // The focused outline is one point wider; the padding gives the point
    // back so that the text does not move.
    return QStringLiteral("QLineEdit, QPlainTextEdit, QComboBox { background: %1; border: 1px solid %2; "
                          "border-radius: %4px; padding: 5px 7px; }"
                          "QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %3; "
                          "padding: 4px 6px; }"
                          // The open list: the entry under the pointer in the seed, readable
                          // (with readableList), each entry a comfortable touch high.
                          "QComboBox QAbstractItemView { background: %5; color: %6;"
                          " selection-background-color: %7; selection-color: %8; }"
                          "QComboBox QAbstractItemView::item { min-height: 32px; padding: 0px 8px; }")
        .arg(BvLook::css(BvLook::Colour::inputFill), BvLook::css(BvLook::Colour::inputOutline),
             BvLook::css(BvLook::Colour::inputFocus))
        .arg(BvLook::Radius::button)
        .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::text), BvLook::css(BvLook::seed),
             BvLook::css(BvLook::Colour::onDark));
}

void readableList(QComboBox *combo)
{
    combo->setItemDelegate(new QStyledItemDelegate(combo));
}

QLabel *symbol(const QString &icon, int size, QWidget *parent)
{
    // Drawn once per icon and size: rows of a list share the picture.
    static QHash<QString, QPixmap> drawn;
    const QString key = icon + u'@' + QString::number(size);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd())
        found = drawn.insert(key, ShippedIcon::icon(icon).pixmap(size, size));
    auto *label = new QLabel(parent);
    label->setPixmap(*found);
    return label;
}

TapFrame::TapFrame(std::function<void()> action, QWidget *parent) : QFrame(parent), _action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(BvLook::Colour::cardBorder);
    painter.setBrush(BvLook::Colour::alternateBase);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), BvLook::Radius::button,
                            BvLook::Radius::button);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _action)
        _action();
    QFrame::mouseReleaseEvent(event);
}

} // namespace VendedorWidgets
