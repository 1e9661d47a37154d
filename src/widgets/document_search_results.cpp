#include "widgets/document_search_results.h"

#include "services/finance/finance_document.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/action_grid_view.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/cell_buttons_delegate.h"
#include "widgets/column_fit.h"
#include "widgets/document_search_state_marker.h"
#include "widgets/flow_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int _rowHeight = 44;
constexpr int _stateWidth = 38;
constexpr int _pdfWidth = 48;
constexpr int _pdfIcon = 18;
// A cell's space either side (the style sheet's 10, and the style's own
// margin around an item's text).
constexpr int _cellPadding = 14;
// A heading's space either side, and its sort mark, shown or not.
constexpr int _headingPadding = 10;
constexpr int _sortMarkWidth = 16;
// The texts of a page's first lines, and of the lines in view, decide the
// widths: a line scrolled into view later widens what it needs.
constexpr qsizetype _measuredHead = 50;

// `texts`: the view shows the text columns, whose look is a style sheet.
// The other draws buttons, which a style sheet on their view would draw
// with the view's own background and border: it takes its colours from
// its palette, and only its header has the sheet.
QTableView *_makeTable(QTableView *table, bool texts)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(_rowHeight);
    table->horizontalHeader()->setFixedHeight(_rowHeight);
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setHighlightSections(false);
    QFont font = table->font();
    font.setPixelSize(13);
    table->setFont(font);
    const QString header = QStringLiteral("QHeaderView::section { font-weight: 600; padding: 0 10px; }");
    if (!texts) {
        QPalette palette = table->palette();
        palette.setColor(QPalette::Base, BvLook::Colour::base);
        // The grid lines are drawn from the window colour, as on the text side.
        palette.setColor(QPalette::Window, BvLook::Colour::base);
        palette.setColor(QPalette::AlternateBase, BvLook::Colour::rowShade);
        palette.setColor(QPalette::Text, BvLook::Colour::text);
        table->setPalette(palette);
        table->horizontalHeader()->setStyleSheet(header);
        return table;
    }
    table->setStyleSheet(QStringLiteral("QTableView { background: %1; alternate-background-color: %2; color: %3; }"
                                        "QTableView::item { padding: 0 10px; }")
                             .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::rowShade),
                                  BvLook::css(BvLook::Colour::text))
                         + header);
    return table;
}

const QIcon &_pdfImage()
{
    static const QIcon icon(QStringLiteral(":/assets/classic/document-pdf.png"));
    return icon;
}

// The PDF button fills its cell, as the button that stood there did: the
// whole cell lights up under the mouse and takes the click.
CellButtonsDelegate::Layout _pdfLayout()
{
    CellButtonsDelegate::Layout layout;
    layout.look = CellButtonsDelegate::Look::tool;
    layout.iconSize = QSize(_pdfIcon, _pdfIcon);
    layout.margin = 0;
    // The cell inside its grid line.
    layout.buttonSize = QSize(_pdfWidth - 1, _rowHeight - 1);
    return layout;
}

// The state mark, centred in its cell over the line's shading, at the
// scale of the screen it is painted on; its tooltip is the model's.
class StateMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap mark = DocumentSearchStateMarker::pixmap(
            index.data(DocumentSearchResultsModel::markRole).toString(), scale);
        cell.icon = QIcon();
        cell.features &= ~QStyleOptionViewItem::HasDecoration;
        cell.state &= ~QStyle::State_HasFocus;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        if (mark.isNull())
            return;
        const QSize size = mark.deviceIndependentSize().toSize();
        painter->drawPixmap(QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect), mark);
    }
};

const QList<int> &_pageSizes()
{
    static const QList<int> sizes{10, 25, 50, 0};
    return sizes;
}

} // namespace

DocumentSearchResultsModel::DocumentSearchResultsModel(const DocumentSearchGrid *grid, QObject *parent)
    : QAbstractTableModel(parent), _grid(grid)
{ }

void DocumentSearchResultsModel::refresh(const std::optional<QString> &printing)
{
    _printing = printing;
    QList<qsizetype> shown = _grid->shownRows();
    const bool same = _grid->revision() == _revision;
    if (!same || shown.size() < _shown.size() || !std::equal(_shown.cbegin(), _shown.cend(), shown.cbegin())) {
        beginResetModel();
        _shown = std::move(shown);
        _revision = _grid->revision();
        endResetModel();
        return;
    }
    // The lines shown stay; a print or the language may have changed them.
    const qsizetype before = _shown.size();
    if (before > 0)
        Q_EMIT dataChanged(index(0, 0), index(int(before) - 1, pdfColumn));
    if (shown.size() > before) {
        beginInsertRows({}, int(before), int(shown.size()) - 1);
        _shown = std::move(shown);
        endInsertRows();
    }
}

void DocumentSearchResultsModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, pdfColumn);
}

const Row &DocumentSearchResultsModel::row(int line) const
{
    return _grid->rows()[_shown[line]];
}

int DocumentSearchResultsModel::printingLine() const
{
    if (!_printing)
        return -1;
    for (int line = 0; line < _shown.size(); ++line) {
        if (row(line).value(u"Documento").trimmed() == *_printing)
            return line;
    }
    return -1;
}

int DocumentSearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_shown.size());
}

int DocumentSearchResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : pdfColumn + 1;
}

QVariant DocumentSearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _shown.size())
        return {};
    const int column = index.column();
    if (column < stateColumn) {
        const DocumentSearchColumn &shown = documentSearchColumns()[column];
        switch (role) {
        case Qt::DisplayRole:
            return _grid->cells(_shown[index.row()])[std::size_t(column)];
        case Qt::TextAlignmentRole:
            return int((shown.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        case Qt::ForegroundRole: {
            // A debt left is red: anything but an amount of zero, however the
            // server's language writes it ("0,00", "0.00"); an empty or
            // unreadable amount stays red.
            bool debt = false;
            if (shown.label == u"Valor Dívida") {
                const QString &amount = _grid->cells(_shown[index.row()])[std::size_t(column)];
                debt = amount.trimmed().isEmpty() || MoneyText::readCents(amount) != std::optional<qint64>(0);
            }
            return QBrush(debt ? BvLook::Colour::fieldError : BvLook::Colour::text);
        }
        default:
            return {};
        }
    }
    const Row &shownRow = row(index.row());
    if (column == stateColumn) {
        switch (role) {
        case markRole:
            return DocumentSearchStateMarker::imageFor(shownRow);
        case Qt::DecorationRole: {
            const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
            const QString image = DocumentSearchStateMarker::imageFor(shownRow);
            const QPixmap pixmap = DocumentSearchStateMarker::pixmap(image, scale);
            return pixmap.isNull() ? QVariant() : QVariant(pixmap);
        }
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: {
            const DocumentSearchStateMarker mark(shownRow, FervText::tr(documentSearchStatus(shownRow)));
            return mark.label().isEmpty() ? QVariant() : QVariant(mark.label());
        }
        default:
            return {};
        }
    }
    if (role != CellButtonsDelegate::buttonsRole && role != Qt::AccessibleTextRole)
        return {};
    const bool canPrint = financeDocumentCanPrint(shownRow);
    const QString tip = FervText::tr(canPrint ? QStringLiteral("Ver PDF") : QStringLiteral("PDF indisponível"));
    // Read out as the button's tooltip was.
    if (role == Qt::AccessibleTextRole)
        return tip;
    CellButton pdf;
    pdf.name = QStringLiteral("pdf");
    pdf.icon = _pdfImage();
    pdf.toolTip = tip;
    pdf.enabled = canPrint && !_printing;
    pdf.busy = _printing && *_printing == shownRow.value(u"Documento").trimmed();
    return QVariant::fromValue(CellButtons{pdf});
}

QVariant DocumentSearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > pdfColumn)
        return {};
    if (section >= stateColumn)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const DocumentSearchColumn &column = documentSearchColumns()[section];
    if (role == Qt::DisplayRole)
        return FervText::tr(column.label);
    if (role == Qt::TextAlignmentRole)
        return int((column.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags DocumentSearchResultsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

DocumentSearchResults::DocumentSearchResults(DocumentSearchCellText cellText, DocumentSearchGrid::Require require,
                                             Print print, QWidget *parent)
    : QWidget(parent), _grid(new DocumentSearchGrid(std::move(cellText), std::move(require), this)),
      _print(std::move(print))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    _filter = new QLineEdit(this);
    _filter->setObjectName(QStringLiteral("resultsFilter"));
    _filter->setFixedWidth(260);
    _filter->setClearButtonEnabled(true);
    connect(_filter, &QLineEdit::textEdited, this, [this](const QString &text) { _grid->setFilter(text); });
    top->addWidget(_filter);
    layout->addLayout(top);

    _progress = new QProgressBar(this);
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    // Its line is kept while nothing loads: what is under it stays put.
    QSizePolicy kept = _progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(kept);
    layout->addWidget(_progress);

    _model = new DocumentSearchResultsModel(_grid, this);
    _table = _makeTable(new QTableView(this), true);
    _table->setObjectName(QStringLiteral("results"));
    _table->setModel(_model);
    _table->horizontalHeader()->setSectionsClickable(true);
    for (int column = stateColumn; column <= pdfColumn; ++column)
        _table->setColumnHidden(column, true);
    // The columns share the width there is by their texts (fitted as the
    // view's width or the rows change); short of room the table scrolls
    // sideways.
    _table->viewport()->installEventFilter(this);
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QList<DocumentSearchColumn> &columns = documentSearchColumns();
        if (section < 0 || section >= columns.size() || _grid->busy())
            return;
        TaskStarter::start(_grid, _grid->sortBy(columns[section].label));
    });
    // The marks and PDF buttons stay in sight however far the text scrolls;
    // both views scroll up and down together.
    _actions = new ActionGridView(this);
    _makeTable(_actions, false);
    _actions->setObjectName(QStringLiteral("resultActions"));
    _actions->setModel(_model);
    for (int column = 0; column < stateColumn; ++column)
        _actions->setColumnHidden(column, true);
    _actions->setColumnWidth(stateColumn, _stateWidth);
    _actions->setColumnWidth(pdfColumn, _pdfWidth);
    _actions->setFixedWidth(_stateWidth + _pdfWidth + 2 * _actions->frameWidth());
    _actions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _actions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The PDF buttons are reached by Tab, not taken by a click, as buttons
    // of their own were.
    _actions->setFocusPolicy(Qt::TabFocus);
    _actions->setItemDelegateForColumn(stateColumn, new StateMarkDelegate(_actions));
    _pdf = new CellButtonsDelegate(_pdfLayout(), _actions);
    _actions->setItemDelegateForColumn(pdfColumn, _pdf);
    connect(_pdf, &CellButtonsDelegate::pressed, this, [this](const QModelIndex &index, int) {
        if (!index.isValid() || index.row() >= _model->rowCount())
            return;
        // Later: the print redraws the lines, this one's button with them.
        QMetaObject::invokeMethod(
            this,
            [this, row = _model->row(index.row())] {
                if (_print)
                    _print(row);
            },
            Qt::QueuedConnection);
    });
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, _actions->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (_measure())
            _fitColumns();
    });
    connect(_actions->verticalScrollBar(), &QScrollBar::valueChanged, _table->verticalScrollBar(),
            &QScrollBar::setValue);
    // Both views show the same height of lines, so both scroll as far: under
    // the marks, a blank as high as the sideways bar under the text columns.
    _actionsFoot = new QWidget(this);
    _actionsFoot->setObjectName(QStringLiteral("resultActionsFoot"));
    _actionsFoot->hide();
    _table->horizontalScrollBar()->installEventFilter(this);
    auto *actionsColumn = new QVBoxLayout;
    actionsColumn->setSpacing(0);
    actionsColumn->addWidget(_actions, 1);
    actionsColumn->addWidget(_actionsFoot);
    auto *tables = new QHBoxLayout;
    tables->setSpacing(0);
    tables->addWidget(_table, 1);
    tables->addLayout(actionsColumn);
    layout->addLayout(tables, 1);

    auto *footer = new QWidget(this);
    auto *flow = new FlowLayout(footer, 12, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    _pageSizeLabel = new QLabel(footer);
    _pageSize = new QComboBox(footer);
    _pageSize->setObjectName(QStringLiteral("pageSize"));
    _pageSize->setFixedWidth(130);
    for (const int size : _pageSizes())
        _pageSize->addItem(QString::number(size), size);
    connect(_pageSize, &QComboBox::activated, this, [this](int at) {
        TaskStarter::start(_grid, _grid->choosePageSize(_pageSize->itemData(at).toInt()));
    });
    _count = new QLabel(footer);
    _count->setObjectName(QStringLiteral("count"));
    _previous = new QPushButton(footer);
    _previous->setObjectName(QStringLiteral("previousPage"));
    _previous->setStyleSheet(BvLook::buttonSheet(true));
    connect(_previous, &QPushButton::clicked, this, [this] { _grid->previous(); });
    _pageNumber = new QLabel(footer);
    _pageNumber->setObjectName(QStringLiteral("pageNumber"));
    _next = new QPushButton(footer);
    _next->setObjectName(QStringLiteral("nextPage"));
    _next->setStyleSheet(BvLook::buttonSheet(true));
    connect(_next, &QPushButton::clicked, this, [this] { TaskStarter::start(_grid, _grid->next()); });
    for (QWidget *part : std::initializer_list<QWidget *>{_pageSizeLabel, _pageSize, _count, _previous, _pageNumber, _next})
        flow->addWidget(part);
    layout->addWidget(footer);
    // Tab reaches the PDF buttons after the footer, where the buttons made
    // per line came.
    setTabOrder(_next, _actions);

    connect(_grid, &DocumentSearchGrid::changed, this, &DocumentSearchResults::_refresh);
    FervText::build(this, [this] { _retranslate(); });
}

void DocumentSearchResults::setData(const RowList &rows, int total, bool loading,
                                    const std::optional<QString> &printing)
{
    _printing = printing;
    _grid->setRows(rows, total, loading);
}

DocumentSearchResults::~DocumentSearchResults()
{
    // The bar hides as the views go, after this part of the grid is gone.
    _table->horizontalScrollBar()->removeEventFilter(this);
}

bool DocumentSearchResults::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _table->viewport() && event->type() == QEvent::Resize) {
        _measure(); // a taller view shows more lines
        _fitColumns();
    }
    QScrollBar *sideways = _table->horizontalScrollBar();
    if (watched == sideways
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize)) {
        _actionsFoot->setFixedHeight(sideways->height());
        _actionsFoot->setVisible(sideways->isVisibleTo(_table));
    }
    return QWidget::eventFilter(watched, event);
}

// The width each column's texts take: its heading and the cells of the lines
// measured so far in this search (a page's first lines and those that came
// into view; a row's texts are worked out only once it is shown). True when
// a column needs more than it did.
bool DocumentSearchResults::_measure()
{
    const QList<DocumentSearchColumn> &columns = documentSearchColumns();
    const QFontMetrics cells(_table->font());
    bool grown = false;
    if (_needed.size() != columns.size() || _measuredRevision != _grid->revision()) {
        QFont heading = _table->font();
        heading.setWeight(QFont::DemiBold);
        const QFontMetrics headings(heading);
        _needed.clear();
        for (const DocumentSearchColumn &column : columns)
            _needed << ColumnFit::textWidth(headings, FervText::tr(column.label), _headingPadding) + _sortMarkWidth;
        _measuredRevision = _grid->revision();
        _measuredLines.clear();
        grown = true;
    }
    const QList<qsizetype> shown = _grid->shownRows();
    const auto measure = [&](qsizetype line) {
        if (line < 0 || line >= shown.size() || _measuredLines.contains(shown[line]))
            return;
        _measuredLines.insert(shown[line]);
        const DocumentSearchCells &texts = _grid->cells(shown[line]);
        for (qsizetype column = 0; column < columns.size(); ++column) {
            const int needed = ColumnFit::textWidth(cells, texts[std::size_t(column)], _cellPadding);
            if (needed > _needed[column]) {
                _needed[column] = needed;
                grown = true;
            }
        }
    };
    for (qsizetype line = 0; line < _measuredHead; ++line)
        measure(line);
    const qsizetype top = _table->verticalScrollBar()->value() / _rowHeight;
    const qsizetype inView = _table->viewport()->height() / _rowHeight + 2;
    for (qsizetype line = top; line < top + inView; ++line)
        measure(line);
    return grown;
}

void DocumentSearchResults::_fitColumns()
{
    const QList<DocumentSearchColumn> &columns = documentSearchColumns();
    QList<ColumnFit::Column> fitted;
    // No column narrower than both its own width and its texts: short of
    // that room the table scrolls sideways.
    int least = 0;
    for (qsizetype column = 0; column < columns.size(); ++column) {
        fitted << ColumnFit::Column{columns[column].width, _needed.value(column)};
        least += qMin(columns[column].width, _needed.value(column));
    }
    const QList<int> widths = ColumnFit::widths(fitted, _table->viewport()->width(), least);
    for (int column = 0; column < widths.size(); ++column)
        _table->setColumnWidth(column, widths[column]);
}

QWidget *DocumentSearchResults::printingCell() const
{
    return _spinnerAt.isValid() ? _actions->indexWidget(_spinnerAt) : nullptr;
}

void DocumentSearchResults::_retranslate()
{
    _filter->setPlaceholderText(FervText::tr(QStringLiteral("Digite o texto a pesquisar")));
    // The hint is the box's only name; read out once typed over.
    _filter->setAccessibleName(_filter->placeholderText());
    _model->retranslate();
    // The headings' width changes with their language.
    _needed.clear();
    _pageSizeLabel->setText(FervText::tr(QStringLiteral("Regs/pág.:")));
    _pageSize->setItemText(int(_pageSizes().size()) - 1, FervText::tr(QStringLiteral("Todos")));
    _previous->setText(FervText::tr(QStringLiteral("Anterior")));
    _next->setText(FervText::tr(QStringLiteral("Próximo")));
    _refresh();
}

void DocumentSearchResults::_refresh()
{
    const bool busy = _grid->busy();
    _progress->setVisible(busy);
    const DocumentSearchSort &sort = _grid->sort();
    QHeaderView *header = _table->horizontalHeader();
    header->setSectionsClickable(!busy);
    const qsizetype sorted = [&] {
        const QList<DocumentSearchColumn> &columns = documentSearchColumns();
        for (qsizetype at = 0; sort.column && at < columns.size(); ++at) {
            if (columns[at].label == *sort.column)
                return at;
        }
        return qsizetype(-1);
    }();
    header->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        header->setSortIndicator(int(sorted), sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    _pageSize->setEnabled(!busy);
    _pageSize->setCurrentIndex(int(_pageSizes().indexOf(_grid->pageSize())));
    _count->setText(FervText::format(QStringLiteral("{p0} de {p1} resultados"),
                                     {QString::number(_grid->kept().size()), QString::number(_grid->total())}));
    // The footer's row lays out by size hints: room for the whole count.
    _count->setMinimumWidth(_count->sizeHint().width() + 12);
    _previous->setEnabled(_grid->canGoBack());
    _next->setEnabled(_grid->canGoForward());
    _pageNumber->setText(QString::number(_grid->page().shown + 1));
    _model->refresh(_printing);
    if (_measure())
        _fitColumns();
    _placeSpinner();
}

// One spinner, in the line being printed: the only widget among the lines.
void DocumentSearchResults::_placeSpinner()
{
    const int line = _model->printingLine();
    const QModelIndex at = line >= 0 ? _model->index(line, pdfColumn) : QModelIndex();
    if (_spinnerAt.isValid() && _spinnerAt != at)
        _actions->setIndexWidget(_spinnerAt, nullptr);
    _spinnerAt = at;
    if (!at.isValid() || _actions->indexWidget(at))
        return;
    auto *cell = new QWidget;
    auto *box = new QHBoxLayout(cell);
    box->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new BusyIndicator(BvLook::seed, _pdfIcon, cell);
    spinner->setObjectName(QStringLiteral("printingSpinner"));
    box->addWidget(spinner, 0, Qt::AlignCenter);
    _actions->setIndexWidget(at, cell);
}
