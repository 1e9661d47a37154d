/*
 * Draws the stock terminal and passes what the user does to the controller, which holds the state.
 * Edits, taps and scans call the controller, and its changed() signal runs _refresh(), which
 * writes the state back into the widgets. Rows for dictated items and articles are rebuilt when
 * they differ from the copy last shown. _retranslate() sets the fixed texts and empties those
 * copies, so the rows are made again in the new language. A session without stock access gets the
 * bar and a refusal page, and the fields are not built.
 */
#include "screens/pos/stock/pos_stock_screen.h"

#include "screens/pos/stock/growing_text_edit.h"
#include "screens/pos/stock/pos_stock_scan_dialog.h"
#include "screens/pos/stock/pos_supplier_search_screen.h"
#include "screens/pos/stock/stock_barcode_scanner_page.h"
#include "screens/pos/vendedor/vendedor_widgets.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/clear_layout.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"
#include "screens/pos/shared/session_company_footer.h"
#include "widgets/shipped_icon.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString _ui(const char *key)
{
    return PosText::current().ui(QString::fromLatin1(key));
}

QLabel *_text(QWidget *parent, double size = 1.0, bool bold = false, const QColor &colour = BvLook::Colour::text)
{
    return VendedorWidgets::text(parent, size, bold, colour);
}

QIcon _icon(const QString &name)
{
    return ShippedIcon::icon(name);
}

// The icon drawn whole in one colour, so that it reads in that colour
// whether its button is on or off.
QIcon _tinted(const QString &name, const QColor &colour)
{
    QIcon tinted;
    // The icon is stored in two sizes, so QIcon can choose the one nearer to the size it has to
    // draw.
    for (const int side : {24, 48}) {
        QPixmap pixmap = _icon(name).pixmap(side, side);
        QPainter painter(&pixmap);
        // SourceIn keeps the transparency of what is already drawn and replaces its colour, so
        // filling the whole rectangle colours the icon's shape and leaves the clear pixels clear.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        // The painter is ended before the icon takes its copies, since a pixmap should not be
        // shared while it is still being painted on.
        painter.end();
        tinted.addPixmap(pixmap, QIcon::Normal);
        // Without a pixmap for the disabled mode, Qt would derive a greyed one from the normal
        // pixmap.
        tinted.addPixmap(pixmap, QIcon::Disabled);
    }
    return tinted;
}

QToolButton *_tool(const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(_icon(icon));
    button->setMinimumSize(BvLook::Space::buttonHeight, BvLook::Space::buttonHeight);
    return button;
}

QFrame *_box(const QString &name, const QColor &fill, const QColor &border, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    // The rule is tied to the object name, so the labels inside the box do not take on its border
    // and fill. The first arg() replaces %1 to %3 together, and the radius then fills %4.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                           .arg(name, BvLook::css(fill), BvLook::css(border))
                           .arg(BvLook::Radius::card));
    return box;
}

void _setText(QLineEdit *field, const QString &text)
{
    // setText() moves the cursor to the end. When a keystroke comes back through changed() with
    // the same text, skipping the write leaves the cursor where the user is typing.
    if (field->text() != text)
        field->setText(text);
}


// A field with its caption above it.
QWidget *_captioned(QLabel **caption, QWidget *field, QWidget *parent)
{
    // The label is made here and handed back through `caption`, so that _retranslate() can set its
    // words later. Adding `field` to the column makes this box its parent, whichever parent it was
    // created with.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    *caption = _text(box, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    column->addWidget(*caption);
    column->addWidget(field);
    return box;
}

} // namespace

// The session is moved into the controller, so from here on it is read through
// _controller->session(), which also follows a change of company.
PosStockScreen::PosStockScreen(GlobalData session, std::function<void()> exit, QWidget *parent)
    : QWidget(parent), _controller(new PosStockController(std::move(session), this)), _exit(std::move(exit))
{
    setObjectName(QStringLiteral("posStockScreen"));
    _controller->setDialogParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("stockBar"));
    bar->setStyleSheet(QStringLiteral("#stockBar { background: %1; }").arg(BvLook::css(BvLook::seed)));
    auto *barRow = new QHBoxLayout(bar);
    // A text button on the bar: its words and arrow in the bar's light colour.
    _exitButton = new QPushButton(_icon(QStringLiteral("arrow-left-white")), {}, bar);
    _exitButton->setObjectName(QStringLiteral("stockExit"));
    _exitButton->setMinimumHeight(BvLook::Space::buttonHeight);
    BvLook::setButtonKind(_exitButton, BvLook::ButtonKind::textOnDark);
    _title = _text(bar, BvLook::FontSize::barTitle, true, BvLook::Colour::onDark);
    barRow->addWidget(_exitButton);
    barRow->addWidget(_title, 1);
    layout->addWidget(bar);
    connect(_exitButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without an exit handler the button does
        // nothing.
        if (_exit)
            _exit();
    });
    // Without access the constructor ends early: there are no fields, no connection to changed()
    // and no start(). _retranslate() must then stop before the widgets that were not built, which
    // it does by testing _lockTitle.
    if (!_controller->canUse()) {
        layout->addWidget(_refusalPage(), 1);
        _retranslate();
        return;
    }

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(BvLook::Space::paper, BvLook::Space::paper, BvLook::Space::paper,
                               BvLook::Space::paper);

    auto *modes = new QHBoxLayout;
    _modes = new QButtonGroup(this);
    _inventory = new QPushButton(content);
    _inventory->setObjectName(QStringLiteral("stockModeInventory"));
    _entrance = new QPushButton(content);
    _entrance->setObjectName(QStringLiteral("stockModeEntrance"));
    for (QPushButton *segment : {_inventory, _entrance}) {
        segment->setCheckable(true);
        segment->setMinimumHeight(BvLook::Space::buttonHeight);
        // The chosen mode reads at a glance: filled light, in the deep teal.
        segment->setStyleSheet(BvLook::chipSheet(6));
        modes->addWidget(segment, 1);
    }
    // The button ids are the enum's own values, 0 for inventory and 1 for entrance, so a clicked
    // id can be cast straight back to a mode. idClicked follows clicks and not setChecked(), so
    // _refresh() can mark the mode without setting it again.
    _modes->addButton(_inventory, int(PosStockMode::inventory));
    _modes->addButton(_entrance, int(PosStockMode::entrance));
    _inventory->setChecked(true);
    column->addLayout(modes);
    connect(_modes, &QButtonGroup::idClicked, _controller,
            [this](int id) { _controller->setMode(PosStockMode(id)); });

    _webCloseBox = _box(QStringLiteral("stockWebClose"), BvLook::Colour::noticeFill, BvLook::Colour::noticeBorder,
                        content);
    _webClose = _text(_webCloseBox);
    (new QVBoxLayout(_webCloseBox))->addWidget(_webClose);
    column->addWidget(_webCloseBox);
    column->addWidget(_fieldsCard());
    column->addWidget(_voiceCard());

    _noticeBox = _box(QStringLiteral("stockNotice"), BvLook::Colour::noticeFill, BvLook::Colour::noticeBorder,
                      content);
    _notice = _text(_noticeBox, 1.0, true);
    _notice->setObjectName(QStringLiteral("stockNoticeText"));
    (new QVBoxLayout(_noticeBox))->addWidget(_notice);
    // The notice keeps a place of two lines, shown or not: the articles
    // below do not move under the finger when one comes or goes.
    QSizePolicy kept = _noticeBox->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _noticeBox->setSizePolicy(kept);
    // Two lines of sample text are set just long enough to measure the box. The height they need
    // becomes its minimum, and the label is then emptied.
    _notice->setText(QStringLiteral("X\nX"));
    _noticeBox->setMinimumHeight(_noticeBox->sizeHint().height());
    _notice->clear();
    column->addWidget(_noticeBox);
    _busy = new QProgressBar(content);
    // A range from 0 to 0 makes the bar show activity without a percentage, as the length of a
    // search is not known.
    _busy->setRange(0, 0);
    _busy->setTextVisible(false);
    _busy->setFixedHeight(3);
    column->addWidget(_busy);
    _products = new QVBoxLayout;
    column->addLayout(_products);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    // The footer gets a host of its own, so _refresh() can replace it without disturbing its place
    // in the page's layout.
    _footerHost = new QWidget(this);
    (new QVBoxLayout(_footerHost))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_footerHost);

    // The connection waits until the widgets that _refresh() writes to exist, and it comes before
    // start(), so that changes made there reach the screen.
    connect(_controller, &PosStockController::changed, this, &PosStockScreen::_refresh);
    _retranslate();
    _refresh();
    _controller->start();
}

PosStockScreen::~PosStockScreen() = default;

QWidget *PosStockScreen::_refusalPage()
{
    // The two labels stay empty here. _retranslate() fills them and takes _lockTitle being set as
    // the sign that this page is shown instead of the fields.
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("stockRefusal"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *lock = VendedorWidgets::symbol(QStringLiteral("lock"), 56, page);
    lock->setAlignment(Qt::AlignCenter);
    layout->addWidget(lock);
    _lockTitle = _text(page, BvLook::FontSize::lockedTitle, true);
    _lockTitle->setObjectName(QStringLiteral("noStockAccess"));
    _lockTitle->setAlignment(Qt::AlignCenter);
    _lockRules = _text(page, 1.0, false, BvLook::Colour::mutedText);
    _lockRules->setAlignment(Qt::AlignCenter);
    layout->addWidget(_lockTitle);
    layout->addWidget(_lockRules);
    layout->addStretch(1);
    return page;
}

QWidget *PosStockScreen::_fieldsCard()
{
    auto *card = new QWidget(this);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);

    _company = new QComboBox(card);
    _company->setObjectName(QStringLiteral("stockCompany"));
    // The code travels as item data beside the label, so a choice is matched by code whatever the
    // label says. For a code that is not in the list findData() gives -1, which selects nothing
    // and lets the placeholder show.
    for (const AccessibleCompany &company : _controller->session().empresas())
        _company->addItem(PosStockController::companyLabel(company), company.empresa());
    _company->setCurrentIndex(_company->findData(_controller->session().empresa()));
    _companyRow = _captioned(&_companyLabel, _company, card);
    column->addWidget(_companyRow);
    // activated() follows a choice by the user and not setCurrentIndex(), so selecting the
    // session's company from code does not choose it a second time.
    connect(_company, &QComboBox::activated, _controller,
            [this](int index) { _controller->chooseCompany(_company->itemData(index).toString()); });

    _supplierRow = new QWidget(card);
    auto *supplierColumn = new QVBoxLayout(_supplierRow);
    supplierColumn->setContentsMargins(0, 0, 0, 0);
    auto *supplierLine = new QHBoxLayout;
    _supplier = new QLineEdit(_supplierRow);
    _supplier->setObjectName(QStringLiteral("stockSupplierNumber"));
    // The star accepts an empty text too, so the number can be deleted completely.
    _supplier->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _supplier));
    _supplier->setInputMethodHints(Qt::ImhDigitsOnly);
    _supplierSearch = _tool(QStringLiteral("search"), _supplierRow);
    _supplierSearch->setObjectName(QStringLiteral("stockSupplierSearch"));
    supplierLine->addWidget(_captioned(&_supplierLabel, _supplier, _supplierRow), 1);
    supplierLine->addWidget(_supplierSearch, 0, Qt::AlignBottom);
    supplierColumn->addLayout(supplierLine);
    _supplierName = VendedorWidgets::cappedText(_supplierRow, 3, BvLook::FontSize::hint, false, BvLook::Colour::mutedText);
    _supplierName->setObjectName(QStringLiteral("stockSupplierName"));
    supplierColumn->addWidget(_supplierName);
    column->addWidget(_supplierRow);
    // textEdited stays silent on setText(), unlike textChanged. Otherwise, writing a picked
    // supplier's number into the field would count as an edit and make the controller forget the
    // supplier's name.
    connect(_supplier, &QLineEdit::textEdited, _controller, &PosStockController::setSupplier);
    connect(_supplierSearch, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _searchSupplier()); });

    auto *searchLine = new QHBoxLayout;
    _search = new QLineEdit(card);
    _search->setObjectName(QStringLiteral("stockSearch"));
    _search->addAction(_icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _scan = _tool(QStringLiteral("barcode"), card);
    _scan->setObjectName(QStringLiteral("stockScan"));
    searchLine->addWidget(_captioned(&_searchLabel, _search, card), 1);
    searchLine->addWidget(_scan, 0, Qt::AlignBottom);
    column->addLayout(searchLine);
    connect(_search, &QLineEdit::textEdited, _controller, &PosStockController::setSearchText);
    connect(_search, &QLineEdit::returnPressed, _controller, &PosStockController::submitSearch);
    connect(_scan, &QToolButton::clicked, this, &PosStockScreen::openCameraPage);

    auto *numbers = new QHBoxLayout;
    _quantity = new QLineEdit(card);
    _quantity->setObjectName(QStringLiteral("stockQuantity"));
    _gross = new QLineEdit(card);
    _gross->setObjectName(QStringLiteral("stockGross"));
    _gross->setPlaceholderText(QStringLiteral("0"));
    for (QLineEdit *field : {_quantity, _gross})
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _unit = new QComboBox(card);
    _unit->setObjectName(QStringLiteral("stockUnit"));
    // The texts are left empty for _retranslate(), which fills places 0 and 1, so the order here
    // must match the order there. The data, Un or Br, is what the controller receives in any
    // language.
    _unit->addItem(QString(), QStringLiteral("Un"));
    _unit->addItem(QString(), QStringLiteral("Br"));
    numbers->addWidget(_captioned(&_quantityLabel, _quantity, card), 1);
    numbers->addWidget(_captioned(&_grossLabel, _gross, card), 1);
    numbers->addWidget(_captioned(&_unitLabel, _unit, card), 1);
    column->addLayout(numbers);
    connect(_quantity, &QLineEdit::textEdited, _controller, &PosStockController::setQuantity);
    connect(_gross, &QLineEdit::textEdited, _controller, &PosStockController::setGross);
    connect(_unit, &QComboBox::activated, _controller,
            [this](int index) { _controller->setUnit(_unit->itemData(index).toString()); });
    return card;
}

QWidget *PosStockScreen::_voiceCard()
{
    auto *card = _box(QStringLiteral("stockVoice"), BvLook::Colour::base, BvLook::Colour::cardBorder, this);
    auto *column = new QVBoxLayout(card);
    auto *header = new QHBoxLayout;
    header->addWidget(VendedorWidgets::symbol(QStringLiteral("microphone"), 20, card));
    _voiceTitle = _text(card, 1.0, true);
    header->addWidget(_voiceTitle, 1);
    _speak = _tool(QStringLiteral("microphone"), card);
    _speak->setObjectName(QStringLiteral("stockSpeak"));
    header->addWidget(_speak);
    column->addLayout(header);
    _voiceLabel = _text(card, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    column->addWidget(_voiceLabel);
    // One line while empty, growing to three with what is typed or heard.
    _voiceText = new GrowingTextEdit(3, card);
    _voiceText->setObjectName(QStringLiteral("stockVoiceText"));
    column->addWidget(_voiceText);
    auto *buttons = new QHBoxLayout;
    _add = new QPushButton(_icon(QStringLiteral("plus")), {}, card);
    _add->setObjectName(QStringLiteral("stockVoiceAdd"));
    _clear = new QPushButton(_icon(QStringLiteral("clear")), {}, card);
    _clear->setObjectName(QStringLiteral("stockVoiceClear"));
    _clear->setStyleSheet(BvLook::buttonSheet(true));
    buttons->addWidget(_add, 1);
    buttons->addWidget(_clear, 1);
    column->addLayout(buttons);
    _voiceItemsBox = new QWidget(card);
    auto *items = new QVBoxLayout(_voiceItemsBox);
    items->setContentsMargins(0, 0, 0, 0);
    _voiceItemsTitle = _text(_voiceItemsBox, 1.0, true);
    items->addWidget(_voiceItemsTitle);
    _voiceItems = new QVBoxLayout;
    items->addLayout(_voiceItems);
    column->addWidget(_voiceItemsBox);

    connect(_speak, &QToolButton::clicked, _controller, &PosStockController::toggleVoice);
    // QPlainTextEdit has no signal for the user's edits alone, hence the comparison: text that
    // already equals the state is not sent back as a change.
    connect(_voiceText, &QPlainTextEdit::textChanged, this, [this] {
        if (_voiceText->toPlainText() != _controller->state().voiceText)
            _controller->setVoiceText(_voiceText->toPlainText());
    });
    // clicked() carries the button's checked flag, which is false here. Connected directly, it
    // would arrive as clearInput and the typed text would stay in the field, so true is passed
    // explicitly.
    connect(_add, &QPushButton::clicked, _controller, [this] { _controller->addVoiceText(true); });
    connect(_clear, &QPushButton::clicked, _controller, &PosStockController::clearVoiceItems);
    return card;
}

StockBarcodeScannerPage *PosStockScreen::cameraPage() const
{
    return _cameraPage;
}

void PosStockScreen::openCameraPage()
{
    // While either scan page is up, another tap opens nothing. Both pointers have to be null again
    // once their page is deleted on close, or no further page could be opened.
    if (_cameraPage || _scanPage)
        return;
    _cameraPage = new StockBarcodeScannerPage(this);
    _cameraPage->setAttribute(Qt::WA_DeleteOnClose);
    BarcodeScanPageController *page = _cameraPage->controller();
    connect(page, &BarcodeScanPageController::scanned, _controller,
            [this](const StockScanResult &scan) { _controller->enqueueScan(scan.code, scan.quantity); });
    // The page can end in three ways: the user asked for the keyboard, which opens the other scan
    // page; it closed with a code, which joins the queue; or it closed with neither, and nothing
    // happens. The request for the keyboard is tested first, so it wins over a result.
    connect(_cameraPage, &QDialog::finished, this, [this, page](int) {
        if (page->keyboardAsked()) {
            openScanPage();
        } else if (page->result()) {
            _controller->enqueueScan(page->result()->code, page->result()->quantity);
        }
    });
    _cameraPage->startCamera();
    // open() returns at once instead of waiting for the page to close, which is why the outcome is
    // handled in finished() above.
    _cameraPage->open();
}

PosStockScanDialog *PosStockScreen::scanPage() const
{
    return _scanPage;
}

void PosStockScreen::openScanPage()
{
    // _cameraPage is not tested here, because the camera page's finished() handler calls this
    // method while that page still exists. Testing it as openCameraPage() does would block the
    // switch to the keyboard.
    if (_scanPage)
        return;
    _scanPage = new PosStockScanDialog(this);
    _scanPage->setAttribute(Qt::WA_DeleteOnClose);
    // Each scan reaches the queue by one of two ways. In continuous reading scanned() delivers the
    // code and result() stays empty; in single reading nothing is emitted and the code waits in
    // result() for finished(). Neither is therefore queued twice, even if the box is switched
    // while the page is open.
    connect(_scanPage, &PosStockScanDialog::scanned, _controller,
            [this](const StockScanResult &scan) { _controller->enqueueScan(scan.code, scan.quantity); });
    connect(_scanPage, &QDialog::finished, this, [this, page = _scanPage](int) {
        // Leaving by the exit button rejects the page without a result, so nothing is queued.
        if (!page || !page->result())
            return;
        _controller->enqueueScan(page->result()->code, page->result()->quantity);
    });
    _scanPage->open();
}

QCoro::Task<> PosStockScreen::_searchSupplier()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        co_return;
    // This screen may be destroyed while the search page is open. `self` becomes null in that case
    // and is tested after the wait, before _controller is used.
    QPointer<PosStockScreen> self(this);
    // The company is noted before the wait, since the session may hold another one when the page
    // returns. chooseSupplier() needs the earlier code to notice that and drop the pick.
    const QString company = _controller->session().empresa();
    const QVariant picked = co_await stack->push(new PosSupplierSearchScreen(_controller->session()));
    // A returned value that holds no supplier leaves the number and name as they were.
    if (self && picked.canConvert<PosEntitySearchResult>())
        _controller->chooseSupplier(picked.value<PosEntitySearchResult>(), company);
}

void PosStockScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void PosStockScreen::_retranslate()
{
    _title->setText(_ui("stock"));
    _exitButton->setText(_ui("exit"));
    // The refusal page has just these texts to translate. The return also skips _refresh(), which
    // works on the fields.
    if (_lockTitle) {
        _lockTitle->setText(_ui("noStockAccess"));
        _lockRules->setText(_ui("stockAccessRules"));
        return;
    }
    const PosText &text = PosText::current();
    _inventory->setText(_ui("inventory"));
    _entrance->setText(_ui("entrance"));
    _webClose->setText(text.inventoryWebCloseNotice());
    _companyLabel->setText(text.config(QStringLiteral("company")));
    _company->setPlaceholderText(_ui("selectCompany"));
    _supplierLabel->setText(_ui("supplier"));
    _supplier->setPlaceholderText(_ui("supplierNumber"));
    _supplierSearch->setToolTip(_ui("search"));
    _searchLabel->setText(_ui("product"));
    _search->setPlaceholderText(_ui("productSearchHint"));
    _scan->setToolTip(_ui("scanProduct"));
    _quantityLabel->setText(_ui("quantityShort"));
    _quantity->setPlaceholderText(_ui("quantity"));
    _grossLabel->setText(_ui("grossQuantity"));
    _unitLabel->setText(_ui("type"));
    _unit->setItemText(0, text.literal(QStringLiteral("Un")));
    _unit->setItemText(1, text.literal(QStringLiteral("Br")));
    _voiceTitle->setText(_ui("quickVoiceText"));
    _voiceLabel->setText(_ui("speakOrType"));
    _voiceText->setPlaceholderText(text.literal(QStringLiteral("Ex.: 45 do L50 | 1200 do por1234 cor 0")));
    _add->setText(_ui("add"));
    _clear->setText(_ui("clear"));
    _voiceItemsTitle->setText(_ui("readByVoice"));
    // The row texts are set when a row is created, so emptying the copies makes _refresh() see a
    // difference and build the rows again with the new words.
    _shownProducts.clear();
    _shownVoiceItems.clear();
    _refresh();
}

// This runs on every changed(), during typing too, so it must be cheap to repeat and must not send
// its own writes back as edits. Line fields are written only on a difference, the combo boxes and
// the dictated text under a signal blocker, and the lists are compared with what they last showed.
void PosStockScreen::_refresh()
{
    const PosStockController::State &state = _controller->state();
    // The mode decides which parts show: the closing note while counting, the supplier row while
    // receiving goods. Marking one mode button is enough, as a QButtonGroup is exclusive by
    // default and unmarks the other.
    const bool entrance = state.mode == PosStockMode::entrance;
    (entrance ? _entrance : _inventory)->setChecked(true);
    _webCloseBox->setVisible(!entrance);
    // With a single company, or none, there is nothing to choose and the row is hidden.
    _companyRow->setVisible(_controller->session().empresas().size() > 1);
    // Company and supplier are locked while a line is sending. The search, quantity and unit
    // fields stay open, so the next article can be prepared meanwhile.
    _company->setEnabled(!state.sending);
    {
        const QSignalBlocker blocker(_company);
        _company->setCurrentIndex(_company->findData(_controller->session().empresa()));
    }
    _supplierRow->setVisible(entrance);
    _setText(_supplier, state.supplier);
    _supplier->setEnabled(!state.sending);
    _supplierSearch->setEnabled(!state.sending);
    _supplierName->setText(state.supplierName.value_or(QString()));
    _supplierName->setVisible(state.supplierName.has_value());
    _setText(_search, state.search);
    _setText(_quantity, state.quantity);
    _setText(_gross, state.gross);
    {
        const QSignalBlocker blocker(_unit);
        // A unit that is not in the list gives -1, which max() turns into 0, so the box shows Un
        // instead of standing empty. The state keeps its own value.
        _unit->setCurrentIndex(std::max(0, _unit->findData(state.unit)));
    }
    const bool listening = _controller->listening();
    _speak->setIcon(_icon(listening ? QStringLiteral("stop") : QStringLiteral("microphone")));
    _speak->setToolTip(_ui(listening ? "stop" : "speak"));
    // setPlainText() resets the cursor and the undo history, so the text is replaced only when the
    // controller holds something else, such as dictated words. The blocker keeps this write from
    // running the textChanged handler.
    if (_voiceText->toPlainText() != state.voiceText) {
        const QSignalBlocker blocker(_voiceText);
        _voiceText->setPlainText(state.voiceText);
    }
    _add->setEnabled(!state.voiceText.trimmed().isEmpty());
    _clear->setEnabled(!state.voiceItems.isEmpty());
    _refreshVoiceItems();
    _noticeBox->setVisible(!state.notice.isEmpty());
    _notice->setText(state.notice);
    _busy->setVisible(state.searching);
    _refreshProducts();

    // The footer follows the session's company.
    if (!_footer || _footer->shownText() != SessionCompanyFooter::text(_controller->session())) {
        // On the first run there is no footer and delete does nothing. Later, a deleted footer
        // leaves the host's layout by itself, and the new one takes its place.
        delete _footer;
        _footer = new SessionCompanyFooter(_controller->session(), BvLook::Colour::footerText, QMargins(12, 7, 12, 7),
                                           _footerHost);
        _footerHost->layout()->addWidget(_footer);
    }
}

void PosStockScreen::_refreshVoiceItems()
{
    const QList<StockVoiceItem> &items = _controller->state().voiceItems;
    _voiceItemsBox->setVisible(!items.isEmpty());
    // Equal lists keep their rows, so a keystroke in another field does not replace the buttons
    // the user is about to press.
    if (items == _shownVoiceItems)
        return;
    _shownVoiceItems = items;
    clearLayout(_voiceItems);
    for (const StockVoiceItem &item : items) {
        auto *row = new QWidget(_voiceItemsBox);
        row->setObjectName(QStringLiteral("stockVoiceItem"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *quantity = _text(row, 1.0, true);
        quantity->setText(item.quantity);
        quantity->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 10px; padding: 2px 8px;")
                                    .arg(BvLook::css(BvLook::Colour::chipBorder)));
        ElidedLabel *label = VendedorWidgets::cappedText(row, 2);
        label->setObjectName(QStringLiteral("stockVoiceLabel"));
        label->setText(item.label());
        auto *use = new QPushButton(_icon(QStringLiteral("search")), _ui("use"), row);
        use->setObjectName(QStringLiteral("stockVoiceUse"));
        auto *remove = new QPushButton(_icon(QStringLiteral("close")), _ui("remove"), row);
        remove->setObjectName(QStringLiteral("stockVoiceRemove"));
        remove->setStyleSheet(BvLook::buttonSheet(true));
        line->addWidget(quantity);
        line->addWidget(label, 1);
        line->addWidget(use);
        line->addWidget(remove);
        // The item is captured by value, because the loop's reference ends long before a click.
        // Removal goes by id and not by position, so it still hits the right item after others
        // have gone.
        connect(use, &QPushButton::clicked, _controller,
                [this, item] { TaskStarter::start(_controller, _controller->useVoiceItem(item)); });
        connect(remove, &QPushButton::clicked, _controller, [this, id = item.id] { _controller->removeVoiceItem(id); });
        _voiceItems->addWidget(row);
    }
}

void PosStockScreen::_refreshProducts()
{
    const PosStockController::State &state = _controller->state();
    // During a search the earlier cards are hidden, not removed. If the search brings back the
    // same articles, the comparison below returns early and this loop is what shows the cards
    // again.
    for (int i = 0; i < _products->count(); ++i) {
        if (QWidget *card = _products->itemAt(i)->widget())
            card->setVisible(!state.searching);
    }
    // The sending flag is compared too, because the cards are built for it: the start and the end
    // of a send change their icon and whether they can be tapped, though the articles stay the
    // same.
    if (state.products == _shownProducts && state.sending == _shownSending)
        return;
    _shownProducts = state.products;
    _shownSending = state.sending;
    clearLayout(_products);
    for (const ProdutoPos &product : state.products) {
        // An article without stock enabled is still listed, in a paler tone and with a note, so
        // the user sees that it was found and why it cannot be sent.
        const bool counted = product.hasStockEnabled();
        // One handler serves both the card and its button. It holds its own copy of the article,
        // since the controller's list may be replaced before the tap.
        const auto tap = [this, product] { _controller->tapProduct(product); };
        // The title and the reference line, and at the end the send button.
        auto *card = new VendedorWidgets::TapFrame(tap, this);
        card->setObjectName(QStringLiteral("stockProduct"));
        auto *row = new QHBoxLayout(card);
        auto *texts = new QVBoxLayout;
        const QColor tone = counted ? BvLook::Colour::text : BvLook::Colour::disabledText;
        auto *title = _text(card, 1.0, true, tone);
        title->setObjectName(QStringLiteral("stockProductTitle"));
        title->setText(PosStockController::productDescription(product));
        auto *detail = _text(card, BvLook::FontSize::hint, false, counted ? BvLook::Colour::mutedText : tone);
        detail->setObjectName(QStringLiteral("stockProductDetail"));
        // For the reference L50 this reads "L50 · Stock" when the article is counted.
        detail->setText(product.Referencia
                        + (counted ? QStringLiteral(" · Stock")
                                   : PosText::current().literal(QStringLiteral(" · sem Stock=1"))));
        texts->addWidget(title);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        auto *send = _tool(state.sending ? QStringLiteral("hourglass") : QStringLiteral("upload"), card);
        send->setObjectName(QStringLiteral("stockSend"));
        send->setAutoRaise(true);
        // This replaces the plain icon set by _tool(). The tinted one has the same colour when
        // disabled, so the hourglass is not greyed while its card is locked.
        send->setIcon(_tinted(state.sending ? QStringLiteral("hourglass") : QStringLiteral("upload"),
                              counted ? BvLook::Colour::stockSend : BvLook::Colour::stockSendOff));
        row->addWidget(send);
        connect(send, &QToolButton::clicked, _controller, tap);
        // Disabling the card disables the button inside it as well. During a send this locks all
        // the cards, in step with sendProduct(), which refuses a second line until the first has
        // ended.
        card->setEnabled(counted && !state.sending);
        _products->addWidget(card);
        // The loop at the top saw only the old cards, so new ones built during a search, after a
        // change of language for example, have to be hidden here.
        card->setVisible(!state.searching);
    }
}
