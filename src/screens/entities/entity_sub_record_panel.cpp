#include "screens/entities/entity_sub_record_panel.h"

#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_sub_records.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace EntitySubRecords;

constexpr int _columnMinimum = 125;
constexpr int _buttonsWidth = 52;
constexpr int _fileButtonsWidth = 100;

QTableWidget *_newTable(const QString &name)
{
    auto *table = new QTableWidget;
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setAlternatingRowColors(true);
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(_columnMinimum);
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2;"
                                         " font-weight: bold; border: none; padding: 6px; }")
                              .arg(BvLook::css(BvLook::Colour::tableHeader), BvLook::css(BvLook::Colour::tableHeaderText)));
    return table;
}

QToolButton *_iconButton(const QString &icon, const QString &tip)
{
    auto *button = new QToolButton;
    button->setIcon(QIcon(QStringLiteral(":/assets/icons/") + icon));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setToolTip(FervText::tr(tip));
    button->setAccessibleName(button->toolTip());
    return button;
}

QLabel *_redLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::formError)));
    return label;
}

} // namespace

EntitySubRecordPanel::EntitySubRecordPanel(EntityEditorController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("entity-sub-records"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(10);

    _header = new QWidget;
    auto *header = new QHBoxLayout(_header);
    header->setContentsMargins(0, 0, 0, 0);
    _new = bvButton(QString(),
                    [this] { TaskStarter::start(this, _controller->openTabDialog(_controller->tabIndex())); });
    _new->setObjectName(QStringLiteral("entity-tab-new"));
    _new->setIcon(QIcon(QStringLiteral(":/assets/icons/plus.svg")));
    header->addWidget(_new);
    header->addStretch();
    _busy = new BusyIndicator(BvLook::seed, 18);
    header->addWidget(_busy);
    layout->addWidget(_header);

    _fileHeader = new QWidget;
    auto *files = new FlowLayout(_fileHeader, 12, 8);
    files->setContentsMargins(0, 0, 0, 0);
    _fileDescription = new QLineEdit;
    _fileDescription->setObjectName(QStringLiteral("entity-file-description"));
    _fileDescription->setMaxLength(250);
    _fileDescription->setFixedWidth(bvFitWidth(this, 300));
    FervText::build(_fileDescription, [this] {
        _fileDescription->setPlaceholderText(FervText::tr(QStringLiteral("Descrição")));
        _fileDescription->setAccessibleName(_fileDescription->placeholderText());
    });
    connect(_fileDescription, &QLineEdit::textEdited, this,
            [this](const QString &text) { _controller->setFileDescription(text); });
    files->addWidget(_fileDescription);
    _chooseFile = bvButton(
        QStringLiteral("Escolher ficheiro"), [this] { TaskStarter::start(this, _controller->chooseFile()); }, true);
    _chooseFile->setObjectName(QStringLiteral("entity-file-choose"));
    _chooseFile->setIcon(QIcon(QStringLiteral(":/assets/icons/attach.svg")));
    files->addWidget(_chooseFile);
    _fileName = new QLabel;
    _fileName->setObjectName(QStringLiteral("entity-file-name"));
    _fileName->setTextFormat(Qt::PlainText);
    _fileName->setMinimumHeight(36);
    files->addWidget(_fileName);
    _upload = bvButton(QString(), [this] { TaskStarter::start(this, _controller->uploadFile()); });
    _upload->setObjectName(QStringLiteral("entity-file-upload"));
    files->addWidget(_upload);
    layout->addWidget(_fileHeader);

    _error = _redLabel(QStringLiteral("entity-tab-error"));
    layout->addWidget(_error);
    _table = _newTable(QStringLiteral("entity-tab-table"));
    connect(_table, &QTableWidget::cellClicked, this,
            [this](int row, int column) { _cellClicked(_controller->tabIndex(), row, column); });
    layout->addWidget(_table);
    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("entity-tab-empty"));
    _empty->setTextFormat(Qt::PlainText);
    layout->addWidget(_empty);

    _methods = new QWidget;
    auto *methods = new QVBoxLayout(_methods);
    methods->setContentsMargins(0, 12, 0, 0);
    auto *methodsHeader = new QHBoxLayout;
    _methodsHeading = new QLabel;
    _methodsHeading->setObjectName(QStringLiteral("entity-methods-heading"));
    _methodsHeading->setTextFormat(Qt::PlainText);
    QFont bold = _methodsHeading->font();
    bold.setBold(true);
    _methodsHeading->setFont(bold);
    methodsHeader->addWidget(_methodsHeading, 1);
    _newMethod = bvButton(
        QStringLiteral("Nova forma"), [this] { TaskStarter::start(this, _controller->openContactMethod()); }, true);
    _newMethod->setObjectName(QStringLiteral("entity-methods-new"));
    methodsHeader->addWidget(_newMethod);
    methods->addLayout(methodsHeader);
    _methodsBusy = new QProgressBar;
    _methodsBusy->setRange(0, 0);
    _methodsBusy->setTextVisible(false);
    _methodsBusy->setFixedHeight(3);
    methods->addWidget(_methodsBusy);
    _methodsTable = _newTable(QStringLiteral("entity-methods-table"));
    connect(_methodsTable, &QTableWidget::cellClicked, this,
            [this](int row, int column) { _cellClicked(contactMethodsTable, row, column); });
    methods->addWidget(_methodsTable);
    layout->addWidget(_methods);
    layout->addStretch();
}

void EntitySubRecordPanel::refresh()
{
    const int tab = _controller->tabIndex();
    if (!isSubRecordTab(tab))
        return;
    const bool fileTab = tab == files;
    _header->setVisible(!fileTab);
    _fileHeader->setVisible(fileTab);
    _new->setText(FervText::tr(EntitySubRecords::newButton(tab)));
    _new->setEnabled(!_controller->isNew());
    _busy->setVisible(_controller->tabLoading());

    const bool uploading = _controller->uploading();
    if (_fileDescription->text() != _controller->fileDescription())
        _fileDescription->setText(_controller->fileDescription());
    _fileDescription->setReadOnly(uploading);
    _chooseFile->setEnabled(!uploading);
    const auto &chosen = _controller->chosenFile();
    _fileName->setText(chosen ? chosen->name : FervText::tr(QStringLiteral("Nenhum ficheiro selecionado")));
    _upload->setText(FervText::tr(uploading ? QStringLiteral("A guardar…") : QStringLiteral("Adicionar")));
    _upload->setEnabled(chosen.has_value() && !uploading);

    const std::optional<QString> &error = _controller->tabError();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    const RowList rows = _controller->tabRows(tab).value_or(RowList());
    if (tab != _shownTab || rows != _rows) {
        _shownTab = tab;
        _rows = rows;
        _fill(_table, tab, rows);
    }
    _table->setVisible(!error);
    _empty->setText(FervText::format(QStringLiteral("Nenhum {p0}."), {FervText::tr(caption(tab)).toLower()}));
    _empty->setVisible(!error && rows.isEmpty() && !_controller->tabLoading());

    _methods->setVisible(tab == contacts);
    if (tab == contacts) {
        _methodsHeading->setText(_controller->contactMethodsHeading());
        _newMethod->setEnabled(_controller->selectedContact().has_value() && !_controller->contactMethodsLoading());
        _methodsBusy->setVisible(_controller->contactMethodsLoading());
        if (_controller->contactMethods() != _methodRows || _methodsTable->columnCount() == 0) {
            _methodRows = _controller->contactMethods();
            _fill(_methodsTable, contactMethodsTable, _methodRows);
        }
    }
}

void EntitySubRecordPanel::_fill(QTableWidget *table, int tableNumber, const RowList &rows)
{
    const QList<BvColumn> &columns = EntitySubRecords::columns(tableNumber);
    const int buttonsColumn = int(columns.size());
    table->clear();
    table->setColumnCount(buttonsColumn + 1);
    table->setRowCount(int(rows.size()));
    QStringList titles;
    for (const BvColumn &column : columns)
        titles << FervText::tr(column.title);
    titles << QString();
    table->setHorizontalHeaderLabels(titles);
    QHeaderView *header = table->horizontalHeader();
    for (int c = 0; c < buttonsColumn; ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    header->setSectionResizeMode(buttonsColumn, QHeaderView::Fixed);
    const int buttonsWidth = tableNumber == files ? _fileButtonsWidth : _buttonsWidth;
    header->resizeSection(buttonsColumn, buttonsWidth);
    table->setMinimumWidth(qMin(600, _columnMinimum * buttonsColumn + buttonsWidth));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < buttonsColumn; ++c) {
            auto *item = new QTableWidgetItem(cellText(rows[r], columns[c]));
            item->setToolTip(item->text());
            table->setItem(r, c, item);
        }
        table->setCellWidget(r, buttonsColumn, _rowButtons(tableNumber, rows[r]));
    }
    table->resizeRowsToContents();
    int height = header->sizeHint().height() + 2 * table->frameWidth();
    for (int r = 0; r < table->rowCount(); ++r)
        height += table->rowHeight(r);
    height += table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(height);
}

QWidget *EntitySubRecordPanel::_rowButtons(int tableNumber, const Row &row)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    if (tableNumber == files) {
        auto *open = _iconButton(QStringLiteral("open.svg"), QStringLiteral("Abrir ficheiro"));
        open->setObjectName(QStringLiteral("entity-file-open"));
        connect(open, &QToolButton::clicked, this, [this, row] { _controller->openFile(row); });
        layout->addWidget(open);
        auto *remove = _iconButton(QStringLiteral("trash.svg"), QStringLiteral("Eliminar ficheiro"));
        remove->setObjectName(QStringLiteral("entity-file-delete"));
        remove->setEnabled(row.value(u"Sistema") != u"1");
        connect(remove, &QToolButton::clicked, this,
                [this, row] { TaskStarter::start(this, _controller->deleteFile(row)); });
        layout->addWidget(remove);
        return cell;
    }
    auto *edit = _iconButton(QStringLiteral("edit.svg"), QStringLiteral("Alterar registo"));
    edit->setObjectName(QStringLiteral("entity-row-edit"));
    connect(edit, &QToolButton::clicked, this, [this, tableNumber, row] {
        if (tableNumber == contactMethodsTable)
            TaskStarter::start(this, _controller->openContactMethod(row));
        else
            TaskStarter::start(this, _controller->openTabDialog(tableNumber, row));
    });
    layout->addWidget(edit);
    return cell;
}

void EntitySubRecordPanel::_cellClicked(int tableNumber, int row, int column)
{
    const RowList &rows = tableNumber == contactMethodsTable ? _methodRows : _rows;
    if (row < 0 || row >= rows.size() || column >= int(EntitySubRecords::columns(tableNumber).size()))
        return;
    const Row chosen = rows[row];
    switch (tableNumber) {
    case contacts:
        TaskStarter::start(this, _controller->selectContact(chosen));
        return;
    case files:
        _controller->openFile(chosen);
        return;
    case contactMethodsTable:
        TaskStarter::start(this, _controller->openContactMethod(chosen));
        return;
    default:
        TaskStarter::start(this, _controller->openTabDialog(tableNumber, chosen));
        return;
    }
}
