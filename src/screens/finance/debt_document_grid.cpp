/*
 * Shows the debt documents held by a DebtReceiptController as a table with a tick, dates, amounts
 * and buttons. The model copies what is fixed for a result set (row count, values, subtotals,
 * overdue flags) together with its serial, and asks the controller for ticks, typed amounts and
 * the loading state at each query. Clicks and keystrokes go from the delegates through setData()
 * to the controller, whose signals come back as a model reset or as dataChanged. A row number is
 * good only for the serial it came with, so data(), flags() and setData() first test _holds().
 */
#include "screens/finance/debt_document_grid.h"

#include "screens/finance/debt_receipt_controller.h"
#include "services/finance/debt_selection.h"
#include "support/task_starter.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>

#include <functional>

namespace {

using Model = DebtDocumentModel;

// A minimum: _fillWidth() widens the description beyond it when the viewport has room.
constexpr int _descriptionWidth = 260;
constexpr int _inputWidth = 130;
constexpr int _cellMargin = 2;
constexpr int _markPixels = 10;

const QString _duplicates = QStringLiteral("duplicatas");
const QString _sales = QStringLiteral("vendas");

QStyle *_style(const QStyleOptionViewItem &option)
{
    // An option may come without a widget; the application's style then draws the cell.
    return option.widget ? option.widget->style() : QApplication::style();
}

// The cell's own background, as the view draws an empty cell.
void _background(QPainter *painter, const QStyleOptionViewItem &option)
{
    // Text, features and focus are taken off a copy, so the panel is drawn without them while the
    // remaining state, such as enabled or hovered, still shows in the background.
    QStyleOptionViewItem plain(option);
    plain.text.clear();
    plain.features = QStyleOptionViewItem::None;
    plain.state &= ~QStyle::State_HasFocus;
    _style(option)->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, painter, option.widget);
}

void _focusFrame(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect)
{
    QStyleOptionFocusRect focus;
    // Only the base part is assigned: state, palette and direction come from the cell, and the
    // rectangle is then replaced by the part that has the focus.
    focus.QStyleOption::operator=(option);
    focus.rect = rect;
    _style(option)->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
}

QFont _markFont(QFont font)
{
    font.setPixelSize(_markPixels);
    return font;
}

QColor _classColour(const QString &code)
{
    if (code == u"A")
        return BvLook::Colour::debtClassA;
    if (code == u"B")
        return BvLook::Colour::debtClassB;
    if (code == u"C")
        return BvLook::Colour::debtClassC;
    // Class D and unknown codes share this colour, as the class dialog also falls back to D.
    return BvLook::Colour::debtClassD;
}

// A filled circle in the class's colour; drawn once per class.
const QIcon &_classDot(const QString &code)
{
    // Kept for the life of the program, with at most four entries because unknown codes are folded
    // into "D" first. The returned reference points into the hash, and a later insert may move its
    // contents, so a caller should copy the icon at once, as _buttons() does.
    static QHash<QString, QIcon> dots;
    const QString key = code == u"A" || code == u"B" || code == u"C" ? code : QStringLiteral("D");
    auto found = dots.find(key);
    if (found == dots.end()) {
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(_classColour(key));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 12, 12);
        // The painter has to let go of the pixmap before the pixmap is copied into the icon.
        painter.end();
        found = dots.insert(key, QIcon(pixmap));
    }
    return *found;
}

const QIcon &_documentIcon()
{
    // Built at the first call rather than at program start, since a pixmap icon needs the
    // application object.
    static const QIcon icon(QStringLiteral(":/assets/classic/document-pdf.png"));
    return icon;
}

// The tick: a check box drawn in the middle of its cell, changed by a click
// on the box or by Space.
class TickDelegate : public QStyledItemDelegate {
public:
    explicit TickDelegate(DebtDocumentGrid *grid) : QStyledItemDelegate(grid), _grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        _background(painter, option);
        QStyleOptionViewItem box(option);
        // The same rectangle that editorEvent() tests, so the clickable area is exactly the drawn
        // box.
        box.rect = _grid->tickRect(option.rect);
        // On and Off are both cleared before one is set; a bit left over from the option could
        // otherwise leave the box with two states.
        box.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        _style(option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
        if (option.state & QStyle::State_HasFocus)
            _focusFrame(painter, option, box.rect.adjusted(-2, -2, 2, 2));
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || !_grid->tickRect(option.rect).contains(mouse->position().toPoint()))
                return false;
            // Press and double click are consumed and the change waits for the release. A double
            // click has two releases, so it asks for two changes.
            if (event->type() != QEvent::MouseButtonRelease)
                return true;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
        }
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // This only passes the request on: the model starts the controller's selectRow(), and the
        // box is painted from isTicked() when the line is next drawn.
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    DebtDocumentGrid *_grid;
};

// The amount: drawn as an input, with "Valor inválido" under it while the
// typed amount is refused. The real input exists only while the cell is
// edited; each keystroke goes to the controller at once, and the end of the
// edit (Enter, or the focus leaving) has it rewrite the amount in its form.
class AmountDelegate : public QStyledItemDelegate {
public:
    AmountDelegate(DebtDocumentGrid *grid, std::function<void(int)> finished)
        : QStyledItemDelegate(grid), _grid(grid), _finished(std::move(finished))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Lines whose amount cannot be typed show plain text, without a frame.
        if (!index.data(Model::inputRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyle *style = _style(option);
        _background(painter, option);
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(option);
        const bool invalid = index.data(Model::invalidRole).toBool();
        // updateEditorGeometry() uses the same rectangle, so the real input opens exactly over the
        // drawn one and nothing jumps when editing starts.
        frame.rect = _grid->inputRect(option.rect, invalid);
        frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, option.widget);
        frame.midLineWidth = 0;
        // Focus, selection and hover are kept out of the frame; the focus is drawn separately at
        // the end, around the input rather than the whole cell.
        frame.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_MouseOver);
        frame.state |= QStyle::State_Sunken;
        if (!(index.flags() & Qt::ItemIsEditable))
            frame.state |= QStyle::State_ReadOnly;
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, option.widget);
        // Where a line edit puts its text, within its own margins.
        const QRect text =
            style->subElementRect(QStyle::SE_LineEditContents, &frame, option.widget).adjusted(2, 1, -2, -1);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        // Cut at the left, so that a number too long for the input keeps its last digits in view.
        const QString shown = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideLeft, text.width());
        painter->drawText(text, int(QStyle::visualAlignment(option.direction, Qt::AlignRight | Qt::AlignVCenter)),
                          shown);
        if (invalid) {
            // The strip from below the input to the bottom of the cell. With a cell of 36 pixels
            // from 0 and an input of 24, the frame's bottom is 23, so the mark starts at 24 and is
            // 35 - 23 = 12 high.
            const QRect mark(frame.rect.left(), frame.rect.bottom() + 1, option.rect.right() - frame.rect.left(),
                             option.rect.bottom() - frame.rect.bottom());
            painter->setFont(_markFont(option.font));
            painter->setPen(BvLook::Colour::fieldError);
            painter->drawText(mark, int(QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignTop)),
                              FervText::tr(QStringLiteral("Valor inválido")));
        }
        painter->restore();
        if (option.state & QStyle::State_HasFocus)
            _focusFrame(painter, option, frame.rect);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Without an editor the view starts no edit on the line.
        if (!index.data(Model::inputRole).toBool())
            return nullptr;
        auto *editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("amount"));
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // createEditor() is const but commitData() is a signal of the non-const delegate. Emitting
        // it makes the view call setModelData(), which is how a keystroke reaches the controller
        // before the edit ends.
        auto *self = const_cast<AmountDelegate *>(this);
        connect(editor, &QLineEdit::textEdited, self, [self, editor] { Q_EMIT self->commitData(editor); });
        // A new result set takes the line away: its end then finishes nothing.
        const QPersistentModelIndex line(index);
        // The delegate is the receiver, which is what lets the grid's destructor cut this
        // connection through _amounts.
        connect(editor, &QLineEdit::editingFinished, self, [self, line] {
            if (line.isValid())
                self->_finished(line.row());
        });
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *input = static_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // The view also calls this when the model reports a change during the edit, which may
        // follow the user's own keystroke. Writing an equal text again would move the cursor to
        // the end. setText() does not emit textEdited, so a rewritten amount is not sent back as
        // typing.
        if (input->text() != text)
            input->setText(text);
        // An open input is locked in place when a request starts: _follow() reports the change,
        // the view calls this again, and flags() no longer says editable.
        input->setReadOnly(!(index.flags() & Qt::ItemIsEditable));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The text goes on as typed; judging it is left to the controller, whose verdict comes
        // back through invalidRole.
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        editor->setGeometry(_grid->inputRect(option.rect, index.data(Model::invalidRole).toBool()));
    }

private:
    DebtDocumentGrid *_grid;
    std::function<void(int)> _finished;
};

} // namespace

// ---- the model -------------------------------------------------------------

DebtDocumentModel::DebtDocumentModel(DebtReceiptController *controller, QObject *parent)
    : QAbstractTableModel(parent), _controller(controller),
      _salesIcon(ShippedIcon::icon(QStringLiteral("wallet")))
{
    // The first copy is taken before the signals are connected, so _serial and _busy have a state
    // to compare with when the first signal comes.
    _take();
    connect(_controller, &DebtReceiptController::changed, this, &DebtDocumentModel::_follow);
    connect(_controller, &DebtReceiptController::linesChanged, this, &DebtDocumentModel::_linesChanged);
    retranslate();
}

void DebtDocumentModel::retranslate()
{
    // In the order of the column numbers, since headerData() looks a title up by its section. The
    // tick and button columns have no title.
    _headers = QStringList{QString(),
                           FervText::tr(QStringLiteral("Data Ven.")),
                           FervText::tr(QStringLiteral("Data Mov./Prot.")),
                           FervText::tr(QStringLiteral("Descrição")),
                           FervText::tr(QStringLiteral("Valor Doc.")),
                           FervText::tr(QStringLiteral("Em dívida")),
                           FervText::tr(QStringLiteral("Sub total")),
                           QString()};
    _documentTip = FervText::tr(QStringLiteral("Ver Documento"));
    _salesTip = FervText::tr(QStringLiteral("Pagamento de vendas: integração por validar."));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
    // Amounts are written in the language's form.
    if (_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(_rows - 1, columns - 1));
}

// Copies what stays the same for one result set, so that painting a cell does not work out a
// document's value or compare its due date each time. These copies are renewed only by a reset;
// _linesChanged() repaints without taking them again.
void DebtDocumentModel::_take()
{
    const DebtSelection &selection = _controller->selection();
    _serial = _controller->resultSerial();
    _rows = int(selection.size());
    _subtotals = _controller->subtotals();
    _busy = _controller->loading();
    _values.clear();
    _overdue.clear();
    _values.reserve(_rows);
    _overdue.reserve(_rows);
    DebtReceiptController::OverdueCheck overdue;
    for (const Row &line : selection.rows()) {
        _values.append(debtDocumentValue(line));
        _overdue.append(overdue(line.value(u"Data_Vencimento", QString())));
    }
}

// A new result set, or a request started or ended.
void DebtDocumentModel::_follow()
{
    // The serial decides, not the row count: two searches may well return the same number of
    // lines. _take() also renews _busy, so the loading check below is not needed in this case.
    if (_serial != _controller->resultSerial()) {
        beginResetModel();
        _take();
        endResetModel();
        return;
    }
    if (_busy != _controller->loading()) {
        _busy = _controller->loading();
        // The whole table is reported because both buttons and the editable state of the amounts
        // depend on loading. An empty table has no valid corner to report.
        if (_rows > 0)
            Q_EMIT dataChanged(index(0, 0), index(_rows - 1, columns - 1));
    }
}

void DebtDocumentModel::_linesChanged(int first, int last)
{
    // Lines of another result set: the reset that follows shows them.
    if (_serial != _controller->resultSerial() || _rows == 0)
        return;
    // Clamped to the lines held: with 5 rows, a change of 3 to 9 becomes 3 to 4, and one of 7 to 9
    // becomes 4 to 4.
    first = qBound(0, first, _rows - 1);
    last = qBound(first, last, _rows - 1);
    Q_EMIT dataChanged(index(first, 0), index(last, columns - 1));
}

// False between the controller's change of result set and the model's reset. The view may still
// ask for old row numbers then, and they would point at documents of the new set.
bool DebtDocumentModel::_holds(int row) const
{
    return _serial == _controller->resultSerial() && row >= 0 && row < _rows && row < _controller->selection().size();
}

// Does not test the row; the caller must, as _press() does. The reference belongs to the
// controller's selection and must not be kept across a new search.
const Row &DebtDocumentModel::line(int row) const
{
    return _controller->selection().rows().at(row);
}

int DebtDocumentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _rows;
}

int DebtDocumentModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns);
}

QVariant DebtDocumentModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || !_holds(row))
        return {};
    const DebtSelection &selection = _controller->selection();
    const Row &line = selection.rows()[row];
    switch (index.column()) {
    case tick:
        if (role == Qt::CheckStateRole)
            return _controller->isTicked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case due:
        if (role == Qt::DisplayRole)
            return line.value(u"Data_Vencimento", QString());
        if (role == Qt::ForegroundRole && _overdue.value(row))
            return BvLook::Colour::fieldError;
        return {};
    case moved:
        // One column serves two dates: the protest date for "duplicatas" and the document's date
        // for the other lists, hence the double heading.
        if (role == Qt::DisplayRole)
            return line.value(_controller->listKind() == _duplicates ? u"Data_Protesto" : u"Data_Documento", QString());
        return {};
    case description:
        return role == Qt::DisplayRole ? QVariant(line.value(u"Descricao", QString())) : QVariant();
    case value:
    case debt:
    case subtotal:
        break;
    case buttons:
        switch (role) {
        case actionsRole:
            // A line that cannot be selected has no actions, and _buttons() then returns an empty
            // set.
            if (!selection.selectable(row))
                return noActions;
            return _controller->listKind() == _sales ? salesActions : classActions;
        case CellButtonsDelegate::buttonsRole:
            return QVariant::fromValue(_buttons(row));
        default:
            return {};
        }
    default:
        return {};
    }
    // The three amounts.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (index.column() == debt) {
        const bool input = _controller->editsAmount(row);
        // An input is a stop of the Tab key also while it is read only.
        if (role == inputRole || role == ActionGridView::tabStopRole)
            return input;
        // A refused amount counts only while the line has an input, so a plain text line is not
        // marked.
        if (role == invalidRole)
            return input && _controller->invalidRows().contains(row);
        // Display and edit give the same text, so the drawn input and the real one agree, also
        // while the amount is half typed or refused.
        if (input && (role == Qt::DisplayRole || role == Qt::EditRole))
            return _controller->amountTexts().value(row);
        // A line without an input shows its limit, formatted from cents.
        return role == Qt::DisplayRole ? QVariant(bvFormatCents(selection.limit(row))) : QVariant();
    }
    if (role != Qt::DisplayRole)
        return {};
    return bvFormatCents(index.column() == value ? _values.value(row) : _subtotals.value(row));
}

// "Ver Documento" and the class mark (a sales list's payment, which cannot
// be used yet), both refused while a request runs.
CellButtons DebtDocumentModel::_buttons(int row) const
{
    // Asked through data(), so the rule for which actions a line has is written in one place.
    const int actions = data(index(row, buttons), actionsRole).toInt();
    if (actions == noActions)
        return {};
    const bool busy = _controller->loading();
    CellButton shown{.name = QStringLiteral("document"), .icon = _documentIcon(), .toolTip = _documentTip};
    shown.enabled = !busy;
    shown.iconSize = QSize(15, 15);
    CellButton mark{.name = QStringLiteral("mark")};
    if (actions == salesActions) {
        mark.icon = _salesIcon;
        mark.iconSize = QSize(16, 16);
        mark.toolTip = _salesTip;
        mark.enabled = false;
    } else {
        const QString code = _controller->selection().rows()[row].value(u"Classe", QString());
        mark.icon = _classDot(code);
        mark.iconSize = QSize(14, 14);
        mark.toolTip = FervText::format(QStringLiteral("Classe {p0}"), {code});
        mark.enabled = !busy;
    }
    return {shown, mark};
}

QVariant DebtDocumentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return _headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// No column is given the selectable flag, which fits the grid's NoSelection mode. A row that is
// not held gets no flags, so it can be neither ticked nor edited.
Qt::ItemFlags DebtDocumentModel::flags(const QModelIndex &index) const
{
    const int row = index.row();
    if (!index.isValid() || !_holds(row))
        return Qt::NoItemFlags;
    switch (index.column()) {
    case tick:
        // A tick that cannot change is drawn as such.
        return _controller->canTick(row) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    case debt:
        // While a request runs the cell stays enabled but not editable: the amount is drawn as a
        // read-only input instead of a greyed cell.
        if (_controller->editsAmount(row) && !_controller->loading())
            return Qt::ItemIsEnabled | Qt::ItemIsEditable;
        return Qt::ItemIsEnabled;
    default:
        return Qt::ItemIsEnabled;
    }
}

bool DebtDocumentModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (!index.isValid() || !_holds(row))
        return false;
    if (index.column() == tick && role == Qt::CheckStateRole) {
        if (!_controller->canTick(row))
            return false;
        // The selection runs as a task, so true means that it was started, not that the line is
        // ticked by now.
        TaskStarter::start(this, _controller->selectRow(row, value.toInt() == Qt::Checked));
        return true;
    }
    if (index.column() == debt && role == Qt::EditRole) {
        if (!(flags(index) & Qt::ItemIsEditable))
            return false;
        // No dataChanged is emitted here; the model emits it when the controller reports changed
        // lines.
        _controller->setAmountText(row, value.toString());
        return true;
    }
    return false;
}

// ---- the view --------------------------------------------------------------

DebtDocumentGrid::DebtDocumentGrid(DebtReceiptController *controller, QWidget *parent)
    : ActionGridView(parent), _controller(controller), _model(new DebtDocumentModel(controller, this))
{
    setModel(_model);
    // Never shown: it only tells how high a line edit is in the current style. This has to be
    // known before the line height is set below and before inputRect() is used.
    QLineEdit probe;
    _inputHeight = probe.sizeHint().height();
    setItemDelegateForColumn(DebtDocumentModel::tick, new TickDelegate(this));
    auto *amounts = new AmountDelegate(this, [this](int row) { _controller->finishAmount(row); });
    // Kept for the destructor, which has to name this delegate to disconnect it from an open
    // input.
    _amounts = amounts;
    setItemDelegateForColumn(DebtDocumentModel::debt, amounts);
    // Each button in the middle of its half of the cell.
    auto *buttons = new CellButtonsDelegate({.look = CellButtonsDelegate::Look::tool, .margin = _cellMargin,
                                             .buttonSize = QSize(26, 24),
                                             .spread = CellButtonsDelegate::Spread::evenSlots},
                                            this);
    setItemDelegateForColumn(DebtDocumentModel::buttons, buttons);
    connect(buttons, &CellButtonsDelegate::pressed, this,
            [this](const QModelIndex &index, int button) { _press(index.row(), button); });
    // An amount is edited as soon as its cell is reached, as an input is.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    QHeaderView *lines = verticalHeader();
    lines->setVisible(false);
    // One height for every line, room for an input and its mark: no line is
    // measured, however many there are.
    lines->setSectionResizeMode(QHeaderView::Fixed);
    // For example, an input of 24 pixels and a mark font 12 high give lines of 36. inputRect() and
    // the "Valor inválido" mark share that height.
    lines->setDefaultSectionSize(_inputHeight + QFontMetrics(_markFont(font())).height());
    // Columns fitted to their texts read a few screens of lines, not all:
    // the horizontal header's precision is the one a column's fit reads.
    horizontalHeader()->setResizeContentsPrecision(fitLines);
    setColumnWidth(DebtDocumentModel::tick, 36);
    setColumnWidth(DebtDocumentModel::description, _descriptionWidth);
    // Has to hold the input: a margin of 2 and a width of 130 end at 132, which leaves 18 pixels
    // free.
    setColumnWidth(DebtDocumentModel::debt, 150);
    connect(_model, &QAbstractItemModel::modelReset, this, &DebtDocumentGrid::_fitColumns);
    // An input being edited moves up when its amount is refused, as the
    // drawn one does.
    connect(_model, &QAbstractItemModel::dataChanged, this, [this] {
        // The view refreshes an open editor's text on a change but not its place, and invalidRole
        // may have moved it.
        if (state() == EditingState)
            updateEditorGeometries();
    });
}

DebtDocumentGrid::~DebtDocumentGrid()
{
    // An input open as the grid goes loses its focus on the way: that ends
    // no edit of a grid already gone.
    for (QLineEdit *input : findChildren<QLineEdit *>())
        QObject::disconnect(input, nullptr, _amounts, nullptr);
}

void DebtDocumentGrid::retranslate()
{
    _model->retranslate();
}

void DebtDocumentGrid::_fitColumns()
{
    // Only the date columns are fitted to their texts, and they go first because _fillWidth()
    // shares out what they leave.
    resizeColumnToContents(DebtDocumentModel::due);
    resizeColumnToContents(DebtDocumentModel::moved);
    _fillWidth();
}

// The description takes the width the other columns leave, so that the
// lines and their heading span the grid; never less than its own.
void DebtDocumentGrid::_fillWidth()
{
    int others = 0;
    for (int column = 0; column < DebtDocumentModel::columns; ++column) {
        if (column != DebtDocumentModel::description && !isColumnHidden(column))
            others += columnWidth(column);
    }
    // With a viewport of 900 and 500 taken by the others, the description gets 400. At 700 only
    // 200 would be left, so it keeps 260 and the grid scrolls sideways.
    const int width = qMax(_descriptionWidth, viewport()->width() - others);
    // A new width can show or hide the scroll bar, which resizes the viewport and leads back here;
    // setting only a different width lets that come to rest.
    if (columnWidth(DebtDocumentModel::description) != width)
        setColumnWidth(DebtDocumentModel::description, width);
}

bool DebtDocumentGrid::viewportEvent(QEvent *event)
{
    const bool handled = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        _fillWidth();
    return handled;
}

QRect DebtDocumentGrid::tickRect(const QRect &cell) const
{
    const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // In a cell 36 wide and 30 high, a box of 16 starts 10 from the left and 7 from the top.
    return {cell.left() + (cell.width() - width) / 2, cell.top() + (cell.height() - height) / 2, width, height};
}

QRect DebtDocumentGrid::inputRect(const QRect &cell, bool invalid) const
{
    // In the middle of the line, or above its mark.
    const int height = qMin(_inputHeight, cell.height());
    // With a cell of 36 and an input of 24, an accepted amount sits 6 pixels down, while a refused
    // one moves to the top and leaves 12 for the mark.
    const int top = invalid ? cell.top() : cell.top() + (cell.height() - height) / 2;
    return {cell.left() + _cellMargin, top, _inputWidth, height};
}

void DebtDocumentGrid::_press(int row, int button)
{
    // An invalid index has row -1, and line() does not check its row.
    if (row < 0 || row >= _model->rowCount())
        return;
    if (button == document)
        Q_EMIT documentRequested(_model->line(row)); // a copy: the receiver may search again
    else
        Q_EMIT classRequested(row);
}

bool DebtDocumentGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A click on the amount of the line in focus opens its input again, as
    // reaching it does: no line is ever selected, so the view's own "click
    // on a selected cell" never comes.
    if (event && event->type() == QEvent::MouseButtonPress) {
        _pressedCell = index;
        // The view passes the press here before it moves the current cell, so this tells whether
        // the cell already had the focus. If it did not, reaching it opens the input through
        // CurrentChanged and the release need not do so.
        _pressedCurrent = index == currentIndex();
    } else if (event && event->type() == QEvent::MouseButtonRelease && _pressedCurrent && index == _pressedCell
               && index.column() == DebtDocumentModel::debt) {
        // This trigger makes the view edit whatever triggers are set, but it still respects the
        // flags: during a request, or on a line without an input, nothing opens.
        trigger = AllEditTriggers;
    }
    return ActionGridView::edit(index, trigger, event);
}
