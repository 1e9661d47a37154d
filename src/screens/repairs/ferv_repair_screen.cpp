/*
 * Builds the repair editor's page and keeps its widgets in step with the controller, which holds
 * the values, rows and flags. What the user types goes to the controller; its changed signal leads
 * to _refresh, which rebuilds the tab or refills its grids if needed, then runs the functions in
 * _syncers to copy state back into the controls. Widgets exist for one tab at a time. Tab builders
 * append to _syncers and _gridResets, so the syncers must be cleared before a rebuild, and grids
 * created in the order _tabData lists their rows. openRepairEditor pushes the page and returns
 * what _close pops.
 */
#include "screens/repairs/ferv_repair_screen.h"

#include "screens/repairs/repair_action_grid.h"
#include "screens/repairs/repair_customer_picker.h"
#include "screens/repairs/repair_tab_bar.h"
#include "screens/repairs/ferv_repair_controller.h"
#include "screens/repairs/service_order_screen.h"
#include "services/repair/repair_cells.h"
#include "services/repair/repair_record.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/page_bar.h"
#include "widgets/page_stack.h"
#include "widgets/panel_rebuild.h"
#include "widgets/shipped_icon.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The longest e-mail text the history tab accepts, counted as QString counts it, in UTF-16 units:
// a character outside the basic plane takes two.
constexpr int _messageLimit = 6000;
// From this width in pixels the general tab stands in two columns, below it in one. _rebuildTab,
// resizeEvent and _general test it the same way (at 780 it is already wide) and must stay in
// agreement.
constexpr int _wideTab = 780;

// The order is that of FervRepairController::Tab, because a label's position becomes the tab index
// that selectTab receives and _rebuildTab switches on. The texts stay untranslated here and are
// translated in _build, so a change of language can apply to them.
const QStringList _tabLabels{"Dados Gerais", "Ações",     "Laboratório",         "Variáveis",
                             "Facturação",   "Histórico/Mensagens", "Ficheiros"};

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a message or
// caption that happens to look like markup would be rendered instead of shown as it stands.
QLabel *_plain(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A record table's columns fill the width it is given, each at least as wide
// as its heading and lines, the spare width shared equally by the text
// columns; wider, the table scrolls sideways. Without rows the empty text
// spans the text columns rather than widening the first.
class ColumnSharing : public QObject {
public:
    // The table becomes the parent, so this object lives exactly as long as the table it sizes.
    // The filter sits on the viewport because that is the area the columns share; the table's own
    // size includes its frame and scroll bars.
    explicit ColumnSharing(RecordTable *table) : QObject(table), _table(table)
    {
        // A stretched last section would take the spare width for itself, often the button column,
        // and defeat the equal shares worked out in share().
        table->horizontalHeader()->setStretchLastSection(false);
        table->viewport()->installEventFilter(this);
    }

    // Run after the rows change and again when the viewport is resized. It starts from the natural
    // widths each time, not from the current ones, so columns shrink again when the window
    // narrows.
    void share()
    {
        QHeaderView *header = _table->horizontalHeader();
        const int columns = _table->model()->columnCount();
        const int buttons = _table->buttonColumn();
        // The columns before the button column count as text columns, which takes the buttons to
        // be the last column. Without buttons, reported as a negative index, all columns are text.
        const int texts = buttons >= 0 ? buttons : columns;
        const bool empty = _table->rows().isEmpty();
        _table->clearSpans();
        // With no rows the model can still hold one line for the empty text, and that line is what
        // gets spanned. A single text column needs no span, and Qt refuses a span of one cell.
        if (empty && texts > 1 && _table->model()->rowCount() > 0)
            _table->setSpan(0, 0, 1, texts);
        QList<int> widths;
        int total = 0;
        for (int column = 0; column < columns; ++column) {
            int width = header->sectionSizeHint(column);
            // Without rows the text columns keep their heading's width, since the long empty text
            // in the first column would otherwise widen it. The cast is needed because QTableView
            // declares sizeHintForColumn protected while its base class has it public.
            if (!empty || column == buttons)
                width = qMax(width, static_cast<QAbstractItemView *>(_table)->sizeHintForColumn(column));
            widths.append(width);
            total += width;
        }
        const int spare = _table->viewport()->width() - total;
        if (spare > 0 && texts > 0) {
            // The remainder of the division goes one pixel at a time to the first columns, so the
            // widths add up to the viewport exactly. With 100 spare pixels and 3 text columns, the
            // shares are 34, 33 and 33.
            for (int column = 0; column < texts; ++column)
                widths[column] += spare / texts + (column < spare % texts ? 1 : 0);
        }
        for (int column = 0; column < columns; ++column)
            header->resizeSection(column, widths.at(column));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is observed and then passed on, so the table still handles its own resize.
        if (event->type() == QEvent::Resize && watched == _table->viewport())
            share();
        return QObject::eventFilter(watched, event);
    }

private:
    RecordTable *_table;
};

// "Referência": the catalog rows found; the chosen one, or none.
QCoro::Task<std::optional<Row>> _pickArticle(QPointer<QWidget> parent, RowList rows)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("ferv-article-picker"));
    dialog->setWindowTitle(FervText::tr(QStringLiteral("Referência")));
    dialog->resize(520, 380);
    auto *layout = new QVBoxLayout(dialog);
    // The title heads the dialog as well as its window.
    auto *title = new QLabel(dialog->windowTitle());
    title->setTextFormat(Qt::PlainText);
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(title);
    auto *list = new QListWidget;
    // Items are added in the order of the rows and the list is not sorted, so an item's position
    // in the list is also its row's index. The click handler depends on that.
    for (const Row &row : rows)
        list->addItem(row.value(u"Referencia", QString()) + QStringLiteral(" — ") + row.value(u"Descricao", QString()));
    layout->addWidget(list, 1);
    // A search that found nothing says so, rather than an empty box.
    auto *none = new QLabel(FervText::tr(QStringLiteral("Nenhum artigo encontrado.")));
    none->setObjectName(QStringLiteral("ferv-article-none"));
    none->setTextFormat(Qt::PlainText);
    none->setAlignment(Qt::AlignCenter);
    layout->addWidget(none, 1);
    // Exactly one of the two widgets is visible; both have the same stretch, so whichever is shown
    // fills the middle of the dialog.
    list->setVisible(!rows.isEmpty());
    none->setVisible(rows.isEmpty());
    // Closed without a choice from the dialog itself, whatever the window's
    // frame offers.
    auto *buttons = new QDialogButtonBox;
    QPushButton *close = buttons->addButton(FervText::tr(QStringLiteral("Fechar")), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("ferv-article-close"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    std::optional<Row> chosen;
    // The handler writes into a local of this coroutine by reference. That holds because the
    // coroutine stays suspended at the await below while the dialog is open, and its locals live
    // on with it. The rows are captured by value.
    QObject::connect(list, &QListWidget::itemClicked, dialog, [&chosen, list, rows, dialog](QListWidgetItem *item) {
        chosen = rows.value(list->row(item));
        dialog->accept();
    });
    const int result = co_await openDialog(dialog);
    // A choice counts only when the dialog was accepted; closing it by button, Escape or window
    // frame gives none.
    std::optional<Row> out = result == QDialog::Accepted ? chosen : std::nullopt;
    // The parent owns the dialog and may have been destroyed, taking the dialog with it, while
    // this coroutine was waiting. The QPointer is then null and there is nothing left to delete.
    if (dialog)
        dialog->deleteLater();
    co_return out;
}

} // namespace

// Opens the editor over the page holding `from` and finishes when the editor is popped. The result
// is the value given to _close: the new identifier after a create, an invalid QVariant when the
// user just goes back. Without a page stack around `from` nothing opens and the result is invalid
// as well.
QCoro::Task<QVariant> openRepairEditor(QWidget *from, RepairEditorService repair, Row initial)
{
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack)
        co_return QVariant();
    auto *page = new FervRepairScreen(std::move(repair), std::move(initial));
    // The load is started before the push is awaited, because the lines after the await run only
    // once the editor has closed.
    page->start();
    const QVariant result = co_await stack->push(page);
    co_return result;
}

// The controller is a child of the screen and is created first, since _build reads from it. The
// changed signal is connected before any load starts, so the first state the controller reports
// already finds its listener.
FervRepairScreen::FervRepairScreen(RepairEditorService repair, Row initial, QWidget *parent)
    : QWidget(parent), _controller(new FervRepairController(std::move(repair), std::move(initial), this))
{
    setObjectName(QStringLiteral("ferv-repair-screen"));
    _controller->setDialogParent(this);
    connect(_controller, &FervRepairController::changed, this, &FervRepairScreen::_refresh);
    connect(_controller, &FervRepairController::finished, this, [this](const QVariant &result) { _close(result); });
    _build();
    // When the language changes the whole page is built again, since captions are translated at
    // the moment their widget is made. What the user typed survives, because the fields fill
    // themselves from the controller's values and not from the old widgets.
    FervText::observe(this, [this] {
        _shownTab = -1; // every text again
        _build();
    });
}

// The screen can be destroyed without going through _close, for example together with its window.
// The controller is still alive here: as a child it is deleted later, by the QObject destructor.
FervRepairScreen::~FervRepairScreen()
{
    _controller->close();
}

void FervRepairScreen::start()
{
    _run(_controller->start());
}

// Starts a controller flow without waiting for it. Its effects come back through the controller's
// signals, so callers need no result and do nothing after this call.
void FervRepairScreen::_run(QCoro::Task<> &&task)
{
    TaskStarter::start(this, std::move(task));
}

// The common way out for Voltar, Cancelar, the bar's back button and the controller's finished
// signal. The controller is closed before the page is popped, so that a reply arriving while the
// page goes no longer acts on it.
void FervRepairScreen::_close(const QVariant &result)
{
    _controller->close();
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this, result);
}

// Builds the frame that stays while tabs change: bar, progress, message line, tab bar and bottom
// button. It also serves for a rebuild after a language change, so it starts by removing whatever
// a former call left.
void FervRepairScreen::_build()
{
    // The old layout has to be deleted and not just emptied, because a QWidget takes no second
    // layout while it still has one.
    if (QLayout *old = layout()) {
        PanelRebuild::clear(old);
        delete old;
    }
    _syncers.clear();
    // No tab has the index -1, so the _refresh at the end of this method sees a changed tab and
    // builds its content.
    _shownTab = -1;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageBar(QStringLiteral("ferv-repair-back"));
    bar->title()->setText(FervText::tr(QStringLiteral("Reparações")));
    connect(bar->back(), &QToolButton::clicked, this, [this] { _close(); });
    // Stays null for a repair that has not been created yet, as there is no record to read again;
    // _refresh checks for that.
    _refreshButton = nullptr;
    if (!_controller->isNew()) {
        _refreshButton = bar->addButton(QStringLiteral("refresh"), QStringLiteral("ferv-repair-refresh"));
        _refreshButton->setToolTip(FervText::tr(QStringLiteral("Atualizar")));
        _refreshButton->setAccessibleName(_refreshButton->toolTip());
        connect(_refreshButton, &QToolButton::clicked, this, [this] { _run(_controller->refresh()); });
    }
    layout->addWidget(bar);

    // The progress bar and the message line keep their place while they
    // show nothing: a message never moves the page under the pointer.
    _progress = new QProgressBar;
    // An empty range turns the bar into a moving busy indicator, as the flows report no measurable
    // progress.
    _progress->setRange(0, 0);
    _progress->setFixedHeight(4);
    _progress->setTextVisible(false);
    QSizePolicy kept = _progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(kept);
    layout->addWidget(_progress);
    _message = _plain();
    _message->setObjectName(QStringLiteral("ferv-repair-message"));
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _message->setContentsMargins(14, 6, 14, 6);
    // Room for two lines of text plus the 6 pixel margins above and below: with a line spacing of
    // 16 that is 2 * 16 + 12 = 44 pixels. A one-line message and a two-line message thus take the
    // same height; a longer one still grows the line.
    _message->setMinimumHeight(_message->fontMetrics().lineSpacing() * 2 + 12);
    QSizePolicy keptLine = _message->sizePolicy();
    keptLine.setRetainSizeWhenHidden(true);
    _message->setSizePolicy(keptLine);
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    layout->addWidget(_message);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ferv-repair-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll bar's room is kept on every tab: a short tab would
    // otherwise widen the tabs and its content, moving them sideways.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 8, 14, 8);
    _tabs = new RepairTabBar;
    _tabs->setObjectName(QStringLiteral("ferv-tabs"));
    QStringList labels;
    for (const QString &label : _tabLabels)
        labels.append(FervText::tr(label));
    _tabs->setLabels(labels);
    // The click is used and not currentChanged, because _refresh itself moves the current index to
    // the controller's tab and that must not start a load. The controller decides when the tab
    // really changes. Clicking the tab already on show does nothing; reading it again is what the
    // refresh button is for.
    connect(_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index != _controller->tab())
            _run(_controller->selectTab(index));
    });
    // The tab bar gets its own scroll area, so that in a narrow window the tabs scroll sideways
    // without widening the page. The 18 extra pixels leave room below the tabs, where a horizontal
    // scroll bar would appear.
    auto *tabScroll = new QScrollArea;
    tabScroll->setWidgetResizable(true);
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setWidget(_tabs);
    tabScroll->setFixedHeight(_tabs->sizeHint().height() + 18);
    column->addWidget(tabScroll);
    // The only part of the frame that changes with the tab: _rebuildTab swaps a single content
    // widget inside this layout. The stretch after it keeps a short tab at the top.
    auto *host = new QWidget;
    _tabHost = new QVBoxLayout(host);
    _tabHost->setContentsMargins(0, 8, 0, 8);
    column->addWidget(host);
    column->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(14, 8, 14, 10);
    // The syncer that _button registers for this button is dropped as soon as _refresh builds the
    // tab, so _refresh sets the button's enabled state directly.
    _backButton = _button(QStringLiteral("Voltar"), [this] { _close(); });
    _backButton->setObjectName(QStringLiteral("ferv-voltar"));
    bottom->addWidget(_backButton);
    bottom->addStretch();
    layout->addLayout(bottom);
    _refresh();
}

QCoro::Task<> FervRepairScreen::_openServiceOrder()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        co_return;
    const RepairEditorService repair = _controller->repair();
    // A reference into the controller, used only before the await below. During the wait the
    // record may be replaced, so the values needed by the new page are taken out first.
    const Row &record = _controller->record();
    // The repair's own company comes first, and the record's general company is used when that is
    // empty: with Empresa_Reparacao empty and Empresa "02", the page opens for "02".
    QString company = record.value(u"Empresa_Reparacao");
    if (company.isEmpty())
        company = record.value(u"Empresa");
    auto *page = new ServiceOrderScreen(repair.client(), repair.session(), repair.identifier(), company, false);
    page->start();
    co_await stack->push(page);
}

// The rows behind the current tab's grids, one list per grid and in the order the grids are
// created. _refresh compares it with _shownData to notice new rows, and _showData pairs it with
// _gridResets by position. The general tab has no grid and gives an empty list.
QList<RowList> FervRepairScreen::_tabData() const
{
    using C = FervRepairController;
    switch (_controller->tab()) {
    case C::laboratory:
        return {_controller->productRows(), _controller->serviceRows()};
    case C::general:
        return {};
    default:
        return {_controller->rows(C::Tab(_controller->tab()))};
    }
}

// Replaces the tab's widgets by new ones for the controller's current tab. Callers clear _syncers
// first; otherwise functions for the discarded widgets would pile up with each rebuild. The new
// controls take their enabled, ticked and visible states from the syncers, so these have to run
// afterwards, as _refresh does.
void FervRepairScreen::_rebuildTab()
{
    // Keep the syncers of the page's frame (the first ones), drop the tab's.
    if (_tabContent) {
        // Taken out and hidden at once, but deleted later: a rebuild may start from the signal of
        // a widget inside this content, and that widget has to outlive its own handler. Hiding
        // avoids showing old and new content together until then.
        _tabHost->removeWidget(_tabContent);
        _tabContent->hide();
        _tabContent->deleteLater();
    }
    _tabContent = nullptr;
    // These functions belong to the grids just discarded. The builders below add new ones, and the
    // count must match _tabData again.
    _gridResets.clear();
    // Records what the new content is built from. _refresh and resizeEvent compare against these
    // three values to decide whether a later change needs a rebuild, a refill or neither.
    _shownTab = _controller->tab();
    _shownData = _tabData();
    _shownWide = width() >= _wideTab;
    QWidget *content = nullptr;
    switch (_shownTab) {
    case FervRepairController::general:
        content = _general();
        break;
    case FervRepairController::actions:
        content = _actions();
        break;
    case FervRepairController::laboratory:
        content = _laboratory();
        break;
    case FervRepairController::variables:
        content = _variables();
        break;
    case FervRepairController::billing:
        content = _billing();
        break;
    case FervRepairController::history:
        content = _history();
        break;
    default:
        content = _files();
        break;
    }
    // The save, cancel and paper buttons belong to the general tab alone. They are put in one
    // wrapper with the fields, so that removing _tabContent removes both and the minimum height
    // below covers both.
    if (_shownTab == FervRepairController::general) {
        auto *wrapper = new QWidget;
        auto *column = new QVBoxLayout(wrapper);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        column->addWidget(_commands());
        content = wrapper;
    }
    _tabContent = content;
    _tabHost->addWidget(content);
    // The page scrolls rather than squeezing its fields.
    content->setMinimumHeight(qMax(350, content->sizeHint().height()));
}

// Puts new rows into the existing grids without building the tab again, so the form fields beside
// them keep their cursor and focus.
void FervRepairScreen::_showData()
{
    const QList<RowList> data = _tabData();
    // The grids and the row lists must pair up one to one. If their counts differ, the tab is
    // built anew instead of filling a grid with another one's rows.
    if (data.size() != qsizetype(_gridResets.size())) {
        _syncers.clear();
        _rebuildTab();
        return;
    }
    _shownData = data;
    for (qsizetype i = 0; i < data.size(); ++i)
        _gridResets.at(std::size_t(i))(data.at(i));
    // Grids set their own minimum height from their number of rows, so the height of the content
    // is measured again after they have been refilled.
    if (_tabContent)
        _tabContent->setMinimumHeight(qMax(350, _tabContent->sizeHint().height()));
}

// Runs on each changed signal and brings the page to the controller's state. The tab content is
// settled first, since a rebuild replaces the syncers that run at the end.
void FervRepairScreen::_refresh()
{
    if (_shownTab != _controller->tab()) {
        _syncers.clear();
        _rebuildTab();
    } else if (_shownData != _tabData()) {
        _showData();
    }
    const bool busy = _controller->busy(), loading = _controller->loading();
    _progress->setVisible(busy || loading);
    _message->setVisible(_controller->message().has_value());
    _message->setText(_controller->message().value_or(QString()));
    if (_refreshButton)
        _refreshButton->setEnabled(!loading);
    _tabs->setCurrentIndex(_controller->tab());
    // All tabs are held while a write or load runs, so that no second tab load is started from
    // here. A repair not yet created offers only tab 0: when idle, tab 0 is enabled and tabs 1 to
    // 6 are not.
    for (int i = 0; i < _tabs->count(); ++i)
        _tabs->setTabEnabled(i, !busy && !loading && (i == 0 || !_controller->isNew()));
    _backButton->setEnabled(!busy && !loading);
    for (const auto &sync : _syncers)
        sync();
}

void FervRepairScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the general tab is laid out by width, and it is rebuilt only when the width crosses the
    // limit: going from 800 to 760 rebuilds it, from 800 to 900 does not. The _refresh that
    // follows finds the tab unchanged and so just runs the new syncers.
    if (_shownTab == FervRepairController::general && (width() >= _wideTab) != _shownWide) {
        _syncers.clear();
        _rebuildTab();
        _refresh();
    }
}

// --- bound controls ---

QWidget *FervRepairScreen::_field(const QString &key, const QString &label, int lines, bool numeric, bool readOnly)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *caption = _plain(FervText::tr(label));
    column->addWidget(caption);
    QPointer<FervRepairController> controller = _controller;
    QPointer<QLabel> error = _plain();
    error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    if (lines > 1) {
        QPointer<QPlainTextEdit> edit = new QPlainTextEdit;
        edit->setObjectName(QStringLiteral("field-") + key);
        edit->setReadOnly(readOnly);
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 16);
        // Filled before the signal is connected, so that the first text is not written straight
        // back to the controller.
        edit->setPlainText(_controller->value(key));
        caption->setBuddy(edit);
        // QPlainTextEdit has no signal for typing alone, so this also fires when the syncer below
        // sets the text. That does no harm: the text written back is the one just read from the
        // controller.
        connect(edit, &QPlainTextEdit::textChanged, this, [controller, edit, key] {
            if (controller && edit)
                controller->setValue(key, edit->toPlainText());
        });
        column->addWidget(edit);
        _syncers.push_back([controller, edit, key] {
            if (!controller || !edit)
                return;
            // The text is set only when it differs. Setting it regardless would throw the cursor
            // back to the start while the user is typing, because the syncers run on each refresh.
            if (edit->toPlainText() != controller->value(key))
                edit->setPlainText(controller->value(key));
            edit->setEnabled(!controller->busy());
        });
    } else {
        QPointer<QLineEdit> edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("field-") + key);
        edit->setReadOnly(readOnly);
        // This only suggests a number keyboard on devices that have one. Letters can still be
        // typed; whether the text is a number is judged later, in the controller.
        if (numeric)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setText(_controller->value(key));
        caption->setBuddy(edit);
        // textEdited reports the user's typing and not setText, so the syncer's updates do not
        // come back as edits.
        connect(edit, &QLineEdit::textEdited, this, [controller, key](const QString &text) {
            if (controller)
                controller->setValue(key, text);
        });
        column->addWidget(edit);
        _syncers.push_back([controller, edit, key] {
            if (!controller || !edit)
                return;
            if (edit->text() != controller->value(key))
                edit->setText(controller->value(key));
            edit->setEnabled(!controller->busy());
        });
    }
    column->addWidget(error);
    // A field the editor may refuse keeps the line of its message, so the
    // message does not push the controls below it away from the pointer.
    const bool refusable = RepairRecord::amountFields().contains(key) || key == u"LabQuantidade"
        || key == u"LabValor" || (key == u"Descricao" && _controller->isNew());
    if (refusable) {
        // Within the field's width: a narrow number field's message wraps
        // onto its second line rather than widening the field.
        error->setWordWrap(true);
        error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The description has the full width of its box, where its message fits on one line. The
        // amount and laboratory fields stand beside others and are narrow, so they keep two.
        const int lines = key == u"Descricao" ? 1 : 2;
        error->setMinimumHeight(error->fontMetrics().lineSpacing() * lines);
        error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // A refusable field shows its message label even when empty, which keeps its height reserved.
    // For any other field the empty label is hidden and takes no room.
    _syncers.push_back([controller, error, key, refusable] {
        if (!controller || !error)
            return;
        error->setText(controller->fieldError(key));
        error->setVisible(refusable || !error->text().isEmpty());
    });
    return box;
}

// A check box bound to one key, stored as the text "1" or "0". It listens to clicked, which
// setChecked does not emit, so the syncer can set the tick without writing to the store.
QCheckBox *FervRepairScreen::_check(const QString &key, const QString &label)
{
    QPointer<QCheckBox> box = new QCheckBox(FervText::tr(label));
    box->setObjectName(QStringLiteral("check-") + key);
    QPointer<FervRepairController> controller = _controller;
    connect(box, &QCheckBox::clicked, this, [controller, key](bool ticked) {
        if (controller)
            controller->setValue(key, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    _syncers.push_back([controller, box, key] {
        if (!controller || !box)
            return;
        box->setChecked(RepairRecord::isTrue(controller->value(key)));
        box->setEnabled(!controller->busy());
    });
    return box;
}

QWidget *FervRepairScreen::_lookupField(const QString &key, const QString &label, const QString &list)
{
    // Options usually come from the list with the same name as the key. A different list is named
    // when the two differ: the key VarOrdem, for instance, takes its options from the list Ordem.
    const QString source = list.isEmpty() ? key : list;
    QPointer<BvValueList> field = new BvValueList(BvFieldDecoration{FervText::tr(label), {}, {}});
    field->setObjectName(QStringLiteral("list-") + key);
    field->setMinimumWidth(200);
    field->setMinimumHeight(field->sizeHint().height());
    QPointer<FervRepairController> controller = _controller;
    field->setOnChanged([controller, key](const QVariant &value) {
        if (!controller)
            return;
        // Choosing a document type goes through its own controller method and not a plain
        // setValue, because the series field depends on it and stays disabled until a type is
        // there.
        if (key == u"Tipo_Documento")
            controller->chooseDocumentType(value.toString());
        else
            controller->setValue(key, value.toString());
    });
    // Remembers the options last given to the field, so that the entries are replaced only when
    // they differ. It is shared because the syncer is stored as a copyable function and keeps this
    // state between runs.
    auto shown = std::make_shared<QList<RepairOption>>();
    _syncers.push_back([controller, field, key, source, shown] {
        if (!controller || !field)
            return;
        // Entries are set before the value, so the value finds the list that holds its label.
        const QList<RepairOption> options = controller->options(source, key);
        if (options != *shown) {
            QList<BvValueListEntry> entries;
            for (const RepairOption &option : options)
                entries.append({option.code, option.label});
            field->setEntries(entries);
            *shown = options;
        }
        // A null value reads as empty text and would look equal to an empty value in the store.
        // The second test catches that case, so the field still receives its first value.
        if (field->value().toString() != controller->value(key) || field->value().isNull())
            field->setInitialValue(controller->value(key));
        bool enabled = !controller->busy() && !controller->lookupLoading(source);
        if (key == u"SerieDocumento")
            enabled = enabled && !controller->value(QStringLiteral("Tipo_Documento")).isEmpty();
        field->setEnabled(enabled);
    });
    return field;
}

// Shows a customer by name and stores two values: the code under `key` and the chosen name under
// `key` plus "Display". With ownCustomer it is the repair's own customer, which can be picked only
// while the repair is new; otherwise it is the target of a move and can be picked on an existing
// repair.
QWidget *FervRepairScreen::_customerField(const QString &key, const QString &label, bool ownCustomer)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(_plain(FervText::tr(label)));
    // A box with a search icon and the customer's name on one line, cut
    // with an ellipsis; a tap anywhere on it opens the picker.
    QPointer<QPushButton> button = new QPushButton;
    button->setObjectName(QStringLiteral("customer-") + key);
    // Named by its caption for assistive tools, as the other fields are.
    button->setAccessibleName(FervText::tr(label));
    auto *inside = new QHBoxLayout(button);
    inside->setContentsMargins(8, 6, 8, 6);
    inside->setSpacing(6);
    auto *icon = new QLabel;
    icon->setPixmap(ShippedIcon::icon(QStringLiteral("search")).pixmap(16, 16));
    // The labels lie on top of the button. Letting mouse events through means that pressing on the
    // icon or the name presses the button itself.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(icon);
    QPointer<ElidedLabel> name = new ElidedLabel;
    name->setObjectName(QStringLiteral("customer-") + key + QStringLiteral("-name"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(name, 1);
    // A button takes its height from its own text, not from what it holds.
    button->setMinimumHeight(name->minimumSizeHint().height() + 12);
    column->addWidget(button);
    QPointer<FervRepairController> controller = _controller;
    QPointer<FervRepairScreen> self = this;
    connect(button, &QPushButton::clicked, this, [this, controller, key] {
        if (!controller)
            return;
        // The picker stays open for as long as the user likes, and the page may close meanwhile.
        // The screen and the controller are therefore checked again when the choice arrives; no
        // choice leaves both values as they were.
        QPointer<FervRepairScreen> screen = this;
        TaskStarter::start(this, RepairCustomerPicker::pick(this, controller->repair().repairs()),
                           [screen, controller, key](std::optional<Row> chosen) {
                               if (!screen || !controller || !chosen)
                                   return;
                               // The first filled field counts in each case. A row with an empty
                               // Descricao, Nome "Oficina Sul" and Codigo "C12" stores "Oficina
                               // Sul" as the name to show and "C12" as the code.
                               controller->setValue(key + QStringLiteral("Display"),
                                                    chosen->firstNonBlank({u"Descricao", u"Nome"}));
                               controller->setValue(key, chosen->firstNonBlank({u"Codigo", u"Entidade"}));
                           });
    });
    _syncers.push_back([controller, button, name, key, ownCustomer] {
        if (!controller || !button || !name)
            return;
        QString text = controller->value(key + QStringLiteral("Display"));
        // No chosen name and no label: nothing, not the bare code.
        if (text.isEmpty() && ownCustomer)
            text = controller->displayLabel(key).value_or(QString());
        name->setText(text);
        // The name label lets the mouse through, so its tooltip is copied to the button, after
        // setText so that it belongs to the new name.
        button->setToolTip(name->toolTip());
        // Idle, the repair's own customer is enabled for a new repair and locked for an existing
        // one, while the target of a move is enabled in both.
        button->setEnabled(!controller->busy() && !(ownCustomer && !controller->isNew()));
    });
    return box;
}

QGroupBox *FervRepairScreen::_box(const QString &title)
{
    auto *box = new QGroupBox(FervText::tr(title));
    // The 12 pixel margin at the top is where the title is drawn, since its origin is the margin;
    // without it the title would fall on the border or the content.
    box->setStyleSheet(QStringLiteral("QGroupBox { background: %1; border: 1px solid %2; border-radius: 6px; "
                                      "margin-top: 12px; padding: 12px 8px 8px 8px; }"
                                      "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }")
                           .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::cardBorder)));
    return box;
}

// The page's commands and the tabs' actions are text buttons.
QPushButton *FervRepairScreen::_button(const QString &label, std::function<void()> action)
{
    QPointer<QPushButton> button = bvTextButton(label, std::move(action));
    QPointer<FervRepairController> controller = _controller;
    _syncers.push_back([controller, button] {
        if (controller && button)
            button->setEnabled(!controller->busy() && !controller->loading());
    });
    return button;
}

// A row button for deleting, held during a write but not during a load. The condition is handed
// over as a function and is asked again each time the buttons are refreshed, so the grid need not
// be rebuilt.
FervRepairScreen::GridAction FervRepairScreen::_deleteAction(std::function<void(const Row &)> run)
{
    CellButton button;
    button.name = QStringLiteral("ferv-delete");
    button.icon = CellButtonsDelegate::fileIcon(QStringLiteral(":/assets/icons/close.svg"));
    button.toolTip = FervText::tr(QStringLiteral("Eliminar"));
    QPointer<FervRepairController> controller = _controller;
    return {button, [controller] { return controller && !controller->busy(); }, std::move(run)};
}

FervRepairScreen::GridAction FervRepairScreen::_textAction(const QString &name, const QString &label,
                                                          std::function<void(const Row &)> run)
{
    CellButton button;
    button.name = name;
    button.look = CellButtonLook::filled;
    button.text = FervText::tr(label);
    // As the page's other text buttons: held while a write or a load runs.
    QPointer<FervRepairController> controller = _controller;
    return {button, [controller] { return controller && !controller->busy() && !controller->loading(); },
            std::move(run)};
}

// Builds a record table and registers how to refill it. Each column may name several fields: the
// first one that is filled gives the text, and the first name listed decides the format. An entry
// of `money` must therefore match a column's first name.
RecordTable *FervRepairScreen::_grid(const RowList &rows, const QList<GridColumn> &columns, const QString &emptyText,
                                     const QStringList &money, std::optional<GridAction> action,
                                     std::function<void(const Row &)> onRow)
{
    QPointer<RecordTable> table = new RecordTable;
    table->setObjectName(QStringLiteral("ferv-grid"));
    QStringList headings;
    QList<bool> amounts;
    for (const GridColumn &column : columns) {
        headings.append(FervText::tr(column.label));
        amounts.append(money.contains(column.names.first()));
    }
    table->setHeadings(headings);
    table->setEmptyText(
        FervText::tr(emptyText.isEmpty() ? QStringLiteral("Não existem registros disponíveis.") : emptyText));
    table->setCellText([columns, amounts](const Row &row, int c) {
        // Amounts and quantities in the interface language, dates
        // day/month/year; any other text as it came.
        return RepairCells::tableCell(columns.at(c).names.first(), row.firstNonBlank(columns.at(c).names), amounts.at(c));
    });
    if (action) {
        // The enabled state is asked when the buttons are made, and the syncer below has them made
        // again on each refresh. That is how they follow the controller's busy state.
        table->setButtons([button = action->button, enabled = action->enabled](const Row &) {
            CellButton shown = button;
            shown.enabled = enabled();
            return CellButtons{shown};
        });
        connect(table, &RecordTable::buttonPressed, this, [table, run = action->run](int line, const QString &) {
            // The line showing the empty text is a line of the model without a row behind it, so
            // the index is checked against the rows. The row is copied before the call, because
            // the action may replace the table's rows while it still uses its argument.
            if (table && line >= 0 && line < table->rows().size())
                run(Row(table->rows().at(line)));
        });
        _syncers.push_back([table] {
            if (table)
                table->refreshButtons();
        });
    }
    if (onRow) {
        connect(table, &RecordTable::rowTapped, this, [table, onRow](int line) {
            if (table && line >= 0 && line < table->rows().size())
                onRow(Row(table->rows().at(line)));
        });
    }
    auto *columnSharing = new ColumnSharing(table);
    // Used for the first fill and for later refills. Widths are shared before the lines are
    // fitted, since the height of a line can depend on its column's width. The minimum height
    // follows the number of lines up to a limit: 1 line gives 84 pixels, 8 give 392, and from 9 on
    // it stays at 420.
    auto show = [table, columnSharing](const RowList &shown) {
        if (!table)
            return;
        table->setRows(shown);
        columnSharing->share();
        table->fitLines();
        table->setMinimumHeight(qMin(420, 40 + table->model()->rowCount() * 44));
    };
    show(rows);
    _gridResets.push_back(show);
    return table;
}

// --- tabs ---

QWidget *FervRepairScreen::_general()
{
    // Puts controls side by side with the given stretch. They are aligned at the bottom, because a
    // check box has no caption above it and would otherwise sit higher than the input boxes beside
    // it.
    auto row = [](std::initializer_list<std::pair<QWidget *, int>> parts) {
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto &[widget, stretch] : parts)
            layout->addWidget(widget, stretch, Qt::AlignBottom);
        return line;
    };
    QGroupBox *action = _box(QStringLiteral("Ação"));
    auto *a = new QVBoxLayout(action);
    a->addWidget(row({{_field("Reparacao", "Reparação", 1, false, true), 2},
                      {_check("Activo", "Activo?"), 2},
                      {_lookupField("Estado", "Estado"), 5}}));
    a->addWidget(row({{_field("Telefone", "Telefone"), 1}, {_field("Forma_Contacto", "E-mail"), 1}}));
    a->addWidget(_customerField("Entidade", "Entidade", true));
    a->addWidget(_field("Contacto", "Contacto"));
    a->addWidget(row({{_lookupField("SLA", "SLA"), 4}, {_check("Anonimo", "Anónimo?"), 2}}));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    a->addWidget(divider);
    a->addWidget(row({{_lookupField("Codigo_MM", "Marca / Modelo"), 1},
                      {_lookupField("Condicao", "Condição do Equipamento"), 1}}));
    a->addWidget(_field("Serie", "IMEI/Nº Série"));
    a->addWidget(_field("Descricao", "Avaria/Sintoma"));
    a->addWidget(_field("Desbloqueio", "Cod.Desbloqueio"));
    a->addWidget(row({{_field("Data_Inicio", "Data Início"), 1}, {_field("Data_Fim", "Data Fim"), 1}}));
    a->addWidget(_field("Deixou", "Observações do equipamento", 3));

    QGroupBox *warranty = _box(QStringLiteral("Entrada em garantia"));
    auto *w = new QVBoxLayout(warranty);
    w->addWidget(_field("Reparacao_Relacionada", "Relacionado", 1, true));
    // The row's four controls share its width equally.
    w->addWidget(row({{_check("Garantia", "Garantia?"), 1},
                      {_lookupField("GarantiaAcionada", "Garantia Acionada"), 1},
                      {_check("GarantiaProva", "Prova Aquisição?"), 1},
                      {_field("GarantiaData", "Data Aquisição"), 1}}));
    w->addWidget(_field("GarantiaSerie", "IMEI/Nº Série"));
    QGroupBox *notes = _box(QStringLiteral("Observações"));
    auto *n = new QVBoxLayout(notes);
    n->addWidget(_field("Observacoes", "Observações", 3));
    n->addWidget(_field("Comentarios", "Comentários", 3));
    QGroupBox *amounts = _box(QStringLiteral("Valores"));
    auto *v = new QHBoxLayout(amounts);
    v->addWidget(_field("Orcamentado", "Orçamento", 1, true));
    v->addWidget(_field("Caucao", "Caução", 1, true));
    v->addWidget(_field("Actual", "Actual", 1, true));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ferv-tab-general"));
    auto *right = new QVBoxLayout;
    right->setSpacing(14);
    right->addWidget(warranty);
    right->addWidget(notes);
    right->addWidget(amounts);
    right->addStretch();
    // Reads the width again and not _shownWide, with the same test, so both agree during one
    // rebuild. The layout `right` has no owner until it is added to the content's layout, which
    // both branches do.
    if (width() >= _wideTab) {
        auto *layout = new QHBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(action, 1, Qt::AlignTop);
        layout->addLayout(right, 1);
    } else {
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        layout->addWidget(action);
        layout->addLayout(right);
    }
    return content;
}

QWidget *FervRepairScreen::_commands()
{
    auto *commands = new QWidget;
    auto *layout = new QHBoxLayout(commands);
    layout->setContentsMargins(0, 8, 0, 0);
    QPointer<QPushButton> save = _button(QStringLiteral("Guardar e Fechar"), [this] { _run(_controller->save()); });
    save->setObjectName(QStringLiteral("ferv-save"));
    QPointer<FervRepairController> controller = _controller;
    // Runs after the syncer that _button registered, so canSave has the final say over this
    // button.
    _syncers.push_back([controller, save] {
        if (controller && save)
            save->setEnabled(controller->canSave());
    });
    layout->addWidget(save);
    QPushButton *cancel = _button(QStringLiteral("Cancelar"), [this] { _close(); });
    cancel->setObjectName(QStringLiteral("ferv-cancel"));
    layout->addWidget(cancel);
    // Papers and the service order need a repair that already exists, so a new one shows just the
    // save and cancel buttons.
    if (!_controller->isNew()) {
        const std::pair<const char *, const char *> papers[] = {
            {"Interno", "Interno"}, {"Talão Entrega", "Entrega"}, {"Contrato", "Contrato"}};
        // The first text is the label, the second the kind passed to report: "Talão Entrega" asks
        // for "Entrega", and its button is named ferv-report-entrega. The label is read as UTF-8
        // for its accent; the kind is plain ASCII.
        for (const auto &[label, kind] : papers) {
            const QString report = QString::fromLatin1(kind);
            QPushButton *button = _button(QString::fromUtf8(label), [this, report] { _run(_controller->report(report)); });
            button->setObjectName(QStringLiteral("ferv-report-") + report.toLower());
            layout->addWidget(button);
        }
        QPushButton *order = _button(QStringLiteral("Ordem Serviço"), [this] { _run(_openServiceOrder()); });
        order->setObjectName(QStringLiteral("ferv-service-order"));
        layout->addWidget(order);
    }
    layout->addStretch();
    return commands;
}

QWidget *FervRepairScreen::_actions()
{
    // This grid gets the controller itself, unlike the tables of _grid, which work through row
    // callbacks. It still joins the same scheme: one refill function and one syncer.
    QPointer<RepairActionGrid> grid = new RepairActionGrid(_controller);
    grid->setObjectName(QStringLiteral("ferv-actions"));
    // Spans are cleared first, as one left from an empty list would cover the first real action.
    // The height grows with the lines up to 460 pixels: 3 actions give 40 + 3 * 38 = 154, and 12
    // would give 496 and so are held at 460.
    auto show = [grid](const RowList &rows) {
        if (!grid)
            return;
        grid->setRows(rows);
        grid->clearSpans();
        grid->resizeColumnsToContents();
        // Without actions the line's text runs across the columns; the
        // columns keep their headings' widths.
        if (rows.isEmpty() && grid->model()->rowCount() > 0) {
            grid->setSpan(0, 0, 1, RepairActionGrid::columnCount);
            for (int column = 0; column < RepairActionGrid::columnCount; ++column)
                grid->setColumnWidth(column, grid->horizontalHeader()->sectionSizeHint(column));
        }
        grid->setMinimumHeight(qMin(460, 40 + grid->model()->rowCount() * 38));
    };
    show(_controller->rows(FervRepairController::actions));
    _gridResets.push_back(show);
    _syncers.push_back([grid] {
        if (grid)
            grid->refresh();
    });
    return grid;
}

QWidget *FervRepairScreen::_laboratory()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ferv-tab-laboratory"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QGroupBox *form = _box(QStringLiteral("Laboratório"));
    auto *flow = new FlowLayout(form, 10, 8);
    flow->addWidget(_field("LabEan", "EAN"));
    flow->addWidget(_field("LabReferencia", "Referência"));
    flow->addWidget(_button(QStringLiteral("Pesquisar"), [this] {
        // Two steps follow each other: the catalog search, then the dialog with its rows. No
        // result at all means the search failed and no dialog opens, while an empty list does open
        // it, to say that nothing was found. The page is checked before each step, since it may
        // close during either wait.
        QPointer<FervRepairScreen> self = this;
        TaskStarter::start(this, _controller->searchCatalog(), [self](std::optional<RowList> rows) {
            if (!self || !rows)
                return;
            TaskStarter::start(self.data(), _pickArticle(self.data(), *rows), [self](std::optional<Row> chosen) {
                if (self && chosen)
                    self->_controller->chooseArticle(*chosen);
            });
        });
    }));
    // The description is the line's own words: room for an article's name,
    // where the codes and numbers beside it take a field's usual width.
    QWidget *description = _field("LabDescricao", "Descrição");
    description->setMinimumWidth(descriptionWidth);
    flow->addWidget(description);
    flow->addWidget(_field("LabQuantidade", "Quantidade", 1, true));
    flow->addWidget(_field("LabValor", "Valor", 1, true));
    QWidget *start = _field("LabInicio", "Início");
    QWidget *end = _field("LabFim", "Fim");
    flow->addWidget(start);
    flow->addWidget(end);
    QPointer<FervRepairController> controller = _controller;
    QPointer<QWidget> startField = start, endField = end;
    // Start and end apply to a service line only, so the two fields are hidden unless LabServico
    // is true. The fields stay in the layout and keep their values in the store.
    _syncers.push_back([controller, startField, endField] {
        const bool service = controller && RepairRecord::isTrue(controller->value(QStringLiteral("LabServico")));
        if (startField)
            startField->setVisible(service);
        if (endField)
            endField->setVisible(service);
    });
    QPushButton *create = _button(QStringLiteral("Criar Linha"), [this] { _run(_controller->createLine()); });
    create->setObjectName(QStringLiteral("ferv-create-line"));
    flow->addWidget(create);
    column->addWidget(form);

    // One action serves both tables, as the row handed over tells the controller which line to
    // delete. The products table must be created before the services table, to match the order in
    // _tabData.
    const GridAction remove = _deleteAction([this](const Row &line) { _run(_controller->deleteLine(line)); });
    QGroupBox *products = _box(QStringLiteral("Produtos"));
    (new QVBoxLayout(products))
        ->addWidget(_grid(_controller->productRows(),
                          {{"#", {"Linha"}},
                           {"Referência", {"Referencia"}},
                           {"Descrição", {"Descricao"}},
                           {"Qt.", {"Quantidade"}},
                           {"Valor", {"Valor"}},
                           {"Data", {"Data"}}},
                          {}, {"Valor"}, remove));
    column->addWidget(products);
    QGroupBox *services = _box(QStringLiteral("Serviços"));
    (new QVBoxLayout(services))
        ->addWidget(_grid(_controller->serviceRows(),
                          {{"#", {"Linha"}},
                           {"Referência", {"Referencia"}},
                           {"Descrição", {"Descricao"}},
                           {"Início", {"Inicio"}},
                           {"Fim", {"Fim"}},
                           {"Valor", {"Valor"}},
                           {"Data", {"Data"}}},
                          {}, {"Valor"}, remove));
    column->addWidget(services);
    return content;
}

QWidget *FervRepairScreen::_variables()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ferv-tab-variables"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QGroupBox *form = _box(QStringLiteral("Variáveis"));
    auto *flow = new FlowLayout(form, 10, 8);
    flow->addWidget(_lookupField("Variavel", "Variável"));
    flow->addWidget(_field("VarValor", "Valor"));
    flow->addWidget(_check("VarVisivel", "Visível"));
    flow->addWidget(_check("VarSubstitui", "Substitui"));
    flow->addWidget(_lookupField("VarOrdem", "Ordem", QStringLiteral("Ordem")));
    QPointer<QPushButton> save = _button(QStringLiteral("Criar"), [this] { _run(_controller->saveVariable()); });
    save->setObjectName(QStringLiteral("ferv-variable-save"));
    QPointer<FervRepairController> controller = _controller;
    // One button covers both cases: with a variable chosen from the list below it reads "Alterar",
    // otherwise "Criar". The click calls saveVariable either way, so the controller's
    // chosenVariable decides and not the label.
    _syncers.push_back([controller, save] {
        if (controller && save)
            save->setText(FervText::tr(controller->chosenVariable() ? QStringLiteral("Alterar")
                                                                    : QStringLiteral("Criar")));
    });
    flow->addWidget(save);
    column->addWidget(form);
    // Tapping a row takes that variable into the form for changing, while the button in the row
    // deletes it. They are separate callbacks of _grid.
    QGroupBox *list = _box(QStringLiteral("Variáveis"));
    (new QVBoxLayout(list))
        ->addWidget(_grid(
            _controller->rows(FervRepairController::variables),
            {{"Descrição", {"Descricao", "Variavel"}},
             {"Valor", {"Valor"}},
             {"Visível", {"Visivel"}},
             {"Substitui", {"Substitui"}},
             {"Ordem", {"Ordem"}},
             {"Data", {"Data"}}},
            {}, {},
            _deleteAction([this](const Row &variable) { _run(_controller->deleteVariable(variable)); }),
            [this](const Row &variable) { _controller->chooseVariable(variable); }));
    column->addWidget(list);
    return content;
}

QWidget *FervRepairScreen::_billing()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ferv-tab-billing"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QGroupBox *issue = _box(QStringLiteral("Efectuar Documento"));
    auto *flow = new FlowLayout(issue, 10, 8);
    flow->addWidget(_lookupField("Tipo_Documento", "Tipo de Documento"));
    flow->addWidget(_lookupField("SerieDocumento", "Série", QStringLiteral("Serie")));
    flow->addWidget(_check("Efectuar", "Emitir pagamento por meio electrónico?"));
    flow->addWidget(_check("Fecha", "Fechar?"));
    QPushButton *create = _button(QStringLiteral("Criar"), [this] { _run(_controller->createDocument()); });
    create->setObjectName(QStringLiteral("ferv-document-create"));
    flow->addWidget(create);
    column->addWidget(issue);

    // Two independent writes share this box: the customer field goes with "Mover", and the company
    // list with "Uplevel". Each button calls its own controller method.
    QGroupBox *move = _box(QStringLiteral("Mover"));
    auto *moveFlow = new FlowLayout(move, 10, 8);
    QWidget *target = _customerField("EntidadeDestino", "Entidade", false);
    target->setMinimumWidth(240);
    moveFlow->addWidget(target);
    QPushButton *moveButton = _button(QStringLiteral("Mover"), [this] { _run(_controller->moveToCustomer()); });
    moveButton->setObjectName(QStringLiteral("ferv-move"));
    moveFlow->addWidget(moveButton);
    moveFlow->addWidget(_lookupField("EmpresaDestino", "Rede", QStringLiteral("Rede")));
    QPushButton *transfer = _button(QStringLiteral("Uplevel"), [this] { _run(_controller->transferToCompany()); });
    transfer->setObjectName(QStringLiteral("ferv-transfer"));
    moveFlow->addWidget(transfer);
    column->addWidget(move);

    // The four amount columns are listed again by field name so that _grid formats them as money;
    // a name missing from that list would be shown without that format.
    QGroupBox *documents = _box(QStringLiteral("Histórico de Documentos"));
    (new QVBoxLayout(documents))
        ->addWidget(_grid(_controller->rows(FervRepairController::billing),
                          {{"Nr.Doc.", {"Numero_Documento", "Documento"}},
                           {"Descrição", {"Descricao"}},
                           {"Débito", {"Valor_Debito"}},
                           {"Crédito", {"Valor_Credito"}},
                           {"Impostos", {"Valor_Impostos"}},
                           {"Valor Total", {"Valor_Total"}},
                           {"Data", {"Data"}}},
                          QStringLiteral("Não existem documentos disponíveis."),
                          {"Valor_Debito", "Valor_Credito", "Valor_Impostos", "Valor_Total"},
                          _textAction(QStringLiteral("ferv-document-view"), QStringLiteral("Ver"),
                                      [this](const Row &document) { _run(_controller->viewDocument(document)); })));
    column->addWidget(documents);
    return content;
}

QWidget *FervRepairScreen::_history()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ferv-tab-history"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QGroupBox *events = _box(QStringLiteral("Histórico de Eventos"));
    auto *eventColumn = new QVBoxLayout(events);
    QPushButton *sheet = _button(QStringLiteral("Ficha"), [this] { _run(_controller->report(QStringLiteral("Interno"))); });
    sheet->setObjectName(QStringLiteral("ferv-report-sheet"));
    eventColumn->addWidget(sheet, 0, Qt::AlignLeft);
    eventColumn->addWidget(_grid(_controller->rows(FervRepairController::history),
                          {{"Estado", {"Estado_Descricao", "Estado"}}, {"Evento", {"Evento"}}, {"Data", {"Data"}}}));
    column->addWidget(events);

    QGroupBox *mail = _box(QStringLiteral("Enviar E-mail"));
    auto *m = new QVBoxLayout(mail);
    auto *line = new QHBoxLayout;
    line->addWidget(_lookupField("Endereco", "E-mail", QStringLiteral("Email")), 1);
    QPushButton *send = _button(QStringLiteral("E-Mail"), [this] { _run(_controller->sendEmail()); });
    send->setObjectName(QStringLiteral("ferv-send-mail"));
    line->addWidget(send, 0, Qt::AlignBottom);
    m->addLayout(line);
    QLabel *caption = _plain(FervText::tr(QStringLiteral("Mensagem")));
    m->addWidget(caption);
    // The message stays editable while a write runs.
    QPointer<QPlainTextEdit> text = new QPlainTextEdit(_controller->value(QStringLiteral("TextoEmail")));
    text->setObjectName(QStringLiteral("field-TextoEmail"));
    // Its caption names it for assistive tools.
    caption->setBuddy(text);
    text->setAccessibleName(caption->text());
    text->setFixedHeight(text->fontMetrics().lineSpacing() * 4 + 16);
    QPointer<QLabel> count = _plain();
    QPointer<FervRepairController> controller = _controller;
    // Text over the limit is cut and set again, which fires this signal a second time. The nested
    // call stores the text and updates the counter, so the outer one just returns. Pasting 6005
    // characters leaves 6000, and the counter reads 6000/6000. The cursor is moved to the end
    // because setPlainText puts it at the start.
    connect(text, &QPlainTextEdit::textChanged, this, [controller, text, count] {
        if (!controller || !text)
            return;
        QString typed = text->toPlainText();
        if (typed.size() > _messageLimit) {
            typed.truncate(_messageLimit);
            text->setPlainText(typed);
            text->moveCursor(QTextCursor::End);
            return;
        }
        controller->setValue(QStringLiteral("TextoEmail"), typed);
        if (count)
            count->setText(QStringLiteral("%1/%2").arg(typed.size()).arg(_messageLimit));
    });
    // The editor was filled before the signal was connected, so the counter needs its first value
    // set by hand.
    count->setText(QStringLiteral("%1/%2").arg(text->toPlainText().size()).arg(_messageLimit));
    m->addWidget(text);
    m->addWidget(count, 0, Qt::AlignRight);
    column->addWidget(mail);
    return content;
}

QWidget *FervRepairScreen::_files()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ferv-tab-files"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QGroupBox *attach = _box(QStringLiteral("Anexar Ficheiro"));
    auto *a = new QVBoxLayout(attach);
    auto *line = new QHBoxLayout;
    line->addWidget(_field("FicheiroDescricao", "Descrição"), 1);
    QPointer<QPushButton> choose = _button(QStringLiteral("Ficheiro"), [this] { _run(_controller->chooseFile()); });
    choose->setObjectName(QStringLiteral("ferv-file-choose"));
    QPointer<FervRepairController> controller = _controller;
    // The button doubles as the display of the choice: it carries the chosen file's name, and
    // returns to its usual label when no file is chosen.
    _syncers.push_back([controller, choose] {
        if (controller && choose)
            choose->setText(controller->chosenFile() ? controller->chosenFile()->name
                                                     : FervText::tr(QStringLiteral("Ficheiro")));
    });
    line->addWidget(choose, 0, Qt::AlignBottom);
    QPushButton *send = _button(QStringLiteral("Anexar"), [this] { _run(_controller->attachFile()); });
    send->setObjectName(QStringLiteral("ferv-file-attach"));
    line->addWidget(send, 0, Qt::AlignBottom);
    a->addLayout(line);
    // Usable while busy or loading, unlike the buttons.
    auto *area = new QPushButton(ShippedIcon::icon(QStringLiteral("attach")),
                                 FervText::tr(QStringLiteral("Clique para escolher um ficheiro")));
    area->setObjectName(QStringLiteral("ferv-file-area"));
    area->setMinimumHeight(72);
    area->setFlat(true);
    area->setStyleSheet(QStringLiteral("border: 2px dashed %1; border-radius: 8px;")
                            .arg(BvLook::css(BvLook::Colour::chipBorder)));
    connect(area, &QPushButton::clicked, this, [this] { _run(_controller->chooseFile()); });
    a->addWidget(area);
    column->addWidget(attach);

    // The description falls back from NOME to Nome to Descricao, taking the first that is filled.
    // openFile is an ordinary call and not a task, so it is not handed to _run.
    QGroupBox *list = _box(QStringLiteral("Ficheiros"));
    (new QVBoxLayout(list))
        ->addWidget(_grid(_controller->rows(FervRepairController::files),
                          {{"Ficheiro", {"Nome_Ficheiro", "Ficheiro"}},
                           {"Descrição", {"NOME", "Nome", "Descricao"}},
                           {"Data", {"Data"}}},
                          QStringLiteral("Não existem ficheiros disponíveis."), {},
                          _textAction(QStringLiteral("ferv-file-open"), QStringLiteral("Abrir"),
                                      [this](const Row &file) { _controller->openFile(file); })));
    column->addWidget(list);
    return content;
}
