/*
 * Draws the entity list and turns taps into controller calls. The constructor builds the widgets
 * once, then wires the controller's signals; a tap on a chip, header or button goes to the
 * controller, and its changed signal brings _refresh() to copy filter, sort and loading state back
 * onto the widgets. The entity lines are the part that gets replaced: _rebuildLines() makes them
 * anew when the controller's rows differ from the copy in _shownRows. The header band and the
 * lines share one column routine, so they stay aligned.
 */
#include "screens/entities/entity_list_view.h"

#include "screens/entities/entity_list_controller.h"
#include "services/entities/entity_display_values.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/entity_display.h"
#include "widgets/flow_layout.h"
#include "widgets/scroll_to_top.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int _codeWidth = 160;
constexpr int _gap = 12;
constexpr int _flexMinimum = 40;
constexpr int _sidePadding = 8;
namespace Colour = BvLook::Colour;

// Gives the fixed, untranslated part of a chip's object name, such as entity-filter-open, so the
// name is the same in each language. The switch has no default, which lets the compiler point out
// an enumerator that isn't handled.
QString _filterName(EntityResultFilter filter)
{
    switch (filter) {
    case EntityResultFilter::all:
        return QStringLiteral("all");
    case EntityResultFilter::open:
        return QStringLiteral("open");
    case EntityResultFilter::debt:
        return QStringLiteral("debt");
    case EntityResultFilter::overdue:
        return QStringLiteral("overdue");
    }
    return {};
}

// A flexible column: its share follows its stretch, not its content, so
// the header and every line keep the same columns.
void _flex(QWidget *cell)
{
    // Ignored drops the width hint, so a long name in one line can't widen its column; the minimum
    // below keeps a narrow window from squeezing the cell to nothing.
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cell->setMinimumWidth(_flexMinimum);
}

// The columns of the header and of every line: the code cell, name, tax
// number and address, with the gaps between them.
void _addColumns(QHBoxLayout *layout, QWidget *code, QWidget *name, QWidget *tax, QWidget *address)
{
    layout->setContentsMargins(_sidePadding, 0, _sidePadding, 0);
    layout->setSpacing(0);
    code->setFixedWidth(_codeWidth);
    _flex(name);
    _flex(tax);
    _flex(address);
    layout->addWidget(code);
    // The stretches split what the fixed parts leave. At 1000 wide, 16 of padding, 160 for the
    // code and 24 of gaps leave 800, which 3:2:3 shares out as 300, 200 and 300.
    layout->addWidget(name, 3);
    layout->addSpacing(_gap);
    layout->addWidget(tax, 2);
    layout->addSpacing(_gap);
    layout->addWidget(address, 3);
}

// One sortable header: a 40 high button with the bold label on one line
// and a mark for the sort state.
class SortHeader : public QAbstractButton {
public:
    SortHeader(QString key, QWidget *parent = nullptr) : QAbstractButton(parent), _key(std::move(key))
    {
        setObjectName(QStringLiteral("entity-sort-") + _key);
        setCheckable(true);
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
    }

    const QString &key() const { return _key; }

    // None: not the sort column; else the direction.
    void setSortState(std::optional<bool> ascending)
    {
        _ascending = ascending;
        // A descending sort is an optional holding false, which still has a value, so the header
        // is checked for both directions.
        setChecked(ascending.has_value());
        // setChecked() repaints only when the checked state changes; turning an ascending sort
        // into a descending one needs this call to swap the arrow.
        update();
    }

    // The mark's resource, for tests.
    QString markName() const
    {
        if (!_ascending)
            return QStringLiteral("sort");
        return *_ascending ? QStringLiteral("arrow-up") : QStringLiteral("arrow-down");
    }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + _iconSize + 6, 40}; }
    QSize minimumSizeHint() const override { return {_iconSize, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = rect();
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        // In a header 100 wide, 100 - 16 - 6 leaves 78 for the text. Text 50 wide then puts the
        // mark at 56, and in a height of 40 at 12 from the top. Below 22 wide the room is held at
        // zero instead of going negative.
        const int textRoom = qMax(0, area.width() - _iconSize - 6);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, textRoom);
        const int textWidth = fontMetrics().horizontalAdvance(shown);
        QRect textRect(0, 0, textWidth, area.height());
        QRect iconRect(textWidth + 6, (area.height() - _iconSize) / 2, _iconSize, _iconSize);
        if (rightToLeft) {
            textRect.moveRight(area.right());
            iconRect.moveRight(textRect.left() - 6);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignVCenter | Qt::TextSingleLine, shown);

        // The icons are drawn in one colour: tint them.
        QPixmap mark = ShippedIcon::icon(markName())
                           .pixmap(QSize(_iconSize, _iconSize), devicePixelRatioF());
        QPainter tint(&mark);
        // SourceIn keeps the icon's transparency and replaces its colour, so only the drawn shape
        // takes the tint. This painter must end before the pixmap is drawn.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mark.rect(), _ascending ? Colour::seedDeep : Colour::inactiveMark);
        tint.end();
        painter.drawPixmap(iconRect, mark);
        if (hasFocus()) {
            painter.setPen(QPen(BvLook::seed, 1, Qt::DotLine));
            // An outline drawn with a one pixel pen reaches one pixel beyond the rectangle's width
            // and height, hence the -1 and the -5: in a header 40 high the frame runs from 4 to
            // 35, leaving four pixels free above and below.
            painter.drawRect(area.adjusted(0, 4, -1, -5));
        }
    }

private:
    static constexpr int _iconSize = 16;
    QString _key;
    std::optional<bool> _ascending;
};

// One entity: white, a thin rule below, the whole line a tap target.
class EntityLine : public QFrame {
public:
    std::function<void()> onTap;

    explicit EntityLine(const Row &entity, QWidget *parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("entity-line"));
        setStyleSheet(
            QStringLiteral("#entity-line { background: %1; border: none; border-bottom: 1px solid %2; }"
                           "#entity-line:focus { background: %3; }")
                .arg(BvLook::css(Colour::base), BvLook::css(Colour::lineRule), BvLook::css(Colour::seedTint)));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(EntityDisplayValues::name(entity));

        auto *code = new QWidget;
        code->setObjectName(QStringLiteral("entity-code-cell"));
        auto *codeLayout = new QHBoxLayout(code);
        codeLayout->setContentsMargins(0, 0, 0, 0);
        codeLayout->setSpacing(6);
        auto *icons = new EntityStatusIcons(entity);
        auto *codeText = new ElidedLabel(EntityDisplayValues::code(entity));
        codeText->setObjectName(QStringLiteral("entity-code"));
        codeText->setMinimumWidth(0);
        codeLayout->addWidget(icons, 0, Qt::AlignVCenter);
        codeLayout->addWidget(codeText, 1, Qt::AlignVCenter);

        auto *row = new QHBoxLayout(this);
        _addColumns(row, code, new EntityIdentity(entity), new EntityTaxIdentity(entity), new EntityAddress(entity));
        // Replaces the zero top and bottom margins that _addColumns() has just set, so it must
        // come after that call.
        row->setContentsMargins(_sidePadding, 8, _sidePadding, 8);
        setMinimumHeight(44);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the line and released outside doesn't count as a tap. onTap
        // may be unset, and calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            && onTap) {
            onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

} // namespace

// The controller is kept as a plain pointer and isn't deleted here, so it has to live as long as
// the view uses it. Passing this as the receiver ends the connections together with the view.
EntityListView::EntityListView(EntityListController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    // The widgets must exist before anything can reach _refresh() or _retranslate(), as both use
    // the member pointers unchecked.
    _build();
    connect(_controller, &EntityListController::changed, this, &EntityListView::_refresh);
    connect(_controller, &EntityListController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    connect(_controller, &EntityListController::editorRequested, this, [this] { _scrollToTop(); });
    FervText::build(this, [this] { _retranslate(); });
}

EntityListView::~EntityListView() = default;

void EntityListView::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Title, chips and "NOVO", wrapping on narrow windows.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("entity-bar"));
    auto *flow = new FlowLayout(bar, 8, 8);
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("entity-list-title"));
    _title->setFixedHeight(36);
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    flow->addWidget(_title);
    for (EntityResultFilter filter : EntityResultFilters::values()) {
        auto *chip = new QPushButton;
        chip->setObjectName(QStringLiteral("entity-filter-") + _filterName(filter));
        chip->setCheckable(true);
        chip->setFixedHeight(34);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(BvLook::chipSheet(0));
        connect(chip, &QPushButton::clicked, this, [this, filter, chip] {
            // The click has already toggled the chip. This puts the mark back to the filter in
            // force, so tapping the active chip doesn't leave it unchecked, and a new mark waits
            // for _refresh().
            chip->setChecked(_controller->filter() == filter);
            _controller->setFilter(filter);
        });
        _chips.insert(filter, chip);
        flow->addWidget(chip);
    }
    _new = bvButton(
        QStringLiteral("NOVO"), [this] { _controller->newEntity(); }, true);
    _new->setObjectName(QStringLiteral("entity-new"));
    _new->setIcon(ShippedIcon::icon(QStringLiteral("plus")));
    flow->addWidget(_new);
    layout->addWidget(bar);

    // The sortable header band.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("entity-header"));
    header->setAutoFillBackground(true);
    QPalette band = header->palette();
    band.setColor(QPalette::Window, Colour::listHeader);
    header->setPalette(band);
    auto *headerLayout = new QHBoxLayout(header);
    // The order of the keys decides the columns: the four indexes used below and the four labels
    // in _retranslate() rely on exactly four keys, in the order code, name, tax number, address.
    for (const QString &key : EntityListController::sortKeys()) {
        auto *cell = new SortHeader(key);
        connect(cell, &QAbstractButton::clicked, this, [this, key] { _controller->sortBy(key); });
        _sortHeaders.append(cell);
    }
    _addColumns(headerLayout, _sortHeaders[0], _sortHeaders[1], _sortHeaders[2], _sortHeaders[3]);
    layout->addWidget(header);

    // The lines, then "Carregar mais".
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("entity-lines"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);
    _linesLayout = new QVBoxLayout;
    _linesLayout->setSpacing(0);
    innerLayout->addLayout(_linesLayout);
    _loadMore = bvButton(
        QStringLiteral("Carregar mais"), [this] { _controller->requestMore(); }, true);
    _loadMore->setObjectName(QStringLiteral("entity-load-more"));
    innerLayout->addSpacing(8);
    innerLayout->addWidget(_loadMore, 0, Qt::AlignHCenter);
    innerLayout->addStretch();
    _scroll->setWidget(inner);
    layout->addWidget(_scroll, 1);
}

void EntityListView::_retranslate()
{
    _title->setText(FervText::tr(QStringLiteral("Pesquisar")));
    for (auto it = _chips.cbegin(); it != _chips.cend(); ++it)
        it.value()->setText(FervText::tr(EntityResultFilters::label(it.key())));
    const QStringList labels{QStringLiteral("#") + FervText::tr(QStringLiteral("Entidade")),
                             FervText::tr(QStringLiteral("Nome")), FervText::tr(QStringLiteral("Contribuinte")),
                             FervText::tr(QStringLiteral("Morada"))};
    for (qsizetype i = 0; i < _sortHeaders.size(); ++i) {
        _sortHeaders[i]->setText(labels[i]);
        _sortHeaders[i]->setToolTip(labels[i]);
    }
    _refresh();
}

void EntityListView::_refresh()
{
    for (auto it = _chips.cbegin(); it != _chips.cend(); ++it)
        it.value()->setChecked(it.key() == _controller->filter());
    for (QAbstractButton *button : _sortHeaders) {
        // The cast holds because _build() puts only SortHeader objects in this list. The class is
        // private to this source, so the member is declared with the base type.
        auto *header = static_cast<SortHeader *>(button);
        header->setSortState(_controller->sortKey() == header->key() ? std::optional(_controller->sortAscending())
                                                                     : std::nullopt);
    }
    const EntityRows &rows = _controller->displayRows();
    // Comparing the rows first spares the line widgets, and the keyboard focus one of them may
    // hold, when only a mark or the loading state changed. _linesBuilt lets the first call through
    // even if the rows are still empty.
    if (!_linesBuilt || rows != _shownRows)
        _rebuildLines();
    _loadMore->setVisible(_controller->canLoadMore());
    _loadMore->setEnabled(!_controller->loading());
}

void EntityListView::_rebuildLines()
{
    for (QWidget *line : std::as_const(_lines)) {
        _linesLayout->removeWidget(line);
        // Leaving the layout doesn't hide a widget, and deletion waits for the event loop, because
        // the line being replaced may be the one whose tap handler is still running.
        line->hide();
        line->deleteLater();
    }
    _lines.clear();
    _shownRows = _controller->displayRows();
    _linesBuilt = true;
    for (const Row &row : std::as_const(_shownRows)) {
        auto *line = new EntityLine(row);
        // The row is captured by value, so the tap doesn't depend on _shownRows, which the next
        // rebuild replaces.
        line->onTap = [this, row] { TaskStarter::start(this, _controller->openEntity(row)); };
        _linesLayout->addWidget(line);
        _lines.append(line);
    }
}

void EntityListView::_scrollToTop()
{
    scrollToTop(_scroll);
}
