/*
 * Shows one customer record as an editable card, with a strip of tabs whose rows share a single
 * table. The controller holds the data: user edits go to it by key, and its changed and
 * fieldChanged signals bring the widgets back in line through _refresh and _refreshField. The
 * constructor builds the widgets once and registers them by field key; _retranslate later fills in
 * the texts and ends with a full refresh. Tab rows are created, changed and deleted through a
 * dialog that runs as a coroutine, so card and controller are guarded against being destroyed
 * while it waits.
 */
#include "screens/pos/customers/pos_entity_form_card.h"

#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_form_tabs.h"
#include "screens/pos/customers/pos_entity_form_tax_id.h"
#include "screens/pos/customers/pos_entity_tab_dialog.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/row_table_model.h"
#include "widgets/shipped_icon.h"
#include "widgets/strip_tab.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label starts without text. Callers that attach a text key to it get the words from
// _retranslate, which also runs again on a language change.
QLabel *_caption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
    return label;
}

// A message line that keeps its place while empty, so the card never moves
// under the pointer as the message comes and goes.
QLabel *_errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    // One line of height is reserved; a message that wraps onto a second line still makes the
    // label taller.
    label->setMinimumHeight(label->fontMetrics().height());
    return label;
}

// Labels by their card text key, or shown literally when the key is empty.
const char *const _labelKeyProperty = "bvTextKey";

// A field's box: its caption on top; the field goes below.
QWidget *_captioned(const QString &label, QVBoxLayout **layout)
{
    // The box has no parent yet and is adopted by the layout it is later added to. The caption
    // must be the first item, since the callers append the field and its error line after it.
    auto *box = new QWidget;
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(2);
    QLabel *caption = _caption(box);
    caption->setProperty(_labelKeyProperty, label);
    (*layout)->addWidget(caption);
    return box;
}

// The box's caption becomes the field's label for assistive tools.
void _captionFor(QWidget *box, QWidget *field)
{
    // Only direct children are searched, and only a label with a text key counts, so an error
    // label in the same box is never taken for the caption. The buddy set here is also what
    // _retranslate uses to give the field its accessible name.
    for (QLabel *caption : box->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (caption->property(_labelKeyProperty).isValid()) {
            caption->setBuddy(field);
            return;
        }
    }
}

QWidget *_pair(QWidget *first, QWidget *second)
{
    // Both boxes get the same stretch and so share the width evenly. Adding them to the layout
    // makes the row their parent.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Captions side by side on one line, whatever the height of each field.
    layout->addWidget(first, 1, Qt::AlignTop);
    layout->addWidget(second, 1, Qt::AlignTop);
    return row;
}

// A check box tile: the label in small type, then the box.
QCheckBox *_tile(const QString &labelKey, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setProperty(_labelKeyProperty, labelKey);
    box->setFont(BvLook::scaled(box->font(), BvLook::FontSize::small));
    // A check box draws its indicator on the leading side. Giving it the opposite direction of its
    // parent moves the indicator behind the text: in a left-to-right card the label comes first
    // and the box stands to its right.
    box->setLayoutDirection(parent->layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
    return box;
}

QVariant _valueOf(const QString &code)
{
    // A blank code means no choice and becomes a null value, while other codes lose their outer
    // spaces: " PT " gives "PT", and "  " gives null.
    return code.trimmed().isEmpty() ? QVariant() : QVariant(code.trimmed());
}

} // namespace

PosEntityFormCard::PosEntityFormCard(PosEntityFormController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    // A white card with rounded corners.
    setObjectName(QStringLiteral("posEntityCard"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    // The selector names the card's object name, so the background and rounding do not spread to
    // the child widgets.
    setStyleSheet(QStringLiteral("#posEntityCard { background: %1; border-radius: %2px; }")
                      .arg(BvLook::css(BvLook::Colour::base), QString::number(BvLook::Radius::card)));
    auto *layout = new QVBoxLayout(this);
    _title = new QLabel(this);
    _title->setAlignment(Qt::AlignRight);
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    layout->addWidget(_title);
    // A refused save says why at the top, where it is seen.
    _saveRefusal = _errorLabel(this);
    _saveRefusal->setObjectName(QStringLiteral("save-refusal"));
    layout->addWidget(_saveRefusal);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(4);
    for (int tab : PosEntityFormTabs::numbers()) {
        // The chosen tab in the card's dark teal, the others light.
        auto *button = new StripTab({BvLook::Colour::button, BvLook::Colour::text, BvLook::Colour::seedDeep,
                                     BvLook::Colour::onDark},
                                    this);
        // This is asked once, while the card is built. Later refreshes update only which button is
        // checked.
        button->setEnabled(_controller->tabs().tabEnabled(tab));
        connect(button, &QPushButton::clicked, this, [this, tab] { _controller->tabs().selectTab(tab); });
        // Buttons are kept in the order of PosEntityFormTabs::numbers(); tabButton, _retranslate
        // and _refresh all match a button to its tab by that position.
        _tabButtons.append(button);
        strip->addWidget(button, 1);
    }
    layout->addLayout(strip);

    _pages = new QStackedWidget(this);
    // This call also fills the maps of edits, lists and error labels, which the refresh methods go
    // through.
    _recordPanel = _buildRecordPanel();
    _pages->addWidget(_recordPanel);

    // A tab's rows in a bordered box, under its filled "new" button.
    _tabPanel = new QFrame(this);
    _tabPanel->setObjectName(QStringLiteral("card-tab-panel"));
    _tabPanel->setStyleSheet(QStringLiteral("#card-tab-panel { border: 1px solid %1; border-radius: %2px; }")
                                 .arg(BvLook::css(BvLook::Colour::cardBorder), QString::number(BvLook::Radius::card)));
    auto *tabLayout = new QVBoxLayout(_tabPanel);
    auto *tabTop = new QHBoxLayout;
    _newRowButton = new QPushButton(_tabPanel);
    _newRowButton->setObjectName(QStringLiteral("card-tab-new"));
    _newRowButton->setStyleSheet(BvLook::buttonSheet(false));
    _newRowButton->setFixedHeight(BvLook::Space::buttonHeight);
    // The empty row marks a new entry: openTabDialog chooses between creating and changing by
    // whether its row is empty.
    connect(_newRowButton, &QPushButton::clicked, this,
            [this] { TaskStarter::start(this, openTabDialog(_controller->tabs().tabIndex(), {})); });
    _tabBusy = new BusyIndicator(BvLook::seed, 18, _tabPanel);
    tabTop->addWidget(_newRowButton);
    tabTop->addStretch();
    tabTop->addWidget(_tabBusy);
    tabLayout->addLayout(tabTop);
    _tabMessage = new QLabel(_tabPanel);
    _tabMessage->setTextFormat(Qt::PlainText);
    _tabMessage->setWordWrap(true);
    tabLayout->addWidget(_tabMessage);
    // Only the lines on screen cost anything, however many rows a tab holds.
    _tableModel = new RowTableModel(
        {}, [](const QString &title) { return FervText::tr(title, BvTranslations::code()); }, this);
    _tableModel->setSelectable(true);
    _table = new QTableView(_tabPanel);
    _table->setObjectName(QStringLiteral("card-tab-table"));
    _table->setModel(_tableModel);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->verticalHeader()->hide();
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Titles in bold on a shaded row; thin lines between the rows.
    _table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: %2; font-weight: bold; border: none;"
                       " padding: 6px; }")
            .arg(BvLook::css(BvLook::Colour::tableHeader), BvLook::css(BvLook::Colour::tableHeaderText)));
    _table->setShowGrid(false);
    _table->setStyleSheet(QStringLiteral("QTableView::item { border-bottom: 1px solid %1; }")
                              .arg(BvLook::css(BvLook::Colour::lineRule)));
    _table->setTextElideMode(Qt::ElideRight);
    _table->setWordWrap(false);
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // Tab and rows are both taken from the model, not from the controller's current tab, so a
        // click is matched with the table that is actually on screen. The row number is checked
        // against the same list before it is used.
        const int tab = _tableModel->table();
        const RowList &rows = _tableModel->rows();
        if (PosEntityFormTabs::tabOpensDialog(tab) && index.row() < rows.size())
            TaskStarter::start(this, openTabDialog(tab, rows.at(index.row())));
    });
    tabLayout->addWidget(_table, 1);
    _pages->addWidget(_tabPanel);
    layout->addWidget(_pages, 1);

    auto *buttons = new QHBoxLayout;
    _backButton = new QPushButton(ShippedIcon::icon(QStringLiteral("close")), QString(), this);
    _backButton->setObjectName(QStringLiteral("card-back"));
    _backButton->setStyleSheet(BvLook::buttonSheet(true));
    _backButton->setFixedHeight(BvLook::Space::buttonHeight);
    connect(_backButton, &QPushButton::clicked, this, [this] { _controller->close(); });
    _saveButton = new QPushButton(ShippedIcon::icon(QStringLiteral("save")), QString(), this);
    _saveButton->setObjectName(QStringLiteral("card-save"));
    _saveButton->setStyleSheet(BvLook::buttonSheet(false));
    _saveButton->setFixedHeight(BvLook::Space::buttonHeight);
    _saveButton->setDefault(true);
    connect(_saveButton, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->save()); });
    buttons->addWidget(_backButton, 1);
    buttons->addWidget(_saveButton, 1);
    layout->addLayout(buttons);

    // The changed signal redraws the whole card, while fieldChanged touches a single field.
    connect(_controller, &PosEntityFormController::changed, this, &PosEntityFormCard::_refresh);
    connect(_controller, &PosEntityFormController::fieldChanged, this, &PosEntityFormCard::_refreshField);
    connect(_controller, &PosEntityFormController::notice, this,
            [this](const QString &text) { Toast::show(this, text); });
    connect(_controller, &PosEntityFormController::saveRefused, this, [this](const QString &key) {
        QLineEdit *edit = _edits.value(key);
        // A refusal for a key without a line edit, such as one of the value lists, moves neither
        // the tab nor the focus.
        if (!edit)
            return;
        // The line edits are on the record page, so that page has to be in front before the field
        // can be scrolled to and focused.
        _controller->tabs().selectTab(0);
        // The card creates no scroll area of its own, so the nearest one is looked for among the
        // ancestors. If there is none, the loop ends at the top and the field is only focused.
        for (QWidget *above = edit->parentWidget(); above; above = above->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(above)) {
                scroll->ensureWidgetVisible(edit);
                break;
            }
        }
        edit->setFocus(Qt::OtherFocusReason);
    });
    // The callback reaches nearly every widget of the card, directly and through _refresh, so it
    // is registered last, once they all exist.
    FervText::build(this, [this] { _retranslate(); });
}

QPushButton *PosEntityFormCard::tabButton(int tab) const
{
    // The argument is a tab number, not a position in the strip. An unknown number gives index -1
    // and therefore a null button.
    const qsizetype index = PosEntityFormTabs::numbers().indexOf(tab);
    return index >= 0 ? _tabButtons.value(index) : nullptr;
}

QWidget *PosEntityFormCard::_text(const QString &key, const QString &label, bool required)
{
    QVBoxLayout *layout = nullptr;
    QWidget *box = _captioned(label, &layout);
    auto *edit = new QLineEdit(_controller->field(key), box);
    // The textEdited signal is sent for typing but not for setText, so a value written by
    // _refreshField does not travel back to the controller as an edit.
    connect(edit, &QLineEdit::textEdited, _controller,
            [this, key](const QString &text) { _controller->setField(key, text); });
    layout->addWidget(edit);
    _captionFor(box, edit);
    // The tax number gets an error line although it is not marked as required, because _refresh
    // shows the result of its own check there. Fields in _fieldErrors other than this one can only
    // show the missing-value message.
    if (required || key == u"Contribuinte") {
        QLabel *error = _errorLabel(box);
        layout->addWidget(error);
        _fieldErrors.insert(key, error);
    }
    // The key must be unique on the card: a second insert would replace the first edit, which
    // would then no longer be refreshed.
    _edits.insert(key, edit);
    return box;
}

QWidget *PosEntityFormCard::_lookup(const QString &key, const QString &label, PosEntityFormController::List list,
                                    std::function<QCoro::Task<>()> refresh)
{
    QVBoxLayout *layout = nullptr;
    QWidget *box = _captioned(label, &layout);
    auto *line = new QHBoxLayout;
    // The list starts empty; _refresh supplies its entries and selection, using the key and the
    // list kind stored at the end of this method.
    auto *field = new BvValueList({}, {}, box);
    // Clearing the choice arrives as a null value and is passed on as an empty code.
    field->setOnChanged([this, key](const QVariant &value) {
        _controller->lists().choose(key, value.isNull() ? QString() : value.toString());
    });
    auto *again = new QToolButton(box);
    again->setObjectName(QStringLiteral("refresh-") + key);
    again->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    again->setAutoRaise(true);
    connect(again, &QToolButton::clicked, this, [this, refresh] { TaskStarter::start(_controller, refresh()); });
    // Collected so that _refresh can disable all these buttons together while a save or a lookup
    // load is running.
    _refreshButtons.append(again);
    line->addWidget(field, 1);
    _captionFor(box, field);
    line->addWidget(again);
    layout->addLayout(line);
    _lists.insert(key, field);
    _listOf.insert(key, list);
    return box;
}

QWidget *PosEntityFormCard::_panel(const QString &title, const QList<QWidget *> &fields)
{
    auto *panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    if (!title.isEmpty()) {
        QLabel *heading = _caption(panel);
        heading->setProperty(_labelKeyProperty, title);
        layout->addWidget(heading);
    }
    for (QWidget *field : fields)
        layout->addWidget(field);
    // The stretch takes up spare height, so the fields stay at the top when the neighbouring panel
    // is taller.
    layout->addStretch();
    return panel;
}

QWidget *PosEntityFormCard::_buildRecordPanel()
{
    using List = PosEntityFormController::List;
    // Whether the record is new decides here which widgets exist at all, so a card cannot switch
    // from creating to editing later; the refresh methods only test the pointers.
    auto *c = _controller;
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    // Identification.
    QList<QWidget *> identification;
    if (!c->isNew()) {
        QWidget *code = _text(QStringLiteral("Entidade"), QStringLiteral("entity"));
        // _text has to run first, since it is what puts the edit into _edits; before that the
        // lookup would give null.
        _edits.value(QStringLiteral("Entidade"))->setReadOnly(true);
        identification.append(code);
    }
    auto *flags = new QWidget;
    auto *flagLayout = new QHBoxLayout(flags);
    flagLayout->setContentsMargins(0, 0, 0, 0);
    _active = _tile(QStringLiteral("active"), flags);
    // The clicked signal comes from the user only. With toggled, the setChecked calls in _refresh
    // would be reported to the controller as changes.
    connect(_active, &QCheckBox::clicked, c, [c](bool on) { c->setActive(on); });
    _private = _tile(QStringLiteral("private"), flags);
    connect(_private, &QCheckBox::clicked, c, [c](bool on) { c->setPrivate(on); });
    flagLayout->addWidget(_active);
    flagLayout->addWidget(_private);
    auto *typeBox = new QWidget(flags);
    auto *typeLayout = new QHBoxLayout(typeBox);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *typeCaption = _caption(typeBox);
    typeCaption->setProperty(_labelKeyProperty, QStringLiteral("type"));
    typeLayout->addWidget(typeCaption);
    // A new record shows its type as fixed text and an existing one offers a list, so only one of
    // _fixedType and _type is created. The other must be null for the tests in _retranslate and
    // _refresh to hold.
    if (c->isNew()) {
        _fixedType = new QLabel(typeBox);
        typeLayout->addWidget(_fixedType);
    } else {
        _type = new BvValueList({}, {}, typeBox);
        _type->setSearchable(false);
        _type->setOnChanged([c](const QVariant &value) { c->setType(value.isNull() ? QString() : value.toString()); });
        typeLayout->addWidget(_type, 1);
        typeCaption->setBuddy(_type);
    }
    flagLayout->addWidget(typeBox, 1);
    identification.append(flags);
    identification.append(_text(QStringLiteral("Nome"), QStringLiteral("name"), true));

    QVBoxLayout *colourLayout = nullptr;
    QWidget *colourBox = _captioned(QStringLiteral("color"), &colourLayout);
    _colour = new BvValueList({}, {}, colourBox);
    _colour->setSearchable(false);
    _colour->setOnChanged([c](const QVariant &value) { c->lists().choose(QStringLiteral("Cor"), value.toString()); });
    colourLayout->addWidget(_colour);
    _captionFor(colourBox, _colour);
    identification.append(_pair(_text(QStringLiteral("Alias"), QStringLiteral("shortName")), colourBox));

    QWidget *tax = _text(QStringLiteral("Contribuinte"), QStringLiteral("taxId"));
    // While the number is checked, a small circle turns at the field's end.
    _taxBusy = new BusyIndicator(BvLook::seed, 14, tax);
    // The cast holds because _captioned gives every box a QVBoxLayout.
    auto *taxColumn = static_cast<QVBoxLayout *>(tax->layout());
    QLineEdit *taxEdit = _edits.value(QStringLiteral("Contribuinte"));
    // The position is read before the edit is taken out. The column holds caption 0, edit 1 and
    // error 2; after the removal the error moves up to 1, and inserting the line at 1 puts the
    // edit and its circle back between the two.
    const int taxAt = taxColumn->indexOf(taxEdit);
    taxColumn->removeWidget(taxEdit);
    auto *taxLine = new QHBoxLayout;
    taxLine->addWidget(taxEdit, 1);
    taxLine->addWidget(_taxBusy);
    taxColumn->insertLayout(taxAt, taxLine);
    // The circle and, for a customer read without a number, the help line
    // keep their places while hidden: nothing moves as they come and go.
    QSizePolicy keptBusy = _taxBusy->sizePolicy();
    keptBusy.setRetainSizeWhenHidden(true);
    _taxBusy->setSizePolicy(keptBusy);
    _taxHelp = _caption(tax);
    QSizePolicy keptHelp = _taxHelp->sizePolicy();
    // Space is kept only for an existing record whose initial number is blank. For a new record,
    // or one that came with a number, the hidden help line takes no room.
    keptHelp.setRetainSizeWhenHidden(
        !c->isNew()
        && PosEntityFormController::initialValue(c->record(), QStringLiteral("Contribuinte")).trimmed().isEmpty());
    _taxHelp->setSizePolicy(keptHelp);
    _taxHelp->setMinimumHeight(_taxHelp->fontMetrics().height());
    tax->layout()->addWidget(_taxHelp);
    // The line edit reports leaving the field through a focus event, which eventFilter picks up to
    // notify the tax number check.
    _edits.value(QStringLiteral("Contribuinte"))->installEventFilter(this);
    identification.append(_pair(
        _lookup(QStringLiteral("Pais"), QStringLiteral("country"), List::countries, [c] { return c->lists().loadLookups(); }),
        tax));
    identification.append(_lookup(QStringLiteral("Actividade"), QStringLiteral("activity"), List::activities,
                                  [c] { return c->lists().loadLookups(); }));

    // Contact.
    QList<QWidget *> contact{_text(QStringLiteral("Nome_Contacto"), QStringLiteral("contact")),
                             _text(QStringLiteral("Telefone"), QStringLiteral("phone")),
                             _text(QStringLiteral("Telemovel"), QStringLiteral("mobile")),
                             _text(QStringLiteral("Fax"), QStringLiteral("Fax")),
                             _text(QStringLiteral("E_Mail"), QStringLiteral("E-mail"))};

    // Address.
    QWidget *stateRegistration = _text(QStringLiteral("Inscricao_Estadual"), QStringLiteral("Inscrição estadual"));
    QWidget *cityRegistration = _text(QStringLiteral("Inscricao_Municipal"), QStringLiteral("Inscrição municipal"));
    // The whole boxes are remembered, captions included, so _refresh can hide both registrations
    // completely unless the country code is BR.
    _brazilOnly = {stateRegistration, cityRegistration};
    QList<QWidget *> address{
        _pair(_text(QStringLiteral("Morada1"), QStringLiteral("address"), true),
              _text(QStringLiteral("Numero"), QStringLiteral("number"))),
        _text(QStringLiteral("Morada2"), QStringLiteral("addressComplement")),
        _text(QStringLiteral("Localidade"), QStringLiteral("locality"), true),
        _pair(_lookup(QStringLiteral("Estado"), QStringLiteral("state"), List::states, [c] { return c->lists().loadStates(); }),
              stateRegistration),
        _pair(
            _lookup(QStringLiteral("Municipio"), QStringLiteral("city"), List::cities, [c] { return c->lists().loadCities(); }),
            cityRegistration),
        _pair(_text(QStringLiteral("Codigo_Postal"), QStringLiteral("zipCode"), true),
              _text(QStringLiteral("Descricao_Postal"), QStringLiteral("zipDescription"), true)),
    };

    // Commercial.
    QVBoxLayout *notesLayout = nullptr;
    QWidget *notesBox = _captioned(QStringLiteral("notes"), &notesLayout);
    _notes = new QPlainTextEdit(c->field(QStringLiteral("Observacoes")), notesBox);
    // Room for four lines plus 12 pixels: with a line spacing of 16 the height is 4 * 16 + 12 =
    // 76.
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 4 + 12);
    // Unlike a line edit, this widget also signals changes made by code. The comparison stops a
    // text that _refreshField has just written from being sent back to the controller.
    connect(_notes, &QPlainTextEdit::textChanged, c, [this] {
        if (_notes->toPlainText() != _controller->field(QStringLiteral("Observacoes")))
            _controller->setField(QStringLiteral("Observacoes"), _notes->toPlainText());
    });
    notesLayout->addWidget(_notes);
    _captionFor(notesBox, _notes);
    QList<QWidget *> commercial{
        _lookup(QStringLiteral("Tipo_Preco"), QStringLiteral("priceType"), List::priceTypes,
                [c] { return c->lists().loadLookups(); }),
        _pair(_text(QStringLiteral("Desconto1"), QStringLiteral("discount1")),
              _text(QStringLiteral("Desconto2"), QStringLiteral("discount2"))),
        _lookup(QStringLiteral("Prazo_Pagamento"), QStringLiteral("paymentTerm"), List::paymentTerms,
                [c] { return c->lists().loadLookups(); }),
        _lookup(QStringLiteral("Codigo_Iva_Empresa"), QStringLiteral("companyVat"), List::vatCodes,
                [c] { return c->lists().loadLookups(); }),
        _text(QStringLiteral("Limite_Credito"), QStringLiteral("creditLimit")),
        notesBox,
    };

    // Two rows of two panels, each with stretch 1, so the halves keep the same width when the card
    // is resized.
    auto *first = new QHBoxLayout;
    first->addWidget(_panel({}, identification), 1);
    first->addWidget(_panel({}, contact), 1);
    auto *second = new QHBoxLayout;
    second->addWidget(_panel({}, address), 1);
    second->addWidget(_panel({}, commercial), 1);
    layout->addLayout(first);
    layout->addLayout(second);
    return panel;
}

bool PosEntityFormCard::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed. It goes on to the base class and then to the edit, which still
    // needs it for its own focus handling.
    if (event->type() == QEvent::FocusOut && watched == _edits.value(QStringLiteral("Contribuinte")))
        _controller->taxId().taxIdFocusLost();
    return QWidget::eventFilter(watched, event);
}

void PosEntityFormCard::_retranslate()
{
    const bool isNew = _controller->isNew();
    _title->setText(
        PosEntityFormController::bvText(isNew ? QStringLiteral("createEntity") : QStringLiteral("editEntity")));
    for (qsizetype i = 0; i < _tabButtons.size(); ++i)
        _tabButtons[i]->setCaption(
            PosEntityFormController::bvText(PosEntityFormTabs::tabLabelKey(PosEntityFormTabs::numbers()[i])));
    _backButton->setText(PosEntityFormController::bvText(QStringLiteral("back")));
    _tableModel->textsChanged();
    _saveButton->setText(
        PosEntityFormController::bvText(isNew ? QStringLiteral("createCustomer") : QStringLiteral("editCustomer")));
    const PosText texts = PosText::current();
    // The search covers all levels below the card, so captions, headings and check boxes need no
    // list of their own; carrying a text key is enough to be translated here.
    for (QWidget *widget : findChildren<QWidget *>()) {
        const QVariant key = widget->property(_labelKeyProperty);
        if (!key.isValid())
            continue;
        const QString name = key.toString();
        // Literal labels ("Fax", "Inscrição estadual") go through the translation.
        QString text = name == u"taxId" ? texts.ui(name) : PosEntityFormController::bvText(name);
        // When the lookup hands the name back unchanged, the name is taken as a literal label and
        // translated as text, as happens for a label such as "Fax" that has no card text.
        if (text == name)
            text = FervText::tr(name);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            label->setText(text);
            // The accessible name is plain text stored on the field, so it has to be renewed with
            // each change of language.
            if (label->buddy())
                label->buddy()->setAccessibleName(text);
        } else if (auto *box = qobject_cast<QCheckBox *>(widget))
            box->setText(text);
    }
    for (QToolButton *again : std::as_const(_refreshButtons))
        again->setToolTip(FervText::tr(QStringLiteral("Atualizar")));
    // The first text of each pair is the value handed to the controller and stays the same in
    // every language; only the second is translated for display.
    QList<BvValueListEntry> colours;
    for (const auto &[value, label] : {std::pair{"Blue", "Azul"},
                                       {"Red", "Vermelho"},
                                       {"Green", "Verde"},
                                       {"Yellow", "Amarelo"},
                                       {"Black", "Preto"}})
        colours.append({QString::fromLatin1(value), FervText::tr(QString::fromUtf8(label))});
    _colour->setEntries(colours);
    if (_fixedType)
        _fixedType->setText(PosEntityFormController::bvText(QStringLiteral("customer")));
    // The lists have new entries and labels now, so the refresh puts the controller's current
    // values back on top of them.
    _refresh();
}

void PosEntityFormCard::_refreshField(const QString &key)
{
    // Text is written only when it differs. An unconditional setText would move the cursor to the
    // end and drop the undo history at every key typed in the middle of a word.
    const QString text = _controller->field(key);
    if (QLineEdit *edit = _edits.value(key); edit && edit->text() != text)
        edit->setText(text);
    if (key == u"Observacoes" && _notes->toPlainText() != text)
        _notes->setPlainText(text);
}

void PosEntityFormCard::_refresh()
{
    // Everything below is read afresh from the controller, so the method can run at any time and
    // any number of times once the card is built.
    auto *c = _controller;
    const bool saving = c->saving();
    _title->setText(
        PosEntityFormController::bvText(c->isNew() ? QStringLiteral("createEntity") : QStringLiteral("editEntity")));
    for (qsizetype i = 0; i < _tabButtons.size(); ++i)
        _tabButtons[i]->setChecked(PosEntityFormTabs::numbers()[i] == c->tabs().tabIndex());
    _backButton->setEnabled(!saving);
    _saveButton->setEnabled(!saving);
    // While saving, a small arc stands where the save icon is.
    _saveButton->setIcon(saving ? QIcon() : ShippedIcon::icon(QStringLiteral("save")));
    BusyIndicator::showOnButton(_saveButton, saving, BusyIndicator::Spot::icon);
    _saveRefusal->setText(c->saveRefusal());

    for (auto it = _edits.cbegin(); it != _edits.cend(); ++it)
        _refreshField(it.key());
    // An empty text clears the message, so each pass settles every error line anew. Required
    // fields complain only once the controller asks for it, and spaces do not count as content:
    // with showRequired set, a name of "  " is reported as missing.
    for (auto it = _fieldErrors.cbegin(); it != _fieldErrors.cend(); ++it) {
        QString error;
        if (it.key() == u"Contribuinte")
            error = c->taxId().taxIdError().value_or(QString());
        else if (c->showRequired() && c->field(it.key()).trimmed().isEmpty())
            error = FervText::tr(QStringLiteral("Obrigatório"));
        it.value()->setText(error);
    }
    // The circle follows the running check and is independent of the error text, so both can
    // change in the same pass.
    _taxBusy->setVisible(c->taxId().taxIdChecking());
    _taxHelp->setText(c->taxId().taxIdHelp());
    _taxHelp->setVisible(!c->taxId().taxIdHelp().isEmpty());
    for (QWidget *field : std::as_const(_brazilOnly))
        field->setVisible(c->countryCode() == u"BR");

    for (auto it = _lists.cbegin(); it != _lists.cend(); ++it) {
        const QString current = c->field(it.key()).trimmed();
        // A record may write a code in another case than its list ("pt"):
        // the list's entry shows it.
        QString shown = current;
        // The entries are rebuilt on every refresh, because both the loaded list and the record's
        // current code may have changed since the last one.
        QList<BvValueListEntry> entries;
        for (const LookupEntry &value :
             PosEntityFormLists::withCurrent(c->lists().list(_listOf.value(it.key())), current)) {
            entries.append({value.code, value.description});
            // With "pt" in the record and "PT" in the list, shown becomes "PT" and that entry is
            // selected. The loop does not stop at a match, so the last of several matching entries
            // wins; with no match the record's own code is kept.
            if (value.code.compare(current, Qt::CaseInsensitive) == 0)
                shown = value.code;
        }
        // The entries go in before the value that is to be picked from them. An empty code reaches
        // the list as null, through _valueOf.
        it.value()->setEntries(entries);
        it.value()->setInitialValue(_valueOf(shown));
        it.value()->setEnabled(!saving);
    }
    // A second load cannot be started from these buttons while one is still running.
    for (QToolButton *again : std::as_const(_refreshButtons))
        again->setEnabled(!saving && !c->lists().lookupsLoading());
    _active->setChecked(c->active());
    // The active flag can be changed only on an existing record, whereas the private flag is open
    // on a new one too.
    _active->setEnabled(!saving && !c->isNew());
    _private->setChecked(c->isPrivate());
    _private->setEnabled(!saving);
    if (_type) {
        QList<BvValueListEntry> types;
        QList<LookupEntry> known = c->lists().list(PosEntityFormController::List::entityTypes);
        // Until the types are loaded, customer and supplier are offered. Their descriptions can
        // stay empty because both labels come from the card texts below.
        if (known.isEmpty())
            known = {{QStringLiteral("C"), QString()}, {QStringLiteral("S"), QString()}};
        for (const LookupEntry &value : known) {
            // Upper case is used only to choose the label. The entry keeps the code as listed, so
            // "c" is labelled as a customer but still passed on as "c".
            const QString code = value.code.toUpper();
            const QString label = code == u"C" ? PosEntityFormController::bvText(QStringLiteral("customer"))
                : code == u"S"                 ? PosEntityFormController::bvText(QStringLiteral("supplier"))
                                               : value.description;
            types.append({value.code, label});
        }
        _type->setEntries(types);
        _type->setInitialValue(_valueOf(c->type()));
        _type->setEnabled(!saving);
    }
    const QString colour = c->field(QStringLiteral("Cor")).trimmed();
    // A record without a colour is shown as Green. The default goes to the list alone; this line
    // does not set the controller's field.
    _colour->setInitialValue(colour.isEmpty() ? QStringLiteral("Green") : colour);
    _colour->setEnabled(!saving);
    _refreshTab();
}

void PosEntityFormCard::_refreshTab()
{
    auto *c = _controller;
    const int tab = c->tabs().tabIndex();
    // All tabs except the record share one panel, so its button, message and table must be set
    // again for whichever tab is current.
    _pages->setCurrentWidget(tab == 0 ? _recordPanel : _tabPanel);
    if (tab == 0)
        return;
    const QString newKey = PosEntityFormTabs::newButtonKey(tab);
    _newRowButton->setVisible(!newKey.isEmpty());
    _newRowButton->setText(newKey.isEmpty() ? QString() : PosEntityFormController::bvText(newKey));
    // Rows cannot be added while the customer itself has not been created.
    _newRowButton->setEnabled(!c->isNew());
    _tabBusy->setVisible(c->tabs().tabLoading());

    // No value means that no rows are held for this tab, which differs from an empty list; the
    // checks below treat both as nothing to show.
    const std::optional<RowList> rows = c->tabs().tabRows(tab);
    // An error takes precedence over any rows still held, and the table stays hidden until a later
    // refresh finds the error gone.
    if (c->tabs().tabError()) {
        _tabMessage->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
        _tabMessage->setText(FervText::tr(*c->tabs().tabError()));
        _tabMessage->show();
        _table->hide();
        return;
    }
    _tabMessage->setStyleSheet({});
    // While the first load runs there are no rows yet, but "none" would be premature: the code
    // falls through to an empty table with the busy circle above it.
    if ((!rows || rows->isEmpty()) && !c->tabs().tabLoading()) {
        _tabMessage->setText(PosEntityFormController::bvText(QStringLiteral("none")));
        _tabMessage->show();
        _table->hide();
        return;
    }
    _tabMessage->hide();
    _table->show();
    // The tab number is stored along with the rows, and the click handler reads it back from the
    // model.
    _tableModel->show(tab, PosEntityFormController::tableColumns(tab), rows.value_or(RowList()));
}

QCoro::Task<> PosEntityFormCard::openTabDialog(int tab, Row row)
{
    // The row is taken by value: the coroutine outlives the click that started it, and the model
    // may replace its rows during the waits.
    if (!PosEntityFormTabs::tabOpensDialog(tab))
        co_return;
    QPointer<PosEntityFormCard> self(this);
    // Both pointers turn null if their object is destroyed during a wait, which a plain this or
    // member access could not reveal.
    QPointer<PosEntityFormController> controller(_controller);
    // The fields are computed before the first wait, as the lookups requested next depend on them.
    const Row fields = _controller->tabs().tabDialogFields(tab, row);
    const QHash<QString, QList<LookupEntry>> lookups =
        co_await whileAlive(self, controller, _controller->tabs().tabDialogLookups(tab, fields));
    // Keyed by tab number and built only once; a tab without an entry would get an empty title.
    static const QHash<int, QString> titles{{1, "Contacto"}, {2, "Morada"}, {9, "Maps"}};
    QPointer<PosEntityTabDialog> dialog = new PosEntityTabDialog(
        titles.value(tab), fields, lookups, PosEntityFormTabs::canDelete(row),
        [controller, tab, row](Row values) -> QCoro::Task<> {
            // The lambda returns the controller's task and is no coroutine itself, so its captures
            // are read during the call and not after a suspension. An empty row selects the create
            // action, any other the change action.
            return controller->tabs().executeTab(tab, row.isEmpty() ? QStringLiteral("Criar") : QStringLiteral("Alterar"),
                                          values);
        },
        [controller, tab, row]() -> QCoro::Task<> {
            // Deleting sends the row as it was when the dialog opened, not the values edited in
            // it.
            return controller->tabs().executeTab(tab, QStringLiteral("Eliminar"), row);
        },
        this);
    const int result = co_await openDialog(dialog);
    // The dialog is a child of the card and may already have gone with it, hence the check.
    // Deleting it later lets events still pending for it finish first.
    if (dialog)
        dialog->deleteLater();
    // The guards are tested again because the dialog may have been open for a long time. A
    // cancelled dialog leaves the rows as they are, without a reload.
    if (!self || !controller || result != QDialog::Accepted)
        co_return;
    // The table is not patched by hand; after an accepted dialog the tab's rows are loaded again.
    co_await controller->tabs().reloadTab(tab);
}
