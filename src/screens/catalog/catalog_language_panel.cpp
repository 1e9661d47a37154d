/*
 * Shows the translations of an article in a list and provides the dialog for adding one. The panel
 * owns its controller and redraws the list from it whenever changed() is emitted or the interface
 * language changes. The article's reference is fetched anew each time the panel is shown. Button
 * presses start the controller's coroutines, and LanguageEditor checks the input before
 * showLanguageEditor() hands it back as a row.
 */
#include "screens/catalog/catalog_language_panel.h"

#include "screens/catalog/catalog_language_controller.h"
#include "screens/catalog/catalog_line_panel.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "screens/catalog/catalog_line_list.h"
#include "widgets/dialogs.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

// Stores the reference function without calling it; the article is first asked for in follow().
CatalogLanguagePanel::CatalogLanguagePanel(CatalogLanguageController *controller, std::function<QString()> reference,
                                           QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _reference(std::move(reference))
{
    // Makes the panel the owner, so Qt deletes the controller along with it.
    _controller->setParent(this);
    _controller->setDialogParent(this);
    auto *layout = new QVBoxLayout(this);
    _list = new CatalogLineList(CatalogLanguageController::columns(), {10, 25, 50, 0},
                                {QStringLiteral("Grave primeiro a ficha do artigo."),
                                 QStringLiteral("Nenhuma tradução encontrada")});
    _list->setObjectName(QStringLiteral("catalog-languages"));
    layout->addWidget(_list);
    CatalogLinePanel::bind(_list, _controller);
    connect(_list, &CatalogLineList::addRequested, this,
            [this] { TaskStarter::start(_controller, _controller->create()); });
    // Queued: the list is shown again while the row's action starts.
    connect(_list, &CatalogLineList::rowButtonPressed, _controller, [this](const Row &translation, const QString &name) {
        // The name must equal the one given to the button in _refresh(); a press under any other
        // name is ignored.
        if (name == u"language-delete")
            TaskStarter::start(_controller, _controller->remove(translation));
    }, Qt::QueuedConnection);
    connect(_controller, &CatalogLanguageController::changed, this, &CatalogLanguagePanel::_refresh);
    FervText::observe(this, [this] { _refresh(); });
    // Draws the list once now, without waiting for the first changed().
    _refresh();
}

// Passes the current reference to the controller. The check matters because calling an empty
// std::function throws.
void CatalogLanguagePanel::follow()
{
    if (_reference)
        _controller->setReference(_reference());
}

void CatalogLanguagePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

// Builds a fresh view from the controller's state each time, so nothing shown here has to be kept
// in step by hand.
void CatalogLanguagePanel::_refresh()
{
    _list->setRowButtons({CatalogLineList::deleteButton(QStringLiteral("language-delete"))});
    CatalogLineList::View view = CatalogLinePanel::view(*_controller);
    // Adding stays off until languages are there to choose from, in line with create(), which
    // refuses to open the editor without them.
    view.canAdd = !_controller->options().isEmpty();
    view.rows = _controller->pageRows();
    // The controller outlives the list's rows: both belong to this panel.
    const CatalogLanguageController *controller = _controller;
    view.cells = [controller](const Row &row) { return controller->cells(row); };
    _list->show(view);
}

// Builds the form in a scroll area with the buttons below it, so they stay in view when the fields
// need more height. Values typed before are put in last, once the fields and their message labels
// exist.
LanguageEditor::LanguageEditor(RowList options, std::optional<Row> typed, QWidget *parent)
    : QDialog(parent)
{
    // As wide as the program's window less 80.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a parent the screen's width is used, and 600 if there is no screen. The result is
    // kept from 240 to 800: a window of 700 gives 620, one of 1000 gives 800 instead of 920, and
    // one of 300 gives 240 instead of 220.
    const int room = parent ? parent->window()->width() : (screen ? screen->availableGeometry().width() : 600);
    resize(qBound(240, room - 80, 800), 260);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    QList<BvValueListEntry> entries;
    for (const Row &option : options)
        entries << BvValueListEntry{option.value(u"Codigo_Lingua"), option.value(u"Descricao")};
    _language = new BvValueList({}, entries);
    _language->setSearchable(true);
    _language->setObjectName(QStringLiteral("language-choice"));
    // A field put right loses its message at once.
    _language->setOnChanged([this](const QVariant &value) {
        // save() reads the choice from _code, not from the list, so each change has to be copied
        // here.
        _code = value.toString();
        if (!_code.isEmpty())
            _languageError->hide();
    });
    layout->addWidget(_language);
    _languageError = CatalogLinePanel::fieldMessage(QStringLiteral("language-choice-error"));
    layout->addWidget(_languageError);
    auto *descriptionLabel = new QLabel;
    layout->addWidget(descriptionLabel);
    _description = new QLineEdit;
    _description->setObjectName(QStringLiteral("language-description"));
    _description->setMaxLength(100);
    layout->addWidget(_description);
    _descriptionError = CatalogLinePanel::fieldMessage(QStringLiteral("language-description-error"));
    // textEdited reports only the user's typing, not setText(). Blanks alone leave the message up,
    // as save() would refuse them too.
    connect(_description, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            _descriptionError->hide();
    });
    layout->addWidget(_descriptionError);
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox;
    // Both buttons start without text; the function given to FervText::build below labels them.
    QPushButton *cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    QPushButton *save = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("language-save"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes to save() and not straight to accept(), so the dialog can't be accepted with a field
    // missing.
    connect(save, &QPushButton::clicked, this, &LanguageEditor::save);
    outer->addWidget(buttons);
    // Its texts follow the interface language, as the panel's do.
    FervText::build(this, [this, descriptionLabel, cancel, save] {
        setWindowTitle(FervText::tr(QStringLiteral("Nova língua")));
        _language->setDecoration({FervText::tr(QStringLiteral("Língua"))});
        descriptionLabel->setText(FervText::tr(QStringLiteral("Descrição")));
        cancel->setText(FervText::tr(QStringLiteral("Cancelar")));
        save->setText(FervText::tr(QStringLiteral("Gravar")));
    });
    if (typed) {
        chooseLanguage(typed->value(u"Codigo_Lingua_"));
        _description->setText(typed->value(u"Descricao"));
    }
}

// Sets _code itself as well, so that a restored language passes save() whether or not the list
// reports an initial value as a change.
void LanguageEditor::chooseLanguage(const QString &code)
{
    _language->setInitialValue(code);
    _code = code;
}

// Checks both fields before returning, so two missing values show two messages at once and a
// corrected one loses its message. The text is trimmed: "  Mesa " is kept as "Mesa", and blanks
// alone count as empty.
void LanguageEditor::save()
{
    const QString text = _description->text().trimmed();
    _languageError->setText(_code.isEmpty() ? FervText::tr(QStringLiteral("Escolha a língua.")) : QString());
    _languageError->setVisible(_code.isEmpty());
    _descriptionError->setText(text.isEmpty() ? FervText::tr(QStringLiteral("Indique a descrição.")) : QString());
    _descriptionError->setVisible(text.isEmpty());
    if (_code.isEmpty() || text.isEmpty())
        return;
    // Filled before accept(), which announces the end of the dialog, so the result is ready for
    // whoever reads it then. The keys are the ones create() looks up.
    _result = Row{{"Codigo_Lingua_", _code}, {"Descricao", text}};
    accept();
}

// Not a coroutine itself: the dialog is built as soon as this is called, and the returned task
// delivers its result. create() takes an empty result as a cancelled edit.
QCoro::Task<std::optional<Row>> showLanguageEditor(QWidget *parent, RowList options, std::optional<Row> typed)
{
    return CatalogLinePanel::editorResult(new LanguageEditor(std::move(options), std::move(typed), parent));
}
