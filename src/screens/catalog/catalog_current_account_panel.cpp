/*
 * Builds the stock movements tab and keeps it in step with its controller. User input goes to the
 * controller, whose changed() signal brings control back to _refresh(), where fields, messages,
 * table and page buttons are redrawn from the controller's state. Texts that depend on the
 * language are set apart in _retranslate(), which runs before _refresh() when the language
 * callback fires. Showing the panel pulls in the editor's current reference, and the date dialog
 * runs as a coroutine that has to cope with the panel disappearing meanwhile.
 */
#include "screens/catalog/catalog_current_account_panel.h"

#include "screens/catalog/catalog_current_account_controller.h"
#include "screens/catalog/catalog_line_panel.h"
#include "services/catalog/catalog_account_text.h"
#include "services/values/iso_date.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_calendar.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/shipped_icon.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString _t(const QString &portuguese)
{
    return CatalogAccountText::text(portuguese);
}

// Takes the Portuguese source text and translates it here, so the stored message does not depend
// on the language. An empty source hides the label as well as clearing it.
void _showError(QLabel *label, const QString &source)
{
    // The reference's message goes through the catalogue once more, as the
    // panel's error text does.
    label->setText(source.isEmpty() ? QString() : FervText::tr(_t(source)));
    label->setVisible(!source.isEmpty());
}

QCoro::Task<std::optional<QDate>> _calendar(QWidget *parent, QDate start)
{
    // The dialog is a child of the panel and is destroyed with it. The QPointer turns null in that
    // case, which is checked after the wait.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(_t(QStringLiteral("Escolher data")));
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new BvCalendar;
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2200, 1, 1));
    calendar->setSelectedDate(start);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Activating a day in the grid, by double click or Enter, accepts the dialog just as OK does.
    QObject::connect(calendar->grid(), &QCalendarWidget::activated, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    const int code = co_await openDialog(dialog);
    std::optional<QDate> picked;
    // The date is read before deleteLater(), while the calendar still exists. Cancel, or a dialog
    // already destroyed, leaves the result empty.
    if (dialog) {
        if (code == QDialog::Accepted)
            picked = calendar->grid()->selectedDate();
        dialog->deleteLater();
    }
    co_return picked;
}

} // namespace

CatalogCurrentAccountPanel::CatalogCurrentAccountPanel(CatalogCurrentAccountController *controller,
                                                       std::function<QString()> reference, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _articleReference(std::move(reference))
{
    // The panel becomes the controller's QObject parent, so the controller is deleted with it and
    // must not have another owner.
    _controller->setParent(this);
    auto *outer = new QVBoxLayout(this);

    auto *inputs = new QHBoxLayout;
    auto *referenceBox = new QVBoxLayout;
    _referenceLabel = new QLabel;
    _reference = new QLineEdit(_controller->reference());
    _reference->setObjectName(QStringLiteral("account-reference"));
    // The same limit of 50 characters that typeReference() applies, so the field and the
    // controller hold the same text.
    _reference->setMaxLength(50);
    _referenceError = CatalogLinePanel::fieldMessage(QStringLiteral("account-reference-message"));
    referenceBox->addWidget(_referenceLabel);
    referenceBox->addWidget(_reference);
    referenceBox->addWidget(_referenceError);
    inputs->addLayout(referenceBox, 2);
    QList<BvValueListEntry> views;
    // These labels are still the source texts; _retranslate() replaces the entries with translated
    // ones under the same keys.
    for (const CatalogAccount::View &view : CatalogAccount::views())
        views << BvValueListEntry{view.key, view.label};
    _view = new BvValueList({}, views);
    _view->setObjectName(QStringLiteral("account-view"));
    _view->setInitialValue(_controller->view());
    _view->setOnChanged([this](const QVariant &value) { _controller->chooseView(value.toString()); });
    inputs->addWidget(_view, 2, Qt::AlignTop);
    // The field, label and message members are still null here and are filled in through reference
    // parameters.
    inputs->addWidget(_dateField(_start, _startLabel, _startError, true), 2);
    inputs->addWidget(_dateField(_end, _endLabel, _endError, false), 2);
    _search = new QPushButton;
    _search->setObjectName(QStringLiteral("account-search"));
    // Level with the fields, above the line their messages keep.
    auto *searchColumn = new QVBoxLayout;
    searchColumn->addStretch();
    searchColumn->addWidget(_search);
    // An empty message label takes the same place as those under the fields, which lifts the
    // button to the height of the inputs.
    searchColumn->addWidget(CatalogLinePanel::fieldMessage());
    inputs->addLayout(searchColumn);
    outer->addLayout(inputs);

    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *block = new QVBoxLayout(frame);
    _title = new QLabel;
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    block->addWidget(_title);
    _progress = new QProgressBar;
    // Equal minimum and maximum put the bar into its busy state, as the length of the request is
    // not known.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    block->addWidget(_progress);
    _error = CatalogLinePanel::errorLabel();
    _error->setObjectName(QStringLiteral("account-error"));
    _error->setWordWrap(true);
    block->addWidget(_error);
    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("account-empty"));
    block->addWidget(_empty);
    _table = new QTableWidget;
    _table->setObjectName(QStringLiteral("account-table"));
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->verticalHeader()->hide();
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Clickable headers are needed for sectionClicked, which drives the sorting. The table's own
    // sorting stays off, because it would order just the rows of the page shown.
    _table->horizontalHeader()->setSectionsClickable(true);
    block->addWidget(_table, 1);
    auto *footer = new QHBoxLayout;
    _sizesLabel = new QLabel;
    footer->addWidget(_sizesLabel);
    // The entry for -1 shows all rows. Its label is a word to be translated, so it stays blank
    // until _retranslate() sets it.
    _sizes = new BvValueList({}, {{5, "5"}, {10, "10"}, {25, "25"}, {50, "50"}, {-1, QString()}});
    _sizes->setObjectName(QStringLiteral("account-sizes"));
    _sizes->setSearchable(false);
    _sizes->setMaximumWidth(140);
    _sizes->setInitialValue(_controller->perPage());
    _sizes->setOnChanged([this](const QVariant &value) { _controller->setPerPage(value.toInt()); });
    footer->addWidget(_sizes);
    footer->addStretch();
    _previous = new QPushButton;
    _previous->setObjectName(QStringLiteral("account-previous"));
    _pageText = new QLabel;
    _pageText->setObjectName(QStringLiteral("account-page"));
    // Reserves room for a wide page text, so the buttons beside it do not shift as the numbers
    // grow.
    _pageText->setMinimumWidth(_pageText->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));
    _pageText->setAlignment(Qt::AlignCenter);
    _next = new QPushButton;
    _next->setObjectName(QStringLiteral("account-next"));
    footer->addWidget(_previous);
    footer->addWidget(_pageText);
    footer->addWidget(_next);
    block->addLayout(footer);
    outer->addWidget(frame, 1);

    // textEdited fires for the user's edits and not for setText(), so the updates made by
    // _refresh() do not come back as typing and clear the results.
    connect(_reference, &QLineEdit::textEdited, _controller, &CatalogCurrentAccountController::typeReference);
    connect(_reference, &QLineEdit::returnPressed, this, &CatalogCurrentAccountPanel::searchPressed);
    connect(_search, &QPushButton::clicked, this, &CatalogCurrentAccountPanel::searchPressed);
    connect(_previous, &QPushButton::clicked, _controller, &CatalogCurrentAccountController::previousPage);
    connect(_next, &QPushButton::clicked, _controller, &CatalogCurrentAccountController::nextPage);
    // A header section is just a position. _columns, refilled at each refresh, turns it into the
    // column key the controller sorts by, and the bounds check covers a click that matches no
    // known column.
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < _columns.size())
            _controller->sortBy(_columns.at(section));
    });
    connect(_controller, &CatalogCurrentAccountController::changed, this, &CatalogCurrentAccountPanel::_refresh);
    connect(_controller, &CatalogCurrentAccountController::searchStarted, this,
            [this] { _table->horizontalScrollBar()->setValue(0); });
    FervText::build(this, [this] {
        _retranslate();
        _refresh();
    });
}

// Builds one date input with its label, calendar button and message line, handing the widgets back
// through the references. The flag selects the start or the end date for the names, the slots and
// the picker.
QWidget *CatalogCurrentAccountPanel::_dateField(QLineEdit *&field, QLabel *&label, QLabel *&error, bool start)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel;
    field = new QLineEdit(start ? _controller->start() : _controller->end());
    field->setObjectName(start ? QStringLiteral("account-start") : QStringLiteral("account-end"));
    // QLineEdit has no signal of its own for every loss of focus, so the panel watches the field's
    // events in eventFilter().
    field->installEventFilter(this);
    error = CatalogLinePanel::fieldMessage(start ? QStringLiteral("account-start-message")
                                                 : QStringLiteral("account-end-message"));
    auto *calendar = new QToolButton;
    calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
    calendar->setObjectName(start ? QStringLiteral("account-start-calendar") : QStringLiteral("account-end-calendar"));
    _calendars << calendar;
    auto *row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(calendar);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(error);
    // Both slots have the same signature, which lets one connect call choose between them.
    connect(field, &QLineEdit::textEdited, _controller,
            start ? &CatalogCurrentAccountController::typeStart : &CatalogCurrentAccountController::typeEnd);
    // Enter gives up the focus; leaving searches when the range changed.
    connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
    connect(calendar, &QToolButton::clicked, this, [this, start] { _pickDate(start); });
    return box;
}

bool CatalogCurrentAccountPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The visibility test keeps a field that loses focus in a hidden panel from starting a search.
    // During construction the events of a field are compared with members that may still be null,
    // which simply do not match.
    if (event->type() == QEvent::FocusOut && (watched == _start || watched == _end) && isVisible())
        _controller->dateLeft();
    // The event is passed on to the base class, so the field still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

// Opens the calendar on the date typed, or on today when the text is not a valid date, and passes
// the choice to the controller. The wait can outlast the panel.
void CatalogCurrentAccountPanel::_pickDate(bool start)
{
    const QString text = (start ? _start : _end)->text();
    const QDate shown = QDate::fromString(text.trimmed(), Qt::ISODate);
    QPointer<CatalogCurrentAccountPanel> self(this);
    // The lambda captures nothing and takes its data as parameters. Parameters are copied into the
    // coroutine frame, whereas captures would live in the temporary lambda object and be gone when
    // the coroutine resumes.
    TaskStarter::start(this, [](QPointer<CatalogCurrentAccountPanel> self, QDate from, bool start) -> QCoro::Task<> {
        const std::optional<QDate> picked = co_await _calendar(self, from);
        // The panel may have been destroyed or hidden while the dialog was open; the choice is
        // then dropped and no search starts.
        if (self && picked && self->isVisible())
            self->_controller->pickDate(start, *picked);
    }(self, shown.isValid() ? shown : QDate::currentDate(), start));
}

// Pulls the reference from the editor. Calling it repeatedly is cheap, since setArticle() returns
// early when the trimmed reference equals the last one taken, and a reference typed here by hand
// survives that.
void CatalogCurrentAccountPanel::follow()
{
    if (_articleReference)
        _controller->setArticle(_articleReference());
}

void CatalogCurrentAccountPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void CatalogCurrentAccountPanel::searchPressed()
{
    // The task belongs to the controller, which runs it. Enter in the reference field comes here
    // too, even while the button is disabled, and the new ticket then makes the earlier reply
    // stale.
    TaskStarter::start(_controller, _controller->search());
}

void CatalogCurrentAccountPanel::_retranslate()
{
    _referenceLabel->setText(_t(QStringLiteral("Referência")));
    _view->setDecoration({_t(QStringLiteral("Movimento"))});
    // The list is rebuilt with the same keys and new labels, so a key means the same view in each
    // language.
    QList<BvValueListEntry> views;
    for (const CatalogAccount::View &view : CatalogAccount::views())
        views << BvValueListEntry{view.key, _t(view.label)};
    _view->setEntries(views);
    _startLabel->setText(_t(QStringLiteral("Data início (AAAA-MM-DD)")));
    _endLabel->setText(_t(QStringLiteral("Data fim (AAAA-MM-DD)")));
    for (QToolButton *calendar : std::as_const(_calendars))
        calendar->setToolTip(_t(QStringLiteral("Escolher data")));
    _search->setText(_t(QStringLiteral("Pesquisar")));
    _empty->setText(_t(QStringLiteral("Sem movimentos")));
    _sizesLabel->setText(_t(QStringLiteral("Regs/pág.:")));
    _sizes->setEntries({{5, "5"}, {10, "10"}, {25, "25"}, {50, "50"}, {-1, _t(QStringLiteral("Todos"))}});
    _previous->setText(_t(QStringLiteral("Anterior")));
    _next->setText(_t(QStringLiteral("Próximo")));
}

// Redraws the whole panel from the controller's state. It runs on every changed() signal,
// including those caused by typing, so it must not start a search or edit the controller.
void CatalogCurrentAccountPanel::_refresh()
{
    const CatalogCurrentAccountController &account = *_controller;
    // Writing the text just when it differs keeps the cursor and the undo history in place while
    // the user types.
    if (_reference->text() != account.reference())
        _reference->setText(account.reference());
    if (_start->text() != account.start())
        _start->setText(account.start());
    if (_end->text() != account.end())
        _end->setText(account.end());
    if (_view->value().toString() != account.view())
        _view->setInitialValue(account.view());
    _showError(_referenceError, account.referenceMessage());
    _showError(_startError, account.startMessage());
    _showError(_endError, account.endMessage());
    _title->setText(_t(CatalogAccount::view(account.view()).title));
    _search->setEnabled(!account.loading());
    _progress->setVisible(account.loading());
    _error->setText(account.error().isEmpty() ? QString() : FervText::tr(account.error()));
    _error->setVisible(!account.error().isEmpty());
    // The text for no movements needs all three conditions, so it stays hidden during a search and
    // next to an error. It also shows before the first search, when there are no rows yet.
    _empty->setVisible(account.error().isEmpty() && !account.loading() && account.rows().isEmpty());

    const CatalogAccount::Page page = account.shown();
    // Must be replaced together with the headers, because the click handler looks up sections
    // here.
    _columns = page.columns;
    QStringList heads;
    for (const QString &column : page.columns)
        heads << _t(CatalogAccount::head(column));
    // Dropping the rows first deletes the old items, so no text, shade or alignment from the
    // previous page is left over.
    _table->setRowCount(0);
    _table->setColumnCount(int(page.columns.size()));
    _table->setHorizontalHeaderLabels(heads);
    _table->setRowCount(int(page.cells.size()));
    const QColor shade = palette().color(QPalette::AlternateBase);
    for (int row = 0; row < page.cells.size(); ++row) {
        for (int column = 0; column < page.columns.size(); ++column) {
            auto *item = new QTableWidgetItem(page.cells.at(row).at(column));
            // kinds runs parallel to the columns, and positions further down runs parallel to the
            // rows.
            if (page.kinds.at(column) == CatalogAccount::Kind::number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Shaded by the place in the whole sorted result, the first one shaded.
            if (page.positions.at(row) % 2 == 0)
                item->setBackground(shade);
            // The table takes ownership of the item.
            _table->setItem(row, column, item);
        }
    }
    QHeaderView *header = _table->horizontalHeader();
    // The sort column may be unset or absent from the columns shown. Both give -1, and the
    // indicator is then hidden.
    const qsizetype sorted = account.sortColumn() ? page.columns.indexOf(*account.sortColumn()) : -1;
    header->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        header->setSortIndicator(int(sorted), account.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    _table->resizeColumnsToContents();
    // The index counts from 0 and the text from 1, so index 0 of 3 pages reads "1 / 3".
    _pageText->setText(QStringLiteral("%1 / %2").arg(account.pageIndex() + 1).arg(page.count));
    _previous->setEnabled(account.pageIndex() > 0);
    _next->setEnabled(account.pageIndex() + 1 < page.count);
}
