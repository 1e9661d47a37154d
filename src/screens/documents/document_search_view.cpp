/*
 * Builds the search form and keeps it in step with the workspace, which holds the criteria, the
 * rows and the loading state. Edits go from a field into the workspace's filters or search text,
 * and a change signal brings the state back through _refresh, which writes to a widget where it
 * differs. A search starts from the button or from Enter in a text field, through _startSearch.
 * _refreshResults then picks one of three pages, error, prompt or grid, and makes a new grid when
 * the search id changes.
 */
#include "screens/documents/document_search_view.h"

#include "screens/finance/finance_document_printer.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/documents/workspace_document_search.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/date_picker.h"
#include "widgets/document_search_company_header.h"
#include "widgets/document_search_results.h"
#include "widgets/shipped_icon.h"

#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int _leftWidth = 551;
constexpr int _listWidth = 390;
constexpr int _blockGap = 28;

QList<BvValueListEntry> _entries(const QList<LookupEntry> &lookups)
{
    QList<BvValueListEntry> entries{{QStringLiteral("%"), FervText::tr(QStringLiteral("<Todos>"))}};
    for (const LookupEntry &entry : lookups)
        entries.append({entry.code, entry.description});
    return entries;
}

// Brings a pick list up to date without touching what already agrees. _refresh runs on every
// change signal, so setting the entries each time would rebuild lists that had not changed.
void _offer(BvValueList *list, const QList<LookupEntry> &lookups, const QString &value)
{
    const QList<BvValueListEntry> entries = _entries(lookups);
    bool same = entries.size() == list->entries().size();
    for (qsizetype at = 0; same && at < entries.size(); ++at)
        same = entries[at].value == list->entries()[at].value && entries[at].label == list->entries()[at].label;
    if (!same)
        list->setEntries(entries);
    // Comes after the entries, so that the value is set against the new list.
    if (list->value().toString() != value)
        list->setInitialValue(value);
}

// The cell of a column the grid does not work out: the module's own column
// of that title, read by the workspace's cell rule.
QString _cellText(QPointer<WorkspaceController> workspace, const QString &label, const Row &row)
{
    // The grid keeps this function inside a callback, which may be called when the workspace is
    // already gone.
    if (!workspace)
        return {};
    for (const WorkspaceColumn &column : WorkspaceModules::columns(WorkspaceModules::documentSearch)) {
        // The label has to equal the column's title exactly; a label that no column bears gives an
        // empty cell.
        if (column.title == label)
            return workspace->cells().tableValue(row, column);
    }
    return {};
}

} // namespace

DocumentSearchView::DocumentSearchView(WorkspaceController *workspace, WorkspaceDocumentSearch *search,
                                       FinanceDocumentPrinter *printer, QWidget *parent)
    : QWidget(parent), _workspace(workspace), _search(search), _printer(printer)
{
    setObjectName(QStringLiteral("documentSearchView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    outer->addWidget(_buildFilters());

    // Three pages share the space under the filters, and _refreshResults decides which one shows.
    _content = new QStackedWidget(this);
    _errorCard = new QWidget(_content);
    auto *errorLayout = new QVBoxLayout(_errorCard);
    _errorText = new QLabel(_errorCard);
    _errorText->setObjectName(QStringLiteral("error"));
    // Plain text, so that angle brackets in an error message are shown as they are and not read as
    // markup.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    errorLayout->addWidget(_errorText);
    _retry = new QPushButton(_errorCard);
    _retry->setObjectName(QStringLiteral("retry"));
    _retry->setStyleSheet(BvLook::buttonSheet(true));
    _retry->setMinimumHeight(36);
    // Calls the workspace's load() and not _startSearch, so a retry does not go through the search
    // part again.
    connect(_retry, &QPushButton::clicked, this, [this] { TaskStarter::start(_workspace, _workspace->load()); });
    errorLayout->addWidget(_retry, 0, Qt::AlignLeft);
    errorLayout->addStretch(1);
    _message = new QLabel(_content);
    _message->setObjectName(QStringLiteral("message"));
    _message->setAlignment(Qt::AlignCenter);
    _resultsHolder = new QWidget(_content);
    _resultsLayout = new QVBoxLayout(_resultsHolder);
    _resultsLayout->setContentsMargins(0, 0, 0, 0);
    _content->addWidget(_errorCard);
    _content->addWidget(_message);
    _content->addWidget(_resultsHolder);
    outer->addWidget(_content, 1);

    connect(_workspace, &WorkspaceController::changed, this, &DocumentSearchView::_refresh);
    connect(_search, &WorkspaceDocumentSearch::changed, this, &DocumentSearchView::_refresh);
    // The printer is optional: without one there is nothing to connect, and _refreshResults
    // reports no document as printing.
    if (_printer)
        connect(_printer, &FinanceDocumentPrinter::printingChanged, this, &DocumentSearchView::_refresh);
    // Comes last, since _retranslate and the _refresh it ends with write to widgets of both the
    // filters and the content pages, which must exist by then.
    FervText::build(this, [this] { _retranslate(); });
}

// Builds the caption, field and calendar button of one of the two dates. It needs _left to exist,
// as that is the parent of the box.
QWidget *DocumentSearchView::_dateField(bool start)
{
    // References to the member pointers, so the assignments below fill either the start or the end
    // set and the rest of the code need not tell them apart.
    QLabel *&label = start ? _startLabel : _endLabel;
    QLineEdit *&field = start ? _start : _end;
    QToolButton *&calendar = start ? _startCalendar : _endCalendar;
    auto *box = new QWidget(_left);
    box->setFixedWidth(151);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    label = new QLabel(box);
    field = new QLineEdit(box);
    field->setObjectName(start ? QStringLiteral("startDate") : QStringLiteral("endDate"));
    field->setInputMethodHints(Qt::ImhDate);
    calendar = new QToolButton(box);
    calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
    connect(calendar, &QToolButton::clicked, this, [this, start] { _pickDate(start); });
    // textEdited fires for typing but not for setText, so the text _refresh puts in the field does
    // not come back here as an edit. A half-typed date is stored too.
    connect(field, &QLineEdit::textEdited, this, [this, start](const QString &text) { _setDate(start, text); });
    connect(field, &QLineEdit::returnPressed, this, &DocumentSearchView::_startSearch);
    auto *line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(field, 1);
    line->addWidget(calendar);
    // The caption names the field for assistive tools.
    label->setBuddy(field);
    column->addWidget(label);
    column->addLayout(line);
    return box;
}

// A pick list whose choice becomes one of the search criteria ("%" for none).
BvValueList *DocumentSearchView::_filterList(QWidget *parent, const QString &name, int width,
                                             QString Filters::*criterion)
{
    auto *list = new BvValueList({}, {}, parent);
    list->setObjectName(name);
    list->setFixedWidth(width);
    // The member pointer says which criterion this list owns, so one handler serves currency,
    // customer and document type.
    list->setOnChanged([this, criterion](const QVariant &value) {
        // A copy of the criteria as they are now, with one field changed and the whole written
        // back. Reading them at the moment of choice keeps what the other fields have set since.
        Filters filters = _workspace->filters().documentSearchFilters();
        filters.*criterion = value.toString().isEmpty() ? QStringLiteral("%") : value.toString();
        _workspace->filters().setDocumentSearchFilters(filters);
    });
    return list;
}

// Makes the two blocks of the card and returns the card that holds them. _left has to come before
// the date fields that are placed in it, and _arrange has to come last, since it moves widgets
// made here.
QWidget *DocumentSearchView::_buildFilters()
{
    // The workspace's card look: white, rounded, edged and shadowed, 14 inside.
    auto *blocks = new QWidget;
    _card = bvPaper(blocks);
    _blocks = new QGridLayout(blocks);
    _blocks->setContentsMargins(0, 0, 0, 0);
    _blocks->setHorizontalSpacing(_blockGap);
    _blocks->setVerticalSpacing(20);

    _left = new QWidget(blocks);
    _left->setMinimumWidth(_leftWidth);
    auto *left = new QVBoxLayout(_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(14);
    _header = new DocumentSearchCompanyHeader(_left);
    left->addWidget(_header);
    auto *dates = new QHBoxLayout;
    dates->setSpacing(0);
    dates->addWidget(_dateField(true), 0, Qt::AlignBottom);
    _between = new QLabel(_left);
    _between->setFixedWidth(34);
    _between->setAlignment(Qt::AlignCenter);
    dates->addWidget(_between, 0, Qt::AlignBottom);
    dates->addWidget(_dateField(false), 0, Qt::AlignBottom);
    dates->addSpacing(10);
    _currency = _filterList(_left, QStringLiteral("currency"), 205, &Filters::currency);
    dates->addWidget(_currency, 0, Qt::AlignBottom);
    dates->addStretch(1);
    left->addLayout(dates);
    left->addStretch(1);

    _right = new QWidget(blocks);
    _rightGrid = new QGridLayout(_right);
    _rightGrid->setContentsMargins(0, 0, 0, 0);
    _rightGrid->setSpacing(10);
    _customer = _filterList(_right, QStringLiteral("customer"), _listWidth, &Filters::entity);
    _type = _filterList(_right, QStringLiteral("documentType"), _listWidth, &Filters::documentType);
    auto *number = new QWidget(_right);
    // As wide as the two lists above it, so the right block keeps one edge.
    number->setFixedWidth(_listWidth);
    auto *numberColumn = new QVBoxLayout(number);
    numberColumn->setContentsMargins(0, 0, 0, 0);
    numberColumn->setSpacing(2);
    _numberLabel = new QLabel(number);
    _number = new QLineEdit(number);
    _number->setObjectName(QStringLiteral("number"));
    _number->setMaxLength(20);
    // The shared search text: typing only keeps it; Enter searches.
    connect(_number, &QLineEdit::textEdited, this,
            [this](const QString &text) { _workspace->setSearchText(text, false); });
    connect(_number, &QLineEdit::returnPressed, this, &DocumentSearchView::_startSearch);
    _numberLabel->setBuddy(_number);
    numberColumn->addWidget(_numberLabel);
    numberColumn->addWidget(_number);
    _searchButton = new QPushButton(_right);
    _searchButton->setObjectName(QStringLiteral("search"));
    _searchButton->setStyleSheet(BvLook::buttonSheet());
    _searchButton->setFixedSize(110, 36);
    connect(_searchButton, &QPushButton::clicked, this, &DocumentSearchView::_startSearch);
    _rightGrid->addWidget(_customer, 0, 0);
    _rightGrid->addWidget(_type, 2, 0);
    _rightGrid->addWidget(number, 3, 0);
    // The empty third column takes the spare width, which keeps the lists and the search button
    // together at the left.
    _rightGrid->setColumnStretch(2, 1);
    // The blocks and the search button have no cell until this call; the code above leaves their
    // places open.
    _arrange();
    return _card;
}

void DocumentSearchView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange();
}

// Side by side from 1100 wide, the left block at least 551 and half of what
// is left of the gap; below that the left block above the right one. The
// search button joins the customer's line above 900.
void DocumentSearchView::_arrange()
{
    // The width inside the card's padding on both sides, held at zero or more while the card is
    // still narrower than its padding.
    const int width = qMax(0, _card->width() - 2 * BvLook::Space::paper);
    const bool sideBySide = width >= 1100;
    // A widget's cell is chosen when it is added, so moving a block means taking it out and adding
    // it again.
    _blocks->removeWidget(_left);
    _blocks->removeWidget(_right);
    _blocks->addWidget(_left, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    _blocks->addWidget(_right, sideBySide ? 0 : 1, sideBySide ? 1 : 0, Qt::AlignTop | Qt::AlignLeft);
    // At 1200 the left block gets (1200 - 28) / 2 = 586. At 1100 the half would be 536, so the
    // minimum of 551 applies.
    _left->setFixedWidth(sideBySide ? qMax(_leftWidth, (width - _blockGap) / 2) : _leftWidth);
    // With the button beside the list the block needs 390 + 10 + 110 = 510, which 512 covers; with
    // the button underneath, the list's own width is enough.
    _right->setMinimumWidth(width <= 900 ? _listWidth : 512);
    _rightGrid->removeWidget(_searchButton);
    // Row 1, between the customer and the document type, is left free for the button. A width of
    // exactly 900 still counts as narrow; from 901 the button stands beside the list.
    if (width <= 900)
        _rightGrid->addWidget(_searchButton, 1, 0, Qt::AlignLeft);
    else
        _rightGrid->addWidget(_searchButton, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
}

// Sets the texts that depend on the language and ends with _refresh, because the entries of the
// pick lists hold translated text as well.
void DocumentSearchView::_retranslate()
{
    for (const bool start : {true, false}) {
        const QString label = FervText::tr(start ? QStringLiteral("Data inicial") : QStringLiteral("Data final"));
        (start ? _startLabel : _endLabel)->setText(label);
        (start ? _start : _end)->setAccessibleName(label);
        (start ? _startCalendar : _endCalendar)->setToolTip(FervText::format(QStringLiteral("Escolher {p0}"), {label}));
    }
    _between->setText(FervText::tr(QStringLiteral("· a")));
    _currency->setDecoration({FervText::tr(QStringLiteral("Moeda")), {}, {}});
    _customer->setDecoration({FervText::tr(QStringLiteral("Cliente")), {}, {}});
    _type->setDecoration({FervText::tr(QStringLiteral("Tipo de documento")), {}, {}});
    _numberLabel->setText(FervText::tr(QStringLiteral("Número")));
    // Reads the caption back, so it must follow the line that translates it.
    _number->setAccessibleName(_numberLabel->text());
    _searchButton->setText(FervText::tr(QStringLiteral("Pesquisar")));
    _message->setText(FervText::tr(QStringLiteral("Escolha os filtros e clique em Pesquisar.")));
    _retry->setText(FervText::tr(QStringLiteral("Tentar novamente")));
    _refresh();
}

// Copies the state of the workspace and the search part into the widgets. It may run at any change
// signal, also while the user is typing, so it must not disturb a field that is already right.
void DocumentSearchView::_refresh()
{
    const WorkspaceFilters::DocumentSearchFilters &filters = _workspace->filters().documentSearchFilters();
    _header->setHtml(_search->companyHeader());
    // setText moves the cursor to the end, so writing back the text just typed would make the
    // cursor jump when someone edits the middle of a date.
    if (_start->text() != filters.startDate)
        _start->setText(filters.startDate);
    if (_end->text() != filters.endDate)
        _end->setText(filters.endDate);
    _offer(_currency, _search->currencies(), filters.currency);
    _offer(_customer, _search->customers(), filters.entity);
    _offer(_type, _search->documentTypes(), filters.documentType);
    if (_number->text() != _workspace->searchText())
        _number->setText(_workspace->searchText());
    // Disabled both while rows load and while a search is being prepared. _startSearch tests the
    // same two states, because Enter does not go through the button.
    _searchButton->setEnabled(!_workspace->loading() && !_search->preparing());
    _refreshResults();
}

// Picks the page in order of precedence: an error hides everything else, then comes the state
// before the first search, then the grid.
void DocumentSearchView::_refreshResults()
{
    if (_workspace->error()) {
        // The grid stays as it is behind the error page, so it can show again if the same search
        // goes on after a retry.
        _errorText->setText(*_workspace->error());
        _content->setCurrentWidget(_errorCard);
        return;
    }
    const WorkspaceFilters &filters = _workspace->filters();
    if (!filters.documentSearchRun()) {
        // Before the first search has run, the prompt gives way to the still empty results page
        // while the workspace loads.
        _content->setCurrentWidget(_workspace->loading() ? _resultsHolder : _message);
        return;
    }
    // Every search gets a grid of its own: filter, sort and page start afresh.
    if (!_results || _resultsSearch != filters.documentSearchId()) {
        // The old grid is hidden at once but deleted later, when control is back in the event
        // loop, in case this refresh was set off from within one of its own calls.
        if (_results) {
            _resultsLayout->removeWidget(_results);
            _results->hide();
            _results->deleteLater();
        }
        // The grid's callbacks capture these guarded pointers and not the view, so a callback that
        // outlives one of the three objects finds null.
        const QPointer<WorkspaceController> workspace = _workspace;
        const QPointer<WorkspaceDocumentSearch> search = _search;
        const QPointer<FinanceDocumentPrinter> printer = _printer;
        _results = new DocumentSearchResults(
            [workspace](const QString &label, const Row &row) { return _cellText(workspace, label, row); },
            [search](int count) -> QCoro::Task<bool> {
                // The caller needs a task in any case, so a finished one with false stands in for
                // the missing search part. The inner lambda captures nothing, as the lambda object
                // is gone before its coroutine is.
                if (!search)
                    return []() -> QCoro::Task<bool> { co_return false; }();
                return search->requireRows(count);
            },
            [printer](const Row &row) {
                if (printer)
                    TaskStarter::start(printer, printer->printFinanceDocument(row));
            },
            _resultsHolder);
        _results->setObjectName(QStringLiteral("document-search-results-%1").arg(filters.documentSearchId()));
        // Remembering the id lets later refreshes of the same search feed the grid that exists.
        // The field starts at -1, when there is no grid yet.
        _resultsSearch = filters.documentSearchId();
        _resultsLayout->addWidget(_results);
    }
    // Runs for a kept grid as well as a new one, so added rows, the loading state and the printing
    // mark reach it at every refresh.
    _results->setData(_workspace->rows(), _workspace->total(), _workspace->loading(),
                      _printer ? _printer->printingDocument() : std::nullopt);
    _content->setCurrentWidget(_resultsHolder);
}

// Stores the text without parsing it, whether typed or picked. The field itself is not written
// here; _refresh does that when it finds a difference.
void DocumentSearchView::_setDate(bool start, const QString &text)
{
    WorkspaceFilters::DocumentSearchFilters filters = _workspace->filters().documentSearchFilters();
    (start ? filters.startDate : filters.endDate) = text;
    _workspace->filters().setDocumentSearchFilters(filters);
}

void DocumentSearchView::_pickDate(bool start)
{
    const auto &filters = _workspace->filters().documentSearchFilters();
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine and last across the wait. A capture would be lost with the lambda object, and a
    // reference to the filters could change while the calendar is open.
    TaskStarter::start(this, [](QPointer<DocumentSearchView> self, QString current, bool start) -> QCoro::Task<> {
        const std::optional<QDate> picked =
            co_await whileAlive(self, pickDate(self, current, QDate(1900, 1, 1), QDate(2099, 12, 31)));
        // Closing the calendar without a choice leaves the date as it was.
        if (!picked)
            co_return;
        // Written year first with leading zeros, so 5 March 2024 becomes 2024-03-05.
        self->_setDate(start, picked->toString(QStringLiteral("yyyy-MM-dd")));
    }(this, start ? filters.startDate : filters.endDate, start));
}

void DocumentSearchView::_startSearch()
{
    // Enter in the dates or the number comes straight here, so the disabled button does not hold
    // back a second search; this test does.
    if (_workspace->loading() || _search->preparing())
        return;
    TaskStarter::start(this, _search->search());
}
