/*
 * Builds the service-order form as a printable sheet inside a scrolling page and keeps its widgets
 * in step with a controller that holds the data. User edits go from the widgets to the controller;
 * its `changed` signal runs _refresh(), which writes values, enabled states and messages back, and
 * the _refreshing flag stops those writes from returning as edits. The buttons start controller
 * tasks, some of which scroll to the top of the sheet when they end. Printing pictures the live
 * sheet itself. _build() may run again, so it discards the old widgets and takes the contents from
 * the controller.
 */
#include "screens/repairs/service_order_screen.h"

#include "screens/repairs/service_order_controller.h"
#include "screens/repairs/service_order_pattern.h"
#include "services/repair/service_order_pdf.h"
#include "services/repair/service_order_rules.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/pdf_bytes_preview.h"
#include "widgets/page_bar.h"
#include "widgets/page_stack.h"
#include "widgets/panel_rebuild.h"
#include "widgets/safe_text_browser.h"
#include "widgets/shipped_icon.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoroTimer>
#include <QPainter>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// Kept in the order they are printed: _buildConditionsBox() numbers them by index, so a condition
// inserted in the middle renumbers those after it. They go through FervText::tr() when the box is
// built, so a rebuild writes them afresh.
const QStringList conditions{
    QStringLiteral("Quaisquer anomalias, danos ou avarias adicionais, não detectadas pela empresa ou não comunicadas "
                   "pelo cliente na entrega do equipamento, serão comunicadas ao cliente após o diagnóstico em "
                   "laboratório."),
    QStringLiteral("A empresa não se responsabiliza por eventual perda de dados contidos nos equipamentos ou "
                   "unidades de armazenamento, quando a salvaguarda dos mesmos não é requerida e feita como serviço "
                   "a prestar ao cliente, estando expressamente referida nesta Ordem de Serviço."),
    QStringLiteral("Qualquer equipamento entregue como estando coberto pelas condições de garantia será sempre alvo "
                   "de confirmação."),
    QStringLiteral("No caso do equipamento se encontrar no período de garantia da marca, o cliente deverá "
                   "dirigir-se aos serviços oficiais da marca."),
    QStringLiteral("O cliente deverá verificar o equipamento no acto da recolha."),
    QStringLiteral("Assistência urgente acrescenta 50% ao valor total."),
    QStringLiteral("Equipamentos não levantados após 30 dias poderão ser considerados abandonados."),
    QStringLiteral("Todas as reparações têm 90 dias de garantia sobre componentes substituídos."),
    QStringLiteral("Algumas avarias podem impedir diagnóstico completo até substituição de peças."),
    QStringLiteral("Reparações até 50€ podem ser efectuadas sem orçamento prévio."),
    QStringLiteral("A empresa compromete-se a não divulgar dados do cliente."),
    QStringLiteral("Os dados pessoais são usados apenas para gestão deste pedido e facturação."),
};

// Plain text is forced because QLabel otherwise guesses the format, and a message or company name
// containing "<" could be read as markup. Word wrap lets a long text grow downwards instead of
// widening the sheet.
QLabel *_plain(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Takes the untranslated label. The print and save buttons replace the style set here with the
// default button sheet.
QPushButton *_small(const QString &label, const QString &name)
{
    auto *button = new QPushButton(FervText::tr(label));
    button->setObjectName(name);
    button->setStyleSheet(BvLook::buttonSheet(true));
    return button;
}

// A titled frame of the sheet.
QFrame *_box(const QString &title, QLayout *content)
{
    // The object name limits the border to this frame. A plain QFrame selector would also match
    // the labels and rules inside it, since QLabel is itself a QFrame.
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("os-box"));
    frame->setStyleSheet(QStringLiteral("QFrame#os-box { border: 1px solid %1; border-radius: 4px; }")
                             .arg(BvLook::css(BvLook::Colour::patternBorder)));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    auto *caption = _plain(FervText::upper(title));
    caption->setFont(BvLook::scaled(caption->font(), 1.0, true));
    column->addWidget(caption);
    column->addLayout(content);
    return frame;
}

QString _errorSheet()
{
    return QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError));
}

// A field's message: shown while the field is refused. The line it took
// stays taken after the field is put right, until the user's next action,
// so that nothing under it moves while the user works down the sheet.
void _showFieldMessage(QLabel *label, const QString &error)
{
    // The text is left alone when the error is cleared: the hidden label keeps its old wording, so
    // the space retained for it keeps the same height.
    if (!error.isEmpty()) {
        label->setText(FervText::tr(error));
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
    }
    label->setVisible(!error.isEmpty());
}

void _releaseFieldMessage(QLabel *label)
{
    // Tests the label's own hidden flag rather than isVisible(), which is also false when a parent
    // is hidden. A message that still applies is skipped and keeps its place.
    if (!label->isHidden())
        return;
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    label->setSizePolicy(policy);
}

} // namespace

ServiceOrderScreen::ServiceOrderScreen(std::shared_ptr<BrevantService> service, BrevantSession session,
                                       QString repair, QString repairCompany, bool embedded,
                                       std::function<void()> back, QWidget *parent)
    : QWidget(parent),
      _controller(new ServiceOrderController(std::move(service), std::move(session), std::move(repair),
                                             std::move(repairCompany), this)),
      _embedded(embedded), _back(std::move(back))
{
    setObjectName(QStringLiteral("service-order-screen"));
    connect(_controller, &ServiceOrderController::changed, this, &ServiceOrderScreen::_refresh);
    // Once the messages shown under the fields have laid the sheet out.
    connect(_controller, &ServiceOrderController::refused, this, &ServiceOrderScreen::_showFirstRefused,
            Qt::QueuedConnection);
    // _build() reads field values and modes from the controller, so the controller has to exist by
    // this point.
    FervText::build(this, [this] { _build(); });
}

ServiceOrderScreen::~ServiceOrderScreen() = default;

// The constructor does not call this, so the owner of the screen has to, or no order is loaded.
void ServiceOrderScreen::start()
{
    _run(_controller->start());
}

// For tasks that need nothing done when they end. search(), create() and move() call TaskStarter
// directly because they scroll afterwards.
void ServiceOrderScreen::_run(QCoro::Task<> &&task)
{
    TaskStarter::start(this, std::move(task));
}

void ServiceOrderScreen::search()
{
    // Space held for corrected fields is given up before the task starts, so the sheet moves at
    // the user's click and not later under the pointer.
    _releaseFieldMessages();
    // The continuation can run after the screen has been closed; the QPointer is then null and the
    // scroll is skipped.
    QPointer<ServiceOrderScreen> self = this;
    TaskStarter::start(this, _controller->search(), [self] {
        if (self)
            self->_showOrder();
    });
}

void ServiceOrderScreen::create()
{
    _releaseFieldMessages();
    // "Novo" goes inactive while the lists load: its focus must not pass to
    // a control down the sheet and scroll the page there.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Scrolls without the test in _showOrder(): a new order may have no repair number yet, and
    // that test would leave the page where it stood.
    QPointer<ServiceOrderScreen> self = this;
    TaskStarter::start(this, _controller->create(), [self] {
        if (self)
            self->_showSheetTop();
    });
}

// Needs no continuation: a save stopped by the checks is reported through refused(), which leads
// to _showFirstRefused().
void ServiceOrderScreen::save()
{
    _releaseFieldMessages();
    _run(_controller->save());
}

// `step` is -1 or +1 from the two arrow buttons, which _refresh() disables at the ends of the
// result list.
void ServiceOrderScreen::move(int step)
{
    _releaseFieldMessages();
    QPointer<ServiceOrderScreen> self = this;
    TaskStarter::start(this, _controller->moveResult(step), [self] {
        if (self)
            self->_showOrder();
    });
}

void ServiceOrderScreen::_showOrder()
{
    // Without a repair there is no order to read, so the page stays where the user left it.
    if (!_controller->repair().isEmpty())
        _showSheetTop();
}

void ServiceOrderScreen::_showSheetTop()
{
    if (!_sheet)
        return;
    // An order found, or a new one, is read from its top: the sheet's top
    // edge in view, wherever the page stood.
    const int top = _sheet->mapTo(_scroll->widget(), QPoint(0, 0)).y();
    // The margin equals the offset, so the stretch asked for begins at top - top = 0. A page that
    // has been scrolled down returns to its very start, and one already there does not move.
    _scroll->ensureVisible(0, top, 0, top);
}

// Run at the start of a search, a new order, a save, a move or a print. Only labels already hidden
// give up their space; messages still showing stay.
void ServiceOrderScreen::_releaseFieldMessages()
{
    for (const Field &field : std::as_const(_fields))
        _releaseFieldMessage(field.error);
    for (QLabel *error : std::as_const(_lookupErrors))
        _releaseFieldMessage(error);
}

// A callback given to the constructor takes precedence. Otherwise the screen pops itself from its
// page stack with an empty result, and where there is no stack either nothing happens.
void ServiceOrderScreen::goBack()
{
    if (_back) {
        _back();
        return;
    }
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this, QVariant());
}

// Pictures the sheet as it stands, turns the picture into a PDF and opens a preview. The busy flag
// is held from before the layout pass until the PDF is written, so the form cannot be changed
// halfway. It must be cleared again on each path where the screen still exists, or the form would
// stay locked.
QCoro::Task<> ServiceOrderScreen::print()
{
    if (_controller->loading() || _controller->busy())
        co_return;
    // A focused field would be pictured with its cursor or focus frame.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    _releaseFieldMessages();
    // Besides locking the form, busy makes _refresh() hide the search, new, calendar and clear
    // buttons and the result navigator, which do not belong on paper.
    _controller->setBusy(true);
    QByteArray pdf;
    try {
        // One turn of the event loop: the sheet lays itself out without
        // the hidden controls before it is pictured.
        co_await whileAlive(this, QCoro::sleepFor(std::chrono::milliseconds(1)));
        // Twice the pixels with a device pixel ratio of 2: a sheet of 900 x 1200 gives an image of
        // 1800 x 2400, while the painter still works in 900 x 1200 coordinates. The text comes out
        // sharper at the same layout.
        QImage picture(_sheet->size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        // A new QImage holds uninitialised pixels, so it is filled before anything is drawn.
        picture.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is handed to the PDF writer; an
            // image should not be read while a painter is still active on it.
            QPainter painter(&picture);
            _sheet->render(&painter);
        }
        pdf = ServiceOrderPdf::write(picture);
    } catch (...) {
        // When the screen has gone during the wait, no member may be touched, not even to clear
        // the busy flag.
        if (isOwnerGone(std::current_exception()))
            co_return;
        _controller->fail(std::current_exception());
    }
    // Cleared before the preview opens, so the hidden controls come back and the form does not
    // stay locked for as long as the preview is open.
    _controller->setBusy(false);
    // Empty after a failure, which fail() has already put on the message line, so no preview is
    // opened.
    if (pdf.isEmpty())
        co_return;
    co_await showPdfBytes(this, pdf, _controller->documentName());
}

void ServiceOrderScreen::_build()
{
    // A widget holds one layout at a time, and a second is not installed while the first is there.
    // The old contents and the layout are therefore removed before a rebuild.
    if (QLayout *old = layout()) {
        PanelRebuild::clear(old);
        delete old;
    }
    // These maps point to widgets of the previous build and would dangle. They must be emptied
    // before _field() and _lookupField() fill them again.
    _fields.clear();
    _labels.clear();
    _lookups.clear();
    _lookupErrors.clear();
    _checks.clear();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!_embedded) {
        auto *bar = new PageBar(QStringLiteral("os-title-back"));
        bar->title()->setText(FervText::tr(QStringLiteral("Ordem de Serviço")));
        connect(bar->back(), &QToolButton::clicked, this, &ServiceOrderScreen::goBack);
        layout->addWidget(bar);
    }
    // The progress bar and the message line keep their place while they
    // show nothing: a message never moves the sheet under the pointer.
    _progress = new QProgressBar;
    // A range of 0 to 0 makes the bar a moving busy indicator, as the length of a load is not
    // known.
    _progress->setRange(0, 0);
    _progress->setFixedHeight(4);
    _progress->setTextVisible(false);
    QSizePolicy kept = _progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(kept);
    layout->addWidget(_progress);
    _message = _plain(QString());
    _message->setObjectName(QStringLiteral("os-message"));
    _message->setContentsMargins(20, 6, 20, 6);
    // Room for two lines plus the 6 pixel margins above and below: with a line spacing of 15 that
    // is 2 * 15 + 12 = 42. Messages of one or two lines leave the sheet where it is; a longer one
    // can still grow.
    _message->setMinimumHeight(_message->fontMetrics().lineSpacing() * 2 + 12);
    kept = _message->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _message->setSizePolicy(kept);
    layout->addWidget(_message);

    auto *scroll = new QScrollArea;
    _scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    auto *column = new QWidget;
    // The column has the only stretch factor in its row, so it widens with the window up to 980
    // pixels; beyond that the spacers on both sides share the rest and keep it centred.
    column->setMaximumWidth(980);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 12, 0, 12);
    columnLayout->addWidget(_buildSheet());

    // The action row sits beside the sheet in the column, not inside it. print() renders _sheet
    // alone, so these buttons never reach the paper.
    auto *actions = new QHBoxLayout;
    _print = _small(QStringLiteral("Imprimir"), QStringLiteral("os-print"));
    _print->setStyleSheet(BvLook::buttonSheet());
    connect(_print, &QPushButton::clicked, this, [this] { _run(print()); });
    _saveButton = _small(QStringLiteral("Guardar"), QStringLiteral("os-save"));
    _saveButton->setStyleSheet(BvLook::buttonSheet());
    connect(_saveButton, &QPushButton::clicked, this, &ServiceOrderScreen::save);
    _closedMark = _plain(FervText::tr(QStringLiteral("Fechado")));
    _closedMark->setObjectName(QStringLiteral("os-closed"));
    _closedMark->setStyleSheet(_errorSheet());
    _backButton = _small(QStringLiteral("Voltar ao FERV"), QStringLiteral("os-back"));
    connect(_backButton, &QPushButton::clicked, this, &ServiceOrderScreen::goBack);
    actions->addWidget(_print);
    actions->addWidget(_saveButton);
    actions->addWidget(_closedMark);
    actions->addStretch();
    actions->addWidget(_backButton);
    columnLayout->addLayout(actions);
    columnLayout->addStretch();
    centre->addStretch();
    centre->addWidget(column, 1);
    centre->addStretch();
    scroll->setWidget(page);
    layout->addWidget(scroll, 1);
    // Comes last because _refresh() uses the widgets made above, down to the back button, without
    // testing them for null.
    _refresh();
}

// The frame returned is both what the user edits and what print() renders, so a control added here
// is printed too unless _refresh() hides it while the form is busy.
QWidget *ServiceOrderScreen::_buildSheet()
{
    _sheet = new QFrame;
    _sheet->setObjectName(QStringLiteral("os-sheet"));
    // Makes the frame paint its own background in the palette's window colour, so the printed
    // sheet carries the same ground as the one on screen.
    _sheet->setAutoFillBackground(true);
    QPalette palette = _sheet->palette();
    palette.setColor(QPalette::Window, BvLook::Colour::base);
    _sheet->setPalette(palette);
    auto *column = new QVBoxLayout(_sheet);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(10);
    column->addWidget(_buildHeader());

    auto *pair = new QHBoxLayout;
    pair->addWidget(_buildCustomerBox(), 1);
    pair->addWidget(_buildDeviceBox(), 1);
    column->addLayout(pair);
    column->addWidget(_buildCodesBox());
    auto *description = new QVBoxLayout;
    description->addWidget(_field(QStringLiteral("DescricaoCliente"), QStringLiteral("Descrição do Cliente")));
    column->addWidget(_box(QStringLiteral("Descrição do Cliente"), description));
    column->addWidget(_buildConditionsBox());
    column->addWidget(_buildSignatures());
    _footer = new SafeTextBrowser;
    _footer->setObjectName(QStringLiteral("os-footer"));
    _footer->setFrameShape(QFrame::NoFrame);
    // Shown, never worked in: the focus a disabled button gives up must not
    // land here and scroll the page to the foot of the sheet.
    _footer->setFocusPolicy(Qt::NoFocus);
    _footer->setFont(BvLook::scaled(_footer->font(), 9.0 / 11.0));
    _footer->document()->setDefaultStyleSheet(QStringLiteral("p { margin: 0; }"));
    _footer->setMaximumHeight(60);
    column->addWidget(_footer);
    return _sheet;
}

QWidget *ServiceOrderScreen::_buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 6);
    auto *left = new QVBoxLayout;
    _header = new SafeTextBrowser;
    _header->setObjectName(QStringLiteral("os-header"));
    _header->setFrameShape(QFrame::NoFrame);
    _header->setFocusPolicy(Qt::NoFocus);
    _header->setMinimumHeight(80);
    _header->setFont(BvLook::scaled(_header->font(), 10.0 / 11.0));
    _header->document()->setDefaultStyleSheet(QStringLiteral("p { margin: 0; }"));
    // Shares its place with the HTML header: _refreshHtml() shows one of the two, and this label
    // with the company's description when there is no HTML.
    _headerFallback = _plain(QString());
    _headerFallback->setObjectName(QStringLiteral("os-header-company"));
    _headerFallback->setFont(BvLook::scaled(_headerFallback->font(), 1.0, true));
    left->addWidget(_header);
    left->addWidget(_headerFallback);
    left->addStretch();
    row->addLayout(left, 1);
    auto *right = new QWidget;
    // The fixed width keeps the number and date column steady, and the company header takes
    // whatever width is left.
    right->setFixedWidth(240);
    auto *fields = new QVBoxLayout(right);
    fields->setContentsMargins(0, 0, 0, 0);
    auto *title = _plain(FervText::tr(QStringLiteral("ORDEM DE SERVIÇO")));
    title->setAlignment(Qt::AlignRight);
    title->setFont(BvLook::scaled(title->font(), 1.4, true));
    fields->addWidget(title);
    fields->addWidget(_field(QStringLiteral("NumeroOrdem"), QStringLiteral("Nº Ordem"), true));
    fields->addWidget(_field(QStringLiteral("DataAbertura"), QStringLiteral("Data de Abertura"), true));
    fields->addWidget(_field(QStringLiteral("PrevisaoDiagnostico"), QStringLiteral("Previsão Diagnóstico"), true));
    row->addWidget(right);
    auto *framed = new QFrame;
    auto *outer = new QVBoxLayout(framed);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(header);
    auto *rule = new QFrame;
    rule->setFixedHeight(2);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(BvLook::css(BvLook::Colour::text)));
    outer->addWidget(rule);
    return framed;
}

QWidget *ServiceOrderScreen::_buildCustomerBox()
{
    auto *column = new QVBoxLayout;
    auto *nifRow = new QHBoxLayout;
    nifRow->addWidget(_field(QStringLiteral("NIF"), QStringLiteral("NIF")), 1);
    _searchButton = _small(QStringLiteral("Buscar"), QStringLiteral("os-search"));
    connect(_searchButton, &QPushButton::clicked, this, &ServiceOrderScreen::search);
    _newButton = _small(QStringLiteral("Novo"), QStringLiteral("os-new"));
    connect(_newButton, &QPushButton::clicked, this, &ServiceOrderScreen::create);
    // Aligned to the top so that the buttons stay level with the tax number's line when a message
    // appears under it and makes the field taller.
    nifRow->addWidget(_searchButton, 0, Qt::AlignTop);
    nifRow->addWidget(_newButton, 0, Qt::AlignTop);
    column->addLayout(nifRow);
    _navigator = new QWidget;
    auto *navigator = new QHBoxLayout(_navigator);
    navigator->setContentsMargins(0, 0, 0, 0);
    _previous = new QToolButton;
    _previous->setObjectName(QStringLiteral("os-previous"));
    _previous->setIcon(ShippedIcon::icon(QStringLiteral("chevron-left")));
    _previous->setToolTip(FervText::tr(QStringLiteral("Anterior")));
    // The arrows carry an icon and no text, so assistive tools get the tooltip as their name.
    _previous->setAccessibleName(_previous->toolTip());
    connect(_previous, &QToolButton::clicked, this, [this] { move(-1); });
    _resultPosition = _plain(QString());
    _resultPosition->setObjectName(QStringLiteral("os-result-position"));
    _next = new QToolButton;
    _next->setObjectName(QStringLiteral("os-next"));
    _next->setIcon(ShippedIcon::icon(QStringLiteral("chevron-right")));
    _next->setToolTip(FervText::tr(QStringLiteral("Seguinte")));
    _next->setAccessibleName(_next->toolTip());
    connect(_next, &QToolButton::clicked, this, [this] { move(+1); });
    navigator->addWidget(_previous);
    navigator->addWidget(_resultPosition);
    navigator->addWidget(_next);
    navigator->addStretch();
    // On the form that searches, its row stays taken while it is hidden:
    // a search that finds several orders does not push the customer's
    // fields down under the pointer.
    if (!_controller->fromEditor()) {
        QSizePolicy kept = _navigator->sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        _navigator->setSizePolicy(kept);
    }
    column->addWidget(_navigator);
    for (const auto &[key, label] : {std::pair{"Nome", "Nome"}, {"Morada", "Morada"}, {"Contacto", "Contacto"},
                                     {"Email", "Email"}})
        column->addWidget(_field(QString::fromLatin1(key), QString::fromLatin1(label)));
    column->addStretch();
    return _box(QStringLiteral("Cliente"), column);
}

// Make and model have two forms here. A new order picks them from the Codigo_MM list, while an
// existing one shows them in the Marca and Modelo text fields; _refresh() switches between the
// two.
QWidget *ServiceOrderScreen::_buildDeviceBox()
{
    auto *column = new QVBoxLayout;
    // The three lists share one parent so that _refresh() can show or hide them together with
    // their captions and messages.
    _lookupBox = new QWidget;
    auto *lookups = new QVBoxLayout(_lookupBox);
    lookups->setContentsMargins(0, 0, 0, 0);
    lookups->addWidget(_lookupField(QStringLiteral("Estado"), QStringLiteral("Estado")));
    lookups->addWidget(_lookupField(QStringLiteral("Codigo_MM"), QStringLiteral("Marca / Modelo")));
    lookups->addWidget(_lookupField(QStringLiteral("Condicao"), QStringLiteral("Condição do equipamento")));
    column->addWidget(_lookupBox);
    column->addWidget(_field(QStringLiteral("Tipo"), QStringLiteral("Tipo")));
    column->addWidget(_field(QStringLiteral("Marca"), QStringLiteral("Marca")));
    column->addWidget(_field(QStringLiteral("Modelo"), QStringLiteral("Modelo")));
    column->addWidget(_field(QStringLiteral("NumeroSerie"), QStringLiteral("Nº Série")));
    column->addWidget(_field(QStringLiteral("IMEI"), QStringLiteral("IMEI")));
    auto *entry = _plain(FervText::tr(QStringLiteral("Entrada")));
    entry->setFont(BvLook::scaled(entry->font(), BvLook::FontSize::small));
    column->addWidget(entry);
    auto *checks = new QHBoxLayout;
    for (const auto &[key, label] :
         {std::pair{"EntradaBalcao", "Balcão"}, std::pair{"EntradaTransportadora", "Transportadora"}}) {
        // The labels hold accented letters and need UTF-8, while the keys are plain ASCII.
        auto *check = new QCheckBox(FervText::tr(QString::fromUtf8(label)));
        const QString wire = QString::fromLatin1(key);
        check->setObjectName(QStringLiteral("os-") + wire);
        // toggled() also fires when _refresh() calls setChecked(). Without the test, loading an
        // order would write its own values back to the controller as if the user had changed them.
        connect(check, &QCheckBox::toggled, this, [this, wire](bool on) {
            if (!_refreshing)
                _controller->setOrderValue(wire, on ? QStringLiteral("1") : QStringLiteral("0"));
        });
        _checks.insert(wire, check);
        checks->addWidget(check);
    }
    checks->addStretch();
    column->addLayout(checks);
    column->addStretch();
    return _box(QStringLiteral("Pedido / Equipamento"), column);
}

QWidget *ServiceOrderScreen::_buildCodesBox()
{
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(_field(QStringLiteral("Senha"), QStringLiteral("Senha")));
    left->addWidget(_field(QStringLiteral("PinSIM"), QStringLiteral("Pin SIM")));
    left->addWidget(_field(QStringLiteral("Acessorios"), QStringLiteral("Acessórios")));
    left->addWidget(_field(QStringLiteral("EstadoGeral"), QStringLiteral("Estado Geral")));
    left->addStretch();
    row->addLayout(left, 1);
    auto *right = new QWidget;
    right->setFixedWidth(140);
    auto *patternColumn = new QVBoxLayout(right);
    patternColumn->setContentsMargins(0, 0, 0, 0);
    patternColumn->addWidget(_plain(FervText::tr(QStringLiteral("Padrão de Desbloqueio"))));
    _pattern = new ServiceOrderPattern;
    _pattern->setObjectName(QStringLiteral("os-pattern"));
    // The grid only asks for a change. The value is stored in the controller first and reaches the
    // grid again through setValue() in _refresh(), so controller and drawing cannot drift apart.
    connect(_pattern, &ServiceOrderPattern::changeRequested, this,
            [this](const QString &value) { _controller->setOrderValue(QStringLiteral("PadraoDesbloqueio"), value); });
    patternColumn->addWidget(_pattern);
    _clearPattern = _small(QStringLiteral("Limpar"), QStringLiteral("os-clear-pattern"));
    // Stores an empty value, the same one a double tap on the grid asks for.
    connect(_clearPattern, &QPushButton::clicked, this,
            [this] { _controller->setOrderValue(QStringLiteral("PadraoDesbloqueio"), QString()); });
    patternColumn->addWidget(_clearPattern, 0, Qt::AlignLeft);
    patternColumn->addStretch();
    row->addWidget(right);
    return _box(QStringLiteral("Password / Acessórios"), row);
}

QWidget *ServiceOrderScreen::_buildConditionsBox()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        auto *line = _plain(QString::number(i + 1) + QStringLiteral(". ") + FervText::tr(conditions.at(i)) + u' ');
        line->setFont(BvLook::scaled(line->font(), 8.2 / 11.0));
        column->addWidget(line);
    }
    return _box(QStringLiteral("Condições Gerais"), column);
}

// Nothing here takes input: the captions and rules are for signing the printed sheet, with 24
// pixels left free above each rule.
QWidget *ServiceOrderScreen::_buildSignatures()
{
    auto *signatures = new QWidget;
    auto *row = new QHBoxLayout(signatures);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(30);
    for (const char *caption : {"Assinatura Rececionista", "Assinatura Cliente"}) {
        auto *block = new QVBoxLayout;
        block->addWidget(_plain(FervText::upper(QString::fromUtf8(caption))));
        block->addSpacing(24);
        auto *line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(BvLook::css(BvLook::Colour::text)));
        block->addWidget(line);
        row->addLayout(block, 1);
    }
    return signatures;
}

// Makes one labelled input with its message line and registers it under its wire key, which is how
// _refresh(), the edit handlers and the refused-field search find it again. Fields of the sheet's
// header get a written caption; the others show their label as a placeholder, which disappears
// once they hold text. The key also decides the kind of input: a text box for the customer's
// description, a single line otherwise, with a calendar button for the two dates.
QWidget *ServiceOrderScreen::_field(const QString &key, const QString &label, bool header)
{
    Field field;
    // Kept untranslated; _refresh() translates it when it names the refused fields.
    _labels.insert(key, label);
    field.box = new QWidget;
    auto *column = new QVBoxLayout(field.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (header) {
        field.caption = _plain(FervText::tr(label));
        column->addWidget(field.caption);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    if (key == u"DescricaoCliente") {
        field.text = new QPlainTextEdit;
        field.text->setObjectName(QStringLiteral("os-") + key);
        field.text->setPlaceholderText(FervText::tr(label));
        // The sheet writes no caption beside it: assistive tools read its name.
        field.text->setAccessibleName(FervText::tr(label));
        field.text->setFixedHeight(field.text->fontMetrics().lineSpacing() * 2 + 14);
        field.text->setPlainText(_controller->field(key));
        // textChanged() fires for setPlainText() as well as for typing, hence the test. It is
        // connected after the first fill so that the fill is not reported as an edit. The handler
        // looks the widget up by key, because `field` is a local that is gone by then.
        connect(field.text, &QPlainTextEdit::textChanged, this, [this, key] {
            if (!_refreshing)
                _controller->setField(key, _fields.value(key).text->toPlainText());
        });
        row->addWidget(field.text, 1);
    } else {
        field.line = new QLineEdit(_controller->field(key));
        field.line->setObjectName(QStringLiteral("os-") + key);
        if (!header)
            field.line->setPlaceholderText(FervText::tr(label));
        else
            field.caption->setBuddy(field.line);
        field.line->setAccessibleName(FervText::tr(label));
        // textEdited() fires for the user's typing but not for setText(), so this handler needs no
        // test of _refreshing.
        connect(field.line, &QLineEdit::textEdited, this,
                [this, key](const QString &text) { _controller->setField(key, text); });
        if (key == u"NIF")
            connect(field.line, &QLineEdit::returnPressed, this, &ServiceOrderScreen::search);
        row->addWidget(field.line, 1);
    }
    if (key == u"DataAbertura" || key == u"PrevisaoDiagnostico") {
        field.calendar = new QToolButton;
        field.calendar->setObjectName(QStringLiteral("os-calendar-") + key);
        field.calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
        field.calendar->setToolTip(FervText::tr(QStringLiteral("Escolher data")));
        field.calendar->setAccessibleName(field.calendar->toolTip());
        connect(field.calendar, &QToolButton::clicked, this, [this, key] { _run(_pickDate(key)); });
        row->addWidget(field.calendar);
    }
    column->addLayout(row);
    field.error = _plain(QString());
    field.error->setStyleSheet(_errorSheet());
    // Hidden without retained space, so a field that has never been refused takes no extra room.
    field.error->hide();
    column->addWidget(field.error);
    // The map stores a copy: pointers set on `field` after this line would be lost to the rest of
    // the screen.
    _fields.insert(key, field);
    return field.box;
}

// Makes an empty list. The entries and the chosen value are put in by _refresh(), so lists that
// load later need no rebuild.
QWidget *ServiceOrderScreen::_lookupField(const QString &name, const QString &label)
{
    _labels.insert(name, label);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(_plain(FervText::tr(label)));
    auto *list = new BvValueList;
    list->setObjectName(QStringLiteral("os-new-") + name);
    // The test keeps the refill in _refresh() from being stored as a choice made by the user.
    list->setOnChanged([this, name](const QVariant &value) {
        if (!_refreshing)
            _controller->setOrderValue(name, value.toString());
    });
    column->addWidget(list);
    auto *error = _plain(QString());
    error->setStyleSheet(_errorSheet());
    error->hide();
    column->addWidget(error);
    _lookups.insert(name, list);
    _lookupErrors.insert(name, error);
    return box;
}

// Opens a calendar on the date already typed and writes the chosen one back as text in the same
// form the user types. Cancelling leaves the field as it was.
QCoro::Task<> ServiceOrderScreen::_pickDate(QString key)
{
    // "05/03/2024" opens the calendar on 5 March 2024. Empty, partial or impossible text such as
    // "31/02/2024" gives an invalid date, and the calendar opens on today.
    QDate start = QDate::fromString(_controller->field(key).trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!start.isValid())
        start = QDate::currentDate();
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setWindowTitle(FervText::tr(QStringLiteral("Escolher data")));
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    // Dates before 1900 or after the first day of 2200 cannot be picked, even if one was typed.
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2200, 1, 1));
    calendar->setSelectedDate(start);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A double click or Enter on a day accepts it without a trip to the OK button.
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog is this screen's child: while it stands, so does the screen.
    const int result = co_await whileAlive(dialog, openDialog(dialog));
    // The calendar belongs to the dialog, so it is read before the dialog is given up. The dialog
    // is released whether the user accepted or cancelled.
    const QDate chosen = calendar->selectedDate();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return;
    _controller->setField(key, chosen.toString(QStringLiteral("dd/MM/yyyy")));
    // With typing the line edit already holds the text; here it does not, and this refresh writes
    // the date into it.
    _refresh();
}

// Two separate limits apply: read-only follows the rules for this key, while disabled means an
// action is running. A read-only field on an idle form can still be selected and copied from.
void ServiceOrderScreen::_refreshField(const QString &key, Field &field)
{
    const bool idle = !_controller->loading() && !_controller->busy();
    const bool readOnly = _controller->readOnly(key);
    const QString value = _controller->field(key);
    if (field.line) {
        // Writing only a differing text keeps the cursor, the selection and the undo history while
        // the user types, since the controller then already holds the same text.
        if (field.line->text() != value)
            field.line->setText(value);
        field.line->setReadOnly(readOnly);
        field.line->setEnabled(idle);
    } else if (field.text) {
        if (field.text->toPlainText() != value)
            field.text->setPlainText(value);
        field.text->setReadOnly(readOnly);
        field.text->setEnabled(idle);
    }
    if (field.calendar) {
        // The button is hidden where no date may be picked: when the order cannot be edited,
        // during an action, and for the opening date of a new order. Loading or a read-only field
        // merely disables it.
        const bool offered = _controller->canEdit() && !_controller->busy()
            && !(key == u"DataAbertura" && _controller->isNew());
        field.calendar->setVisible(offered);
        field.calendar->setEnabled(!_controller->loading() && !readOnly);
    }
    // A key without an error gives an empty string, which hides the label.
    _showFieldMessage(field.error, _controller->fieldErrors().value(key));
}

// Rewrites the whole form from the controller's state. It holds no state of its own beyond the
// _refreshing flag, so it can run at any time and as often as needed once the widgets exist.
void ServiceOrderScreen::_refresh()
{
    if (!_sheet)
        return;
    // Set until the last line so that the handlers ignore the writes in between. A return added
    // between the two would leave the form deaf to the user's edits.
    _refreshing = true;
    const ServiceOrderController &form = *_controller;
    const bool idle = !form.loading() && !form.busy();
    const bool fromEditor = form.fromEditor();
    _progress->setVisible(form.loading());
    // The refused fields are named above the sheet, all at once: their
    // messages may stand far apart, out of view.
    QStringList refused;
    for (const auto &[key, input] : _refusedInputs())
        refused.append(FervText::tr(_labels.value(key)));
    // One line serves three kinds of message, in this order: a failure, the list of refused
    // fields, then plain information. With the tax number and the name refused it ends in "NIF,
    // Nome."; the first two kinds take the error colour.
    const bool failed = !form.error().isEmpty() || !refused.isEmpty();
    if (!form.error().isEmpty())
        _message->setText(FervText::tr(form.error()));
    else if (!refused.isEmpty())
        _message->setText(FervText::format(QStringLiteral("Verifique os campos assinalados: {p0}."),
                                           {refused.join(QStringLiteral(", "))}));
    else
        _message->setText(FervText::tr(form.info()));
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(
        BvLook::css(failed ? BvLook::Colour::fieldError : BvLook::Colour::figureSales)));
    _message->setVisible(!_message->text().isEmpty());

    for (auto it = _fields.begin(); it != _fields.end(); ++it)
        _refreshField(it.key(), it.value());
    const bool existing = !form.isNew();
    // These keys must have been made by _field() before this runs: operator[] would otherwise
    // insert an entry whose box is null.
    for (const char16_t *key : {u"Marca", u"Modelo", u"EstadoGeral"})
        _fields[QString::fromUtf16(key)].box->setVisible(existing);

    _searchButton->setVisible(!fromEditor && !form.busy());
    _newButton->setVisible(!fromEditor && !form.busy());
    // Searching is off for a new order that already has its repair, so that a search cannot put
    // another order in its place before it is saved.
    _searchButton->setEnabled(idle && !(form.isNew() && !form.repair().isEmpty()));
    _newButton->setEnabled(idle);
    const qsizetype count = form.results().size();
    // A single result needs no arrows. With three results the positions run from 0 to 2: at 0 the
    // left arrow is off, at 2 the right one is, as 2 < 3 - 1 is false, and the label there reads
    // "3 / 3".
    _navigator->setVisible(!fromEditor && !form.busy() && count >= 2);
    _previous->setEnabled(!form.loading() && form.position() >= 1);
    _next->setEnabled(!form.loading() && form.position() < count - 1);
    _resultPosition->setText(QString::number(form.position() + 1) + QStringLiteral(" / ") + QString::number(count));

    _lookupBox->setVisible(form.isNew());
    for (auto it = _lookups.begin(); it != _lookups.end(); ++it) {
        QList<BvValueListEntry> entries;
        for (const Row &row : form.lookup(it.key()))
            entries.append({row.value(u"Codigo"), row.value(u"Descricao")});
        // The entries are replaced first and the order's value is put back after them, so a
        // refresh does not lose the choice.
        it.value()->setEntries(entries);
        it.value()->setInitialValue(form.orderValue(it.key()));
        // Once the repair exists these choices are fixed, although the lists stay in view for as
        // long as the order counts as new.
        it.value()->setEnabled(idle && form.repair().isEmpty());
        _showFieldMessage(_lookupErrors[it.key()], form.fieldErrors().value(it.key()));
    }
    for (auto it = _checks.begin(); it != _checks.end(); ++it) {
        it.value()->setChecked(form.checked(it.key()));
        it.value()->setEnabled(idle && form.canEdit());
    }
    _pattern->setValue(form.orderValue(QStringLiteral("PadraoDesbloqueio")));
    _pattern->setEnabled(idle && form.canEdit());
    // Hidden while busy, so the button is left out of the print and the grid above it is not.
    _clearPattern->setVisible(!form.busy());
    _clearPattern->setEnabled(idle && form.canEdit());

    // Depends on idleness alone, so an order that can no longer be edited can still be printed.
    _print->setEnabled(idle);
    _saveButton->setEnabled(form.canSave());
    _closedMark->setVisible(form.closed());
    _backButton->setEnabled(idle);
    _refreshHtml();
    _refreshing = false;
}

// Gives the refused inputs in reading order, for the message line and for the scroll to the first
// of them. The errors come from a hash, whose order is arbitrary, so the positions on the sheet
// decide.
QList<std::pair<QString, QWidget *>> ServiceOrderScreen::_refusedInputs() const
{
    QList<std::tuple<int, int, QString, QWidget *>> placed;
    const QHash<QString, QString> &errors = _controller->fieldErrors();
    for (auto it = errors.cbegin(); it != errors.cend(); ++it) {
        const QString &key = it.key();
        QWidget *input = nullptr;
        // An error key names either a field or a pick list. One that matches neither yields a null
        // pointer and is skipped below.
        if (_fields.contains(key))
            input = _fields.value(key).line ? static_cast<QWidget *>(_fields.value(key).line) : _fields.value(key).text;
        else
            input = _lookups.value(key);
        // isVisibleTo() looks only at what lies between the input and the sheet, so a hidden box
        // excludes its inputs, but a screen that is not yet on display does not.
        if (!input || !input->isVisibleTo(_sheet))
            continue;
        // The inputs have different parents, so their positions can be compared only after mapping
        // them all to the sheet.
        const QPoint at = input->mapTo(_sheet, QPoint(0, 0));
        placed.append({at.y(), at.x(), key, input});
    }
    // Sorted by height, then from left to right, then by key. Inputs at (20, 60) and (400, 60)
    // come in that order, and one at (400, 50) comes before both. The widget pointer takes no
    // part, so the result does not depend on addresses.
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a))
            < std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    QList<std::pair<QString, QWidget *>> inputs;
    for (const auto &[y, x, key, input] : placed)
        inputs.append({key, input});
    return inputs;
}

// Runs from the event loop after a refused save. If no error belongs to a visible input, the page
// and the focus stay as they are.
void ServiceOrderScreen::_showFirstRefused()
{
    const QList<std::pair<QString, QWidget *>> refused = _refusedInputs();
    if (refused.isEmpty())
        return;
    QWidget *first = refused.first().second;
    // The field with its caption and message.
    _scroll->ensureWidgetVisible(first->parentWidget(), 20, 40);
    // Lets the user type the correction at once.
    first->setFocus(Qt::OtherFocusReason);
}

QUrl ServiceOrderScreen::_serverAddress() const
{
    return QUrl(_controller->orders().api());
}

// Fills the company header and footer. It runs with each refresh, so it reloads a browser only
// when its HTML has changed.
void ServiceOrderScreen::_refreshHtml()
{
    // The header and footer come with the order, else with the sign-in.
    const auto company = [this](const QString &key, std::initializer_list<const char16_t *> fallbacks) {
        // The order's own value wins if it is not blank; otherwise the sign-in's values are tried
        // in the order given, and the first that is not blank is used. If all are blank, the
        // order's blank value is returned.
        QString html = _controller->orderValue(key);
        if (html.trimmed().isEmpty()) {
            for (const char16_t *name : fallbacks) {
                const QString value = _controller->session().raw.value(QStringView(name));
                if (!value.trimmed().isEmpty()) {
                    html = value;
                    break;
                }
            }
        }
        return html;
    };
    const QString header = company(QStringLiteral("CabecalhoEmpresa"),
                                   {u"CabecalhoEmpresa", u"Cabecalho", u"Cabeçalho", u"Empresa_Cabecalho"});
    // Text of spaces alone counts as blank, so the company's description is shown instead of an
    // empty area.
    const bool blank = header.trimmed().isEmpty();
    _header->setVisible(!blank);
    _headerFallback->setVisible(blank);
    _headerFallback->setText(_controller->session().descricao);
    // The "shown" property remembers the HTML last loaded into this widget. Browsers made by a
    // rebuild do not have it yet, so they are loaded again.
    if (!blank && _header->property("shown").toString() != header) {
        _header->setServerHtml(header, _serverAddress(), QSize(260, 70));
        _header->setProperty("shown", header);
    }
    const QString footer = QStringLiteral("<div style=\"text-align:center\">")
        + company(QStringLiteral("RodapeEmpresa"), {u"RodapeEmpresa", u"Rodape", u"Empresa_Rodape"})
        + QStringLiteral("</div>");
    // The footer always carries its centring wrapper, so even an empty one differs from the unset
    // property and is loaded once.
    if (_footer->property("shown").toString() != footer) {
        _footer->setServerHtml(footer, _serverAddress(), QSize(260, 22));
        _footer->setProperty("shown", footer);
    }
}
