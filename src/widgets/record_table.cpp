#include "widgets/record_table.h"

#include "widgets/row_table_model.h"

#include <QHeaderView>

namespace {

// The first lines whose contents set every line's height.
constexpr int _measuredLines = 50;
// The lines whose texts a column's width is fitted to, those in view
// first: a long list is not measured line by line.
constexpr int _fittedLines = 250;

// The buttons side by side from the cell's leading edge, each centred on
// the line, 4 from the cell's ends and 2 above and below.
CellButtonsDelegate::Layout _layout()
{
    return {.look = CellButtonsDelegate::Look::tinted, .iconSize = QSize(22, 22), .spacing = 6, .margin = 4,
            .verticalMargin = 2};
}

} // namespace

RecordTable::RecordTable(QWidget *parent)
    : ActionGridView(parent), _model(new RowTableModel({}, {}, this)), _buttons(new CellButtonsDelegate(_layout(), this))
{
    setModel(_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab walks the cells; the arrows walk a cell's buttons.
    setTabWalksActions(false);
    setArrowsWalkButtons(true);
    verticalHeader()->hide();
    horizontalHeader()->setResizeContentsPrecision(_fittedLines);
    connect(_model, &QAbstractItemModel::modelReset, this, &RecordTable::_placeButtons);
    connect(_buttons, &CellButtonsDelegate::pressed, this, [this](const QModelIndex &index, int button) {
        const CellButtons shown = buttons(index.row());
        if (button >= 0 && button < shown.size())
            Q_EMIT buttonPressed(index.row(), shown[button].name);
    });
    // A disabled button is part of its cell, as a disabled widget passes
    // its taps on.
    connect(this, &ActionGridView::cellTapped, this, [this](const QModelIndex &index) {
        if (index.isValid() && !rows().isEmpty())
            Q_EMIT rowTapped(index.row());
    });
}

RecordTable::~RecordTable() = default;

void RecordTable::_placeButtons()
{
    const int column = _model->buttonColumn();
    if (column == _buttonsAt)
        return;
    if (_buttonsAt >= 0)
        setItemDelegateForColumn(_buttonsAt, nullptr);
    if (column >= 0)
        setItemDelegateForColumn(column, _buttons);
    _buttonsAt = column;
}

void RecordTable::setHeadings(const QStringList &headings)
{
    QList<BvColumn> columns;
    columns.reserve(headings.size());
    for (const QString &heading : headings)
        columns.append(BvColumn{heading, {}});
    _model->setColumns(std::move(columns));
}

void RecordTable::setCellText(CellText cellText)
{
    _model->setCellText(std::move(cellText));
}

void RecordTable::setButtons(Buttons buttons)
{
    _model->setButtons(std::move(buttons));
}

void RecordTable::setEmptyText(const QString &text)
{
    _model->setEmptyText(text);
}

void RecordTable::setTextToolTips(bool on)
{
    _model->setToolTips(on);
}

void RecordTable::setRows(RowList rows)
{
    _model->setRows(std::move(rows));
}

const RowList &RecordTable::rows() const
{
    return _model->rows();
}

bool RecordTable::shows(const RowList &rows) const
{
    return rows.size() == _model->rows().size() && rows.constData() == _model->rows().constData();
}

void RecordTable::fitLines()
{
    int height = verticalHeader()->minimumSectionSize();
    const int lines = qMin(_model->rowCount(), _measuredLines);
    for (int line = 0; line < lines; ++line)
        height = qMax(height, sizeHintForRow(line));
    verticalHeader()->setDefaultSectionSize(height);
}

void RecordTable::refreshButtons()
{
    _model->buttonsChanged();
}

QString RecordTable::text(int line, int column) const
{
    return _model->text(line, column);
}

CellButtons RecordTable::buttons(int line) const
{
    return _model->buttons(line);
}

int RecordTable::buttonColumn() const
{
    return _model->buttonColumn();
}

QRect RecordTable::buttonRect(int line, const QString &name) const
{
    const CellButtons shown = buttons(line);
    for (int at = 0; at < shown.size(); ++at) {
        if (shown[at].name == name) {
            const QModelIndex cell = _model->index(line, buttonColumn());
            return _buttons->buttonRect(CellButtonsDelegate::paintedCell(this, cell), cell, at);
        }
    }
    return {};
}
