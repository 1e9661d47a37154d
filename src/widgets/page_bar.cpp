/*
 * Builds a styled horizontal bar from a back button, a title and whatever buttons the page adds.
 * The bar makes no connections itself: the owner reaches the buttons through back() and the result
 * of addButton() and connects them.
 */
#include "widgets/page_bar.h"

#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

PageBar::PageBar(const QString &backName, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageBar"));
    // Without this attribute a QWidget subclass does not paint the background and border from its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#pageBar { background: %1; border-bottom: 1px solid %2; }")
                      .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::paperBorder)));
    _layout = new QHBoxLayout(this);
    _layout->setContentsMargins(8, 4, 8, 4);
    _back = iconButton(QStringLiteral("arrow-left"), backName, this);
    _title = new QLabel(this);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::barTitle, true));
    _layout->addWidget(_back);
    // The stretch gives the title all spare width, which pushes buttons added later to the far
    // end, in the order they are added.
    _layout->addWidget(_title, 1);
}

QToolButton *PageBar::addButton(const QString &icon, const QString &name)
{
    QToolButton *button = iconButton(icon, name, this);
    _layout->addWidget(button);
    return button;
}

QToolButton *PageBar::iconButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // The name only identifies the button, for lookups and style rules; it is not shown.
    button->setObjectName(name);
    button->setIcon(ShippedIcon::icon(icon));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    return button;
}
