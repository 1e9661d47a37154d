/*
 * Shows one price line in a dialog and lets the user change it. The values and the rules about
 * which of them apply live in _state; the widgets only pass input to it and are set from it again
 * by _refresh(). Choosing a type or clicking a day refreshes at once, while typing only stores the
 * text. Saving asks _state for a finished row, and the dialog closes as accepted only when it gets
 * one.
 */
#include "screens/catalog/price_editor.h"

#include "screens/catalog/catalog_line_panel.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

PriceEditor::PriceEditor(std::optional<Row> line, RowList loaded, std::optional<Row> typed, QWidget *parent)
    : QDialog(parent)
    , _state(std::move(line), std::move(loaded), std::move(typed))
{
    setWindowTitle(FervText::tr(_state.editing() ? QStringLiteral("Alterar preço") : QStringLiteral("Novo preço")));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Leaves 80 pixels of the screen free, within 280 to 780. A 1920 wide screen gives 780, an 800
    // wide one 720 and a 320 wide one 280; with no screen the width is taken as 800.
    resize(qBound(280, (screen ? screen->availableGeometry().width() : 800) - 80, 780), 460);

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);

    layout->addWidget(new QLabel(FervText::tr(QStringLiteral("Tipo"))));
    _type = new QComboBox;
    _type->setObjectName(QStringLiteral("price-type"));
    for (const CatalogPrice::Type &type : CatalogPrice::types())
        _type->addItem(type.label, type.code);
    // A line may hold a type that the known list lacks. It is added with its code as label, since
    // otherwise findData() would give -1 and the list would show nothing.
    if (_type->findData(_state.type()) < 0)
        _type->addItem(_state.type(), _state.type());
    _type->setCurrentIndex(_type->findData(_state.type()));
    // The type can be chosen only for a new line.
    _type->setEnabled(!_state.editing());
    connect(_type, &QComboBox::activated, this, [this](int index) {
        // The state may answer a new type with other values or other editable fields, so the whole
        // dialog is read from it again.
        _state.applyType(_type->itemData(index).toString());
        _refresh();
    });
    layout->addWidget(_type);

    auto *fields = new QWidget;
    auto *flow = new FlowLayout(fields);
    const QList<std::pair<QString, QString>> inputs{
        {"Inicio", "Início"},
        {"Fim", "Fim"},
        {"Preco_Venda", "Preço"},
        {"Desconto", "Desconto (%)"},
        {"Data_Inicio", "Data início (AAAA-MM-DD)"},
        {"Data_Fim", "Data fim (AAAA-MM-DD)"},
    };
    for (const auto &[key, label] : inputs) {
        auto *box = new QWidget;
        box->setFixedWidth(220);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 8, 0);
        boxLayout->addWidget(new QLabel(FervText::tr(label)));
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("price-") + key);
        if (key.startsWith(u"Data"))
            edit->setPlaceholderText(FervText::tr(QStringLiteral("AAAA-MM-DD")));
        // The key is copied into the handler because it outlives the loop. textEdited leaves out
        // setText(), so _refresh() does not feed its own writes back into the state.
        connect(edit, &QLineEdit::textEdited, this, [this, key = key](const QString &text) { _state.setField(key, text); });
        boxLayout->addWidget(edit);
        flow->addWidget(box);
        _fields.insert(key, edit);
    }
    layout->addWidget(fields);

    layout->addWidget(new QLabel(FervText::tr(QStringLiteral("Dias semana"))));
    auto *chips = new QHBoxLayout;
    for (const auto &[code, name] : CatalogPrice::weekDays()) {
        auto *chip = new QPushButton(name);
        chip->setCheckable(true);
        // Greyed while the type takes no days, as a plain button would be.
        chip->setStyleSheet(BvLook::chipSheet(4)
                            + QStringLiteral("QPushButton:disabled { color: %1; }")
                                  .arg(BvLook::css(BvLook::Colour::disabledText)));
        chip->setObjectName(QStringLiteral("price-day-") + code);
        // The button has already flipped itself when this runs; _refresh() then sets it to what
        // the state holds, so the state has the last word on which days are marked.
        connect(chip, &QPushButton::clicked, this, [this, code = code] {
            _state.toggleDay(code);
            _refresh();
        });
        chips->addWidget(chip);
        // Added in weekDays() order, because _refresh() pairs chip and day by index alone.
        _days << chip;
    }
    chips->addStretch();
    layout->addLayout(chips);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("price-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::Colour::formError.name()));
    layout->addWidget(_error);
    layout->addStretch();
    scroll->setWidget(content);
    // Only the fields scroll; the buttons are added to the outer layout below and stay in view on
    // a low screen.
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(FervText::tr(QStringLiteral("Cancelar")), QDialogButtonBox::RejectRole);
    _save = buttons->addButton(FervText::tr(QStringLiteral("Gravar")), QDialogButtonBox::AcceptRole);
    _save->setObjectName(QStringLiteral("price-save"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Bound to save() and not to accept(), so a refused line keeps the dialog open.
    connect(_save, &QPushButton::clicked, this, &PriceEditor::save);
    outer->addWidget(buttons);
    _refresh();
}

// Refreshes before closing, so that a refusal shows its message. An empty _result means the line
// was refused, and the user can correct it and try again.
void PriceEditor::save()
{
    _result = _state.save();
    _refresh();
    if (_result)
        accept();
}

// Copies the state into the widgets. A line is rewritten only when its text differs, which keeps
// the cursor in place.
void PriceEditor::_refresh()
{
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        if (it.value()->text() != _state.field(it.key()))
            it.value()->setText(_state.field(it.key()));
    }
    _fields.value(QStringLiteral("Inicio"))->setEnabled(_state.rangeEditable());
    _fields.value(QStringLiteral("Fim"))->setEnabled(_state.rangeEditable());
    _fields.value(QStringLiteral("Preco_Venda"))->setEnabled(_state.priceEditable());
    _fields.value(QStringLiteral("Desconto"))->setEnabled(_state.discountEditable());
    _fields.value(QStringLiteral("Data_Inicio"))->setEnabled(_state.datesEditable());
    _fields.value(QStringLiteral("Data_Fim"))->setEnabled(_state.datesEditable());
    const auto &days = CatalogPrice::weekDays();
    for (int i = 0; i < _days.size(); ++i) {
        _days.at(i)->setChecked(_state.hasDay(days.at(i).first));
        _days.at(i)->setEnabled(_state.daysEditable());
    }
    // The state keeps the message untranslated; it is translated only here, for display.
    _error->setText(_state.error() ? FervText::tr(*_state.error()) : QString());
    _error->setVisible(_state.error().has_value());
}

// Not a coroutine itself, so the dialog is built during the call and not when the caller first
// awaits the task. The arguments are taken by value and moved on, so the editor works on its own
// rows.
QCoro::Task<std::optional<Row>> showPriceEditor(QWidget *parent, std::optional<Row> line, RowList loaded,
                                                std::optional<Row> typed)
{
    return CatalogLinePanel::editorResult(
        new PriceEditor(std::move(line), std::move(loaded), std::move(typed), parent));
}
