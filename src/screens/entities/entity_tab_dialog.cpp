/*
 * Lays out the dialog once from the controller's shown keys and repaints it from the controller on
 * each `changed` signal. An edit goes from its widget to a controller setter, which stores the
 * value and emits `changed`, and `_refresh` then writes the state back into the widgets. The
 * editors are found again by key through two hashes filled while building, so building has to come
 * before the first refresh. Save and delete run as coroutines and close the dialog only when the
 * controller reports success.
 */
#include "screens/entities/entity_tab_dialog.h"

#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/panel_rebuild.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Editor = EntityTabDialogController::Editor;

// Taken off the width of the parent's window: a window 500 wide leaves at most 468 for the dialog.
constexpr int _windowMargin = 32;
// The floor under that: a window 100 wide would leave 68, so the dialog takes 120 instead.
constexpr int _minimumWidth = 120;
// The title, the button row and the margins around the fields.
constexpr int _chromeHeight = 140;

// Texts are plain so that markup characters in a caption show as typed.
QLabel *_caption(const QString &text)
{
    auto *label = new QLabel(FervText::tr(text));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
    return label;
}

// The value a pick list shows for a code: the entry's own spelling of it.
QVariant _listValue(const QList<LookupEntry> &entries, const QString &code)
{
    // Case and outer blanks are ignored in the comparison, but the entry's own code is returned:
    // "pt " finds the entry "PT" and gives "PT". A blank code gives a null value, meaning no
    // choice.
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const LookupEntry &entry : entries) {
        if (entry.code.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.code;
    }
    // A code that is not on the list is still returned, trimmed, rather than dropped.
    return wanted;
}

} // namespace

// The controller is a child of the dialog and goes with it. Whatever it changed before the signals
// were connected is picked up by the closing `_refresh`, which needs the widgets that `_build`
// makes.
EntityTabDialog::EntityTabDialog(EntityTabDialogSetup setup, QWidget *parent)
    : QDialog(parent), _controller(new EntityTabDialogController(std::move(setup), this))
{
    setObjectName(QStringLiteral("entity-tab-dialog"));
    _controller->setDialogParent(this);
    // The controller keeps the picker and copies it into a running pick, so the dialog is held
    // weakly here.
    QPointer<EntityTabDialog> self = this;
    _controller->setPicker(
        [self](RowPickRequest request) { return RowSearchDialog::pick(self.data(), std::move(request)); });
    connect(_controller, &EntityTabDialogController::changed, this, &EntityTabDialog::_refresh);
    connect(_controller, &EntityTabDialogController::notice, this,
            [this](const QString &text) { Toast::show(this, text); });
    _build();
    _refresh();
}

EntityTabDialog::~EntityTabDialog() = default;

void EntityTabDialog::_build()
{
    setWindowTitle(FervText::tr(_controller->title()));
    // With a preferred width of 900, a window 800 wide gives a minimum of 768 and a maximum of
    // 900. Without a parent the preferred width is both.
    const int windowWidth = parentWidget() ? parentWidget()->window()->width() : 0;
    int width = _controller->preferredWidth();
    if (windowWidth > 0)
        width = qMax(_minimumWidth, qMin(width, windowWidth - _windowMargin));
    setMinimumWidth(width);
    setMaximumWidth(qMax(width, _controller->preferredWidth()));
    if (parentWidget())
        setMaximumHeight(int(parentWidget()->window()->height() * 0.9));

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(FervText::tr(_controller->title()));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    auto *scroll = new QScrollArea;
    // Lets the fields follow the width of the scroll area instead of keeping their own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The keys come in the order of the controller's values, which is therefore the order on
    // screen.
    for (const QString &key : _controller->shownKeys())
        column->addWidget(_editorFor(key));

    _chips = new QWidget;
    _chips->setObjectName(QStringLiteral("entity-tab-chips"));
    _chipsLayout = new FlowLayout(_chips);
    _chipsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_chips);

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("entity-tab-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    column->addWidget(_error);

    _note = new QLabel(
        FervText::tr(QStringLiteral("A alteração do nível aguarda uma operação oficial disponível no servidor.")));
    _note->setTextFormat(Qt::PlainText);
    _note->setWordWrap(true);
    // Decided once here; `_refresh` does not touch the note.
    _note->setVisible(_controller->showsLevelNote());
    column->addWidget(_note);
    column->addStretch();
    scroll->setWidget(fields);
    // Tall enough for its fields, up to the dialog's limit; past that they
    // scroll.
    const int room = parentWidget() ? int(parentWidget()->window()->height() * 0.9) - _chromeHeight : 0;
    // In a window 1000 high the room is 900 - 140 = 760: fields 500 high get 500, fields 900 high
    // get 760 and scroll. A very low window makes the room negative, which the outer bound turns
    // into 0.
    scroll->setMinimumHeight(qMax(0, qMin(fields->sizeHint().height(), room)));
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    _delete = bvButton(
        QStringLiteral("Eliminar"), [this] { TaskStarter::start(this, _onDelete()); }, true);
    _delete->setObjectName(QStringLiteral("entity-tab-delete"));
    // The controller's `remove` tests `canDelete` again, so hiding the button is not the only
    // guard.
    _delete->setVisible(_controller->setup().canDelete);
    buttons->addWidget(_delete);
    buttons->addStretch();
    // Rejecting makes `present` return false, as for a dialog left without a change.
    _close = bvButton(
        QStringLiteral("Fechar"), [this] { reject(); }, true);
    _close->setObjectName(QStringLiteral("entity-tab-close"));
    buttons->addWidget(_close);
    _save = bvButton(QStringLiteral("Gravar"), [this] { TaskStarter::start(this, _onSave()); });
    _save->setObjectName(QStringLiteral("entity-tab-save"));
    _save->setVisible(!_controller->setup().viewOnly);
    buttons->addWidget(_save);
    // The nested layout hands its buttons to the dialog here. The loop below searches the dialog's
    // children, so it has to come after this; chips made later switch off their own auto-default.
    layout->addLayout(buttons);

    // Enter in a field saves, through the save's own checks; it never
    // deletes, closes or opens a search.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // With auto-default off, this is the button that Enter presses. A view-only dialog has no
    // default.
    _save->setDefault(!_controller->setup().viewOnly);
}

// Builds the caption and editor of one key and files them under that key, with any button beside
// the editor in `_editorButtons`. `_refresh` relies on both entries, so a new kind of editor needs
// a case in both methods.
QWidget *EntityTabDialog::_editorFor(const QString &key)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("entity-tab-field-") + key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const QString label = EntityTabDialogController::label(key);
    EntityTabDialogController *controller = _controller;

    switch (controller->editor(key)) {
    case Editor::list: {
        // The list draws its own caption from the decoration, so no separate label is added.
        auto *list = new BvValueList(BvFieldDecoration{FervText::tr(label)});
        list->setObjectName(QStringLiteral("entity-tab-list-") + key);
        column->addWidget(list);
        _editors.insert(key, list);
        return box;
    }
    case Editor::text: {
        column->addWidget(_caption(label));
        if (controller->multiLine(key)) {
            auto *edit = new QPlainTextEdit;
            edit->setObjectName(QStringLiteral("entity-tab-text-") + key);
            edit->setAccessibleName(FervText::tr(label));
            // Four lines of text and 16 pixels for the frame: a line spacing of 17 gives 84.
            edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 16);
            // This signal also fires when `_refresh` sets the text. The loop ends there because
            // `setValue` returns at once for a value it already holds.
            connect(edit, &QPlainTextEdit::textChanged, this,
                    [controller, edit, key] { controller->setValue(key, edit->toPlainText()); });
            column->addWidget(edit);
            _editors.insert(key, edit);
            return box;
        }
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("entity-tab-text-") + key);
        edit->setAccessibleName(FervText::tr(label));
        if (controller->obscured(key))
            edit->setEchoMode(QLineEdit::Password);
        // Only a hint to on-screen keyboards, not a filter: text that is no number can still be
        // typed and is refused on saving.
        if (controller->numeric(key))
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // `textEdited` fires for the user's typing only, so the text written by `_refresh` does
        // not come back as an edit.
        connect(edit, &QLineEdit::textEdited, this,
                [controller, key](const QString &text) { controller->setValue(key, text); });
        column->addWidget(edit);
        _editors.insert(key, edit);
        return box;
    }
    case Editor::file: {
        column->addWidget(_caption(label));
        auto *row = new QHBoxLayout;
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("entity-tab-text-") + key);
        // The name changes only through the button, which sets the name, type, size and contents
        // together.
        edit->setReadOnly(true);
        row->addWidget(edit, 1);
        auto *choose = bvButton(
            QStringLiteral("Escolher ficheiro"), [this] { TaskStarter::start(this, _controller->chooseFile()); }, true);
        row->addWidget(choose);
        column->addLayout(row);
        _editors.insert(key, edit);
        _editorButtons.insert(key, choose);
        return box;
    }
    case Editor::relatedSearch:
    case Editor::referenceSearch: {
        // Both searches share this layout; the flag, captured by the handlers, decides which text
        // and which pick they reach.
        const bool reference = controller->editor(key) == Editor::referenceSearch;
        column->addWidget(_caption(label));
        auto *row = new QHBoxLayout;
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("entity-tab-search-") + key);
        edit->setAccessibleName(FervText::tr(label));
        // What is typed is a search text kept apart from the key's value, which holds the code of
        // the picked row.
        connect(edit, &QLineEdit::textEdited, this, [controller, reference](const QString &text) {
            if (reference)
                controller->setReferenceText(text);
            else
                controller->setRelatedText(text);
        });
        auto *boxColumn = new QVBoxLayout;
        boxColumn->setSpacing(2);
        boxColumn->addWidget(edit);
        auto *hint = new QLabel(FervText::tr(QStringLiteral("Pesquisa após 3 caracteres")));
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
        boxColumn->addWidget(hint);
        row->addLayout(boxColumn, 1);
        // The search button says what it looks for, beside the box.
        auto *search = bvButton(
            reference ? QStringLiteral("Pesquisar artigo") : QStringLiteral("Pesquisar entidade relacionada"),
            [this, reference] {
                // Searches at once, without the delay that follows typing.
                TaskStarter::start(this, reference ? _controller->pickReference() : _controller->pickRelated());
            },
            true);
        search->setObjectName(QStringLiteral("entity-tab-pick-") + key);
        search->setIcon(ShippedIcon::icon(QStringLiteral("search")));
        row->addWidget(search, 0, Qt::AlignTop);
        column->addLayout(row);
        _editors.insert(key, edit);
        _editorButtons.insert(key, search);
        return box;
    }
    }
    return box;
}

// Runs after every change, keystrokes included, so it must give the same result when repeated and
// must not disturb the field being typed in.
void EntityTabDialog::_refresh()
{
    EntityTabDialogController *controller = _controller;
    const bool busy = controller->busy();
    for (auto it = _editors.cbegin(); it != _editors.cend(); ++it) {
        const QString &key = it.key();
        const bool readOnly = controller->readOnly(key);
        switch (controller->editor(key)) {
        case Editor::list: {
            auto *list = static_cast<BvValueList *>(it.value());
            const QList<LookupEntry> offered = controller->offered(key);
            QList<BvValueListEntry> entries;
            // An entry with no description says so in the interface language.
            for (const LookupEntry &value : offered)
                entries.append({value.code, value.description == LookupValues::untranslatedNoDescription()
                                                ? LookupValues::noDescription()
                                                : value.description});
            list->setEntries(entries);
            list->setInitialValue(_listValue(offered, controller->value(key)));
            // An empty handler keeps a choice in a read-only list from reaching the controller.
            // The handler is set anew each time because the state changes with `busy`.
            if (readOnly)
                list->setOnChanged({});
            else
                list->setOnChanged(
                    [controller, key](const QVariant &value) { controller->choose(key, value.toString()); });
            break;
        }
        case Editor::text:
            if (auto *plain = qobject_cast<QPlainTextEdit *>(it.value())) {
                // Setting the text resets the cursor and the undo history, so it is written only
                // when it differs.
                if (plain->toPlainText() != controller->value(key))
                    plain->setPlainText(controller->value(key));
                plain->setReadOnly(readOnly);
            } else if (auto *edit = qobject_cast<QLineEdit *>(it.value())) {
                // Setting the text would move the cursor to the end while the user types in the
                // middle, hence the comparison.
                if (edit->text() != controller->value(key))
                    edit->setText(controller->value(key));
                edit->setReadOnly(readOnly);
            }
            break;
        case Editor::file: {
            auto *edit = static_cast<QLineEdit *>(it.value());
            edit->setText(controller->value(key));
            // `readOnly` is true for a file at all times because its box is never typed in, so the
            // button asks for the busy and view-only states itself.
            _editorButtons.value(key)->setEnabled(!busy && !controller->setup().viewOnly);
            break;
        }
        case Editor::relatedSearch:
        case Editor::referenceSearch: {
            const bool reference = controller->editor(key) == Editor::referenceSearch;
            auto *edit = static_cast<QLineEdit *>(it.value());
            const QString &text = reference ? controller->referenceText() : controller->relatedText();
            if (edit->text() != text)
                edit->setText(text);
            edit->setReadOnly(readOnly);
            // For a search box `readOnly` already covers the busy state, and for an article also a
            // price that exists.
            _editorButtons.value(key)->setEnabled(!readOnly);
            break;
        }
        }
    }
    _refreshChips();
    const std::optional<QString> &error = controller->error();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    _delete->setEnabled(!busy);
    _close->setEnabled(!busy);
    _save->setEnabled(!busy);
    // While a write runs, a small arc stands in place of "Gravar".
    _save->setText(busy ? QString() : FervText::tr(QStringLiteral("Gravar")));
    BusyIndicator::showOnButton(_save, busy);
}

// Rebuilds the chips only when the list of values differs from the one shown. A click on a chip
// leads back here through `changed`, and with the list unchanged the clicked button survives its
// own click.
void EntityTabDialog::_refreshChips()
{
    const QStringList &values = _controller->variableValues();
    if (values != _shownChips) {
        _shownChips = values;
        PanelRebuild::clear(_chipsLayout);
        for (const QString &value : values) {
            auto *chip = new QPushButton(value);
            chip->setObjectName(QStringLiteral("entity-tab-chip"));
            // A round chip, as the program's other choices of a value.
            chip->setStyleSheet(BvLook::chipSheet(4));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setAutoDefault(false);
            // The value is captured by copy, as the button outlives the loop.
            connect(chip, &QPushButton::clicked, this, [this, value] { _controller->useVariableValue(value); });
            _chipsLayout->addWidget(chip);
        }
    }
    // Done on every call, since the busy state can change while the values stay the same.
    _chips->setVisible(!values.isEmpty());
    for (QPushButton *chip : _chips->findChildren<QPushButton *>())
        chip->setEnabled(!_controller->busy());
}

QCoro::Task<> EntityTabDialog::_onSave()
{
    // The dialog may be destroyed while the write runs, so it is checked before `accept`. When the
    // save is refused or fails, the dialog stays open with the controller's error shown.
    QPointer<EntityTabDialog> self = this;
    const bool saved = co_await _controller->save();
    if (self && saved)
        accept();
}

// Works as `_onSave` does, except that a failed delete arrives as a notice and shows as a toast,
// not in the error label.
QCoro::Task<> EntityTabDialog::_onDelete()
{
    QPointer<EntityTabDialog> self = this;
    const bool deleted = co_await _controller->remove();
    if (self && deleted)
        accept();
}

QCoro::Task<bool> EntityTabDialog::present(QWidget *parent, EntityTabDialogSetup setup)
{
    // Held weakly because the parent may destroy the dialog while it is open.
    QPointer<EntityTabDialog> dialog = new EntityTabDialog(std::move(setup), parent);
    const int code = co_await openDialog(dialog);
    // Deleted later rather than at once, as this may resume while the dialog's own code is still
    // on the stack.
    if (dialog)
        dialog->deleteLater();
    co_return code == QDialog::Accepted;
}
