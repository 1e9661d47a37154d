#include "screens/entities/sub_record_table.h"

#include "screens/entities/entity_sub_records.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/cell_buttons_delegate.h"
#include "widgets/row_table_model.h"
#include "widgets/shipped_icon.h"

#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

using Action = SubRecordTable::Action;

constexpr int _columnMinimum = 125;
constexpr int _buttonsWidth = 52;
constexpr int _fileButtonsWidth = 100;
constexpr int _iconSide = 18;

const QIcon &_icon(Action action)
{
    static const QIcon edit = ShippedIcon::icon(QStringLiteral("edit"));
    static const QIcon open = ShippedIcon::icon(QStringLiteral("open"));
    static const QIcon trash = ShippedIcon::icon(QStringLiteral("trash"));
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

// The buttons sit in the cell as a row of flat tool buttons would: a margin
// of 2 at each end, 2 between them, and what is left shared out evenly
// around them.
CellButtonsDelegate::Layout _layout()
{
    return {.look = CellButtonsDelegate::Look::tool, .iconSize = QSize(_iconSide, _iconSide), .spacing = 2,
            .margin = 2, .spread = CellButtonsDelegate::Spread::evenGaps};
}

} // namespace

SubRecordTable::SubRecordTable(const QString &name, QWidget *parent)
    : ActionGridView(parent),
      _model(new RowTableModel(&EntitySubRecords::cellText, [](const QString &title) { return FervText::tr(title); },
                               this)),
      _buttons(new CellButtonsDelegate(_layout(), this))
{
    setObjectName(name);
    _model->setToolTips(true);
    _model->setButtons([this](const Row &row) {
        CellButtons shown;
        for (const Action action : actions(tableNumber())) {
            CellButton button{.name = QString::number(int(action)), .icon = _icon(action), .toolTip = toolTip(action)};
            button.enabled = enabled(row, action);
            shown.append(button);
        }
        return shown;
    });
    setModel(_model);
    connect(_buttons, &CellButtonsDelegate::pressed, this, [this](const QModelIndex &index, int button) {
        const QList<Action> shown = actions(tableNumber());
        if (button >= 0 && button < shown.size())
            _trigger(index.row(), shown[button]);
    });
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by the tab key, as its buttons were, not by a click; the tab
    // key then leaves it rather than walking its cells.
    setFocusPolicy(Qt::TabFocus);
    setTabKeyNavigation(false);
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
    const int before = _dataColumns();
    if (!_model->show(table, EntitySubRecords::columns(table), std::move(rows), 1))
        return;
    const int buttonsColumn = _dataColumns();
    if (before != buttonsColumn)
        setItemDelegateForColumn(before, nullptr);
    setItemDelegateForColumn(buttonsColumn, _buttons);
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
    const qsizetype at = actions(tableNumber()).indexOf(action);
    if (row < 0 || row >= rows().size() || at < 0)
        return {};
    const QModelIndex cell = _model->index(row, _dataColumns());
    return _buttons->buttonRect(CellButtonsDelegate::paintedCell(this, cell), cell, int(at));
}

QSize SubRecordTable::buttonSize() const
{
    return _buttons->buttonSize(CellButton{.icon = _icon(Action::edit)});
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

void SubRecordTable::_trigger(int row, Action action)
{
    if (row < 0 || row >= rows().size() || !enabled(rows()[row], action))
        return;
    // A copy: the receiver may replace the rows.
    Q_EMIT actionTriggered(Row(rows()[row]), action);
}

void SubRecordTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // On a text cell as a tap; on the buttons the grid presses the one in
    // focus, the first that acts as the cell is reached.
    if (current.isValid() && current.column() < _dataColumns()
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        if (current.row() < rows().size())
            Q_EMIT rowTapped(Row(rows()[current.row()]));
        event->accept();
        return;
    }
    if (current.isValid() && key == Qt::Key_Delete && actions(tableNumber()).contains(Action::remove)) {
        _trigger(current.row(), Action::remove);
        event->accept();
        return;
    }
    ActionGridView::keyPressEvent(event);
}
