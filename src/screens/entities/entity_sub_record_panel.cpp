/*
 * Builds the widgets for all sub-record tabs once and reuses them: refresh() shows or hides parts
 * and fills them for the tab the controller has selected. Taps on the buttons and on the two
 * tables end in controller calls, several of them started through TaskStarter. The class connects
 * to none of the controller's signals, so refresh() has to be called from outside after a change
 * of state. The upper table changes its contents and its table number with the tab, while the
 * lower one shows contact methods throughout.
 */
#include "screens/entities/entity_sub_record_panel.h"

#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_sub_records.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace EntitySubRecords;

// Plain text format shows a message as it is; with the default, Qt would render one that looks
// like markup as rich text. Wrapping lets a long message grow downwards instead of widening the
// panel.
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

// Creates the parts in their order on screen. Texts that depend on the tab or on an upload are
// left empty until the first refresh(), which therefore has to run before the panel is of use.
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
    // The tab index is read at the click, not when the button is made, so the same button opens
    // the dialog of whichever tab is current.
    _new = bvButton(QString(),
                    [this] { TaskStarter::start(this, _controller->openTabDialog(_controller->tabIndex())); });
    _new->setObjectName(QStringLiteral("entity-tab-new"));
    // White on the filled button.
    _new->setIcon(ShippedIcon::icon(QStringLiteral("plus-white")));
    header->addWidget(_new);
    header->addStretch();
    _busy = new BusyIndicator(BvLook::seed, 18);
    header->addWidget(_busy);
    layout->addWidget(_header);

    _fileHeader = new QWidget;
    auto *files = new FlowLayout(_fileHeader, 12, 8);
    files->setContentsMargins(0, 0, 0, 0);
    // The description field with its label above it.
    auto *describe = new QWidget;
    describe->setFixedWidth(bvFitWidth(this, 300));
    auto *describeColumn = new QVBoxLayout(describe);
    describeColumn->setContentsMargins(0, 0, 0, 0);
    describeColumn->setSpacing(2);
    auto *describeLabel = new QLabel;
    describeLabel->setObjectName(QStringLiteral("entity-file-description-label"));
    describeLabel->setTextFormat(Qt::PlainText);
    describeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
    _fileDescription = new QLineEdit;
    _fileDescription->setObjectName(QStringLiteral("entity-file-description"));
    _fileDescription->setMaxLength(250);
    describeLabel->setBuddy(_fileDescription);
    FervText::build(_fileDescription, [this, describeLabel] {
        describeLabel->setText(FervText::tr(QStringLiteral("Descrição")));
        _fileDescription->setAccessibleName(describeLabel->text());
    });
    // textEdited comes from the user's editing only. With textChanged, the setText() in refresh()
    // would send the controller's own value back to it.
    connect(_fileDescription, &QLineEdit::textEdited, this,
            [this](const QString &text) { _controller->setFileDescription(text); });
    describeColumn->addWidget(describeLabel);
    describeColumn->addWidget(_fileDescription);
    files->addWidget(describe);
    _chooseFile = bvButton(
        QStringLiteral("Escolher ficheiro"), [this] { TaskStarter::start(this, _controller->chooseFile()); }, true);
    _chooseFile->setObjectName(QStringLiteral("entity-file-choose"));
    _chooseFile->setIcon(ShippedIcon::icon(QStringLiteral("attach")));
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
    _table = new SubRecordTable(QStringLiteral("entity-tab-table"));
    // The table number is asked for at the tap, since refresh() gives this table another number
    // with each tab. The methods table below passes a constant instead.
    connect(_table, &SubRecordTable::rowTapped, this, [this](const Row &row) { _rowTapped(_table->tableNumber(), row); });
    connect(_table, &SubRecordTable::actionTriggered, this, [this](const Row &row, SubRecordTable::Action action) {
        _actionTriggered(_table->tableNumber(), row, action);
    });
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
    // Kept in place while no methods load: the methods table stays put
    // under the pointer as a contact is chosen.
    QSizePolicy kept = _methodsBusy->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _methodsBusy->setSizePolicy(kept);
    methods->addWidget(_methodsBusy);
    _methodsTable = new SubRecordTable(QStringLiteral("entity-methods-table"));
    connect(_methodsTable, &SubRecordTable::rowTapped, this,
            [this](const Row &row) { _rowTapped(contactMethodsTable, row); });
    connect(_methodsTable, &SubRecordTable::actionTriggered, this,
            [this](const Row &row, SubRecordTable::Action action) {
                _actionTriggered(contactMethodsTable, row, action);
            });
    methods->addWidget(_methodsTable);
    layout->addWidget(_methods);
    layout->addStretch();
}

void EntitySubRecordPanel::refresh()
{
    const int tab = _controller->tabIndex();
    // On any other tab nothing is touched, and the widgets keep their last state.
    if (!isSubRecordTab(tab))
        return;
    const bool fileTab = tab == files;
    _header->setVisible(!fileTab);
    _fileHeader->setVisible(fileTab);
    _new->setText(FervText::tr(EntitySubRecords::newButton(tab)));
    _new->setEnabled(!_controller->isNew());
    _busy->setVisible(_controller->tabLoading());

    const bool uploading = _controller->uploading();
    // setText() moves the cursor to the end. While the user types, the controller already holds
    // the same text, so skipping the call lets an edit in the middle of the field go on where it
    // was.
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
    // Rows that aren't there yet count as an empty list, so the lines of the previous tab don't
    // stay on screen.
    const RowList rows = _controller->tabRows(tab).value_or(RowList());
    _table->showRows(tab, rows);
    // Tests whether there is an error, not whether it has text: even an empty message hides the
    // table and the empty note.
    _table->setVisible(!error);
    _empty->setText(FervText::format(QStringLiteral("Nenhum {p0}."), {FervText::tr(caption(tab)).toLower()}));
    // The note waits until loading is over; otherwise it would claim there are no rows while they
    // are still on their way.
    _empty->setVisible(!error && rows.isEmpty() && !_controller->tabLoading());

    _methods->setVisible(tab == contacts);
    // The lower part is filled on the contacts tab only, the one place it shows. A new method
    // needs a chosen contact to belong to and waits while that contact's methods load.
    if (tab == contacts) {
        _methodsHeading->setText(_controller->contactMethodsHeading());
        _newMethod->setEnabled(_controller->selectedContact().has_value() && !_controller->contactMethodsLoading());
        _methodsBusy->setVisible(_controller->contactMethodsLoading());
        _methodsTable->showRows(contactMethodsTable, _controller->contactMethods());
    }
}

// Chooses by table number what a tap on a line means. A contact is selected, which is what the
// methods table below depends on; a file is opened; a contact method or a row of another tab opens
// its dialog.
void EntitySubRecordPanel::_rowTapped(int tableNumber, const Row &row)
{
    switch (tableNumber) {
    case contacts:
        TaskStarter::start(this, _controller->selectContact(row));
        return;
    case files:
        _controller->openFile(row);
        return;
    case contactMethodsTable:
        TaskStarter::start(this, _controller->openContactMethod(row));
        return;
    default:
        TaskStarter::start(this, _controller->openTabDialog(tableNumber, row));
        return;
    }
}

// Handles the buttons of a line for both tables. Opening and removing concern files and ignore the
// table number; editing uses it to tell a contact method from a tab's row. For a contact, this is
// the way to its dialog, since a tap on the line selects it.
void EntitySubRecordPanel::_actionTriggered(int tableNumber, const Row &row, SubRecordTable::Action action)
{
    switch (action) {
    case SubRecordTable::Action::open:
        _controller->openFile(row);
        return;
    case SubRecordTable::Action::remove:
        TaskStarter::start(this, _controller->deleteFile(row));
        return;
    case SubRecordTable::Action::edit:
        if (tableNumber == contactMethodsTable)
            TaskStarter::start(this, _controller->openContactMethod(row));
        else
            TaskStarter::start(this, _controller->openTabDialog(tableNumber, row));
        return;
    }
}
