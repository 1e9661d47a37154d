/*
 * Draws rows of buttons inside the cells of an item view and turns clicks on them into the pressed
 * signal, without a widget per button. The buttons are read from the model index whenever they are
 * needed, and _rect() places them for painting, clicks and tooltips alike, so what is seen and
 * what is hit agree. A viewport event filter keeps the mouse position and the hovered button for
 * paint(); editorEvent() remembers the button pressed until the release. Measured sizes are cached
 * by look, icon size, icon presence and text.
 */
#include "widgets/cell_buttons_delegate.h"

#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTableView>
#include <QToolTip>

namespace {

// Used both to measure and to paint a filled button; with different fonts the text would not fit
// the measured width.
QFont _filledFont(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

// Decides between _drawOwn() and _drawStyled(). A new look painted by the program needs an entry
// here, a case in buttonSize() and a case in _drawOwn().
bool _ownLook(CellButtonLook look)
{
    return look == CellButtonLook::tinted || look == CellButtonLook::filled || look == CellButtonLook::toggle;
}

} // namespace

// The view is also the parent, so it deletes the delegate. A widget that is not an item view still
// lends its font, style and direction, but gets no hover tracking.
CellButtonsDelegate::CellButtonsDelegate(Layout layout, QWidget *view)
    : QStyledItemDelegate(view), _layout(layout), _view(view)
{
    if (QAbstractItemView *items = _items()) {
        // The buttons light up under the mouse.
        items->setMouseTracking(true);
        // Mouse moves are delivered to the viewport, not to the view around it.
        items->viewport()->installEventFilter(this);
    }
}

// Null when the view is gone or is some other kind of widget.
QAbstractItemView *CellButtonsDelegate::_items() const
{
    return qobject_cast<QAbstractItemView *>(_view.data());
}

CellButtonsDelegate::~CellButtonsDelegate() = default;

// Gives an empty list when the index holds no buttons under this role; the callers then treat the
// cell as an ordinary one.
CellButtons CellButtonsDelegate::buttons(const QModelIndex &index)
{
    return index.data(buttonsRole).value<CellButtons>();
}

// One cache serves all delegates for the whole run. The returned reference lasts until a call with
// a new path, because QHash may move its values when it grows; copy the icon to keep it.
const QIcon &CellButtonsDelegate::fileIcon(const QString &path)
{
    // Each new icon would read its file again and draw its pixmaps anew.
    static QHash<QString, QIcon> icons;
    auto found = icons.find(path);
    if (found == icons.end()) {
        // A shipped icon is read as every icon is (drawn PNGs where the
        // build made them).
        static const QRegularExpression shipped(QStringLiteral("^:/assets/icons/([^/]+)\\.svg$"));
        // ":/assets/icons/trash.svg" yields the name "trash". A path with a further subfolder does
        // not match and is loaded directly.
        const QRegularExpressionMatch match = shipped.match(path);
        found = icons.insert(path, match.hasMatch() ? ShippedIcon::icon(match.captured(1)) : QIcon(path));
    }
    return *found;
}

// A right-to-left table with a grid paints its cells one pixel to the right of visualRect(). Code
// that has just a view and an index takes the cell from here before asking for button places.
QRect CellButtonsDelegate::paintedCell(const QAbstractItemView *view, const QModelIndex &index)
{
    QRect cell = view->visualRect(index);
    const auto *table = qobject_cast<const QTableView *>(view);
    if (table && table->showGrid() && table->isRightToLeft())
        cell.translate(1, 0);
    return cell;
}

// The same one-pixel shift as in paintedCell(), worked out from the option; the two must stay in
// step.
QRect CellButtonsDelegate::_eventCell(const QStyleOptionViewItem &option) const
{
    // Events come with the visual rect; the buttons stand where they are
    // painted.
    QRect cell = option.rect;
    const auto *table = qobject_cast<const QTableView *>(option.widget);
    if (table && table->showGrid() && table->isRightToLeft())
        cell.translate(1, 0);
    return cell;
}

CellButtonLook CellButtonsDelegate::_look(const CellButton &button) const
{
    return button.look.value_or(_layout.look);
}

// A size with either side zero or negative counts as not set and falls back to the layout's.
QSize CellButtonsDelegate::_iconSize(const CellButton &button) const
{
    return button.iconSize.isEmpty() ? _layout.iconSize : button.iconSize;
}

// The style's looks as QToolButton::sizeHint and QPushButton::sizeHint
// measure themselves; the program's own as their painting needs.
QSize CellButtonsDelegate::buttonSize(const CellButton &button) const
{
    // A fixed size from the layout overrides look, text and icon alike.
    if (_layout.buttonSize)
        return *_layout.buttonSize;
    const Look look = _look(button);
    const QSize iconSize = _iconSize(button);
    // Every icon of a size is drawn alike; a busy button keeps the place of
    // an icon for its spinner.
    const bool icon = !button.icon.isNull() || button.busy;
    // The text is appended after the arg() calls, so a percent sign in it cannot be taken for a
    // place marker. A 24 by 24 icon with the text "Save" gives a key ending in "24x24 1 Save".
    const QString key = QStringLiteral("%1 %2x%3 %4 ")
                            .arg(int(look))
                            .arg(iconSize.width())
                            .arg(iconSize.height())
                            .arg(icon ? 1 : 0)
        + button.text;
    if (const auto found = _sizes.constFind(key); found != _sizes.cend())
        return *found;
    // The application's style and font stand in once the view is gone.
    QStyle *style = _view ? _view->style() : QApplication::style();
    const QFont font = _view ? _view->font() : QApplication::font();
    const QFontMetrics metrics(font);
    QSize size;
    switch (look) {
    case Look::tinted:
        // Leaves room around the icon for the hover tint: a 24 by 24 icon gives a 32 by 32 button.
        size = iconSize + QSize(8, 8);
        break;
    case Look::filled:
        // Adds 18 pixels on either side of the text, measured in the demi-bold font it is painted
        // with: 50 pixels of text make a button 86 wide.
        size = {QFontMetrics(_filledFont(font)).horizontalAdvance(button.text) + 36, BvLook::Space::buttonHeight};
        break;
    case Look::toggle:
        size = {metrics.horizontalAdvance(button.text) + 16, metrics.height() + 10};
        break;
    case Look::tool:
    case Look::raisedTool: {
        QStyleOptionToolButton option;
        if (_view)
            option.initFrom(_view);
        option.iconSize = iconSize;
        option.text = button.text;
        option.toolButtonStyle = icon ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly;
        QSize contents = iconSize;
        if (!icon) {
            contents = metrics.size(Qt::TextShowMnemonic, button.text);
            contents.rwidth() += metrics.horizontalAdvance(u' ') * 2;
        }
        option.rect.setSize(contents);
        size = style->sizeFromContents(QStyle::CT_ToolButton, &option, contents, _view);
        break;
    }
    case Look::push: {
        QStyleOptionButton option;
        if (_view)
            option.initFrom(_view);
        option.text = button.text;
        option.icon = button.icon;
        option.iconSize = iconSize;
        int width = 0;
        int height = 0;
        // The 4 pixels separate the icon from the text. A 16 by 16 icon beside text 30 wide and 14
        // high gives contents of 50 by 16, to which the style adds its frame.
        if (icon) {
            width = iconSize.width() + 4;
            height = iconSize.height();
        }
        const bool empty = button.text.isEmpty();
        // The sample text gives a button with neither icon nor text a usable size; with an icon
        // and no text it is measured but not counted.
        const QSize text = metrics.size(Qt::TextShowMnemonic, empty ? QStringLiteral("XXXX") : button.text);
        if (!empty || !width)
            width += text.width();
        if (!empty || !height)
            height = qMax(height, text.height());
        option.rect.setSize(QSize(width, height));
        size = style->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), _view);
        break;
    }
    }
    _sizes.insert(key, size);
    return size;
}

// The room a row needs without extra gaps. With margin 4, spacing 6 and buttons 30 and 40 wide it
// is 8 + 30 + 6 + 40 = 84.
int CellButtonsDelegate::width(const CellButtons &buttons) const
{
    int width = 2 * _layout.margin;
    for (qsizetype at = 0; at < buttons.size(); ++at)
        width += buttonSize(buttons[at]).width() + (at > 0 ? _layout.spacing : 0);
    return width;
}

// Places a button left to right first, then mirrors the result within the cell for a right-to-left
// view: in a cell from 0 to 199, a button at 42 to 71 moves to 128 to 157. Right alignment
// therefore ends up on the left there.
QRect CellButtonsDelegate::_rect(const QRect &cell, const CellButtons &buttons, int button) const
{
    // An index outside the list gets an empty rectangle, which contains no point. The check also
    // keeps the divisions by count below from meeting zero.
    if (button < 0 || button >= buttons.size())
        return {};
    const int count = int(buttons.size());
    QSize size = buttonSize(buttons[button]);
    int x = cell.left() + _layout.margin;
    switch (_layout.spread) {
    // QRect::right() is the last pixel inside, hence the + 1. For a row 84 wide with margin 4 in a
    // cell 200 wide, right alignment starts at 200 - 84 + 4 = 120 and the last button ends 4
    // pixels before the edge.
    case Spread::packed:
        if (_layout.alignment & Qt::AlignRight)
            x = cell.right() + 1 - width(buttons) + _layout.margin;
        for (int at = 0; at < button; ++at)
            x += buttonSize(buttons[at]).width() + _layout.spacing;
        break;
    case Spread::evenGaps: {
        // Shares the spare width among the gaps before, between and after the buttons. For the row
        // of 84 in 200 pixels it is 116 / 3 = 38, so the buttons start at 42 and 116. In a cell
        // too narrow the gap is 0 and the row runs over the edge.
        const int gap = qMax(0, (cell.width() - width(buttons)) / (count + 1));
        x += gap;
        for (int at = 0; at < button; ++at)
            x += buttonSize(buttons[at]).width() + _layout.spacing + gap;
        break;
    }
    case Spread::evenSlots: {
        // Gives the buttons slots of equal width and centres them there. With margin 4 and two
        // buttons in 200 pixels a slot is 96 wide, so a button 30 wide starts at 4 + 33 = 37. A
        // wider button is cut to its slot and cannot cover its neighbour.
        const int share = (cell.width() - 2 * _layout.margin) / count;
        size.setWidth(qMin(size.width(), share));
        x += button * share + (share - size.width()) / 2;
        break;
    }
    }
    // A button taller than the cell is cut to the cell's height; a lower one is centred.
    const int height = qMin(size.height(), cell.height());
    QRect rect(x, cell.top() + (cell.height() - height) / 2, size.width(), height);
    // Right to left, the row of buttons is mirrored, as a layout would.
    if (_view && _view->layoutDirection() == Qt::RightToLeft)
        rect.moveLeft(cell.left() + cell.right() - rect.right());
    return rect;
}

// The cell must be the painted one, as paintedCell() returns it; otherwise the result can be a
// pixel off.
QRect CellButtonsDelegate::buttonRect(const QRect &cell, const QModelIndex &index, int button) const
{
    return _rect(cell, buttons(index), button);
}

// Finds disabled and busy buttons too, leaving it to pressable() whether they act. Points in the
// margins and gaps give -1.
int CellButtonsDelegate::buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &point) const
{
    const CellButtons shown = buttons(index);
    for (int button = 0; button < shown.size(); ++button) {
        if (_rect(cell, shown, button).contains(point))
            return button;
    }
    return -1;
}

// Accepts the -1 of buttonAt() and answers false. The buttons are read afresh, so a change in the
// model since the last painting counts.
bool CellButtonsDelegate::pressable(const QModelIndex &index, int button)
{
    const CellButtons shown = buttons(index);
    return button >= 0 && button < shown.size() && shown[button].enabled && !shown[button].busy;
}

// Checks the button's state again before emitting, so a button that became busy or disabled
// between press and release does nothing. Returns whether the signal went out.
bool CellButtonsDelegate::press(const QModelIndex &index, int button)
{
    if (!pressable(index, button))
        return false;
    Q_EMIT pressed(index, button);
    return true;
}

void CellButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    // A view that moves the focus between buttons draws it on one of them.
    const QVariant focused = widget ? widget->property(focusedButtonProperty) : QVariant();
    // When one button carries the focus mark, the base class must not draw another around the
    // whole cell, so the flag is cleared in a copy.
    QStyleOptionViewItem cell(option);
    if (focused.isValid())
        cell.state &= ~QStyle::State_HasFocus;
    // Background, selection and the cell's own text come first; the buttons are painted over them.
    QStyledItemDelegate::paint(painter, cell, index);
    const CellButtons shown = buttons(index);
    if (shown.isEmpty())
        return;
    // The stored mouse position is in the coordinates of the followed view's viewport, so it means
    // nothing when painting for another widget.
    const bool followed = _mouse && widget && widget == _items();
    for (int button = 0; button < shown.size(); ++button) {
        const CellButton &drawn = shown[button];
        const QRect rect = _rect(option.rect, shown, button);
        // A busy button keeps its place in the row, which stays empty here.
        if (drawn.busy)
            continue;
        const bool hovered = followed && rect.contains(*_mouse);
        const bool sunken = drawn.enabled && _pressedButton == button && _pressedIndex == index;
        const bool own = _ownLook(_look(drawn));
        if (own)
            _drawOwn(painter, option, drawn, rect, hovered);
        else
            _drawStyled(painter, option, drawn, rect, hovered, sunken);
        // Tests the state of the original option, because the copy above has lost its focus flag.
        if (!focused.isValid() || !(option.state & QStyle::State_HasFocus) || focused.toInt() != button)
            continue;
        if (own) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(BvLook::Colour::focusMark, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 4, 4);
            painter->restore();
        } else {
            QStyleOptionFocusRect focus;
            // Takes over just the base part, such as palette and direction, since an item option
            // and a focus option are different types.
            focus.QStyleOption::operator=(option);
            focus.rect = rect.adjusted(1, 1, -1, -1);
            QStyle *style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
}

void CellButtonsDelegate::_drawStyled(QPainter *painter, const QStyleOptionViewItem &option, const CellButton &drawn,
                                      const QRect &rect, bool hovered, bool sunken) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Starts from the active flag alone, so that the cell's selection, focus or hover does not
    // show up as a state of the button.
    QStyle::State state = option.state & QStyle::State_Active;
    if (drawn.enabled) {
        state |= QStyle::State_Enabled;
        if (hovered)
            state |= QStyle::State_MouseOver;
    }
    const Look look = _look(drawn);
    if (look == Look::push) {
        QStyleOptionButton push;
        push.QStyleOption::operator=(option);
        push.rect = rect;
        push.text = drawn.text;
        push.icon = drawn.icon;
        push.iconSize = _iconSize(drawn);
        push.features = QStyleOptionButton::None;
        push.state = state | (sunken ? QStyle::State_Sunken : QStyle::State_Raised);
        style->drawControl(QStyle::CE_PushButton, &push, painter, widget);
        return;
    }
    QStyleOptionToolButton tool;
    tool.QStyleOption::operator=(option);
    tool.rect = rect;
    tool.icon = drawn.icon;
    tool.iconSize = _iconSize(drawn);
    tool.text = drawn.text;
    tool.font = option.font;
    // Must match the choice in buttonSize(): with an icon the text is not shown and was not
    // measured.
    tool.toolButtonStyle = drawn.icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly;
    tool.subControls = QStyle::SC_ToolButton;
    tool.activeSubControls = sunken ? QStyle::SC_ToolButton : QStyle::SC_None;
    tool.features = QStyleOptionToolButton::None;
    // Replaces the cell's state that came with the copied base part.
    tool.state = state;
    // An auto-raised button shows its frame only under the mouse.
    if (look == Look::tool) {
        tool.state |= QStyle::State_AutoRaise;
        if (state & QStyle::State_MouseOver)
            tool.state |= QStyle::State_Raised;
    } else {
        tool.state |= QStyle::State_Raised;
    }
    if (sunken)
        tool.state |= QStyle::State_Sunken;
    style->drawComplexControl(QStyle::CC_ToolButton, &tool, painter, widget);
}

// Paints the looks chosen by _ownLook(). The painter is saved and restored around it, because the
// pen, brush, font and smoothing set here would otherwise carry over to the next button.
void CellButtonsDelegate::_drawOwn(QPainter *painter, const QStyleOptionViewItem &option, const CellButton &drawn,
                                   const QRect &rect, bool hovered) const
{
    namespace Colour = BvLook::Colour;
    const bool live = drawn.enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Shapes are filled without an outline unless a case sets a pen, as text and the border of an
    // unchosen toggle need.
    painter->setPen(Qt::NoPen);
    switch (_look(drawn)) {
    case Look::tinted: {
        if (hovered && live) {
            painter->setBrush(Colour::seedTint);
            painter->drawRoundedRect(rect, 4, 4);
        }
        const QSize iconSize = _iconSize(drawn);
        const QRect square(rect.center() - QPoint(iconSize.width() / 2, iconSize.height() / 2), iconSize);
        drawn.icon.paint(painter, square, Qt::AlignCenter, live ? QIcon::Normal : QIcon::Disabled);
        break;
    }
    case Look::filled:
        // Disabled is tested before hovered, so a dead button does not light up under the mouse.
        painter->setBrush(!live ? Colour::seedDisabled : hovered ? Colour::seedHover : BvLook::seed);
        painter->drawRoundedRect(rect, BvLook::Radius::button, BvLook::Radius::button);
        painter->setPen(Colour::onDark);
        painter->setFont(_filledFont(option.font));
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, drawn.text);
        break;
    case Look::toggle:
        if (drawn.on) {
            painter->setBrush(Colour::reactionChosen);
        } else {
            painter->setPen(Colour::cardBorder);
            painter->setBrush(hovered && live ? Colour::seedTint : Colour::button);
        }
        // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp
        // and inside the button.
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // A chosen toggle keeps its text colour even when disabled, because its fill does not
        // change either.
        painter->setPen(drawn.on ? Colour::onDark : live ? Colour::text : Colour::disabledText);
        painter->setFont(option.font);
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, drawn.text);
        break;
    default:
        break;
    }
    painter->restore();
}

// Wide enough for the row with its margins and spacing, and as high as the tallest button plus the
// vertical margins. Any text of the cell itself is not counted once there are buttons.
QSize CellButtonsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CellButtons shown = buttons(index);
    if (shown.isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    int height = 0;
    for (const CellButton &button : shown)
        height = qMax(height, buttonSize(button).height());
    return {width(shown), height + 2 * _layout.verticalMargin};
}

// Splits a click in two: the press stores cell and button, the release acts if it lands on the
// same pair. Moving off before letting go therefore cancels the click.
bool CellButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QRect cell = _eventCell(option);
    const int hit = buttonAt(cell, index, mouse->position().toPoint());
    // The pressed look comes and goes with the mouse button.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        view->viewport()->update(cell.united(option.rect));
    // The second press of a quick double click arrives as a double-click event; were it ignored,
    // the second release would find no stored button and be lost.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        const bool live = pressable(index, hit);
        // A persistent index follows its row when others are inserted or removed before the
        // release, and becomes invalid if the row itself goes.
        _pressedIndex = live ? QPersistentModelIndex(index) : QPersistentModelIndex();
        _pressedButton = live ? hit : -1;
        // A hit on a disabled or busy button also counts as handled, though it will not act.
        return hit >= 0;
    }
    const bool act = hit >= 0 && hit == _pressedButton && _pressedIndex == index;
    // Cleared before press() emits, so a slot that repaints or runs its own event loop does not
    // find the button still sunken.
    _pressedIndex = QPersistentModelIndex();
    _pressedButton = -1;
    if (act)
        press(index, hit);
    return hit >= 0;
}

// Over a button its own tooltip counts, even an empty one, which hides the tip on show instead of
// falling back to the cell's. The base class answers for the rest of the cell.
bool CellButtonsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const CellButtons shown = buttons(index);
    const QRect cell = _eventCell(option);
    for (int button = 0; button < shown.size(); ++button) {
        const QRect rect = _rect(cell, shown, button);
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

// The view also installs its delegate as a filter on the editors it opens, so the watched object
// is compared with the viewport: positions inside an editor would be misread. Leaving is passed on
// as (-1, -1), a point outside the viewport, which ends the hover.
bool CellButtonsDelegate::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::Leave) {
        QAbstractItemView *items = _items();
        if (items && watched == items->viewport())
            _follow(items, type == QEvent::Leave ? QPoint(-1, -1) : static_cast<QMouseEvent *>(event)->position().toPoint());
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// The mouse moved in the view: the buttons it leaves and the one it reaches
// are drawn again; an enabled filled button shows a pointing hand.
void CellButtonsDelegate::_follow(QAbstractItemView *items, const QPoint &mouse)
{
    const bool inside = items->viewport()->rect().contains(mouse);
    // Stored before the early return below, so paint() tests against the latest position even when
    // the hovered button stays the same.
    _mouse = inside ? std::optional<QPoint>(mouse) : std::nullopt;
    QModelIndex index = inside ? items->indexAt(mouse) : QModelIndex();
    // A row or column may have another delegate, whose cells are not ours to light up.
    if (index.isValid() && items->itemDelegateForIndex(index) != this)
        index = QModelIndex();
    const int button = index.isValid() ? buttonAt(paintedCell(items, index), index, mouse) : -1;
    // Moves within one button, or within the bare part of one cell, cause no repainting.
    if (index == _hoveredIndex && button == _hoveredButton)
        return;
    // Redraws the cell left behind and the one reached. Joining the painted and the visual
    // rectangle covers the one-pixel shift of right-to-left tables.
    for (const QModelIndex &changed : {QModelIndex(_hoveredIndex), index}) {
        if (changed.isValid())
            items->viewport()->update(paintedCell(items, changed).united(items->visualRect(changed)));
    }
    _hoveredIndex = index;
    _hoveredButton = button;
    const CellButtons shown = index.isValid() ? buttons(index) : CellButtons();
    const bool hand =
        button >= 0 && button < shown.size() && _look(shown[button]) == Look::filled && shown[button].enabled;
    // The cursor is reset just when the hand was set here, so a cursor given to the viewport
    // elsewhere is not removed by plain mouse moves.
    if (hand)
        items->viewport()->setCursor(Qt::PointingHandCursor);
    else if (_hand)
        items->viewport()->unsetCursor();
    _hand = hand;
}
