#include "screens/entities/sub_record_table.h"

#include "screens/entities/entity_sub_records.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/row_table_model.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

using Action = SubRecordTable::Action;

constexpr int _columnMinimum = 125;
constexpr int _buttonsWidth = 52;
constexpr int _fileButtonsWidth = 100;
constexpr int _iconSide = 18;
// The buttons sit in the cell as a row of flat tool buttons would: a margin
// of 2 at each end, 2 between them, and what is left shared out evenly
// around them.
constexpr int _buttonsMargin = 2;
constexpr int _buttonsSpacing = 2;

const QIcon &_icon(Action action)
{
    static const QIcon edit(QStringLiteral(":/assets/icons/edit.svg"));
    static const QIcon open(QStringLiteral(":/assets/icons/open.svg"));
    static const QIcon trash(QStringLiteral(":/assets/icons/trash.svg"));
    switch (action) {
    case Action::open:
        return open;
    case Action::remove:
        return trash;
    case Action::edit:
        break;
    }
    return edit;
}

// Where each of `count` buttons of `size` goes in a cell.
QList<QRect> _buttonRects(const QRect &cell, int count, const QSize &size, Qt::LayoutDirection direction)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    const int extra = cell.width() - 2 * _buttonsMargin - (count - 1) * _buttonsSpacing - count * size.width();
    const int gap = qMax(0, extra / (count + 1));
    const int top = cell.top() + (cell.height() - size.height()) / 2;
    for (int i = 0; i < count; ++i) {
        const int left = cell.left() + _buttonsMargin + gap + i * (size.width() + _buttonsSpacing + gap);
        rects << QStyle::visualRect(direction, cell, QRect(QPoint(left, top), size));
    }
    return rects;
}

// Paints the text cells as usual, and on the last column the line's buttons
// as the style draws flat tool buttons: raised under the mouse, sunken while
// held, greyed when disabled.
class ButtonsDelegate : public QStyledItemDelegate {
public:
    explicit ButtonsDelegate(SubRecordTable *table) : QStyledItemDelegate(table), _table(table) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const RowList &rows = _table->rows();
        if (index.column() < _table->rowModel()->columns().size() || index.row() >= rows.size())
            return;
        const Row &row = rows[index.row()];
        const QList<Action> actions = SubRecordTable::actions(_table->tableNumber());
        const QList<QRect> rects = _buttonRects(option.rect, int(actions.size()), _table->buttonSize(), option.direction);
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const SubRecordTable::Spot spot{index.row(), actions[i]};
            QStyleOptionToolButton button;
            button.initFrom(_table);
            button.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Enabled);
            button.rect = rects[i];
            button.icon = _icon(actions[i]);
            button.iconSize = QSize(_iconSide, _iconSide);
            button.toolButtonStyle = Qt::ToolButtonIconOnly;
            button.subControls = QStyle::SC_ToolButton;
            button.state |= QStyle::State_AutoRaise;
            if (SubRecordTable::enabled(row, actions[i]))
                button.state |= QStyle::State_Enabled;
            if (_table->pressed() == spot) {
                button.state |= QStyle::State_Sunken;
                button.activeSubControls = QStyle::SC_ToolButton;
            } else {
                button.state |= QStyle::State_Raised;
            }
            if (_table->hovered() == spot)
                button.state |= QStyle::State_MouseOver;
            _table->style()->drawComplexControl(QStyle::CC_ToolButton, &button, painter, _table);
        }
    }

private:
    SubRecordTable *_table;
};

} // namespace

SubRecordTable::SubRecordTable(const QString &name, QWidget *parent)
    : QTableView(parent),
      _model(new RowTableModel(&EntitySubRecords::cellText, [](const QString &title) { return FervText::tr(title); },
                               this))
{
    setObjectName(name);
    _model->setToolTips(true);
    setModel(_model);
    setItemDelegate(new ButtonsDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by the tab key, as its buttons were, not by a click; the tab
    // key then leaves it rather than walking its cells.
    setFocusPolicy(Qt::TabFocus);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(true);
    QHeaderView *header = horizontalHeader();
    header->setMinimumSectionSize(_columnMinimum);
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2;"
                                         " font-weight: bold; border: none; padding: 6px; }")
                              .arg(BvLook::css(BvLook::Colour::tableHeader), BvLook::css(BvLook::Colour::tableHeaderText)));
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() < _dataColumns() && index.row() < rows().size())
            Q_EMIT rowTapped(Row(rows()[index.row()]));
    });
    // Titles and the "Sim" and "Não" of the cells follow the language.
    FervText::observe(this, [this] { _model->textsChanged(); });
}

void SubRecordTable::showRows(int table, RowList rows)
{
    const int height = _rowHeight();
    if (verticalHeader()->defaultSectionSize() != height)
        verticalHeader()->setDefaultSectionSize(height);
    if (!_model->show(table, EntitySubRecords::columns(table), std::move(rows), 1))
        return;
    _hovered.reset();
    _pressed.reset();
    const int buttonsColumn = _dataColumns();
    QHeaderView *header = horizontalHeader();
    for (int c = 0; c < buttonsColumn; ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    header->setSectionResizeMode(buttonsColumn, QHeaderView::Fixed);
    const int buttonsWidth = table == EntitySubRecords::files ? _fileButtonsWidth : _buttonsWidth;
    header->resizeSection(buttonsColumn, buttonsWidth);
    setMinimumWidth(qMin(600, _columnMinimum * buttonsColumn + buttonsWidth));
    _fitHeight();
}

int SubRecordTable::tableNumber() const
{
    return _model->table();
}

const RowList &SubRecordTable::rows() const
{
    return _model->rows();
}

QList<Action> SubRecordTable::actions(int table)
{
    if (table == EntitySubRecords::files)
        return {Action::open, Action::remove};
    return {Action::edit};
}

bool SubRecordTable::enabled(const Row &row, Action action)
{
    return action != Action::remove || row.value(u"Sistema") != u"1";
}

QString SubRecordTable::toolTip(Action action)
{
    switch (action) {
    case Action::open:
        return FervText::tr(QStringLiteral("Abrir ficheiro"));
    case Action::remove:
        return FervText::tr(QStringLiteral("Eliminar ficheiro"));
    case Action::edit:
        break;
    }
    return FervText::tr(QStringLiteral("Alterar registo"));
}

QRect SubRecordTable::actionRect(int row, Action action) const
{
    const QList<Action> shown = actions(tableNumber());
    const qsizetype at = shown.indexOf(action);
    if (row < 0 || row >= rows().size() || at < 0)
        return {};
    // The cell as the view hands it to the delegate, which right to left
    // starts after the grid line.
    QRect cell = visualRect(_model->index(row, _dataColumns()));
    if (showGrid() && isRightToLeft())
        cell.translate(1, 0);
    return _buttonRects(cell, int(shown.size()), buttonSize(), layoutDirection()).value(at);
}

QSize SubRecordTable::buttonSize() const
{
    QStyleOptionToolButton option;
    option.initFrom(this);
    option.iconSize = QSize(_iconSide, _iconSide);
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    option.subControls = QStyle::SC_ToolButton;
    option.state |= QStyle::State_AutoRaise | QStyle::State_Raised;
    option.rect.setSize(option.iconSize);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, option.iconSize, this);
}

int SubRecordTable::_dataColumns() const
{
    return int(_model->columns().size());
}

int SubRecordTable::_rowHeight() const
{
    // Every line is as tall as one line of text or a button, whichever is
    // taller, as sizing each line to its contents would make it; one height
    // for all keeps a long list as cheap as a short one.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Ág");
    const int text = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    const int tallest = qMax(qMax(text, buttonSize().height()), verticalHeader()->minimumSectionSize());
    return tallest + (showGrid() ? 1 : 0);
}

void SubRecordTable::_fitHeight()
{
    // The table shows every line; the page around it scrolls.
    const int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth()
        + _model->rowCount() * verticalHeader()->defaultSectionSize() + horizontalScrollBar()->sizeHint().height();
    setFixedHeight(height);
}

std::optional<SubRecordTable::Spot> SubRecordTable::_spotAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || index.column() != _dataColumns())
        return std::nullopt;
    for (const Action action : actions(tableNumber())) {
        if (actionRect(index.row(), action).contains(point))
            return Spot{index.row(), action};
    }
    return std::nullopt;
}

void SubRecordTable::_updateSpot(const std::optional<Spot> &spot)
{
    if (spot)
        viewport()->update(actionRect(spot->row, spot->action));
}

void SubRecordTable::_setHovered(std::optional<Spot> spot)
{
    if (spot && !enabled(rows()[spot->row], spot->action))
        spot.reset();
    if (spot == _hovered)
        return;
    _updateSpot(_hovered);
    _hovered = spot;
    _updateSpot(_hovered);
}

void SubRecordTable::_trigger(int row, Action action)
{
    if (row < 0 || row >= rows().size() || !enabled(rows()[row], action))
        return;
    // A copy: the receiver may replace the rows.
    Q_EMIT actionTriggered(Row(rows()[row]), action);
}

void SubRecordTable::mousePressEvent(QMouseEvent *event)
{
    const std::optional<Spot> spot = _spotAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && spot && enabled(rows()[spot->row], spot->action)) {
        // The press belongs to the button, as it did to a tool button.
        _updateSpot(_pressed);
        _pressed = spot;
        _updateSpot(_pressed);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void SubRecordTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A button takes the second press of a double click as one more press.
    const std::optional<Spot> spot = _spotAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && spot && enabled(rows()[spot->row], spot->action)) {
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void SubRecordTable::mouseReleaseEvent(QMouseEvent *event)
{
    if (_pressed && event->button() == Qt::LeftButton) {
        const Spot pressed = *_pressed;
        _pressed.reset();
        _updateSpot(pressed);
        event->accept();
        // Clicked only when let go over the same button.
        if (_spotAt(event->position().toPoint()) == pressed)
            _trigger(pressed.row, pressed.action);
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void SubRecordTable::mouseMoveEvent(QMouseEvent *event)
{
    _setHovered(_spotAt(event->position().toPoint()));
    QTableView::mouseMoveEvent(event);
}

void SubRecordTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    if (current.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // On a text cell as a tap; on the buttons as the first of them.
        if (current.column() < _dataColumns()) {
            if (current.row() < rows().size())
                Q_EMIT rowTapped(Row(rows()[current.row()]));
        } else {
            _trigger(current.row(), actions(tableNumber()).constFirst());
        }
        event->accept();
        return;
    }
    if (current.isValid() && key == Qt::Key_Delete && actions(tableNumber()).contains(Action::remove)) {
        _trigger(current.row(), Action::remove);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool SubRecordTable::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        _setHovered(std::nullopt);
        break;
    case QEvent::ToolTip: {
        // A disabled button still names itself.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && index.column() == _dataColumns()) {
            for (const Action action : actions(tableNumber())) {
                const QRect rect = actionRect(index.row(), action);
                if (rect.contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), toolTip(action), viewport(), rect);
                    return true;
                }
            }
            QToolTip::hideText();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}
