#include "widgets/record_table.h"

#include "widgets/bv_look.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Around the buttons of a cell, and between two of them.
constexpr int _sideMargin = 4;
constexpr int _topMargin = 2;
constexpr int _spacing = 6;
// The first lines whose contents set every line's height.
constexpr int _measuredLines = 50;
// The lines whose texts a column's width is fitted to, those in view
// first: a long list is not measured line by line.
constexpr int _fittedLines = 250;

QFont _filledFont(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize _buttonSize(const RecordTableButton &button, const QFont &font)
{
    switch (button.look) {
    case RecordTableButton::Look::filled:
        return {QFontMetrics(_filledFont(font)).horizontalAdvance(button.text) + 36, BvLook::Space::buttonHeight};
    case RecordTableButton::Look::toggle: {
        const QFontMetrics metrics(font);
        return {metrics.horizontalAdvance(button.text) + 16, metrics.height() + 10};
    }
    case RecordTableButton::Look::icon:
        break;
    }
    return {button.iconSize + 8, button.iconSize + 8};
}

// The buttons side by side from the cell's leading edge, each centred on
// the line.
QList<QRect> _layout(const QRect &cell, const QList<RecordTableButton> &buttons, const QFont &font,
                     Qt::LayoutDirection direction)
{
    QList<QRect> rects;
    rects.reserve(buttons.size());
    int x = cell.left() + _sideMargin;
    for (const RecordTableButton &button : buttons) {
        const QSize size = _buttonSize(button, font);
        const QRect rect(x, cell.top() + (cell.height() - size.height()) / 2, size.width(), size.height());
        rects.append(QStyle::visualRect(direction, cell, rect));
        x += size.width() + _spacing;
    }
    return rects;
}

} // namespace

class RecordTable::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    RowList rows;
    QStringList headings;
    CellText cellText;
    Buttons buttons;
    QString emptyText;
    bool tips = false;

    int textColumns() const { return int(headings.size()); }
    int buttonColumn() const { return buttons ? textColumns() : -1; }

    QString text(int line, int column) const
    {
        if (rows.isEmpty())
            return line == 0 && column == 0 ? emptyText : QString();
        if (!cellText || line < 0 || line >= rows.size() || column < 0 || column >= textColumns())
            return {};
        return cellText(rows.at(line), column);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return rows.isEmpty() ? (emptyText.isEmpty() ? 0 : 1) : int(rows.size());
    }

    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : textColumns() + (buttons ? 1 : 0);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return text(index.row(), index.column());
        if (role == Qt::ToolTipRole && tips && !rows.isEmpty()) {
            const QString shown = text(index.row(), index.column());
            return shown.isEmpty() ? QVariant() : QVariant(BvLook::plainToolTip(shown));
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section < textColumns() ? headings.value(section) : QString();
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // Columns come or go: the views learn it from one reset.
    void resetWith(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
};

class RecordTable::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(RecordTable *table) : QStyledItemDelegate(table), _table(table) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != _table->buttonColumn()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
        if (_table->rows().isEmpty())
            return;
        const QList<RecordTableButton> buttons = _table->buttons(index.row());
        const QList<QRect> rects = _layout(option.rect, buttons, option.font, option.direction);
        const bool keyed = _table->hasFocus() && _table->currentIndex() == index;
        for (int i = 0; i < buttons.size(); ++i) {
            const bool hovered = _table->_hovered && *_table->_hovered == At{index.row(), i};
            _draw(painter, rects.at(i), buttons.at(i), option.font, hovered, keyed && _table->_keyButton == i);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != _table->buttonColumn())
            return QStyledItemDelegate::sizeHint(option, index);
        if (_table->rows().isEmpty())
            return {};
        int width = 0, height = 0;
        const QList<RecordTableButton> buttons = _table->buttons(index.row());
        for (const RecordTableButton &button : buttons) {
            const QSize size = _buttonSize(button, option.font);
            width += size.width() + (width ? _spacing : 0);
            height = qMax(height, size.height());
        }
        return {width + 2 * _sideMargin, height + 2 * _topMargin};
    }

private:
    const QIcon &_icon(const QString &path) const
    {
        auto found = _icons.find(path);
        if (found == _icons.end())
            found = _icons.insert(path, QIcon(path));
        return *found;
    }

    void _draw(QPainter *painter, const QRect &rect, const RecordTableButton &button, const QFont &font, bool hovered,
               bool keyed) const
    {
        namespace Colour = BvLook::Colour;
        const bool live = button.enabled;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        switch (button.look) {
        case RecordTableButton::Look::icon: {
            if (hovered && live) {
                painter->setBrush(Colour::seedTint);
                painter->drawRoundedRect(rect, 4, 4);
            }
            const QRect square(rect.center() - QPoint(button.iconSize / 2, button.iconSize / 2),
                               QSize(button.iconSize, button.iconSize));
            _icon(button.icon).paint(painter, square, Qt::AlignCenter, live ? QIcon::Normal : QIcon::Disabled);
            break;
        }
        case RecordTableButton::Look::filled:
            painter->setBrush(!live ? Colour::seedDisabled : hovered ? Colour::seedHover : BvLook::seed);
            painter->drawRoundedRect(rect, BvLook::Radius::button, BvLook::Radius::button);
            painter->setPen(Colour::onDark);
            painter->setFont(_filledFont(font));
            painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, button.text);
            break;
        case RecordTableButton::Look::toggle:
            if (button.on) {
                painter->setBrush(Colour::reactionChosen);
            } else {
                painter->setPen(Colour::cardBorder);
                painter->setBrush(hovered && live ? Colour::seedTint : Colour::button);
            }
            painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter->setPen(button.on ? Colour::onDark : live ? Colour::text : Colour::disabledText);
            painter->setFont(font);
            painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, button.text);
            break;
        }
        if (keyed) {
            painter->setPen(QPen(Colour::focusMark, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 4, 4);
        }
        painter->restore();
    }

    RecordTable *_table;
    mutable QHash<QString, QIcon> _icons;
};

RecordTable::RecordTable(QWidget *parent) : QTableView(parent), _model(new Model(this)), _delegate(new Delegate(this))
{
    setModel(_model);
    setItemDelegate(_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    verticalHeader()->hide();
    horizontalHeader()->setResizeContentsPrecision(_fittedLines);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !_model->rows.isEmpty())
            Q_EMIT rowTapped(index.row());
    });
}

RecordTable::~RecordTable() = default;

void RecordTable::setHeadings(const QStringList &headings)
{
    if (headings.size() == _model->headings.size()) {
        _model->headings = headings;
        if (!headings.isEmpty())
            Q_EMIT _model->headerDataChanged(Qt::Horizontal, 0, int(headings.size()) - 1);
        return;
    }
    _model->resetWith([this, &headings] { _model->headings = headings; });
}

void RecordTable::setCellText(CellText cellText)
{
    _model->resetWith([this, &cellText] { _model->cellText = std::move(cellText); });
}

void RecordTable::setButtons(Buttons buttons)
{
    _model->resetWith([this, &buttons] { _model->buttons = std::move(buttons); });
}

void RecordTable::setEmptyText(const QString &text)
{
    _model->resetWith([this, &text] { _model->emptyText = text; });
}

void RecordTable::setTextToolTips(bool on)
{
    _model->tips = on;
}

void RecordTable::setRows(RowList rows)
{
    _pressed.reset();
    _hovered.reset();
    _model->resetWith([this, &rows] { _model->rows = std::move(rows); });
}

const RowList &RecordTable::rows() const
{
    return _model->rows;
}

bool RecordTable::shows(const RowList &rows) const
{
    return rows.size() == _model->rows.size() && rows.constData() == _model->rows.constData();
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
    const int column = buttonColumn();
    const int lines = _model->rowCount();
    if (column >= 0 && lines > 0)
        Q_EMIT _model->dataChanged(_model->index(0, column), _model->index(lines - 1, column));
}

QString RecordTable::text(int line, int column) const
{
    return _model->text(line, column);
}

QList<RecordTableButton> RecordTable::buttons(int line) const
{
    if (!_model->buttons || line < 0 || line >= _model->rows.size())
        return {};
    return _model->buttons(_model->rows.at(line));
}

int RecordTable::buttonColumn() const
{
    return _model->buttonColumn();
}

QRect RecordTable::buttonRect(int line, const QString &name) const
{
    const QList<RecordTableButton> list = buttons(line);
    const QList<QRect> rects = _buttonRects(line, list);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).name == name)
            return rects.at(i);
    }
    return {};
}

QList<QRect> RecordTable::_buttonRects(int line, const QList<RecordTableButton> &buttons) const
{
    if (buttons.isEmpty())
        return {};
    return _layout(visualRect(_model->index(line, buttonColumn())), buttons, font(), layoutDirection());
}

std::optional<RecordTable::At> RecordTable::_buttonAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || index.column() != buttonColumn() || _model->rows.isEmpty())
        return std::nullopt;
    const QList<QRect> rects = _buttonRects(index.row(), buttons(index.row()));
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(position))
            return At{index.row(), i};
    }
    return std::nullopt;
}

void RecordTable::_press(const At &at)
{
    const QList<RecordTableButton> list = buttons(at.line);
    if (at.button < 0 || at.button >= list.size() || !list.at(at.button).enabled)
        return;
    Q_EMIT buttonPressed(at.line, list.at(at.button).name);
}

void RecordTable::_updateLine(int line)
{
    if (line >= 0 && buttonColumn() >= 0)
        update(_model->index(line, buttonColumn()));
}

void RecordTable::mousePressEvent(QMouseEvent *event)
{
    _pressed.reset();
    if (event->button() == Qt::LeftButton) {
        // A disabled button is part of its cell, as a disabled widget
        // passes its taps on.
        const std::optional<At> at = _buttonAt(event->position().toPoint());
        if (at && buttons(at->line).value(at->button).enabled) {
            _pressed = at;
            setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void RecordTable::mouseReleaseEvent(QMouseEvent *event)
{
    if (_pressed) {
        const At pressed = *_pressed;
        _pressed.reset();
        event->accept();
        if (event->button() == Qt::LeftButton && _buttonAt(event->position().toPoint()) == pressed)
            _press(pressed);
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void RecordTable::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<At> at = _buttonAt(event->position().toPoint());
    if (at != _hovered) {
        if (_hovered)
            _updateLine(_hovered->line);
        _hovered = at;
        if (_hovered)
            _updateLine(_hovered->line);
        const bool hand = at && buttons(at->line).value(at->button).look == RecordTableButton::Look::filled
            && buttons(at->line).value(at->button).enabled;
        if (hand)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    }
    if (_pressed) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void RecordTable::leaveEvent(QEvent *event)
{
    if (_hovered) {
        _updateLine(_hovered->line);
        _hovered.reset();
        viewport()->unsetCursor();
    }
    QTableView::leaveEvent(event);
}

void RecordTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() == buttonColumn() && !_model->rows.isEmpty()) {
        const qsizetype count = buttons(current.row()).size();
        const bool mirrored = layoutDirection() == Qt::RightToLeft;
        const int key = event->key();
        const bool next = key == (mirrored ? Qt::Key_Left : Qt::Key_Right);
        const bool previous = key == (mirrored ? Qt::Key_Right : Qt::Key_Left);
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select) {
            if (_keyButton < count) {
                event->accept();
                _press({current.row(), _keyButton});
                return;
            }
        } else if (next && _keyButton + 1 < count) {
            ++_keyButton;
            _updateLine(current.row());
            event->accept();
            return;
        } else if (previous && _keyButton > 0) {
            --_keyButton;
            _updateLine(current.row());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void RecordTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    _keyButton = 0;
    QTableView::currentChanged(current, previous);
}

bool RecordTable::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<At> at = _buttonAt(help->pos())) {
            const QList<RecordTableButton> list = buttons(at->line);
            const QString tip = list.value(at->button).toolTip;
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, viewport(), _buttonRects(at->line, list).value(at->button));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}
