/*
 * Builds the agenda page and the booking dialog, and redraws the page from the state of
 * AgendaController. Widgets pass their input to the controller or start one of its tasks through
 * _run(); its changed() signal leads to refresh(), which rewrites the filters, dates and error
 * line and, once nothing is loading, has _rebuildView() make a new view. Clicks in a view open a
 * day or lead to openEditor(), which reads the booking in full, shows AgendaEditorDialog and loads
 * the agenda again after an accepted save. Tasks can outlive the widgets they began with, so the
 * coroutines hold QPointers and test them after waiting.
 */
#include "screens/agenda/agenda_screen.h"

#include "screens/agenda/agenda_day_grid.h"
#include "screens/agenda/agenda_editor_controller.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/calendar_names.h"
#include "widgets/dialogs.h"
#include "widgets/elided_combo_box.h"
#include "widgets/elided_label.h"
#include "widgets/page_bar.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are keys, not captions: they select lookup rows and index _filters and _filterLabels, so a
// changed spelling must also be changed in _retranslate(). Their order is the order of the filters
// on the page.
const QStringList _kinds{"Estado", "Posicao", "Atendente"};

// A frame that reports a click on itself (not on a button inside it).
class ClickFrame : public QFrame {
public:
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the frame does nothing, so a press can be called off by dragging away.
        // The event stays accepted, as Qt delivers it, so a click on a booking's tile does not go
        // on to the hour row around it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

// Runs `onClick` when the widget it watches is clicked.
class ClickWatcher : public QObject {
public:
    std::function<void()> onClick;
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is tested first, which is what makes the cast to QMouseEvent valid.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && onClick)
            onClick();
        // The base class returns false, so the watched widget still handles the click itself.
        return QObject::eventFilter(watched, event);
    }
};

// A field the user reads but does not type in looks it.
void _showReadOnly(QLineEdit *field)
{
    // Read-only rather than disabled: the text can still be selected, and the dialog's _refresh()
    // tells such fields apart by isReadOnly().
    field->setReadOnly(true);
    field->setStyleSheet(QStringLiteral("background: %1;").arg(BvLook::css(BvLook::Colour::readOnlyField)));
}

QLabel *_plain(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // By default QLabel guesses whether a text is markup; a booking name with <b> in it must show
    // as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A date picker from 1900 to 2100 at the given date (today when it does
// not read or lies outside); the chosen date, or none.
QCoro::Task<std::optional<QDate>> _pick(QPointer<QWidget> parent, QString current, QString title)
{
    QDate start = QDate::fromString(current, Qt::ISODate);
    const QDate first(1900, 1, 1), last(2100, 1, 1);
    if (!start.isValid() || start < first || start > last)
        start = QDate::currentDate();
    // The dialog may be destroyed with its parent while it is open; the pointer is then null and
    // no date is chosen.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(start);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Activating a date, by a double click or Enter, counts as OK.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    const int result = co_await openDialog(dialog);
    std::optional<QDate> chosen;
    // The calendar is a child of the dialog, so it may be read only while the dialog exists.
    if (dialog && result == QDialog::Accepted)
        chosen = calendar->selectedDate();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

// Lets the user pick a date for `field` and writes it there. A cancelled calendar, or a field that
// has gone meanwhile, changes nothing.
QCoro::Task<> _pickInto(QPointer<QLineEdit> field, QString title, std::function<void(QString)> apply)
{
    const QString current = field ? field->text() : QString();
    QCoro::Task<std::optional<QDate>> picking = _pick(field.data(), current, title);
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (chosen && field) {
        field->setText(AgendaController::date(*chosen));
        // Called by hand for the filter fields: they listen to textEdited, which setText() does
        // not emit. The dialog passes no function, as its field listens to textChanged.
        if (apply)
            apply(field->text());
    }
}

// Runs one edit from start to end: read the booking, show the form, load the agenda again. A
// booking that cannot be read opens no form, and a form closed without saving causes no load.
QCoro::Task<> _editor(QPointer<AgendaScreen> screen, std::optional<Row> booking, QDateTime slot)
{
    if (!screen)
        co_return;
    AgendaController *controller = screen->controller();
    std::optional<Row> full;
    if (booking) {
        std::optional<Row> read = co_await controller->readBooking(*booking);
        full = std::move(read);
        if (!screen || !full)
            co_return;
    }
    // Midnight stands for "no hour chosen": the editor starts a new booking with such a slot at
    // 08:00.
    if (!slot.isValid())
        slot = QDateTime(controller->focused(), QTime(0, 0));
    // Created without a parent; the dialog's constructor takes it over, so it lives as long as the
    // dialog does.
    auto *editor = new AgendaEditorController(controller->agenda(), controller->lookups(), full, slot);
    QPointer<AgendaEditorController> saved(editor);
    QPointer<AgendaEditorDialog> dialog = new AgendaEditorDialog(editor, screen);
    const int result = co_await openDialog(dialog);
    // Accepted with a line: the save's outcome was unknown and the agenda
    // read again showed it written.
    const std::optional<QString> said = saved ? saved->error() : std::nullopt;
    // The line in `said` has been copied by now, because the editor controller is destroyed along
    // with the dialog.
    if (dialog)
        dialog->deleteLater();
    if (!screen || result != QDialog::Accepted)
        co_return;
    // The save's line is reported after the load has ended, and the page is tested once more
    // because it may have been closed during the wait.
    co_await screen->controller()->load();
    if (screen && said)
        screen->controller()->report(*said);
}

} // namespace

// Starts the first load itself. Whoever passes in a controller through the other constructor has
// to call start().
AgendaScreen::AgendaScreen(std::shared_ptr<BrevantService> service, BrevantSession session, QWidget *parent)
    : AgendaScreen(new AgendaController(std::move(service), std::move(session)), parent)
{
    start();
}

AgendaScreen::AgendaScreen(AgendaController *controller, QWidget *parent) : QWidget(parent), _controller(controller)
{
    // The page owns the controller from here on, also one that was passed in.
    _controller->setParent(this);
    // The widgets must exist before the two connections below: refresh() and _retranslate() use
    // them without a null test.
    _build();
    connect(_controller, &AgendaController::changed, this, &AgendaScreen::refresh);
    FervText::build(this, [this] { _retranslate(); });
}

AgendaScreen::~AgendaScreen()
{
    // The controller is a child, destroyed after this body by the base class, so it can still be
    // called here.
    _controller->close();
}

void AgendaScreen::start()
{
    _run(_controller->prepare());
}

void AgendaScreen::_run(QCoro::Task<> &&task)
{
    TaskStarter::start(this, std::move(task));
}

// Without a booking the form is for a new one at `slot`; with one, the slot has no effect on the
// values shown.
void AgendaScreen::openEditor(std::optional<Row> booking, QDateTime slot)
{
    _run(_editor(this, std::move(booking), slot));
}

// Makes the widgets and their connections but leaves the captions empty; _retranslate() sets them,
// so that a change of language needs no new widgets.
void AgendaScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new PageBar(QStringLiteral("agendaBack"), this);
    _title = bar->title();
    connect(bar->back(), &QToolButton::clicked, this, [this] {
        // A page that stands in no stack has nothing to go back to, and the button then does
        // nothing.
        if (PageStack *stack = PageStack::of(this))
            stack->pop(this);
    });
    layout->addWidget(bar);

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(content, 1);

    auto *filters = new QHBoxLayout;
    for (const QString &kind : _kinds) {
        auto *label = _plain(QString(), content);
        auto *box = new QComboBox(content);
        box->setMinimumWidth(140);
        label->setBuddy(box);
        // `activated` comes from the user's choice alone. With currentIndexChanged, the refilling
        // of the boxes in refresh() would call setFilter() as well.
        connect(box, &QComboBox::activated, this,
                [this, kind, box](int index) { _controller->setFilter(kind, box->itemData(index).toString()); });
        _filters.insert(kind, box);
        _filterLabels.insert(kind, label);
        filters->addWidget(label);
        filters->addWidget(box);
    }
    // Adds one label, field and calendar button to the filter row and stores them in the members
    // passed by reference. `isFrom` decides which end of the period the field sets.
    const auto dateField = [this, content, filters](QLabel *&label, QLineEdit *&field, QToolButton *&pick,
                                                    bool isFrom) {
        label = _plain(QString(), content);
        field = new QLineEdit(content);
        field->setMaximumWidth(110);
        pick = new QToolButton(content);
        pick->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
        label->setBuddy(field);
        QLineEdit *target = field;
        // textEdited is emitted for typing, not for setText(), so the dates written by refresh()
        // do not come back as input.
        connect(field, &QLineEdit::textEdited, this, [this, isFrom](const QString &text) {
            isFrom ? _controller->setFrom(text) : _controller->setTo(text);
        });
        // The label is read at the click, so the calendar's title is in the language shown at that
        // moment.
        connect(pick, &QToolButton::clicked, this, [this, target, label, isFrom] {
            _run(_pickInto(target, FervText::format(QStringLiteral("Escolher {p0}"), {label->text()}),
                           [this, isFrom](const QString &text) {
                               isFrom ? _controller->setFrom(text) : _controller->setTo(text);
                           }));
        });
        filters->addWidget(label);
        filters->addWidget(field);
        filters->addWidget(pick);
    };
    dateField(_fromLabel, _from, _fromPick, true);
    dateField(_toLabel, _to, _toPick, false);
    _searchLabel = _plain(QString(), content);
    _search = new QLineEdit(content);
    _searchLabel->setBuddy(_search);
    // Typing hands the text to the controller without starting a load from here; Enter and the
    // search button do that.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setSearch(text); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { _run(_controller->load()); });
    filters->addWidget(_searchLabel);
    filters->addWidget(_search, 1);
    _searchButton = new QPushButton(content);
    _searchButton->setObjectName(QStringLiteral("agendaSearch"));
    _searchButton->setDefault(true);
    _searchButton->setStyleSheet(BvLook::buttonSheet());
    _searchButton->setMinimumHeight(BvLook::Space::buttonHeight);
    connect(_searchButton, &QPushButton::clicked, this, [this] { _run(_controller->load()); });
    filters->addWidget(_searchButton);
    column->addLayout(filters);

    auto *navigation = new QHBoxLayout;
    _previous = new QPushButton(ShippedIcon::icon(QStringLiteral("chevron-left")), QString(), content);
    _previous->setObjectName(QStringLiteral("agendaPrevious"));
    _next = new QPushButton(ShippedIcon::icon(QStringLiteral("chevron-right")), QString(), content);
    _next->setObjectName(QStringLiteral("agendaNext"));
    _today = new QPushButton(content);
    connect(_previous, &QPushButton::clicked, this, [this] { _run(_controller->shift(-1)); });
    connect(_next, &QPushButton::clicked, this, [this] { _run(_controller->shift(1)); });
    connect(_today, &QPushButton::clicked, this, [this] { _run(_controller->goToday()); });
    navigation->addWidget(_previous);
    navigation->addWidget(_next);
    navigation->addWidget(_today);
    _viewTitle = _plain(QString(), content);
    QFont titleFont = _viewTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    _viewTitle->setFont(titleFont);
    navigation->addWidget(_viewTitle, 1);
    _views = new QButtonGroup(this);
    // The ids 0 to 3 are AgendaView values: a click casts the id back, refresh() finds the button
    // by int(view()), and _retranslate() lists the captions in the same order. A new or moved view
    // has to be changed in all these places.
    for (int view = 0; view < 4; ++view) {
        auto *chip = new QPushButton(content);
        chip->setObjectName(QStringLiteral("agendaViewChip"));
        chip->setCheckable(true);
        chip->setStyleSheet(BvLook::chipSheet(4));
        _views->addButton(chip, view);
        navigation->addWidget(chip);
    }
    // idClicked follows a click and not setChecked(), so refresh() can mark the current view
    // without starting another change of view.
    connect(_views, &QButtonGroup::idClicked, this,
            [this](int view) { _run(_controller->changeView(static_cast<AgendaView>(view))); });
    _new = new QPushButton(ShippedIcon::icon(QStringLiteral("plus-white")), QString(), content);
    _new->setObjectName(QStringLiteral("agendaNew"));
    _new->setStyleSheet(BvLook::buttonSheet());
    _new->setMinimumHeight(BvLook::Space::buttonHeight);
    connect(_new, &QPushButton::clicked, this,
            [this] { openEditor(std::nullopt, QDateTime(_controller->focused(), QTime(0, 0))); });
    navigation->addWidget(_new);
    column->addLayout(navigation);

    _error = _plain(QString(), content);
    _error->setWordWrap(true);
    QPalette errorPalette = _error->palette();
    errorPalette.setColor(QPalette::WindowText, BvLook::Colour::fieldError);
    _error->setPalette(errorPalette);
    column->addWidget(_error);

    // refresh() picks the page by number, so the order of adding counts: 0 is the busy indicator,
    // 1 the scroll area with the view.
    _bodyStack = new QStackedWidget(content);
    auto *busy = new QWidget(_bodyStack);
    auto *busyLayout = new QVBoxLayout(busy);
    busyLayout->addStretch(1);
    busyLayout->addWidget(new BusyIndicator(BvLook::seed, 32, busy), 0, Qt::AlignHCenter);
    busyLayout->addStretch(1);
    _bodyStack->addWidget(busy);
    _scroll = new QScrollArea(_bodyStack);
    // Lets the view fill the visible width, and grow with it, instead of keeping its own size.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _bodyStack->addWidget(_scroll);
    column->addWidget(_bodyStack, 1);
}

void AgendaScreen::_retranslate()
{
    _title->setText(FervText::format(QStringLiteral("Agenda · {p0}"), {_controller->session().descricao}));
    _filterLabels["Estado"]->setText(FervText::tr(QStringLiteral("Estado")));
    _filterLabels["Posicao"]->setText(FervText::tr(QStringLiteral("Posição")));
    _filterLabels["Atendente"]->setText(FervText::tr(QStringLiteral("Atendente")));
    _fromLabel->setText(FervText::tr(QStringLiteral("De")));
    _toLabel->setText(FervText::tr(QStringLiteral("A")));
    // The tips are made from the two labels' texts, so the labels have to be set first.
    _fromPick->setToolTip(FervText::format(QStringLiteral("Escolher {p0}"), {_fromLabel->text()}));
    _toPick->setToolTip(FervText::format(QStringLiteral("Escolher {p0}"), {_toLabel->text()}));
    _fromPick->setAccessibleName(_fromPick->toolTip());
    _toPick->setAccessibleName(_toPick->toolTip());
    _searchLabel->setText(FervText::tr(QStringLiteral("Pesquisa")));
    _searchButton->setText(FervText::tr(QStringLiteral("Pesquisar")));
    _previous->setToolTip(FervText::tr(QStringLiteral("Anterior")));
    _next->setToolTip(FervText::tr(QStringLiteral("Seguinte")));
    // Icon-only: named by their tips for assistive tools.
    _previous->setAccessibleName(_previous->toolTip());
    _next->setAccessibleName(_next->toolTip());
    _today->setText(FervText::tr(QStringLiteral("Hoje")));
    const QStringList views{"Mês", "Semana", "Dia", "Agenda"};
    for (int view = 0; view < 4; ++view)
        _views->button(view)->setText(FervText::tr(views[view]));
    _new->setText(FervText::tr(QStringLiteral("Nova marcação")));
    refresh();
}

// Brings the page in line with the controller. It can run at any time after _build(), and repeated
// calls give the same page, because the values are read afresh and not carried over from the
// widgets.
void AgendaScreen::refresh()
{
    const bool loading = _controller->loading();
    for (const QString &kind : _kinds) {
        QComboBox *box = _filters.value(kind);
        box->clear();
        // The entry for no restriction carries "%" as its code, and that is what setFilter()
        // receives when it is chosen.
        box->addItem(FervText::tr(QStringLiteral("<Todos>")), QStringLiteral("%"));
        for (const Row &row : _controller->lookupsOf(kind))
            box->addItem(row.value(u"Description", QString()), row.value(u"Code", QString()));
        box->setCurrentIndex(std::max(0, box->findData(_controller->shownFilter(kind))));
        box->setEnabled(!loading);
    }
    // Written only when it differs: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of a date.
    if (_from->text() != _controller->from())
        _from->setText(_controller->from());
    if (_to->text() != _controller->to())
        _to->setText(_controller->to());
    _searchButton->setEnabled(!loading);
    _new->setEnabled(!loading);
    _viewTitle->setText(_controller->title());
    _views->button(int(_controller->view()))->setChecked(true);
    _error->setText(_controller->error().value_or(QString()));
    _error->setVisible(_controller->error().has_value());
    _bodyStack->setCurrentIndex(loading ? 0 : 1);
    // While loading, the old view stays in place behind the busy page; it is replaced when the
    // result is there.
    if (!loading)
        _rebuildView();
}

// Makes the view anew from the controller's state and swaps it into the scroll area. Nothing of
// the old view is reused except the scroll position of a day shown again.
void AgendaScreen::_rebuildView()
{
    QWidget *next = nullptr;
    switch (_controller->view()) {
    case AgendaView::month:
        next = _grid(true);
        break;
    case AgendaView::week:
        next = _grid(false);
        break;
    case AgendaView::day:
        next = _dayView();
        break;
    case AgendaView::agenda:
        next = _listView();
        break;
    }
    // The same day drawn again (a booking saved, a search) stays where the
    // user had scrolled it; another day opens at its first booking.
    const bool dayView = _controller->view() == AgendaView::day;
    // Compared before _shownDay is overwritten below. Coming to the day from another view does not
    // count as the same day, since _shownDay is empty then.
    const bool sameDay = dayView && _shownDay == _controller->focused();
    // Read before the old view is taken out, because the bar's range, and with it the value,
    // follows the widget inside.
    const int scrolled = _scroll->verticalScrollBar()->value();
    _shownDay = dayView ? std::optional<QDate>(_controller->focused()) : std::nullopt;
    _view = next;
    // The old view may be the one whose click led here: it goes later.
    if (QWidget *old = _scroll->takeWidget()) {
        // takeWidget() hands over ownership, so the old view has to be deleted here.
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(_view);
    if (!dayView)
        return;
    // Laid out now, so that the rows stand where they will be drawn.
    _view->layout()->activate();
    if (sameDay) {
        _scroll->verticalScrollBar()->setValue(scrolled);
        return;
    }
    // The name must match the one _dayView() gives its rows, without a leading zero: hour 9 is
    // "agendaHour9". If no row has the name, the view stays at the top.
    const QString hour = QStringLiteral("agendaHour%1").arg(_controller->openingHour(_controller->focused()));
    if (const QWidget *row = _view->findChild<QWidget *>(hour))
        _scroll->verticalScrollBar()->setValue(row->y());
}

// Makes the clickable box for one booking, used by the day and list views. It has no parent yet;
// it gets one when its layout becomes part of a view.
QWidget *AgendaScreen::_tile(const Row &booking)
{
    auto *tile = new ClickFrame;
    tile->setObjectName(QStringLiteral("agendaTile"));
    tile->setFrameShape(QFrame::StyledPanel);
    tile->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 8, 0);
    auto *bar = new QWidget(tile);
    bar->setFixedWidth(5);
    bar->setStyleSheet(QStringLiteral("background:%1;").arg(AgendaController::eventColor(booking).name()));
    layout->addWidget(bar);
    auto *texts = new QVBoxLayout;
    const QString name = booking.value(u"Nome", QString());
    // Tests for null, not for empty: a name that is empty but not null is shown as it is.
    auto *title = _plain(name.isNull() ? FervText::tr(QStringLiteral("Sem descrição")) : name, tile);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(_plain(AgendaController::eventTimes(booking), tile));
    layout->addLayout(texts, 1);
    // The booking is captured by value, so the click does not depend on the controller's list,
    // which may have been replaced since.
    tile->onClick = [this, booking] { openEditor(booking); };
    return tile;
}

// One tile per booking, in the order the controller gives them, or a single centred line when the
// period has none.
QWidget *AgendaScreen::_listView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    if (_controller->bookings().isEmpty()) {
        auto *empty = _plain(FervText::tr(QStringLiteral("Sem eventos neste período.")), view);
        empty->setObjectName(QStringLiteral("agendaEmpty"));
        layout->addWidget(empty, 1, Qt::AlignCenter);
        return view;
    }
    for (const Row &booking : _controller->bookings())
        layout->addWidget(_tile(booking));
    // Takes up the spare height, so that a few tiles stay at the top and are not spread over the
    // page.
    layout->addStretch(1);
    return view;
}

// Draws 24 hour rows whether or not they have bookings, so that a free hour can be clicked too.
// Bookings in the same hour stand side by side.
QWidget *AgendaScreen::_dayView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(2);
    const QDate day = _controller->focused();
    auto *header = _plain(CalendarNames::current().shortDate(day), view);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    QList<QList<Row>> byHour(24);
    // The hour is taken straight from the event date, so onDay() must give only bookings that have
    // one. A booking at 09:45 goes into row 9.
    for (const Row &booking : _controller->onDay(day))
        byHour[AgendaController::eventDate(booking)->time().hour()].append(booking);
    for (int hour = 0; hour < 24; ++hour) {
        auto *row = new ClickFrame(view);
        row->setObjectName(QStringLiteral("agendaHour%1").arg(hour));
        row->setFrameShape(QFrame::StyledPanel);
        row->setMinimumHeight(40);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 2, 6, 2);
        auto *label = _plain(QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')), row);
        label->setFixedWidth(48);
        rowLayout->addWidget(label, 0, Qt::AlignTop);
        auto *tiles = new QHBoxLayout;
        for (const Row &booking : byHour[hour])
            tiles->addWidget(_tile(booking));
        tiles->addStretch(1);
        rowLayout->addLayout(tiles, 1);
        // A click beside the tiles starts a new booking at the row's hour: row 14 passes 14:00.
        // Day and hour are copied, as the loop's variables are gone by then.
        row->onClick = [this, day, hour] { openEditor(std::nullopt, QDateTime(day, QTime(hour, 0))); };
        layout->addWidget(row);
    }
    return view;
}

// Month and week use the same widget and differ in the first day, the number of cells and the flag
// given to the grid.
QWidget *AgendaScreen::_grid(bool month)
{
    auto *grid = new AgendaDayGrid(month);
    const QDate first = month ? AgendaController::monthGridStart(_controller->focused())
                              : AgendaController::monday(_controller->focused());
    const CalendarNames names = CalendarNames::current();
    QList<AgendaDayGrid::Day> days;
    // Six weeks of seven make 42 cells. Five would give 35, too few for a month of 31 days that
    // begins on the last day of a week: 6 + 31 = 37.
    for (int cell = 0; cell < (month ? 42 : 7); ++cell) {
        const QDate day = first.addDays(cell);
        // The values fill AgendaDayGrid::Day in the order of its members, so a member added or
        // moved there has to be followed here.
        days.append({day, names.shortDate(day), day == _controller->today(), _controller->onDay(day)});
    }
    grid->setDays(std::move(days));
    connect(grid, &AgendaDayGrid::bookingClicked, this, [this](const Row &booking) { openEditor(booking); });
    connect(grid, &AgendaDayGrid::dayClicked, this, [this](QDate day) { _run(_controller->openDay(day)); });
    return grid;
}

AgendaEditorDialog::AgendaEditorDialog(AgendaEditorController *controller, QWidget *parent)
    : QDialog(parent), _controller(controller)
{
    // The dialog takes over the controller, so the connections below can use it for as long as the
    // dialog exists.
    _controller->setParent(this);
    setWindowTitle(FervText::tr(_controller->isNew() ? QStringLiteral("Nova marcação") : QStringLiteral("Marcação")));
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    // The fixed 530 within at least 560 leaves 30 pixels beside the fields, where a vertical
    // scroll bar can stand.
    content->setFixedWidth(530);
    auto *grid = new QGridLayout(content);
    grid->setHorizontalSpacing(12);
    scroll->setWidget(content);
    scroll->setMinimumWidth(560);
    outer->addWidget(scroll, 1);

    // `row` is raised by the last field of a line: the date goes to row 0, column 0, the time to
    // row 0, column 1, and after that `row` is 1.
    int row = 0;
    const auto labelled = [&grid](const QString &label, QWidget *widget, int at, int column, int span = 1) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(_plain(FervText::tr(label)));
        box->addWidget(widget);
        grid->addLayout(box, at, column, 1, span);
    };
    // Makes a line edit tied to one of the controller's values. The connection is made last, so
    // filling the field, or the cut by setMaxLength(), writes nothing back; later changes do,
    // including those made by setText().
    const auto text = [this](const QString &field) {
        auto *edit = new QLineEdit;
        edit->setText(_controller->value(field));
        if (AgendaEditorController::maxLength(field) > 0)
            edit->setMaxLength(AgendaEditorController::maxLength(field));
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString &t) { _controller->setValue(field, t); });
        _fields.insert(field, edit);
        return edit;
    };
    const auto choice = [this](const QString &field, const QString &kind) {
        // One line, cut with an ellipsis: a long description never widens
        // the dialog's column.
        auto *box = new ElidedComboBox;
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        const QString current = _controller->value(field);
        for (const auto &[code, label] : _controller->choices(kind, current))
            box->addItem(label, code);
        // choices() has put the current code in the list, so it is found even when no lookup row
        // has it.
        box->setCurrentIndex(std::max(0, box->findData(current)));
        connect(box, &QComboBox::activated, this, [this, box, field](int index) {
            const QString code = box->itemData(index).toString();
            // An entry with a blank code leaves the field's value as it was.
            _controller->setValue(field, code.isEmpty() ? _controller->value(field) : code);
        });
        _choices.insert(field, box);
        return box;
    };

    auto *dateRow = new QWidget;
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    QLineEdit *date = text(QStringLiteral("date"));
    _showReadOnly(date);
    _pickDate = new QToolButton(dateRow);
    _pickDate->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
    _pickDate->setToolTip(FervText::tr(QStringLiteral("Escolher data")));
    QPointer<QLineEdit> dateField = date;
    connect(_pickDate, &QToolButton::clicked, this, [this, dateField] {
        // The empty function is enough: setText() on the date field emits textChanged, and that
        // connection gives the date to the controller.
        TaskStarter::start(this, _pickInto(dateField, FervText::tr(QStringLiteral("Escolher data")), {}));
    });
    // The date is chosen on the calendar only: a tap on the field opens it.
    date->setCursor(Qt::PointingHandCursor);
    auto *dateClicks = new ClickWatcher(date);
    QPointer<QToolButton> pick = _pickDate;
    dateClicks->onClick = [pick] {
        // The date field itself stays enabled during a save, so the button's state is what keeps
        // the calendar shut then.
        if (pick && pick->isEnabled())
            pick->click();
    };
    date->installEventFilter(dateClicks);
    dateLayout->addWidget(date, 1);
    dateLayout->addWidget(_pickDate);
    labelled(QStringLiteral("Data"), dateRow, row, 0);
    _time = new QComboBox;
    _time->addItems(_controller->times());
    // Selects by text, which works because times() includes the current time even when it is not a
    // half hour.
    _time->setCurrentText(_controller->value(QStringLiteral("time")));
    connect(_time, &QComboBox::activated, this,
            [this](int index) { _controller->setValue(QStringLiteral("time"), _time->itemText(index)); });
    labelled(QStringLiteral("Hora"), _time, row++, 1);
    labelled(QStringLiteral("Atendente"), choice(QStringLiteral("attendant"), QStringLiteral("Atendente")), row, 0);
    auto *number = new QLineEdit(_controller->number());
    _showReadOnly(number);
    labelled(QStringLiteral("Agenda"), number, row++, 1);
    labelled(QStringLiteral("Nome"), text(QStringLiteral("name")), row++, 0, 2);
    labelled(QStringLiteral("Telefone"), text(QStringLiteral("phone")), row, 0);
    labelled(QStringLiteral("Telemóvel"), text(QStringLiteral("mobile")), row++, 1);
    labelled(QStringLiteral("e-Mail"), text(QStringLiteral("email")), row, 0);
    labelled(QStringLiteral("Cartão Cliente"), text(QStringLiteral("card")), row++, 1);
    labelled(QStringLiteral("ID"), text(QStringLiteral("keyId")), row, 0);
    labelled(QStringLiteral("Posição"), choice(QStringLiteral("position"), QStringLiteral("Posicao")), row++, 1);
    labelled(QStringLiteral("Estado"), choice(QStringLiteral("state"), QStringLiteral("Estado")), row++, 0);
    _notes = new QPlainTextEdit(_controller->value(QStringLiteral("notes")));
    // Four lines of text plus 14 pixels: with a line spacing of 17 that is 68 + 14 = 82.
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 4 + 14);
    connect(_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = _notes->toPlainText();
        const int limit = AgendaEditorController::maxLength(QStringLiteral("notes"));
        // QPlainTextEdit has no length limit of its own. With 2003 characters typed,
        // setPlainText() puts back 2000 and emits textChanged again; that inner run stores the
        // text, and this one returns.
        if (typed.size() > limit) {
            _notes->setPlainText(typed.left(limit));
            // setPlainText() leaves the cursor at the start, where further typing would go.
            _notes->moveCursor(QTextCursor::End);
            return;
        }
        _controller->setValue(QStringLiteral("notes"), typed);
    });
    labelled(QStringLiteral("Observações"), _notes, row++, 0, 2);
    _error = _plain(QString(), content);
    _error->setWordWrap(true);
    QPalette errorPalette = _error->palette();
    errorPalette.setColor(QPalette::WindowText, BvLook::Colour::fieldError);
    _error->setPalette(errorPalette);
    grid->addWidget(_error, row++, 0, 1, 2);
    // The dialog's spare height goes below the fields, not between a label
    // and its field.
    grid->setRowStretch(row, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _close = new QPushButton(FervText::tr(QStringLiteral("Fechar")), this);
    _save = new QPushButton(FervText::tr(QStringLiteral("Gravar")), this);
    _save->setObjectName(QStringLiteral("agendaSave"));
    // Enter in a line edit saves, as a dialog passes it to its default button.
    _save->setDefault(true);
    _save->setStyleSheet(BvLook::buttonSheet());
    _save->setMinimumHeight(BvLook::Space::buttonHeight);
    _close->setMinimumHeight(BvLook::Space::buttonHeight);
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(_save, &QPushButton::clicked, this, &AgendaEditorDialog::save);
    buttons->addWidget(_close);
    buttons->addWidget(_save);
    outer->addLayout(buttons);
    connect(_controller, &AgendaEditorController::changed, this, &AgendaEditorDialog::_refresh);
    connect(date, &QLineEdit::textChanged, this, [this](const QString &t) { _controller->setValue(QStringLiteral("date"), t); });
    // Sets the first state, since the controller emits changed() only while saving; the empty
    // error line is hidden here.
    _refresh();
    resize(600, 640);
}

// Leaves the dialog open when the save returns false, with the values in place and the error line
// set by _refresh(). Accepting ends the wait in _editor(), which then loads the agenda again.
void AgendaEditorDialog::save()
{
    QPointer<AgendaEditorDialog> self = this;
    TaskStarter::start(this, _controller->save(), [self](bool confirmed) {
        if (self && confirmed)
            self->accept();
    });
}

// Locks the form while a save runs and shows the controller's error line. After a failure the next
// changed() unlocks it; after a success it stays locked until the dialog closes.
void AgendaEditorDialog::_refresh()
{
    const bool saving = _controller->saving();
    for (QLineEdit *field : std::as_const(_fields)) {
        // The read-only date field is left alone, so it keeps its own look during a save.
        if (!field->isReadOnly())
            field->setEnabled(!saving);
    }
    for (QComboBox *box : std::as_const(_choices))
        box->setEnabled(!saving);
    _notes->setEnabled(!saving);
    _time->setEnabled(!saving);
    _pickDate->setEnabled(!saving);
    _save->setEnabled(!saving);
    // Off as well, so that the button cannot close the form before the outcome is known.
    _close->setEnabled(!saving);
    _error->setText(_controller->error().value_or(QString()));
    // Hidden when there is no error, so that the empty label takes no room in the grid.
    _error->setVisible(_controller->error().has_value());
}
