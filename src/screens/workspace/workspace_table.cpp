/*
 * Shows rows as a table that leaves vertical scrolling to the page: a header built from widgets
 * stands above a `QTableView` as high as all its lines, both in one area that scrolls sideways.
 * Setters store the new state, then rebuild the header, reset the model or refresh just the part
 * concerned. The model works out texts on request and the delegate paints them. Clicks and keys
 * meet in `_tapped`, which runs the line's action or emits `rowActivated`.
 */
#include "screens/workspace/workspace_table.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/column_fit.h"
#include "widgets/elided_label.h"
#include "widgets/shipped_icon.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The least width of the columns and the button together; in a narrower widget the table scrolls
// sideways.
constexpr int _minimumTableWidth = 1040;
constexpr int _cellPadding = 10;
constexpr int _actionWidth = 90;
// Given to the view as its line height and used again in `_fitSize` for the total, so both must
// come from this one number.
constexpr int _rowHeight = 40;
constexpr int _headerHeight = 42;
// A sortable heading's mark and the space beside it.
constexpr int _sortMarkWidth = 22;
// The texts of the first rows decide the widths: a page or two of them,
// without working out the cells of a long list.
constexpr int _measuredRows = 100;

namespace Colour = BvLook::Colour;

// The model tells the delegate through these two roles what a cell is and whether its button can
// be used. They start above `Qt::UserRole`, clear of Qt's own roles.
enum Role { _kindRole = Qt::UserRole + 1, _enabledRole };
enum CellKind { _dataCell, _actionCell, _fillerCell };

Qt::Alignment _alignment(const WorkspaceColumn &column)
{
    return (column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Paints every cell itself: the line's shade across the whole line, the text
// on one line with its padding, and the line's button as a text button
// (the seed's words, the text button's disabled teal while it cannot be used).
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class is not called, so nothing but what is drawn here appears: no selection, hover
    // or style background.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints many cells with one painter, so the pen and font set here are put back
        // at the end.
        painter->save();
        painter->fillRect(option.rect, index.row() % 2 == 0 ? Colour::rowShade : Colour::base);
        const int kind = index.data(_kindRole).toInt();
        if (kind != _fillerCell) {
            QRect area = option.rect.adjusted(_cellPadding, 0, -_cellPadding, 0);
            Qt::Alignment alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            QFont font = option.font;
            if (kind == _actionCell) {
                // The button's text has 4 pixels on each side instead of 10, which leaves 82 of
                // the 90 for its words.
                area = option.rect.adjusted(4, 0, -4, 0);
                alignment = Qt::AlignCenter;
                font.setBold(true);
                painter->setPen(index.data(_enabledRole).toBool() ? BvLook::seed : Colour::seedDisabled);
            } else {
                painter->setPen(option.palette.color(QPalette::Text));
            }
            painter->setFont(font);
            // Measured with the font as set above, since bold words are wider than the plain ones
            // `option.font` would measure.
            const QString text = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, area.width());
            // `visualAlignment` swaps left and right in a right-to-left layout.
            painter->drawText(area, int(QStyle::visualAlignment(option.direction, alignment)) | Qt::TextSingleLine,
                              text);
        }
        // A click gives focus too; the dotted frame is kept for focus that moved by keyboard.
        if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
            painter->setPen(QPen(BvLook::seed, 1, Qt::DotLine));
            // One pixel smaller, because `drawRect` draws its right and bottom lines just outside
            // the rectangle's size.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

} // namespace

// The rows as the view sees them. A cell's text is worked out when the view
// asks for it, so only the lines on screen cost anything: a list of 100,000
// rows is shown, and redrawn, at the price of one screenful.
class WorkspaceTable::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model keeps its own set of everything it shows, so a change in the table's members has
    // no effect on the cells until it is passed on. The reset also makes the view forget its
    // current cell.
    void reset(RowList rows, QList<WorkspaceColumn> columns, CellText cellText, std::optional<QString> actionLabel,
               bool actionEnabled)
    {
        beginResetModel();
        _rows = std::move(rows);
        _columns = std::move(columns);
        _cellText = std::move(cellText);
        _actionLabel = std::move(actionLabel);
        _actionEnabled = actionEnabled;
        endResetModel();
    }

    // The same rows and columns, read again: only what is on screen repaints.
    void textsChanged()
    {
        // Without rows the last index would lie in row -1, so there is nothing to announce.
        if (!_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    }

    void setActionEnabled(bool enabled)
    {
        // Stored even when there is no line to repaint; lines that appear later read it through
        // `_enabledRole`.
        _actionEnabled = enabled;
        if (_actionLabel && !_rows.isEmpty())
            Q_EMIT dataChanged(index(0, actionColumn()), index(rowCount() - 1, actionColumn()), {_enabledRole});
    }

    // The button's column comes right after the data: with 5 columns it is number 5 and the filler
    // 6. Without a button this is -1, which no valid cell has, and the filler is 5.
    int actionColumn() const { return _actionLabel ? int(_columns.size()) : -1; }
    QString text(int row, int column) const
    {
        if (row < 0 || row >= _rows.size())
            return {};
        // Tested before the upper bound below, because the button's number equals
        // `_columns.size()` and would be taken for out of range.
        if (column == actionColumn())
            return *_actionLabel;
        if (column < 0 || column >= _columns.size())
            return {};
        const Row &line = _rows[row];
        const WorkspaceColumn &shown = _columns[column];
        // The caller's function decides the text if there is one; otherwise the row is asked for a
        // value under the column's keys.
        return _cellText ? _cellText(line, shown) : line.firstPresent(shown.keys);
    }

    // A flat table: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // A last empty column takes up whatever width is left.
        return parent.isValid() ? 0 : int(_columns.size()) + (_actionLabel ? 1 : 0) + 1;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int column = index.column();
        // What is neither data nor button is the filler, so a table without a button needs no case
        // of its own.
        const int kind = column < _columns.size() ? _dataCell : column == actionColumn() ? _actionCell : _fillerCell;
        switch (role) {
        case Qt::DisplayRole:
            return kind == _fillerCell ? QString() : text(index.row(), column);
        case Qt::TextAlignmentRole:
            return kind == _dataCell ? int(_alignment(_columns[column])) : int(Qt::AlignCenter);
        case _kindRole:
            return kind;
        case _enabledRole:
            return kind == _actionCell && _actionEnabled;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Not selectable, but enabled even for a button that cannot be used: that state travels in
        // `_enabledRole`, and `_tapped` checks it again.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    RowList _rows;
    QList<WorkspaceColumn> _columns;
    CellText _cellText;
    std::optional<QString> _actionLabel;
    bool _actionEnabled = true;
};

WorkspaceTable::WorkspaceTable(QList<WorkspaceColumn> columns, CellText cellText, QWidget *parent)
    : QWidget(parent), _columns(std::move(columns)), _cellText(std::move(cellText)), _model(new Model(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    _count = new QLabel;
    _count->setObjectName(QStringLiteral("resultCount"));
    _count->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(Colour::mutedText)));
    layout->addWidget(_count);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("tableScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the area's width down to the minimum that `_fitSize` sets; below
    // that the sideways bar appears.
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // As high as its lines (`_fitSize`): room to spare on the page stays
    // below the list, never between the count and the lines.
    _scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _inner = new QWidget;
    _innerLayout = new QVBoxLayout(_inner);
    _innerLayout->setContentsMargins(0, 0, 0, 0);
    _innerLayout->setSpacing(0);

    _view = new QTableView;
    _view->setObjectName(QStringLiteral("rows"));
    _view->setModel(_model);
    // The view does not take ownership of a delegate, so it is made its child to be deleted with
    // it.
    _view->setItemDelegate(new CellDelegate(_view));
    _view->horizontalHeader()->hide();
    // No least width from the style: the view's columns must take exactly the widths of the
    // heading cells above them. The stretched last section is the model's filler.
    _view->horizontalHeader()->setMinimumSectionSize(0);
    _view->horizontalHeader()->setStretchLastSection(true);
    _view->verticalHeader()->hide();
    _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->verticalHeader()->setMinimumSectionSize(0);
    _view->verticalHeader()->setDefaultSectionSize(_rowHeight);
    _view->setShowGrid(false);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setWordWrap(false);
    _view->setAutoScroll(false);
    // The view's own bars stay off, so that the outer area moves heading and lines sideways
    // together.
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _view->viewport()->setCursor(Qt::PointingHandCursor);
    // Keys reach the view, not its viewport, so the filter sits on the view.
    _view->installEventFilter(this);
    connect(_view, &QTableView::clicked, this,
            [this](const QModelIndex &index) { _tapped(index.row(), index.column()); });

    _innerLayout->addWidget(_view);
    _scroll->setWidget(_inner);
    layout->addWidget(_scroll);

    _loadMore = bvButton(
        QStringLiteral("Carregar mais"), [this] { Q_EMIT loadMore(); }, true);
    _loadMore->setObjectName(QStringLiteral("loadMore"));
    auto *more = new QHBoxLayout;
    more->addStretch();
    more->addWidget(_loadMore);
    more->addStretch();
    layout->addLayout(more);

    // Comes after the widgets are made: through `_retranslate` and `_fitSize` it already uses the
    // count, the view, the model and the scroll area.
    _buildHeader();
    _resetModel();
    _updateCount();
    _updateLoadMore();
    FervText::observe(this, [this] { _retranslate(); });
}

WorkspaceTable::~WorkspaceTable() = default;

void WorkspaceTable::setColumns(QList<WorkspaceColumn> columns)
{
    _columns = std::move(columns);
    // Here the model still has the old columns, so the widths worked out with the header are
    // provisional; `_resetModel` measures again with the new ones.
    _buildHeader();
    _resetModel();
}

void WorkspaceTable::setCellText(CellText cellText)
{
    _cellText = std::move(cellText);
    _resetModel();
}

void WorkspaceTable::setRows(RowList rows, int total, bool paged)
{
    _paged = paged;
    // The shell hands the same rows again on every change of its state (a
    // keystroke in the search field among them): only new rows rebuild the
    // lines. Lists that share their data hold the same rows.
    const bool same = rows.size() == _rows.size() && (rows.isEmpty() || rows.constData() == _rows.constData());
    // Only after the comparison, which needs the old list. The test looks at size and address, so
    // equal rows in a separate list count as new.
    _rows = std::move(rows);
    _total = total;
    if (!same)
        _resetModel();
    // Outside the test, because the total or the paging can change while the rows stay.
    _updateCount();
    _updateLoadMore();
}

void WorkspaceTable::setLoading(bool loading)
{
    _loading = loading;
    _updateLoadMore();
}

void WorkspaceTable::setRowAction(std::optional<RowAction> action)
{
    const bool hadAction = _action.has_value();
    _action = std::move(action);
    // The header holds only an empty space for the button, so it is rebuilt when a button comes or
    // goes, not for a new label.
    if (hadAction != _action.has_value())
        _buildHeader();
    _resetModel();
}

void WorkspaceTable::setRowActionEnabled(bool enabled)
{
    // Without an action the call is dropped, not remembered: the next `setRowAction` brings its
    // own `enabled`.
    if (!_action || _action->enabled == enabled)
        return;
    _action->enabled = enabled;
    // Repaints the button column alone; label and widths are the same, so no reset is needed.
    _model->setActionEnabled(enabled);
}

void WorkspaceTable::setSort(std::optional<SortState> sort)
{
    const bool wasSortable = _sort.has_value();
    _sort = std::move(sort);
    // Headings are buttons with a sort and plain labels without, so gaining or losing one means
    // new cells. Another column or direction changes only the marks.
    if (wasSortable != _sort.has_value())
        _buildHeader();
    else
        _updateSortMarks();
}

void WorkspaceTable::setRowsClickable(bool clickable)
{
    // The line's button works either way, since `_tapped` deals with it before it looks at this
    // flag.
    _clickable = clickable;
    _view->viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void WorkspaceTable::refreshCells()
{
    // Widths are not measured again, so a text that has grown may be cut until the next reset or
    // language change.
    _model->textsChanged();
}

void WorkspaceTable::_resetModel()
{
    // An empty label tells the model that there is no button column.
    _model->reset(_rows, _columns, _cellText, _action ? std::optional<QString>(_action->label) : std::nullopt,
                  _action && _action->enabled);
    // The order matters: measuring reads the texts from the model just reset, the widths come from
    // `_needed`, and the size is the sum of `_widths`.
    _measure();
    _applyColumnWidths();
    _fitSize();
}

QString WorkspaceTable::shownText(int row, int column) const
{
    return _model->text(row, column);
}

void WorkspaceTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The texts are the same, so they are shared out anew without being measured again.
    _applyColumnWidths();
    _fitSize();
}

void WorkspaceTable::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Until now `isVisible()` was false and the columns had their full widths; this is the first
    // sharing of the real room.
    _applyColumnWidths();
    _fitSize();
}

bool WorkspaceTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // These keys act on the current cell as a click does, and returning true keeps them from
        // the view. Other keys, such as the arrows, still reach it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            const QModelIndex current = _view->currentIndex();
            if (current.isValid()) {
                _tapped(current.row(), current.column());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceTable::_buildHeader()
{
    // The header may be rebuilt from one of its own buttons' signals.
    if (_header) {
        // Hidden at once so that it gives up its place in the layout, while its deletion waits for
        // the event loop.
        _header->hide();
        _header->deleteLater();
    }
    // The old cells are children of the old header, so these pointers would soon lead nowhere.
    _headerCells.clear();

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("tableHeader"));
    header->setFixedHeight(_headerHeight);
    header->setStyleSheet(
        QStringLiteral("#tableHeader { background: %1; border-top-left-radius: %6px; border-top-right-radius: %6px; }"
                       "#tableHeader QLabel { color: %2; }"
                       "#tableHeader QPushButton { border: none; background: transparent; color: %2; font-weight: bold;"
                       " padding: 0 10px; }"
                       "#tableHeader QPushButton:hover { background: %3; }"
                       "#tableHeader QPushButton:checked { background: %4; color: %5; }")
            .arg(BvLook::css(Colour::tableHeader), BvLook::css(Colour::tableHeaderText),
                 BvLook::css(Colour::tableHeaderHover), BvLook::css(Colour::tableHeaderChecked),
                 BvLook::css(Colour::tableHeaderCheckedText), QString::number(BvLook::Radius::button)));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const WorkspaceColumn &column : _columns) {
        QWidget *cell;
        if (_sort) {
            auto *button = new QPushButton;
            // Named after the first key, so the catalogue's first column gives
            // "catalog-sort-Referencia". `value(0)` yields an empty string for a column without
            // keys.
            button->setObjectName(QStringLiteral("catalog-sort-") + column.keys.value(0));
            button->setCheckable(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setIconSize(QSize(14, 14));
            button->setFixedHeight(_headerHeight);
            button->setStyleSheet(QStringLiteral("text-align: %1;")
                                      .arg(column.numeric ? QStringLiteral("right") : QStringLiteral("left")));
            // A copy, because the handler outlives this loop and `setColumns` may replace the list
            // that `column` refers to.
            const QString title = column.title;
            // The click has already toggled the checkable button, so the marks are first set back
            // from `_sort`. The signal goes last, as its receiver may call `setSort` and change
            // the header.
            connect(button, &QPushButton::clicked, this, [this, title] {
                // The caller decides the order; until it says so the marks stay.
                _updateSortMarks();
                Q_EMIT sortRequested(title);
            });
            cell = button;
        } else {
            // One line, cut with an ellipsis when the column is short of room.
            cell = new QWidget;
            auto *line = new QHBoxLayout(cell);
            line->setContentsMargins(_cellPadding, 0, _cellPadding, 0);
            auto *label = new ElidedLabel;
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            // The stretch goes before the label to push it right, or after it to keep it left,
            // like the cells below.
            if (column.numeric)
                line->addStretch(1);
            line->addWidget(label, 0, Qt::AlignVCenter);
            if (!column.numeric)
                line->addStretch(1);
        }
        _headerCells << cell;
        row->addWidget(cell);
    }
    // Keeps the headings in line with the cells: a blank over the button column, then a stretch
    // over the filler.
    if (_action)
        row->addSpacing(_actionWidth);
    row->addStretch();

    _header = header;
    // Position 0, because on a rebuild the view is already in the layout and the header must stand
    // above it.
    _innerLayout->insertWidget(0, header);
    // Must precede the width step: it sets the accessible names from which that step cuts the sort
    // headings.
    _retranslate();
    _updateSortMarks();
    _applyColumnWidths();
    _fitSize();
}

void WorkspaceTable::_updateSortMarks()
{
    if (!_sort)
        return;
    for (qsizetype i = 0; i < _headerCells.size() && i < _columns.size(); ++i) {
        auto *button = qobject_cast<QPushButton *>(_headerCells[i]);
        if (!button)
            continue;
        // Compared by the untranslated title, the column's identity. Sorted by "Data" ascending,
        // that button is checked with an upward arrow and the rest show the neutral mark; a title
        // that matches no column leaves all of them neutral.
        const bool sorted = _sort->column == _columns[i].title;
        button->setChecked(sorted);
        const QString icon = !sorted ? QStringLiteral("sort")
            : _sort->ascending       ? QStringLiteral("arrow-up")
                                     : QStringLiteral("arrow-down");
        button->setIcon(ShippedIcon::icon(icon));
    }
}

void WorkspaceTable::_retranslate()
{
    for (qsizetype i = 0; i < _headerCells.size() && i < _columns.size(); ++i) {
        const QString title = FervText::tr(_columns[i].title);
        if (auto *button = qobject_cast<QPushButton *>(_headerCells[i])) {
            button->setText(title);
            // Keeps the whole title when `_applyColumnWidths` shortens the visible text, so a
            // later widening can restore it.
            button->setAccessibleName(title);
        } else if (auto *label = _headerCells[i]->findChild<ElidedLabel *>()) {
            label->setText(title);
        }
    }
    _updateCount();
    // A translated heading has another length, so the old widths no longer fit it.
    _measure();
    _applyColumnWidths();
    // Cell texts may be translated or formatted in the interface language.
    refreshCells();
}

void WorkspaceTable::_updateCount()
{
    _count->setText(FervText::format(QStringLiteral("{p0} de {p1} resultados"),
                                     {QString::number(_rows.size()), QString::number(_total)}));
}

void WorkspaceTable::_updateLoadMore()
{
    // With paging, 50 rows of 120 show the button and 120 of 120 hide it. While loading it stays
    // in place but disabled, so a second click cannot ask again.
    _loadMore->setVisible(_paged && _rows.size() < _total);
    _loadMore->setEnabled(!_loading);
}

// The width each column's texts take: its heading and the cells of the
// first rows.
void WorkspaceTable::_measure()
{
    _needed.clear();
    // Headings are drawn bold, both as labels and as buttons, so they are measured bold.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics heading(bold);
    const QFontMetrics cells(_view->font());
    // Of 5,000 rows only the first 100 are read. A longer text further down does not widen its
    // column and is cut with an ellipsis.
    const int rows = int(qMin<qsizetype>(_rows.size(), _measuredRows));
    for (qsizetype c = 0; c < _columns.size(); ++c) {
        // The sort mark's 22 pixels belong to the heading alone; a cell wider than heading and
        // mark together decides the width by itself.
        int needed = ColumnFit::textWidth(heading, FervText::tr(_columns[c].title), _cellPadding)
            + (_sort ? _sortMarkWidth : 0);
        for (int r = 0; r < rows; ++r)
            needed = qMax(needed, ColumnFit::textWidth(cells, _model->text(r, int(c)), _cellPadding));
        _needed << needed;
    }
}

void WorkspaceTable::_applyColumnWidths()
{
    // Until it is shown the table has no room of its own: every column its
    // full width. The columns share the room the line's button leaves, the
    // table never under its least width.
    const int action = _action ? _actionWidth : 0;
    const int room = isVisible() ? width() - action : QWIDGETSIZE_MAX / 2;
    QList<ColumnFit::Column> columns;
    for (qsizetype c = 0; c < _columns.size(); ++c)
        columns << ColumnFit::Column{_columns[c].pixelWidth(), _needed.value(c)};
    // The button's 90 pixels are taken off both limits: a widget 1200 wide leaves the columns
    // 1110, and their least total is 1040 - 90 = 950.
    _widths = ColumnFit::widths(columns, room, _minimumTableWidth - action);
    for (qsizetype i = 0; i < _widths.size(); ++i) {
        _view->setColumnWidth(int(i), _widths[i]);
        if (i >= _headerCells.size())
            continue;
        _headerCells[i]->setFixedWidth(_widths[i]);
        // A sort button's heading is cut as the labels are; its whole text
        // stays its name.
        if (auto *button = qobject_cast<QPushButton *>(_headerCells[i])) {
            // A column of 126 leaves its heading 126 - 20 - 22 = 84 pixels. The cut starts from
            // the accessible name, not from a text that may already be shortened.
            const int room = _widths[i] - 2 * _cellPadding - _sortMarkWidth;
            button->setText(button->fontMetrics().elidedText(button->accessibleName(), Qt::ElideRight, room));
        }
    }
    // Fixed, outside the sharing; the filler after it takes what is left.
    if (_action)
        _view->setColumnWidth(int(_columns.size()), _actionWidth);
}

void WorkspaceTable::_fitSize()
{
    int contentWidth = _action ? _actionWidth : 0;
    for (const int width : std::as_const(_widths))
        contentWidth += width;
    // Columns of 700 and a button make 790, so the minimum stays 1040; columns of 1300 make 1390,
    // and a narrower area scrolls.
    const int minimumWidth = qMax(_minimumTableWidth, contentWidth);
    _inner->setMinimumWidth(minimumWidth);
    const int rowsHeight = int(_rows.size()) * _rowHeight;
    _view->setFixedHeight(rowsHeight);
    // The list does not scroll up and down by itself: the page around it does.
    const int barHeight = _scroll->width() < minimumWidth ? _scroll->horizontalScrollBar()->sizeHint().height() : 0;
    // For 25 lines this is 42 + 1000 = 1042. The bar's height is added when the bar is needed, as
    // it would otherwise cover part of the last line.
    _scroll->setFixedHeight(_headerHeight + rowsHeight + barHeight);
}

void WorkspaceTable::_tapped(int row, int column)
{
    if (row < 0 || row >= _rows.size())
        return;
    // Copies: the receiver may replace the rows.
    const Row tapped = _rows[row];
    // Returns even when the button is disabled or has nothing to run, so a click on it never opens
    // the line.
    if (column == _model->actionColumn()) {
        if (_action && _action->enabled && _action->run) {
            // A copy again: the action may call `setRowAction`, which would destroy the function
            // while it runs.
            const auto run = _action->run;
            run(tapped);
        }
        return;
    }
    // Any other cell counts as the line itself, the empty filler included.
    if (_clickable)
        Q_EMIT rowActivated(tapped);
}
