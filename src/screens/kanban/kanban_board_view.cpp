/*
 * Draws the kanban board as a row of columns with card tiles and lets the user drag a card to
 * another column. The widgets are snapshots: the board view asks the controller for boards, widths
 * and cards, builds a whole new row and drops the old one. A tile turns a long press into drag
 * signals; the view answers them with a floating picture, a highlighted column and finally a move
 * request to the controller. No row is replaced during a drag, because the dragged tile belongs to
 * it; the rebuild is remembered and made up for afterwards.
 */
#include "screens/kanban/kanban_board_view.h"

#include "screens/kanban/kanban_screen_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/kanban_card_colors.h"
#include "widgets/shipped_icon.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Fixes the format because QLabel otherwise guesses it: a card text such as "<b>x</b>" would be
// rendered as markup instead of being shown as written.
QLabel *_plain(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QIcon _icon(const QString &name)
{
    return ShippedIcon::icon(name);
}

// The widget owns its effect and setting another deletes the previous one, so opacities replace
// each other and do not multiply: 0.3 followed by 0.4 shows 0.4. Full opacity removes the effect
// altogether.
void _setOpacity(QWidget *widget, double opacity)
{
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

// The icon name also makes the object name, "sort" giving "kanban-column-sort". The caption is
// passed untranslated and serves as tooltip and accessible name, as the button shows no text.
QToolButton *_columnButton(const QString &icon, const QString &caption, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("kanban-column-") + icon);
    button->setIcon(_icon(icon));
    button->setIconSize(QSize(KanbanColumnWidget::buttonIcon, KanbanColumnWidget::buttonIcon));
    button->setToolTip(FervText::tr(caption));
    button->setAccessibleName(FervText::tr(caption));
    button->setFixedSize(KanbanColumnWidget::buttonSize, KanbanColumnWidget::buttonSize);
    button->setAutoRaise(true);
    return button;
}

// The small white circle at the left of a card's header, with a person in it.
QLabel *_personBadge(QWidget *parent)
{
    constexpr int diameter = 22;
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("kanban-card-person"));
    label->setPixmap(ShippedIcon::circled(QStringLiteral("person"), diameter, 14, BvLook::Colour::onDark,
                                          parent->devicePixelRatioF()));
    label->setFixedSize(diameter, diameter);
    return label;
}

} // namespace

// Tile

KanbanTileWidget::KanbanTileWidget(KanbanCard card, KanbanBoard board, KanbanScreenController *controller,
                                   QWidget *parent)
    : QFrame(parent), _card(std::move(card)), _controller(controller)
{
    // Everything below is read once, including whether the controller is busy, and nothing here
    // listens for later changes. A changed card shows when the board is rebuilt. The board passed
    // in serves just to find the move targets.
    setObjectName(QStringLiteral("kanban-card-") + _card.id());
    const QColor colour = kanbanColor(_card.text(QStringLiteral("color")));
    // The class name in the selector keeps border and background on the tile; without a selector
    // the labels inside would take them over as well.
    setStyleSheet(QStringLiteral("KanbanTileWidget { background: %1; border: 1px solid %2; border-radius: 5px; }")
                      .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::kanbanCardBorder)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 6);
    layout->setSpacing(4);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("kanban-card-header"));
    header->setFixedHeight(30);
    header->setStyleSheet(
        QStringLiteral("#kanban-card-header { background: %1; border-top-left-radius: 5px; border-top-right-radius: 5px; }")
            .arg(colour.name()));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 0, 8, 0);
    headerRow->addWidget(_personBadge(header), 0, Qt::AlignVCenter);
    headerRow->addStretch();
    layout->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->setSpacing(2);
    auto *start = _plain(_card.text(QStringLiteral("start_date")), this);
    QFont bold = start->font();
    bold.setBold(true);
    start->setFont(bold);
    body->addWidget(start);
    body->addWidget(_plain(_card.text(QStringLiteral("end_date")), this));
    auto *label = _plain(_card.label(), this);
    label->setFont(bold);
    label->setWordWrap(true);
    body->addWidget(label);
    auto *description = new ElidedLabel(_card.text(QStringLiteral("description")), descriptionLines, this);
    description->setObjectName(QStringLiteral("kanban-card-description"));
    body->addWidget(description);

    auto *progress = new QProgressBar(this);
    progress->setRange(0, 100);
    // Rounded the same way as the figure in the foot, so bar and text agree: 66.5 gives 67 in
    // both.
    progress->setValue(int(std::lround(_card.progress())));
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; } "
                                           "QProgressBar::chunk { background: %2; }")
                                .arg(BvLook::css(BvLook::Colour::progressTrack), colour.name()));
    body->addWidget(progress);

    auto *foot = new QHBoxLayout;
    if (_card.locked()) {
        auto *lock = new QLabel(this);
        lock->setPixmap(_icon(QStringLiteral("lock")).pixmap(16, 16));
        lock->setObjectName(QStringLiteral("kanban-card-lock"));
        foot->addWidget(lock);
    }
    foot->addWidget(_plain(QString::number(std::lround(_card.progress())) + u'%', this));
    foot->addStretch();
    const QList<KanbanBoard> targets = controller->moveTargets(board);
    // A card with no place to go gets no move button at all, while a busy controller leaves the
    // button visible but disabled.
    if (!targets.isEmpty()) {
        auto *move = new QToolButton(this);
        move->setObjectName(QStringLiteral("kanban-card-move"));
        move->setIcon(_icon(QStringLiteral("arrow-left")));
        move->setToolTip(FervText::tr(QStringLiteral("Mover cartão")));
        move->setPopupMode(QToolButton::InstantPopup);
        move->setEnabled(!controller->busy());
        // QToolButton::setMenu does not take ownership, so the menu gets the button as its parent
        // and is deleted with it.
        auto *menu = new QMenu(move);
        menu->setObjectName(QStringLiteral("kanban-card-move-menu"));
        menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; max-height: %1px; padding: 0 16px; }")
                                .arg(moveEntryHeight));
        for (const KanbanBoard &target : targets) {
            // A title's "&" is the server's text, not a shortcut mark.
            QAction *action = menu->addAction(QString(target.title()).replace(u'&', QStringLiteral("&&")));
            // The target is captured by value, as the loop variable is gone by the time an entry
            // is chosen.
            connect(action, &QAction::triggered, this, [this, target] {
                TaskStarter::start(_controller, _controller->move(_card, target));
            });
        }
        move->setMenu(menu);
        foot->addWidget(move);
    }
    auto *open = new QToolButton(this);
    open->setObjectName(QStringLiteral("kanban-card-open"));
    open->setIcon(_icon(QStringLiteral("open")));
    open->setToolTip(FervText::tr(QStringLiteral("Abrir cartão")));
    connect(open, &QToolButton::clicked, this,
            [this] { TaskStarter::start(_controller, _controller->open(_card)); });
    foot->addWidget(open);
    body->addLayout(foot);
    layout->addLayout(body);

    // A card that does not match stays on the board, faded. Tapping it does nothing (see
    // mouseReleaseEvent), but its move and open buttons still work.
    if (!controller->matches(_card))
        _setOpacity(this, 0.3);

    // The hold timer tells a tap from a drag: a release while it runs is a tap, and its timeout
    // picks the card up.
    _hold.setSingleShot(true);
    _hold.setInterval(holdMs);
    connect(&_hold, &QTimer::timeout, this, &KanbanTileWidget::_startDrag);
}

// While the controller is busy the press is noted but the timer stays off, so it can become
// neither a tap nor a drag. Accepting the press makes this tile receive the following moves and
// the release, even when the pointer is over another column.
void KanbanTileWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    _pressed = true;
    _pressAt = event->position().toPoint();
    if (!_controller->busy())
        _hold.start();
    event->accept();
}

void KanbanTileWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Positions leave the tile in global coordinates, since the board view has to compare them
    // with columns that have their own.
    const QPoint global = mapToGlobal(event->position().toPoint());
    if (_dragging) {
        Q_EMIT dragMoved(global);
        return;
    }
    // A pointer that wanders off before the hold ends is not a pick-up.
    if (_pressed && (event->position().toPoint() - _pressAt).manhattanLength() > 12)
        _hold.stop();
}

void KanbanTileWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mouseReleaseEvent(event);
    // Has to be read before the timer is stopped on the next line, since a running timer is what
    // marks a tap.
    const bool tap = _pressed && _hold.isActive();
    _hold.stop();
    _pressed = false;
    if (_dragging) {
        // Cleared before the signal, whose receiver may start a move. The tile does nothing more
        // after sending it.
        _dragging = false;
        Q_EMIT dragEnded(mapToGlobal(event->position().toPoint()));
        return;
    }
    if (tap && _controller->matches(_card))
        TaskStarter::start(_controller, _controller->open(_card));
}

void KanbanTileWidget::_startDrag()
{
    // The controller may have become busy during the hold. The press then comes to nothing, as the
    // expired timer rules out a tap too.
    if (!_pressed || _controller->busy())
        return;
    _dragging = true;
    Q_EMIT dragStarted(this, _pressAt);
}

// Column

KanbanColumnWidget::KanbanColumnWidget(KanbanBoard board, KanbanScreenController *controller, int width,
                                       QWidget *parent)
    : QFrame(parent), _board(std::move(board))
{
    const QString id = _board.id();
    const bool collapsed = controller->collapsed(id);
    setObjectName(QStringLiteral("kanban-column-") + id);
    setFixedWidth(width);
    // Columns are only as tall as their content, and a drop is matched against the column's
    // rectangle. The minimum leaves an expanded column without cards an area to drop on.
    if (!collapsed)
        setMinimumHeight(296);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto *bar = new QPushButton(this);
    bar->setObjectName(QStringLiteral("kanban-column-color-") + id);
    bar->setFixedHeight(12);
    bar->setFlat(true);
    bar->setCursor(Qt::PointingHandCursor);
    bar->setToolTip(FervText::tr(QStringLiteral("Alterar cor da coluna")));
    bar->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 3px; }")
                           .arg(kanbanColor(_board.color()).name()));
    bar->setEnabled(!controller->busy() && !controller->loading());
    connect(bar, &QPushButton::clicked, this, [this, controller] {
        TaskStarter::start(controller, controller->changeBoardColor(_board));
    });
    layout->addWidget(bar);

    const QList<KanbanCard> cards = controller->shownCards(_board);
    // Counts the cards shown in this column, not those on the whole board: three shown cards and a
    // capacity of 10 give "Title (3 / 10)". One arg() call fills all the places at once, so a
    // title that itself contains "%2" is left alone.
    const QString caption =
        QStringLiteral("%1 (%2 / %3)").arg(_board.title(), QString::number(cards.size()), _board.capacity());
    QWidget *title = nullptr;
    if (collapsed) {
        auto *capped = new ElidedLabel(caption, collapsedTitleLines, this);
        capped->setAlignment(Qt::AlignHCenter);
        title = capped;
    } else {
        auto *label = _plain(caption, this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        title = label;
    }
    title->setObjectName(QStringLiteral("kanban-column-title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::cardDivider)));
    layout->addWidget(divider);

    // A collapsed column ends here without tiles. Its cards cannot be dragged or found through
    // tile(), yet the column itself can still take a drop if the controller allows it.
    if (collapsed) {
        auto *expand = _columnButton(QStringLiteral("expand"), QStringLiteral("Expandir coluna"), this);
        connect(expand, &QToolButton::clicked, this, [controller, id] { controller->toggleCollapsed(id); });
        layout->addWidget(expand, 0, Qt::AlignHCenter);
        layout->addStretch();
        return;
    }
    auto *buttons = new QWidget(this);
    auto *flow = new FlowLayout(buttons, 2, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    // The actions hold copies of the board and its id, so they do not reach back into this widget.
    const KanbanBoard shown = _board;
    const struct {
        const char *icon;
        const char *caption;
        std::function<void()> action;
    } actions[] = {
        {"sort", "Inverter ordem dos cartões", [controller, id] { controller->toggleReversed(id); }},
        {"width", "Ajustar largura", [controller, id] { controller->toggleWide(id); }},
        {"eye-off", "Esconder coluna", [controller, id] { controller->hideColumn(id); }},
        {"to-bottom", "Primeiro para último", [controller, shown] { controller->rotate(shown, 1); }},
        {"to-top", "Último para primeiro", [controller, shown] { controller->rotate(shown, -1); }},
        {"collapse", "Recolher coluna", [controller, id] { controller->toggleCollapsed(id); }},
    };
    for (const auto &entry : actions) {
        // The captions contain accented letters and are read as UTF-8; the icon names are plain
        // ASCII.
        auto *button = _columnButton(QString::fromLatin1(entry.icon), QString::fromUtf8(entry.caption), buttons);
        connect(button, &QToolButton::clicked, this, entry.action);
        flow->addWidget(button);
    }
    layout->addWidget(buttons);

    if (cards.isEmpty()) {
        auto *none = _plain(FervText::tr(QStringLiteral("Sem cartões")), this);
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
    }
    for (const KanbanCard &card : cards) {
        auto *tile = new KanbanTileWidget(card, _board, controller, this);
        // The board view reads this list to connect the drag signals and to look up cards, so a
        // tile left out of it could not be dragged.
        _tiles.append(tile);
        layout->addWidget(tile);
    }
    layout->addStretch();
}

void KanbanColumnWidget::setHighlighted(bool highlighted)
{
    if (_highlighted == highlighted)
        return;
    _highlighted = highlighted;
    update();
}

void KanbanColumnWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BvLook::Colour::kanbanColumnBorder, 1));
    painter.setBrush(_highlighted ? BvLook::Colour::kanbanDrop : BvLook::Colour::kanbanColumn);
    // Half a pixel inwards on each side puts the one-pixel line fully inside the widget: at a
    // width of 200 it runs from 0.5 to 199.5 and covers the outermost pixels without being cut
    // off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Board

KanbanBoardView::KanbanBoardView(KanbanScreenController *controller, QWidget *parent)
    : QScrollArea(parent), _controller(controller)
{
    setObjectName(QStringLiteral("kanban-board"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With a fixed vertical policy the surrounding layout gives the view the height of its
    // sizeHint(), which follows the columns; that is why there is no vertical scroll bar.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _rebuildTimer.setSingleShot(true);
    // With an interval of zero the rebuild waits for the event loop. Several requests in one turn
    // become one, and a button whose click asked for it is not deleted while its own signal is
    // still being handled.
    _rebuildTimer.setInterval(0);
    connect(&_rebuildTimer, &QTimer::timeout, this, &KanbanBoardView::rebuild);
    rebuild();
}

void KanbanBoardView::rebuild()
{
    // Replacing the row now would delete the tile that is receiving the mouse and that _dragEnded
    // still reads. _dragEnded schedules the rebuild noted here.
    if (_dragged) {
        _rebuildPending = true;
        return;
    }
    _rebuildPending = false;
    // These pointers lead into the old row, which is deleted further down, so they are dropped
    // first.
    _columns.clear();
    _hovered = nullptr;
    auto *row = new QWidget;
    QFont font = row->font();
    // A font set in pixels reports -1 as its point size and is left unscaled. Otherwise 10 points
    // at a scale of 1.2 become 12, and columns and tiles inherit that from the row.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * _controller->fontScale());
    row->setFont(font);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(KanbanScreenController::columnGap);
    const int available = _available();
    // Remembered so that resizeEvent can tell a width the columns were not built for from a mere
    // change of height.
    _builtFor = available;
    const QList<KanbanBoard> boards = _controller->shownBoards();
    const QList<int> widths = _controller->columnWidths(available);
    // Boards and widths are paired by position, so the controller has to return a width for every
    // shown board.
    for (qsizetype i = 0; i < boards.size(); ++i) {
        auto *column = new KanbanColumnWidget(boards.at(i), _controller, widths.at(i), row);
        for (KanbanTileWidget *tile : column->tiles()) {
            connect(tile, &KanbanTileWidget::dragStarted, this, &KanbanBoardView::_dragStarted);
            connect(tile, &KanbanTileWidget::dragMoved, this, &KanbanBoardView::_dragMoved);
            connect(tile, &KanbanTileWidget::dragEnded, this, &KanbanBoardView::_dragEnded);
        }
        _columns.append(column);
        layout->addWidget(column, 0, Qt::AlignTop);
    }
    layout->addStretch();
    setWidget(row); // deletes the previous row
    _row = row;
    _fitHeight();
}

// A width of up to 100 counts as not known yet and is passed on as 0. A child widget starts out
// 100 pixels wide before its first layout, so it falls under this.
int KanbanBoardView::_available() const
{
    const int width = contentsRect().width();
    return width > 100 ? width : 0;
}

// Works out the height the row needs at the width it will really get. With a minimum of 1200 in a
// view of 900 the row is measured at 1200 and the scroll bar's thickness is added; with a minimum
// of 700 it is measured at 900 and no bar is counted.
int KanbanBoardView::_height() const
{
    if (!_row)
        return 0;
    const int rowWidth = std::max(_row->minimumSizeHint().width(), contentsRect().width());
    const int rowHeight = _row->hasHeightForWidth() ? _row->heightForWidth(rowWidth) : _row->sizeHint().height();
    const bool sideways = _row->minimumSizeHint().width() > contentsRect().width();
    const int bar = sideways ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, horizontalScrollBar()) : 0;
    return std::max(0, rowHeight) + bar + frameWidth() * 2;
}

void KanbanBoardView::_fitHeight()
{
    const int height = _height();
    // Stops the circle in which a new geometry causes a resize, which calls this method again: an
    // unchanged height asks for nothing.
    if (height == _fittedHeight)
        return;
    _fittedHeight = height;
    updateGeometry();
}

QSize KanbanBoardView::sizeHint() const
{
    return {QScrollArea::sizeHint().width(), _height()};
}

// Uses the same height as sizeHint(), so a tight layout does not squeeze the columns.
QSize KanbanBoardView::minimumSizeHint() const
{
    return {QScrollArea::minimumSizeHint().width(), _height()};
}

void KanbanBoardView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Column widths depend on the available width, so a new width needs a new row. If only the
    // height changed, checking the fit is enough.
    if (_available() != _builtFor)
        scheduleRebuild();
    else
        _fitHeight();
}

// Returns null for a board that is not shown. The pointer is good until the next rebuild, as is
// the one from tile().
KanbanColumnWidget *KanbanBoardView::column(const QString &boardId) const
{
    for (KanbanColumnWidget *column : _columns) {
        if (column->board().id() == boardId)
            return column;
    }
    return nullptr;
}

KanbanTileWidget *KanbanBoardView::tile(const QString &cardId) const
{
    for (KanbanColumnWidget *column : _columns) {
        for (KanbanTileWidget *tile : column->tiles()) {
            if (tile->card().id() == cardId)
                return tile;
        }
    }
    return nullptr;
}

// Maps the global point into each column in turn, which takes the scroll position into account.
// Gaps between columns, and the space below a short one, give null.
KanbanColumnWidget *KanbanBoardView::_columnAt(QPoint globalPosition) const
{
    for (KanbanColumnWidget *column : _columns) {
        if (column->isVisible() && column->rect().contains(column->mapFromGlobal(globalPosition)))
            return column;
    }
    return nullptr;
}

void KanbanBoardView::_dragStarted(KanbanTileWidget *tile, QPoint grabOffset)
{
    // Set first, as this is what holds back a rebuild until the drag ends.
    _dragged = tile;
    // The grab point shrinks or grows with the picture, so the same spot of the card stays under
    // the pointer. A tile 320 wide grabbed at (160, 40) gives a scale of 0.8125 and an offset of
    // (130, 32). The lower limit of 1 prevents a division by zero.
    const double scale = 260.0 / std::max(1, tile->width());
    _grabOffset = QPoint(int(grabOffset.x() * scale), int(grabOffset.y() * scale));
    // The picture is a child of the view and not of the row, so it floats above the columns and
    // does not scroll with them.
    _ghost = new QLabel(this);
    _ghost->setObjectName(QStringLiteral("kanban-drag-ghost"));
    // Taken before the tile is faded below, so the picture does not show that fading.
    _ghost->setPixmap(tile->grab().scaledToWidth(260, Qt::SmoothTransformation));
    auto *shadow = new QGraphicsDropShadowEffect(_ghost);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 6);
    _ghost->setGraphicsEffect(shadow);
    _ghost->adjustSize();
    _ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    _ghost->move(mapFromGlobal(tile->mapToGlobal(grabOffset)) - _grabOffset);
    _ghost->show();
    _ghost->raise();
    _setOpacity(tile, 0.4);
}

void KanbanBoardView::_dragMoved(QPoint globalPosition)
{
    if (!_dragged)
        return;
    if (_ghost)
        _ghost->move(mapFromGlobal(globalPosition) - _grabOffset);
    KanbanColumnWidget *over = _columnAt(globalPosition);
    // A column that would refuse the card is treated like empty space, so a highlight means that a
    // drop would be accepted.
    if (over && !_controller->canDrop(_dragged->card(), over->board()))
        over = nullptr;
    // Mouse moves come in quick succession; columns are repainted only when the pointer enters or
    // leaves an accepting one.
    if (over == _hovered)
        return;
    if (_hovered)
        _hovered->setHighlighted(false);
    _hovered = over;
    if (over)
        over->setHighlighted(true);
}

void KanbanBoardView::_dragEnded(QPoint globalPosition)
{
    if (!_dragged)
        return;
    // Copied, because the move below still needs the card after _dragged has been cleared.
    const KanbanCard card = _dragged->card();
    // Returns to the look the constructor gave the tile: faded if the card does not match, full
    // otherwise.
    _setOpacity(_dragged, _controller->matches(card) ? 1 : 0.3);
    _dragged = nullptr;
    delete _ghost;
    _ghost = nullptr;
    if (_hovered)
        _hovered->setHighlighted(false);
    _hovered = nullptr;
    // Looked up and checked again at the release point instead of relying on _hovered, as the last
    // move may have been elsewhere and the controller's answer may have changed since.
    KanbanColumnWidget *target = _columnAt(globalPosition);
    const bool accepted = target && _controller->canDrop(card, target->board());
    // The board is copied while its column surely exists. The rebuild below merely gets scheduled,
    // and the move then works with copies instead of widgets that are about to be replaced.
    const KanbanBoard board = accepted ? target->board() : KanbanBoard();
    if (_rebuildPending)
        scheduleRebuild();
    if (accepted)
        TaskStarter::start(_controller, _controller->move(card, board));
}
