/*
 * Lays out the kanban page and keeps its widgets in step with a KanbanScreenController. Input runs
 * one way: a widget's signal calls a controller setter, the controller emits changed, and _refresh
 * copies the state back into the widgets with signals blocked where a copy could come back as
 * input. Choosing a template, toggling the open-only box, pressing Enter in a date field or
 * picking a date also reads the boards again; the filters, the font and the refresh interval go to
 * the controller alone. The page also supplies the two dialogs the controller awaits, one for a
 * card and one for a column colour. The owner calls start once the page is constructed.
 */
#include "screens/kanban/kanban_screen.h"
#include "widgets/bv_look.h"

#include "screens/kanban/kanban_board_view.h"
#include "screens/kanban/kanban_card_dialog.h"
#include "screens/kanban/kanban_screen_controller.h"
#include "services/client/brevant_error_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/kanban_color_palette.h"
#include "widgets/page_bar.h"
#include "widgets/shipped_icon.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The arguments come by value because a coroutine outlives the call that made it: a reference
// could dangle at the first suspension. The task ends when the dialog is done, which is what the
// controller waits for before it reads the boards again.
QCoro::Task<> _openCard(QPointer<QWidget> parent, KanbanService api, KanbanCard card, RowList lookupRows)
{
    // With the page gone there is nothing to open the dialog over, so the task ends as if the card
    // had been closed.
    if (!parent)
        co_return;
    auto *dialog = new KanbanCardDialog(std::move(api), std::move(card), std::move(lookupRows), parent);
    // The dialog may be destroyed along with the page while the wait below is suspended. The
    // guarded pointer then reads null and the deletion is skipped, where a raw pointer would
    // dangle.
    QPointer<KanbanCardDialog> shown(dialog);
    co_await openDialog(dialog);
    // Deletion goes through the event loop, since the code that resumes this coroutine may still
    // be running inside the dialog.
    if (shown)
        shown->deleteLater();
}

QCoro::Task<std::optional<QString>> _pickColour(QPointer<QWidget> parent, KanbanBoard board, QString current)
{
    // No value means no choice was made, and changeBoardColor then writes nothing.
    if (!parent)
        co_return std::nullopt;
    const QString title = FervText::format(QStringLiteral("Cor da coluna · {p0}"), {board.title()});
    std::optional<QString> chosen = co_await showKanbanColorPalette(parent, current, title);
    co_return chosen;
}

// Makes an empty label; _retranslate fills in the fixed captions and _refresh the ones that follow
// the state.
QLabel *_caption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Without this QLabel guesses the format, and an error text or caption containing something
    // like <b> would be rendered as markup instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The order matters. The widget pointers have no value until _build has run, and _refresh uses
// nearly all of them, so changed is connected only afterwards. The closing _refresh shows the
// controller's starting state before anything is loaded. The controller is a child of the page and
// goes with it.
KanbanScreen::KanbanScreen(std::shared_ptr<BrevantService> client, BrevantSession session, QWidget *parent)
    : QWidget(parent), _session(session), _controller(new KanbanScreenController(std::move(client), session, this))
{
    setObjectName(QStringLiteral("kanban-screen"));
    QPointer<QWidget> self(this);
    // The service and the lookup rows are read when a card is opened, not now, because the rows
    // arrive only with the first lookup.
    _controller->setCardOpener([self, this](KanbanCard card) {
        return _openCard(self, _controller->api(), std::move(card), _controller->lookupRows());
    });
    _controller->setColourPicker(
        [self](KanbanBoard board, QString current) { return _pickColour(self, std::move(board), std::move(current)); });
    _build();
    connect(_controller, &KanbanScreenController::changed, this, &KanbanScreen::_refresh);
    FervText::build(this, [this] { _retranslate(); });
    _refresh();
}

KanbanScreen::~KanbanScreen() = default;

void KanbanScreen::start()
{
    // One call is enough: prepare picks the first template and goes on to read its boards by
    // itself.
    TaskStarter::start(_controller, _controller->prepare());
}

// The common way to read the boards again from the page. Calls may overlap, as the controller
// keeps only the answer to the latest one, and without a template the call does nothing.
void KanbanScreen::_load()
{
    TaskStarter::start(_controller, _controller->load());
}

void KanbanScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new PageBar(QStringLiteral("kanban-back"), this);
    connect(_bar->back(), &QToolButton::clicked, this, &KanbanScreen::back);
    layout->addWidget(_bar);

    // Everything under the page bar is one column that scrolls: the bars
    // scroll away with the board, so a small screen keeps the columns their
    // own height instead of squeezing them under fixed bars.
    _page = new QScrollArea(this);
    _page->setObjectName(QStringLiteral("kanban-page"));
    // The content takes the width of the viewport, so the flow layouts wrap their controls to it;
    // with the horizontal bar off, controls that did not wrap would be cut off.
    _page->setWidgetResizable(true);
    _page->setFrameShape(QFrame::NoFrame);
    _page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(_page);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    _page->setWidget(content);
    layout->addWidget(_page, 1);

    // Template and dates.
    auto *toolbar = new QWidget(content);
    auto *tools = new FlowLayout(toolbar, 12, 8);
    tools->setContentsMargins(0, 0, 0, 0);
    _template = new BvValueList({}, {}, toolbar);
    _template->setObjectName(QStringLiteral("kanban-template"));
    _template->setFixedWidth(220);
    _template->setOnChanged([this](const QVariant &value) {
        // The code is stored before the load starts, since the load takes its template from the
        // controller.
        _controller->setTemplateCode(value.toString());
        _load();
    });
    tools->addWidget(_template);
    auto *openBox = new QWidget(toolbar);
    auto *openRow = new QHBoxLayout(openBox);
    openRow->setContentsMargins(0, 0, 0, 0);
    _openLabel = _caption(openBox);
    _open = new QCheckBox(openBox);
    _open->setObjectName(QStringLiteral("kanban-open-only"));
    // toggled also fires when code changes the box, so _refresh has to block it; otherwise showing
    // a new state would start a load.
    connect(_open, &QCheckBox::toggled, this, [this](bool on) {
        _controller->setOpenOnly(on);
        _load();
    });
    _openLabel->setBuddy(_open);
    openRow->addWidget(_openLabel);
    openRow->addWidget(_open);
    tools->addWidget(openBox);
    // Both date fields come from one body. The loop variable points at the member itself, so
    // comparing it with &_begin tells the passes apart, and writing through it fills in _begin
    // first and _end second.
    for (QLineEdit **field : {&_begin, &_end}) {
        auto *labelled = new QWidget(toolbar);
        auto *labelledRow = new QHBoxLayout(labelled);
        labelledRow->setContentsMargins(0, 0, 0, 0);
        QLabel *caption = _caption(labelled);
        caption->setObjectName(field == &_begin ? QStringLiteral("kanban-begin-label")
                                                : QStringLiteral("kanban-end-label"));
        (field == &_begin ? _beginLabel : _endLabel) = caption;
        labelledRow->addWidget(caption);
        auto *box = new QWidget(labelled);
        box->setFixedWidth(175);
        labelledRow->addWidget(box);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QLineEdit(box);
        *field = edit;
        edit->setObjectName(field == &_begin ? QStringLiteral("kanban-begin") : QStringLiteral("kanban-end"));
        // The starting dates are copied here once. _refresh does not touch the date fields, so a
        // date set on the controller by other code would not appear in them.
        edit->setText(field == &_begin ? _controller->beginDate() : _controller->endDate());
        // textEdited reports typing only, not setText, which is why _pickDate has to tell the
        // controller itself. Typing just stores the text; a half-written date starts no load from
        // here, Enter does.
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
            if (edit == _begin)
                _controller->setBeginDate(text);
            else
                _controller->setEndDate(text);
        });
        connect(edit, &QLineEdit::returnPressed, this, &KanbanScreen::_load);
        caption->setBuddy(edit);
        auto *calendar = new QToolButton(box);
        calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
        // The button remembers its own field, so a single _pickDate serves both ends of the range.
        connect(calendar, &QToolButton::clicked, this, [this, edit] { _pickDate(edit); });
        _calendars.append(calendar);
        row->addWidget(edit, 1);
        row->addWidget(calendar);
        tools->addWidget(labelled);
    }
    column->addWidget(toolbar);

    // Filters and actions.
    auto *filters = new QWidget(content);
    auto *flow = new FlowLayout(filters, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    _hide = new QCheckBox(filters);
    _hide->setObjectName(QStringLiteral("kanban-hide"));
    // Hiding works on cards already held, so this goes straight to the controller and starts no
    // load.
    connect(_hide, &QCheckBox::toggled, _controller, &KanbanScreenController::setHideNonMatching);
    flow->addWidget(_hide);
    _priority = new BvValueList({}, {}, filters);
    _priority->setObjectName(QStringLiteral("kanban-priority"));
    _priority->setFixedWidth(140);
    _priority->setInitialValue(QString(""));
    _priority->setOnChanged([this](const QVariant &value) { _controller->setPriorityFilter(value.toString()); });
    flow->addWidget(_priority);
    // QSlider holds whole numbers only, so a fractional setting such as the font scale has to be
    // turned into steps on the way out and back in _refresh.
    auto slider = [filters](int minimum, int maximum, int width, const QString &name) {
        auto *control = new QSlider(Qt::Horizontal, filters);
        control->setRange(minimum, maximum);
        control->setFixedWidth(width);
        control->setObjectName(name);
        return control;
    };
    _progress = slider(0, 100, 150, QStringLiteral("kanban-progress"));
    connect(_progress, &QSlider::valueChanged, _controller, [this](int value) { _controller->setMinProgress(value); });
    flow->addWidget(_progress);
    _progressText = _caption(filters);
    flow->addWidget(_progressText);
    auto *filterBox = new QWidget(filters);
    auto *filterRow = new QHBoxLayout(filterBox);
    filterRow->setContentsMargins(0, 0, 0, 0);
    _filterLabel = _caption(filterBox);
    _filterLabel->setObjectName(QStringLiteral("kanban-filter-label"));
    _filter = new QLineEdit(filterBox);
    _filter->setObjectName(QStringLiteral("kanban-filter"));
    _filter->setFixedWidth(230);
    _filter->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _filterLabel->setBuddy(_filter);
    // textChanged also fires for setText, unlike textEdited on the dates, so the filter follows
    // pasted, typed and program-set text alike. _refresh blocks it when it writes the field.
    connect(_filter, &QLineEdit::textChanged, _controller, &KanbanScreenController::setFilterText);
    filterRow->addWidget(_filterLabel);
    filterRow->addWidget(_filter);
    flow->addWidget(filterBox);
    _fontLabel = _caption(filters);
    flow->addWidget(_fontLabel);
    // 0.65 to 1.15 in ten steps of 0.05.
    _font = slider(0, 10, 130, QStringLiteral("kanban-font-scale"));
    // The inverse of the sum in _refresh: step 7 gives 0.65 + 7 * 0.05 = 1.00, the unscaled size.
    // The two must change together.
    connect(_font, &QSlider::valueChanged, _controller,
            [this](int step) { _controller->setFontScale(KanbanScreenController::smallestFontScale + step * 0.05); });
    flow->addWidget(_font);
    _fontText = _caption(filters);
    flow->addWidget(_fontText);
    _refreshLabel = _caption(filters);
    flow->addWidget(_refreshLabel);
    // The range matches the clamp in setRefreshMinutes, and 0 switches the automatic refresh off.
    _refreshSlider = slider(0, 20, 130, QStringLiteral("kanban-refresh"));
    connect(_refreshSlider, &QSlider::valueChanged, _controller, &KanbanScreenController::setRefreshMinutes);
    flow->addWidget(_refreshSlider);
    _refreshText = _caption(filters);
    flow->addWidget(_refreshText);
    _create = new QPushButton(filters);
    _create->setObjectName(QStringLiteral("kanban-create"));
    _create->setStyleSheet(BvLook::buttonSheet());
    _create->setFixedHeight(BvLook::Space::buttonHeight);
    _create->setDefault(true);
    // The same button creates and confirms. After an attempt that was not confirmed, the
    // controller still holds the card's id, and the next click sends that id again.
    connect(_create, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->create()); });
    flow->addWidget(_create);
    _reset = new QPushButton(filters);
    _reset->setObjectName(QStringLiteral("kanban-reset"));
    _reset->setStyleSheet(BvLook::buttonSheet(true));
    _reset->setFixedHeight(BvLook::Space::buttonHeight);
    connect(_reset, &QPushButton::clicked, _controller, &KanbanScreenController::resetFilters);
    flow->addWidget(_reset);
    _reload = new QToolButton(filters);
    _reload->setObjectName(QStringLiteral("kanban-reload"));
    _reload->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    connect(_reload, &QToolButton::clicked, this, &KanbanScreen::_load);
    flow->addWidget(_reload);
    column->addWidget(filters);

    _busy = new QProgressBar(content);
    // An empty range makes the bar run without a percentage, as the length of a request is not
    // known.
    _busy->setRange(0, 0);
    _busy->setFixedHeight(4);
    _busy->setTextVisible(false);
    column->addWidget(_busy);

    _banner = new QWidget(content);
    _banner->setObjectName(QStringLiteral("kanban-error"));
    // The selector names the banner, so the background and the rounded corners stay off the label
    // and the button inside it.
    _banner->setStyleSheet(QStringLiteral("#kanban-error { background: %1; border-radius: 6px; }").arg(BvLook::css(BvLook::Colour::errorBanner)));
    auto *bannerRow = new QHBoxLayout(_banner);
    _error = _caption(_banner);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    _retry = new QPushButton(_banner);
    // What is repeated depends on how far things got: the controller runs the lookup again if it
    // has no rows, and otherwise only the board load.
    connect(_retry, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->retry()); });
    bannerRow->addWidget(_error, 1);
    bannerRow->addWidget(_retry);
    column->addWidget(_banner);

    _empty = _caption(content);
    _empty->setObjectName(QStringLiteral("kanban-empty"));
    _empty->setAlignment(Qt::AlignCenter);
    column->addWidget(_empty);

    _board = new KanbanBoardView(_controller, content);
    column->addWidget(_board);
    // Takes up the spare height when the content is shorter than the viewport, so the bars and the
    // board stay at the top.
    column->addStretch(1);
}

// Sets the texts that depend on the language alone. Those that also depend on state, such as the
// create button's caption and the name of a template without a label, belong to _refresh, hence
// the call at the end.
void KanbanScreen::_retranslate()
{
    _bar->title()->setText(FervText::format(QStringLiteral("Kanban · {p0}"), {_session.descricao}));
    _template->setDecoration({FervText::tr(QStringLiteral("Selecione uma opção")), {}, {}});
    _openLabel->setText(FervText::tr(QStringLiteral("Abertos?")));
    _beginLabel->setText(FervText::tr(QStringLiteral("De")));
    _endLabel->setText(FervText::tr(QStringLiteral("Até")));
    _begin->setPlaceholderText(FervText::tr(QStringLiteral("De")));
    _end->setPlaceholderText(FervText::tr(QStringLiteral("Até")));
    for (QToolButton *calendar : _calendars)
        calendar->setToolTip(FervText::tr(QStringLiteral("Escolher data")));
    _hide->setToolTip(FervText::tr(QStringLiteral("Esconder itens que não cumprem o filtro")));
    // The box has no caption of its own: its tip names it to assistive tools.
    _hide->setAccessibleName(_hide->toolTip());
    _priority->setDecoration({FervText::tr(QStringLiteral("Prioridade")), {}, {}});
    // The priorities' captions stand as written, in every language.
    _priority->setEntries({{QString(""), QStringLiteral("Todos")},
                           {QStringLiteral("High"), QStringLiteral("Alta")},
                           {QStringLiteral("Medium"), QStringLiteral("Média")},
                           {QStringLiteral("Low"), QStringLiteral("Baixa")}});
    _filterLabel->setText(FervText::tr(QStringLiteral("Filtro")));
    _fontLabel->setText(FervText::tr(QStringLiteral("Fonte")));
    _refreshLabel->setText(FervText::tr(QStringLiteral("Refresh")));
    _reset->setText(FervText::tr(QStringLiteral("RESET FILTROS")));
    _reload->setToolTip(FervText::tr(QStringLiteral("Atualizar")));
    _retry->setText(FervText::tr(QStringLiteral("Tentar novamente")));
    _empty->setText(FervText::tr(QStringLiteral("Não há quadros Kanban ativos nesta empresa.")));
    _refresh();
}

// Copies the whole state into the widgets on each change, without tracking what changed. It must
// not feed anything back: each QSignalBlocker lasts until the end of its scope, so a value set
// here does not return to the controller as user input.
void KanbanScreen::_refresh()
{
    const KanbanScreenController &state = *_controller;
    QList<BvValueListEntry> templates;
    for (const Row &row : state.options()) {
        const QString label = row.value(u"Label", QString());
        templates.append({row.value(u"Code", QString()),
                          label.isEmpty() ? FervText::tr(QStringLiteral("Sem descrição")) : label});
    }
    _template->setEntries(templates);
    // The current code may be missing from the list, as before the first lookup, when the list is
    // empty. The selector then gets an empty value instead of a code it has no entry for.
    const bool known = std::any_of(templates.cbegin(), templates.cend(), [&state](const BvValueListEntry &entry) {
        return entry.value.toString() == state.templateCode();
    });
    _template->setInitialValue(known ? QVariant(state.templateCode()) : QVariant());
    _template->setEnabled(!state.loading() && !state.busy());
    // Unblocked, a box that changes here would set the state again and start a load.
    const QSignalBlocker blockOpen(_open);
    _open->setChecked(state.openOnly());
    _open->setEnabled(!state.loading());
    const QSignalBlocker blockHide(_hide);
    _hide->setChecked(state.hideNonMatching());
    _priority->setInitialValue(state.priorityFilter().isEmpty() ? QVariant(QString("")) : QVariant(state.priorityFilter()));
    _priority->setEnabled(!state.loading() && !state.busy());
    const QSignalBlocker blockProgress(_progress);
    // A minimum of 37.6 puts the slider at 38 and shows 38%. As the signal is blocked, the rounded
    // figure does not replace the controller's own value, which matches goes on using.
    _progress->setValue(int(std::lround(state.minProgress())));
    _progressText->setText(QString::number(std::lround(state.minProgress())) + u'%');
    // A slider's value label is its tip.
    _progress->setToolTip(_progressText->text());
    // setText moves the cursor to the end and clears the undo history. Writing only a differing
    // text lets the user go on typing in the middle of the filter while changes arrive.
    if (_filter->text() != state.filterText()) {
        const QSignalBlocker blockFilter(_filter);
        _filter->setText(state.filterText());
    }
    const QSignalBlocker blockFont(_font);
    // At scale 1.00 this is 0.35 / 0.05, which in floating point can land just under 7. Rounding
    // gives step 7, where truncation could show 6 and make the slider jump back.
    _font->setValue(int(std::lround((state.fontScale() - KanbanScreenController::smallestFontScale) / 0.05)));
    _fontText->setText(QString::number(std::lround(state.fontScale() * 100)) + u'%');
    _font->setToolTip(_fontText->text());
    // Unblocked, a changed value would go back through setRefreshMinutes, which restarts the timer
    // and emits changed once more.
    const QSignalBlocker blockRefresh(_refreshSlider);
    _refreshSlider->setValue(state.refreshMinutes());
    _refreshText->setText(FervText::format(QStringLiteral("{p0} min"), {QString::number(state.refreshMinutes())}));
    _refreshSlider->setToolTip(QString::number(state.refreshMinutes()) + QStringLiteral(" min"));
    // A pending id means an earlier create was not confirmed, so the caption asks to confirm that
    // card instead of offering a new one.
    _create->setText(FervText::tr(state.pendingCardId() ? QStringLiteral("CONFIRMAR CRIAÇÃO") : QStringLiteral("CRIAR")));
    _create->setEnabled(!state.busy() && !state.loading());
    _reload->setEnabled(!state.loading());
    _busy->setVisible(state.loading() || state.busy());
    _banner->setVisible(state.errorText().has_value());
    _error->setText(state.errorText().value_or(QString()));
    _empty->setVisible(state.noBoards());
    _board->scheduleRebuild();
}

// Returns as soon as the dialog is open; the chosen day arrives later in the accepted handler.
// Cancelling leaves field, controller and boards as they were. The field must be _begin or _end,
// since whatever is not _begin is stored as the end date.
void KanbanScreen::_pickDate(QLineEdit *field)
{
    auto *dialog = new QDialog(this);
    // Closing frees the dialog, but the deletion is deferred, so the accepted handler can still
    // read the calendar.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(FervText::tr(QStringLiteral("Escolher data")));
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setMinimumDate(QDate(1900, 1, 1));
    calendar->setMaximumDate(QDate(2200, 1, 1));
    // A date-time as the load reads it opens the calendar on its day.
    QDate current = QDate::fromString(field->text().trimmed(), Qt::ISODate);
    if (!current.isValid())
        current = QDateTime::fromString(field->text().trimmed(), Qt::ISODateWithMs).date();
    // An empty or unreadable text opens the calendar on today.
    calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QPointer<QLineEdit> target(field);
    // With the page as context the connection ends when the page is destroyed, so the captured
    // this is not used after that. The field is guarded separately.
    connect(dialog, &QDialog::accepted, this, [this, target, calendar] {
        if (!target)
            return;
        // The same form as the controller's starting dates, for example 2024-03-05, so the load
        // can parse it.
        const QString text = calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
        // setText does not emit textEdited, so the controller is told explicitly, and before the
        // load that reads the dates.
        target->setText(text);
        if (target == _begin)
            _controller->setBeginDate(text);
        else
            _controller->setEndDate(text);
        _load();
    });
    dialog->open();
}
