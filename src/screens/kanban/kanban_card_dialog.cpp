/*
 * Shows one kanban card in a modal dialog with seven tabs and lets the user edit it. The
 * controller holds the state and does the loading and writing; the widgets here are a throwaway
 * picture of it. A user action calls the controller, often as a task through _start, whose
 * stateChanged signal leads to _refresh, which clears the current tab's page and builds its body
 * again. Typed text, chosen users and field values therefore live in the controller, where they
 * survive a rebuild. The record tables are the exception: _table keeps one per tab and moves it
 * from the old body into the new one.
 */
#include "screens/kanban/kanban_card_dialog.h"
#include "widgets/bv_look.h"

#include "screens/kanban/kanban_card_dialog_controller.h"
#include "screens/kanban/kanban_permissions_dialog.h"
#include "support/number_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/entity_google_map.h"
#include "widgets/kanban_card_colors.h"
#include "widgets/panel_rebuild.h"
#include "widgets/shipped_icon.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A QLabel guesses by default whether its text is rich text. Fixing the format to plain shows
// captions, user names and server messages character for character, even when they contain
// something like <b>.
QLabel *_plain(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QList<BvValueListEntry> _entries(const QList<KanbanOption> &options)
{
    // A repeated code keeps its first place and takes the later caption.
    QList<BvValueListEntry> entries;
    for (const KanbanOption &option : options) {
        const QString label = option.label.isEmpty() ? FervText::tr(QStringLiteral("Sem descrição")) : option.label;
        // The search is linear for each option, which keeps the order without a second index; the
        // cost grows with the square of the list's length.
        auto existing = std::find_if(entries.begin(), entries.end(),
                                     [&option](const BvValueListEntry &entry) { return entry.value.toString() == option.code; });
        if (existing != entries.end())
            existing->label = label;
        else
            entries.append({option.code, label});
    }
    return entries;
}

// Builds a drop-down of fixed width that reports the chosen code as a string. The caption is
// translated here, so callers pass the untranslated text; an empty caption stays empty.
BvValueList *_select(const QString &caption, const QString &current, const QList<KanbanOption> &options,
                     std::function<void(const QString &)> chosen, bool enabled, int width, QWidget *parent)
{
    const QList<BvValueListEntry> entries = _entries(options);
    auto *list = new BvValueList({caption.isEmpty() ? QString() : FervText::tr(caption), {}, {}}, entries, parent);
    list->setFixedWidth(width);
    // A current code missing from the options is not handed to the list, which starts with an
    // invalid value instead. This changes just what is shown: the callback is not set yet, and the
    // caller's stored value is left as it is.
    const bool known = std::any_of(entries.cbegin(), entries.cend(),
                                   [&current](const BvValueListEntry &entry) { return entry.value.toString() == current; });
    list->setInitialValue(known ? QVariant(current) : QVariant());
    list->setOnChanged([chosen](const QVariant &value) { chosen(value.toString()); });
    list->setEnabled(enabled);
    return list;
}

// A field with its caption above it, as its label.
QWidget *_labelled(const QString &caption, QWidget *field)
{
    // The box first takes the field's own parent and the field then moves into the box, so the
    // caller can create the field under the tab and need not know about the box between them.
    auto *box = new QWidget(field->parentWidget());
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *label = _plain(FervText::tr(caption), box);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
    label->setBuddy(field);
    column->addWidget(label);
    field->setParent(box);
    column->addWidget(field);
    // Equal minimum and maximum widths mean the field's width was fixed. The box then takes the
    // same width, so a field of 180 gives a box of 180 and a row of such boxes does not spread
    // out; a free field leaves its box free to stretch.
    if (field->minimumWidth() == field->maximumWidth())
        box->setFixedWidth(field->width());
    // As tall as its caption and field: a tab's spare height goes below its
    // controls, never between a caption and its field, so the controls do
    // not move when a list under them comes or grows.
    box->setSizePolicy(box->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    return box;
}

// Ties a line edit straight to a string: what the user types is written through the pointer at
// once, so the string must live as long as the edit can still send signals. It listens to
// textEdited, which setText does not send. A width of 0 leaves the edit free to stretch.
QLineEdit *_input(const QString &caption, QString *text, bool readOnly, QWidget *parent, int width = 0)
{
    auto *edit = new QLineEdit(*text, parent);
    edit->setAccessibleName(FervText::tr(caption));
    edit->setReadOnly(readOnly);
    if (width > 0)
        edit->setFixedWidth(width);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [text](const QString &typed) { *text = typed; });
    return edit;
}

// The many-line counterpart of _input, with the same demand on the pointer's lifetime.
// QPlainTextEdit has no signal for user edits alone, so textChanged is used; the first text goes
// in through the constructor, before the connection, and is not written back.
QPlainTextEdit *_area(const QString &caption, QString *text, bool readOnly, int lines, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(*text, parent);
    edit->setAccessibleName(FervText::tr(caption));
    edit->setReadOnly(readOnly);
    // The 14 is room on top of the text lines: with a line spacing of 16, three lines give 3 * 16
    // + 14 = 62.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 14);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, text] { *text = edit->toPlainText(); });
    return edit;
}

// An icon button at the end of a table's row.
CellButton _rowIcon(const QString &name, const QString &icon, const QString &tip, bool enabled)
{
    // The name does more than label the button: the table reports it with a press, and the
    // handlers of the tabs choose the action by comparing it. A renamed button needs the same
    // change in its handler.
    CellButton button{.name = name,
                      .icon = CellButtonsDelegate::fileIcon(QStringLiteral(":/assets/icons/%1.svg").arg(icon)),
                      .toolTip = FervText::tr(tip)};
    button.iconSize = QSize(16, 16);
    button.enabled = enabled;
    return button;
}

// The tooltip is translated here, once, so callers pass the untranslated text.
QToolButton *_iconButton(const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(ShippedIcon::icon(icon));
    button->setToolTip(FervText::tr(tip));
    button->setAutoRaise(true);
    return button;
}

// An icon in a white circle, as the Data tab's band shows them.
QLabel *_circleIcon(const QString &icon, QWidget *parent)
{
    constexpr int diameter = 40;
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("kanban-band-") + icon);
    // The picture is drawn for the parent's pixel ratio so that it stays sharp on dense screens;
    // the parent is read here and must not be null.
    label->setPixmap(ShippedIcon::circled(icon, diameter, 24, BvLook::Colour::base, parent->devicePixelRatioF()));
    label->setFixedSize(diameter, diameter);
    return label;
}

// A Data tab field: its caption 116 wide at the left of the editor where
// the row is at least 480 wide, above it (4 apart) where it is narrower.
class FieldRow : public QWidget {
public:
    static constexpr int wideFrom = 480;
    static constexpr int captionWidth = 116;

    // Takes over the caption and begins in the wide arrangement, matching the initial value of
    // _wide. A row that is first laid out narrower than 480 is switched by its resize event.
    explicit FieldRow(QLabel *caption) : _caption(caption)
    {
        _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _layout->setContentsMargins(0, 0, 0, 8);
        caption->setParent(this);
        caption->setWordWrap(true);
        _layout->addWidget(caption);
        _editor = new QVBoxLayout;
        _layout->addLayout(_editor, 1);
        _arrange(true);
    }
    QVBoxLayout *editor() const { return _editor; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The layout is touched when the limit is crossed, not on each resize: going from 500 to
        // 480 changes nothing, while 479 puts the caption above the editor.
        const bool wide = width() >= wideFrom;
        if (wide != _wide)
            _arrange(wide);
    }

private:
    // Sets everything that differs between the two arrangements, so it can be called in either
    // direction at any time without leftovers from the other one.
    void _arrange(bool wide)
    {
        _wide = wide;
        _layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        _layout->setSpacing(wide ? 6 : 4);
        if (wide) {
            _caption->setFixedWidth(captionWidth);
        } else {
            // setFixedWidth set both the minimum and the maximum to 116. Both have to be released
            // here, or the caption would stay 116 wide and wrap although it has the whole row.
            _caption->setMinimumWidth(0);
            _caption->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // Beside a tall editor the caption stays level with its top instead of being centred;
        // above the editor, no alignment lets it fill the width.
        _layout->setAlignment(_caption, wide ? Qt::AlignTop : Qt::Alignment());
    }

    QLabel *_caption;
    QBoxLayout *_layout;
    QVBoxLayout *_editor;
    bool _wide = true;
};

} // namespace

// Builds the frame that lasts as long as the dialog: header, progress bar, message lines and empty
// tab pages. What is inside the pages is left to _refresh. The controller is created first, as a
// child of the dialog, because the connections and the first load below need it.
KanbanCardDialog::KanbanCardDialog(KanbanService api, KanbanCard card, RowList lookupRows, QWidget *parent)
    : QDialog(parent), _controller(new KanbanCardDialogController(api, std::move(card), std::move(lookupRows), this))
{
    setObjectName(QStringLiteral("kanban-card-dialog"));
    setModal(true);
    // A white card with rounded corners; its header, with its close button,
    // stands for the window's title bar.
    drawDialogAsCard(this);
    _controller->setDialogParent(this);
    // The height follows the parent's window less 28, but is at least 400: a window 900 high gives
    // 872, one 300 high gives 400. Without a parent it is 700.
    resize(760, parent && parent->window() ? std::max(400, parent->window()->height() - 28) : 700);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    header->setFixedHeight(86);
    header->setObjectName(QStringLiteral("kanban-card-header"));
    auto *headerRow = new QHBoxLayout(header);
    _user = _plain(api.session().utilizador, header);
    QFont bold = _user->font();
    bold.setBold(true);
    _user->setFont(bold);
    headerRow->addWidget(_user, 1);
    _cancel = new QPushButton(header);
    _cancel->setObjectName(QStringLiteral("kanban-card-cancel"));
    connect(_cancel, &QPushButton::clicked, this, &KanbanCardDialog::reject);
    _save = new QPushButton(header);
    _save->setObjectName(QStringLiteral("kanban-card-save"));
    connect(_save, &QPushButton::clicked, this, &KanbanCardDialog::save);
    const QString dark = QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 12px; "
                                        "border-radius: 4px; font-size: 11px; } QPushButton:disabled { background: %3; }")
                             .arg(BvLook::css(BvLook::Colour::darkButton), BvLook::css(BvLook::Colour::onDark),
                                  BvLook::css(BvLook::Colour::darkButtonDisabled));
    _cancel->setStyleSheet(dark);
    _save->setStyleSheet(dark);
    headerRow->addWidget(_cancel);
    headerRow->addWidget(_save);
    _close = _iconButton(QStringLiteral("close"), QStringLiteral("Fechar"), header);
    connect(_close, &QToolButton::clicked, this, &KanbanCardDialog::reject);
    headerRow->addWidget(_close, 0, Qt::AlignTop);
    layout->addWidget(header);

    // The progress bar and the message line keep their place while they
    // show nothing: a write or its message never moves the tabs under the
    // pointer.
    _saving = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator, as the length of a write is not known.
    _saving->setRange(0, 0);
    _saving->setFixedHeight(4);
    _saving->setTextVisible(false);
    QSizePolicy kept = _saving->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _saving->setSizePolicy(kept);
    layout->addWidget(_saving);
    auto *messages = new QWidget(this);
    messages->setObjectName(QStringLiteral("kanban-card-messages"));
    auto *messageLines = new QVBoxLayout(messages);
    messageLines->setContentsMargins(0, 0, 0, 0);
    messageLines->setSpacing(0);
    _error = _plain(QString(), messages);
    _error->setObjectName(QStringLiteral("kanban-card-error"));
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    messageLines->addWidget(_error);
    _notice = _plain(QString(), messages);
    _notice->setObjectName(QStringLiteral("kanban-card-notice"));
    _notice->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::figureSales)));
    messageLines->addWidget(_notice);
    // Both labels are hidden most of the time, so the holder itself reserves one line. A wrapped
    // error, or an error together with a notice, can still need more and then makes the holder
    // grow.
    messages->setMinimumHeight(_error->fontMetrics().lineSpacing());
    layout->addWidget(messages);

    _tabs = new QTabWidget(this);
    _tabs->setUsesScrollButtons(true);
    // The pages start with nothing but a layout and no title. Their order is the controller's tab
    // numbering, which the titles, _body and _pages all index by.
    for (int tab = 0; tab < KanbanCardDialogController::tabCount; ++tab) {
        auto *page = new QWidget(_tabs);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        _pages.append(page);
        _tabs->addTab(page, QString());
    }
    layout->addWidget(_tabs, 1);
    // Connected after the pages are added, since adding the first page already changes the current
    // tab and would select it in the controller. The first tab is loaded explicitly at the end of
    // the constructor instead.
    connect(_tabs, &QTabWidget::currentChanged, this, [this](int tab) { _start(_controller->selectTab(tab)); });

    // A single shot of 0 ms fires from the event loop, once the running handler has returned. This
    // matters because _refresh removes the controls of the current tab, among them perhaps the one
    // whose signal led here; several changes in one go also end in a single rebuild.
    _refreshTimer.setSingleShot(true);
    _refreshTimer.setInterval(0);
    connect(&_refreshTimer, &QTimer::timeout, this, &KanbanCardDialog::_refresh);
    connect(_controller, &KanbanCardDialogController::stateChanged, this, &KanbanCardDialog::_scheduleRefresh);
    // Holds the wording of the parts that outlive a refresh. The tab bodies are worded while they
    // are built, so they get new wording through the refresh scheduled at the end.
    FervText::build(this, [this] {
        // "Data (dados)" reads "Data", the card's data: "Data" alone is a date.
        static const char *const captions[] = {"Data (dados)", "Users", "Notas", "Ficheiros",
                                               "Histórico",    "Maps",  "Link"};
        // The captions are picked by tab number, so their order must match the controller's tab
        // constants, and the array needs at least tabCount entries; a tab added without a caption
        // would read past its end.
        for (int tab = 0; tab < KanbanCardDialogController::tabCount; ++tab)
            _tabs->setTabText(tab, FervText::tr(QString::fromUtf8(captions[tab])));
        _cancel->setText(FervText::tr(QStringLiteral("CANCELAR")));
        _save->setText(FervText::tr(QStringLiteral("GRAVAR")));
        _scheduleRefresh();
    });
    _start(_controller->load(KanbanCardDialogController::data));
    // Drawn directly rather than scheduled, so the dialog has its first page and button states
    // before it is shown.
    _refresh();
}

KanbanCardDialog::~KanbanCardDialog() = default;

// The one place where this dialog sets a controller task going. Nothing comes back to the caller:
// what a task changes is seen when stateChanged leads to a refresh, so no code after a _start call
// may count on the task being finished.
void KanbanCardDialog::_start(QCoro::Task<> &&task)
{
    TaskStarter::start(_controller, std::move(task));
}

// The common way out: both cancel buttons, the close button, and in QDialog also Escape and the
// window's own close. During a write it does nothing, so the dialog stays until the outcome is
// known. Leaving after a change gives Accepted even through Cancel, so the result tells the opener
// whether something changed, not which button was pressed.
void KanbanCardDialog::reject()
{
    if (_controller->saving())
        return;
    done(_controller->changed() ? QDialog::Accepted : QDialog::Rejected);
}

void KanbanCardDialog::refreshNow()
{
    // A refresh already waiting would repeat the same rebuild, so it is dropped first.
    _refreshTimer.stop();
    _refresh();
}

// Checks the typed fields and starts the write when none has an error. The messages are collected
// for all checked fields before stopping, so the user sees them together, and the errors of an
// earlier attempt are dropped first.
void KanbanCardDialog::save()
{
    _fieldErrors.clear();
    for (const KanbanField &field : _controller->fields()) {
        // The user could not correct a field that is not writable, so an error there would block
        // saving for good.
        if (!field.writable())
            continue;
        const QString type = field.type();
        // The editors _fieldWidget makes for these types have no line for an error. A message
        // stored for one of them would stop the save without anything on screen to say why.
        if (type == u"lov" || type == u"color" || type == u"date" || type == u"progress")
            continue;
        if (const auto message = KanbanCardDialogController::fieldError(field, _controller->value(field.id())))
            _fieldErrors.insert(field.id(), *message);
    }
    if (!_fieldErrors.isEmpty()) {
        // Nothing has changed in the controller, so no stateChanged comes; the refresh that draws
        // the messages under their fields has to be asked for here.
        _scheduleRefresh();
        return;
    }
    _start(_controller->save());
}

// Updates the two message lines and nothing else. Field handlers call it after each edit, where a
// full _refresh would replace the editor being typed in.
void KanbanCardDialog::_showMessages()
{
    const KanbanCardDialogController &state = *_controller;
    _error->setVisible(state.errorText().has_value());
    // Worded once, when the failure came: a server's own message stays as
    // the server wrote it, in every language.
    _error->setText(state.errorText().value_or(QString()));
    _notice->setVisible(state.savedNotice().has_value());
    _notice->setText(state.savedNotice().value_or(QString()));
}

// Brings the header up to date and rebuilds the body of the current tab. The other pages keep
// their last body until a refresh finds them current, so code must not expect a hidden tab to show
// the present state.
void KanbanCardDialog::_refresh()
{
    const KanbanCardDialogController &state = *_controller;
    _cancel->setEnabled(!state.saving());
    _save->setEnabled(state.canSaveFromHeader());
    _saving->setVisible(state.saving());
    _showMessages();
    const int tab = _tabs->currentIndex();
    QWidget *page = _pages.value(tab);
    if (!page)
        return;
    QLayout *pageLayout = page->layout();
    // Clearing comes before building. The returned text is what focusAgain needs to find the
    // matching control in the new body, so that a rebuild does not cost the user the keyboard
    // focus.
    const QString focused = PanelRebuild::clear(pageLayout);
    pageLayout->addWidget(_body(tab));
    PanelRebuild::focusAgain(page, focused);
}

// Chooses what a tab shows: a busy bar while it loads, then an error with a retry button, and the
// real content when neither applies. Loading is tested first, so a retry shows the busy bar even
// if the old error is still held. The widget is returned without a parent; the page's layout takes
// it over.
QWidget *KanbanCardDialog::_body(int tab)
{
    const KanbanCardDialogController &state = *_controller;
    if (state.tabLoading(tab)) {
        auto *busy = new QProgressBar;
        busy->setRange(0, 0);
        busy->setMaximumWidth(200);
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->addWidget(busy, 0, Qt::AlignCenter);
        return holder;
    }
    if (const auto error = state.tabError(tab)) {
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        auto *message = _plain(*error, holder);
        message->setWordWrap(true);
        message->setObjectName(QStringLiteral("kanban-tab-error"));
        auto *retry = new QPushButton(FervText::tr(QStringLiteral("Tentar novamente")), holder);
        retry->setObjectName(QStringLiteral("kanban-tab-retry"));
        connect(retry, &QPushButton::clicked, this, [this, tab] { _start(_controller->load(tab, true)); });
        holderLayout->addStretch();
        holderLayout->addWidget(message, 0, Qt::AlignCenter);
        holderLayout->addWidget(retry, 0, Qt::AlignCenter);
        holderLayout->addStretch();
        return holder;
    }
    QWidget *content = nullptr;
    switch (tab) {
    case KanbanCardDialogController::data:
        content = _dataTab();
        break;
    case KanbanCardDialogController::users:
        content = _usersTab();
        break;
    case KanbanCardDialogController::notes:
        content = _notesTab();
        break;
    case KanbanCardDialogController::files:
        content = _filesTab();
        break;
    case KanbanCardDialogController::history:
        // Each pair is the key of the row's value and the heading to translate. The history has no
        // tap handler and no buttons, so it can just be read.
        content = _table(tab, {{"Utilizador", "Utilizador"}, {"Descricao", "O que fez"}, {"Data", "Data"}});
        break;
    case KanbanCardDialogController::maps:
        content = _mapsTab();
        break;
    default:
        content = _linksTab();
    }
    auto *scroll = new QScrollArea;
    // The content follows the width of the view, which is what makes the rows of the Data tab
    // cross their limit of 480 and rearrange when the dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    if (tab != KanbanCardDialogController::data)
        content->setContentsMargins(18, 18, 18, 18);
    scroll->setWidget(content);
    return scroll;
}

// Builds the band, one row per field, the Wait box and the buttons. With no fields at all, the
// Wait box and the buttons are left out too, and the header's buttons remain.
QWidget *KanbanCardDialog::_dataTab()
{
    const KanbanCardDialogController &state = *_controller;
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *band = new QFrame(tab);
    band->setObjectName(QStringLiteral("kanban-card-band"));
    band->setFixedHeight(60);
    band->setStyleSheet(QStringLiteral("#kanban-card-band { background: %1; }").arg(BvLook::css(BvLook::Colour::cardBand)));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setSpacing(16);
    bandRow->addStretch();
    for (const QString &icon : {QStringLiteral("person"), QStringLiteral("contact-page")})
        bandRow->addWidget(_circleIcon(icon, band));
    bandRow->addStretch();
    layout->addWidget(band);
    // The message does not replace the fields: locked ones still follow below it, to be read.
    if (!state.anyEditable()) {
        auto *none = _plain(FervText::tr(QStringLiteral("Não há campos disponíveis para este cartão/estado.")), tab);
        none->setObjectName(QStringLiteral("kanban-no-fields"));
        layout->addWidget(none);
    }
    for (const KanbanField &field : state.fields()) {
        if (!field.object())
            layout->addWidget(_fieldWidget(field));
    }
    if (!state.fields().isEmpty()) {
        // A progress field brings its own Wait box, beside its slider, so this one stands in when
        // there is no such field.
        if (!state.hasProgressField()) {
            auto *row = new QWidget(tab);
            auto *rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(0);
            auto *wait = new QCheckBox(FervText::tr(QStringLiteral("Wait")), row);
            wait->setObjectName(QStringLiteral("kanban-card-wait"));
            wait->setChecked(state.waiting());
            wait->setEnabled(!state.saving());
            // Connected after setChecked, so building the box does not start a task. A click
            // passes the state to the controller at once, without waiting for the save button.
            connect(wait, &QCheckBox::toggled, this, [this](bool on) { _start(_controller->setWaiting(on)); });
            rowLayout->addWidget(wait);
            // The subtitle stands under the title, past the box.
            auto *subtitle = _plain(FervText::tr(QStringLiteral("Em espera")), row);
            subtitle->setObjectName(QStringLiteral("kanban-card-wait-subtitle"));
            subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
            subtitle->setFont(BvLook::scaled(subtitle->font(), BvLook::FontSize::small));
            // The indent is measured from the style instead of fixed: a box 16 wide with a spacing
            // of 6 gives 22, the place where the title's text begins.
            const int indent = wait->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, wait)
                + wait->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, wait);
            subtitle->setContentsMargins(indent, 0, 0, 0);
            rowLayout->addWidget(subtitle);
            layout->addWidget(row);
        }
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *cancel = new QPushButton(FervText::tr(QStringLiteral("CANCELAR")), tab);
        connect(cancel, &QPushButton::clicked, this, &KanbanCardDialog::reject);
        auto *save = new QPushButton(FervText::tr(QStringLiteral("GRAVAR")), tab);
        save->setObjectName(QStringLiteral("kanban-data-save"));
        save->setEnabled(state.canSave());
        connect(save, &QPushButton::clicked, this, &KanbanCardDialog::save);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        layout->addLayout(buttons);
    }
    layout->addStretch();
    return tab;
}

// Builds the caption and the editor that suits the field's type; an unknown type gets a plain line
// edit. A locked field cannot be edited at all, while a running write blocks the editor just until
// the refresh after it.
QWidget *KanbanCardDialog::_fieldWidget(const KanbanField &field)
{
    KanbanCardDialogController *state = _controller;
    const bool locked = state->locked(field);
    const QString bind = field.id();
    const QString type = field.type();
    auto *caption = _plain(FervText::format(QStringLiteral("{p0}:"), {FervText::tr(field.label())}));
    caption->setObjectName(QStringLiteral("kanban-field-caption-") + bind);
    QFont semibold = caption->font();
    semibold.setWeight(QFont::DemiBold);
    caption->setFont(semibold);
    auto *box = new FieldRow(caption);
    QVBoxLayout *editorBox = box->editor();
    const QString text = state->value(bind);
    // The handlers keep the field's id by value, not the field, as they run long after this call's
    // reference. An edit goes to the controller and refreshes the message lines alone, which
    // leaves the editor and its cursor in place.
    auto setValue = [this, state, bind](const QString &value) {
        state->setValue(bind, value);
        _showMessages();
    };

    if (type == u"lov") {
        editorBox->addWidget(_select({}, text, KanbanFieldChoices::lovOptions(field, text), setValue,
                                     !locked && !state->saving(), 200, box),
                             0, Qt::AlignLeft);
    } else if (type == u"color") {
        editorBox->addWidget(_select({}, KanbanFieldChoices::colorValue(text), KanbanFieldChoices::colorOptions(text),
                                     setValue, !locked && !state->saving(), 200, box),
                             0, Qt::AlignLeft);
    } else if (type == u"date") {
        auto *row = new QHBoxLayout;
        auto *edit = new QLineEdit(text, box);
        edit->setFixedWidth(180);
        edit->setReadOnly(locked || state->saving());
        connect(edit, &QLineEdit::textEdited, box, setValue);
        auto *calendar = _iconButton(QStringLiteral("calendar"),
                                     locked ? QStringLiteral("Data só de leitura") : QStringLiteral("Escolher data"), box);
        calendar->setEnabled(!locked && !state->saving());
        connect(calendar, &QToolButton::clicked, edit, [edit, setValue] {
            auto *dialog = new QDialog(edit->window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            auto *dialogLayout = new QVBoxLayout(dialog);
            auto *picker = new QCalendarWidget(dialog);
            picker->setMinimumDate(QDate(1900, 1, 1));
            picker->setMaximumDate(QDate(2200, 1, 1));
            // Read when the button is pressed, so it starts from what is typed now. Text that is
            // empty or not a valid ISO date opens the calendar on today.
            const QDate current = QDate::fromString(edit->text().trimmed(), Qt::ISODate);
            picker->setSelectedDate(current.isValid() ? current : QDate::currentDate());
            dialogLayout->addWidget(picker);
            auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
            connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
            connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
            dialogLayout->addWidget(buttons);
            // The calendar belongs to the window, not to the edit, so a refresh can delete the
            // edit while the calendar is open. The picked date still reaches the controller; just
            // the display is skipped.
            QPointer<QLineEdit> target(edit);
            connect(dialog, &QDialog::accepted, dialog, [target, picker, setValue] {
                const QString picked = picker->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
                // Called by hand because setText does not send textEdited, the signal that stores
                // typed dates.
                setValue(picked);
                if (target)
                    target->setText(picked);
            });
            // Opens without waiting in a nested event loop; the choice arrives later through
            // accepted, and the dialog deletes itself on closing.
            dialog->open();
        });
        row->addWidget(edit);
        row->addWidget(calendar);
        row->addStretch();
        editorBox->addLayout(row);
    } else if (type == u"progress") {
        auto *row = new QHBoxLayout;
        auto *slider = new QSlider(Qt::Horizontal, box);
        slider->setRange(0, 100);
        const std::optional<double> read = NumberText::read(text);
        // Limited first, then rounded to a whole step: 47.6 gives 48, 130 gives 100, and text that
        // is no number gives 0. The slider is set before it is connected, so the stored text keeps
        // its own form until the user moves it.
        const int value = read ? int(std::lround(std::clamp(*read, 0.0, 100.0))) : 0;
        slider->setValue(value);
        slider->setEnabled(!locked && !state->saving());
        auto *percent = _plain(QString::number(value) + u'%', box);
        // The bare number is stored and the percent sign is for display, so the stored text can be
        // read as a number the next time the field is built.
        connect(slider, &QSlider::valueChanged, box, [setValue, percent](int moved) {
            setValue(QString::number(moved));
            percent->setText(QString::number(moved) + u'%');
        });
        auto *wait = new QCheckBox(FervText::tr(QStringLiteral("Wait")), box);
        wait->setObjectName(QStringLiteral("kanban-card-wait"));
        wait->setChecked(state->waiting());
        wait->setEnabled(!state->saving());
        connect(wait, &QCheckBox::toggled, this, [this](bool on) { _start(_controller->setWaiting(on)); });
        row->addWidget(slider, 1);
        row->addWidget(percent);
        row->addWidget(wait);
        editorBox->addLayout(row);
    } else {
        const bool readOnly = locked || state->saving();
        QWidget *editor = nullptr;
        if (type == u"textarea") {
            auto *area = new QPlainTextEdit(text, box);
            area->setReadOnly(readOnly);
            // The area grows between three and six lines: with a line spacing of 16, from 62 to
            // 110.
            area->setMinimumHeight(area->fontMetrics().lineSpacing() * 3 + 14);
            area->setMaximumHeight(area->fontMetrics().lineSpacing() * 6 + 14);
            connect(area, &QPlainTextEdit::textChanged, box, [area, setValue] { setValue(area->toPlainText()); });
            editor = area;
        } else {
            auto *edit = new QLineEdit(text, box);
            edit->setReadOnly(readOnly);
            if (type == u"password")
                edit->setEchoMode(QLineEdit::Password);
            // The hint just steers an on-screen keyboard and does not stop other characters; the
            // typed text is checked in save().
            if (field.numeric())
                edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            connect(edit, &QLineEdit::textEdited, box, setValue);
            editor = edit;
        }
        editor->setObjectName(QStringLiteral("kanban-field-") + bind);
        // The tint marks locked fields alone. During a write the other editors are read-only too,
        // but keep their colour, so the form does not flash.
        if (locked)
            editor->setStyleSheet(QStringLiteral("background: %1;").arg(BvLook::css(BvLook::Colour::readOnlyField)));
        editorBox->addWidget(editor);
        // Errors are filled by save() and stay through refreshes and further typing until the next
        // save() clears them.
        if (_fieldErrors.contains(bind)) {
            auto *message = _plain(_fieldErrors.value(bind), box);
            message->setObjectName(QStringLiteral("kanban-field-error-") + bind);
            message->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
            editorBox->addWidget(message);
        }
    }
    return box;
}

QWidget *KanbanCardDialog::_userSelect(const QString &caption, const QString &current,
                                       std::function<void(const QString &)> chosen)
{
    QList<KanbanOption> options;
    for (const Row &row : _controller->userRows())
        options.append({row.value(u"Code", QString()), row.value(u"Label", QString())});
    return _select(caption, current, options, std::move(chosen), !_controller->saving(), 225, nullptr);
}

// Shows a tab's rows in a table that is kept between refreshes. The columns' keys, the buttons and
// both handlers are taken when the table is first made, and later calls leave the old ones in
// place. They must therefore read changing state, such as saving(), through the controller when
// they run, and not capture its value.
QWidget *KanbanCardDialog::_table(int tab, const QList<std::pair<QString, QString>> &columns,
                                  std::function<void(const Row &)> onTap, RowButtons buttons, ButtonAction onButton)
{
    const RowList *rows = _controller->tabRows(tab);
    if (!rows || rows->isEmpty()) {
        // Without rows, or before there are any, the table is forgotten and goes with the panel it
        // was in; the next rows get a new one.
        _tables.remove(tab);
        auto *none = _plain(FervText::tr(QStringLiteral("Sem registos para apresentar.")));
        none->setObjectName(QStringLiteral("kanban-table-empty"));
        return none;
    }
    // The entry can outlive its table, so the pointer clears itself when the table is deleted, and
    // a new table is then made.
    QPointer<RecordTable> table = _tables.value(tab);
    if (table) {
        // It leaves the panel drawn before, which goes.
        table->setParent(nullptr);
    } else {
        table = new RecordTable;
        table->setObjectName(QStringLiteral("kanban-table"));
        // A cell shows up to three lines, the last cut with an ellipsis; a
        // row is 48 to 96 high.
        table->setWordWrap(true);
        table->setTextElideMode(Qt::ElideRight);
        table->verticalHeader()->setMinimumSectionSize(48);
        table->verticalHeader()->setMaximumSectionSize(96);
        table->verticalHeader()->setDefaultSectionSize(tableRowHeight(table->fontMetrics()));
        table->horizontalHeader()->setStretchLastSection(true);
        table->setTextToolTips(true);
        QStringList keys;
        for (const auto &column : columns)
            keys.append(column.first);
        // The column number picks the key, so the cells follow the order of the pairs given by the
        // tab; a row without that key shows the text of an empty string.
        table->setCellText([keys](const Row &row, int c) { return kanbanText(row.value(keys.at(c), QString())); });
        if (buttons)
            table->setButtons(std::move(buttons));
        if (onTap) {
            // The line is checked against the present rows, as these may be fewer than when it was
            // drawn. The handler gets a copy of the row, because what it starts can replace the
            // table's rows while it still uses them.
            connect(table, &RecordTable::rowTapped, this, [table, onTap](int line) {
                if (table && line >= 0 && line < table->rows().size())
                    onTap(Row(table->rows().at(line)));
            });
        }
        if (onButton) {
            // Guarded and copied like the tap above, with the button's name added so that one
            // handler can serve several buttons.
            connect(table, &RecordTable::buttonPressed, this, [table, onButton](int line, const QString &name) {
                if (table && line >= 0 && line < table->rows().size())
                    onButton(Row(table->rows().at(line)), name);
            });
        }
        _tables.insert(tab, table);
    }
    QStringList headers;
    for (const auto &column : columns)
        headers.append(FervText::tr(column.second));
    // Set on each call, also for a kept table, so the headings follow a change of language.
    table->setHeadings(headers);
    // Rows are set and columns measured again when the rows differ. Otherwise the column widths
    // stay as they are, and just the buttons are redrawn, since their enabled state depends on a
    // running write.
    if (!table->shows(*rows)) {
        table->setRows(*rows);
        for (int c = 0; c < columns.size(); ++c) {
            table->resizeColumnToContents(c);
            // The content's width plus 18, held between 80 and 240: 50 becomes 80, 150 becomes 168
            // and 300 becomes 240. The last column stretches beyond this if there is room.
            table->setColumnWidth(c, std::min(240, std::max(80, table->columnWidth(c) + 18)));
        }
        // A negative number means that the table has no column of buttons.
        if (table->buttonColumn() >= 0)
            table->resizeColumnToContents(table->buttonColumn());
    } else {
        table->refreshButtons();
    }
    table->setMinimumHeight(220);
    return table;
}

QWidget *KanbanCardDialog::_usersTab()
{
    KanbanCardDialogController *state = _controller;
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *row = new QHBoxLayout;
    // The choice goes to the controller and needs a refresh, since the add button is enabled by
    // it. The refresh is scheduled because it replaces the very list that is calling.
    row->addWidget(_userSelect(QStringLiteral("Utilizador"), state->selectedUser, [this](const QString &code) {
        _controller->selectedUser = code;
        _scheduleRefresh();
    }));
    auto *coOwner = new QCheckBox(FervText::tr(QStringLiteral("Coproprietário?")), tab);
    coOwner->setChecked(state->coOwner);
    coOwner->setEnabled(!state->saving());
    // No other control depends on this box, so its value is stored without a refresh.
    connect(coOwner, &QCheckBox::toggled, this, [state](bool on) { state->coOwner = on; });
    row->addWidget(coOwner);
    auto *add = new QPushButton(FervText::tr(QStringLiteral("Adicionar")), tab);
    add->setObjectName(QStringLiteral("kanban-user-add"));
    add->setEnabled(!state->saving() && !state->selectedUser.isEmpty());
    connect(add, &QPushButton::clicked, this, [this] { _start(_controller->addUser()); });
    row->addWidget(add);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(_table(
        KanbanCardDialogController::users,
        {{"UserID", "Utilizador"}, {"Data_Criacao", "Data de criação"}, {"Views", "Visualizações"}},
        [this](const Row &user) {
            // The row "All" stands for no single user, so it has no permissions to open, and it
            // gets no delete button below. A blank id and a running write also stop the tap.
            const QString id = user.value(u"UserID", QString());
            if (id == u"All" || id.trimmed().isEmpty() || _controller->saving())
                return;
            _openPermissions(id);
        },
        [this](const Row &user) -> CellButtons {
            if (user.value(u"UserID") == u"All")
                return {};
            return {_rowIcon(QStringLiteral("kanban-user-delete"), QStringLiteral("trash"),
                             QStringLiteral("Remover utilizador"), !_controller->saving())};
        },
        [this](const Row &user, const QString &) { _start(_controller->deleteUser(user)); }));
    layout->addStretch();
    return tab;
}

// Opens the permissions of one user on this card. The call returns at once, and the dialog frees
// itself when it closes.
void KanbanCardDialog::_openPermissions(const QString &userId)
{
    auto *dialog = new KanbanPermissionsDialog(_controller->api(), _controller->card().id(), userId, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Recipient and note text are held by the controller, so a half-written note survives the rebuilds
// that a new recipient or a reaction brings.
QWidget *KanbanCardDialog::_notesTab()
{
    KanbanCardDialogController *state = _controller;
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(_userSelect(QStringLiteral("Destinatário"), state->recipient, [this](const QString &code) {
        _controller->recipient = code;
        _scheduleRefresh();
    }));
    auto *note = _area(QStringLiteral("Nota"), &state->noteText, state->saving(), 3, tab);
    note->setObjectName(QStringLiteral("kanban-note-text"));
    layout->addWidget(_labelled(QStringLiteral("Nota"), note));
    auto *add = new QPushButton(FervText::tr(QStringLiteral("Adicionar nota")), tab);
    add->setObjectName(QStringLiteral("kanban-note-add"));
    add->setEnabled(!state->saving());
    connect(add, &QPushButton::clicked, this, [this] { _start(_controller->addNote()); });
    layout->addWidget(add, 0, Qt::AlignLeft);
    layout->addWidget(_table(
        KanbanCardDialogController::notes, {{"From", "De"}, {"To", "Para"}, {"Message", "Assunto"}, {"Data", "Data"}},
        {},
        [this](const Row &row) {
            CellButtons reactions;
            // Like first, then dislike, each read from its own value of the row, so both, one or
            // neither can be lit. Lower-casing lets "True" count as well as "1": Like "True" with
            // Dislike "0" gives "thumb-up-chosen" and a plain "thumb-down".
            for (const bool like : {true, false}) {
                const QString mark = row.value(like ? u"Like" : u"Dislike", QString()).toLower();
                const bool on = mark == u"1" || mark == u"true";
                // A thumb, teal where the server marks the note so.
                const QString thumb = QString::fromLatin1(like ? "thumb-up" : "thumb-down");
                CellButton button = _rowIcon(like ? QStringLiteral("kanban-note-like") : QStringLiteral("kanban-note-dislike"),
                                             on ? thumb + QStringLiteral("-chosen") : thumb,
                                             like ? QStringLiteral("Gosto") : QStringLiteral("Não gosto"),
                                             !_controller->saving());
                button.on = on;
                reactions.append(button);
            }
            return reactions;
        },
        [this](const Row &row, const QString &name) {
            // The name decides the direction: the like button passes true and the other one false.
            _start(_controller->react(row, name == u"kanban-note-like"));
        }));
    layout->addStretch();
    return tab;
}

QWidget *KanbanCardDialog::_filesTab()
{
    KanbanCardDialogController *state = _controller;
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    // The button doubles as the display of the choice: it carries the picked file's name, or the
    // invitation to pick one while there is none.
    auto *choose = new QPushButton(ShippedIcon::icon(QStringLiteral("attach")),
                                   state->pickedFile() ? state->pickedFile()->name
                                                       : FervText::tr(QStringLiteral("Escolher ficheiro")),
                                   tab);
    choose->setObjectName(QStringLiteral("kanban-file-choose"));
    choose->setStyleSheet(BvLook::buttonSheet(true));
    choose->setEnabled(!state->saving());
    connect(choose, &QPushButton::clicked, this, [this] { _start(_controller->chooseFile()); });
    layout->addWidget(choose, 0, Qt::AlignLeft);
    auto *description = _input(QStringLiteral("Descrição"), &state->fileDescription, state->saving(), tab, 300);
    description->setObjectName(QStringLiteral("kanban-file-description"));
    layout->addWidget(_labelled(QStringLiteral("Descrição"), description));
    auto *add = new QPushButton(FervText::tr(QStringLiteral("Adicionar")), tab);
    add->setObjectName(QStringLiteral("kanban-file-add"));
    // Adding needs a picked file; the description may be empty.
    add->setEnabled(!state->saving() && state->pickedFile().has_value());
    connect(add, &QPushButton::clicked, this, [this] { _start(_controller->addFile()); });
    layout->addWidget(add, 0, Qt::AlignLeft);
    layout->addWidget(_table(
        KanbanCardDialogController::files, {{"Nome_Ficheiro", "Ficheiro"}, {"Nome", "Descrição"}, {"Data", "Data"}}, {},
        [this](const Row &) -> CellButtons {
            // Opening stays enabled during a write because it changes nothing on the card, while
            // deleting would start a second write.
            return {_rowIcon(QStringLiteral("kanban-file-open"), QStringLiteral("open"), QStringLiteral("Abrir ficheiro"),
                             true),
                    _rowIcon(QStringLiteral("kanban-file-delete"), QStringLiteral("trash"),
                             QStringLiteral("Eliminar ficheiro"), !_controller->saving())};
        },
        [this](const Row &row, const QString &name) {
            // Each name but the open button's falls through to deleting, so a further button needs
            // its own branch before the else.
            if (name == u"kanban-file-open")
                _controller->openUrl(row.value(u"HL", QString()));
            else
                _start(_controller->deleteFile(row));
        }));
    layout->addStretch();
    return tab;
}

QWidget *KanbanCardDialog::_mapsTab()
{
    KanbanCardDialogController *state = _controller;
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    // The address and the coordinates are written straight into the controller as they are typed.
    // No refresh follows, so the map below does not move with each key.
    auto *address = _input(QStringLiteral("Morada"), &state->address, state->saving(), tab);
    address->setObjectName(QStringLiteral("kanban-map-address"));
    layout->addWidget(_labelled(QStringLiteral("Morada"), address));
    auto *row = new QHBoxLayout;
    row->addWidget(_labelled(QStringLiteral("Latitude"),
                             _input(QStringLiteral("Latitude"), &state->latitude, state->saving(), tab, 180)));
    row->addWidget(_labelled(QStringLiteral("Longitude"),
                             _input(QStringLiteral("Longitude"), &state->longitude, state->saving(), tab, 180)));
    auto *save = new QPushButton(FervText::tr(QStringLiteral("Guardar")), tab);
    save->setEnabled(!state->saving());
    connect(save, &QPushButton::clicked, this, [this] { _start(_controller->saveMap()); });
    auto *show = new QPushButton(FervText::tr(QStringLiteral("Ver no mapa")), tab);
    // Called directly and not through _start, as showing the map is no task to run.
    connect(show, &QPushButton::clicked, this, [this] { _controller->showMap(); });
    // The fields beside the buttons carry a caption on top; aligning to the bottom puts the
    // buttons level with the edits and not with the captions.
    row->addWidget(save, 0, Qt::AlignBottom);
    row->addWidget(show, 0, Qt::AlignBottom);
    row->addStretch();
    layout->addLayout(row);
    // Takes mapAddress, which is kept apart from the typed address, so the map shows what was last
    // asked for and not what is being typed.
    auto *map = new EntityGoogleMap(state->mapAddress, tab);
    map->setFixedHeight(320);
    layout->addWidget(map);
    layout->addStretch();
    return tab;
}

// Built like the files tab: inputs tied to the controller, an add button, and a table whose rows
// can be opened or deleted. The link is not checked here before addLink starts.
QWidget *KanbanCardDialog::_linksTab()
{
    KanbanCardDialogController *state = _controller;
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *url = _input(QStringLiteral("URL"), &state->linkUrl, state->saving(), tab);
    url->setObjectName(QStringLiteral("kanban-link-url"));
    layout->addWidget(_labelled(QStringLiteral("URL"), url));
    layout->addWidget(
        _labelled(QStringLiteral("Observação"), _input(QStringLiteral("Observação"), &state->linkNote, state->saving(), tab)));
    auto *add = new QPushButton(FervText::tr(QStringLiteral("Adicionar")), tab);
    add->setObjectName(QStringLiteral("kanban-link-add"));
    add->setEnabled(!state->saving());
    connect(add, &QPushButton::clicked, this, [this] { _start(_controller->addLink()); });
    layout->addWidget(add, 0, Qt::AlignLeft);
    layout->addWidget(_table(
        KanbanCardDialogController::links, {{"URL", "Link"}, {"Observacao", "Observação"}, {"Data", "Data"}}, {},
        [this](const Row &) -> CellButtons {
            return {_rowIcon(QStringLiteral("kanban-link-open"), QStringLiteral("open"), QStringLiteral("Abrir link"),
                             true),
                    _rowIcon(QStringLiteral("kanban-link-delete"), QStringLiteral("trash"),
                             QStringLiteral("Eliminar link"), !_controller->saving())};
        },
        [this](const Row &row, const QString &name) {
            // As with files, whatever is not the open button deletes the row, so a new button must
            // be tested for before the else.
            if (name == u"kanban-link-open")
                _controller->openUrl(row.value(u"URL", QString()));
            else
                _start(_controller->deleteLink(row));
        }));
    layout->addStretch();
    return tab;
}
