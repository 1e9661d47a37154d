#include "widgets/cell_buttons_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolTip>

CellButtonsDelegate::CellButtonsDelegate(Layout layout, QWidget *view)
    : QStyledItemDelegate(view), _layout(layout), _view(view)
{
}

CellButtons CellButtonsDelegate::buttons(const QModelIndex &index)
{
    return index.data(buttonsRole).value<CellButtons>();
}

// As QToolButton::sizeHint and QPushButton::sizeHint measure themselves.
QSize CellButtonsDelegate::buttonSize(const CellButton &button) const
{
    if (_layout.buttonSize)
        return *_layout.buttonSize;
    // Every icon of a layout is drawn at one size; a busy button keeps the
    // place of an icon for its spinner.
    const bool icon = !button.icon.isNull() || button.busy;
    const QString key = icon ? QStringLiteral("\x01") + button.text : button.text;
    if (const auto found = _sizes.constFind(key); found != _sizes.cend())
        return *found;
    QStyle *style = _view ? _view->style() : QApplication::style();
    const QFontMetrics metrics = _view ? _view->fontMetrics() : QFontMetrics(QApplication::font());
    QSize size;
    if (_layout.look == Look::tool) {
        QStyleOptionToolButton option;
        if (_view)
            option.initFrom(_view);
        option.iconSize = _layout.iconSize;
        option.text = button.text;
        option.toolButtonStyle = icon ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly;
        QSize contents = _layout.iconSize;
        if (!icon) {
            contents = metrics.size(Qt::TextShowMnemonic, button.text);
            contents.rwidth() += metrics.horizontalAdvance(u' ') * 2;
        }
        option.rect.setSize(contents);
        size = style->sizeFromContents(QStyle::CT_ToolButton, &option, contents, _view);
    } else {
        QStyleOptionButton option;
        if (_view)
            option.initFrom(_view);
        option.text = button.text;
        option.icon = button.icon;
        option.iconSize = _layout.iconSize;
        int width = 0;
        int height = 0;
        if (icon) {
            width = _layout.iconSize.width() + 4;
            height = _layout.iconSize.height();
        }
        const bool empty = button.text.isEmpty();
        const QSize text = metrics.size(Qt::TextShowMnemonic, empty ? QStringLiteral("XXXX") : button.text);
        if (!empty || !width)
            width += text.width();
        if (!empty || !height)
            height = qMax(height, text.height());
        option.rect.setSize(QSize(width, height));
        size = style->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), _view);
    }
    _sizes.insert(key, size);
    return size;
}

int CellButtonsDelegate::width(const CellButtons &buttons) const
{
    int width = 2 * _layout.margin;
    for (qsizetype at = 0; at < buttons.size(); ++at)
        width += buttonSize(buttons[at]).width() + (at > 0 ? _layout.spacing : 0);
    return width;
}

QRect CellButtonsDelegate::_rect(const QRect &cell, const CellButtons &buttons, int button) const
{
    if (button < 0 || button >= buttons.size())
        return {};
    int x = _layout.alignment & Qt::AlignRight ? cell.right() + 1 - width(buttons) + _layout.margin
                                               : cell.left() + _layout.margin;
    for (int at = 0; at < button; ++at)
        x += buttonSize(buttons[at]).width() + _layout.spacing;
    const QSize size = buttonSize(buttons[button]);
    const int height = qMin(size.height(), cell.height());
    QRect rect(x, cell.top() + (cell.height() - height) / 2, size.width(), height);
    // Right to left, the row of buttons is mirrored, as a layout would.
    if (_view && _view->layoutDirection() == Qt::RightToLeft)
        rect.moveLeft(cell.left() + cell.right() - rect.right());
    return rect;
}

QRect CellButtonsDelegate::buttonRect(const QRect &cell, const QModelIndex &index, int button) const
{
    return _rect(cell, buttons(index), button);
}

int CellButtonsDelegate::buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &point) const
{
    const CellButtons shown = buttons(index);
    for (int button = 0; button < shown.size(); ++button) {
        if (_rect(cell, shown, button).contains(point))
            return button;
    }
    return -1;
}

bool CellButtonsDelegate::pressable(const QModelIndex &index, int button)
{
    const CellButtons shown = buttons(index);
    return button >= 0 && button < shown.size() && shown[button].enabled && !shown[button].busy;
}

bool CellButtonsDelegate::press(const QModelIndex &index, int button)
{
    if (!pressable(index, button))
        return false;
    Q_EMIT pressed(index, button);
    return true;
}

void CellButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    cell.state &= ~QStyle::State_HasFocus; // the focus is a button's
    QStyledItemDelegate::paint(painter, cell, index);
    const CellButtons shown = buttons(index);
    if (shown.isEmpty())
        return;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QPoint mouse = widget ? widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    const int focused = widget ? widget->property(focusedButtonProperty).toInt() : 0;
    const QStyle::State active = option.state & QStyle::State_Active;
    for (int button = 0; button < shown.size(); ++button) {
        const CellButton &drawn = shown[button];
        const QRect rect = _rect(option.rect, shown, button);
        if (drawn.busy)
            continue;
        QStyle::State state = active;
        if (drawn.enabled) {
            state |= QStyle::State_Enabled;
            if (rect.contains(mouse))
                state |= QStyle::State_MouseOver;
        }
        const bool sunken = drawn.enabled && _pressedButton == button && _pressedIndex == index;
        if (_layout.look == Look::tool) {
            QStyleOptionToolButton tool;
            tool.QStyleOption::operator=(option);
            tool.rect = rect;
            tool.icon = drawn.icon;
            tool.iconSize = _layout.iconSize;
            tool.text = drawn.text;
            tool.font = option.font;
            tool.toolButtonStyle = drawn.icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly;
            tool.subControls = QStyle::SC_ToolButton;
            tool.activeSubControls = sunken ? QStyle::SC_ToolButton : QStyle::SC_None;
            tool.features = QStyleOptionToolButton::None;
            tool.state = state | QStyle::State_AutoRaise;
            if (state & QStyle::State_MouseOver)
                tool.state |= QStyle::State_Raised;
            if (sunken)
                tool.state |= QStyle::State_Sunken;
            style->drawComplexControl(QStyle::CC_ToolButton, &tool, painter, widget);
        } else {
            QStyleOptionButton push;
            push.QStyleOption::operator=(option);
            push.rect = rect;
            push.text = drawn.text;
            push.icon = drawn.icon;
            push.iconSize = _layout.iconSize;
            push.features = QStyleOptionButton::None;
            push.state = state | (sunken ? QStyle::State_Sunken : QStyle::State_Raised);
            style->drawControl(QStyle::CE_PushButton, &push, painter, widget);
        }
        if ((option.state & QStyle::State_HasFocus) && focused == button) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = rect.adjusted(1, 1, -1, -1);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
}

QSize CellButtonsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CellButtons shown = buttons(index);
    if (shown.isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    int height = 0;
    for (const CellButton &button : shown)
        height = qMax(height, buttonSize(button).height());
    return {width(shown), height};
}

bool CellButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const int hit = buttonAt(option.rect, index, mouse->position().toPoint());
    // The pressed look comes and goes with the mouse button.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        view->viewport()->update(option.rect);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const bool live = pressable(index, hit);
        _pressedIndex = live ? QPersistentModelIndex(index) : QPersistentModelIndex();
        _pressedButton = live ? hit : -1;
        return hit >= 0;
    }
    const bool act = hit >= 0 && hit == _pressedButton && _pressedIndex == index;
    _pressedIndex = QPersistentModelIndex();
    _pressedButton = -1;
    if (act)
        press(index, hit);
    return hit >= 0;
}

bool CellButtonsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const CellButtons shown = buttons(index);
    for (int button = 0; button < shown.size(); ++button) {
        const QRect rect = _rect(option.rect, shown, button);
        if (!rect.contains(event->pos()))
            continue;
        if (shown[button].toolTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), shown[button].toolTip, view->viewport(), rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
