/*
 * Shows one user's card permissions as grouped switches with bulk actions below, and asks for a
 * state when one is saved or copied. Clicks only start controller tasks; the controller's
 * changed() signal leads to _refresh(), which sets the widgets from the controller's state, so no
 * widget decides by itself what is on. The state chooser is handed to the controller as a
 * callback, opens as a second dialog and gives back its choice, or none when cancelled.
 */
#include "screens/kanban/kanban_permissions_dialog.h"
#include "widgets/bv_look.h"
#include "widgets/bv_switch.h"

#include "screens/kanban/kanban_permissions_controller.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QCoro::Task<std::optional<KanbanStateChoice>> _chooseState(QPointer<QWidget> parent, QList<KanbanOption> options,
                                                           bool copy, std::optional<KanbanStateChoice> kept)
{
    if (!parent)
        co_return std::nullopt;
    auto *dialog = new PermissionStateDialog(std::move(options), copy, parent, kept);
    // If the dialog is destroyed while open, for instance with its parent, the wait ends here and
    // the lines below never touch it.
    co_await whileAlive(dialog, openDialog(dialog));
    const std::optional<KanbanStateChoice> chosen = dialog->result();
    dialog->deleteLater();
    co_return chosen;
}

// The permission groups, three to a line from 850 wide, two from 520, else
// one, each as wide as its share of the line.
class GroupFlow : public QWidget {
public:
    // Given to the layout and also used in boxWidth(), so the widths computed there fit the
    // spacing used.
    static constexpr int gap = 12;

    GroupFlow() { new FlowLayout(this, gap, gap); }
    // Boxes have to come in this way: one put straight into the layout would be missing from
    // _boxes and never get its width.
    void add(QGroupBox *box)
    {
        layout()->addWidget(box);
        _boxes.append(box);
    }
    static int perLine(int width) { return width >= 850 ? 3 : width >= 520 ? 2 : 1; }
    // The gaps between boxes come off first, and the division rounds down so a line never
    // overflows. At 1000 wide there are three boxes: (1000 - 24) / 3 = 325, which makes 999 with
    // the gaps. At 600 there are two of 294.
    static int boxWidth(int width)
    {
        const int count = perLine(width);
        return (width - gap * (count - 1)) / count;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int each = boxWidth(width());
        for (QGroupBox *box : _boxes)
            box->setFixedWidth(each);
    }

private:
    QList<QGroupBox *> _boxes;
};

} // namespace

// userId is copied into the controller, not moved like the card id, because the window title below
// still uses it. The controller is a child of the dialog and is deleted with it.
KanbanPermissionsDialog::KanbanPermissionsDialog(KanbanService api, QString cardId, QString userId, QWidget *parent)
    : QDialog(parent), _controller(new KanbanPermissionsController(std::move(api), std::move(cardId), userId, this))
{
    setObjectName(QStringLiteral("kanban-permissions"));
    setModal(true);
    setWindowTitle(FervText::tr(QStringLiteral("Permissões Kanban")) + QStringLiteral(" · ") + userId);
    // The chooser may be called long after this, so it holds the dialog weakly; _chooseState()
    // answers none when it is gone.
    QPointer<QWidget> self(this);
    _controller->setStateChooser(
        [self](QList<KanbanOption> options, bool copy, std::optional<KanbanStateChoice> kept) {
            return _chooseState(self, std::move(options), copy, std::move(kept));
        });
    const int screenHeight = screen() ? screen()->availableGeometry().height() : 800;
    // The 120 is added after the clamp, so the height stays between 300 and 700. A screen 800 high
    // gives 520 + 120 = 640; one 1080 high gives 702, cut to 580, so 700.
    resize(1000, std::clamp(int(screenHeight * 0.65), 180, 580) + 120);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(FervText::tr(QStringLiteral("Selecione as permissões desejadas")), this);
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);
    _busy = new QProgressBar(this);
    // An empty range makes Qt show a moving bar without a percentage, as the length of a request
    // is not known.
    _busy->setRange(0, 0);
    _busy->setFixedHeight(4);
    _busy->setTextVisible(false);
    layout->addWidget(_busy);
    _error = new QLabel(this);
    // Plain text, so that markup characters in an error message show as they are.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    layout->addWidget(_error);
    _retry = new QPushButton(FervText::tr(QStringLiteral("Tentar novamente")), this);
    BvLook::setButtonKind(_retry, BvLook::ButtonKind::text);
    connect(_retry, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->load()); });
    layout->addWidget(_retry, 0, Qt::AlignLeft);

    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *groups = new GroupFlow;
    groups->setObjectName(QStringLiteral("kanban-permission-groups"));
    QGroupBox *box = nullptr;
    QVBoxLayout *boxLayout = nullptr;
    QString group;
    for (const KanbanPermission &permission : KanbanPermission::all()) {
        // A box starts whenever the group differs from the previous permission's, so the list must
        // keep a group's permissions together. Groups A, A, B make two boxes; A, B, A would make
        // three, two of them titled A.
        if (!box || permission.group != group) {
            group = permission.group;
            box = new QGroupBox(FervText::tr(group), groups);
            boxLayout = new QVBoxLayout(box);
            groups->add(box);
        }
        auto *toggle = new BvSwitch(FervText::tr(permission.label), box);
        toggle->setObjectName(QStringLiteral("kanban-permission-") + permission.id);
        const QString id = permission.id;
        // clicked() comes from the user's action and not from setChecked(), so _refresh() can set
        // the switches without starting writes. toggled() would send one for each change it makes.
        connect(toggle, &QCheckBox::clicked, this, [this, id](bool on) {
            TaskStarter::start(_controller, _controller->setPermission(id, on));
            _refresh(); // springs back until the reply confirms
        });
        // _refresh() looks up each permission of the list here without a null check, so each needs
        // its entry.
        _switches.insert(id, toggle);
        boxLayout->addWidget(toggle);
    }
    // The scroll area takes ownership of the groups, which were created without a parent.
    area->setWidget(groups);
    layout->addWidget(area, 1);

    auto *actions = new QHBoxLayout;
    _close = new QPushButton(FervText::tr(QStringLiteral("Fechar")), this);
    connect(_close, &QPushButton::clicked, this, &KanbanPermissionsDialog::reject);
    actions->addWidget(_close);
    actions->addStretch();
    // Each caption is both the button's text and the end of its object name, so changing one
    // changes the name that finds the button.
    const std::pair<const char *, std::function<QCoro::Task<>()>> bulk[] = {
        {"Todos", [this] { return _controller->setAll(true); }},
        {"Nenhum", [this] { return _controller->setAll(false); }},
        {"Só Ver", [this] { return _controller->viewOnly(); }},
        {"Guardar", [this] { return _controller->stateAction(false); }},
        {"Copiar", [this] { return _controller->stateAction(true); }},
    };
    for (const auto &[caption, action] : bulk) {
        auto *button = new QPushButton(FervText::tr(QString::fromUtf8(caption)), this);
        button->setObjectName(QStringLiteral("kanban-permissions-") + QString::fromUtf8(caption));
        // The action is copied into the handler because the bulk array ends with this constructor.
        connect(button, &QPushButton::clicked, this, [this, action = action] { TaskStarter::start(_controller, action()); });
        _actions.append(button);
        actions->addWidget(button);
    }
    layout->addLayout(actions);

    // Connected before the first load starts, so none of its signals is missed; the call to
    // _refresh() below sets the first look in any case.
    connect(_controller, &KanbanPermissionsController::changed, this, &KanbanPermissionsDialog::_refresh);
    TaskStarter::start(_controller, _controller->load());
    _refresh();
}

void KanbanPermissionsDialog::reject()
{
    // Escape and the window's own close button also arrive here, so disabling _close would not be
    // enough to keep the dialog open during a run.
    if (_controller->busy())
        return;
    QDialog::reject();
}

void KanbanPermissionsDialog::_refresh()
{
    const KanbanPermissionsController &state = *_controller;
    _busy->setVisible(state.busy());
    _error->setVisible(state.errorText().has_value());
    _error->setText(state.errorText().value_or(QString()));
    // Offered only when there is no row at all. After a failed write the row is still there, so
    // the switches can be used again and no reload is needed.
    _retry->setVisible(!state.row() && !state.busy());
    for (const KanbanPermission &permission : KanbanPermission::all()) {
        QCheckBox *toggle = _switches.value(permission.id);
        toggle->setChecked(state.isOn(permission.column));
        toggle->setEnabled(state.canAct());
    }
    for (QPushButton *button : _actions)
        button->setEnabled(state.canAct());
    // Unlike the switches and actions, closing needs no row, so the user can leave after a failed
    // first load.
    _close->setEnabled(!state.busy());
}

// Asks for one of the offered states and, when saving, an observation. _result is set only by the
// confirming button, so closing in another way leaves no choice.
PermissionStateDialog::PermissionStateDialog(QList<KanbanOption> options, bool copy, QWidget *parent,
                                             std::optional<KanbanStateChoice> kept)
    : QDialog(parent), _copy(copy)
{
    setWindowTitle(FervText::tr(copy ? QStringLiteral("Copiar") : QStringLiteral("Guardar")));
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    QList<BvValueListEntry> entries;
    // The server's state names stand as it sends them.
    for (const KanbanOption &option : options)
        entries.append({option.code, option.label});
    if (entries.isEmpty()) {
        auto *none = new QLabel(FervText::tr(QStringLiteral("Sem dados.")), this);
        layout->addWidget(none);
    }
    _state = new BvValueList({FervText::tr(QStringLiteral("Estado")), {}, {}}, entries, this);
    _state->setObjectName(QStringLiteral("kanban-permission-state"));
    _state->setSearchable(false);
    // The callback uses _done, which is created further down, so no value may be put into the list
    // before that.
    _state->setOnChanged([this](const QVariant &value) {
        _code = value.toString();
        _done->setEnabled(true);
    });
    _state->setEnabled(!entries.isEmpty());
    layout->addWidget(_state);
    // The observation exists only when saving; code that uses it has to check _copy or the pointer
    // first.
    if (!copy) {
        auto *caption = new QLabel(FervText::tr(QStringLiteral("Observações")), this);
        caption->setTextFormat(Qt::PlainText);
        caption->setObjectName(QStringLiteral("kanban-permission-observation-label"));
        layout->addWidget(caption);
        _observation = new QPlainTextEdit(this);
        _observation->setObjectName(QStringLiteral("kanban-permission-observation"));
        caption->setBuddy(_observation);
        _observation->setFixedHeight(_observation->fontMetrics().lineSpacing() * 3 + 14);
        connect(_observation, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = _observation->toPlainText();
            // Setting the text fires textChanged again, but the second pass finds 200 characters
            // and stops. Pasting 250 keeps the first 200. The cursor is moved because
            // setPlainText() puts it back at the start.
            if (text.size() > 200) {
                _observation->setPlainText(text.left(200));
                _observation->moveCursor(QTextCursor::End);
            }
        });
        layout->addWidget(_observation);
    }
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(FervText::tr(QStringLiteral("Cancelar")), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _done = new QPushButton(FervText::tr(copy ? QStringLiteral("Fazer") : QStringLiteral("Salvar")), this);
    _done->setEnabled(false);
    connect(_done, &QPushButton::clicked, this, [this] {
        if (!_code)
            return;
        KanbanStateChoice chosen{*_code, std::nullopt};
        // Copying leaves the observation unset, while saving always carries one, even if the field
        // was left blank.
        if (!_copy)
            chosen.observation = _observation->toPlainText();
        // Stored before accept(), so the choice is in place when the wait in _chooseState() ends.
        _result = chosen;
        accept();
    });
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(_done);
    layout->addLayout(buttons);
    // The choice of a write not known done, as it was made.
    if (kept) {
        // The states were read anew, so the kept one may have gone from the list. With "A" kept
        // and only "B" and "C" offered, nothing is selected and the button stays off, but the
        // observation below is still restored.
        const bool offered = std::any_of(options.cbegin(), options.cend(),
                                         [&kept](const KanbanOption &option) { return option.code == kept->state; });
        if (offered) {
            _state->setInitialValue(kept->state);
            // The code and the button are set here directly, so a restored choice can be confirmed
            // at once without picking it again.
            _code = kept->state;
            _done->setEnabled(true);
        }
        if (_observation && kept->observation)
            _observation->setPlainText(*kept->observation);
    }
}
