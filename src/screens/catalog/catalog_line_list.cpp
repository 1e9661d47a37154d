/*
 * Shows one page of lines in a table with a search box, error line, progress bar and footer, or a
 * single centred text in place of all that. It does no filtering or paging: show() pushes a ready
 * View into the widgets, and what the user does leaves as signals for the owner to act on. The
 * inner model holds the page's rows, asks for their cell texts only when the view needs them, and
 * adds one last column for the row buttons. Wording is kept as source text and translated in
 * _retranslate, so a change of language needs no new View.
 */
#include "screens/catalog/catalog_line_list.h"

#include "texts/ferv_text.h"
#include "widgets/action_grid_view.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The page shown: its rows, their cells made as they are first drawn, and
// the row buttons in the last column.
class CatalogLineList::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows go too, since their texts were made for the old columns. The table stays empty
    // until the next show().
    void setColumns(QStringList titles)
    {
        beginResetModel();
        _titles = std::move(titles);
        _rows.clear();
        _texts.clear();
        endResetModel();
    }

    // Announces new header texts only, so the list must be as long as the one given to setColumns,
    // including the empty title for the buttons. Rows and scroll position stay.
    void setTitles(QStringList titles)
    {
        _titles = std::move(titles);
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    void setButtons(CellButtons buttons)
    {
        _buttons = std::move(buttons);
        _buttonsChanged();
    }

    void show(RowList rows, std::function<QStringList(const Row &)> cells, bool busy)
    {
        // Rows are compared by value. An empty list takes the reset path even when nothing
        // changed, because index(0, 0) and row -1 would be invalid in the signal.
        if (!_rows.isEmpty() && rows == _rows) {
            // The same lines (a write starting or ending): the view keeps its
            // place and focus; their texts and buttons are asked again.
            _cells = std::move(cells);
            _busy = busy;
            // The cell function may give other texts for the same row, so the stored ones are
            // dropped. The slots stay, one per row.
            _texts.fill(std::nullopt);
            // Covers the buttons column as well, where a change of `busy` switches the buttons on
            // or off.
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            return;
        }
        beginResetModel();
        _rows = std::move(rows);
        _cells = std::move(cells);
        _busy = busy;
        // One empty slot per row. data() indexes this list by row number, so it must be as long as
        // _rows.
        _texts = QList<std::optional<QStringList>>(_rows.size());
        endResetModel();
    }

    // No range check here: the caller makes sure that the row exists.
    const Row &row(int at) const { return _rows.at(at); }
    // The last title belongs to the buttons: three columns make four titles, so this is 3.
    int buttonsColumn() const { return int(_titles.size()) - 1; }

    // A valid parent has no children, as the model is a flat table.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_titles.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _rows.size())
            return {};
        // This column answers the delegate's role alone and gives no display text.
        if (index.column() == buttonsColumn()) {
            if (role != CellButtonsDelegate::buttonsRole)
                return {};
            // A copy, so the stored buttons keep what they were given; `enabled` is set here from
            // _busy whatever its earlier value.
            CellButtons buttons = _buttons;
            for (CellButton &button : buttons)
                button.enabled = !_busy;
            return QVariant::fromValue(buttons);
        }
        if (role != Qt::DisplayRole)
            return {};
        // A reference to the row's slot, so filling it serves the row's other columns too: the
        // cell function runs once per row until the slot is dropped.
        std::optional<QStringList> &texts = _texts[index.row()];
        if (!texts)
            texts = _cells ? _cells(_rows.at(index.row())) : QStringList();
        // value() gives an empty string for a column that the cell function did not fill, and for
        // any column when there is no function.
        return texts->value(index.column());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return _titles.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    void _buttonsChanged()
    {
        // Without rows the range would end at row -1.
        if (!_rows.isEmpty())
            Q_EMIT dataChanged(index(0, buttonsColumn()), index(rowCount() - 1, buttonsColumn()));
    }

    QStringList _titles; // the columns' and the buttons' (empty)
    RowList _rows;
    std::function<QStringList(const Row &)> _cells;
    CellButtons _buttons;
    bool _busy = false;
    // Per row, made when the row is first drawn.
    mutable QList<std::optional<QStringList>> _texts;
};

CatalogLineList::CatalogLineList(QStringList columns, QList<int> pageSizes, Texts texts, QWidget *parent)
    : QWidget(parent)
    , _columns(std::move(columns))
    , _texts(std::move(texts))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget;
    outer->addWidget(_stack);

    _blank = new QLabel;
    _blank->setObjectName(QStringLiteral("line-list-blank"));
    _blank->setAlignment(Qt::AlignCenter);
    _blank->setTextFormat(Qt::PlainText);
    _blank->setWordWrap(true);
    // The order of adding matters: this page is index 0 and the frame is index 1, the numbers
    // show() switches between.
    _stack->addWidget(_blank);

    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("line-list-search"));
    // Its own width, not the few letters a line edit asks for beside the stretch.
    _search->setFixedWidth(340);
    _search->setClearButtonEnabled(true);
    _search->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _searchLabel = new QLabel;
    // The box is named by its label, not by its hint alone.
    _searchLabel->setBuddy(_search);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(_searchLabel);
    searchRow->addWidget(_search);
    searchRow->addStretch();
    layout->addLayout(searchRow);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("line-list-error"));
    // Error text with "<" or "&" in it appears as written and is not read as markup.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::Colour::formError.name()));
    layout->addWidget(_error);
    _progress = new QProgressBar;
    // A range of 0 to 0 makes the bar run without a percentage, as the length of a read is not
    // known.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);
    _model = new Model(this);
    // One more than the columns, for the buttons. The titles are blank until _retranslate fills
    // them.
    _model->setColumns(QStringList(_columns.size() + 1));
    _table = new ActionGridView;
    _table->setObjectName(QStringLiteral("line-list-table"));
    _table->setModel(_model);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->verticalHeader()->hide();
    // One height for every line: no line is measured, however many there are.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Columns fit the lines a screen or two shows, not every line.
    _table->horizontalHeader()->setResizeContentsPrecision(ActionGridView::fitLines);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A view does not take ownership of its delegate, so the table is given as the parent.
    auto *buttons = new CellButtonsDelegate({.look = CellButtonsDelegate::Look::push, .spacing = 6}, _table);
    _table->setItemDelegate(buttons);
    connect(buttons, &CellButtonsDelegate::pressed, this, [this](const QModelIndex &index, int button) {
        // The buttons are read from the model at the time of the press, and row and button number
        // are checked against it. Listeners get the row and the button's name, so they don't
        // depend on its position.
        const CellButtons shown = CellButtonsDelegate::buttons(index);
        if (index.row() < _model->rowCount() && button < shown.size())
            Q_EMIT rowButtonPressed(_model->row(index.row()), shown[button].name);
    });
    layout->addWidget(_table, 1);
    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("line-list-empty"));
    _empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(_empty);

    auto *footer = new QHBoxLayout;
    _sizesLabel = new QLabel;
    footer->addWidget(_sizesLabel);
    _sizes = new QComboBox;
    _sizes->setObjectName(QStringLiteral("line-list-sizes"));
    // The number is the item's data and the text is added later, so the choice does not depend on
    // how the item is worded.
    for (int size : pageSizes)
        _sizes->addItem(QString(), size);
    footer->addWidget(_sizes);
    footer->addStretch();
    _previous = new QPushButton;
    _previous->setObjectName(QStringLiteral("line-list-previous"));
    footer->addWidget(_previous);
    _page = new QLabel(QStringLiteral("1"));
    _page->setObjectName(QStringLiteral("line-list-page"));
    footer->addWidget(_page);
    _next = new QPushButton;
    _next->setObjectName(QStringLiteral("line-list-next"));
    footer->addWidget(_next);
    _add = new QPushButton;
    _add->setObjectName(QStringLiteral("line-list-add"));
    footer->addWidget(_add);
    layout->addLayout(footer);
    _stack->addWidget(frame);

    // textEdited reports the user's typing and not a setText() from code.
    connect(_search, &QLineEdit::textEdited, this, &CatalogLineList::searchChanged);
    // activated fires for a choice by the user, even of the same size, and not when code sets the
    // index.
    connect(_sizes, &QComboBox::activated, this,
            [this](int index) { Q_EMIT pageSizeChosen(_sizes->itemData(index).toInt()); });
    connect(_previous, &QPushButton::clicked, this, &CatalogLineList::previousPage);
    connect(_next, &QPushButton::clicked, this, &CatalogLineList::nextPage);
    connect(_add, &QPushButton::clicked, this, &CatalogLineList::addRequested);
    // Last in the constructor, because _retranslate touches nearly every widget made above.
    FervText::build(this, [this] { _retranslate(); });
}

void CatalogLineList::_retranslate()
{
    _blank->setText(FervText::tr(_texts.blank));
    _search->setPlaceholderText(FervText::tr(QStringLiteral("Digite o texto a pesquisar")));
    _searchLabel->setText(FervText::tr(QStringLiteral("Pesquisar")));
    _error->setText(_errorSource.isEmpty() ? QString() : FervText::tr(_errorSource));
    QStringList titles;
    for (const QString &column : _columns)
        titles << FervText::tr(column);
    // Keeps the title count equal to the model's column count.
    titles << QString();
    _model->setTitles(titles);
    _empty->setText(FervText::tr(_texts.empty));
    _sizesLabel->setText(FervText::tr(QStringLiteral("Regs/pág.:")));
    for (int i = 0; i < _sizes->count(); ++i) {
        const int size = _sizes->itemData(i).toInt();
        _sizes->setItemText(i, size > 0 ? QString::number(size) : FervText::tr(QStringLiteral("Todos")));
    }
    _previous->setText(FervText::tr(QStringLiteral("Anterior")));
    _next->setText(FervText::tr(QStringLiteral("Próximo")));
    _add->setText(FervText::tr(QStringLiteral("NOVO")));
}

void CatalogLineList::setTexts(Texts texts)
{
    _texts = std::move(texts);
    _retranslate();
}

void CatalogLineList::setColumns(QStringList columns)
{
    _columns = std::move(columns);
    // The new column count goes in before the titles, because setTitles cannot change the count.
    _model->setColumns(QStringList(_columns.size() + 1));
    _retranslate();
}

QTableView *CatalogLineList::table() const
{
    return _table;
}

// The tool tip is translated when the button is made and _retranslate does not renew it, so after
// a change of language the buttons have to be made and set again.
CellButton CatalogLineList::changeButton(const QString &name)
{
    return {.name = name, .icon = ShippedIcon::icon(QStringLiteral("pencil")),
            .toolTip = FervText::tr(QStringLiteral("Alterar"))};
}

CellButton CatalogLineList::deleteButton(const QString &name)
{
    return {.name = name, .icon = ShippedIcon::icon(QStringLiteral("trash")),
            .toolTip = FervText::tr(QStringLiteral("Eliminar"))};
}

void CatalogLineList::setRowButtons(CellButtons buttons)
{
    _model->setButtons(std::move(buttons));
}

void CatalogLineList::show(const View &view)
{
    // The other widgets are filled even while the blank page is in front.
    _stack->setCurrentIndex(view.blank ? 0 : 1);
    // The untranslated source is kept so that _retranslate can word the error anew.
    _errorSource = view.error;
    _error->setText(view.error.isEmpty() ? QString() : FervText::tr(view.error));
    _error->setVisible(!view.error.isEmpty());
    _progress->setVisible(view.busy);
    _model->show(view.rows, view.cells, view.busy);
    // Done after the model has its rows, since the widths come from their texts.
    _table->resizeColumnsToContents();
    // Not shown during a read, when having no rows does not yet mean that there are none.
    _empty->setVisible(!view.busy && view.rows.isEmpty());
    // Pages count from 0 inside and from 1 on screen.
    _page->setText(QString::number(view.page + 1));
    _previous->setEnabled(view.previous);
    _next->setEnabled(view.next);
    _add->setEnabled(!view.busy && view.canAdd);
}
