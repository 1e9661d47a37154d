#include "screens/catalog/catalog_line_list.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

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
    _stack->addWidget(_blank);

    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("line-list-search"));
    _search->setMaximumWidth(340);
    _search->setClearButtonEnabled(true);
    _search->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _searchLabel = new QLabel;
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(_searchLabel);
    searchRow->addWidget(_search);
    searchRow->addStretch();
    layout->addLayout(searchRow);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("line-list-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::Colour::formError.name()));
    layout->addWidget(_error);
    _progress = new QProgressBar;
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);
    _table = new QTableWidget(0, int(_columns.size()) + 1);
    _table->setObjectName(QStringLiteral("line-list-table"));
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->verticalHeader()->hide();
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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

    connect(_search, &QLineEdit::textEdited, this, &CatalogLineList::searchChanged);
    connect(_sizes, &QComboBox::activated, this,
            [this](int index) { Q_EMIT pageSizeChosen(_sizes->itemData(index).toInt()); });
    connect(_previous, &QPushButton::clicked, this, &CatalogLineList::previousPage);
    connect(_next, &QPushButton::clicked, this, &CatalogLineList::nextPage);
    connect(_add, &QPushButton::clicked, this, &CatalogLineList::addRequested);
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
    titles << QString();
    _table->setHorizontalHeaderLabels(titles);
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
    _table->setRowCount(0);
    _table->setColumnCount(int(_columns.size()) + 1);
    _retranslate();
}

void CatalogLineList::show(const View &view, const RowButtons &buttons)
{
    _stack->setCurrentIndex(view.blank ? 0 : 1);
    _errorSource = view.error;
    _error->setText(view.error.isEmpty() ? QString() : FervText::tr(view.error));
    _error->setVisible(!view.error.isEmpty());
    _progress->setVisible(view.busy);
    _table->setRowCount(0);
    _table->setRowCount(int(view.cells.size()));
    for (int row = 0; row < view.cells.size(); ++row) {
        const QStringList &cells = view.cells.at(row);
        for (int column = 0; column < cells.size() && column < _columns.size(); ++column)
            _table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        if (buttons) {
            auto *box = new QWidget;
            auto *boxLayout = new QHBoxLayout(box);
            boxLayout->setContentsMargins(2, 0, 2, 0);
            for (QPushButton *button : buttons(row)) {
                button->setEnabled(!view.busy);
                boxLayout->addWidget(button);
            }
            _table->setCellWidget(row, int(_columns.size()), box);
        }
    }
    _table->resizeColumnsToContents();
    _empty->setVisible(!view.busy && view.cells.isEmpty());
    _page->setText(QString::number(view.page + 1));
    _previous->setEnabled(view.previous);
    _next->setEnabled(view.next);
    _add->setEnabled(!view.busy && view.canAdd);
}
