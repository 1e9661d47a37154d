/*
 * Builds the five pages of the salesperson terminal once, inside one scroll area, and shows the
 * one whose index equals the controller's section. Typing and taps go to the controller's form,
 * search, order and tax number parts, with coroutines started through TaskStarter. The controller
 * answers with changed(), and _refresh writes its state back into the widgets, so the state
 * decides what is shown. Texts that depend only on the language are set apart, in _retranslate, at
 * construction and on a language change. When the controller refuses access, only the title bar
 * and the refusal page are built.
 */
#include "screens/pos/vendedor/pos_vendedor_screen.h"

#include "models/entity_color.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "screens/pos/sales/pos_pedido_widgets.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"
#include "screens/pos/vendedor/vendedor_lookup_field.h"
#include "screens/pos/vendedor/vendedor_result_list.h"
#include "screens/pos/vendedor/vendedor_widgets.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/clear_layout.h"
#include "widgets/elided_combo_box.h"
#include "widgets/elided_label.h"
#include "screens/pos/shared/session_company_footer.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

using Field = PosVendedorController::Field;
using VendedorWidgets::TapFrame;
using Section = PosVendedorController::Section;

namespace {

QLabel *_text(QWidget *parent, double size = 1.0, bool bold = false, const QColor &colour = BvLook::Colour::text)
{
    return VendedorWidgets::text(parent, size, bold, colour);
}

QLabel *_symbol(const QString &icon, int size, QWidget *parent)
{
    return VendedorWidgets::symbol(icon, size, parent);
}

QIcon _icon(const QString &name)
{
    return ShippedIcon::icon(name);
}

QString _ui(const QString &key)
{
    return PosText::current().ui(key);
}

// The button comes without a caption. _retranslate or _refreshForm sets it, so that it can change
// with the language or with the customer.
QPushButton *_button(const QString &icon, bool outlined, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(_icon(icon));
    button->setMinimumHeight(BvLook::Space::buttonHeight);
    button->setStyleSheet(BvLook::buttonSheet(outlined));
    return button;
}

QProgressBar *_progress(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // A range from 0 to 0 makes Qt draw a busy bar that has no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->hide();
    return bar;
}

// A white rounded card: a title row (the title on at most `titleLines`
// lines) and the card's contents below.
QFrame *_card(const QString &icon, ElidedLabel **title, QVBoxLayout **body, QWidget *parent, int titleLines = 2)
{
    auto *card = new QFrame(parent);
    // The name ties the style sheet to this frame alone. A plain QFrame rule would also draw
    // borders on the frames and labels inside the card.
    card->setObjectName(QStringLiteral("vendedorCard"));
    card->setStyleSheet(QStringLiteral("#vendedorCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::cardBorder))
                            .arg(BvLook::Radius::card));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(BvLook::Space::paper, BvLook::Space::paper, BvLook::Space::paper,
                               BvLook::Space::paper);
    auto *row = new QHBoxLayout;
    // Cards without an icon pass an empty name and start straight with the title.
    if (!icon.isEmpty())
        row->addWidget(_symbol(icon, 20, card));
    *title = VendedorWidgets::cappedText(card, titleLines, BvLook::FontSize::barTitle, true);
    (*title)->setObjectName(QStringLiteral("vendedorCardTitle"));
    row->addWidget(*title, 1);
    // The caller receives this same outer layout as the body. The title row is already in it, so
    // whatever the caller adds lands below the title.
    layout->addLayout(row);
    *body = layout;
    return card;
}

// The rounded light-orange box of a notice.
QFrame *_noticeBox(QLabel **text, QWidget *parent)
{
    // The caller gets the label through `text` and the box as the result. _refreshOrder reaches
    // the box again through the label's parentWidget(), so the label must stay a direct child of
    // it.
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("vendedorNotice"));
    box->setStyleSheet(QStringLiteral("#vendedorNotice { background: %1; border: 1px solid %2; border-radius: %3px; }")
                           .arg(BvLook::css(BvLook::Colour::noticeFill), BvLook::css(BvLook::Colour::noticeBorder))
                           .arg(BvLook::Radius::card));
    auto *layout = new QVBoxLayout(box);
    *text = _text(box, 1.0, true);
    layout->addWidget(*text);
    return box;
}

// Setting equal text again would still move the cursor to the end. As a refresh can follow a
// keystroke, someone correcting the middle of a word would be thrown out of place.
void _setText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}


// One key serves two purposes: it looks up the translated caption and ends the object name of the
// input. Changing a key here changes both. A new Field value needs its own case, or it gets an
// empty key.
QString _fieldKey(Field field)
{
    switch (field) {
    case Field::name:
        return QStringLiteral("name");
    case Field::alias:
        return QStringLiteral("alias");
    case Field::taxId:
        return QStringLiteral("taxId");
    case Field::address:
        return QStringLiteral("address");
    case Field::doorNumber:
        return QStringLiteral("numberShort");
    case Field::locality:
        return QStringLiteral("locality");
    case Field::postalCode:
        return QStringLiteral("postalCode");
    case Field::postalDescription:
        return QStringLiteral("postalDescription");
    case Field::contact:
        return QStringLiteral("contact");
    case Field::phone:
        return QStringLiteral("phone");
    case Field::mobile:
        return QStringLiteral("mobile");
    case Field::email:
        return QStringLiteral("email");
    case Field::notes:
        return QStringLiteral("notes");
    case Field::stateRegistration:
        return QStringLiteral("stateRegistration");
    case Field::municipalRegistration:
        return QStringLiteral("municipalRegistration");
    }
    return {};
}

} // namespace

// The session is not moved into the controller, because the footer further down takes it too.
PosVendedorScreen::PosVendedorScreen(GlobalData session, std::function<void()> exit, QWidget *parent,
                                     std::optional<QUrl> vatEndpoint)
    : QWidget(parent), _controller(new PosVendedorController(session, this, std::move(vatEndpoint))),
      _exit(std::move(exit))
{
    setObjectName(QStringLiteral("posVendedorScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = _text(this, BvLook::FontSize::barTitle, true, BvLook::Colour::onDark);
    bar->setObjectName(QStringLiteral("vendedorTitle"));
    bar->setStyleSheet(QStringLiteral("#vendedorTitle { background: %1; color: %2; padding: 10px 14px; }")
                           .arg(BvLook::css(BvLook::seed), BvLook::css(BvLook::Colour::onDark)));
    // This title must be the first in the list: _retranslate sets it through first() and finds the
    // page titles at positions 1 to 3.
    _headerTitles.append(bar); // retitled with the others
    layout->addWidget(bar);
    // Returns before the signals are connected and before start(), so a refused user triggers no
    // loading from here. _pages stays empty, and _retranslate and changeEvent use that to tell
    // that the page widgets were not made.
    if (!_controller->canUse()) {
        layout->addWidget(_refusalPage(), 1);
        _retranslate();
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    // Set on the scrolled content, so the input style reaches the pages and the notice but not the
    // title bar or the footer.
    content->setStyleSheet(VendedorWidgets::inputSheet());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(BvLook::Space::paper, BvLook::Space::paper, BvLook::Space::paper,
                               BvLook::Space::paper);
    // The positions must match the values of Section, because _refresh compares the two as
    // numbers. A braced list is evaluated from left to right, so the titles of search, order and
    // history also enter _headerTitles in that order.
    _pages = {_menuPage(), _formPage(), _searchPage(), _orderPage(), _historyPage()};
    for (QWidget *page : std::as_const(_pages))
        column->addWidget(page);
    // One notice serves all the pages. It sits below them in the column, so it appears under
    // whichever page is visible.
    _notice = _noticeBox(&_noticeText, content);
    _noticeText->setObjectName(QStringLiteral("vendedorNoticeText"));
    column->addWidget(_notice);
    // Takes up the spare height, so a short page stays at the top instead of being stretched.
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(new SessionCompanyFooter(session, BvLook::Colour::footerText, QMargins(12, 7, 12, 7), this));

    // The connections come before start() at the end, so nothing signalled while starting is
    // missed.
    connect(_controller, &PosVendedorController::changed, this, &PosVendedorScreen::_refresh);
    connect(_controller, &PosVendedorController::message, this, [this](const QString &text) { Toast::show(this, text); });
    connect(_controller, &PosVendedorController::exitRequested, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (_exit)
            _exit();
    });
    // The fixed captions come first, then the state. Running both before start() gives the page
    // its texts and its right section before any reply arrives.
    _retranslate();
    _refresh();
    _controller->start();
}

PosVendedorScreen::~PosVendedorScreen() = default;

// The two texts are left blank and kept in no member. _retranslate finds the labels by their
// object names, so a renamed label would stay empty. The stretches above and below centre the
// block.
QWidget *PosVendedorScreen::_refusalPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("vendedorRefusal"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *lock = _symbol(QStringLiteral("lock"), 56, page);
    lock->setAlignment(Qt::AlignCenter);
    layout->addWidget(lock);
    auto *title = _text(page, BvLook::FontSize::lockedTitle, true);
    title->setObjectName(QStringLiteral("noSellerAccess"));
    title->setAlignment(Qt::AlignCenter);
    auto *rules = _text(page, 1.0, false, BvLook::Colour::mutedText);
    rules->setObjectName(QStringLiteral("sellerAccessRules"));
    rules->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(rules);
    layout->addStretch(1);
    return page;
}

// Hands the title label back to the caller, who decides how it is retitled: search, order and
// history append it to _headerTitles, while the form keeps its own because that text changes with
// the customer. The symbol is returned only when asked for.
QWidget *PosVendedorScreen::_header(const QString &icon, QLabel **title, QLabel **symbol)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *back = _button(QStringLiteral("arrow-left"), true, header);
    back->setObjectName(QStringLiteral("vendedorBack"));
    connect(back, &QPushButton::clicked, _controller, &PosVendedorController::goBack);
    // Collected so that _retranslate can caption the back buttons of the pages in one loop.
    _backButtons.append(back);
    row->addWidget(back);
    row->addSpacing(8);
    QLabel *shown = _symbol(icon, 24, header);
    row->addWidget(shown);
    if (symbol)
        *symbol = shown;
    *title = _text(header, BvLook::FontSize::sectionTitle, true);
    row->addWidget(*title, 1);
    return header;
}

// Makes a caption and an input, and records both: the input in _fields under its enum value, where
// _refreshForm fills it, and the caption in _fieldLabels for _retranslate. The box starts as a
// child of the screen and moves to the card once its layout belongs to one.
QLineEdit *PosVendedorScreen::_field(Field field, QVBoxLayout *layout, const QString &icon)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *label = _text(box, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    column->addWidget(label);
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("vendedorField_") + _fieldKey(field));
    if (!icon.isEmpty())
        edit->addAction(_icon(icon), QLineEdit::LeadingPosition);
    column->addWidget(edit);
    layout->addWidget(box);
    _fields[size_t(field)] = edit;
    _fieldLabels.append({field, label});
    // textEdited fires for the user's typing but not for setText, so the values written by
    // _refreshForm do not come back as edits.
    connect(edit, &QLineEdit::textEdited, _controller,
            [this, field](const QString &text) { _controller->form().setField(field, text); });
    return edit;
}

QWidget *PosVendedorScreen::_menuPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *body = nullptr;
    auto *card = _card(QStringLiteral("menu"), &_menuTitle, &body, page, 1);
    // The order must match the two key lists in _retranslate, which pair texts with entries by
    // position. A fourth entry here needs a fourth key in each list, or at() runs past the end.
    const QList<std::pair<QString, std::function<void()>>> entries{
        {QStringLiteral("plus"), [this] { _controller->form().newClient(); }},
        {QStringLiteral("search"), [this] { _controller->showSection(Section::pesquisarEntidade); }},
        {QStringLiteral("list"), [this] { _controller->showSection(Section::historico); }},
    };
    for (const auto &[icon, action] : entries) {
        auto *entry = new TapFrame(action, card);
        auto *row = new QHBoxLayout(entry);
        row->addWidget(_symbol(icon, 28, entry));
        auto *texts = new QVBoxLayout;
        auto *title = _text(entry, 1.05, true);
        auto *subtitle = VendedorWidgets::cappedText(entry, 2, BvLook::FontSize::hint, false, BvLook::Colour::mutedText);
        subtitle->setObjectName(QStringLiteral("vendedorMenuSubtitle"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        body->addWidget(entry);
        // The labels are stored still empty, and _retranslate gives them their title and subtitle.
        _menuEntries.append(std::make_pair(title, subtitle));
    }
    _exitButton = _button(QStringLiteral("logout"), true, card);
    _exitButton->setObjectName(QStringLiteral("vendedorExit"));
    connect(_exitButton, &QPushButton::clicked, _controller, &PosVendedorController::exit);
    body->addWidget(_exitButton);
    layout->addWidget(card);
    return page;
}

// Both texts of the card depend on the language alone, so _refresh has nothing to fill here beyond
// showing or hiding the page.
QWidget *PosVendedorScreen::_historyPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *title = nullptr;
    layout->addWidget(_header(QStringLiteral("list"), &title));
    _headerTitles.append(title);
    QVBoxLayout *body = nullptr;
    auto *card = _card(QStringLiteral("list"), &_historyTitle, &body, page);
    body->addWidget(_noticeBox(&_historyNote, card));
    layout->addWidget(card);
    return page;
}

// The parts that change are created here and driven by _refreshSearch: the busy bar, the result
// list and the line for an empty result. The way from a typed name to a customer runs through the
// controller's search, and a chosen row continues with selectClient.
QWidget *PosVendedorScreen::_searchPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *title = nullptr;
    QLabel *symbol = nullptr;
    layout->addWidget(_header(QStringLiteral("person-search"), &title, &symbol));
    symbol->setObjectName(QStringLiteral("vendedorSearchSymbol"));
    _headerTitles.append(title);
    QVBoxLayout *body = nullptr;
    auto *card = _card({}, &_searchCard, &body, page);
    _searchLabel = _text(card, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    body->addWidget(_searchLabel);
    _search = new QLineEdit(card);
    _search->setObjectName(QStringLiteral("vendedorSearch"));
    _search->addAction(_icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textEdited, _controller, [this](const QString &text) { _controller->search().setSearchText(text); });
    // Enter hands over the text as it stands in the field, apart from the typing handler above it.
    connect(_search, &QLineEdit::returnPressed, this, [this] { _controller->search().submitSearch(_search->text()); });
    body->addWidget(_search);
    _searchBusy = _progress(card);
    body->addWidget(_searchBusy);
    _results = new VendedorResultList(card);
    connect(_results, &VendedorResultList::chosen, this,
            [this](const VendedorEntity &entity) { TaskStarter::start(_controller, _controller->search().selectClient(entity)); });
    body->addWidget(_results);
    _nothingFound = _text(card, 1.0, false, BvLook::Colour::mutedText);
    _nothingFound->setObjectName(QStringLiteral("vendedorNothingFound"));
    _nothingFound->hide();
    body->addWidget(_nothingFound);
    // The same action as the first menu entry, offered here for when the search does not turn up
    // the customer.
    _searchCreate = _button(QStringLiteral("person-add"), true, card);
    _searchCreate->setObjectName(QStringLiteral("vendedorSearchCreate"));
    connect(_searchCreate, &QPushButton::clicked, _controller, [this] { _controller->form().newClient(); });
    body->addWidget(_searchCreate);
    layout->addWidget(card);
    return page;
}

// One page serves both a new and a chosen customer. _refreshForm switches the title, the symbol,
// the save caption and the order button according to customerChosen().
QWidget *PosVendedorScreen::_formPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_header(QStringLiteral("person-add"), &_formTitle, &_formSymbol));
    _formSymbol->setObjectName(QStringLiteral("vendedorFormSymbol"));
    QVBoxLayout *body = nullptr;
    auto *card = _card({}, &_formCard, &body, page);
    _lookupsBusy = _progress(card);
    body->addWidget(_lookupsBusy);

    _country = new VendedorLookupField(QStringLiteral("home"), card);
    _country->setObjectName(QStringLiteral("vendedorCountry"));
    connect(_country, &VendedorLookupField::chosen, _controller, [this](const QString &text) { _controller->form().chooseCountry(text); });
    // The country list is read again on its own, while the same control on the activity field
    // reloads through loadLookups().
    connect(_country, &VendedorLookupField::refreshRequested, this,
            [this] { TaskStarter::start(_controller, _controller->form().refreshCountries()); });
    body->addWidget(_country);

    QLineEdit *tax = _field(Field::taxId, body, QStringLiteral("hash"));
    // Only a hint to on-screen keyboards. It does not change letters typed in lower case.
    tax->setInputMethodHints(Qt::ImhPreferUppercase);
    // The tax number part has to know both when the field gains focus and when it loses it.
    // eventFilter passes both on.
    tax->installEventFilter(this);
    // The note under the number (a found customer's name) stops at three
    // lines. Its first line is kept while nothing shows, so the fields below
    // stay put as the number is typed and checked.
    auto *taxLine = new QWidget(card);
    taxLine->setObjectName(QStringLiteral("vendedorVatLine"));
    auto *taxTexts = new QVBoxLayout(taxLine);
    taxTexts->setContentsMargins(0, 0, 0, 0);
    taxTexts->setSpacing(0);
    _vatNote = VendedorWidgets::cappedText(taxLine, 3, BvLook::FontSize::hint, false, BvLook::Colour::mutedText);
    _vatNote->setObjectName(QStringLiteral("vendedorVatNote"));
    _vatError = _text(taxLine, BvLook::FontSize::hint, true, BvLook::Colour::fieldError);
    _vatError->setObjectName(QStringLiteral("vendedorVatError"));
    // The note and the error share this place, and _refreshForm never shows the two together.
    taxTexts->addWidget(_vatNote);
    taxTexts->addWidget(_vatError);
    taxLine->setMinimumHeight(QFontMetrics(_vatError->font()).lineSpacing());
    body->addWidget(taxLine);
    // The retry sits at the end of the field itself, as its trailing control.
    _vatRetry = tax->addAction(_icon(QStringLiteral("refresh")), QLineEdit::TrailingPosition);
    _vatRetry->setObjectName(QStringLiteral("vendedorVatRetry"));
    connect(_vatRetry, &QAction::triggered, this,
            [this] { TaskStarter::start(_controller, _controller->taxId().validateVat(true)); });
    _field(Field::name, body, QStringLiteral("person"));

    _activity = new VendedorLookupField(QStringLiteral("categories"), card);
    _activity->setObjectName(QStringLiteral("vendedorActivity"));
    connect(_activity, &VendedorLookupField::chosen, _controller, [this](const QString &text) { _controller->form().chooseActivity(text); });
    connect(_activity, &VendedorLookupField::refreshRequested, this,
            [this] { TaskStarter::start(_controller, _controller->form().loadLookups()); });
    body->addWidget(_activity);
    _colorLabel = _text(card, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    body->addWidget(_colorLabel);
    _color = new QComboBox(card);
    _color->setObjectName(QStringLiteral("vendedorColor"));
    VendedorWidgets::readableList(_color);
    // The items are added without text, in the order of EntityColors::values(), and _retranslate
    // names them by the same index. The code stored as item data is what chooseColor receives and
    // what _refreshForm searches for.
    for (EntityColor colour : EntityColors::values())
        _color->addItem(_icon(QStringLiteral("palette")), QString(), EntityColors::code(colour));
    // activated reports only a choice by the user. The index set by _refreshForm does not trigger
    // it.
    connect(_color, &QComboBox::activated, this,
            [this](int index) { _controller->form().chooseColor(_color->itemData(index).toString()); });
    body->addWidget(_color);
    _field(Field::alias, body, {});

    auto *addressRow = new QHBoxLayout;
    auto *addressColumn = new QVBoxLayout;
    auto *numberColumn = new QVBoxLayout;
    _field(Field::address, addressColumn, QStringLiteral("home"));
    // The house number keeps to 90 pixels, and the stretch on the address column gives the rest of
    // the row to the street.
    _field(Field::doorNumber, numberColumn, {})->setMaximumWidth(90);
    addressRow->addLayout(addressColumn, 1);
    addressRow->addLayout(numberColumn);
    body->addLayout(addressRow);
    _field(Field::locality, body, {});

    _state = new VendedorLookupField(QStringLiteral("home"), card);
    _state->setObjectName(QStringLiteral("vendedorState"));
    connect(_state, &VendedorLookupField::chosen, _controller, [this](const QString &text) { _controller->form().chooseState(text); });
    connect(_state, &VendedorLookupField::refreshRequested, this,
            [this] { TaskStarter::start(_controller, _controller->form().loadStates()); });
    body->addWidget(_state);
    _city = new VendedorLookupField(QStringLiteral("home"), card);
    _city->setObjectName(QStringLiteral("vendedorCity"));
    connect(_city, &VendedorLookupField::chosen, _controller, [this](const QString &text) { _controller->form().chooseCity(text); });
    connect(_city, &VendedorLookupField::refreshRequested, this,
            [this] { TaskStarter::start(_controller, _controller->form().loadCities()); });
    body->addWidget(_city);

    // The two registration fields share one container, so that a single setVisible shows or hides
    // them together with their captions.
    _registrations = new QWidget(card);
    auto *registrations = new QVBoxLayout(_registrations);
    registrations->setContentsMargins(0, 0, 0, 0);
    _field(Field::stateRegistration, registrations, {});
    _field(Field::municipalRegistration, registrations, {});
    body->addWidget(_registrations);

    _field(Field::postalCode, body, {});
    _field(Field::postalDescription, body, {});
    _field(Field::contact, body, QStringLiteral("person"));
    auto *phones = new QHBoxLayout;
    auto *phoneColumn = new QVBoxLayout;
    auto *mobileColumn = new QVBoxLayout;
    _field(Field::phone, phoneColumn, {});
    _field(Field::mobile, mobileColumn, {});
    phones->addLayout(phoneColumn, 1);
    phones->addLayout(mobileColumn, 1);
    body->addLayout(phones);
    _field(Field::email, body, QStringLiteral("mail"));
    // _field makes single-line inputs only, so the notes are put together by hand. The caption
    // still joins _fieldLabels to be translated, but the input does not enter _fields, and
    // _refreshForm treats it separately.
    auto *notesLabel = _text(card, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    _fieldLabels.append({Field::notes, notesLabel});
    body->addWidget(notesLabel);
    _notes = new QPlainTextEdit(card);
    _notes->setObjectName(QStringLiteral("vendedorField_notes"));
    // Room for two lines of text, plus 16 pixels for the frame and margins.
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 2 + 16);
    // A QPlainTextEdit has no textEdited signal, and textChanged also fires when the program sets
    // the text. That is why _refreshForm blocks signals while it fills this field.
    connect(_notes, &QPlainTextEdit::textChanged, this,
            [this] { _controller->form().setField(Field::notes, _notes->toPlainText()); });
    body->addWidget(_notes);

    auto *buttons = new QHBoxLayout;
    _cancel = _button(QStringLiteral("close"), true, card);
    _cancel->setObjectName(QStringLiteral("vendedorCancel"));
    connect(_cancel, &QPushButton::clicked, _controller, [this] { _controller->form().cancelForm(); });
    _save = _button(QStringLiteral("save"), false, card);
    _save->setObjectName(QStringLiteral("vendedorSave"));
    connect(_save, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->form().saveClient()); });
    buttons->addWidget(_cancel);
    buttons->addWidget(_save, 1);
    body->addLayout(buttons);

    // The caption and the list share a container, so both disappear when the customer has no
    // addresses to offer.
    _addressRow = new QWidget(card);
    auto *addressBox = new QVBoxLayout(_addressRow);
    addressBox->setContentsMargins(0, 0, 0, 0);
    _addressLabel = _text(_addressRow, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    _address = new ElidedComboBox(_addressRow);
    _address->setObjectName(QStringLiteral("vendedorAddress"));
    VendedorWidgets::readableList(_address);
    // The index is looked up in _shownAddresses, the copy the list was filled from, so row and
    // code belong together. The range check covers an index that has no address.
    connect(_address, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < _shownAddresses.size())
            _controller->form().chooseAddress(_shownAddresses.at(index).code);
    });
    addressBox->addWidget(_addressLabel);
    addressBox->addWidget(_address);
    body->addWidget(_addressRow);

    _createOrder = _button(QStringLiteral("receipt"), false, card);
    _createOrder->setObjectName(QStringLiteral("vendedorCreateOrder"));
    // The button is shown only with a chosen customer, and startRequest checks that again before
    // it changes the section.
    connect(_createOrder, &QPushButton::clicked, _controller, [this] { _controller->order().startRequest(); });
    body->addWidget(_createOrder);
    layout->addWidget(card);
    return page;
}

// Holds two alternatives: the notice that asks for a customer, and the order itself in _orderBody.
// _refreshOrder shows exactly one of them. The article and line layouts start empty and are filled
// there too.
QWidget *PosVendedorScreen::_orderPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *title = nullptr;
    layout->addWidget(_header(QStringLiteral("receipt"), &title));
    _headerTitles.append(title);
    QVBoxLayout *body = nullptr;
    auto *card = _card({}, &_orderCard, &body, page);
    QLabel *noCustomer = nullptr;
    auto *noCustomerBox = _noticeBox(&noCustomer, card);
    _noCustomer = noCustomer;
    body->addWidget(noCustomerBox);

    _orderBody = new QWidget(card);
    auto *order = new QVBoxLayout(_orderBody);
    order->setContentsMargins(0, 0, 0, 0);
    _articleSearch = new QLineEdit(_orderBody);
    _articleSearch->setObjectName(QStringLiteral("vendedorArticleSearch"));
    _articleSearch->addAction(_icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    connect(_articleSearch, &QLineEdit::textEdited, _controller, [this](const QString &text) { _controller->order().setArticleSearch(text); });
    // Enter takes the text already stored by the typing handler above, so the two connections work
    // on the same value.
    connect(_articleSearch, &QLineEdit::returnPressed, _controller, [this] { _controller->order().submitArticleSearch(); });
    order->addWidget(_articleSearch);
    _articlesBusy = _progress(_orderBody);
    order->addWidget(_articlesBusy);
    _articles = new QVBoxLayout;
    order->addLayout(_articles);

    auto *numbers = new QHBoxLayout;
    // Each row ties a member to be filled to a text key and to the setter for its value. The key
    // also ends the input's object name, so a new number field needs only one more row here, a
    // member and a setter.
    const QList<std::tuple<QLineEdit **, QString, void (PosVendedorOrder::*)(const QString &)>> fields{
        {&_quantity, QStringLiteral("quantityShort"), &PosVendedorOrder::setQuantity},
        {&_price, QStringLiteral("price"), &PosVendedorOrder::setPrice},
        {&_discount, QStringLiteral("discountShort"), &PosVendedorOrder::setDiscount},
    };
    for (const auto &[target, key, setter] : fields) {
        auto *column = new QVBoxLayout;
        auto *label = _text(_orderBody, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
        auto *edit = new QLineEdit(_orderBody);
        edit->setObjectName(QStringLiteral("vendedor_") + key);
        // The setter is copied into the lambda, since the list it comes from is local and gone
        // when the user types.
        connect(edit, &QLineEdit::textEdited, _controller,
                [this, set = setter](const QString &text) { (_controller->order().*set)(text); });
        column->addWidget(label);
        column->addWidget(edit);
        numbers->addLayout(column, 1);
        *target = edit;
        _orderFieldKeys.append({edit, key});
        // The property lets _retranslate find the caption among the labels of the order without a
        // member for it. The unit's caption below carries no such key and keeps its fixed text.
        label->setProperty("vendedorKey", key);
    }
    order->addLayout(numbers);

    auto *closeRow = new QHBoxLayout;
    auto *unitColumn = new QVBoxLayout;
    auto *unitLabel = _text(_orderBody, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    unitLabel->setText(QStringLiteral("Un."));
    _unit = new QLineEdit(_orderBody);
    _unit->setObjectName(QStringLiteral("vendedorUnit"));
    _unit->setMaximumWidth(80);
    connect(_unit, &QLineEdit::textEdited, _controller, [this](const QString &text) { _controller->order().setUnit(text); });
    unitColumn->addWidget(unitLabel);
    unitColumn->addWidget(_unit);
    closeRow->addLayout(unitColumn);
    _close = _button(QStringLiteral("check"), false, _orderBody);
    _close->setObjectName(QStringLiteral("vendedorCloseOrder"));
    connect(_close, &QPushButton::clicked, this,
            [this] { TaskStarter::start(_controller, _controller->order().closeRequest()); });
    // Aligned to the bottom, the button stands level with the unit input rather than with the
    // caption above it.
    closeRow->addWidget(_close, 1, Qt::AlignBottom);
    order->addLayout(closeRow);

    _linesHeading = _text(_orderBody, 1.05, true);
    order->addWidget(_linesHeading);
    _lines = new QVBoxLayout;
    order->addLayout(_lines);
    QLabel *summary = nullptr;
    auto *summaryBox = _noticeBox(&summary, _orderBody);
    _summary = summary;
    _summary->setObjectName(QStringLiteral("vendedorSummary"));
    order->addWidget(summaryBox);
    body->addWidget(_orderBody);
    layout->addWidget(card);
    return page;
}

// Sets the texts that depend on the language alone. Those that also depend on the state, such as
// the form's title or the save caption, come from the refresh methods, so a language change must
// run both.
void PosVendedorScreen::_retranslate()
{
    const PosText text = PosText::current();
    if (!_headerTitles.isEmpty())
        _headerTitles.first()->setText(text.ui(QStringLiteral("seller")));
    // Found only when the refusal page was built. Its two labels are made together, so the second
    // lookup relies on the first.
    if (auto *title = findChild<QLabel *>(QStringLiteral("noSellerAccess"))) {
        title->setText(text.ui(QStringLiteral("noSellerAccess")));
        findChild<QLabel *>(QStringLiteral("sellerAccessRules"))->setText(text.ui(QStringLiteral("sellerAccessRules")));
    }
    // Without pages the members used below were never set, so a refused screen must stop here.
    if (_pages.isEmpty())
        return;
    // Parallel to the entries in _menuPage: position 0 is the new customer, 1 the search and 2 the
    // history.
    const QStringList entryKeys{"createEntity", "searchEntity", "history"};
    const QStringList subtitleKeys{"createEntitySubtitle", "searchEntitySubtitle", "sellerHistorySubtitle"};
    for (qsizetype i = 0; i < _menuEntries.size(); ++i) {
        _menuEntries[i].first->setText(text.ui(entryKeys.at(i)));
        _menuEntries[i].second->setText(text.ui(subtitleKeys.at(i)));
    }
    _exitButton->setText(text.ui(QStringLiteral("exit")));
    for (QPushButton *back : std::as_const(_backButtons))
        back->setText(text.ui(QStringLiteral("back")));
    // The headers of the search, the order and the history, in the order the
    // pages are made; the form's changes with the customer.
    _headerTitles.at(1)->setText(text.ui(QStringLiteral("searchEntity")));
    _headerTitles.at(2)->setText(text.ui(QStringLiteral("createOrder")));
    _headerTitles.at(3)->setText(text.ui(QStringLiteral("history")));
    _historyTitle->setText(text.ui(QStringLiteral("history")));
    _historyNote->setText(text.ui(QStringLiteral("sellerHistoryPending")));
    _searchCard->setText(text.ui(QStringLiteral("search")));
    _searchLabel->setText(text.ui(QStringLiteral("searchEntity")));
    _search->setPlaceholderText(text.ui(QStringLiteral("searchEntityHint")));
    _searchCreate->setText(text.ui(QStringLiteral("createEntity")));
    for (const auto &[field, label] : std::as_const(_fieldLabels))
        label->setText(text.ui(_fieldKey(field)));
    _country->setLabel(text.ui(QStringLiteral("country")));
    _activity->setLabel(text.ui(QStringLiteral("activity")));
    _state->setLabel(text.ui(QStringLiteral("state")));
    _city->setLabel(text.ui(QStringLiteral("municipalityCity")));
    _colorLabel->setText(text.ui(QStringLiteral("color")));
    // The same list, in the same order, that filled the box in _formPage, so index i names the
    // item that carries colour i.
    const QList<EntityColor> &colours = EntityColors::values();
    for (qsizetype i = 0; i < colours.size(); ++i)
        _color->setItemText(int(i), text.ui(EntityColors::labelKey(colours.at(i))));
    _vatRetry->setToolTip(text.ui(QStringLiteral("retry")));
    _cancel->setText(text.ui(QStringLiteral("cancel")));
    _addressLabel->setText(text.ui(QStringLiteral("orderAddress")));
    _address->setPlaceholderText(text.ui(QStringLiteral("selectAddress")));
    _createOrder->setText(text.ui(QStringLiteral("createOrder")));
    // literal() is given the Portuguese sentence itself, while ui() is given a key.
    _noCustomer->setText(text.literal(QStringLiteral("Escolha ou crie o cliente antes de lançar a encomenda.")));
    _articleSearch->setPlaceholderText(text.ui(QStringLiteral("productSearchOrderHint")));
    // Labels without the property return an empty key and are left alone, among them the headings
    // and the entered lines, whose texts are set elsewhere.
    for (QLabel *label : _orderBody->findChildren<QLabel *>()) {
        const QString key = label->property("vendedorKey").toString();
        if (!key.isEmpty())
            label->setText(text.ui(key));
    }
    _close->setText(text.ui(QStringLiteral("closeOrder")));
    _linesHeading->setText(text.ui(QStringLiteral("enteredLines")));
}

void PosVendedorScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        _retranslate();
        if (!_pages.isEmpty()) {
            // The lists show translated texts too: build them again.
            _shownLines.clear();
            // With the remembered copies emptied, _refreshOrder sees a difference and rebuilds the
            // rows. If the state's own list is empty too, there is nothing to rebuild.
            _shownArticles.clear();
            _refresh();
        }
    }
}

// Watches the focus of the tax number input and reports it without consuming the event. The result
// of the base class is returned, so the field still handles its focus as usual.
bool PosVendedorScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _fields[size_t(Field::taxId)]) {
        if (event->type() == QEvent::FocusOut)
            _controller->taxId().vatFocusChanged(false);
        else if (event->type() == QEvent::FocusIn)
            _controller->taxId().vatFocusChanged(true);
    }
    return QWidget::eventFilter(watched, event);
}

// The single answer to changed(). It writes the state again without asking what changed, so the
// steps below must be cheap to repeat and must not disturb someone who is typing.
void PosVendedorScreen::_refresh()
{
    const PosVendedorController::State &state = _controller->state();
    // The section's number is the page's index, so exactly one page is visible as long as the two
    // orders agree.
    for (qsizetype i = 0; i < _pages.size(); ++i)
        _pages.at(i)->setVisible(int(i) == int(state.section));
    // Acts only when the section changes. Setting the focus on each refresh would pull the cursor
    // back to the search field again and again.
    if (int(state.section) != _shownSection) {
        _shownSection = int(state.section);
        // One opens the search to type a name: the field is ready for it.
        if (_search && state.section == PosVendedorController::Section::pesquisarEntidade)
            _search->setFocus(Qt::OtherFocusReason);
    }
    _notice->setVisible(!state.notice.isEmpty());
    _noticeText->setText(state.notice);
    // With a chosen customer the heading reads as the menu's own text, " - " and the name.
    QString menu = _ui(QStringLiteral("menu"));
    if (state.customerChosen())
        menu += QStringLiteral(" - ") + state.customerName;
    _menuTitle->setText(menu);
    // The heading is held to one line and may cut a long name, so the whole name is offered as a
    // tooltip.
    _menuTitle->setToolTip(state.customerChosen() ? BvLook::plainToolTip(state.customerName) : QString());
    _refreshForm();
    _refreshSearch();
    _refreshOrder();
}

// Carries the customer from the state into the form. Before it writes, it compares values or
// blocks signals where a write could move the cursor or come back as an edit.
void PosVendedorScreen::_refreshForm()
{
    const PosVendedorController::State &state = _controller->state();
    const bool chosen = state.customerChosen();
    _formTitle->setText(_ui(chosen ? QStringLiteral("editEntity") : QStringLiteral("createEntity")));
    // The symbol is drawn again only when the form turns from new to chosen or back. The test for
    // a null pixmap covers a label that has none yet.
    if (chosen != _formSymbolChosen || _formSymbol->pixmap().isNull()) {
        _formSymbolChosen = chosen;
        _formSymbol->setPixmap(
            _icon(chosen ? QStringLiteral("person-settings") : QStringLiteral("person-add")).pixmap(24, 24));
    }
    // A chosen customer adds its code after the word, so code 1024 gives the entity caption
    // followed by " 1024".
    _formCard->setText(_ui(QStringLiteral("entity")) + (chosen ? u' ' + state.customerCode : QString()));
    _lookupsBusy->setVisible(state.lookupsLoading);
    _country->show(state.countries, state.country, state.lookupsLoading, !state.lookupsLoading, state.countriesFailure);
    _activity->show(state.activities, state.activity, state.lookupsLoading, !state.lookupsLoading,
                    state.activitiesFailure);
    const bool country = !state.country.trimmed().isEmpty();
    // The fourth argument is true only when no read of the states is running and a country is
    // given, as the states are read for a country.
    _state->show(state.states, state.stateCode, state.statesLoading, !state.statesLoading && country,
                 state.statesFailure);
    // A state counts as given by its code or by its text alone, so a customer whose state has no
    // code can still have cities read.
    const bool stateGiven = !state.stateCode.trimmed().isEmpty() || !state.stateText.trimmed().isEmpty();
    // Without a state there is nothing to read yet: the field says so
    // rather than offer a retry that cannot help.
    _city->show(state.cities, state.cityCode, state.citiesLoading, !state.citiesLoading && country && stateGiven,
                state.citiesFailure,
                stateGiven ? QString() : PosText::current().literal(QStringLiteral("Escolha primeiro o estado.")));
    {
        const QSignalBlocker blocker(_color);
        // findData returns -1 for a code that is not on the list, and the box then shows no colour
        // instead of a wrong one.
        _color->setCurrentIndex(_color->findData(state.color));
    }
    for (int i = 0; i < PosVendedorController::fieldCount; ++i) {
        // The slot of the notes is empty, since that input is not made by _field, so it is skipped
        // here and filled just below.
        if (_fields[size_t(i)])
            _setText(_fields[size_t(i)], state.fields[size_t(i)]);
    }
    // Both guards matter: the comparison keeps the cursor in place while the user types, and the
    // blocker keeps a new text from calling setField again.
    if (_notes->toPlainText() != state.field(Field::notes)) {
        const QSignalBlocker blocker(_notes);
        _notes->setPlainText(state.field(Field::notes));
    }
    // State and municipal registrations belong to Brazilian customers, so the pair follows the
    // form's country and goes away when another one is chosen.
    _registrations->setVisible(VendedorReplies::isBrazil(state.country));
    const QString error = _controller->taxId().vatError();
    const QString note = _controller->taxId().vatNote();
    _vatError->setText(error);
    _vatError->setVisible(!error.isEmpty());
    _vatNote->setText(note);
    // An error takes precedence: with both texts present, only the error is visible.
    _vatNote->setVisible(error.isEmpty() && !note.isEmpty());
    _vatRetry->setVisible(_controller->taxId().vatRetryOffered());
    // While a check runs the retry can stay visible but does not react, so a second check is not
    // started from it.
    _vatRetry->setEnabled(!state.checking);
    _cancel->setEnabled(!state.busy);
    _save->setText(_ui(chosen ? QStringLiteral("editCustomer") : QStringLiteral("createCustomer")));
    _save->setEnabled(_controller->form().saveEnabled());
    _addressRow->setVisible(!state.addresses.isEmpty());
    {
        // Clearing and filling the list changes its current index, and the blocker keeps those
        // passing changes from being signalled.
        const QSignalBlocker blocker(_address);
        // Filled again only when the addresses differ, so an open list is not torn down by an
        // unrelated refresh.
        if (_shownAddresses != state.addresses) {
            _shownAddresses = state.addresses;
            _address->clear();
            for (const VendedorAddress &address : state.addresses)
                _address->addItem(address.description, address.code);
        }
        // Set after any refill, because adding items can select one by itself. Without a chosen
        // address the index is -1 and the box shows its placeholder.
        _address->setCurrentIndex(state.addressCode ? _address->findData(*state.addressCode) : -1);
    }
    _createOrder->setVisible(chosen);
    _createOrder->setEnabled(!state.busy);
}

void PosVendedorScreen::_refreshSearch()
{
    const PosVendedorController::State &state = _controller->state();
    _setText(_search, state.searchText);
    _searchBusy->setVisible(state.searchBusy);
    _searchCreate->setEnabled(!state.busy);
    _results->setResults(state.results);
    // The message waits until no search is running and the list is empty, so it does not flash up
    // beside results or during a new search.
    const bool nothing = state.nothingFound && state.results.isEmpty() && !state.searchBusy;
    _nothingFound->setVisible(nothing);
    // nothingFound holds the text that was searched, so after a vain search for "Silva" the line
    // names Silva even if the field has changed since. It is dereferenced only when `nothing` has
    // proved that it is set.
    _nothingFound->setText(nothing ? PosText::current().literal(QStringLiteral("Nenhum cliente encontrado para «{p0}»."),
                                                                {{QStringLiteral("p0"), *state.nothingFound}})
                                   : QString());
}

// The inputs are compared and written on each refresh, while the article and line rows are rebuilt
// only when their list has changed.
void PosVendedorScreen::_refreshOrder()
{
    const PosVendedorController::State &state = _controller->state();
    const bool chosen = state.customerChosen();
    const QString name = _controller->state().field(Field::name).trimmed();
    // The card is titled with the name from the form. If that is blank, the general word for a
    // customer stands in.
    _orderCard->setText(chosen && !name.isEmpty() ? name : _ui(QStringLiteral("customer")));
    // The whole notice box is hidden, not just its label, which would leave an empty frame behind.
    _noCustomer->parentWidget()->setVisible(!chosen);
    _orderBody->setVisible(chosen);
    _setText(_articleSearch, state.articleSearch);
    _articlesBusy->setVisible(state.articlesBusy);
    _setText(_quantity, state.quantity);
    _setText(_price, state.price);
    _setText(_discount, state.discount);
    _setText(_unit, state.unit);
    _close->setEnabled(_controller->order().closeEnabled());
    // The copy tells whether the rows are still right. Without it, any changed() would destroy and
    // recreate the tiles, even one under the user's finger.
    if (_shownArticles != state.articles) {
        _shownArticles = state.articles;
        clearLayout(_articles);
        for (const ProdutoPos &product : state.articles) {
            // The tile's action keeps its own copy of the product, as the state's list may be
            // replaced while the tile is still there.
            _articles->addWidget(new ProdutoListTile(
                product,
                [this, product] {
                    // A tap during a send or a close is ignored here, and prepareAndSendProduct
                    // checks again when it runs.
                    if (!_controller->state().busy)
                        TaskStarter::start(_controller, _controller->order().prepareAndSendProduct(product));
                },
                _orderBody));
        }
    }
    _linesHeading->setVisible(!state.lines.isEmpty());
    // Works like the articles above: the list is compared with the copy last shown, then the rows
    // are made afresh.
    if (_shownLines != state.lines) {
        _shownLines = state.lines;
        clearLayout(_lines);
        for (const VendedorLine &entry : state.lines) {
            auto *box = new QFrame(_orderBody);
            box->setObjectName(QStringLiteral("vendedorLine"));
            box->setStyleSheet(QStringLiteral("#vendedorLine { border: 1px solid %1; border-radius: %2px; }")
                                   .arg(BvLook::css(BvLook::Colour::cardBorder))
                                   .arg(BvLook::Radius::button));
            auto *row = new QHBoxLayout(box);
            auto *texts = new QVBoxLayout;
            auto *description = _text(box, 1.0, true);
            description->setText(entry.description);
            auto *reference = _text(box, BvLook::FontSize::small, false, BvLook::Colour::mutedText);
            reference->setText(entry.reference);
            texts->addWidget(description);
            texts->addWidget(reference);
            // Only a line whose send got no readable answer has this mark. It tells the user which
            // article will ask for a second tap.
            if (!entry.confirmed) {
                auto *mark = _text(box, BvLook::FontSize::small, true, BvLook::Colour::lineUnconfirmed);
                mark->setText(PosText::current().literal(QStringLiteral("Por confirmar")));
                texts->addWidget(mark);
            }
            row->addLayout(texts, 1);
            auto *figures = _text(box, 1.0, true, BvLook::Colour::lineFigures);
            // The figures stay on one line, and the description beside them takes the remaining
            // width and wraps.
            figures->setWordWrap(false);
            // Quantity 2, unit UN and price 12,50 read as "2 UN · 12,50".
            figures->setText(entry.quantity + u' ' + entry.unit + QStringLiteral(" · ") + entry.price);
            row->addWidget(figures);
            _lines->addWidget(box);
        }
    }
    // The summary of a close stays until startRequest or another change clears it, so it can still
    // be read after the lines are gone.
    _summary->parentWidget()->setVisible(state.closeSummary.has_value());
    _summary->setText(state.closeSummary.value_or(QString()));
}
