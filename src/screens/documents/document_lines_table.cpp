/*
 * Turns a document's rows into a table of nine text columns and one of buttons, and turns presses
 * and keys back into edit and remove requests. The model keeps the rows, the type names and a list
 * of ready texts with one slot to a row, which setLines and setHeaders empty. Painting pulls: the
 * view asks data(), which reads the row's slot and fills it if empty. Input runs the other way:
 * the button delegate and keyPressEvent both end in _act, which checks the row and the busy state
 * before it emits a signal with the line.
 */
#include "screens/documents/document_lines_table.h"

#include "services/documents/document_rules.h"
#include "texts/ferv_text.h"
#include "widgets/cell_buttons_delegate.h"
#include "widgets/shipped_icon.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <array>
#include <cmath>

namespace {

// Read once: each new icon parses its SVG again and draws its pixmaps anew.
const QIcon &_editIcon()
{
    static const QIcon icon = ShippedIcon::icon(QStringLiteral("pencil"));
    return icon;
}

const QIcon &_removeIcon()
{
    static const QIcon icon = ShippedIcon::icon(QStringLiteral("trash"));
    return icon;
}

// Quantity times price, with no discount or tax taken in: 2.5 at 4 gives 10. A dash stands for a
// product that cannot be worked out.
QString _product(const Row &line)
{
    const auto quantity = DocumentRules::displayNumber(line.value(u"Quantidade", ""));
    const auto price = DocumentRules::displayNumber(line.value(u"Preco", ""));
    // Two finite numbers can still overflow when multiplied, as 1e200 times 1e200 does, so the
    // product is tested and not just its factors.
    if (!quantity || !price || !std::isfinite(*quantity * *price))
        return QStringLiteral("—");
    // The 'f' format keeps large products out of exponent notation: the default format would turn
    // 1000000 into "1e+06".
    return DocumentRules::displayPositive(QString::number(*quantity * *price, 'f', 10));
}

// Draws a cell's text on one line, cut short with an ellipsis when it does
// not fit, without the style's general item layout (wrapping, icons, check
// marks) that a text cell never needs: a document read back repaints a
// screenful of cells at once.
class TextCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // The same side margin Qt's common style gives item text, so these cells line up with
        // cells drawn the usual way.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const QVariant aligned = index.data(Qt::TextAlignmentRole);
        // The model sends no alignment for its text columns, so an invalid value means left and
        // centred vertically.
        const auto alignment =
            aligned.isValid() ? Qt::Alignment(aligned.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        const QString text =
            option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width());
        painter->save();
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        painter->setPen(option.palette.color(group, QPalette::Text));
        painter->setFont(option.font);
        // visualAlignment swaps left and right in a right-to-left layout. TextSingleLine makes a
        // line break in a description count as a space.
        painter->drawText(area, int(QStyle::visualAlignment(option.direction, alignment)) | Qt::TextSingleLine, text);
        painter->restore();
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // A focus option shares just the QStyleOption part with an item option, so that base
            // assignment is called by name.
            focus.QStyleOption::operator=(option);
            focus.rect = option.rect;
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
};

// "#", the type, quantity, price, discount, rate, product and the buttons;
// the reference and the description share the rest.
constexpr std::array<std::pair<int, int>, 8> _fixedColumns{
    {{0, 52}, {1, 112}, {4, 76}, {5, 86}, {6, 70}, {7, 70}, {8, 95}, {9, 104}}};
// Summed at compile time from the widths above, 665 in all, so changing a width there also
// corrects what _fitColumns shares out.
constexpr int _fixedWidth = [] {
    int sum = 0;
    for (const auto &column : _fixedColumns)
        sum += column.second;
    return sum;
}();

// Raised tool buttons side by side from the cell's start.
CellButtonsDelegate::Layout _buttonsLayout()
{
    return {.look = CellButtonsDelegate::Look::raisedTool, .iconSize = QSize(16, 16), .spacing = 2, .margin = 2,
            .buttonSize = QSize(30, 26)};
}

} // namespace

// The reset makes the view drop its current cell and selection, so a row number kept from before
// must not be used after it.
void DocumentLinesModel::setLines(RowList lines, QList<LookupEntry> types)
{
    beginResetModel();
    _lines = std::move(lines);
    _types = std::move(types);
    // One empty slot to a row. _cells indexes this list by row unchecked, so its size has to
    // follow _lines.
    _texts = QList<std::optional<QStringList>>(_lines.size());
    endResetModel();
}

// The cell texts go too, because they hold type names that FervText translated when the row was
// first drawn.
void DocumentLinesModel::setHeaders(QStringList headers)
{
    _headers = std::move(headers);
    _texts = QList<std::optional<QStringList>>(_lines.size());
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
    // With no rows the last index would be row -1, which is not a valid end for the changed range.
    if (!_lines.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
}

void DocumentLinesModel::setTips(QString editTip, QString removeTip)
{
    _editTip = std::move(editTip);
    _removeTip = std::move(removeTip);
    if (!_lines.isEmpty())
        Q_EMIT dataChanged(index(0, actions), index(rowCount() - 1, actions));
}

// Repaints the button column alone, since no text depends on the busy state. The view's _act asks
// busy() as well, which covers the keys.
void DocumentLinesModel::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    if (!_lines.isEmpty())
        Q_EMIT dataChanged(index(0, actions), index(rowCount() - 1, actions));
}

int DocumentLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_lines.size());
}

int DocumentLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

// Gives the row's nine texts, making them on the first call and handing back the stored list after
// that. The row must be within _lines; data() checks this before it calls.
const QStringList &DocumentLinesModel::_cells(int row) const
{
    std::optional<QStringList> &texts = _texts[row];
    if (texts)
        return *texts;
    const Row &line = _lines.at(row);
    const QString type = line.firstNonBlank({u"Tipo", u"Tipo_Linha"});
    QString typeText;
    // The first entry whose code matches wins, whatever the case: "ab" finds "AB". A line without
    // a type keeps an empty text, even if some entry has an empty code.
    for (const LookupEntry &entry : _types) {
        if (!type.isEmpty() && entry.code.compare(type, Qt::CaseInsensitive) == 0) {
            typeText = FervText::tr(entry.description);
            break;
        }
    }
    // The order must follow the Column enum from number to product, because data() picks a text by
    // its column number. The actions column has no text here.
    texts = QStringList{line.value(u"Linha", ""),
                        typeText,
                        line.value(u"Referencia", ""),
                        line.value(u"Descricao", ""),
                        DocumentRules::numberCell(line.value(u"Quantidade", ""), 3),
                        DocumentRules::numberCell(line.value(u"Preco", ""), 2),
                        DocumentRules::numberCell(line.firstPresent({u"Desconto", u"Desconto1"}, ""), 2),
                        DocumentRules::numberCell(line.firstPresent({u"Taxa_IVA", u"IVA"}, ""), 2),
                        _product(line)};
    return *texts;
}

QVariant DocumentLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _lines.size())
        return {};
    const int column = index.column();
    if (column == actions) {
        if (role != CellButtonsDelegate::buttonsRole)
            return {};
        // Pencil, then bin, in the order of DocumentLinesView::Button, where edit is 0 and remove
        // is 1; _act compares the pressed button's number with these.
        CellButton pencil{.name = QStringLiteral("edit"), .icon = _editIcon(), .toolTip = _editTip};
        CellButton bin{.name = QStringLiteral("remove"), .icon = _removeIcon(), .toolTip = _removeTip};
        pencil.enabled = bin.enabled = !_busy;
        return QVariant::fromValue(CellButtons{pencil, bin});
    }
    switch (role) {
    case Qt::DisplayRole:
        return _cells(index.row()).value(column);
    case Qt::TextAlignmentRole:
        // Columns 4 to 8, quantity to product, hold numbers and go to the right. A column put in
        // among them is aligned the same way.
        return column >= quantity ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant DocumentLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // value() gives an empty text for a section without a header, so the model can be shown before
    // setHeaders is called.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return _headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

DocumentLinesView::DocumentLinesView(QWidget *parent) : QTableView(parent), _model(new DocumentLinesModel(this))
{
    // The model comes before the widths: without it the header has no sections, and setColumnWidth
    // would have no effect.
    setModel(_model);
    setItemDelegate(new TextCellDelegate(this));
    auto *buttons = new CellButtonsDelegate(_buttonsLayout(), this);
    // A column's own delegate takes precedence over the general one, so the text delegate does not
    // draw this column.
    setItemDelegateForColumn(DocumentLinesModel::actions, buttons);
    connect(buttons, &CellButtonsDelegate::pressed, this,
            [this](const QModelIndex &index, int button) { _act(index.row(), button); });
    for (const auto &[column, width] : _fixedColumns)
        setColumnWidth(column, width);
    _fitColumns();
}

void DocumentLinesView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    _fitColumns();
}

void DocumentLinesView::_fitColumns()
{
    // A viewport 966 wide leaves 301: the reference gets 100 and the description 201. Subtracting
    // the third, instead of working out two thirds, loses no pixel to rounding. At 665 or less
    // both columns shrink to nothing.
    const int rest = std::max(0, viewport()->width() - _fixedWidth);
    setColumnWidth(DocumentLinesModel::reference, rest / 3);
    setColumnWidth(DocumentLinesModel::description, rest - rest / 3);
}

void DocumentLinesView::_act(int row, int button)
{
    // The keys come here without passing a button, so a disabled button alone would not stop them
    // while the document is busy.
    if (row < 0 || row >= _model->rowCount() || _model->busy())
        return;
    // A copy: the signal's receiver may replace the model's lines.
    const Row line = _model->line(row);
    if (button == edit)
        Q_EMIT editRequested(line);
    else
        Q_EMIT removeRequested(line);
}

void DocumentLinesView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // The return after _act keeps the key from QTableView, which has its own use for some of them,
    // such as selecting with Space. With a modifier held, the key goes to the base class.
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            _act(current.row(), edit);
            return;
        case Qt::Key_Delete:
            _act(current.row(), remove);
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}
