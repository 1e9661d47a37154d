/*
 * Lays out the preview page and ties its widgets to a PosInvoicePreviewController, which is
 * created as a child of the page and holds the state. Clicks become plain calls or tasks started
 * on the controller; its changed signal leads to _refresh, which reads the state back into
 * buttons, drop-down and paper. _retranslate fills in the texts and ends in the same _refresh, so
 * state-dependent captions have a single source. The e-mail flow calls back into the page to ask
 * for an address, and a finished print pops the page with true, which open() hands to its caller.
 */
#include "screens/pos/preview/pos_invoice_preview_screen.h"

#include "screens/pos/preview/pos_email_address_dialog.h"
#include "screens/pos/preview/pos_invoice_paper.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Limits the drop-down's width and, less 40 pixels, the width to which _retranslate cuts the
// language names.
constexpr int _languageBoxWidth = 230;

using BvLook::css;
namespace Colour = BvLook::Colour;

// The part shared by the pill styles, passed into them as an argument, so a change here reaches
// every pill.
QString _pillShape()
{
    return QStringLiteral("border-radius: %1px; padding: 0 16px; font-weight: 600;").arg(BvLook::Radius::chip);
}

// The border has the fill's own colour: it keeps the pill the same size as the unselected one,
// whose border shows, when _refresh swaps the two styles.
QString _actionSelected()
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; %3 }")
        .arg(css(BvLook::seed), css(Colour::onDark), _pillShape());
}

// The selected pill's counterpart: the seed colour moves from the fill to the text and border.
QString _actionUnselected()
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; %3 }"
                          "QPushButton:hover { background: %4; }")
        .arg(css(Colour::base), css(BvLook::seed), _pillShape(), css(Colour::seedTint));
}

// For the pills that act rather than choose. The disabled rule matters to the e-mail pill, which
// _refresh disables while a message is being sent.
QString _dark()
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; %3 }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { background: %5; color: %6; }")
        .arg(css(Colour::rail), css(Colour::onDark), _pillShape(), css(Colour::drawerSelected),
             css(Colour::disabledText), css(Colour::onDark));
}

// Makes a pill without a caption; _retranslate or _refresh sets it, so that it follows the
// interface language.
QPushButton *_pill(QWidget *parent, const QString &style)
{
    auto *pill = new QPushButton(parent);
    pill->setFixedHeight(32);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setStyleSheet(style);
    return pill;
}

QString _ui(const QString &key)
{
    return PosText::of().ui(key);
}

// A language without a locale is the "no second language" entry and gets the word for none; the
// others are named through the locale the catalogue resolves.
QString _languageName(PosDocumentLanguage language)
{
    const std::optional<PosLocale> locale = language.locale();
    if (!locale)
        return _ui(QStringLiteral("none"));
    return PosText::of().localeLabel(PosLocaleCatalog::resolveLocale(*locale));
}

} // namespace

// Every widget exists before the body runs, so the layouts, connections and first refresh below
// can use them in any order.
PosInvoicePreviewScreen::PosInvoicePreviewScreen(PosInvoice invoice, GlobalData session,
                                                 PosInvoicePreviewServices services, QWidget *parent)
    : QWidget(parent),
      _controller(new PosInvoicePreviewController(std::move(invoice), std::move(session), std::move(services), this)),
      _title(new QLabel(this)), _back(new QToolButton(this)), _print(new QToolButton(this)),
      _busy(new BusyIndicator(BvLook::seed, 20, this)), _languageLabel(new QLabel(this)),
      _language(new QComboBox(this)), _pill58(_pill(this, _actionSelected())),
      _pill80(_pill(this, _actionUnselected())), _pdf(_pill(this, _dark())), _email(_pill(this, _dark())),
      _paper(new PosInvoicePaper(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top bar: back, title, print.
    auto *bar = new QWidget(this);
    // The object name keeps the background and border on the bar itself; an unqualified rule would
    // also reach its children.
    bar->setObjectName(QStringLiteral("previewBar"));
    bar->setStyleSheet(QStringLiteral("#previewBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(css(Colour::base), css(Colour::paperBorder)));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 12, 6);
    _back->setIcon(ShippedIcon::icon(QStringLiteral("arrow-left")));
    _back->setIconSize(QSize(22, 22));
    _back->setAutoRaise(true);
    _title->setTextFormat(Qt::PlainText);
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _print->setIcon(ShippedIcon::icon(QStringLiteral("printer")));
    _print->setIconSize(QSize(24, 24));
    _print->setAutoRaise(true);
    // The arc stands inside the button, in place of its icon, so neither
    // the button nor the page under the bar moves while a print runs.
    _print->setFixedSize(_print->sizeHint());
    // Moves the arc from the page into the button, so the position below counts from the button's
    // corner.
    _busy->setParent(_print);
    // Centres the arc: in a button 30 wide, an arc 20 wide starts at (30 - 20) / 2 = 5. Computing
    // it once is enough because the button's size was fixed just before.
    _busy->move((_print->width() - _busy->sizeHint().width()) / 2,
                (_print->height() - _busy->sizeHint().height()) / 2);
    _busy->hide();
    barLayout->addWidget(_back);
    barLayout->addWidget(_title, 1);
    barLayout->addWidget(_print);
    layout->addWidget(bar);

    // The body: a centred column that scrolls.
    auto *scroll = new QScrollArea(this);
    // The body takes the viewport's width, which lets the column centre its contents; without this
    // it would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("previewBody"));
    body->setStyleSheet(QStringLiteral("#previewBody { background: %1; }").arg(css(Colour::alternateBase)));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    auto *languageRow = new QHBoxLayout;
    languageRow->addStretch();
    languageRow->addWidget(_languageLabel);
    _language->setMaximumWidth(_languageBoxWidth);
    // Sizes the box by a number of characters instead of its longest entry, so a long language
    // name does not widen the row.
    _language->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _language->setMinimumContentsLength(12);
    // Entries start without text and carry the language's value as item data. _retranslate, the
    // selection handler and _refresh all identify an entry by that value, not by its position.
    for (const PosDocumentLanguage &language : PosDocumentLanguage::values())
        _language->addItem(QString(), int(language.value()));
    languageRow->addWidget(_language);
    // The caption names the drop-down for assistive tools too.
    _languageLabel->setBuddy(_language);
    languageRow->addStretch();
    column->addLayout(languageRow);

    auto *toolbarBox = new QWidget(body);
    auto *toolbar = new FlowLayout(toolbarBox, 8, 8);
    toolbar->setCentred(true);
    toolbar->addWidget(_pill58);
    toolbar->addWidget(_pill80);
    toolbar->addWidget(_pdf);
    toolbar->addWidget(_email);
    // 338 + 120 = 458 pixels: the pills may spread a little beyond the paper before they have to
    // wrap.
    toolbarBox->setMaximumWidth(paperWidth + 120);
    column->addWidget(toolbarBox, 0, Qt::AlignHCenter);

    _paper->setFixedWidth(paperWidth);
    column->addWidget(_paper, 0, Qt::AlignHCenter);
    column->addStretch();
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // Popping without a value is what makes open() return false. A page that stands in no stack
    // ignores the click.
    connect(_back, &QToolButton::clicked, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->pop(this);
    });
    connect(_print, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _controller->printInvoice()); });
    connect(_pill58, &QPushButton::clicked, this,
            [this] { _controller->setLayout(PosInvoicePreviewController::Layout::mm58); });
    connect(_pill80, &QPushButton::clicked, this,
            [this] { _controller->setLayout(PosInvoicePreviewController::Layout::mm80); });
    connect(_pdf, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->openPdf()); });
    connect(_email, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->sendPdfByEmail()); });
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // _refresh can move the selection without calling back into the controller.
    connect(_language, &QComboBox::activated, this, [this](int index) {
        _controller->setSecondaryLanguage(
            PosDocumentLanguage(PosDocumentLanguage::Value(_language->itemData(index).toInt())));
    });
    connect(_controller, &PosInvoicePreviewController::changed, this, &PosInvoicePreviewScreen::_refresh);
    connect(_controller, &PosInvoicePreviewController::notice, this,
            [this](const QString &text) { Toast::show(this, text); });
    // The true given here is the result that open() is waiting for.
    connect(_controller, &PosInvoicePreviewController::printed, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->pop(this, true);
    });
    _controller->setEmailAddressAsker(
        [this](PosEmailSuggestionResult suggestions) { return _askEmailAddress(std::move(suggestions)); });

    // The explicit _refresh does not rely on when the callback runs. Whichever refresh comes first
    // lays out the paper; a later one finds _paperShown set and leaves it alone while nothing has
    // changed.
    FervText::build(this, [this] { _retranslate(); });
    _refresh();
    // Started after the connections, so whatever the controller signals while loading finds its
    // listeners.
    TaskStarter::start(this, _controller->loadDefaultLayout());
}

// Suspends until the page is popped. The back button passes no value, and an empty QVariant reads
// as false, so only the pop after a print yields true.
QCoro::Task<bool> PosInvoicePreviewScreen::open(PageStack *stack, PosInvoice invoice, GlobalData session,
                                                PosInvoicePreviewServices services)
{
    auto *page = new PosInvoicePreviewScreen(std::move(invoice), std::move(session), std::move(services));
    const QVariant result = co_await stack->push(page);
    co_return result.toBool();
}

// Sets the texts that depend on the language alone. The e-mail pill is left to the closing
// _refresh, because its caption also depends on whether a message is being sent.
void PosInvoicePreviewScreen::_retranslate()
{
    _title->setText(_ui(QStringLiteral("document")));
    _print->setToolTip(_ui(QStringLiteral("print")));
    _languageLabel->setText(_ui(QStringLiteral("secondLanguage")) + u':');
    const QFontMetrics metrics(_language->font());
    for (int i = 0; i < _language->count(); ++i) {
        const QString label = _languageName(
            PosDocumentLanguage(PosDocumentLanguage::Value(_language->itemData(i).toInt())));
        // The name is cut to 230 - 40 = 190 pixels, and the tooltip keeps it whole. Neither call
        // touches the language value stored under the item's user role.
        _language->setItemText(i, metrics.elidedText(label, Qt::ElideRight, _languageBoxWidth - 40));
        _language->setItemData(i, label, Qt::ToolTipRole);
    }
    _pill58->setText(FervText::tr(QStringLiteral("58mm")));
    _pill80->setText(FervText::tr(QStringLiteral("80mm")));
    _pdf->setText(_ui(QStringLiteral("pdf")));
    _refresh();
}

// Safe to repeat at any time: it derives everything from the controller and runs on each changed
// signal and after each change of texts.
void PosInvoicePreviewScreen::_refresh()
{
    const bool wide = _controller->layout() == PosInvoicePreviewController::Layout::mm80;
    _pill58->setStyleSheet(wide ? _actionUnselected() : _actionSelected());
    _pill80->setStyleSheet(wide ? _actionSelected() : _actionUnselected());
    _print->setEnabled(!_controller->printing());
    // The icon is taken away while printing because the arc sits on the same spot.
    _print->setIcon(_controller->printing() ? QIcon() : ShippedIcon::icon(QStringLiteral("printer")));
    _busy->setVisible(_controller->printing());
    _email->setEnabled(!_controller->sending());
    _email->setText(_ui(_controller->sending() ? QStringLiteral("sending") : QStringLiteral("sendEmail")));
    // findData gives -1 for a value that is not listed; the box then keeps its selection.
    const int index = _language->findData(int(_controller->secondaryLanguage().value()));
    if (index >= 0 && index != _language->currentIndex())
        _language->setCurrentIndex(index);
    // The paper is laid out again only when what it shows changed.
    const PosDocumentLanguage language = _controller->secondaryLanguage();
    // _paperShown forces the first layout: a fresh page at 58 mm has wide false, just as
    // _paperWide starts, so the width comparison alone would not trigger it.
    if (!_paperShown || _paperWide != wide || !(_paperLanguage == language)) {
        _paper->setInvoice(_controller->invoice(), !wide, language);
        _paperShown = true;
        _paperWide = wide;
        _paperLanguage = language;
    }
}

// Found by type among the page's descendants, which works because _askEmailAddress makes the page
// the dialog's parent. Null when there is no dialog.
PosEmailAddressDialog *PosInvoicePreviewScreen::emailDialog() const
{
    return findChild<PosEmailAddressDialog *>();
}

QCoro::Task<std::optional<QString>> PosInvoicePreviewScreen::_askEmailAddress(PosEmailSuggestionResult suggestions)
{
    // The page may be destroyed while the dialog is open, taking the dialog with it as its child.
    // Both pointers then read null, and nothing below touches either object.
    QPointer<PosInvoicePreviewScreen> self(this);
    QPointer<PosEmailAddressDialog> dialog = new PosEmailAddressDialog(std::move(suggestions), this);
    const int result = co_await openDialog(dialog);
    std::optional<QString> email;
    // Read before the dialog is scheduled for deletion; a cancelled dialog leaves the address
    // unset.
    if (self && dialog && result == QDialog::Accepted)
        email = dialog->email();
    // Deletion waits for the event loop, since this coroutine may resume from within a signal of
    // the dialog itself.
    if (dialog)
        dialog->deleteLater();
    co_return email;
}
