/*
 * Draws the table selector and turns touches and keys into calls on its controller. Input goes to
 * press(), select() or load(); the controller answers with changed, which runs _refresh, with
 * tablesChanged, which rebuilds the tiles, or with chosen, which closes the page with the table.
 * open() pushes the page on the stack and waits for that answer. The widgets must be built before
 * the signals are connected and the first load is started, since the handlers use them at once.
 */
#include "screens/pos/tables/classic_table_selector_screen.h"

#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/flow_layout.h"
#include "widgets/page_bar.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

constexpr int tileWidth = 110;
constexpr int tileHeight = 96; // width to height 1.15
constexpr int columnWidth = 280;
// The widest the page grows, its padding included: the content itself gets 980 - 2 * 20 = 940
// pixels.
constexpr int contentMaxWidth = 980;
constexpr int padding = 20;

using TileState = ClassicTableSelectorController::TileState;

// One table: its padded number over its state text, on a gradient that says
// free, occupied or unknown.
class TableTile : public QPushButton {
public:
    // The tile keeps its own copy of what it shows and has no way to change it. A new state is
    // shown by building new tiles.
    TableTile(const ClassicTableSelectorController::Tile &tile, QWidget *parent) : QPushButton(parent), _tile(tile)
    {
        setObjectName(QStringLiteral("table-tile-") + tile.table);
        setFixedSize(tileWidth, tileHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(tile.accessibleName);
        setToolTip(BvLook::plainToolTip(tile.accessibleName));
    }

    TileState state() const { return _tile.state; }
    const QString &text() const { return _tile.text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn one pixel inside the widget, so the outline, up to 2 pixels wide with the focus,
        // is not cut off at the edge. The box is 108 by 94.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor top = BvLook::Colour::classicTableFree;
        QColor bottom = BvLook::Colour::classicTableFreeEnd;
        if (_tile.state == TileState::occupied) {
            top = BvLook::Colour::classicTableOccupied;
            bottom = BvLook::Colour::classicTableOccupiedEnd;
        } else if (_tile.state == TileState::unknown) {
            top = BvLook::Colour::classicTableUnknown;
            bottom = BvLook::Colour::classicTableUnknownEnd;
        }
        // The button is painted entirely by hand, so the pressed look has to be made here too.
        if (isDown()) {
            top = top.darker(110);
            bottom = bottom.darker(110);
        }
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        QPainterPath path;
        path.addRoundedRect(box, BvLook::Radius::button, BvLook::Radius::button);
        painter.fillPath(path, gradient);
        QPen border(hasFocus() ? BvLook::Colour::focusMark : BvLook::Colour::classicButtonBorder, hasFocus() ? 2 : 1);
        // A table of unknown state is drawn dashed: nothing is known of it.
        if (_tile.state == TileState::unknown && !hasFocus())
            border.setStyle(Qt::DashLine);
        painter.setPen(border);
        painter.drawPath(path);

        painter.setPen(isEnabled() ? BvLook::Colour::classicButtonText : BvLook::Colour::disabledText);
        QFont numberFont = font();
        numberFont.setPixelSize(19);
        numberFont.setBold(true);
        painter.setFont(numberFont);
        // The number sits on the bottom of the upper part and the state text hangs from the top of
        // the lower part. In the box of 94 the upper part runs from 7 to 52 and the lower one
        // starts at 52, so the two texts meet just below the middle.
        const QRectF upper(box.left(), box.top() + 6, box.width(), box.height() / 2 - 2);
        painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, _tile.number);

        // The state text, shrunk until it fits.
        QFont textFont = font();
        textFont.setBold(true);
        int pixels = 12;
        textFont.setPixelSize(pixels);
        const qreal room = box.width() - 10;
        // Goes down one pixel at a time from 12 and stops at 8 even if the text is still wider
        // than the room of 98 pixels, so it stays readable.
        while (pixels > 8 && QFontMetricsF(textFont).horizontalAdvance(_tile.text) > room)
            textFont.setPixelSize(--pixels);
        painter.setFont(textFont);
        const QRectF lower(box.left() + 5, box.center().y() + 4, room, box.height() / 2 - 10);
        painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, _tile.text);
    }

private:
    ClassicTableSelectorController::Tile _tile;
};

// The display of the typed number. Read-only, a line edit hides its
// cursor; this one shows it after the digits while it has the focus.
class TableDisplay : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The line edit paints first, otherwise its background would cover the caret.
        QLineEdit::paintEvent(event);
        if (!hasFocus() || !isEnabled())
            return;
        QPainter painter(this);
        const QRect caret = cursorRect();
        painter.fillRect(QRect(caret.center().x(), caret.top(), 2, caret.height()),
                         palette().color(QPalette::Text));
    }
};

QString _keySheet(bool confirm)
{
    const QColor background = confirm ? BvLook::Colour::classicConfirm : BvLook::Colour::classicButton;
    const QColor pressed = confirm ? BvLook::Colour::classicConfirmHover : BvLook::Colour::classicButtonBorder;
    const QColor text = confirm ? BvLook::Colour::onDark : BvLook::Colour::classicButtonText;
    // The places are filled in the order of their numbers: three colours for %1 to %3, the radius
    // for %4, then the pressed and disabled colours for %5 and %6. Changing the order of the arg()
    // calls would mix them up.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " font-weight: bold; }"
                          " QPushButton:pressed { background: %5; }"
                          " QPushButton:disabled { color: %6; }")
        .arg(BvLook::css(background), BvLook::css(text), BvLook::css(BvLook::Colour::classicButtonBorder))
        .arg(BvLook::Radius::button)
        .arg(BvLook::css(pressed), BvLook::css(BvLook::Colour::disabledText));
}

const QStringList &_keyLabels()
{
    // The order is that of the keypad, read in rows of three, so "C", "0" and the erase key form
    // the last row. Each label is also the key passed to the controller.
    static const QStringList labels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                    QStringLiteral("9"), QStringLiteral("C"), QStringLiteral("0"), QStringLiteral("⌫")};
    return labels;
}

// The erase key gets a plain name, "table-key-back". _retranslate finds the key by it.
QString _keyName(const QString &label)
{
    return QStringLiteral("table-key-") + (label == u"⌫" ? QStringLiteral("back") : label);
}

} // namespace

ClassicTableSelectorScreen::ClassicTableSelectorScreen(ClassicTableChoice choice, QWidget *parent)
    : QWidget(parent), _controller(new ClassicTableSelectorController(std::move(choice), this))
{
    setObjectName(QStringLiteral("classic-table-selector"));
    _build();
    connect(_controller, &ClassicTableSelectorController::changed, this, &ClassicTableSelectorScreen::_refresh);
    connect(_controller, &ClassicTableSelectorController::tablesChanged, this,
            &ClassicTableSelectorScreen::_rebuildTiles);
    connect(_controller, &ClassicTableSelectorController::chosen, this, &ClassicTableSelectorScreen::_choose);
    // The tiles are rebuilt along with the texts, because each one holds words that were
    // translated when it was made.
    FervText::build(this, [this] {
        _retranslate();
        _rebuildTiles();
    });
    _refresh();
    // Comes last, so the changed signal sent at the start of the load already finds its handler
    // and shows the busy state.
    TaskStarter::start(this, _controller->load());
}

QCoro::Task<std::optional<QString>> ClassicTableSelectorScreen::open(PageStack *stack,
                                                                     ClassicTableChoice choice)
{
    if (!stack)
        co_return std::nullopt;
    const QVariant result = co_await stack->push(new ClassicTableSelectorScreen(std::move(choice)));
    // A page that was left gives no string, and the answer is then none. A chosen table always
    // arrives as a QString, put there by _choose.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

void ClassicTableSelectorScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageBar(QStringLiteral("table-leave"), this);
    _back = bar->back();
    connect(_back, &QToolButton::clicked, this, &ClassicTableSelectorScreen::_leave);
    _title = bar->title();
    _title->setObjectName(QStringLiteral("table-title"));
    _reload = bar->addButton(QStringLiteral("refresh"), QStringLiteral("table-refresh"));
    connect(_reload, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _controller->load()); });
    layout->addWidget(bar);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // There is no sideways scrolling: the tiles wrap, and _arrange stacks the two halves when the
    // window is narrow.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is watched rather than the screen, since its width also changes when the
    // vertical scroll bar comes or goes.
    _scroll->viewport()->installEventFilter(this);
    layout->addWidget(_scroll, 1);

    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(padding, padding, padding, padding);
    _content = new QWidget(holder);
    _content->setMaximumWidth(contentMaxWidth - 2 * padding);
    centre->addWidget(_content);
    _halves = new QBoxLayout(QBoxLayout::LeftToRight, _content);
    _halves->setContentsMargins(0, 0, 0, 0);

    // Left: display, keypad, "Abrir", error.
    _left = new QWidget(_content);
    _left->setMaximumWidth(columnWidth);
    auto *left = new QVBoxLayout(_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(8);
    _displayLabel = new QLabel(_left);
    _displayLabel->setTextFormat(Qt::PlainText);
    left->addWidget(_displayLabel);
    _display = new TableDisplay(_left);
    _display->setObjectName(QStringLiteral("table-display"));
    _display->setReadOnly(true);
    _display->setAlignment(Qt::AlignCenter);
    _display->setFont(BvLook::scaled(_display->font(), 2.0, true));
    _display->installEventFilter(this);
    _displayLabel->setBuddy(_display);
    left->addWidget(_display);
    auto *keypad = new QGridLayout;
    keypad->setSpacing(5);
    // Three keys and two gaps of 5 fill the column of 280, which gives 90 a key. The minimum
    // height below follows from it: 90 / 1.35, cut to 66.
    const int keyWidth = (columnWidth - 2 * 5) / 3;
    for (qsizetype i = 0; i < _keyLabels().size(); ++i) {
        const QString label = _keyLabels().at(i);
        auto *key = new QPushButton(label, _left);
        key->setObjectName(_keyName(label));
        // The erase key shows the program's icon: fonts without the glyph
        // would show an empty box.
        if (label == u"⌫") {
            key->setText(QString());
            key->setIcon(ShippedIcon::icon(QStringLiteral("backspace")));
            key->setIconSize(QSize(28, 28));
        }
        key->setMinimumHeight(int(keyWidth / 1.35));
        key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        key->setStyleSheet(_keySheet(false));
        key->setFont(BvLook::scaled(key->font(), 1.5, true));
        // A press on a key leaves the focus on the display, so its caret stays visible and typed
        // digits still reach it.
        key->setFocusPolicy(Qt::NoFocus);
        // The label is captured because the erase key has had its text removed and could no longer
        // tell which key it is.
        connect(key, &QPushButton::clicked, this, [this, label] { _controller->press(label); });
        keypad->addWidget(key, int(i / 3), int(i % 3));
        _keys.append(key);
    }
    left->addLayout(keypad);
    _open = new QPushButton(_left);
    _open->setObjectName(QStringLiteral("table-open"));
    _open->setFixedHeight(52);
    _open->setStyleSheet(_keySheet(true));
    _open->setFont(BvLook::scaled(_open->font(), 1.3, true));
    // Without an argument the typed number is chosen. The result is not needed here: success
    // arrives through chosen and failure through changed.
    connect(_open, &QPushButton::clicked, this, [this] { _controller->select(); });
    left->addWidget(_open);
    _error = new QLabel(_left);
    _error->setObjectName(QStringLiteral("table-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::formError)));
    // Its line is kept while hidden: on a narrow window the tiles under it
    // never move when it appears.
    _error->setText(QStringLiteral("X"));
    // A letter is set just long enough to measure the height of one line. The size policy below
    // then keeps that height while the label is hidden.
    _error->setMinimumHeight(_error->sizeHint().height());
    _error->clear();
    QSizePolicy errorPolicy = _error->sizePolicy();
    errorPolicy.setRetainSizeWhenHidden(true);
    _error->setSizePolicy(errorPolicy);
    left->addWidget(_error);
    left->addStretch();
    _halves->addWidget(_left, 0, Qt::AlignTop);

    // Right: what could not be read, then the tiles.
    auto *area = new QWidget(_content);
    auto *right = new QVBoxLayout(area);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);
    auto *problemRow = new QHBoxLayout;
    _problem = new QLabel(area);
    _problem->setObjectName(QStringLiteral("table-problem"));
    _problem->setTextFormat(Qt::PlainText);
    _problem->setWordWrap(true);
    _problem->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::formError)));
    problemRow->addWidget(_problem, 1);
    _retry = bvButton(
        QStringLiteral("Tentar novamente"), [this] { TaskStarter::start(this, _controller->load()); }, true, area);
    _retry->setObjectName(QStringLiteral("table-retry"));
    problemRow->addWidget(_retry, 0, Qt::AlignTop);
    right->addLayout(problemRow);
    _busy = new BusyIndicator(BvLook::seed, 36, area);
    _busy->setObjectName(QStringLiteral("table-loading"));
    right->addWidget(_busy, 0, Qt::AlignHCenter);
    _empty = new QLabel(area);
    _empty->setObjectName(QStringLiteral("table-empty"));
    _empty->setTextFormat(Qt::PlainText);
    _empty->setAlignment(Qt::AlignCenter);
    right->addWidget(_empty);
    _grid = new QWidget(area);
    // Lays the tiles out in rows that wrap to the width, with gaps of 6 pixels.
    _gridLayout = new FlowLayout(_grid, 6, 6);
    right->addWidget(_grid);
    right->addStretch();
    _halves->addWidget(area, 1);

    // The holder was made without a parent; the scroll area takes ownership of it here.
    _scroll->setWidget(holder);
    // Sets a first arrangement before any resize has been seen.
    _arrange();
}

void ClassicTableSelectorScreen::_retranslate()
{
    const PosText t = PosText::of();
    _title->setText(_controller->title());
    _back->setToolTip(FervText::tr(QStringLiteral("Voltar")));
    _reload->setToolTip(t.ui(QStringLiteral("refreshTables")));
    // Icon-only: named by their tips for assistive tools.
    _back->setAccessibleName(_back->toolTip());
    _reload->setAccessibleName(_reload->toolTip());
    _displayLabel->setText(t.ui(QStringLiteral("table")));
    // The other keys are named by their text, but the erase key shows just an icon.
    for (QPushButton *key : std::as_const(_keys)) {
        if (key->objectName() == _keyName(QStringLiteral("⌫")))
            key->setAccessibleName(FervText::tr(QStringLiteral("Apagar")));
    }
    _open->setText(t.ui(QStringLiteral("open")));
    _empty->setText(t.ui(QStringLiteral("noTablesAvailable")));
    // The error and load problem texts are translated as they are read, so they need fetching
    // again too.
    _refresh();
}

// Copies the controller's whole state into the widgets and changes nothing in the controller, so
// it can run after any signal and as often as needed.
void ClassicTableSelectorScreen::_refresh()
{
    const bool loading = _controller->loading();
    _reload->setEnabled(!loading);
    _display->setEnabled(!loading);
    if (_display->text() != _controller->number())
        _display->setText(_controller->number());
    // Keeps the caret after the last digit, where the next one will be added.
    _display->setCursorPosition(int(_display->text().size()));
    for (QPushButton *key : std::as_const(_keys))
        key->setEnabled(!loading);
    _open->setEnabled(!loading);
    _error->setText(_controller->errorText());
    _error->setVisible(_controller->error().has_value());
    const QString problem = _controller->loadProblemText();
    _problem->setText(problem);
    // The controller keeps the problems of the previous load until the next one ends, so the
    // message and its button are hidden in the meantime.
    _problem->setVisible(!loading && !problem.isEmpty());
    _retry->setVisible(!loading && !problem.isEmpty());
    _busy->setVisible(loading);
    _empty->setVisible(!loading && _controller->tables().isEmpty());
    _grid->setVisible(!loading && !_controller->tables().isEmpty());
}

void ClassicTableSelectorScreen::_rebuildTiles()
{
    // The old tiles are deleted at once, so this must not run from a tile's own click. select()
    // keeps to that: it emits chosen or changed, and neither of them leads here.
    qDeleteAll(_tiles);
    _tiles.clear();
    for (const QString &table : _controller->tables()) {
        auto *tile = new TableTile(_controller->tile(table), _grid);
        // The number is captured by value, because the next load replaces the controller's list.
        connect(tile, &QPushButton::clicked, this, [this, table] { _controller->select(table); });
        _gridLayout->addWidget(tile);
        _tiles.insert(table, tile);
    }
    // Whether the grid or the empty message shows depends on the new list.
    _refresh();
}

void ClassicTableSelectorScreen::_arrange()
{
    const int width = _scroll->viewport()->width() - 2 * padding;
    // Puts the halves side by side only when more than 600 pixels remain inside the padding: a
    // viewport of 640 still stacks them, one of 641 does not.
    if (width > 600) {
        _halves->setDirection(QBoxLayout::LeftToRight);
        _halves->setSpacing(26);
        _left->setFixedWidth(columnWidth);
    } else {
        _halves->setDirection(QBoxLayout::TopToBottom);
        _halves->setSpacing(24);
        // The fixed width of the other branch sets a minimum as well. It is lifted here so that
        // the column can shrink on a very narrow window.
        _left->setMinimumWidth(0);
        _left->setMaximumWidth(columnWidth);
    }
}

void ClassicTableSelectorScreen::_leave()
{
    // Pops the page without a value, which open() reports as no choice.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}

void ClassicTableSelectorScreen::_choose(const QString &table)
{
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this, table);
}

void ClassicTableSelectorScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tiles' places depend on the reading direction, so the layout has to work them out again.
    if (event->type() == QEvent::LayoutDirectionChange)
        _gridLayout->invalidate();
}

// Serves both keys that reach the screen itself and those the event filter takes from the display.
// Digits, Backspace and Enter do what the keypad and the open button do.
void ClassicTableSelectorScreen::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (event->key() == Qt::Key_Backspace) {
        _controller->press(QStringLiteral("⌫"));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        _controller->select();
    } else if (text.size() == 1 && text.front() >= u'0' && text.front() <= u'9') {
        _controller->press(text);
    } else {
        // The base class leaves the event ignored, and the return keeps it so. The filter below
        // relies on this to let such keys through.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool ClassicTableSelectorScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        _arrange();
    // The display is read-only: keys typed into it work the keypad.
    if (watched == _display && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        // A key that was used is kept from the line edit; the others, such as Tab, go on to it and
        // work as usual.
        return event->isAccepted();
    }
    return QWidget::eventFilter(watched, event);
}
