/*
 * Shows a repair's actions as a table with yes and no ticks and a free note on each line, and
 * hands what the user enters to the controller. The model holds the rows and the ticks just given;
 * notes live in the controller's value store, from which both the painted cell and the line editor
 * read. A tick passes from the model's setData to the grid's _answer, while a note is stored as it
 * is typed and goes to _saveNote on Enter. New rows come in through setRows, and refresh follows a
 * change of the busy state without touching rows or ticks.
 */
#include "screens/repairs/repair_action_grid.h"

#include "screens/repairs/ferv_repair_controller.h"
#include "services/repair/repair_record.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/shipped_icon.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>

namespace {

// The note is filed under the action's Facilidade, not its line, so it stays with its action when
// the rows are reordered. Rows with equal Facilidade share one note.
QString _noteKey(const Row &action)
{
    return QStringLiteral("ActionNotes-") + action.value(u"Facilidade", QString());
}

// The note's box inside its cell.
QRect _noteBox(const QRect &cell)
{
    // Painting and editor placement both use this inset, so the editor opens exactly over the
    // drawn box. A cell of 100 by 30 gives a box of 96 by 26.
    return cell.adjusted(2, 2, -2, -2);
}

} // namespace

class RepairActionGrid::Model : public QAbstractTableModel {
public:
    explicit Model(RepairActionGrid *grid) : QAbstractTableModel(grid), _grid(grid) { }

    RowList rows;
    // A tick given and not yet read back, by line and answer: shown as
    // given while its write runs, as a check box shows its own state.
    QHash<int, bool> ticks;

    static int tickKey(int line, bool yes) { return line * 2 + (yes ? 0 : 1); }

    // Having no controller counts as busy, which locks ticks and notes alike.
    bool busy() const { return !_grid->_controller || _grid->_controller->busy(); }

    bool ticked(int line, bool yes) const
    {
        // A tick given by the user wins over the row's own value until reset clears it. If the row
        // has Sim false and the user ticks yes, the box shows checked although the row is
        // unchanged.
        const auto given = ticks.constFind(tickKey(line, yes));
        if (given != ticks.constEnd())
            return *given;
        return RepairRecord::isTrue(rows.at(line).value(yes ? u"Sim" : u"Nao", QString()));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // An empty list still reports one line, which carries the "none found" text. Code that
        // indexes rows must therefore test for an empty list first, as a valid index does not
        // prove that a row exists.
        return parent.isValid() ? 0 : qMax(1, int(rows.size()));
    }

    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : _columns; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int line = index.row();
        if (rows.isEmpty()) {
            if (line == 0 && index.column() == required && role == Qt::DisplayRole)
                return FervText::tr(QStringLiteral("Nenhuma ação encontrada."));
            return {};
        }
        const Row &action = rows.at(line);
        switch (index.column()) {
        case required:
            // A required action is marked with the star icon.
            if (role == Qt::DecorationRole
                && RepairRecord::isTrue(action.firstNonBlank({u"Obrigatorio", u"Obrigatoria"})))
                return ShippedIcon::icon(QStringLiteral("star"));
            break;
        case name:
            if (role == Qt::DisplayRole)
                return action.firstNonBlank({u"Descricao", u"Facilidade"});
            break;
        case yes:
        case no:
            if (role == Qt::CheckStateRole)
                return ticked(line, index.column() == yes) ? Qt::Checked : Qt::Unchecked;
            break;
        case note:
            // The note is read from the value store and not from the row, so text typed but not
            // yet saved is shown too.
            if ((role == Qt::DisplayRole || role == Qt::EditRole) && _grid->_controller)
                return _grid->_controller->value(_noteKey(action));
            break;
        default:
            break;
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        if (rows.isEmpty())
            return Qt::ItemIsEnabled;
        switch (index.column()) {
        case yes:
        case no:
            // While busy only the enabled flag is dropped: the box keeps its state on screen but
            // takes no taps.
            return busy() ? Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        case note:
            return busy() ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsEditable;
        default:
            return Qt::ItemIsEnabled;
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Busy is tested here as well as in flags, because an editor opened earlier can still
        // commit after work has begun.
        if (!index.isValid() || rows.isEmpty() || busy())
            return false;
        const int line = index.row();
        if (role == Qt::CheckStateRole && (index.column() == yes || index.column() == no)) {
            const bool given = value.toInt() == Qt::Checked;
            // The tick is recorded before _answer starts the write, so a reset arriving during the
            // write clears it instead of being overridden by it. Yes and no have separate keys:
            // giving one leaves the other as it was.
            ticks.insert(tickKey(line, index.column() == yes), given);
            Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
            _grid->_answer(line, index.column() == yes, given);
            return true;
        }
        if (role == Qt::EditRole && index.column() == note && _grid->_controller) {
            _grid->_controller->setValue(_noteKey(rows.at(line)), value.toString());
            Q_EMIT dataChanged(index, index);
            return true;
        }
        return false;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The order must match the column constants, with one heading per column, since the
        // section number indexes this array directly.
        static const char *const headings[] = {"Obrig.", "Ação", "Sim", "Não", "Observações"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < _columns)
            return FervText::tr(QString::fromUtf8(headings[section]));
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    void reset(RowList next)
    {
        // The ticks are keyed by line number, so they must go together with the old rows; kept,
        // they would show on whichever actions now stand on those lines.
        beginResetModel();
        rows = std::move(next);
        ticks.clear();
        endResetModel();
    }

    // Only the usable state changed: the ticks and the notes drawn again.
    void redrawAnswers()
    {
        // A data change is used rather than a model reset, which would close an open note editor.
        // The empty list is skipped because its last line would be -1.
        if (!rows.isEmpty())
            Q_EMIT dataChanged(index(0, yes), index(int(rows.size()) - 1, note));
    }

private:
    static constexpr int _columns = RepairActionGrid::columnCount;
    RepairActionGrid *_grid;
};

// Draws the note as the box it is typed in, with "Observações" while it is
// empty, and opens a line editor on it only while it is edited.
class RepairActionGrid::NoteDelegate : public QStyledItemDelegate {
public:
    explicit NoteDelegate(RepairActionGrid *grid) : QStyledItemDelegate(grid), _grid(grid) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != note || _grid->rows().isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // The text is taken out before the style draws the item, so that only the cell's
        // background is painted here; the text is drawn by hand inside the box further down.
        const QString text = cell.text;
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        QStyleOptionFrame box;
        box.QStyleOption::operator=(option);
        box.rect = _noteBox(option.rect);
        // The state is replaced, not extended, so hover or focus flags of the cell don't reach the
        // box.
        box.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        box.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &box, widget);
        box.midLineWidth = 0;
        box.features = QStyleOptionFrame::None;
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &box, painter, widget);

        // Six pixels are left free on each side, so a box 96 wide leaves 84 for the text, and a
        // longer note is elided to that width.
        const QRect textRect = box.rect.adjusted(6, 0, -6, 0);
        const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setFont(option.font);
        if (text.isEmpty()) {
            painter->setPen(option.palette.color(group, QPalette::PlaceholderText));
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              FervText::tr(QStringLiteral("Observações")));
        } else {
            painter->setPen(option.palette.color(group, QPalette::Text));
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == note && !_grid->rows().isEmpty())
            size.setHeight(qMax(size.height(), option.fontMetrics.height() + 14));
        return size;
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() != note || index.row() >= _grid->rows().size())
            return nullptr;
        auto *edit = new QLineEdit(parent);
        edit->setPlaceholderText(FervText::tr(QStringLiteral("Observações")));
        // Named for assistive tools, as its column heading names it on screen.
        edit->setAccessibleName(FervText::tr(QStringLiteral("Observações")));
        // Every keystroke reaches the value store, as typed; Enter saves.
        const QString key = _noteKey(_grid->rows().at(index.row()));
        // Key and line are copied when the editor opens. The key keeps typed text with the action
        // it was opened on, while the line is checked again in _saveNote.
        const int line = index.row();
        QPointer<FervRepairController> controller = _grid->_controller;
        // textEdited fires for the user's typing only, so filling the editor through setText
        // doesn't write back to the store.
        connect(edit, &QLineEdit::textEdited, edit, [controller, key](const QString &text) {
            if (controller)
                controller->setValue(key, text);
        });
        connect(edit, &QLineEdit::returnPressed, _grid, [grid = _grid, line] { grid->_saveNote(line); });
        // createEditor is const, hence the mutable member. The guarded pointer turns null by
        // itself when the view deletes the editor.
        _open = edit;
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // The view may reload an open editor when data changes. Setting equal text again would
        // move the cursor to the end while the user types, so it is skipped.
        if (edit && edit->text() != text)
            edit->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            model->setData(index, edit->text(), Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(_noteBox(option.rect));
    }

    // The editor open now, if any: held back while the editor is busy.
    QLineEdit *openEditor() const { return _open; }

private:
    RepairActionGrid *_grid;
    mutable QPointer<QLineEdit> _open;
};

RepairActionGrid::RepairActionGrid(FervRepairController *controller, QWidget *parent)
    : QTableView(parent), _controller(controller), _model(new Model(this)), _notes(new NoteDelegate(this))
{
    // Model and delegate are children of the grid and are deleted with it; the view itself takes
    // ownership of neither.
    setModel(_model);
    setItemDelegate(_notes);
    setSelectionMode(QAbstractItemView::NoSelection);
    // A tap on a note, or a key typed on it, opens its editor.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // Columns fit the texts of the lines in view and those around them, up
    // to 250, not every line of a long list.
    horizontalHeader()->setResizeContentsPrecision(250);
}

RepairActionGrid::~RepairActionGrid() = default;

void RepairActionGrid::setRows(RowList rows)
{
    // The controller sees each action before the model is reset, so anything this call changes in
    // the value store is in place when the view reads the notes again.
    if (_controller) {
        for (const Row &action : rows)
            _controller->actionNote(action);
    }
    _model->reset(std::move(rows));
}

const RowList &RepairActionGrid::rows() const
{
    return _model->rows;
}

void RepairActionGrid::refresh()
{
    // An open editor is a widget of its own and doesn't follow the item flags, so it is locked and
    // unlocked here by hand.
    if (QLineEdit *edit = _notes->openEditor())
        edit->setEnabled(!_model->busy());
    _model->redrawAnswers();
}

bool RepairActionGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    // The view selects an opened editor's text; a note opens as its box
    // did, the cursor after the text, so typing adds to it.
    if (opened && trigger != QAbstractItemView::AnyKeyPressed) {
        if (QLineEdit *edit = _notes->openEditor()) {
            edit->deselect();
            edit->end(false);
        }
    }
    return opened;
}

void RepairActionGrid::_answer(int line, bool yes, bool ticked)
{
    // The range test covers a line number that no longer matches the current rows.
    if (_controller && line >= 0 && line < _model->rows.size())
        TaskStarter::start(_controller, _controller->answerAction(_model->rows.at(line), yes, ticked));
}

void RepairActionGrid::_saveNote(int line)
{
    // Enter can come from an editor whose line was captured earlier, so the line is tested against
    // the present rows. The note's text isn't passed along, as typing has already put it in the
    // value store.
    if (_controller && line >= 0 && line < _model->rows.size())
        TaskStarter::start(_controller, _controller->saveActionNote(_model->rows.at(line)));
}
