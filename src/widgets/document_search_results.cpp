#include "widgets/document_search_results.h"

#include "services/finance/finance_document.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/document_search_state_marker.h"
#include "widgets/flow_layout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int _rowHeight = 44;

QTableWidget *_makeTable(int columns, QWidget *parent)
{
    auto *table = new QTableWidget(0, columns, parent);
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
    table->setStyleSheet(QStringLiteral("QTableWidget { background: %1; alternate-background-color: %2; color: %3; }"
                                        "QTableWidget::item { padding: 0 10px; }"
                                        "QHeaderView::section { font-weight: 600; padding: 0 10px; }")
                             .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::rowShade),
                                  BvLook::css(BvLook::Colour::text)));
    return table;
}

const QList<int> &_pageSizes()
{
    static const QList<int> sizes{10, 25, 50, 0};
    return sizes;
}

} // namespace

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
    layout->addWidget(_progress);

    const QList<DocumentSearchColumn> &columns = documentSearchColumns();
    _table = _makeTable(int(columns.size()), this);
    _table->setObjectName(QStringLiteral("results"));
    _table->horizontalHeader()->setSectionsClickable(true);
    // The columns keep their widths; the table scrolls sideways.
    _fitColumns();
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QList<DocumentSearchColumn> &columns = documentSearchColumns();
        if (section < 0 || section >= columns.size() || _grid->busy())
            return;
        TaskStarter::start(_grid, _grid->sortBy(columns[section].label));
    });
    // The marks and PDF buttons stay in sight however far the text scrolls;
    // both tables scroll up and down together.
    _actions = _makeTable(2, this);
    _actions->setObjectName(QStringLiteral("resultActions"));
    _actions->setColumnWidth(stateColumn, 38);
    _actions->setColumnWidth(pdfColumn, 48);
    _actions->setFixedWidth(38 + 48 + 2 * _actions->frameWidth());
    _actions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _actions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, _actions->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(_actions->verticalScrollBar(), &QScrollBar::valueChanged, _table->verticalScrollBar(),
            &QScrollBar::setValue);
    auto *tables = new QHBoxLayout;
    tables->setSpacing(0);
    tables->addWidget(_table, 1);
    tables->addWidget(_actions);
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

    connect(_grid, &DocumentSearchGrid::changed, this, &DocumentSearchResults::_refresh);
    FervText::build(this, [this] { _retranslate(); });
}

void DocumentSearchResults::setData(const RowList &rows, int total, bool loading,
                                    const std::optional<QString> &printing)
{
    _printing = printing;
    _grid->setRows(rows, total, loading);
}

void DocumentSearchResults::_fitColumns()
{
    const QList<DocumentSearchColumn> &columns = documentSearchColumns();
    for (int column = 0; column < columns.size(); ++column)
        _table->setColumnWidth(column, columns[column].width);
}

void DocumentSearchResults::_retranslate()
{
    _filter->setPlaceholderText(FervText::tr(QStringLiteral("Digite o texto a pesquisar")));
    QStringList titles;
    for (const DocumentSearchColumn &column : documentSearchColumns())
        titles << FervText::tr(column.label);
    _table->setHorizontalHeaderLabels(titles);
    _actions->setHorizontalHeaderLabels({QString(), QString()});
    for (int column = 0; column < titles.size(); ++column) {
        const bool right = documentSearchColumns()[column].alignRight;
        _table->horizontalHeaderItem(column)->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft)
                                                               | Qt::AlignVCenter);
    }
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
    _fillTable();
}

void DocumentSearchResults::_fillTable()
{
    const QList<qsizetype> shown = _grid->shownRows();
    const QList<DocumentSearchColumn> &columns = documentSearchColumns();
    const bool anyPrinting = _printing.has_value();
    _table->clearContents();
    _table->setRowCount(int(shown.size()));
    _actions->clearContents();
    _actions->setRowCount(int(shown.size()));
    for (int line = 0; line < shown.size(); ++line) {
        const Row &row = _grid->rows()[shown[line]];
        const DocumentSearchCells &cells = _grid->cells(shown[line]);
        for (int column = 0; column < columns.size(); ++column) {
            const QString &text = cells[std::size_t(column)];
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment((columns[column].alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            // A debt left is red; only exactly "0,00" reads as none.
            const bool debt = columns[column].label == u"Valor Dívida" && text != u"0,00";
            item->setForeground(debt ? BvLook::Colour::fieldError : BvLook::Colour::text);
            _table->setItem(line, column, item);
        }
        _actions->setCellWidget(line, stateColumn,
                                new DocumentSearchStateMarker(row, FervText::tr(documentSearchStatus(row)), _actions));
        const QString document = row.value(u"Documento").trimmed();
        if (anyPrinting && *_printing == document) {
            auto *cell = new QWidget(_actions);
            auto *box = new QHBoxLayout(cell);
            box->setContentsMargins(0, 0, 0, 0);
            auto *spinner = new BusyIndicator(BvLook::seed, 18, cell);
            spinner->setObjectName(QStringLiteral("printingSpinner"));
            box->addWidget(spinner, 0, Qt::AlignCenter);
            _actions->setCellWidget(line, pdfColumn, cell);
            continue;
        }
        const bool canPrint = financeDocumentCanPrint(row);
        auto *pdf = new QToolButton(_actions);
        pdf->setObjectName(QStringLiteral("pdfButton"));
        pdf->setAutoRaise(true);
        static const QIcon pdfIcon(QStringLiteral(":/assets/classic/document-pdf.png"));
        pdf->setIcon(pdfIcon);
        pdf->setIconSize(QSize(18, 18));
        pdf->setToolTip(FervText::tr(canPrint ? QStringLiteral("Ver PDF") : QStringLiteral("PDF indisponível")));
        pdf->setEnabled(canPrint && !anyPrinting);
        // Queued: the print redraws the table, and with it this button.
        connect(
            pdf, &QToolButton::clicked, this,
            [this, row] {
                if (_print)
                    _print(row);
            },
            Qt::QueuedConnection);
        _actions->setCellWidget(line, pdfColumn, pdf);
    }
}
