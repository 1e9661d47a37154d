/*
 * Builds the category editor's widgets and ties them to a CategoryFormController, which holds the
 * values. An edit goes from a widget's signal into the controller, which emits changed(), and
 * _refresh() then copies the controller's state back into the widgets. That round trip ends
 * because a widget either reports user actions only, has its signals blocked, or is written only
 * when its content differs. The constructor has to create the widgets before _retranslate() runs,
 * since that method and _refresh() use them without null checks.
 */
#include "screens/catalog/category_form.h"

#include "screens/catalog/category_form_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The grid shows the lists in this order. Each key is also what the controller's options(),
// choose() and fieldError() are asked with, so it must match the controller's spelling exactly.
const QList<std::pair<QString, QString>> _optionLabels{
    {"Codigo_Iva_Empresa", "IVA"},
    {"Categoria_Relacionada", "Categoria relacionada"},
    {"Dado_Tributario_Entrada", "Dado Tributário Entrada"},
    {"Dado_Tributario_Saida", "Dado Tributário Saída"},
};

// Starts hidden and without a parent; the layout it is added to gives it one. Plain text format
// makes a message that contains tags show them as written.
QLabel *_errorLabel()
{
    auto *error = new QLabel;
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::fieldError)));
    error->hide();
    return error;
}

// A line that keeps its place while it says nothing: a message that comes
// or goes never moves "CRIAR" or "SALVAR" under the pointer.
template<typename W> W *_kept(W *widget)
{
    widget->setMinimumHeight(widget->fontMetrics().lineSpacing());
    QSizePolicy kept = widget->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(kept);
    return widget;
}

} // namespace

BvCategoryForm::BvCategoryForm(CategoryFormController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    // Ties the controller's life to the form, so a load or save still waiting when the form closes
    // finds its owner gone.
    _controller->setParent(this);
    setObjectName(QStringLiteral("category-form"));
    auto *outer = new QVBoxLayout(this);
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *block = new QVBoxLayout(frame);

    auto *codes = new QHBoxLayout;
    codes->addWidget(_text(QStringLiteral("Categoria"), QStringLiteral("Código"), 25));
    codes->addWidget(_text(QStringLiteral("Descricao"), QStringLiteral("Descrição"), 250), 2);
    block->addLayout(codes);

    auto *ticks = new QHBoxLayout;
    _active = new QCheckBox;
    _active->setObjectName(QStringLiteral("category-active"));
    _pos = new QCheckBox;
    _pos->setObjectName(QStringLiteral("category-pos"));
    connect(_active, &QCheckBox::toggled, _controller, &CategoryFormController::setActive);
    connect(_pos, &QCheckBox::toggled, _controller, &CategoryFormController::setPos);
    ticks->addWidget(_active);
    ticks->addWidget(_pos);
    ticks->addStretch();
    block->addLayout(ticks);

    auto *order = new QHBoxLayout;
    auto *orderBox = new QVBoxLayout;
    auto *orderLabel = new QLabel;
    _labels.insert(QStringLiteral("Ordem"), orderLabel);
    _order = new QComboBox;
    _order->setObjectName(QStringLiteral("category-order"));
    // Each number sits at the index equal to itself, 0 at 0 up to 99 at 99. The signal below
    // passes an index straight to chooseOrder(), and _refresh() uses orderChoice() as an index, so
    // an extra entry at the top would shift both.
    for (int number = 0; number <= 99; ++number)
        _order->addItem(QString::number(number), number);
    connect(_order, &QComboBox::activated, _controller, &CategoryFormController::chooseOrder);
    orderBox->addWidget(orderLabel);
    orderBox->addWidget(_order);
    order->addLayout(orderBox);
    order->addWidget(_text(QStringLiteral("Pos.Descricao"), QStringLiteral("POS nome"), 250), 2);
    block->addLayout(order);

    // The boxes are only collected here; they get their places in the grid from _arrange() at the
    // end of the constructor.
    auto *options = new QWidget;
    _optionGrid = new QGridLayout(options);
    _optionGrid->setContentsMargins(0, 0, 0, 0);
    for (const auto &[key, label] : _optionLabels)
        _optionBoxes << _option(key, label);
    block->addWidget(options);

    auto *notesLabel = new QLabel;
    _labels.insert(QStringLiteral("Observacoes"), notesLabel);
    _notes = new QPlainTextEdit(_controller->text(QStringLiteral("Observacoes")));
    _notes->setObjectName(QStringLiteral("field-Observacoes"));
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 4 + 16);
    connect(_notes, &QPlainTextEdit::textChanged, this, [this] {
        QString text = _notes->toPlainText();
        // QPlainTextEdit has no length limit of its own, so the cut is made here. With 4005
        // characters, setPlainText() fires this handler again with 4000, which stores them; the
        // outer call then finds the same text in the controller and changes nothing.
        if (text.size() > 4000) {
            text.truncate(4000);
            _notes->setPlainText(text);
        }
        _controller->setText(QStringLiteral("Observacoes"), text);
    });
    block->addWidget(notesLabel);
    block->addWidget(_notes);

    _progress = new QProgressBar;
    // An empty range makes the bar show activity without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    block->addWidget(_progress);
    auto *errorRow = new QHBoxLayout;
    _error = _kept(_errorLabel());
    _error->setObjectName(QStringLiteral("category-error"));
    // Shown for a failed save as well as a failed load: load() clears the error, and until it is
    // cleared canSave() keeps the save button disabled.
    _retry = bvButton(QStringLiteral("Tentar novamente"), [this] { TaskStarter::start(this, _controller->load()); },
                      true);
    _retry->setObjectName(QStringLiteral("category-retry"));
    _kept(_retry);
    errorRow->addWidget(_error, 1);
    errorRow->addWidget(_retry);
    block->addLayout(errorRow);
    outer->addWidget(frame);

    auto *buttons = new QHBoxLayout;
    _back = bvButton(QStringLiteral("VOLTAR"), [this] { _controller->back(); }, true);
    _back->setObjectName(QStringLiteral("category-back"));
    _save = bvButton(_controller->isNew() ? QStringLiteral("CRIAR") : QStringLiteral("SALVAR"),
                     [this] { TaskStarter::start(this, _controller->save()); });
    _save->setObjectName(QStringLiteral("category-save"));
    buttons->addStretch();
    buttons->addWidget(_back);
    buttons->addWidget(_save);
    outer->addLayout(buttons);
    outer->addStretch();

    connect(_controller, &CategoryFormController::changed, this, &BvCategoryForm::_refresh);
    // Comes after the last widget is made, because the callback writes to nearly all of them.
    FervText::build(this, [this] { _retranslate(); });
    _arrange();
}

// Makes one captioned line and files its parts under `key`, where _retranslate() and _refresh()
// find them. The key must be one the controller already holds, as setText() ignores others.
QWidget *BvCategoryForm::_text(const QString &key, const QString &label, int maxLength)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel;
    caption->setProperty("sourceText", label);
    _labels.insert(key, caption);
    auto *edit = new QLineEdit(_controller->text(key));
    edit->setObjectName(QStringLiteral("field-") + key);
    edit->setMaxLength(maxLength);
    // textEdited fires for typing but not for setText(), so _refresh() can write the line without
    // the value coming back here.
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) { _controller->setText(key, text); });
    // Only the code and the description are checked.
    QLabel *error = key == u"Categoria" || key == u"Descricao" ? _kept(_errorLabel()) : _errorLabel();
    error->setObjectName(QStringLiteral("error-") + key);
    layout->addWidget(caption);
    layout->addWidget(edit);
    layout->addWidget(error);
    _fields.insert(key, edit);
    _errors.insert(key, error);
    return box;
}

// Makes one captioned list, still empty: _refresh() fills it from the controller. The code travels
// as item data, so what is chosen does not depend on the label or the position.
QWidget *BvCategoryForm::_option(const QString &key, const QString &label)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel;
    caption->setProperty("sourceText", label);
    _labels.insert(key, caption);
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("option-") + key);
    connect(combo, &QComboBox::activated, this,
            [this, key, combo](int index) { _controller->choose(key, combo->itemData(index).toString()); });
    QLabel *error = _kept(_errorLabel());
    error->setObjectName(QStringLiteral("error-") + key);
    layout->addWidget(caption);
    layout->addWidget(combo);
    layout->addWidget(error);
    _options.insert(key, combo);
    _errors.insert(key, error);
    return box;
}

void BvCategoryForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange();
}

// Two option lists to a row when wide, one when narrow.
void BvCategoryForm::_arrange()
{
    // At 700 pixels the four boxes take cells (0,0), (0,1), (1,0) and (1,1); at 699 they take rows
    // 0 to 3 of column 0. _columns starts at 0, so the first call always places them, and later
    // resizes do nothing until the limit is crossed.
    const int columns = width() >= 700 ? 2 : 1;
    if (columns == _columns)
        return;
    _columns = columns;
    for (qsizetype i = 0; i < _optionBoxes.size(); ++i) {
        _optionGrid->removeWidget(_optionBoxes[i]);
        _optionGrid->addWidget(_optionBoxes[i], int(i / columns), int(i % columns));
    }
}

void BvCategoryForm::_retranslate()
{
    _active->setText(FervText::tr(QStringLiteral("Activo")));
    _pos->setText(FervText::tr(QStringLiteral("POS")));
    _labels.value(QStringLiteral("Ordem"))->setText(FervText::tr(QStringLiteral("Ordem")));
    _labels.value(QStringLiteral("Observacoes"))->setText(FervText::tr(QStringLiteral("Observações")));
    for (QLabel *label : std::as_const(_labels)) {
        // Captions made by _text() and _option() carry their untranslated text in this property,
        // so a new language starts from the source and not from the last translation. The order
        // and notes captions lack it and are set by name above.
        const QVariant source = label->property("sourceText");
        if (source.isValid())
            label->setText(FervText::tr(source.toString()));
    }
    _refresh();
}

// Runs after every changed(), so it must stand being called at each keystroke. Lines and notes are
// rewritten only when they differ, which keeps the cursor where the user left it.
void BvCategoryForm::_refresh()
{
    const CategoryFormController &form = *_controller;
    const bool saving = form.saving();
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        if (it.value()->text() != form.text(it.key()))
            it.value()->setText(form.text(it.key()));
    }
    // The code can be typed only while the category is new. The point-of-sale name is for reading
    // only, and values() leaves it out of the save.
    _fields.value(QStringLiteral("Categoria"))->setReadOnly(!form.isNew());
    _fields.value(QStringLiteral("Pos.Descricao"))->setReadOnly(true);
    if (_notes->toPlainText() != form.text(QStringLiteral("Observacoes")))
        _notes->setPlainText(form.text(QStringLiteral("Observacoes")));
    for (QCheckBox *box : {_active, _pos}) {
        // Without the blocker a changed tick would fire toggled, call setActive() or setPos(), and
        // run this refresh again from inside itself.
        const QSignalBlocker block(box);
        box->setChecked(box == _active ? form.active() : form.pos());
        box->setEnabled(!saving);
    }
    _order->setCurrentIndex(form.orderChoice());
    _order->setEnabled(!saving);
    for (auto it = _options.cbegin(); it != _options.cend(); ++it) {
        QComboBox *combo = it.value();
        const QSignalBlocker block(combo);
        // Rebuilt each time because the offer can change with the typed code: the related-category
        // list leaves out the category being edited.
        combo->clear();
        combo->addItem(QStringLiteral("—"), QString());
        for (const LookupEntry &entry : form.options(it.key()))
            combo->addItem(entry.description, entry.code);
        // A held code that is no longer offered gives -1, so the list shows no selection instead
        // of passing for "—". The controller still holds that code, and its check refuses it on
        // save.
        const int held = combo->findData(form.chosenCode(it.key()));
        combo->setCurrentIndex(form.chosenCode(it.key()).isEmpty() ? 0 : held);
        combo->setEnabled(!saving && !form.loading());
    }
    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it) {
        const auto message = form.fieldError(it.key());
        it.value()->setText(message.value_or(QString()));
        it.value()->setVisible(message.has_value());
    }
    _progress->setVisible(form.loading());
    _error->setText(form.error().value_or(QString()));
    _error->setVisible(form.error().has_value());
    _retry->setVisible(form.error().has_value());
    _retry->setEnabled(!form.loading());
    _back->setEnabled(!saving);
    _save->setEnabled(form.canSave());
}
