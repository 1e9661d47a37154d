/*
 * Builds the form of one entity's own fields and keeps it in step with the controller. The
 * constructor makes the fields through _text, _listBox, _lookup and _check, which file them by
 * record key in the hash tables that refresh() later walks. User edits go straight to the
 * controller, while refresh() carries the controller's state back into the widgets. Each field box
 * carries a wanted width as a dynamic property, from which FieldPanel works out the real width on
 * every resize. PanelRow places two such panels beside or above each other. The controller is held
 * by plain pointer and must be valid for as long as the panel is used.
 */
#include "screens/entities/entity_ficha_panel.h"

#include "screens/entities/entity_editor_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QToolButton>

namespace {

using List = EntityEditorController::List;

// The inner width at which fields get their full wanted width, and also the cap on that width.
// With the margins of 14 on both sides, a box reaches it at 658 wide.
constexpr int _panelWidth = 630;
constexpr int _rowBreak = 900;
constexpr int _minimumFieldWidth = 120;
// Name of the dynamic property that _text, _listBox and _check set on a field and FieldPanel::_fit
// reads. It has to be set before the field goes to FieldPanel::add, which fits the field at once.
const char *const _wantedWidth = "bvWantedWidth";

// A white box whose fields wrap into lines, each field scaled down with the
// box when it is narrower than the panel's design width.
class FieldPanel : public QFrame {
public:
    FieldPanel()
    {
        // The sheet selects by this object name, so the border stays off the widgets inside the
        // panel.
        setObjectName(QStringLiteral("entityFichaPanel"));
        setStyleSheet(QStringLiteral("#entityFichaPanel { background: %1; border: 1px solid %2;"
                                     " border-radius: 7px; }")
                          .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::cardBorder)));
        _flow = new FlowLayout(this, 12, 10);
        // The left and right margins add up to the 28 that _fit takes off the width, so the two
        // places must change together.
        _flow->setContentsMargins(14, 14, 14, 14);
        // The fields follow the box's width, never the other way round.
        setMinimumWidth(_minimumFieldWidth);
    }

    // Fits the field at once, since no resize may follow to do it. A field without the
    // wanted-width property ends up one pixel wide.
    void add(QWidget *field)
    {
        _flow->addWidget(field);
        _fit(field);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        // The fields are narrowed before the height is worked out, because their widths decide
        // where the lines break.
        for (int i = 0; i < _flow->count(); ++i) {
            if (QWidget *field = _flow->itemAt(i)->widget())
                _fit(field);
        }
        _updateHeight();
    }

    // Catches what a resize does not, such as refresh() hiding the state registration fields,
    // which makes the panel shorter while its width stays the same.
    bool event(QEvent *event) override
    {
        // A field shown, hidden or grown changes the lines.
        if (event->type() == QEvent::LayoutRequest)
            _updateHeight();
        return QFrame::event(event);
    }

private:
    // Tall enough for every line the fields wrap into.
    void _updateHeight()
    {
        const int height = _flow->heightForWidth(width());
        // Setting the minimum height asks for another layout pass, so an unchanged height is left
        // alone and the requests die out.
        if (minimumHeight() != height)
            setMinimumHeight(height);
    }

    // Scales the wanted width by the inner width over 630, with the scale kept between 0 and 1. A
    // box 343 wide has 315 inside, so the scale is 0.5 and a wanted 310 becomes 155. In a wider
    // box the scale stays at 1 and fields keep their wanted width instead of growing.
    void _fit(QWidget *field)
    {
        const int inner = qMax(0, width() - 28);
        const double scale = qBound(0.0, double(inner) / _panelWidth, 1.0);
        const int wanted = qMax(0, field->property(_wantedWidth).toInt());
        // A wanted width above 630 is first cut to 630, so a 680 field fills the line exactly
        // instead of overflowing it. The lower bound of 1 keeps a field from collapsing to nothing
        // while the box has no inner width yet.
        field->setFixedWidth(qMax(1, int(qMin(wanted, _panelWidth) * scale)));
    }

    FlowLayout *_flow;
};

// Two panels side by side from 900 wide, else one above the other.
class PanelRow : public QWidget {
public:
    // Both panels become children of the row through its layout.
    PanelRow(QWidget *first, QWidget *second) : _layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        _layout->setContentsMargins(0, 0, 0, 0);
        _layout->setSpacing(14);
        // Equal stretch shares the width evenly, and the top alignment lets the shorter panel keep
        // its own height instead of being pulled down to match its neighbour.
        _layout->addWidget(first, 1, Qt::AlignTop);
        _layout->addWidget(second, 1, Qt::AlignTop);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A row 900 wide puts the panels side by side, one 899 wide stacks them.
        const bool wide = event->size().width() >= _rowBreak;
        const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The direction is touched just when the threshold is crossed, so ordinary resizing causes
        // no extra layout work.
        if (_layout->direction() != direction) {
            _layout->setDirection(direction);
            _layout->setSpacing(wide ? 14 : 12);
        }
    }

private:
    QBoxLayout *_layout;
};

QLabel *_captionLabel(const QString &text)
{
    auto *label = new QLabel;
    // Plain text shows characters such as < and & as they are, where the default format could take
    // them for markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
    // The text is set inside the callback given to FervText::build, and the untranslated text is
    // captured so that the callback can translate it again whenever it runs.
    FervText::build(label, [label, text] { label->setText(FervText::tr(text)); });
    return label;
}

// An entry with no description of its own says so in the interface
// language.
QList<BvValueListEntry> _entries(const QList<LookupEntry> &values)
{
    // The code is passed on unchanged, including spaces, because _valueFor returns that same
    // spelling to select an entry.
    QList<BvValueListEntry> entries;
    for (const LookupEntry &value : values) {
        const bool undescribed = value.description == LookupValues::untranslatedNoDescription();
        entries.append({value.code, undescribed ? LookupValues::noDescription() : value.description});
    }
    return entries;
}

// The value a list shows for a code: the entry's own spelling of it, none
// for a blank code.
QVariant _valueFor(const QList<LookupEntry> &values, const QString &code)
{
    // Codes are compared trimmed and without regard to case, so a stored "pt " finds the entry
    // "PT" and yields "PT". A code that matches no entry comes back trimmed rather than being
    // dropped.
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const LookupEntry &value : values) {
        if (value.code.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return value.code;
    }
    return wanted;
}

// Gives the controller list behind a lookup key. _refreshLookup uses the result without testing
// it, so a new _lookup field needs an entry here unless it is handled as a fixed list the way
// Codigo_Regime_Tributario is.
std::optional<List> _listOf(const QString &key)
{
    static const QHash<QString, List> lists{
        {"Pais", List::countries},
        {"Actividade", List::activities},
        {"Estado", List::states},
        {"Municipio", List::cities},
        {"Tipo_Preco", List::priceTypes},
        {"Prazo_Pagamento", List::paymentTerms},
        {"Codigo_Iva_Empresa", List::vatCodes},
        {"Zona", List::zones},
    };
    const auto found = lists.constFind(key);
    if (found == lists.cend())
        return std::nullopt;
    return *found;
}

// The choices for Codigo_Regime_Tributario, which has no controller list. Their descriptions are
// shown without going through FervText::tr.
const QList<LookupEntry> &_regimes()
{
    static const QList<LookupEntry> regimes{{" ", "N/A"}, {"1", "Simples Nacional"}, {"3", "Regime Geral"}};
    return regimes;
}

// The codes are what the Cor field stores. The descriptions are source texts that refresh()
// translates each time, so this table, built once, holds nothing tied to a language.
const QList<LookupEntry> &_colours()
{
    static const QList<LookupEntry> colours{
        {"Blue", "Azul"}, {"Red", "Vermelho"}, {"Green", "Verde"}, {"Yellow", "Amarelo"}, {"Black", "Preto"}};
    return colours;
}

} // namespace

// The check boxes and the two free-standing lists are made first, since the panels take them in as
// fields. The call to refresh() has to stay last because it looks up boxes by key and uses them
// without testing for null.
EntityFichaPanel::EntityFichaPanel(EntityEditorController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("entity-ficha"));
    _active = new QCheckBox;
    _active->setObjectName(QStringLiteral("entity-active"));
    FervText::build(_active, [this] { _active->setText(FervText::tr(QStringLiteral("Ativo"))); });
    // The clicked signal is not sent by setChecked(), so refresh() can set the box without writing
    // the value back to the controller.
    connect(_active, &QCheckBox::clicked, this, [this](bool checked) { _controller->setActive(checked); });
    _private = new QCheckBox;
    _private->setObjectName(QStringLiteral("entity-private"));
    FervText::build(_private, [this] { _private->setText(FervText::tr(QStringLiteral("Privado"))); });
    connect(_private, &QCheckBox::clicked, this, [this](bool checked) { _controller->setPrivate(checked); });

    _type = new BvValueList(BvFieldDecoration{FervText::tr(QStringLiteral("Tipo"))});
    _type->setObjectName(QStringLiteral("entity-type"));
    _colour = new BvValueList(BvFieldDecoration{FervText::tr(QStringLiteral("Cor"))});
    _colour->setObjectName(QStringLiteral("entity-colour"));

    auto *identity = new FieldPanel;
    // Decided once, at construction: the panel of a new record has no code field, and
    // field("Entidade") then returns null.
    if (!_controller->isNew())
        identity->add(_text(QStringLiteral("Entidade"), QStringLiteral("Entidade"), 130, 8));
    identity->add(_check(_active));
    identity->add(_check(_private));
    identity->add(_listBox(_type, QStringLiteral("Tipo_Entidade"), bvFitWidth(this, 215)));
    identity->add(_text(QStringLiteral("Nome"), QStringLiteral("Nome"), 630));
    identity->add(_text(QStringLiteral("Alias"), QStringLiteral("Nome Fantasia"), 400));
    identity->add(_listBox(_colour, QStringLiteral("Cor"), bvFitWidth(this, 215)));
    // The Refresh value picks which controller load the field's button starts.
    identity->add(_lookup(QStringLiteral("Pais"), QStringLiteral("País"), 305, Refresh::lookups));
    identity->add(_text(QStringLiteral("Contribuinte"), QStringLiteral("NIF/DNI/VAT"), 310));
    identity->add(_text(QStringLiteral("IE"), QStringLiteral("Ins. Estadual"), 305));
    identity->add(_text(QStringLiteral("Numero_Estadual"), QStringLiteral("Inscrição"), 310));
    identity->add(_lookup(QStringLiteral("Actividade"), QStringLiteral("Atividade"), 630, Refresh::lookups));
    identity->add(_text(QStringLiteral("Suframa"), QStringLiteral("BI/Etc"), 305, 25));

    auto *contact = new FieldPanel;
    // At 680 these ask for more than the design width of 630, which _fit cuts back so that such a
    // field takes a whole line.
    contact->add(_text(QStringLiteral("Nome_Contacto"), QStringLiteral("Contacto"), 680));
    contact->add(_text(QStringLiteral("Telefone"), QStringLiteral("Telefone"), 680));
    contact->add(_text(QStringLiteral("Telemovel"), QStringLiteral("Telemovel"), 680));
    contact->add(_text(QStringLiteral("Fax"), QStringLiteral("Fax"), 680));
    contact->add(_text(QStringLiteral("E_Mail"), QStringLiteral("E-mail"), 680));

    auto *address = new FieldPanel;
    address->add(_text(QStringLiteral("Morada1"), QStringLiteral("Morada"), 390));
    address->add(_text(QStringLiteral("Numero"), QStringLiteral("Número"), 215));
    address->add(_text(QStringLiteral("Morada2"), QStringLiteral("Complemento"), 630));
    address->add(_text(QStringLiteral("Localidade"), QStringLiteral("Localidade"), 630));
    // Estado and Municipio are reloaded by their own controller calls, while the other lookups
    // share loadLookups().
    address->add(_lookup(QStringLiteral("Estado"), QStringLiteral("Estado / Província"), 305, Refresh::states));
    address->add(_lookup(QStringLiteral("Municipio"), QStringLiteral("Município"), 305, Refresh::cities));
    address->add(_text(QStringLiteral("Codigo_Postal"), QStringLiteral("Código Postal"), 160));
    address->add(_text(QStringLiteral("Descricao_Postal"), QStringLiteral("Descrição postal"), 455));

    auto *commercial = new FieldPanel;
    commercial->add(_lookup(QStringLiteral("Tipo_Preco"), QStringLiteral("Tipo de Preço"), 240, Refresh::lookups));
    commercial->add(_text(QStringLiteral("Desconto1"), QStringLiteral("Desc. 1 Geral (%)"), 215));
    commercial->add(_text(QStringLiteral("Desconto2"), QStringLiteral("Desc. 2 Geral (%)"), 215));
    commercial->add(
        _lookup(QStringLiteral("Prazo_Pagamento"), QStringLiteral("Prazo Pagamento"), 240, Refresh::lookups));
    commercial->add(
        _lookup(QStringLiteral("Codigo_Iva_Empresa"), QStringLiteral("IVA da Empresa"), 240, Refresh::lookups));
    commercial->add(_lookup(QStringLiteral("Zona"), QStringLiteral("Área"), 240, Refresh::lookups));
    // The last argument changes the button's icon; the entries themselves come from _regimes() in
    // _refreshLookup, which recognises this field by its key.
    commercial->add(
        _lookup(QStringLiteral("Codigo_Regime_Tributario"), QStringLiteral("CRT"), 240, Refresh::lookups, true));
    commercial->add(_text(QStringLiteral("Limite_Credito"), QStringLiteral("Limite Crédito"), 215));
    // Four lines make this a QPlainTextEdit, so refresh() and the change signal treat it
    // differently from the one-line fields. The 0 means no length limit.
    commercial->add(_text(QStringLiteral("Observacoes"), QStringLiteral("Observações"), 700, 0, 4));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(new PanelRow(identity, contact));
    layout->addWidget(new PanelRow(address, commercial));
    // A white box with a thin border and rounded corners around the panels.
    // Every field inside is outlined in black, 1 wide with corners of 4: the
    // texts by this sheet (not the search of a list's dialog), the value
    // lists by their own palette (`_listBox`).
    setAttribute(Qt::WA_StyledBackground);
    // The focus rule trades padding for border so that the text does not shift: 1 + 4 and 2 + 3
    // both give 5 above and below, 1 + 7 and 2 + 6 both give 8 at the sides. A change to one rule
    // needs the matching change in the other.
    setStyleSheet(QStringLiteral("#entity-ficha { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 "[fichaField=\"true\"] { background: %1;"
                                 " border: 1px solid %3; border-radius: 4px; padding: 4px 7px; }"
                                 "[fichaField=\"true\"]:focus { border: 2px solid palette(highlight); padding: 3px 6px; }")
                      .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::cardBorder),
                           BvLook::css(BvLook::Colour::fieldOutline)));
    refresh();
}

// Builds a caption, an editor and, for some keys, a message line, and files them under the key.
// More than one line gives a QPlainTextEdit, to which maxLength is not applied. A key must be used
// once per panel, as a second insert would replace the first entry in the tables.
QWidget *EntityFichaPanel::_text(const QString &key, const QString &label, int width, int maxLength, int lines)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("entity-field-") + key);
    // The width goes on the outer box, since that is the widget FieldPanel resizes; the editor
    // follows through the column layout.
    box->setProperty(_wantedWidth, bvFitWidth(this, width));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(_captionLabel(label));
    if (lines > 1) {
        auto *edit = new QPlainTextEdit;
        edit->setObjectName(QStringLiteral("entity-") + key);
        // The panel's style sheet selects editors by this property.
        edit->setProperty("fichaField", true);
        edit->setAccessibleName(FervText::tr(label));
        // The height holds the given lines plus 16 for frame and padding: with a line spacing of
        // 15, four lines give 76.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 16);
        // This signal also fires for setPlainText(), so a refresh() that replaces the text passes
        // it on to setField as well. The comparison in refresh() keeps that from happening when
        // the text is already the same.
        connect(edit, &QPlainTextEdit::textChanged, this,
                [this, edit, key] { _controller->setField(key, edit->toPlainText()); });
        column->addWidget(edit);
        _editors.insert(key, edit);
    } else {
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("entity-") + key);
        edit->setProperty("fichaField", true);
        edit->setAccessibleName(FervText::tr(label));
        // Zero leaves the QLineEdit at its own default limit.
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        // The entity code is shown but cannot be typed over. The validator is a child of the
        // editor and is deleted with it.
        if (key == u"Entidade") {
            edit->setReadOnly(true);
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        }
        // Unlike textChanged, textEdited is sent for the user's edits and not for setText(), so
        // filling the field from refresh() does not write back.
        connect(edit, &QLineEdit::textEdited, this,
                [this, key](const QString &text) { _controller->setField(key, text); });
        column->addWidget(edit);
        _editors.insert(key, edit);
    }
    // Keys outside this condition get no label, so refresh() has to allow for a missing one.
    if (EntityEditorController::requiredKeys().contains(key) || key == u"Contribuinte") {
        // The message line keeps its place while empty, so the form never
        // moves under the pointer as the message comes and goes.
        auto *message = new QLabel;
        message->setObjectName(QStringLiteral("entity-message-") + key);
        message->setTextFormat(Qt::PlainText);
        message->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
        message->setFixedHeight(message->fontMetrics().height());
        column->addWidget(message);
        _messages.insert(key, message);
    }
    // The cast holds because Contribuinte is built with the default single line, which makes a
    // QLineEdit. The controller hears of the number on Return or when the field loses focus, not
    // at every key press.
    if (key == u"Contribuinte") {
        auto *edit = static_cast<QLineEdit *>(_editors.value(key));
        connect(edit, &QLineEdit::editingFinished, this, [this] { _controller->taxIdLeft(); });
    }
    _boxes.insert(key, box);
    return box;
}

// Wraps a list for a panel and files the box, but not the list, by key. The type and colour lists
// therefore stay out of _editors, and refresh() fills them separately.
QWidget *EntityFichaPanel::_listBox(BvValueList *list, const QString &key, int width)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("entity-field-") + key);
    box->setProperty(_wantedWidth, width);
    // _lookup casts this layout back to QHBoxLayout to add its button, so the kind of layout must
    // not change here alone.
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Set on the list itself: the panel's sheet keeps its own palette from
    // reaching the lists' boxes.
    QPalette outlined = list->palette();
    outlined.setColor(QPalette::Mid, BvLook::Colour::fieldOutline);
    list->setPalette(outlined);
    row->addWidget(list, 1);
    _boxes.insert(key, box);
    return box;
}

// Adds a reload button to a _listBox and files both list and button by key. Being in _editors is
// what makes refresh() hand the field to _refreshLookup.
QWidget *EntityFichaPanel::_lookup(const QString &key, const QString &label, int width, Refresh refresh, bool fixedList)
{
    auto *list = new BvValueList(BvFieldDecoration{FervText::tr(label)});
    list->setObjectName(QStringLiteral("entity-") + key);
    QWidget *box = _listBox(list, key, width);
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("entity-refresh-") + key);
    button->setIcon(
        ShippedIcon::icon(fixedList ? QStringLiteral("list") : QStringLiteral("refresh")));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    // The accessible name is copied from the tooltip, so the tooltip has to be set first.
    FervText::build(button, [button] {
        button->setToolTip(FervText::tr(QStringLiteral("Atualizar")));
        button->setAccessibleName(button->toolTip());
    });
    // The enum is captured by value, which ties the button to its kind of load for good.
    connect(button, &QToolButton::clicked, this, [this, refresh] {
        switch (refresh) {
        case Refresh::lookups:
            TaskStarter::start(this, _controller->loadLookups());
            break;
        case Refresh::states:
            TaskStarter::start(this, _controller->loadStates());
            break;
        case Refresh::cities:
            TaskStarter::start(this, _controller->loadCities());
            break;
        }
    });
    // With no stretch the button keeps its own width and the list, with stretch 1, takes the rest.
    // The bottom alignment lines it up with the lower edge of the list.
    static_cast<QHBoxLayout *>(box->layout())->addWidget(button, 0, Qt::AlignBottom);
    _editors.insert(key, list);
    _refresh.insert(key, button);
    return box;
}

// A check box acts as its own field box: it carries the wanted width itself and is not filed in
// _boxes or _editors, so refresh() reaches it through its member.
QWidget *EntityFichaPanel::_check(QCheckBox *box)
{
    box->setProperty(_wantedWidth, 120);
    // The label in 12-pixel type, the box after it.
    QFont small = box->font();
    small.setPixelSize(12);
    box->setFont(small);
    // A check box draws its mark on the leading side, so turning its direction against the panel's
    // puts the mark after the label in both reading directions. The panel's direction is read
    // once, when the form is built.
    box->setLayoutDirection(Qt::RightToLeft == layoutDirection() ? Qt::LeftToRight : Qt::RightToLeft);
    return box;
}

// Fills one lookup list in a fixed order: entries, then the value matched against them, then the
// change callback. It expects a key made by _lookup, since it uses the editor and the button
// without testing them.
void EntityFichaPanel::_refreshLookup(const QString &key)
{
    auto *list = static_cast<BvValueList *>(_editors.value(key));
    const bool fixed = key == u"Codigo_Regime_Tributario";
    const QString current = _controller->field(key);
    // The fixed tax regimes keep their blank "N/A" entry, so a regime can be
    // cleared.
    QList<LookupEntry> values = fixed ? _regimes() : LookupValues::offered(_controller->list(*_listOf(key)), current);
    // A blank code is already covered by the "N/A" entry, so just a real code is handed to
    // withCurrent.
    if (fixed && !current.trimmed().isEmpty())
        values = LookupValues::withCurrent(values, current);
    list->setEntries(_entries(values));
    list->setInitialValue(_valueFor(values, current));
    // While a save runs the callback is empty, so a choice made then does not reach the
    // controller. The refresh() after the save puts it back.
    if (_controller->saving())
        list->setOnChanged({});
    else
        list->setOnChanged([this, key](const QVariant &value) { _controller->chooseLookup(key, value.toString()); });
    // One loading flag covers the lookup buttons, so they are disabled and enabled together.
    _refresh.value(key)->setEnabled(!_controller->saving() && !_controller->lookupsLoading());
}

// Copies the controller's state into the widgets and may be called repeatedly. The editor kinds
// are told apart by qobject_cast, and what is neither kind of text field is taken to be a lookup
// list.
void EntityFichaPanel::refresh()
{
    const bool saving = _controller->saving();
    for (auto it = _editors.cbegin(); it != _editors.cend(); ++it) {
        const QString &key = it.key();
        if (auto *edit = qobject_cast<QLineEdit *>(it.value())) {
            // setText() moves the cursor to the end and drops the selection, so a field that
            // already matches is left alone. Otherwise a refresh during typing would disturb the
            // user.
            if (edit->text() != _controller->field(key))
                edit->setText(_controller->field(key));
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(it.value())) {
            if (plain->toPlainText() != _controller->field(key))
                plain->setPlainText(_controller->field(key));
        } else {
            _refreshLookup(key);
        }
        // The lookup gives null for a field without a message line, and a field without an error
        // gets an empty text, which clears an earlier one.
        if (QLabel *message = _messages.value(key))
            message->setText(_controller->fieldError(key).value_or(QString()));
    }

    // The boxes are hidden whole, captions included, and the panel then adjusts its height through
    // the layout request this causes.
    const bool brazil = _controller->showsStateRegistration();
    _boxes.value(QStringLiteral("IE"))->setVisible(brazil);
    _boxes.value(QStringLiteral("Numero_Estadual"))->setVisible(brazil);

    _active->setChecked(_controller->active());
    _active->setEnabled(!saving);
    _private->setChecked(_controller->isPrivate());
    _private->setEnabled(!saving);

    QList<LookupEntry> types = _controller->list(List::entityTypes);
    // With no types from the controller the list still offers C and S, so a type can be chosen
    // before or without a loaded list.
    if (types.isEmpty())
        types = {{"C", FervText::tr(QStringLiteral("Cliente"))}, {"S", FervText::tr(QStringLiteral("Fornecedor"))}};
    _type->setEntries(_entries(types));
    _type->setInitialValue(_valueFor(types, _controller->type()));
    // The callback is set anew on every refresh, since an earlier one may have removed it for a
    // save.
    if (saving)
        _type->setOnChanged({});
    else
        _type->setOnChanged([this](const QVariant &value) { _controller->setType(value.toString()); });

    QList<LookupEntry> colours;
    for (const LookupEntry &colour : _colours())
        colours.append({colour.code, FervText::tr(colour.description)});
    const QString colour = _controller->field(QStringLiteral("Cor"));
    _colour->setEntries(_entries(colours));
    // An empty Cor is shown as Green, but the record is not changed by this: the field is written
    // when the user picks a colour.
    _colour->setInitialValue(_valueFor(colours, colour.isEmpty() ? QStringLiteral("Green") : colour));
    if (saving)
        _colour->setOnChanged({});
    else
        _colour->setOnChanged(
            [this](const QVariant &value) { _controller->setField(QStringLiteral("Cor"), value.toString()); });
}
