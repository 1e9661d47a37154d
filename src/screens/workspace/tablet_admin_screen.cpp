/*
 * Draws the administration page and its edit dialog from the state held by TabletAdminController.
 * _build() makes the fixed frame once; after that each changed() signal leads to _refresh(), which
 * redraws the lists of document types and series or updates the user form. Clicks go back to the
 * controller as tasks, and their result returns through the same signal. Editing opens an
 * AdminEditDialog that stays open while its change is written: _save() closes it only on success,
 * and otherwise the dialog shows the controller's error. Handlers hold a QPointer to the screen
 * and copies of their row, since a redraw or reload can replace both widgets and data.
 */
#include "screens/workspace/tablet_admin_screen.h"

#include "screens/workspace/tablet_admin_controller.h"
#include "screens/workspace/user_config_form.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_switch.h"
#include "widgets/dialogs.h"
#include "widgets/page_bar.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// QLabel guesses the format by default and would render text that looks like HTML. Plain text
// shows titles and codes from the data exactly as received.
QLabel *_plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Empties a panel before it is drawn again. The old children go later: the
// button whose click started the redraw may still be running.
void _clear(QWidget *widget)
{
    // A widget accepts one layout at a time, so the old one must go before the caller installs its
    // own. Deleting a layout leaves the widgets it arranged alive; the loop deals with those.
    delete widget->layout();
    // Direct children are enough, because deeper widgets are destroyed with their parents.
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop. Hidden at once, the old children do not show among
        // the new ones until then.
        child->hide();
        child->deleteLater();
    }
}

// One entry of the type list: tapping it selects the type.
class TypeEntry : public QFrame {
public:
    std::function<void()> onTap;
    using QFrame::QFrame;

protected:
    // Acts on release, as a button does. The labels inside pass the mouse events they do not use
    // up to the entry, so a tap on the text selects too, while the pencil button keeps its own
    // clicks.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onTap && isEnabled())
            onTap();
    }
};

} // namespace

TabletAdminScreen::TabletAdminScreen(std::shared_ptr<BrevantService> service, BrevantSession session, bool documents,
                                     QWidget *parent)
    : QWidget(parent), _controller(new TabletAdminController(std::move(service), std::move(session), documents, this))
{
    setObjectName(QStringLiteral("tabletAdmin"));
    // The widgets must exist before the first _refresh() writes to them, and changed() must be
    // connected before the load starts, or the page would miss its busy state.
    _build();
    connect(_controller, &TabletAdminController::changed, this, &TabletAdminScreen::_refresh);
    connect(_controller, &TabletAdminController::notice, this,
            [this](const QString &text) { Toast::show(this, text); });
    FervText::observe(this, [this] { _refresh(); });
    _refresh();
    TaskStarter::start(this, _controller->load());
}

TabletAdminScreen::~TabletAdminScreen() = default;

UserConfigForm *TabletAdminScreen::userForm() const
{
    // Has a form only after _refreshUser() has received settings to build it from; documents mode
    // does not create one.
    return _form;
}

void TabletAdminScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageBar(QStringLiteral("admin-back"), this);
    _back = bar->back();
    connect(_back, &QToolButton::clicked, this, &TabletAdminScreen::_leave);
    _title = bar->title();
    _title->setObjectName(QStringLiteral("admin-title"));
    _reload = bar->addButton(QStringLiteral("refresh"), QStringLiteral("admin-refresh"));
    connect(_reload, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _controller->load()); });
    layout->addWidget(bar);

    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("admin-progress"));
    // A range from 0 to 0 makes QProgressBar show a moving busy bar instead of a percentage, as
    // the length of a load is not known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    // Its place is kept while nothing runs, so the page never jumps.
    QSizePolicy progressPolicy = _progress->sizePolicy();
    // The bar is hidden between tasks, and a hidden widget normally gives up its space in the
    // layout.
    progressPolicy.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(progressPolicy);
    layout->addWidget(_progress);

    _error = _plain({}, this);
    _error->setObjectName(QStringLiteral("admin-error"));
    _error->setWordWrap(true);
    _error->setContentsMargins(14, 8, 14, 0);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::formError)));
    layout->addWidget(_error);

    _content = new QWidget(this);
    layout->addWidget(_content, 1);
    // The mode is fixed when the controller is created, so one of the two contents is built and
    // kept. _split exists only in documents mode, and _arrange() uses that to tell the modes
    // apart.
    if (_controller->documentsMode()) {
        _split = new QBoxLayout(QBoxLayout::LeftToRight, _content);
        _split->setContentsMargins(0, 0, 0, 0);
        _split->setSpacing(0);
        _typesScroll = new QScrollArea(_content);
        _typesScroll->setObjectName(QStringLiteral("admin-types"));
        _typesScroll->setWidgetResizable(true);
        _typesScroll->setFrameShape(QFrame::NoFrame);
        _typesList = new QWidget;
        // The scroll area takes ownership of the list widget. Redraws empty and refill this same
        // widget rather than replace it, so the scroll area itself stays.
        _typesScroll->setWidget(_typesList);
        _divider = new QFrame(_content);
        _divider->setStyleSheet(QStringLiteral("background: %1").arg(BvLook::css(BvLook::Colour::paperBorder)));
        _seriesPanel = new QWidget(_content);
        _seriesPanel->setObjectName(QStringLiteral("admin-series"));
        _split->addWidget(_typesScroll);
        _split->addWidget(_divider);
        _split->addWidget(_seriesPanel, 1);
        _arrange();
    } else {
        auto *scroll = new QScrollArea(_content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        // Left empty here; _refreshUser() adds the form once the settings have arrived.
        _userLayout = new QVBoxLayout(inner);
        _userLayout->setContentsMargins(14, 14, 14, 14);
        scroll->setWidget(inner);
        auto *contentLayout = new QVBoxLayout(_content);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        contentLayout->addWidget(scroll);
    }
}

void TabletAdminScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The choice between the two arrangements depends on the width, so it is made anew at each
    // resize.
    _arrange();
}

void TabletAdminScreen::_arrange()
{
    // User mode has no split to arrange, but resize events arrive there as well.
    if (!_split)
        return;
    // Side by side from 800 wide; the type list above the series below that.
    if (width() >= 800) {
        // At exactly 800 wide the types take 330 and the divider 1, which leaves 469 for the
        // series.
        _split->setDirection(QBoxLayout::LeftToRight);
        // setFixedSize() sets minimum and maximum alike, so the huge height would also become the
        // least height. Setting the minimum back to 0 on the next line leaves the width fixed and
        // the height free.
        _typesScroll->setFixedSize(330, QWIDGETSIZE_MAX);
        _typesScroll->setMinimumHeight(0);
        _divider->setFixedSize(1, QWIDGETSIZE_MAX);
        _divider->setMinimumHeight(0);
    } else {
        _split->setDirection(QBoxLayout::TopToBottom);
        // Undoes the width of 330 fixed by the other arrangement; without this the list would stay
        // narrow after the page shrinks below 800. The wide branch likewise lifts the height of
        // 200 set here.
        _typesScroll->setMinimumWidth(0);
        _typesScroll->setMaximumWidth(QWIDGETSIZE_MAX);
        _typesScroll->setFixedHeight(200);
        _divider->setMinimumWidth(0);
        _divider->setMaximumWidth(QWIDGETSIZE_MAX);
        _divider->setFixedHeight(1);
    }
}

void TabletAdminScreen::_leave()
{
    // A load or a change still runs: the page stays.
    if (_controller->busy())
        return;
    // A screen that is not inside a PageStack has nowhere to go back to, and the button then does
    // nothing.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}

// Runs on each change of the controller, so at least at the start and the end of a load. It sets
// texts as well as states, because the words to show can change together with the data.
void TabletAdminScreen::_refresh()
{
    TabletAdminController &c = *_controller;
    const bool busy = c.busy();
    _title->setText(
        c.documentsMode()
            ? c.t(QStringLiteral("Tipos de documento e séries"), QStringLiteral("Document types and series"))
            : c.t(QStringLiteral("Configuração do utilizador"), QStringLiteral("User settings")));
    _back->setToolTip(FervText::tr(QStringLiteral("Voltar")));
    _back->setEnabled(!busy);
    _reload->setToolTip(c.t(QStringLiteral("Atualizar"), QStringLiteral("Refresh")));
    _reload->setEnabled(!busy);
    _progress->setVisible(busy);
    _error->setVisible(c.error().has_value());
    // An empty text replaces the old one when there is no error, so a message already dealt with
    // does not linger in the hidden label.
    _error->setText(c.error().value_or(QString()));
    if (c.documentsMode()) {
        _refreshTypes();
        _refreshSeries();
    } else {
        _refreshUser();
    }
}

// Builds the list of types anew from the controller's rows. Whatever an entry needs later is
// copied into its handlers, because the rows they came from may be replaced by the next load.
void TabletAdminScreen::_refreshTypes()
{
    TabletAdminController &c = *_controller;
    _clear(_typesList);
    auto *layout = new QVBoxLayout(_typesList);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    QPointer<TabletAdminScreen> self = this;
    for (const Row &row : c.types()) {
        const QString code = row.value(u"Tipo_Documento", QString());
        auto *entry = new TypeEntry(_typesList);
        entry->setObjectName(QStringLiteral("admin-type-") + code);
        // An empty selection equals no code, so without a selected type no entry is highlighted.
        const bool selected = c.selectedType() == code;
        entry->setProperty("selected", selected);
        entry->setAttribute(Qt::WA_StyledBackground);
        // TypeEntry has no Q_OBJECT macro, so style sheets know it by its base class name; the
        // QFrame part of the selector is what matches it.
        entry->setStyleSheet(
            QStringLiteral("TypeEntry, QFrame { border-radius: %1px; background: %2; }")
                .arg(BvLook::Radius::card)
                .arg(selected ? BvLook::css(BvLook::Colour::chipChecked) : QStringLiteral("transparent")));
        auto *line = new QHBoxLayout(entry);
        auto *texts = new QVBoxLayout;
        QString title = row.value(u"Descricao", QString());
        // A type without a description is shown by its code, so the entry never has an empty title
        // for a type that has a code.
        if (title.isEmpty())
            title = code;
        auto *titleLabel = _plain(title, entry);
        titleLabel->setFont(BvLook::scaled(titleLabel->font(), 1.0, true));
        texts->addWidget(titleLabel);
        texts->addWidget(_plain(AdminService::flag(row.value(u"Activo"))
                                    ? c.t(QStringLiteral("Ativo"), QStringLiteral("Active"))
                                    : c.t(QStringLiteral("Inativo"), QStringLiteral("Inactive")),
                                entry));
        line->addLayout(texts, 1);
        auto *editButton = PageBar::iconButton(QStringLiteral("pencil"), QStringLiteral("admin-type-edit-") + code,
                                               entry);
        editButton->setToolTip(c.t(QStringLiteral("Alterar documento"), QStringLiteral("Edit document")));
        editButton->setEnabled(!c.busy());
        // The row is captured by value: the dialog must edit the type as it was shown here, even
        // if the list is read again.
        connect(editButton, &QToolButton::clicked, this, [self, row] {
            if (self && !self->_controller->busy())
                TaskStarter::start(self, self->edit(row));
        });
        line->addWidget(editButton);
        // Selecting a type makes the controller emit changed(), which redraws this list and
        // retires the very entry that was tapped. _clear() defers its deletion, so the handler can
        // finish.
        entry->onTap = [self, code] {
            if (self && !self->_controller->busy())
                TaskStarter::start(self, self->_controller->selectType(code));
        };
        layout->addWidget(entry);
    }
    // Takes up the spare height, so a short list stays at the top.
    layout->addStretch();
}

void TabletAdminScreen::_refreshSeries()
{
    // edit() calls this directly, whatever the mode, and the panel exists only in documents mode.
    if (!_seriesPanel)
        return;
    TabletAdminController &c = *_controller;
    _clear(_seriesPanel);
    auto *layout = new QVBoxLayout(_seriesPanel);
    layout->setContentsMargins(14, 14, 14, 14);
    // Without a selected type the panel holds just a hint, and the heading, the button for a new
    // series and the list are left out.
    if (!c.selectedType()) {
        auto *none = _plain(c.t(QStringLiteral("Escolha um documento."), QStringLiteral("Select a document.")),
                            _seriesPanel);
        none->setObjectName(QStringLiteral("admin-choose-type"));
        none->setAlignment(Qt::AlignCenter);
        // An edit dialog stands over the middle of the page: the words
        // would show around it as if they belonged to the form.
        none->setVisible(!_editing);
        layout->addWidget(none);
        return;
    }
    QPointer<TabletAdminScreen> self = this;
    const QString type = *c.selectedType();
    auto *head = new QHBoxLayout;
    auto *heading = _plain(c.t(QStringLiteral("Séries de {p0}"), QStringLiteral("Series for {p0}"), {type}),
                           _seriesPanel);
    heading->setObjectName(QStringLiteral("admin-series-title"));
    heading->setFont(BvLook::scaled(heading->font(), BvLook::FontSize::sectionTitle, true));
    head->addWidget(heading, 1);
    auto *create = new QPushButton(ShippedIcon::icon(QStringLiteral("plus")),
                                   c.t(QStringLiteral("Nova série"), QStringLiteral("New series")), _seriesPanel);
    create->setObjectName(QStringLiteral("admin-new-series"));
    create->setEnabled(!c.busy());
    // An empty row and create = true make editForm() fill in the starting values of a new series.
    connect(create, &QPushButton::clicked, this, [self] {
        if (self)
            TaskStarter::start(self, self->edit(Row(), true, true));
    });
    head->addWidget(create);
    layout->addLayout(head);

    auto *scroll = new QScrollArea(_seriesPanel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 8, 0, 0);
    listLayout->setSpacing(8);
    // Tells a type that has no series apart from a list that failed to draw. The stretch below is
    // added in either case.
    if (c.series().isEmpty()) {
        auto *none = _plain(c.t(QStringLiteral("Sem séries."), QStringLiteral("No series.")), list);
        none->setObjectName(QStringLiteral("admin-no-series"));
        listLayout->addWidget(none);
    }
    // One card per series. The edit and send buttons each keep their own copy of the row, so they
    // act on the series shown on that card.
    for (const Row &row : c.series()) {
        const QString code = row.value(u"Serie", QString());
        auto *content = new QWidget;
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        const bool active = AdminService::flag(row.value(u"Activo"));
        auto *title = _plain(code + QStringLiteral(" · ")
                                 + (active ? c.t(QStringLiteral("Ativa"), QStringLiteral("Active"))
                                           : c.t(QStringLiteral("Inativa"), QStringLiteral("Inactive"))),
                             content);
        title->setFont(BvLook::scaled(title->font(), 1.0, true));
        texts->addWidget(title);
        texts->addWidget(
            _plain(QStringLiteral("%1: %2").arg(c.t(QStringLiteral("Próximo número"), QStringLiteral("Next number")),
                                                row.value(u"Proximo_Numero", QString())),
                   content));
        // The same static helper serves without a controller state: a series with neither code nor
        // state shows just "AT:".
        texts->addWidget(_plain(TabletAdminController::atLine(row), content));
        line->addLayout(texts, 1);
        auto *editButton = PageBar::iconButton(QStringLiteral("pencil"), QStringLiteral("admin-series-edit-") + code,
                                               content);
        editButton->setToolTip(c.t(QStringLiteral("Alterar série"), QStringLiteral("Edit series")));
        editButton->setEnabled(!c.busy());
        connect(editButton, &QToolButton::clicked, this, [self, row] {
            if (self)
                TaskStarter::start(self, self->edit(row, false, true));
        });
        line->addWidget(editButton);
        auto *sendButton = new QPushButton(c.t(QStringLiteral("Comunicar AT"), QStringLiteral("Communicate AT")),
                                           content);
        sendButton->setObjectName(QStringLiteral("admin-series-send-") + code);
        // Off while busy and for a series that is not both fiscal and active. A series lacking its
        // code or date keeps the button, and pressing it brings up the reason.
        sendButton->setEnabled(c.canSend(row));
        connect(sendButton, &QPushButton::clicked, this, [self, row] {
            if (self)
                TaskStarter::start(self, self->send(row));
        });
        line->addWidget(sendButton);
        auto *card = bvPaper(content);
        card->setObjectName(QStringLiteral("admin-series-") + code);
        listLayout->addWidget(card);
    }
    listLayout->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
}

// Unlike the lists, the user form is not rebuilt on each refresh, since that would throw away what
// the user is typing.
void TabletAdminScreen::_refreshUser()
{
    TabletAdminController &c = *_controller;
    const std::optional<Row> &settings = c.settings();
    // Before the first successful load there is nothing to fill a form with; the page then shows
    // its progress or its error.
    if (!settings)
        return;
    // A new stamp starts the form afresh; otherwise it keeps the user's
    // edits, as it does while a change of them is not known written.
    const QString stamp = settings->value(u"Stamp", QString());
    // True from the start of a settings write until it counts as done. A rereading after a failed
    // write may bring a new stamp, and the form must not be replaced by it while the typed values
    // are still unsettled.
    const bool kept = c.unsettled() && c.unsettled()->kind == AdminChange::Kind::settingsUpdate;
    // With a form built for stamp "1", a reload that returns "1" keeps it. After a confirmed save
    // the controller clears the unsettled change before it reloads, so a returned stamp "2" builds
    // a new form with the saved values.
    if (!_form || (stamp != _formStamp && !kept)) {
        if (_form) {
            // Hidden at once and deleted later, because the refresh may have been started from one
            // of the form's own signals.
            _form->hide();
            _form->deleteLater();
        }
        _form = new UserConfigForm(*settings, c.languages(), _controller);
        _formStamp = stamp;
        _userLayout->addWidget(_form);
        QPointer<TabletAdminScreen> self = this;
        connect(_form, &UserConfigForm::saveRequested, this, [self](const Row &fields) {
            if (self)
                TaskStarter::start(self, self->_controller->saveUserSettings(fields));
        });
    }
    // Done for a kept form as well as a new one, so a form that survives a write is locked during
    // it and released afterwards.
    _form->setBusy(c.busy());
}

// Opens the dialog and waits until it is closed. Saving happens meanwhile through the dialog's
// signal, so one dialog can go through several attempts before it ends.
QCoro::Task<> TabletAdminScreen::edit(Row row, bool create, bool isSeries)
{
    // The form is a snapshot taken now; a reload behind the open dialog does not change its
    // fields.
    const AdminEditForm form = _controller->editForm(row, create, isSeries);
    QPointer<AdminEditDialog> dialog = new AdminEditDialog(form, _controller, this);
    // "Gravar" writes with the dialog open: a change that was not written,
    // or whose outcome the data cannot tell, leaves it as typed, saying why.
    QPointer<TabletAdminScreen> self = this;
    // Captures copies of the row and both flags, because the signal can fire repeatedly while this
    // coroutine is suspended.
    connect(dialog, &AdminEditDialog::saveRequested, this, [self, dialog, row, create, isSeries](const Row &values) {
        if (self && dialog)
            TaskStarter::start(dialog, self->_save(dialog, row, create, isSeries, values));
    });
    // Set before the redraw that reads it, and kept until the dialog has closed, so that refreshes
    // caused by a save also leave the hint hidden.
    _editing = true;
    _refreshSeries();
    // The dialog is this screen's child: gone with it.
    co_await whileAlive(this, openDialog(dialog));
    // Cleared first and redrawn after, which brings the hint back if still no type is selected.
    _editing = false;
    _refreshSeries();
    // Closing a QDialog only hides it, so it is deleted here. The pointer is empty if the dialog
    // has already been destroyed in the meantime.
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<> TabletAdminScreen::_save(QPointer<AdminEditDialog> dialog, Row row, bool create, bool isSeries,
                                       Row values)
{
    // On success the controller reloads the page before this returns, so the dialog closes over
    // lists that have been read again, if that reload worked.
    const bool saved = co_await whileAlive(this, _controller->saveEdit(row, create, isSeries, values));
    // accept() closes the dialog and lets the waiting edit() go on. After a failure nothing is
    // done here: the dialog stays and shows the error through its own _refresh().
    if (saved && dialog)
        dialog->accept();
}

// Asks for confirmation and passes the series to the controller. The controller tests busy,
// selection, code and date itself, so a state that changed while the question was open is still
// noticed.
QCoro::Task<> TabletAdminScreen::send(Row series)
{
    TabletAdminController *c = _controller;
    // A series without code or date cannot go: send() says which is missing.
    if (!c->sendBlocked(series)) {
        const QString type = c->selectedType().value_or(QString());
        auto dialogs = Dialogs::instance();
        const QString title = c->t(QStringLiteral("Comunicar série à AT"), QStringLiteral("Communicate series to AT"));
        // With series "A" of type "FT" the English question reads "Communicate A for FT to AT?".
        const QString text = c->t(QStringLiteral("Comunicar {p0} do documento {p1} à AT?"),
                                  QStringLiteral("Communicate {p0} for {p1} to AT?"),
                                  {series.value(u"Serie", QString()), type});
        const QString confirmLabel = c->t(QStringLiteral("Comunicar"), QStringLiteral("Communicate"));
        const QString cancelLabel = c->t(QStringLiteral("Cancelar"), QStringLiteral("Cancel"));
        // The coroutine waits here for the answer while the page goes on handling events. A
        // refusal ends it before anything is sent.
        const bool yes = co_await whileAlive(this, dialogs->confirm(this, title, text, confirmLabel, cancelLabel));
        if (!yes)
            co_return;
    }
    // Also reached, without a question, by a series lacking its code or date. The controller then
    // sends nothing and sets the reason as the page's error.
    co_await _controller->send(series);
}

// Builds its fields from the form description, so the same dialog serves a document type, a new
// series and an existing one. It reads the controller for texts, busy state and error, and leaves
// the writing to whoever handles saveRequested().
AdminEditDialog::AdminEditDialog(const AdminEditForm &form, const TabletAdminController *controller, QWidget *parent)
    : QDialog(parent), _controller(controller), _active(new BvSwitch(this)), _error(new QLabel(this))
{
    setObjectName(QStringLiteral("admin-edit"));
    setWindowTitle(form.title);
    setModal(true);
    // Narrow windows get a narrower dialog: a window 400 wide gives a minimum of 360, and from 460
    // upwards it stays at 420.
    setMinimumWidth(qMin(420, parent ? parent->window()->width() - 40 : 420));
    setMaximumWidth(520);
    auto *outer = new QVBoxLayout(this);
    auto *heading = _plain(form.title, this);
    heading->setFont(BvLook::scaled(heading->font(), BvLook::FontSize::dialogTitle, true));
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The fields adapt to the dialog's width, so scrolling is meant for the height alone.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    for (const AdminEditField &entry : form.fields) {
        auto *caption = _plain(entry.label, inner);
        caption->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::captionText)));
        layout->addWidget(caption);
        const Qt::InputMethodHints hints = entry.digits ? Qt::ImhDigitsOnly : Qt::ImhNone;
        QWidget *field = nullptr;
        if (entry.lines > 1) {
            // QPlainTextEdit has no maximum length of its own, so the starting text is cut here
            // and later input in the handler below.
            auto *text = new QPlainTextEdit(entry.initial.left(entry.maxLength), inner);
            // Room for the wanted number of text lines plus 16 pixels: three lines with a spacing
            // of 20 give 76.
            text->setFixedHeight(text->fontMetrics().lineSpacing() * entry.lines + 16);
            text->setReadOnly(!entry.editable);
            const int maxLength = entry.maxLength;
            // setPlainText() emits textChanged again, but the text is then exactly maxLength long,
            // the test fails and the repetition ends after one round.
            connect(text, &QPlainTextEdit::textChanged, text, [text, maxLength] {
                const QString all = text->toPlainText();
                if (all.size() > maxLength)
                    text->setPlainText(all.left(maxLength));
            });
            field = text;
        } else {
            auto *line = new QLineEdit(entry.initial, inner);
            line->setMaxLength(entry.maxLength);
            line->setReadOnly(!entry.editable);
            field = line;
        }
        field->setObjectName(QStringLiteral("admin-field-") + entry.key);
        field->setInputMethodHints(hints);
        // A locked field is disabled as well as read-only, so it also looks unavailable. values()
        // still reads it.
        field->setEnabled(entry.editable);
        layout->addWidget(field);
        // _keys records the order of the form for values(), and _fields finds the widget that
        // belongs to a key.
        _keys.append(entry.key);
        _fields.insert(entry.key, field);
    }
    // The switch is not one of the form's fields and has no entry in _keys; values() adds it
    // separately.
    _active->setObjectName(QStringLiteral("admin-field-Activo"));
    _active->setText(controller->t(QStringLiteral("Ativo"), QStringLiteral("Active")));
    _active->setChecked(form.active);
    layout->addWidget(_active);
    if (form.seriesNote) {
        auto *note = _plain(controller->t(QStringLiteral("A gravação pode comunicar a série à AT automaticamente, "
                                                         "conforme a configuração fiscal."),
                                          QStringLiteral("Saving may communicate the series to AT automatically, "
                                                         "according to the fiscal settings.")),
                            inner);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::helpText)));
        layout->addWidget(note);
    }
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    // What the page says of this dialog's change, under its fields.
    _error->setObjectName(QStringLiteral("admin-edit-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::formError)));
    outer->addWidget(_error);
    auto *buttons = new QDialogButtonBox(this);
    _cancel = buttons->addButton(controller->t(QStringLiteral("Cancelar"), QStringLiteral("Cancel")),
                                 QDialogButtonBox::RejectRole);
    _cancel->setObjectName(QStringLiteral("admin-edit-cancel"));
    _save = buttons->addButton(controller->t(QStringLiteral("Gravar"), QStringLiteral("Save")),
                               QDialogButtonBox::AcceptRole);
    _save->setObjectName(QStringLiteral("admin-edit-save"));
    // Enter in a one-line field presses this button. In a field of several lines Enter starts a
    // new line instead.
    _save->setDefault(true);
    // Asking to save does not close the dialog; that is left to accept() once the change has been
    // written. _asked is set before the signal, so an error that comes back at once is already
    // shown.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        _asked = true;
        Q_EMIT saveRequested(values());
    });
    // Calls the override below through the virtual function, so the busy check applies to this
    // button too.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    connect(controller, &TabletAdminController::changed, this, &AdminEditDialog::_refresh);
    // Nothing has been emitted for this dialog yet, so the buttons and the error line need their
    // first state here.
    _refresh();
}

void AdminEditDialog::_refresh()
{
    const bool busy = _controller->busy();
    _save->setEnabled(!busy);
    _cancel->setEnabled(!busy);
    // The controller's error belongs to the whole page. Until this dialog has asked to save, an
    // error there comes from something else and is not shown; during a write the previous message
    // is cleared.
    _error->setText(busy || !_asked ? QString() : _controller->error().value_or(QString()));
    _error->setVisible(!_error->text().isEmpty());
}

// QDialog also comes here for the Escape key and the window's close button, so those cannot close
// the dialog during a write either.
void AdminEditDialog::reject()
{
    // A change on its way ends first: its outcome shows in the dialog.
    if (!_controller->busy())
        QDialog::reject();
}

Row AdminEditDialog::values() const
{
    Row values;
    // Walks the keys in the form's order and reads whichever of the two editor kinds was built for
    // each. Locked fields are included, so the code of an existing series goes along with its
    // change.
    for (const QString &key : _keys) {
        QWidget *field = _fields.value(key);
        if (auto *line = qobject_cast<QLineEdit *>(field))
            values.append(key, line->text());
        else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
            values.append(key, text->toPlainText());
    }
    // Written as "1" or "0" text like the other values. An existing series "A" left active gives
    // Serie = "A" and Activo = "1".
    values.append(QStringLiteral("Activo"), _active->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return values;
}
