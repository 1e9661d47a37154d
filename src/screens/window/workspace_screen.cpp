/*
 * Builds the main workspace: a dark rail, a header, a body and a drawer that floats above them,
 * all driven by one WorkspaceController. User actions go to the controller, whose changed signal
 * comes back through _refresh, and that redraws header and body from the controller's state. The
 * body is a stack holding either the shared list pane or a widget made for the current module;
 * inside the pane an open record's editor goes before an error, a message and the list. The same
 * class also serves as the supplier-document copy, which lives on the page stack and hands other
 * modules back to the screen that opened it. The widgets must all be built before texts are set
 * and the first refresh runs, since both reach into rail, header, body and drawer.
 */
#include "screens/window/workspace_screen.h"

#include "models/app_brand.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/assistant/ai_screen.h"
#include "screens/documents/document_delete_dialog.h"
#include "screens/documents/document_editor_view.h"
#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_editor_view.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/debt_receipt_view.h"
#include "screens/finance/finance_document_printer.h"
#include "screens/finance/fiscal_view.h"
#include "screens/finance/fiscal_view_controller.h"
#include "screens/kanban/kanban_screen.h"

#include "screens/pos/host/embedded_pos_screen.h"
#include "screens/repairs/repair_home_controller.h"
#include "screens/repairs/ferv_native_screen.h"
#include "screens/supplier_import/supplier_import_dialog.h"
#include "screens/finance/current_account_view.h"
#include "screens/documents/document_search_view.h"
#include "screens/entities/entity_list_controller.h"
#include "screens/entities/entity_list_view.h"
#include "screens/workspace/read_only_bv_form.h"
#include "screens/workspace/tablet_admin_screen.h"
#include "screens/catalog/workspace_catalog.h"
#include "screens/catalog/workspace_catalog_cards.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/finance/workspace_current_account.h"
#include "screens/workspace/workspace_dashboard.h"
#include "screens/documents/workspace_document_search.h"
#include "screens/documents/workspace_document_card.h"
#include "screens/documents/workspace_documents.h"
#include "services/workspace/workspace_modules.h"
#include "screens/documents/workspace_supplier_import.h"
#include "screens/workspace/workspace_table.h"
#include "platform/http_client.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_delete_text.h"
#include "services/client/entity_session_search.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "widgets/brevant_privacy_footer.h"
#include "widgets/bv_look.h"
#include "widgets/details_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/document_print_open.h"
#include "widgets/page_stack.h"
#include "widgets/panel_rebuild.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/scroll_to_top.h"
#include "widgets/shipped_icon.h"
#include "widgets/shipped_png.h"
#include "widgets/toast.h"
#include "widgets/unavailable_page.h"

#include <QButtonGroup>
#include <QCoroTask>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Modules = WorkspaceModules::Index;

QIcon _icon(const QString &name)
{
    return ShippedIcon::icon(name);
}

// The brand image `side` across, read by the shipped PNG reader.
QPixmap _logo(int side, qreal ratio)
{
    // Read at device pixels and then marked with the ratio, so it stays sharp: a side of 40 at
    // ratio 2 reads 80 x 80 pixels and still takes 40 x 40 in the layout.
    QPixmap logo = QPixmap::fromImage(ShippedPng::read(AppBrand::logo(), QSize(side, side) * ratio));
    logo.setDevicePixelRatio(ratio);
    return logo;
}

// The dim layer behind the open drawer; a tap closes the drawer.
class Backdrop : public QWidget {
public:
    // May stay empty; a press then does nothing.
    std::function<void()> onTap;
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), BvLook::Colour::drawerBackdrop); }
    // The press is not passed to the base class, so it stays accepted and goes no further than
    // this layer while the drawer is open.
    void mousePressEvent(QMouseEvent *) override
    {
        if (onTap)
            onTap();
    }
};

// A box filled through its palette. The automatic fill has to be on, because a plain child widget
// otherwise lets its parent's background show through.
QWidget *_colouredBox(const QColor &colour, QWidget *parent = nullptr)
{
    auto *box = new QWidget(parent);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, colour);
    box->setPalette(palette);
    return box;
}

// A square button made to the rail's measure: the rail is 58 wide with margins of 7 on both sides,
// which leaves exactly the 44 set here. Changing one of these numbers means changing the others.
// It has no parent until the rail's layout takes it in.
QToolButton *_railButton(const QString &icon)
{
    auto *button = new QToolButton;
    button->setIcon(_icon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setFixedSize(44, 44);
    // The style draws the hover panel in the button colour: the light one of
    // the pages would hide the white mark on the dark rail.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, BvLook::Colour::drawerSelected);
    button->setPalette(palette);
    return button;
}

// Shows the page that says a screen is not available yet, until it closes.
QCoro::Task<> _showUnavailable(QPointer<QWidget> from, QString title)
{
    // The parameters are values and a QPointer because the coroutine outlives the call that
    // started it: a reference to the caller's title could dangle while the page is up. Without a
    // page stack around the widget nothing is shown.
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack)
        co_return;
    auto *page = new UnavailablePage(title);
    QPointer<UnavailablePage> shown = page;
    // The stack is the connection's context, so the handler goes away with it; the QPointer covers
    // a page already deleted when the signal arrives. Popping the page is what ends the wait on
    // push below.
    QObject::connect(page, &UnavailablePage::back, stack, [stack, shown] {
        if (shown)
            stack->pop(shown);
    });
    co_await stack->push(page);
}

// The kanban boards, until the user leaves them.
QCoro::Task<> _showKanban(QPointer<QWidget> from, std::shared_ptr<BrevantService> service, BrevantSession session)
{
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack)
        co_return;
    auto *page = new KanbanScreen(std::move(service), std::move(session));
    QPointer<KanbanScreen> shown = page;
    QObject::connect(page, &KanbanScreen::back, stack, [stack, shown] {
        if (shown)
            stack->pop(shown);
    });
    // Started after the back signal is connected, so a request to leave is heard from the first
    // moment.
    page->start();
    co_await stack->push(page);
}

// Puts back, when it goes, the language in force when it was made.
class LanguageKeeper {
public:
    // Reads the configured code once, before anyone gets a chance to change it.
    LanguageKeeper() : _configured(PosLocaleController::configuredCode()) { }
    // Two ways back are needed: a code that was configured is set again, while the absence of one
    // means the device's language was followed, and that is a mode of its own, not a code that
    // could be stored.
    ~LanguageKeeper()
    {
        if (_configured)
            PosLocaleController::useConfiguredCode(*_configured);
        else
            PosLocaleController::followDevice();
    }
    // A copy would put the language back a second time, at the end of its own life and perhaps
    // over a later choice.
    LanguageKeeper(const LanguageKeeper &) = delete;
    LanguageKeeper &operator=(const LanguageKeeper &) = delete;

private:
    // Empty when no language was configured at the time of construction.
    std::optional<QString> _configured;
};

// The point of sale may change the language; the one in force before it
// comes back when it closes, whatever way it closes. True when its session
// expired.
QCoro::Task<bool> _openPos(QPointer<QWidget> from, BrevantSession session, QString endpoint)
{
    // Has to be made before the page is. It lives in the coroutine's frame, so it goes, and
    // restores the language, on a normal return as well as when the frame is destroyed early. On
    // the early return below it merely sets again what was in force.
    const LanguageKeeper keeper;
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack)
        co_return false;
    // The page's closing value arrives as a QVariant; a page closed without one gives an invalid
    // QVariant, which reads as false, that is, session not expired.
    const QVariant result = co_await stack->push(new EmbeddedPosScreen(std::move(session), std::move(endpoint)));
    co_return result.toBool();
}

} // namespace

// Service and session are moved into the controller, so the parameters are spent after the
// initialiser list; everything below reads both back through _controller.
WorkspaceScreen::WorkspaceScreen(std::shared_ptr<BrevantService> service, BrevantSession session,
                                 SelectorFactory companySelector, bool supplierDocuments, ForwardModule forward,
                                 QWidget *parent)
    : QWidget(parent),
      _controller(new WorkspaceController(std::move(service), std::move(session), supplierDocuments, this)),
      _selectorFactory(std::move(companySelector)), _forward(std::move(forward)), _supplierDocuments(supplierDocuments)
{
    // Comes before the connections, so that a handler run by a controller signal finds its widgets
    // made.
    _build();
    connect(_controller, &WorkspaceController::changed, this, &WorkspaceScreen::_refresh);
    connect(_controller, &WorkspaceController::pageRequested, this, &WorkspaceScreen::_openPage);
    // The handler looks at _forward when the signal comes, not now. _openPage depends on this: it
    // fills in the copy's _forward only after the copy has been constructed.
    connect(_controller, &WorkspaceController::forwardModule, this, [this](int module) {
        if (_forward)
            _forward(module);
    });
    connect(_controller, &WorkspaceController::sessionEnded, this, &WorkspaceScreen::_onSessionEnded);
    connect(_controller, &WorkspaceController::closed, this, &WorkspaceScreen::_closePage);
    connect(_controller, &WorkspaceController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    // The printer, the current account and the document search must exist before the texts are
    // built: _retranslate ends in _refresh, which may make a module's own view, and _makeOwnBody
    // hands these objects to it.
    _financePrinter =
        new FinanceDocumentPrinter(FinanceService(_controller->service(), _controller->session()), this, this);
    connect(_financePrinter, &FinanceDocumentPrinter::notice, this,
            [this](const QString &text) { Toast::show(this, text); });
    _currentAccount = new WorkspaceCurrentAccount(_controller, this);
    _documentSearch = new WorkspaceDocumentSearch(*_controller, this);
    const QPointer<QWidget> context = this;
    // A plain function that returns a task, not a coroutine itself. A coroutine lambda keeps its
    // captures in the lambda object, which may be gone while it waits; here the values are passed
    // on as arguments instead. Once the screen is gone it returns a task that is already finished.
    _currentAccount->setStatementOpener([context](Row row) -> QCoro::Task<> {
        if (!context)
            return []() -> QCoro::Task<> { co_return; }();
        return openCurrentAccountPrint(context, std::move(row));
    });
    FervText::build(this, [this] { _retranslate(); });
    // Sets the first geometry without waiting for a resize event: the company block's width limits
    // and the places of backdrop and drawer.
    _arrange();
    // Every copy loads its first module: the supplier-document copy starts on
    // the documents module (its controller put it there), the main one on home.
    TaskStarter::start(this, _controller->load());
}

WorkspaceScreen::~WorkspaceScreen()
{
    // The controller is a child object and still exists at this point: children are deleted after
    // this body, in the base class's destructor. That makes this the place to stop a search that
    // is still waiting.
    _controller->cancelPendingSearch();
}

// Lays out the rail beside a column of header and body, with the privacy footer across the full
// width below. The drawer comes last and belongs to no layout. _refreshHeader touches widgets from
// the header, the body (_pull) and the drawer (_drawerEntries), so nothing may call it until this
// method has finished.
void WorkspaceScreen::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(_buildRail());
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addWidget(_buildBody(), 1);
    row->addLayout(column, 1);
    outer->addLayout(row, 1);
    outer->addWidget(new BrevantPrivacyFooter(_controller->session().lingua));
    _buildDrawer();
}

// The stretch between menu and sign-out pushes the latter to the rail's foot. Whether sign-out
// shows at all depends on the module and is settled in _refreshHeader.
QWidget *WorkspaceScreen::_buildRail()
{
    auto *rail = _colouredBox(BvLook::Colour::rail);
    rail->setFixedWidth(58);
    auto *layout = new QVBoxLayout(rail);
    layout->setContentsMargins(7, 10, 7, 10);
    auto *logo = new QLabel;
    logo->setPixmap(_logo(40, logo->devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);
    _railMenu = _railButton(QStringLiteral("menu-white"));
    _railMenu->setObjectName(QStringLiteral("rail-menu"));
    _railSignOut = _railButton(QStringLiteral("logout-white"));
    _railSignOut->setObjectName(QStringLiteral("rail-sign-out"));
    connect(_railMenu, &QToolButton::clicked, this, &WorkspaceScreen::openDrawer);
    connect(_railSignOut, &QToolButton::clicked, this, [this] { logout(); });
    layout->addWidget(logo);
    layout->addWidget(_railMenu, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(_railSignOut, 0, Qt::AlignHCenter);
    return rail;
}

// Makes the header's widgets mostly without texts: _retranslate fills in what depends on the
// language, and _refreshHeader what depends on the module or the window's width.
QWidget *WorkspaceScreen::_buildHeader()
{
    auto *header = _colouredBox(BvLook::Colour::base);
    header->setObjectName(QStringLiteral("workspace-header"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(14, 8, 14, 8);
    // One line, cut with an ellipsis at whatever width the header leaves it.
    _title = new ElidedLabel;
    _title->setObjectName(QStringLiteral("module-title"));
    // The lower limit only; _refreshHeader sets the upper one from the window's width.
    _title->setMinimumWidth(40);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::moduleTitle, true));
    _pos = new QPushButton(_icon(QStringLiteral("cash-register")), {});
    _pos->setObjectName(QStringLiteral("pos"));
    _ai = new QPushButton(_icon(QStringLiteral("ai")), {});
    _ai->setObjectName(QStringLiteral("ai"));
    for (QPushButton *button : {_pos, _ai})
        BvLook::setButtonKind(button, BvLook::ButtonKind::text);
    connect(_pos, &QPushButton::clicked, this, [this] { select(Modules::pos); });
    // The assistant opens as a page above the workspace, so it needs a page stack around this
    // screen; without one the click does nothing.
    connect(_ai, &QPushButton::clicked, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            TaskStarter::start(this, stack->push(new AiScreen(_controller->session(), _controller->service()->api())));
    });

    // The shortcuts scroll sideways in their own strip, so that many of them, or long
    // translations, do not force the window wider: the strip may shrink to 60.
    auto *strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->setMaximumHeight(44);
    strip->setMinimumWidth(60);
    auto *shortcuts = new QWidget;
    auto *shortcutLayout = new QHBoxLayout(shortcuts);
    shortcutLayout->setContentsMargins(0, 0, 0, 0);
    for (const WorkspaceShortcut &shortcut : WorkspaceModules::shortcuts()) {
        auto *button = new QPushButton(_icon(shortcut.icon), {});
        BvLook::setButtonKind(button, BvLook::ButtonKind::text);
        // Keeps the untranslated title with the button. _retranslate translates from it each time;
        // starting from the shown text would mean translating a text that is already in another
        // language.
        button->setProperty("sourceTitle", shortcut.title);
        button->setObjectName(QStringLiteral("shortcut-") + shortcut.icon);
        // The shortcut is copied into the handler, which is called long after the loop variable
        // has gone.
        connect(button, &QPushButton::clicked, this, [this, shortcut] { _openShortcut(shortcut); });
        shortcutLayout->addWidget(button);
        _shortcuts.append(button);
    }
    shortcutLayout->addStretch();
    strip->setWidget(shortcuts);

    _companyBlock = new QWidget;
    _companyBlock->setObjectName(QStringLiteral("company-header"));
    auto *company = new QVBoxLayout(_companyBlock);
    company->setContentsMargins(0, 0, 0, 0);
    company->setSpacing(2);
    _companyLabel = new QLabel;
    const QFont small = BvLook::scaled(_companyLabel->font(), BvLook::FontSize::small);
    _companyLabel->setFont(small);
    // On one line, cut with an ellipsis in the narrow block.
    _userLabel = new ElidedLabel(_controller->session().utilizador);
    _userLabel->setObjectName(QStringLiteral("user-name"));
    _userLabel->setFont(small);
    company->addWidget(_companyLabel);
    // Both an empty factory and a null result leave the block with just its label and the user's
    // name. The layout takes the widget over, so the factory has to make a new one on each call:
    // the supplier-document copy is given the same factory and calls it too.
    if (_selectorFactory) {
        if (QWidget *selector = _selectorFactory())
            company->addWidget(selector);
    }
    company->addWidget(_userLabel);

    _refreshButton = new QToolButton;
    _refreshButton->setObjectName(QStringLiteral("refresh"));
    _refreshButton->setIcon(_icon(QStringLiteral("refresh")));
    _refreshButton->setAutoRaise(true);
    // Goes through _reload rather than straight to the controller, so that the button and the pull
    // gesture follow the same rules.
    connect(_refreshButton, &QToolButton::clicked, this, &WorkspaceScreen::_reload);
    _signOut = new QPushButton(_icon(QStringLiteral("logout")), {});
    _signOut->setObjectName(QStringLiteral("sign-out"));
    BvLook::setButtonKind(_signOut, BvLook::ButtonKind::text);
    connect(_signOut, &QPushButton::clicked, this, [this] { logout(); });

    layout->addWidget(_title, 0, Qt::AlignVCenter);
    layout->addWidget(_pos);
    layout->addWidget(_ai);
    layout->addWidget(strip, 1);
    // Extra width goes to the company block first, up to its breakpoint width.
    layout->addWidget(_companyBlock, 4);
    layout->addWidget(_refreshButton);
    layout->addWidget(_signOut);
    return header;
}

// Builds the body stack with its one lasting page, the list page; _refreshBody adds a module's own
// widget beside it when needed. The pane inside that page has the filter panel, the progress bar
// and the _content stack from top to bottom. _content starts with five lasting pages, and the
// record editors join it while they are open.
QWidget *WorkspaceScreen::_buildBody()
{
    _body = new QStackedWidget;
    _body->setObjectName(QStringLiteral("workspace-body"));

    // The list pane: filter panel, progress bar and one of the contents.
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("list-pane"));
    // The dashboard takes its width from the pane once the pane is laid out.
    pane->installEventFilter(this);
    _paneInner = pane;
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);

    _filterPanel = new QWidget;
    auto *filter = new QVBoxLayout(_filterPanel);
    filter->setContentsMargins(0, 0, 0, 0);
    _searchLabel = new QLabel;
    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("search"));
    _search->setMaxLength(150);
    _search->addAction(_icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // Must stay the last action of the field: _retranslate finds it as the last one to give it its
    // tooltip.
    QAction *clear = _search->addAction(_icon(QStringLiteral("clear")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clear-search"));
    // Clearing the field from code does not emit textEdited, so the controller has to be told
    // separately that the search is gone.
    connect(clear, &QAction::triggered, this, [this] {
        _search->clear();
        _controller->clearSearch();
    });
    // textEdited reports what the user types but not setText, so the text _refreshBody writes into
    // the field does not come back to the controller as a new search.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setSearchText(text); });
    // The first argument, false, asks for a fresh load rather than the next rows; the second,
    // true, has the session's entity list read again, as in _reload.
    _searchButton = bvButton(QStringLiteral("Pesquisar"),
                             [this] { TaskStarter::start(this, _controller->load(false, true)); });
    _searchButton->setObjectName(QStringLiteral("entity-search"));
    searchRow->addWidget(_search, 1);
    searchRow->addSpacing(12);
    searchRow->addWidget(_searchButton);
    // Small, on at most two lines.
    _searchHint = new ElidedLabel({}, 2);
    _searchHint->setObjectName(QStringLiteral("entity-search-hint"));
    _searchHint->setFont(BvLook::scaled(_searchHint->font(), BvLook::FontSize::hint));
    filter->addWidget(_searchLabel);
    filter->addLayout(searchRow);
    filter->addWidget(_searchHint);
    // Made ahead of the two cards, because both take it by reference.
    _catalog = new WorkspaceCatalog(*_controller, this);
    _catalogCard = new CatalogFilterCard(*_controller, *_catalog);
    _categoryCard = new CategoryFilterCard(*_catalog);
    filter->addWidget(_catalogCard);
    filter->addWidget(_categoryCard);
    _documents = new WorkspaceDocuments(*_controller, this);
    // The document code asks for a row through this function and so needs no window of its own.
    // The QPointer keeps the function from holding a dangling screen if it is called late.
    _documents->setPicker([self = QPointer<WorkspaceScreen>(this)](RowPickRequest request) {
        return RowSearchDialog::pick(self, std::move(request));
    });
    // Works like the picker: the question belongs to the dialog, and the steps that delete the
    // document and read it again are handed through to it unchanged.
    _documents->setDeleteAsker([self = QPointer<WorkspaceScreen>(this)](
                                   QString document, QString language, std::function<QCoro::Task<>()> remove,
                                   std::function<QCoro::Task<WriteOutcomes::Reread>()> reread) {
        return DocumentDeleteDialog::ask(self, std::move(document), std::move(language), std::move(remove),
                                         std::move(reread));
    });
    connect(_documents, &WorkspaceDocuments::changed, this, &WorkspaceScreen::_refresh);
    auto *documentCard = new WorkspaceDocumentCard(*_controller, *_documents);
    _documentCard = documentCard;
    filter->addWidget(_documentCard);
    _supplierImport = new WorkspaceSupplierImport(*_controller, *_documents, this);
    // Service and session are read when the dialog is opened, not when this is set, so the dialog
    // gets the session the controller holds at that moment. The task ends with the created
    // document's row, or with none.
    _supplierImport->setDialogOpener([this](WorkspaceSupplierImport::NewArticle newArticle) {
        return SupplierImportDialog::present(this, _controller->service(), _controller->session(),
                                             std::move(newArticle));
    });
    _supplierImport->setArticleEditor([this](QString description) {
        return WorkspaceSupplierImport::editArticle(this, *_catalog, std::move(description));
    });
    documentCard->setSupplierImport(_supplierImport);
    // The header alone is enough here: what it takes from the import is articleOpen, which hides
    // the assistant button.
    connect(_supplierImport, &WorkspaceSupplierImport::changed, this, &WorkspaceScreen::_refreshHeader);

    _progress = new QProgressBar;
    // A range from 0 to 0 makes the bar a busy indicator without a percentage, as the length of a
    // load is not known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    // Its place is kept while no load runs, so the list never jumps.
    QSizePolicy progressPolicy = _progress->sizePolicy();
    progressPolicy.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(progressPolicy);

    _content = new QStackedWidget;
    _errorCard = new QWidget;
    auto *errorLayout = new QVBoxLayout(_errorCard);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("load-error"));
    // The text may come from a server; as plain text, any angle brackets in it are shown as they
    // are instead of being taken for markup.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    _retryLoad = bvButton(
        QStringLiteral("Tentar novamente"), [this] { TaskStarter::start(this, _controller->load()); }, true);
    _retryLoad->setObjectName(QStringLiteral("retry-load"));
    errorLayout->addStretch();
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(_retryLoad, 0, Qt::AlignCenter);
    errorLayout->addStretch();
    _message = new QLabel;
    _message->setObjectName(QStringLiteral("body-message"));
    _message->setTextFormat(Qt::PlainText);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    // The table asks for each cell's text through this function, so formatting stays with the
    // controller's cells and the table holds plain rows.
    _table = new WorkspaceTable(_controller->columns(), [this](const Row &row, const WorkspaceColumn &column) {
        return _controller->cells().tableValue(row, column);
    });
    _table->setObjectName(QStringLiteral("module-table"));
    // The table grows with its rows; the page around it scrolls.
    _tableScroll = new QScrollArea;
    _tableScroll->setObjectName(QStringLiteral("module-page"));
    _tableScroll->setWidgetResizable(true);
    _tableScroll->setFrameShape(QFrame::NoFrame);
    auto *tablePage = new QWidget;
    auto *tableLayout = new QVBoxLayout(tablePage);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(_table);
    tableLayout->addStretch();
    _tableScroll->setWidget(tablePage);
    connect(_table, &WorkspaceTable::rowActivated, this, &WorkspaceScreen::_details);
    // load(true) asks for further rows of the same list, unlike the fresh load of _reload.
    connect(_table, &WorkspaceTable::loadMore, this, [this] { TaskStarter::start(this, _controller->load(true)); });
    // The table does not sort by itself: the controller's cells keep the order, and _showPaneBody
    // passes the sorted rows and the sort mark back to the table.
    connect(_table, &WorkspaceTable::sortRequested, this,
            [this](const QString &title) { _controller->cells().setSort(title); });
    _dashboardScroll = new QScrollArea;
    _dashboardScroll->setWidgetResizable(true);
    _dashboardScroll->setFrameShape(QFrame::NoFrame);
    _dashboard = new WorkspaceDashboard;
    _dashboard->setObjectName(QStringLiteral("dashboard"));
    _dashboardScroll->setWidget(_dashboard);
    // Customers and suppliers have a list of their own, fed with the rows
    // the workspace loads.
    _entityList = new EntityListController(
        _controller->service(), _controller->session(),
        [this] {
            // Worked out on each call, so the list controller can compare the module and the load
            // generation before and after a wait and notice that the workspace has moved on.
            return EntityListController::Context{_controller->moduleIndex(), _controller->loadGeneration()};
        },
        this);
    _entityListView = new EntityListView(_entityList);
    _entityListView->setObjectName(QStringLiteral("entity-list"));
    connect(_entityList, &EntityListController::loadMoreRequested, this,
            [this] { TaskStarter::start(this, _controller->load(true)); });
    connect(_entityList, &EntityListController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    connect(_entityList, &EntityListController::editorRequested, this, &WorkspaceScreen::_openEntity);
    // Pages are chosen by widget, never by number, so editors can be added and removed later
    // without upsetting this order.
    _content->addWidget(_errorCard);
    _content->addWidget(_message);
    _content->addWidget(_tableScroll);
    _content->addWidget(_dashboardScroll);
    _content->addWidget(_entityListView);

    paneLayout->addWidget(_filterPanel);
    paneLayout->addWidget(_progress);
    paneLayout->addWidget(_content, 1);
    _listPane = bvPaper(pane);

    auto *wrapper = new QWidget;
    auto *wrapperLayout = new QVBoxLayout(wrapper);
    wrapperLayout->setContentsMargins(BvLook::Space::paper, BvLook::Space::paper, BvLook::Space::paper,
                                      BvLook::Space::paper);
    wrapperLayout->addWidget(_listPane);
    _listPage = wrapper;
    _body->addWidget(wrapper);
    _pull = new PullToRefresh(_body);
    connect(_pull, &PullToRefresh::refreshRequested, this, &WorkspaceScreen::_reload);
    return _body;
}

// The module load, as the header's refresh button and a pull run it.
void WorkspaceScreen::_reload()
{
    // No second load starts while one runs. The header disables the button and the pull during a
    // load as well, but that takes effect with a header refresh; this check holds at once.
    if (_controller->loading())
        return;
    // The entity search reads the session's list again.
    const bool entities = _controller->module().request == WorkspaceRequest::entitySearch;
    TaskStarter::start(this, _controller->load(false, entities));
}

// Backdrop and drawer are direct children of the screen outside its layout, so they lie over the
// other widgets and push nothing aside. The price is that nobody sizes them automatically:
// _arrange has to do it on every resize.
void WorkspaceScreen::_buildDrawer()
{
    auto *backdrop = new Backdrop(this);
    backdrop->onTap = [this] { closeDrawer(); };
    backdrop->hide();
    _backdrop = backdrop;

    _drawer = _colouredBox(BvLook::Colour::drawer, this);
    _drawer->setObjectName(QStringLiteral("drawer"));
    // The same width stands in _arrange, which places the drawer; the two must be changed
    // together.
    _drawer->setFixedWidth(292);
    _drawer->hide();
    auto *layout = new QVBoxLayout(_drawer);
    layout->setContentsMargins(0, 12, 0, 12);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 0, 16, 8);
    auto *logo = new QLabel;
    logo->setPixmap(_logo(46, logo->devicePixelRatioF()));
    // On one line, cut with an ellipsis should a translation not fit.
    _drawerName = new ElidedLabel;
    _drawerName->setObjectName(QStringLiteral("drawer-title"));
    QFont bold = _drawerName->font();
    bold.setBold(true);
    _drawerName->setFont(bold);
    QPalette onDark = _drawerName->palette();
    onDark.setColor(QPalette::WindowText, BvLook::Colour::onDark);
    _drawerName->setPalette(onDark);
    head->addWidget(logo);
    head->addWidget(_drawerName, 1, Qt::AlignVCenter);
    layout->addLayout(head);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("drawer-scroll"));
    _drawerScroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent }"
                                         "QScrollBar:vertical { width: 6px; background: transparent }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0 }")
                              .arg(BvLook::css(BvLook::Colour::drawerLine)));
    auto *entries = new QWidget;
    // A sheet without a selector applies to the children too, so headings and unchecked entries
    // let the drawer's colour through.
    entries->setStyleSheet(QStringLiteral("background: transparent"));
    _drawerList = new QVBoxLayout(entries);
    // Entries only say which module they choose; the checked one follows the
    // current module, and a module in no section checks none.
    _drawerEntries = new QButtonGroup(this);
    _drawerEntries->setExclusive(false);
    // The id is the module's index, given to the button by addButton in _retranslate.
    connect(_drawerEntries, &QButtonGroup::idClicked, this, [this](int index) { select(index, true); });
    _drawerList->setContentsMargins(8, 0, 8, 0);
    scroll->setWidget(entries);
    layout->addWidget(scroll, 1);
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::drawerLine)));
    layout->addWidget(rule);
    auto *signOut = new QPushButton(_icon(QStringLiteral("logout-white")), {});
    signOut->setObjectName(QStringLiteral("drawer-sign-out"));
    signOut->setFlat(true);
    signOut->setStyleSheet(
        QStringLiteral("color: %1; text-align: left; padding: 8px 16px").arg(BvLook::css(BvLook::Colour::onDark)));
    connect(signOut, &QPushButton::clicked, this, [this] { logout(true); });
    layout->addWidget(signOut);
}

bool WorkspaceScreen::drawerOpen() const
{
    // Visibility in Qt includes the parents, so this is false while the screen itself is hidden,
    // even if the drawer was opened before.
    return _drawer->isVisible();
}

void WorkspaceScreen::openDrawer()
{
    _arrange();
    // From its top each time, so that its entries stand where they stood
    // the first time.
    _drawerScroll->verticalScrollBar()->setValue(0);
    // The order of raising counts: the backdrop first, above the page, then the drawer above the
    // backdrop. The other way round the dim layer would cover the drawer and catch its clicks.
    _backdrop->show();
    _backdrop->raise();
    _drawer->show();
    _drawer->raise();
}

void WorkspaceScreen::closeDrawer()
{
    _drawer->hide();
    _backdrop->hide();
}

void WorkspaceScreen::select(int index, bool fromDrawer)
{
    // Closed here and not in a refresh, because some modules open a page or are forwarded, and the
    // drawer would then still be open when the user comes back.
    if (fromDrawer)
        closeDrawer();
    _controller->selectModule(index);
}

void WorkspaceScreen::logout(bool fromDrawer)
{
    if (fromDrawer)
        closeDrawer();
    // Only asks the controller. The screen itself closes in _closePage, which answers the
    // controller's closed signal.
    _controller->logout();
}

// The two uses of this class close differently. The supplier-document copy was pushed by _openPage
// and takes itself off the page stack; the main screen leaves it to its owner, through
// closeRequested.
void WorkspaceScreen::_closePage()
{
    if (_supplierDocuments) {
        if (PageStack *stack = PageStack::of(this))
            stack->pop(this);
        return;
    }
    Q_EMIT closeRequested();
}

void WorkspaceScreen::_pushUnavailable(const QString &title)
{
    TaskStarter::start(this, _showUnavailable(this, title));
}

void WorkspaceScreen::_openShortcut(const WorkspaceShortcut &shortcut)
{
    // A shortcut either names a module, which then goes the same way as a drawer entry, or is told
    // apart by its title. The comparison uses the untranslated title the shortcut carries, so it
    // holds in every language. A title that matches none of the cases leads to the page for
    // unavailable screens.
    if (shortcut.module) {
        select(*shortcut.module);
    } else if (shortcut.title == u"Kanban") {
        TaskStarter::start(this, _showKanban(this, _controller->service(), _controller->session()));
    } else if (shortcut.title == u"Agenda") {
        if (PageStack *stack = PageStack::of(this))
            TaskStarter::start(this, stack->push(new AgendaScreen(_controller->service(), _controller->session())));
    } else {
        _pushUnavailable(shortcut.title);
    }
}

// Opens modules that are pages above the workspace instead of bodies inside it. The switch has no
// default, so a compiler that checks enum switches can point out a page kind added later.
void WorkspaceScreen::_openPage(int module)
{
    const WorkspaceModule &chosen = WorkspaceModules::module(module);
    switch (chosen.page) {
    case WorkspacePage::none:
        return;
    case WorkspacePage::supplierDocuments: {
        PageStack *stack = PageStack::of(this);
        if (!stack)
            return;
        const auto &service = _controller->service();
        // The copy gets a service of its own that shares the address and the client. The
        // supplierDocuments setting therefore applies to the copy alone and leaves the main
        // screen's service as it was.
        auto supplier = BrevantService::create(
            {.api = service->api(), .client = service->client(), .supplierDocuments = true});
        QPointer<WorkspaceScreen> self = this;
        auto *copy = new WorkspaceScreen(supplier, _controller->session(), _selectorFactory, true, {});
        QPointer<WorkspaceScreen> shownCopy = copy;
        // Set after construction because the function needs a pointer to the copy. When a module
        // is chosen there that the copy does not show, its controller emits forwardModule with the
        // index; this takes the copy off the stack and then selects that index on the main screen,
        // if it still exists.
        copy->_forward = [self, shownCopy, stack](int index) {
            if (shownCopy)
                stack->pop(shownCopy);
            if (self)
                self->select(index);
        };
        TaskStarter::start(this, stack->push(copy));
        return;
    }
    case WorkspacePage::pointOfSale: {
        QPointer<WorkspaceScreen> self = this;
        // The follow-up runs after _openPos has ended, so its LanguageKeeper has already put the
        // workspace's language back, and the message about the ended session appears in that
        // language.
        TaskStarter::start(this, _openPos(this, _controller->session(), _controller->service()->api()),
                           [self](bool expired) {
                               if (self && expired)
                                   self->_onSessionEnded();
                           });
        return;
    }
    case WorkspacePage::documentTypes:
    case WorkspacePage::userSettings:
        if (PageStack *stack = PageStack::of(this)) {
            // Both modules use one screen; this flag tells it which of the two to show.
            const bool documents = chosen.page == WorkspacePage::documentTypes;
            TaskStarter::start(
                this, stack->push(new TabletAdminScreen(_controller->service(), _controller->session(), documents)));
        }
        return;
    }
}

// Decides by the module's record kind what activating a row does. Articles, categories, documents
// and read-only records are opened as records, and their editor or card then takes the list's
// place through _refreshBody; the other kinds show a page or a dialog at once.
void WorkspaceScreen::_details(const Row &row)
{
    const WorkspaceModule &module = _controller->module();
    switch (module.record) {
    case WorkspaceRecord::catalog:
        TaskStarter::start(this, _catalog->openCatalog(row));
        return;
    case WorkspaceRecord::category:
        TaskStarter::start(this, _catalog->openCategory(row, false));
        return;
    case WorkspaceRecord::document:
        TaskStarter::start(this, _documents->openDocument(row));
        return;
    case WorkspaceRecord::entity:
        // Their record editors come with the documents and entities work.
        _pushUnavailable(module.title);
        return;
    case WorkspaceRecord::readOnly:
        // The card shows once the record is read again (see _showReadOnlyCard).
        TaskStarter::start(this, _controller->openReadOnly(row));
        return;
    case WorkspaceRecord::details:
        TaskStarter::start(
            this, DetailsDialog::present(this, WorkspaceCells::detailsTitle(row), WorkspaceCells::detailsFields(row)));
        return;
    }
}

void WorkspaceScreen::_openEntity(const Row &record, bool isNew)
{
    // The editor takes the list's place until it is closed or saved; it
    // reaches the back end over the workspace's client.
    WorkspaceRecords &records = _controller->records();
    // An editor still there from an earlier record is replaced, not reused, since its controller
    // was made for that record. deleteLater lets handlers of the old editor that are still running
    // finish.
    if (_entityEditor) {
        _content->removeWidget(_entityEditor);
        _entityEditor->deleteLater();
    }
    auto *editor =
        new EntityEditorController(record, isNew, EntityService(_controller->service(), _controller->session()));
    // Closing only closes the record. The widget itself is removed by _showEntityEditor at a later
    // refresh, when it finds no open entity.
    connect(editor, &EntityEditorController::closeRequested, _controller,
            [workspace = _controller] { workspace->records().close(WorkspaceRecord::entity); });
    // The follow-up task belongs to the workspace controller and not to the editor, because the
    // editor may be let go while that task is still running.
    connect(editor, &EntityEditorController::saved, _controller, [workspace = _controller](bool created) {
        TaskStarter::start(workspace, workspace->editors().entitySaved(created));
    });
    _entityEditor = new EntityEditorView(editor);
    _content->addWidget(_entityEditor);
    // Comes last on purpose: a refresh caused by opening the record calls _showEntityEditor, which
    // needs _entityEditor to be set already, or the list would be shown instead.
    records.open(WorkspaceRecord::entity, record, isNew);
}

// Shows the open entity's editor in place of the list, or lets an editor
// whose record was closed go; true while the editor is shown.
bool WorkspaceScreen::_showEntityEditor(const WorkspaceModule &module)
{
    // Unlike the other three functions that show an editor, this one makes nothing: _openEntity
    // has built the editor before the record is opened.
    if (!_entityEditor)
        return false;
    // Both conditions count: an editor also goes when the pane moves to a module without an entity
    // list, even if its record was not closed.
    if (module.body == WorkspaceBody::entityList && _controller->records().at(WorkspaceRecord::entity)) {
        _content->setCurrentWidget(_entityEditor);
        return true;
    }
    // Closed from inside its own handlers: let them finish first.
    _content->removeWidget(_entityEditor);
    _entityEditor->deleteLater();
    _entityEditor = nullptr;
    return false;
}

// Shows the opened record's read-only card in place of the list; "VOLTAR"
// closes the record and the list returns.
bool WorkspaceScreen::_showReadOnlyCard(const WorkspaceModule &module)
{
    const OpenRecord *open =
        module.record == WorkspaceRecord::readOnly ? _controller->records().at(WorkspaceRecord::readOnly) : nullptr;
    // The card is known by its row. A refresh with the same row keeps the card as it stands, while
    // another row, or no open record, removes it and, where there is a record, makes a new one
    // below.
    if (_readOnlyCard && (!open || open->row != _readOnlyRow)) {
        _content->removeWidget(_readOnlyCard);
        _readOnlyCard->deleteLater();
        _readOnlyCard = nullptr;
    }
    if (!open)
        return false;
    if (!_readOnlyCard) {
        // The form's callback holds a guarded pointer, as the card is removed by deleteLater and
        // can outlive the moment its record is closed.
        QPointer<WorkspaceController> workspace = _controller;
        _readOnlyCard = new ReadOnlyBvForm(open->title, open->row, [workspace] {
            if (workspace)
                workspace->records().close(WorkspaceRecord::readOnly);
        });
        _readOnlyRow = open->row;
        _content->addWidget(_readOnlyCard);
    }
    _content->setCurrentWidget(_readOnlyCard);
    return true;
}

// Shows the open article's or category's editor in place of the list, a
// fresh one for every open; lets it go once its record is closed. True while
// it is shown.
bool WorkspaceScreen::_showRecordEditor(const WorkspaceModule &module)
{
    // Modules of other kinds count as having no open record here, so an editor left from a catalog
    // or category module is let go.
    const bool editable = module.record == WorkspaceRecord::catalog || module.record == WorkspaceRecord::category;
    const OpenRecord *open = editable ? _controller->records().at(module.record) : nullptr;
    // Compares the number of opens and not the row. Opening the same article again raises the
    // count, say from 1 to 2, so a fresh editor appears although the row is equal; a mere refresh
    // leaves the count, and with it the editor and what was typed, alone.
    if (_recordEditor && (!open || _recordEditorOpen != _catalog->openCount())) {
        // Closed from inside its own handlers: let them finish first.
        _content->removeWidget(_recordEditor);
        _recordEditor->deleteLater();
        _recordEditor = nullptr;
    }
    if (!open)
        return false;
    if (!_recordEditor) {
        _recordEditor = makeCatalogRecordEditor(module.record, *open, *_controller, *_catalog);
        _recordEditorOpen = _catalog->openCount();
        _content->addWidget(_recordEditor);
    }
    _content->setCurrentWidget(_recordEditor);
    return true;
}

namespace {

// The identity of an open document: a fresh editor replaces the old one
// when it changes (a new document once created).
QString _documentKey(const OpenRecord &open)
{
    // A document not saved yet has no number to be known by, so all new ones share this word; the
    // open count in _showDocumentEditor tells them apart.
    if (open.isNew)
        return QStringLiteral("new");
    // The first field with content wins: with "Documento" blank and "Numero" holding 15, the key
    // is "15".
    return open.row.firstNonBlank({u"Documento", u"Numero", u"Codigo"});
}

// A free function on purpose: a coroutine's parameters are copied into its frame and last as long
// as it does. A lambda that is itself a coroutine would lose its captures when the callbacks
// object holding it goes, for instance when the editor closes during the deletion.
QCoro::Task<> _deleteOpen(QPointer<WorkspaceDocuments> documents, Row row)
{
    if (documents)
        co_await documents->deleteDocument(std::move(row));
}

// Reports false when the documents object is gone, the same answer its caller has to expect for a
// document that was not opened.
QCoro::Task<bool> _openListed(QPointer<WorkspaceDocuments> documents, Row row)
{
    if (!documents)
        co_return false;
    co_return co_await documents->openDocument(std::move(row));
}

} // namespace

// The list's delete button on every row of the documents module.
void WorkspaceScreen::_setDocumentRowAction(const WorkspaceModule &module)
{
    // The table is shared by the list modules, so the action must be taken away for the others and
    // not just set for documents.
    if (module.panel != WorkspacePanel::documents) {
        _table->setRowAction(std::nullopt);
        return;
    }
    const QString language = documentDeleteLanguage(_controller->session().lingua);
    QPointer<WorkspaceDocuments> documents = _documents;
    // Set when the module changes. The enabled state given here is a starting value; _showPaneBody
    // brings it up to date at each refresh while a deletion runs.
    _table->setRowAction(WorkspaceTable::RowAction{
        documentDeleteText(QStringLiteral("delete"), language), !_controller->records().deletingDocument(),
        [this, documents](const Row &row) {
            if (documents)
                TaskStarter::start(this, documents->deleteDocument(row));
        }});
}

// Shows the open document's editor in place of the list, a fresh one for
// every document opened; lets it go once the document is closed.
bool WorkspaceScreen::_showDocumentEditor(const WorkspaceModule &module)
{
    const OpenRecord *open =
        module.record == WorkspaceRecord::document ? _controller->records().at(WorkspaceRecord::document) : nullptr;
    // Two parts make the key: the open count, which gives a reopened document a fresh editor, and
    // the document's own identity, which changes when a new one is created. The third open of a
    // new document has "3/new"; once it is saved as number 15 the key is "3/15" and the editor is
    // rebuilt for the stored document.
    const QString key = open ? QString::number(_documents->openCount()) + u'/' + _documentKey(*open) : QString();
    if (_documentEditor && (!open || key != _documentEditorKey)) {
        // Closed from inside its own handlers: let them finish first.
        _content->removeWidget(_documentEditor);
        _documentEditor->deleteLater();
        _documentEditor = nullptr;
    }
    if (!open)
        return false;
    if (!_documentEditor) {
        QPointer<WorkspaceDocuments> documents = _documents;
        DocumentEditorController::Callbacks callbacks;
        callbacks.close = [documents] {
            if (documents)
                documents->closeDocument();
        };
        // Left empty for a new document, which has nothing stored to delete. The row is copied, so
        // the deletion concerns the document this editor was opened for.
        if (!open->isNew)
            callbacks.remove = [documents, row = open->row]() -> QCoro::Task<> { return _deleteOpen(documents, row); };
        callbacks.open = [documents](Row row) -> QCoro::Task<bool> { return _openListed(documents, std::move(row)); };
        callbacks.saved = [documents](Row header) {
            if (documents)
                documents->documentSaved(std::move(header));
        };
        // The callbacks are moved in, so they have to be complete at this point.
        auto *controller = new DocumentEditorController(open->row, open->isNew, _controller->session().lingua,
                                                        _documents->documentService(), std::move(callbacks));
        controller->setCompany(_controller->session().raw);
        _documentEditor = new DocumentEditorView(controller);
        // Stored together with the editor; a key left behind would make the next refresh throw the
        // new editor away.
        _documentEditorKey = key;
        _content->addWidget(_documentEditor);
    }
    _content->setCurrentWidget(_documentEditor);
    return true;
}

// Drops what was kept for the ended session first, then tells the user, and closes the screen only
// after the message has been answered. The guarded pointer covers a screen that is deleted while
// the message is up.
void WorkspaceScreen::_onSessionEnded()
{
    QPointer<WorkspaceScreen> self = this;
    _controller->service()->clearEntitySessionLists();
    HttpClient::forgetTlsSessions();
    const QString text = BrevantErrorText::localize(QStringLiteral("A sessão terminou. Volte a entrar."),
                                                    BrevantException::sessionInvalid);
    auto dialogs = Dialogs::instance();
    // The follow-up accepts whatever the dialog's task delivers, or nothing, because the answer
    // makes no difference: there is a single button.
    TaskStarter::start(
        this, dialogs->inform(this, QString(), text, FervText::tr(QStringLiteral("OK"))),
        [self](auto &&...) {
            if (self)
                self->_closePage();
        });
}

// Sets the language-dependent texts and builds the drawer's entries anew. Texts that also depend
// on the module or the width are left to the _refresh at the end.
void WorkspaceScreen::_retranslate()
{
    _pos->setToolTip(FervText::tr(QStringLiteral("POS")));
    _ai->setToolTip(FervText::tr(QStringLiteral("IA")));
    for (QPushButton *button : _shortcuts)
        button->setText(FervText::tr(button->property("sourceTitle").toString()));
    _companyLabel->setText(FervText::tr(QStringLiteral("Empresa")));
    _drawerName->setText(FervText::tr(AppBrand::title()));
    _refreshButton->setToolTip(FervText::tr(QStringLiteral("Atualizar")));
    _railMenu->setToolTip(FervText::tr(QStringLiteral("Menu")));
    _railSignOut->setToolTip(FervText::tr(QStringLiteral("Sair")));
    _signOut->setToolTip(FervText::tr(QStringLiteral("Sair")));
    // The last action is the clear button, added after the search icon in _buildBody.
    _search->actions().constLast()->setToolTip(FervText::tr(QStringLiteral("Limpar pesquisa")));
    _searchButton->setText(FervText::tr(QStringLiteral("Pesquisar")));
    _retryLoad->setText(FervText::tr(QStringLiteral("Tentar novamente")));
    // Found by its object name, since _buildDrawer keeps no member for this button; renaming it
    // there would leave it without a text here.
    if (auto *drawerSignOut = _drawer->findChild<QPushButton *>(QStringLiteral("drawer-sign-out")))
        drawerSignOut->setText(FervText::tr(QStringLiteral("Sair")));

    // The drawer's sections and entries.
    PanelRebuild::clear(_drawerList);
    const QString sectionSheet =
        QStringLiteral("color: %1; font-weight: bold; letter-spacing: 2px; font-size: %2px; padding: 12px 8px 4px 8px")
            .arg(BvLook::css(BvLook::Colour::drawerHeading))
            .arg(BvLook::FontSize::sectionPixels);
    const QString entrySheet = QStringLiteral("QPushButton { color: %1; text-align: left; padding: 8px; "
                                              "border-radius: %2px } QPushButton:checked { background: %3 }")
                                   .arg(BvLook::css(BvLook::Colour::onDark))
                                   .arg(BvLook::Radius::button)
                                   .arg(BvLook::css(BvLook::Colour::drawerSelected));
    for (const WorkspaceMenuSection &section : WorkspaceModules::menuSections()) {
        auto *heading = new QLabel(FervText::tr(section.title));
        heading->setStyleSheet(sectionSheet);
        _drawerList->addWidget(heading);
        for (int index : section.modules) {
            const WorkspaceModule &module = WorkspaceModules::module(index);
            // The drawer is dark, so each module listed in a section needs a second shipped icon,
            // named like the first with "-white" added.
            auto *entry = new QPushButton(_icon(module.icon + QStringLiteral("-white")), FervText::tr(module.title));
            entry->setObjectName(QStringLiteral("drawer-module-%1").arg(index));
            entry->setFlat(true);
            entry->setCheckable(true);
            // The module's index serves as the button's id: idClicked passes it to select, and
            // _refreshHeader compares it with the current module to mark the entry.
            _drawerEntries->addButton(entry, index);
            entry->setStyleSheet(entrySheet);
            _drawerList->addWidget(entry);
        }
    }
    _drawerList->addStretch();
    // The new entries are all unchecked, and the title still has its old text; the refresh puts
    // both right.
    _refresh();
}

void WorkspaceScreen::_refresh()
{
    _refreshHeader();
    _refreshBody();
}

// Brings the header, the pull gesture and the drawer's mark in line with the module, the load
// state and the window's width. It runs on controller changes and also from _arrange, so it has to
// stay cheap and must not start a load.
void WorkspaceScreen::_refreshHeader()
{
    const WorkspaceModule &module = _controller->module();
    // Measured on the window, with the same 900 as the widest step in _arrange. Below it the
    // buttons show their icon alone and the tooltips name them.
    const bool wide = window()->width() >= 900;
    // The supplier-document copy is titled after the module that opens it.
    const int supplierModule = WorkspaceModules::moduleOpening(WorkspacePage::supplierDocuments);
    const QString title = _supplierDocuments ? WorkspaceModules::module(supplierModule).title : module.title;
    // A fifth of the window, but no less than 80: a window of 1000 allows 200, one of 300 would
    // give 60 and gets 80.
    _title->setMaximumWidth(qMax(80, window()->width() / 5));
    _title->setText(FervText::tr(title));
    _pos->setText(wide ? FervText::tr(QStringLiteral("POS")) : QString());
    _ai->setText(wide ? FervText::tr(QStringLiteral("IA")) : QString());
    // Hidden while an import line's article is being made.
    _ai->setVisible(module.showsAssistant && !(_supplierImport && _supplierImport->articleOpen()));
    _signOut->setText(wide ? FervText::tr(QStringLiteral("Sair")) : QString());
    _signOut->setVisible(module.showsSignOut);
    _railSignOut->setVisible(module.showsSignOut);
    _refreshButton->setEnabled(!_controller->loading());
    // The repair views are no list: they have their own pages.
    _pull->setEnabled(!_controller->loading() && module.body != WorkspaceBody::repair);
    // The copy marks the entry that opened it, whatever module its own controller is on. An index
    // that appears in no section matches no entry, and all are unchecked.
    const int checked = _supplierDocuments ? supplierModule : _controller->moduleIndex();
    for (QAbstractButton *entry : _drawerEntries->buttons())
        entry->setChecked(_drawerEntries->id(entry) == checked);
}

// Works in two stages: what has to happen once when the module changes, then what follows the
// state at each refresh.
void WorkspaceScreen::_refreshBody()
{
    const WorkspaceModule &module = _controller->module();
    if (_controller->moduleIndex() != _shownModule) {
        // Noted before the work below: tasks started there may signal a change and lead back into
        // this method, which must not set the module up twice.
        _shownModule = _controller->moduleIndex();
        // Removed with deleteLater because the change may come from the body itself, as with the
        // back button of the unavailable page, whose handler is then still running.
        if (_ownBody) {
            _body->removeWidget(_ownBody);
            _ownBody->deleteLater();
            _ownBody = nullptr;
        }
        if (!module.bodyInListPane()) {
            _ownBody = _makeOwnBody(module);
            _body->addWidget(_ownBody);
        }
        // A module's list starts at its top, wherever the last one was left.
        for (QScrollArea *page : {_tableScroll, _dashboardScroll})
            scrollToTop(page, false);
        _table->setColumns(_controller->columns());
        // The mark of the previous module's sort must not stay on the new columns; _showPaneBody
        // sets it again for modules that can be sorted.
        _table->setSort(std::nullopt);
        _setDocumentRowAction(module);
        if (module.panel == WorkspacePanel::catalog)
            TaskStarter::start(this, _catalog->prepareCatalog());
        if (module.panel == WorkspacePanel::documents)
            TaskStarter::start(this, _documents->prepare());
    }
    // The pane lies hidden behind a body of its own, so bringing it up to date can wait until a
    // list module is shown.
    if (_ownBody) {
        _body->setCurrentWidget(_ownBody);
        return;
    }
    _body->setCurrentWidget(_listPage);

    const bool recordOpen = _controller->records().anyOpen();
    _filterPanel->setVisible(module.panel != WorkspacePanel::none && !recordOpen);
    // In lower case because it stands inside a sentence: a title such as "Clientes" gives
    // "Pesquisar clientes".
    const QString moduleTitle = FervText::tr(module.title).toLower();
    _searchLabel->setText(FervText::format(QStringLiteral("Pesquisar {p0}"), {moduleTitle}));
    // Written only when it differs: setText moves the cursor to the end, which would disturb
    // someone typing in the middle of the text.
    if (_search->text() != _controller->searchText())
        _search->setText(_controller->searchText());
    const bool entitySearch = module.panel == WorkspacePanel::entitySearch;
    _searchButton->setVisible(entitySearch);
    _searchButton->setEnabled(!_controller->loading());
    _searchHint->setVisible(entitySearch && _controller->entityListIncomplete());
    // The categories list always asks for every category: no search. The
    // catalog and documents cards hold the search in their own row.
    const bool categories = module.panel == WorkspacePanel::categories;
    const bool ownSearch = categories || module.panel == WorkspacePanel::catalog
                           || module.panel == WorkspacePanel::documents;
    _searchLabel->setVisible(!ownSearch);
    _search->setVisible(!ownSearch);
    _catalogCard->setVisible(module.panel == WorkspacePanel::catalog);
    _categoryCard->setVisible(categories);
    _documentCard->setVisible(module.panel == WorkspacePanel::documents);
    _searchHint->setText(
        BrevantErrorText::localize(QStringLiteral("Existem mais de 50 entidades. A pesquisa é feita no servidor."),
                                   QStringLiteral("ENTITY_SEARCH_SERVER")));
    _progress->setVisible(_controller->loading());

    // Each of the four also lets go of its own editor once that is finished, so the calls have an
    // effect even when they return false. The first to return true ends the row, and the remaining
    // ones get their turn at a later refresh.
    if (_showEntityEditor(module) || _showRecordEditor(module) || _showDocumentEditor(module) ||
        _showReadOnlyCard(module))
        return;
    // Reached only with no editor showing. The controller decides between error, message and body;
    // this method merely picks the matching page.
    const WorkspaceController::PaneContent content = _controller->paneContent();
    switch (content.kind) {
    case WorkspaceController::PaneContent::error:
        // Already a user text: localizing it again would mangle a server's.
        _errorText->setText(content.text);
        _content->setCurrentWidget(_errorCard);
        return;
    case WorkspaceController::PaneContent::message:
        _message->setText(content.text);
        _content->setCurrentWidget(_message);
        return;
    case WorkspaceController::PaneContent::body:
        _showPaneBody(module);
        return;
    }
}

// The module's body inside the list pane.
void WorkspaceScreen::_showPaneBody(const WorkspaceModule &module)
{
    // The content is filled in before its page is brought to the front. Bodies that fill the whole
    // screen are named one by one instead of under a default, so a compiler can point out a kind
    // that was added and not handled.
    switch (module.body) {
    case WorkspaceBody::dashboard:
        _dashboard->setRows(_controller->rows());
        _dashboard->setWidth(_dashboardWidth());
        _content->setCurrentWidget(_dashboardScroll);
        return;
    case WorkspaceBody::entityList:
        // Passed on at every refresh, ahead of the rows, because the controller's session may have
        // changed since the list was made.
        _entityList->setSession(_controller->session());
        _entityList->setRows(_controller->rows(), _controller->total());
        _entityList->setLoading(_controller->loading());
        _content->setCurrentWidget(_entityListView);
        return;
    case WorkspaceBody::list:
        if (module.sortable)
            _table->setSort(
                WorkspaceTable::SortState{_controller->cells().sortColumn(), _controller->cells().sortAscending()});
        _table->setRows(_controller->cells().displayRows(), _controller->total(), _controller->paged());
        _table->setLoading(_controller->loading());
        // Delete buttons are disabled on every row while one document is being deleted.
        _table->setRowActionEnabled(!_controller->records().deletingDocument());
        _content->setCurrentWidget(_tableScroll);
        return;
    case WorkspaceBody::currentAccount:
    case WorkspaceBody::documentSearch:
    case WorkspaceBody::debtReceipts:
    case WorkspaceBody::fiscal:
    case WorkspaceBody::repair:
        // Bodies of their own never show in the pane.
        return;
    }
}

namespace {

// An e-invoice report, over the window while it lives.
QCoro::Task<> _openFiscalReport(QPointer<QWidget> context, PrintQuery query, Row printRow)
{
    if (!context)
        co_return;
    co_await openFiscalPrint(context, std::move(printRow), std::move(query));
}

} // namespace

QWidget *WorkspaceScreen::_makeFiscalView()
{
    const QPointer<QWidget> context = this;
    const FiscalService service(_controller->service(), _controller->session());
    // Taken once for the view and copied into the callback, so every report opened from this view
    // uses the same query.
    const PrintQuery query = service.fiscalPrintQuery();
    auto *controller = new FiscalViewController(
        service, [context, query](Row printRow) { return _openFiscalReport(context, query, std::move(printRow)); });
    auto *view = new FiscalView(controller);
    // The view is the context, so the connection ends when _refreshBody deletes it. The signal
    // carries a module's index, and other modules' reloads are ignored.
    connect(_controller, &WorkspaceController::viewReloadRequested, view, [controller](int module) {
        if (module == WorkspaceModules::fiscalModuleIndex())
            TaskStarter::start(controller, controller->search());
    });
    return view;
}

// The three repair modules share one state, kept while the workspace lives.
QWidget *WorkspaceScreen::_makeRepairView(const WorkspaceModule &module)
{
    // Looked up by name among the screen's direct children, so the second and third repair module
    // find the state the first one made. It is a child of the screen and not of the view, which is
    // why it survives a change of module.
    auto *home = findChild<RepairHomeController *>(QStringLiteral("ferv-home"), Qt::FindDirectChildrenOnly);
    if (!home) {
        home = new RepairHomeController(_controller->service(), _controller->session(), module.bodyView, this);
        home->setObjectName(QStringLiteral("ferv-home"));
    }
    // Works out the first repair module from the current one: with module index 12 and view 2 the
    // first is 10. This holds only while the repair modules stand side by side in the module list
    // and their views count up from 0.
    const int first = _controller->moduleIndex() - module.bodyView;
    auto *view = new FervNativeScreen(home, _controller->service(), _controller->session(), module.bodyView,
                                      [this, first] { select(first); });
    connect(_controller, &WorkspaceController::viewReloadRequested, view, [view](int) { view->reload(); });
    return view;
}

QWidget *WorkspaceScreen::_makeDebtReceiptView()
{
    // The callback may be called after the printer has gone; it then returns a task that is
    // already finished, so the caller can wait on it all the same.
    const QPointer<FinanceDocumentPrinter> printer = _financePrinter;
    auto *controller = new DebtReceiptController(DebtReceiptService(_controller->service(), _controller->session()),
                                                 [printer](Row row) -> QCoro::Task<> {
                                                     if (!printer)
                                                         return []() -> QCoro::Task<> { co_return; }();
                                                     return printer->printFinanceDocument(std::move(row));
                                                 });
    auto *view = new DebtReceiptView(controller);
    connect(_controller, &WorkspaceController::viewReloadRequested, view, [controller](int module) {
        // Asks for the module's body kind instead of a fixed index, so a moved module still
        // reloads.
        if (WorkspaceModules::module(module).body == WorkspaceBody::debtReceipts)
            TaskStarter::start(controller, controller->refresh());
    });
    return view;
}

// A body of its own, filling the whole body.
QWidget *WorkspaceScreen::_makeOwnBody(const WorkspaceModule &module)
{
    // Called by _refreshBody once per change of module, so the prepare tasks started below run
    // again on each entry.
    if (module.body == WorkspaceBody::fiscal)
        return _makeFiscalView();
    if (module.body == WorkspaceBody::repair)
        return _makeRepairView(module);
    if (module.body == WorkspaceBody::debtReceipts)
        return _makeDebtReceiptView();
    if (module.body == WorkspaceBody::currentAccount) {
        // Choosing the module prepares it: header, currencies once, customers.
        TaskStarter::start(_currentAccount, _currentAccount->prepare());
        return new CurrentAccountView(_controller, _currentAccount, _financePrinter);
    }
    if (module.body == WorkspaceBody::documentSearch) {
        // Every entry prepares it again: lists, currency and company header.
        TaskStarter::start(_documentSearch, _documentSearch->prepare());
        return new DocumentSearchView(_controller, _documentSearch, _financePrinter);
    }
    // Decides nothing at run time. It lists every body kind so that a compiler can warn when a new
    // one is added without a view; such a module gets the unavailable page below.
    switch (module.body) {
    case WorkspaceBody::currentAccount:
    case WorkspaceBody::documentSearch:
    case WorkspaceBody::debtReceipts:
    case WorkspaceBody::fiscal:
    case WorkspaceBody::repair:
        // Made above.
        break;
    case WorkspaceBody::list:
    case WorkspaceBody::dashboard:
    case WorkspaceBody::entityList:
        // They live in the list pane.
        break;
    }
    // Until then the body says the module is not available yet.
    auto *page = new UnavailablePage(module.title);
    // This page sits in the body and not on the page stack, so going back means choosing the home
    // module instead of popping a page.
    connect(page, &UnavailablePage::back, this, [this] { select(Modules::home); });
    return page;
}

void WorkspaceScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Backdrop and drawer are outside the layout and have to be resized by hand, and the header's
    // texts depend on the width.
    _arrange();
}

void WorkspaceScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window hides it too, but nothing can change meanwhile.
    if (!event->spontaneous())
        _covered = true;
}

void WorkspaceScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first show also ends here, as nothing has covered the screen yet; the constructor has
    // already started that load.
    if (event->spontaneous() || !_covered)
        return;
    // Reset before the check below, so a return to another module uses it up as well and does not
    // cause a reload later.
    _covered = false;
    // Back from a page above: a sale made there changes the home figures,
    // so the dashboard reads them again, once; never while it stays shown.
    if (_controller->moduleIndex() == WorkspaceModules::home && !_controller->loading())
        TaskStarter::start(this, _controller->load());
}

void WorkspaceScreen::_arrange()
{
    // The window's width decides, not the screen's own: 550 gives the company block at most 80,
    // 700 gives 170 and 1000 gives 240.
    const int width = window()->width();
    // At most the breakpoint's width, so a narrow window can still shrink it.
    const int block = width < 600 ? 80 : width < 900 ? 170 : 240;
    _companyBlock->setMinimumWidth(qMin(block, 80));
    _companyBlock->setMaximumWidth(block);
    // Covers the whole screen including rail and footer, so that a tap anywhere beside the drawer
    // closes it.
    _backdrop->setGeometry(rect());
    _drawer->setGeometry(0, 0, 292, height());
    _refreshHeader();
}

// The pane's inner width less 36, whether or not a scroll bar shows.
int WorkspaceScreen::_dashboardWidth() const
{
    // A pane of 800 gives 764; one narrower than 36 gives 0 instead of a negative width.
    return qMax(0, _paneInner->width() - 36);
}

bool WorkspaceScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The pane already has its new width when this event arrives. The dashboard is checked because
    // the filter is installed before it is made. The event is passed on, so the pane still handles
    // its own resize.
    if (watched == _paneInner && event->type() == QEvent::Resize && _dashboard)
        _dashboard->setWidth(_dashboardWidth());
    return QWidget::eventFilter(watched, event);
}
