/*
 * Draws the payment step on a fixed-layout canvas and passes what the user does to
 * ClassicPaymentController and its customer, document and adjustments parts. The screen keeps no
 * payment data of its own: handlers write to the controller, its changed signal leads to
 * _refresh(), and that copies the state back into the widgets. Widgets are built once by _build()
 * and get their texts from _retranslate(); only the summary column is rebuilt on each refresh.
 * open() pushes the screen on a page stack and waits until it is popped, with a request from the
 * finished signal or without one from leave().
 */
#include "screens/pos/payment/classic_payment_screen.h"

#include "pos/services/close/classic_payment_lookups.h"
#include "screens/pos/payment/classic_payment_adjustments.h"
#include "screens/pos/payment/classic_payment_customer.h"
#include "screens/pos/payment/classic_payment_document.h"
#include "screens/pos/payment/pos_partial_close_screen.h"
#include "screens/pos/shared/classic_brand_header.h"
#include "screens/pos/shared/classic_button.h"
#include "screens/pos/shared/classic_canvas.h"
#include "screens/pos/shared/classic_fit_label.h"
#include "screens/pos/shared/classic_icon_mark.h"
#include "screens/pos/tables/classic_join_tables_dialog.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

QString fieldSheet()
{
    // Shared by the edit fields and by the labels that look like fields, such as the position and
    // the amount display.
    return QStringLiteral("background: %1; color: %2; border: none; border-radius: 6px; padding: 0 4px;")
        .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::text));
}

QFrame *rule(QWidget *parent, bool vertical = false)
{
    // Lines for the canvas are made without a parent and handed to place(); those in the summary
    // get the summary widget as parent and go into its layout.
    auto *line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::classicText)));
    return line;
}

void setTextIfChanged(QLineEdit *field, const QString &text)
{
    // setText() moves the cursor to the end and drops the selection, so writing back the same text
    // on every refresh would disturb someone typing in the middle of a field.
    if (field->text() != text)
        field->setText(text);
}

} // namespace

ClassicPaymentScreen::ClassicPaymentScreen(ClassicPaymentInput input, QWidget *parent)
    : QWidget(parent), _controller(new ClassicPaymentController(std::move(input), this))
{
    // The controller decides when lines or tables must be chosen, while the dialogs need a widget
    // and a page stack. These two callbacks let it ask without knowing the screen.
    _controller->setPartialChooser([this](QString reference, QList<LinhaPos> lines) {
        return PosPartialCloseScreen::choose(PageStack::of(this), std::move(reference), std::move(lines));
    });
    _controller->adjustments().setJoinChooser(
        [this](RowList candidates) { return ClassicJoinTablesDialog::choose(this, std::move(candidates)); });
    // The signals are connected before start() at the end, so nothing emitted from there on is
    // missed.
    connect(_controller, &ClassicPaymentController::changed, this, &ClassicPaymentScreen::_refresh);
    connect(_controller, &ClassicPaymentController::notice, this,
            [this](const QString &text) { Toast::show(this, text); });
    connect(&_controller->adjustments(), &ClassicPaymentAdjustments::joinFailed, this,
            &ClassicPaymentScreen::_showJoinFailure);
    connect(_controller, &ClassicPaymentController::finished, this, [this](const ClassicPaymentRequest &request) {
        if (PageStack *stack = PageStack::of(this))
            stack->pop(this, QVariant::fromValue(request));
    });
    // The widgets must exist before _retranslate() writes to them, and its closing _refresh()
    // shows the initial state before the controller starts.
    _build();
    _retranslate();
    _controller->start();
}

ClassicPaymentScreen::~ClassicPaymentScreen() = default;

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicPaymentScreen::open(PageStack *stack,
                                                                             ClassicPaymentInput input)
{
    if (!stack)
        co_return std::nullopt;
    // The coroutine stays suspended while the screen is shown. A pop that carries a request gives
    // it to the caller; leave() pops without one, the conversion test fails and the caller gets
    // nullopt.
    const QVariant result = co_await stack->push(new ClassicPaymentScreen(std::move(input)));
    if (!result.canConvert<ClassicPaymentRequest>())
        co_return std::nullopt;
    co_return result.value<ClassicPaymentRequest>();
}

QWidget *ClassicPaymentScreen::control(const QString &key) const
{
    // An unknown key gives a null pointer. Controls of the summary are replaced on each rebuild,
    // so a pointer to one should not be kept across a refresh.
    return _keyedControls.value(key);
}

template<typename W> W *ClassicPaymentScreen::_keyed(W *widget, const QString &key)
{
    // The object name and the map key have to be the same text, because _refreshSummary() finds
    // the entry to remove through the object name.
    widget->setObjectName(key);
    _keyedControls.insert(key, widget);
    return widget;
}

ClassicButton *ClassicPaymentScreen::_button(QRect rect, int points, bool blue)
{
    // Created without a label; _retranslate() or the caller sets it.
    auto *button = new ClassicButton(QString(), blue ? QStringLiteral("pos_botoes_azul_peq.png")
                                                     : QStringLiteral("pos_botoes_cinza_peq.png"));
    button->setFontSize(points);
    // Without a focus policy a tap leaves the cursor where it is, so using a button does not by
    // itself take the focus from the tax field and start a check.
    button->setFocusPolicy(Qt::NoFocus);
    return _canvas->place(button, rect);
}

QLabel *ClassicPaymentScreen::_label(QRect rect, double points, bool bold, Qt::Alignment alignment, bool shrinks)
{
    auto *label = shrinks ? new ClassicFitLabel : new QLabel;
    // Plain text keeps names and addresses literal: a "<b>" in a customer's name is shown as typed
    // and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::classicText)));
    return _canvas->place(label, rect, points, bold);
}

QLineEdit *ClassicPaymentScreen::_field(QRect rect, const QString &key)
{
    auto *field = new QLineEdit;
    field->setStyleSheet(fieldSheet());
    field->setFrame(false);
    // An empty key leaves the field out of the map, so control() cannot find it.
    if (!key.isEmpty())
        _keyed(field, key);
    return _canvas->place(field, rect, 14);
}

void ClassicPaymentScreen::_build()
{
    _faces = new QStackedLayout(this);
    // The canvas comes first because _button(), _label() and _field() all place their widget on
    // it.
    _canvas = new ClassicCanvas;
    _canvas->setBackground(QStringLiteral(":/assets/classic/pos_base.png"));
    // Lets eventFilter() see the canvas resize, on which the summary rows have to be sized again.
    _canvas->installEventFilter(this);
    _faces->addWidget(_canvas);
    _busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(_busy);
    busyLayout->addWidget(new BusyIndicator(BvLook::Colour::onDark, 48), 0, Qt::AlignCenter);
    // The busy face paints its own background, and setting the Window colour works only together
    // with the automatic fill.
    _busy->setAutoFillBackground(true);
    QPalette busyPalette = _busy->palette();
    busyPalette.setColor(QPalette::Window, BvLook::Colour::classicPage);
    _busy->setPalette(busyPalette);
    _faces->addWidget(_busy);

    // Read from the controller, since the constructor has moved its own argument there.
    const ClassicPaymentInput &in = _controller->input();
    _canvas->place(new ClassicBrandHeader(in.brand), {10, 4, 255, 70});
    _user = _label({14, 62, 250, 15}, 12);
    _user->setText(in.user);
    _back = _button({284, 20, 175, 45}, 12);
    connect(_back, &ClassicButton::clicked, this, &ClassicPaymentScreen::leave);

    // The first button stands for the type the payment was opened with, trimmed and in capitals,
    // so " vd " gives the code "VD". The other five are fixed.
    const QList<std::pair<QString, const char *>> types = {
        {in.documentType.trimmed().toUpper(), "simplifiedInvoiceShort"},
        {QStringLiteral("DB"), "creditNoteShort"},
        {QStringLiteral("TL"), "deliveryNoteShort"},
        {QStringLiteral("GT"), "transportGuideShort"},
        {QStringLiteral("GE"), "entryGuideShort"},
        {QStringLiteral("RC"), "invoiceReceiptShort"},
    };
    for (int i = 0; i < types.size(); ++i) {
        // Buttons are 75 wide on a step of 80: the first starts at 480 and the sixth at 480 + 80 *
        // 5 = 880, ending at 955.
        ClassicButton *button = _button({480 + 80 * i, 14, 75, 25}, 12);
        // Copied into a local so that the click handler owns its code after the loop and the list
        // are gone.
        const QString code = types.at(i).first;
        connect(button, &ClassicButton::clicked, this, [this, code] { _controller->selectDocumentType(code); });
        _typeButtons.append({button, code, types.at(i).second});
    }
    const QList<std::pair<QString, const char *>> methods = {
        {QStringLiteral("N"), "cash"},       {QStringLiteral("C"), "cheque"},    {QStringLiteral("V"), "visa"},
        {QStringLiteral("M"), "multibanco"}, {QStringLiteral("VM"), "forecast"},
    };
    for (int i = 0; i < methods.size(); ++i) {
        ClassicButton *button = _button({480 + 80 * i, 44, 75, 25}, 12);
        const QString code = methods.at(i).first;
        // VM sits among the payment methods but is a document type, so it goes through
        // selectDocumentType(); _refresh() makes the same distinction when it marks the selected
        // button.
        if (code == u"VM")
            connect(button, &ClassicButton::clicked, this,
                    [this] { _controller->selectDocumentType(QStringLiteral("VM")); });
        else
            connect(button, &ClassicButton::clicked, this, [this, code] { _controller->selectPayment(code); });
        _methodButtons.append({button, code, methods.at(i).second});
    }

    // Table zero has no position to show. The two labels are then not created, and _retranslate()
    // tests for that.
    if (!in.tableZero) {
        _positionLabel = _label({14, 101, 65, 20}, 14, true, Qt::AlignLeft, true);
        // Compared with the Portuguese word the close flow sends, whatever the interface language
        // is. A command gets the wider box, 80 instead of 52.
        _commandPosition = in.positionLabel == u"Comanda";
        const int width = _commandPosition ? 80 : 52;
        _position = _keyed(_label({81, 90, width, 25}, 23, false, Qt::AlignCenter, true),
                           QStringLiteral("payment-position"));
        _position->setStyleSheet(fieldSheet());
        _position->setText(in.position);
    }
    _canvas->place(rule(nullptr), {14, 135, 250, 1});
    _canvas->place(rule(nullptr), {14, 181, 250, 1});
    _missingCaption = _label({14, 147, 110, 28}, 22);
    _missingValue = _keyed(_label({124, 147, 140, 28}, 22, false, Qt::AlignRight), QStringLiteral("payment-missing"));

    auto *scroll = _keyed(new QScrollArea, QStringLiteral("payment-summary"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // On the panel of the background, as the rest of the column.
    _summary = new QWidget;
    _summaryLayout = new QVBoxLayout(_summary);
    _summaryLayout->setContentsMargins(0, 0, 0, 0);
    _summaryLayout->setSpacing(2);
    scroll->setWidget(_summary);
    // On the panel of the background, as the rest of the column (setWidget
    // has the summary fill its own).
    scroll->viewport()->setAutoFillBackground(false);
    _summary->setAutoFillBackground(false);
    _canvas->place(scroll, {14, 194, 250, 326}, 12);
    _canvas->place(new ClassicIconMark(QStringLiteral("arrow-up")), {8, 528, 34, 32});
    _canvas->place(new ClassicIconMark(QStringLiteral("arrow-down")), {8, 565, 34, 32});

    _partial = _button({284, 94, 175, 45}, 12);
    // The task's end triggers a refresh of its own, so the button's selected state follows the
    // outcome of the choice.
    connect(_partial, &ClassicButton::clicked, this,
            [this] { TaskStarter::start(this, _controller->selectPartial(), [this] { _refresh(); }); });
    // The button exists only when tables can be joined, so code that uses _join has to test the
    // pointer first.
    if (_controller->adjustments().canJoin()) {
        _join = _button({284, 148, 175, 45}, 12);
        connect(_join, &ClassicButton::clicked, this,
                [this] { TaskStarter::start(this, _controller->adjustments().joinTables(), [this] { _refresh(); }); });
    }
    _canvas->place(rule(nullptr, true), {740, 90, 1, 321});

    _buildCustomer();
    _buildDocument();

    _paymentHeading = _label({760, 91, 175, 20}, 12, true);
    _amount = _keyed(_label({760, 120, 175, 25}, 16, false, Qt::AlignRight), QStringLiteral("payment-amount-display"));
    _amount->setStyleSheet(fieldSheet());
    const QStringList keys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                              QStringLiteral("9"), QStringLiteral("C"), QStringLiteral("0"), QStringLiteral(",")};
    for (int i = 0; i < keys.size(); ++i) {
        // Three keys to a row, 60 apart across and 50 down. "C" has index 9, column 0 and row 3,
        // and lands at 760, 305; the comma at index 11 lands at 880, 305. The last row ends at
        // 350, just above the button at 355.
        ClassicButton *key = _button({760 + 60 * (i % 3), 155 + 50 * (i / 3), 55, 45}, 14, true);
        key->setLabel(keys.at(i));
        const QString text = keys.at(i);
        // Digits, "C" and the comma all go to press() as text; the controller interprets them and
        // the display shows its shownAmount().
        connect(key, &ClassicButton::clicked, this, [this, text] { _controller->press(text); });
        _keys.append(key);
    }
    _insertClose = _button({760, 355, 175, 45}, 17, true);
    connect(_insertClose, &ClassicButton::clicked, this, &ClassicPaymentScreen::_finish);
    _buildCreditNote();
}

void ClassicPaymentScreen::_buildCustomer()
{
    const auto caption = [this](int top) { return _label({494, top, 234, 20}, 12, true, Qt::AlignHCenter); };
    _taxCaption = caption(91);
    _nameCaption = caption(151);
    _emailCaption = caption(210);
    // The edit fields and the read-only labels further down overlap on the canvas.
    // _refreshCustomer() shows one set or the other, depending on whether the ticket came with its
    // customer.
    _taxField = _field({494, 119, 220, 28}, QStringLiteral("payment-tax-id-input"));
    _nameField = _field({494, 178, 220, 28});
    _emailField = _field({494, 237, 220, 28});
    _emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _taxText = _label({494, 120, 220, 25}, 14, true);
    // A long name or address shrinks rather than being cut.
    _nameText = _label({494, 151, 234, 20}, 14, false, Qt::AlignLeft, true);
    _emailText = _label({494, 207, 220, 25}, 12, false, Qt::AlignLeft, true);

    // textEdited fires only for the user's typing and not for setText(), so the texts
    // _refreshCustomer() writes do not return as edits. With textChanged, a record's own values
    // would look typed.
    connect(_taxField, &QLineEdit::textEdited, &_controller->customer(), &ClassicPaymentCustomer::editTaxId);
    // Return checks the number at once, and leaving the field does the same through eventFilter().
    // When both happen, the second call joins the running check or finds the number already
    // checked.
    connect(_taxField, &QLineEdit::returnPressed, this,
            [this] { TaskStarter::start(this, _controller->customer().validateCustomerVat()); });
    _taxField->installEventFilter(this);
    connect(_nameField, &QLineEdit::textEdited, &_controller->customer(), &ClassicPaymentCustomer::setNameText);
    connect(_emailField, &QLineEdit::textEdited, &_controller->customer(), &ClassicPaymentCustomer::setEmailText);
}

void ClassicPaymentScreen::_buildDocument()
{
    const auto track = [this](QWidget *widget) {
        // Stores the position the widget was built at. _refreshDocument() shifts from this stored
        // rectangle each time, so repeated refreshes do not push the block further down. The
        // widget must already be on the canvas when it is tracked.
        _documentControls.append({widget, _canvas->designRect(widget)});
        return widget;
    };
    _documentHeading = _label({494, 211, 234, 20}, 12, true, Qt::AlignHCenter);
    track(_documentHeading);
    // A longer word ("Salesperson") shrinks to its 65 points rather than being cut.
    _sellerCaption = _label({494, 243, 65, 20}, 12, false, Qt::AlignLeft, true);
    track(_sellerCaption);
    // Shares its place with _sellerText: the list appears once the server's sellers are known, the
    // plain text until then.
    _sellerChoice = _canvas->place(new QComboBox, {559, 238, 165, 24}, 12);
    track(_sellerChoice);
    _sellerText = _label({559, 238, 165, 24}, 14);
    track(_sellerText);
    // activated reports only a choice by the user, so clearing and refilling the list during a
    // refresh does not change the document's seller. The item's data is the raw seller, while its
    // text is only the label.
    connect(_sellerChoice, &QComboBox::activated, this,
            [this](int index) { _controller->document().setSeller(_sellerChoice->itemData(index).toString()); });
    _warehouseCaption = _label({494, 268, 65, 20}, 12);
    track(_warehouseCaption);
    _warehouseChoice = _keyed(_canvas->place(new QComboBox, {559, 263, 165, 24}, 12),
                              QStringLiteral("payment-warehouse"));
    track(_warehouseChoice);
    connect(_warehouseChoice, &QComboBox::activated, this,
            [this](int index) { _controller->document().setWarehouse(_warehouseChoice->itemData(index).toString()); });
    _seriesCaption = _label({494, 293, 40, 20}, 12);
    track(_seriesCaption);
    // Shares its place with _seriesField, which takes over when there are no options to choose
    // from.
    _seriesChoice = _canvas->place(new QComboBox, {534, 287, 50, 24}, 12);
    track(_seriesChoice);
    // The series items carry no data, so the text itself is the value.
    connect(_seriesChoice, &QComboBox::activated, this,
            [this](int index) { _controller->document().setSeries(_seriesChoice->itemText(index)); });
    _seriesField = _canvas->place(new QLineEdit, {534, 287, 50, 24}, 14);
    _seriesField->setStyleSheet(fieldSheet());
    track(_seriesField);
    connect(_seriesField, &QLineEdit::textEdited, &_controller->document(), &ClassicPaymentDocument::setSeries);
    _notesHeading = _label({494, 317, 234, 20}, 12, true, Qt::AlignHCenter);
    track(_notesHeading);
    _notesBox = _canvas->place(new QPushButton, {499, 336, 230, 55});
    _notesBox->setStyleSheet(fieldSheet());
    _notesBox->setFocusPolicy(Qt::NoFocus);
    track(_notesBox);
    connect(_notesBox, &QPushButton::clicked, this, &ClassicPaymentScreen::_showPending);

    _discountHeading = _label({494, 402, 234, 20}, 12, true, Qt::AlignHCenter);
    QLabel *percentSign = _label({489, 434, 15, 18}, 12);
    percentSign->setText(QStringLiteral("%"));
    _discountPercent = _field({505, 427, 50, 27}, QStringLiteral("discount-percent"));
    QLabel *euroSign = _label({557, 434, 12, 18}, 12);
    euroSign->setText(QStringLiteral("€"));
    _discountAmount = _field({569, 427, 50, 27}, QStringLiteral("discount-value"));
    for (QLineEdit *field : {_discountPercent, _discountAmount})
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _execute = _button({623, 427, 75, 17}, 10);
    connect(_discountPercent, &QLineEdit::textEdited, &_controller->adjustments(),
            &ClassicPaymentAdjustments::setDiscountPercentText);
    connect(_discountAmount, &QLineEdit::textEdited, &_controller->adjustments(),
            &ClassicPaymentAdjustments::setDiscountAmountText);
    connect(_execute, &ClassicButton::clicked, this,
            [this] { TaskStarter::start(this, _controller->adjustments().applyDiscount(), [this] { _refresh(); }); });
    // These also form a group of their own because they are hidden for a credit note, besides
    // moving with the document block. The two signs have no member, so this list is the only way
    // to reach them later.
    _discountControls = {_discountHeading, percentSign, _discountPercent, euroSign, _discountAmount, _execute};
    for (QWidget *widget : _discountControls)
        track(widget);
}

void ClassicPaymentScreen::_buildCreditNote()
{
    // The credit note block starts at 407, under the button that ends at 400. It is not tracked,
    // because the right column does not move with the customer fields.
    _creditTypeCaption = _label({760, 407, 175, 17}, 11, true);
    _originalType = _keyed(_canvas->place(new QComboBox, {760, 424, 175, 28}, 11),
                           QStringLiteral("credit-note-original-type"));
    connect(_originalType, &QComboBox::activated, this, [this](int index) {
        _controller->document().setOriginalDocumentType(_originalType->itemData(index).toString());
    });
    _originalSeriesCaption = _label({760, 455, 84, 17}, 11);
    _originalNumberCaption = _label({850, 455, 85, 17}, 11);
    _originalSeries = _field({760, 472, 84, 26}, QStringLiteral("credit-note-original-series"));
    _originalNumber = _field({850, 472, 85, 26}, QStringLiteral("credit-note-original-number"));
    _reasonCaption = _label({760, 501, 175, 17}, 11, true);
    _reason = _field({760, 520, 175, 45}, QStringLiteral("credit-note-reason"));
    connect(_originalSeries, &QLineEdit::textEdited, &_controller->document(),
            &ClassicPaymentDocument::setOriginalSeries);
    connect(_originalNumber, &QLineEdit::textEdited, &_controller->document(),
            &ClassicPaymentDocument::setOriginalNumber);
    connect(_reason, &QLineEdit::textEdited, &_controller->document(), &ClassicPaymentDocument::setReason);
    // _refreshDocument() shows or hides this list as a whole, so a control added to the block has
    // to be entered here too.
    _creditNoteControls = {_creditTypeCaption, _originalType,   _originalSeriesCaption, _originalNumberCaption,
                           _originalSeries,    _originalNumber, _reasonCaption,         _reason};
}

void ClassicPaymentScreen::_retranslate()
{
    // Runs once while the screen is being built and again on each language change, so everything
    // here must stand being repeated.
    _back->setLabel(ui("back"));
    for (const TypeButton &type : std::as_const(_typeButtons))
        type.button->setLabel(ui(type.key));
    for (const TypeButton &method : std::as_const(_methodButtons))
        method.button->setLabel(ui(method.key));
    _partial->setLabel(ui("partial"));
    // The close flow names the kind in Portuguese; the caption is the
    // interface language's, as on the sales screen.
    if (_positionLabel)
        _positionLabel->setText(ui(_commandPosition ? "command" : "position"));
    if (_join)
        _join->setLabel(ui("joinTables"));
    _paymentHeading->setText(ui("payment"));
    _amount->setAccessibleName(ui("paymentAmount"));
    _insertClose->setLabel(ui("insertClose"));
    _taxCaption->setText(ui("taxId"));
    _nameCaption->setText(ui("name"));
    _emailCaption->setText(ui("email"));
    _documentHeading->setText(ui("documentDetails"));
    _sellerCaption->setText(ui("seller"));
    _warehouseCaption->setText(ui("warehouse"));
    _seriesCaption->setText(ui("series"));
    _seriesChoice->setAccessibleName(ui("series"));
    _seriesField->setAccessibleName(ui("series"));
    // Each field is named by the caption standing over or beside it.
    _taxField->setAccessibleName(ui("taxId"));
    _nameField->setAccessibleName(ui("name"));
    _emailField->setAccessibleName(ui("email"));
    _sellerChoice->setAccessibleName(ui("seller"));
    _warehouseChoice->setAccessibleName(ui("warehouse"));
    _discountPercent->setAccessibleName(ui("discounts") + QStringLiteral(" %"));
    _discountAmount->setAccessibleName(ui("discounts") + QStringLiteral(" €"));
    _originalType->setAccessibleName(ui("documentType"));
    _originalSeries->setAccessibleName(ui("series"));
    _originalNumber->setAccessibleName(ui("number"));
    _reason->setAccessibleName(ui("reason"));
    _notesHeading->setText(ui("notes"));
    _notesBox->setAccessibleName(ui("notes"));
    _discountHeading->setText(ui("discounts"));
    _execute->setLabel(ui("execute"));
    _creditTypeCaption->setText(ui("documentType"));
    // Cleared first, or a second run would list both types twice. Clearing also loses the
    // selection, which the _refresh() at the end restores from the document by the item's data.
    _originalType->clear();
    _originalType->setPlaceholderText(ui("selectDocumentType"));
    _originalType->addItem(ui("originalSalesInvoice"), QStringLiteral("VB"));
    _originalType->addItem(ui("originalReceipt"), QStringLiteral("RC"));
    _originalSeriesCaption->setText(ui("series"));
    _originalNumberCaption->setText(ui("number"));
    _reasonCaption->setText(ui("reason"));
    _refresh();
}

void ClassicPaymentScreen::_refresh()
{
    // Updating widgets can set off signals that lead back here. The nested call returns at once,
    // and the outer one goes on with the current state.
    if (_refreshing)
        return;
    _refreshing = true;
    const ClassicPaymentController &c = *_controller;
    // While the controller does not allow leaving, the busy face covers the whole canvas, so no
    // field or button can be used.
    _faces->setCurrentWidget(c.canLeave() ? static_cast<QWidget *>(_canvas) : _busy);

    for (const TypeButton &type : std::as_const(_typeButtons))
        type.button->setSelected(type.code == c.documentType());
    for (const TypeButton &method : std::as_const(_methodButtons)) {
        // The VM button follows the document type and the others follow the payment method, so VM
        // and a method can be marked at the same time.
        method.button->setSelected(method.code == u"VM" ? c.documentType() == u"VM" : method.code == c.paymentMethod());
    }
    _partial->setSelected(!c.partialLines().isEmpty());
    if (_join)
        _join->setSelected(c.adjustments().joining());

    // "Falta" whatever was typed: the change is worked out on the invoice.
    _missingCaption->setText(ui("missing"));
    _missingValue->setText(MoneyText::formatCents(c.remainingCents()));
    _amount->setText(c.shownAmount());
    // A document that takes no payment has no amount to type, so the keypad disappears.
    for (ClassicButton *key : std::as_const(_keys))
        key->setVisible(!c.isNoPayment());

    _refreshSummary();
    _refreshCustomer();
    _refreshDocument();
    _refreshing = false;
}

void ClassicPaymentScreen::_refreshSummary()
{
    // takeAt() hands over the layout item, which must be deleted here; the final stretch has no
    // widget, hence the test. The key is removed because a later rebuild with fewer parts would
    // not overwrite it, and the map would point to a deleted row. deleteLater() keeps a row alive
    // when the rebuild is reached from that row's own click.
    while (QLayoutItem *item = _summaryLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            _keyedControls.remove(widget->objectName());
            widget->deleteLater();
        }
        delete item;
    }
    // Texts in the layout's points: the page's 12, and 22 for "Descontos"
    // and "Total", as for "Falta" above them.
    const auto row = [this](const QString &left, const QString &right, bool bold, double points = 12) {
        auto *line = new QWidget(_summary);
        // At scale 1 a 12-point row needs 15 and gets the minimum of 22, so 24 with the margin; a
        // 22-point row needs 27.5 and comes to 29.
        line->setFixedHeight(int(std::max(22.0, points * 1.25) * _canvas->scale()) + 2);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(2, 0, 2, 0);
        for (const QString &text : {left, right}) {
            QLabel *label = _summaryLabel(text, bold, points, line);
            // The left text takes the free width, which pushes the value to the right edge.
            layout->addWidget(label, text == left ? 1 : 0);
        }
        _summaryLayout->addWidget(line);
        return line;
    };
    row(ui("paymentTypeShort") + QStringLiteral("  *               ") + ui("value"), {}, true);
    const QList<PosInvoicePaymentPart> &parts = _controller->paymentParts();
    for (int i = 0; i < parts.size(); ++i)
        _summaryLayout->addWidget(_partRow(i, parts.at(i)));
    _summaryLayout->addWidget(rule(_summary));
    // "Descontos" carries no value and no line follows the column header:
    // the discount and the lines are the invoice's to show.
    _keyed(row(ui("discounts"), {}, false, 22), QStringLiteral("payment-summary-discounts"));
    _keyed(row(ui("total"), MoneyText::formatCents(_controller->payableCents()), false, 22),
           QStringLiteral("payment-summary-total"));
    _summaryLayout->addWidget(rule(_summary));
    row(ui("quantityShort") + u' ' + ui("description") + QStringLiteral("  %  ") + ui("valueShort"), {}, true);
    // Takes up the height left over, so that a short summary stays at the top instead of spreading
    // out.
    _summaryLayout->addStretch(1);
}

// A tap anywhere on the row removes its part: the labels let it through.
QWidget *ClassicPaymentScreen::_partRow(int index, const PosInvoicePaymentPart &part)
{
    // The index is the part's place in the list at the time the row is built. The click handler
    // uses the same number, so the rows have to be rebuilt whenever the list changes.
    auto *row = _keyed(new QPushButton(_summary), QStringLiteral("payment-part-%1").arg(index));
    row->setFlat(true);
    row->setFocusPolicy(Qt::NoFocus);
    row->setFixedHeight(int(22 * _canvas->scale()) + 2);
    const QString amount = MoneyText::formatAmount(part.amount) + QStringLiteral(" €");
    // The button has no text of its own, only labels inside it, so its accessible name is put
    // together from the same three values.
    row->setAccessibleName(part.paymentType + u' ' + part.method + u' ' + amount);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    const auto cell = [this, row, layout](const QString &text, bool bold, int stretch) {
        QLabel *label = _summaryLabel(text, bold, 12, row);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label, stretch);
        return label;
    };
    // A fixed width for the type makes the method start at the same place in every row.
    cell(part.paymentType, true, 0)->setFixedWidth(int(34 * _canvas->scale()));
    cell(part.method, false, 1);
    cell(amount, true, 0)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(row, &QPushButton::clicked, this, [this, index] { _controller->removePaymentPart(index); });
    return row;
}

QLabel *ClassicPaymentScreen::_summaryLabel(const QString &text, bool bold, double points, QWidget *parent) const
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The transparent background lets the canvas picture show through behind the summary.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(BvLook::css(BvLook::Colour::classicText)));
    QFont font = label->font();
    font.setBold(bold);
    // These labels sit in a layout and are not placed on the canvas, so the scale is applied by
    // hand: 12 points at scale 1.5 give 18 pixels. At least 1 is kept because QFont does not
    // accept a pixel size of zero.
    font.setPixelSize(std::max(1, int(std::lround(points * _canvas->scale()))));
    label->setFont(font);
    return label;
}

void ClassicPaymentScreen::_refreshCustomer()
{
    const ClassicPaymentCustomer &c = _controller->customer();
    const bool chosen = c.chosenOnTicket();
    // The record may be read here because chosenOnTicket() is true only when there is one; the
    // order of the two conditions matters.
    const bool showEmail = chosen && !c.record()->email.trimmed().isEmpty();
    for (QWidget *field : {static_cast<QWidget *>(_taxField), static_cast<QWidget *>(_nameField),
                           static_cast<QWidget *>(_emailField), static_cast<QWidget *>(_nameCaption)})
        field->setVisible(!chosen);
    // A ticket's customer without an e-mail shows neither the caption nor the text, and the
    // document block moves up into that space.
    _emailCaption->setVisible(!chosen || showEmail);
    // The caption stands above the edit field at 237 or, for a ticket's customer, above the text
    // at 207.
    _canvas->move(_emailCaption, {494, chosen ? 180 : 210, 234, 20});
    for (QWidget *text : {_taxText, _nameText})
        text->setVisible(chosen);
    _emailText->setVisible(showEmail);
    // Written even while the fields are hidden, so they are up to date if the customer is let go
    // and they appear again.
    setTextIfChanged(_taxField, c.taxIdText());
    setTextIfChanged(_nameField, c.nameText());
    setTextIfChanged(_emailField, c.emailText());
    _taxText->setText(c.taxIdText().trimmed());
    _nameText->setText(c.nameText().trimmed());
    _emailText->setText(chosen ? c.record()->email.trimmed() : QString());
}

void ClassicPaymentScreen::_refreshDocument()
{
    const ClassicPaymentController &c = *_controller;
    const ClassicPaymentDocument &d = c.document();
    const bool chosen = c.customer().chosenOnTicket();
    // Keeps the document block just below the customer block. Edit fields end at 265, and the
    // heading built at 211 moves to 271. A ticket's customer with an e-mail ends at 232, and the
    // heading moves to 240. Without an e-mail nothing has to move.
    const int shift = !chosen ? 60 : (!c.customer().record()->email.trimmed().isEmpty() ? 29 : 0);
    for (const auto &[widget, rect] : std::as_const(_documentControls))
        _canvas->move(widget, rect.translated(0, shift));

    const bool sellers = !d.sellers().isEmpty();
    _sellerChoice->setVisible(sellers);
    _sellerText->setVisible(!sellers);
    _sellerText->setText(ClassicPaymentLookups::sellerLabel(d.seller()));
    _sellerChoice->clear();
    _sellerChoice->setPlaceholderText(ui("seller"));
    for (const QString &seller : d.sellers())
        _sellerChoice->addItem(ClassicPaymentLookups::sellerLabel(seller), seller);
    // A seller not in the list gives -1, which selects nothing and lets the placeholder show.
    _sellerChoice->setCurrentIndex(int(d.sellers().indexOf(d.seller())));

    _warehouseChoice->clear();
    _warehouseChoice->setPlaceholderText(ui("warehouse"));
    int warehouseIndex = -1;
    for (const auto &[code, label] : d.warehouses()) {
        // count() is read before the item is added, so it is the index the item is about to get.
        // If no code matches, -1 remains and the placeholder shows.
        if (code == d.warehouse())
            warehouseIndex = _warehouseChoice->count();
        _warehouseChoice->addItem(label, code);
    }
    _warehouseChoice->setCurrentIndex(warehouseIndex);
    _warehouseChoice->setEnabled(!d.warehouses().isEmpty());

    const bool options = !d.seriesOptions().isEmpty();
    _seriesChoice->setVisible(options);
    _seriesField->setVisible(!options);
    _seriesChoice->clear();
    _seriesChoice->addItems(d.seriesOptions());
    // Looked up trimmed, as numbered() does, so " A " still selects "A".
    _seriesChoice->setCurrentIndex(int(d.seriesOptions().indexOf(d.series().trimmed())));
    setTextIfChanged(_seriesField, d.series());

    // A credit note has no notes box and no discount; its own block about the original document
    // appears instead.
    const bool credit = c.isCreditNote();
    _notesHeading->setVisible(!credit);
    _notesBox->setVisible(!credit);
    for (QWidget *widget : std::as_const(_discountControls))
        widget->setVisible(!credit);
    setTextIfChanged(_discountPercent, c.adjustments().discountPercentText());
    setTextIfChanged(_discountAmount, c.adjustments().discountAmountText());
    for (QWidget *widget : std::as_const(_creditNoteControls))
        widget->setVisible(credit);
    // The lists are matched by code, so the selection survives a change of language. Before a type
    // is chosen nothing matches and the placeholder shows.
    _originalType->setCurrentIndex(_originalType->findData(d.originalDocumentType()));
    setTextIfChanged(_originalSeries, d.originalSeries());
    setTextIfChanged(_originalNumber, d.originalNumber());
    setTextIfChanged(_reason, d.reason());
}

void ClassicPaymentScreen::_finish()
{
    // Nothing is awaited here. Success arrives through the finished signal, whose handler in the
    // constructor pops the screen with the request.
    TaskStarter::start(this, _controller->finish());
}

void ClassicPaymentScreen::leave()
{
    // Serves the back button and the Escape and Back keys alike, so refusing here holds the screen
    // in place for all of them while the controller is busy.
    if (!_controller->canLeave())
        return;
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}

void ClassicPaymentScreen::_showPending()
{
    TaskStarter::start(this, Dialogs::instance()->inform(this, ui("notes"), ui("pendingFunction"), ui("ok")));
}

void ClassicPaymentScreen::_showJoinFailure()
{
    TaskStarter::start(
        this, Dialogs::instance()->inform(this, ui("joinTables"), PosText::of().serverError(), ui("ok")));
}

bool ClassicPaymentScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the tax field checks what was typed. Repeats cost little, since an empty or already
    // checked number is answered without a lookup.
    if (watched == _taxField && event->type() == QEvent::FocusOut)
        TaskStarter::start(this, _controller->customer().validateCustomerVat());
    // The summary's rows are sized in the canvas's scale, known once the
    // canvas has taken its new size.
    if (watched == _canvas && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &ClassicPaymentScreen::_refreshSummary, Qt::QueuedConnection);
    // Neither event is consumed: the field and the canvas still have to handle their own focus and
    // resize.
    return QWidget::eventFilter(watched, event);
}

void ClassicPaymentScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The texts change in place. What the user entered lives in the controller, so the refresh at
    // the end of _retranslate() puts it back.
    if (event->type() == QEvent::LanguageChange && _controller)
        _retranslate();
}

void ClassicPaymentScreen::keyPressEvent(QKeyEvent *event)
{
    // Key_Back is the back button on Android. The key counts as handled even when leave() refuses,
    // so it does not travel on to the parent and close something behind this screen.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}
