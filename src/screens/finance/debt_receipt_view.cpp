/*
 * Shows the debt and receipt controller as two cards, the filters above and the tiles with the
 * document grid below, and feeds what the user does back to it. Input goes one way: typed text and
 * choices reach controller setters, and longer flows start as coroutines through TaskStarter.
 * State comes back the other way, when changed() runs _refresh and that copies the controller's
 * values into the widgets. What the view keeps besides its widgets are markers of what it last
 * showed, so lists and tiles are rebuilt only when replaced, and a new language resets those
 * markers. The layout is worked out again after each refresh and resize, since both can change
 * what fits.
 */
#include "screens/finance/debt_receipt_view.h"

#include "screens/finance/debt_class_dialog.h"
#include "screens/finance/debt_document_grid.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/receipt_dialog.h"
#include "services/client/brevant_error_text.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/document_print_open.h"
#include "widgets/document_search_company_header.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame *_panel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("panel"));
    // The selector names the object, so the border and background stay on this frame. A bare
    // QFrame rule would also reach the frames and labels inside it, as QLabel is a QFrame too.
    panel->setStyleSheet(QStringLiteral("QFrame#panel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::paperBorder)));
    return panel;
}

// Items of a drop-down from rows: one per code, at the first place, with the
// last label. A customer list runs to thousands: one pass.
QList<std::pair<QString, QString>> _items(const RowList &rows, std::initializer_list<QStringView> codeKeys,
                                          std::initializer_list<QStringView> labelKeys)
{
    QList<std::pair<QString, QString>> items;
    // Holds where each code sits in items, so a repeated code finds its entry without a scan of
    // the list.
    QHash<QString, qsizetype> places;
    items.reserve(rows.size());
    places.reserve(rows.size());
    for (const Row &row : rows) {
        QString code, label;
        // The keys are tried in order until one gives a text that is not blank. With Moeda, Codigo
        // and Code, a row whose Moeda is blank takes Codigo, and Code is read only if that is
        // blank as well.
        for (QStringView key : codeKeys) {
            if (code.trimmed().isEmpty())
                code = row.value(key, QString());
        }
        for (QStringView key : labelKeys) {
            if (label.trimmed().isEmpty())
                label = row.value(key, QString());
        }
        // Codes A, B, A with labels x, y, z end as A with z, then B with y. Rows whose code stays
        // empty fall together into one entry in the same way.
        const auto place = places.constFind(code);
        if (place != places.constEnd()) {
            items[*place].second = label;
        } else {
            places.insert(code, items.size());
            items.append({code, label});
        }
    }
    return items;
}

void _fillCombo(QComboBox *combo, const QList<std::pair<QString, QString>> &items)
{
    // Adding to an empty box makes its first item current, so a caller has to put the right choice
    // back with _choose afterwards.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto &[code, label] : items)
        combo->addItem(label, code);
}

void _choose(QComboBox *combo, const QString &current)
{
    const QSignalBlocker blocker(combo);
    // A code the list does not hold gives index -1, which leaves the box without a choice instead
    // of showing some other item as if it were chosen.
    combo->setCurrentIndex(combo->findData(current));
}

QLabel *_tileText(QWidget *parent, const char *style)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QString::fromUtf8(style));
    return label;
}

// The position is the link between a name and its amount: _refreshTiles fills places 0 to 2 in
// this order, and _refresh fills place 3. Reordering the names means reordering those too. The
// texts are also the keys _retranslate looks up.
const QList<QString> _tileNames{QStringLiteral("VALOR DOS DOCUMENTOS"), QStringLiteral("TOTAL EM DÍVIDA"),
                                QStringLiteral("VALOR VENCIDO"), QStringLiteral("SELECIONADO")};

// Runs the receipt dialog from opening to clean-up and tells the controller whether a receipt came
// out of it. The arguments are taken by value because the coroutine goes on after its caller has
// returned.
QCoro::Task<bool> _openReceipt(QPointer<QWidget> parent, DebtReceiptController *controller,
                               DebtReceiptController::ReceiptRequest request)
{
    if (!parent)
        co_return false;
    auto *dialog = new ReceiptDialog(controller->service(), request.entity, request.currency, request.listKind,
                                     request.amount, controller->printRow(), parent);
    // The dialog is a child of the view and can be destroyed with it during either wait, so each
    // use after a wait checks this guarded pointer first.
    const QPointer<ReceiptDialog> shown = dialog;
    const int result = co_await openDialog(dialog);
    // Settled before the prints run: a receipt that was created still counts as created if the
    // dialog disappears while they are shown.
    const bool created = shown && result == QDialog::Accepted;
    if (shown) {
        // The prints of the new documents run after it closed.
        co_await shown->printCreated();
        if (shown)
            shown->deleteLater();
    }
    co_return created;
}

} // namespace

DebtReceiptView::DebtReceiptView(DebtReceiptController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    // The view takes ownership, so the controller lives exactly as long as the screen and must not
    // be deleted by whoever made it.
    _controller->setParent(this);
    setObjectName(QStringLiteral("debtReceiptView"));
    const QPointer<QWidget> self(this);
    // The controller stores this callback, so it holds a guarded pointer to the view. With the
    // view gone it returns a task that finishes at once, and the awaiting flow still completes.
    _controller->setStatementPrint([self](Row row) -> QCoro::Task<> {
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return openDebtPrint(self, std::move(row));
    });
    // This lambda is not a coroutine itself. It passes what it captured by value to _openReceipt,
    // whose frame keeps the copies while the dialog is open.
    _controller->setReceiptOpener([self, controller](DebtReceiptController::ReceiptRequest request) {
        return _openReceipt(self, controller, std::move(request));
    });
    // The widgets have to exist before changed() is connected and the texts are registered,
    // because _refresh and _retranslate use them without checking for null.
    _build();
    connect(_controller, &DebtReceiptController::changed, this, &DebtReceiptView::_refresh);
    FervText::build(this, [this] { _retranslate(); });
}

void DebtReceiptView::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    // _buildFilters ends with _arrange, which reads the margins of this outer layout, so the
    // layout is installed first. The tiles do not exist at that point, and _arrange stops before
    // it reaches them.
    outer->addWidget(_buildFilters());
    outer->addWidget(_buildResults(), 1);
}

QWidget *DebtReceiptView::_buildFilters()
{
    QFrame *card = _panel(this);
    auto *layout = new QVBoxLayout(card);
    _filterHalves = new QGridLayout;
    _filterHalves->setHorizontalSpacing(24);
    layout->addLayout(_filterHalves);
    // The caption is stored as the object name and the label starts without text. _retranslate
    // looks the object name up on each change of language, so renaming one of these labels changes
    // what it shows.
    const auto label = [this](const char *text) {
        auto *shown = new QLabel(this);
        shown->setObjectName(QString::fromUtf8(text));
        shown->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::labelText)));
        _labels.append(shown);
        return shown;
    };

    // First half: header, dates, kind of list and currency.
    _firstHalf = new QWidget(card);
    auto *first = new QVBoxLayout(_firstHalf);
    first->setContentsMargins(0, 0, 0, 0);
    _header = new DocumentSearchCompanyHeader(_firstHalf);
    first->addWidget(_header);
    auto *line = new QHBoxLayout;
    // Fills the two member pointers it is given by reference, so _start, _end and their buttons
    // are usable only after their call.
    const auto dateInput = [this, line, label](QLineEdit *&field, QToolButton *&calendar, const char *name,
                                               const char *caption) {
        auto *box = new QVBoxLayout;
        box->addWidget(label(caption));
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        field = new QLineEdit(this);
        field->setObjectName(QString::fromUtf8(name));
        QFont small = field->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        field->setFont(small);
        calendar = new QToolButton(this);
        calendar->setObjectName(QString::fromUtf8(name) + QStringLiteral("Calendar"));
        calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
        // The input carries its calendar button within its 152.
        field->setFixedWidth(152 - 2 - calendar->sizeHint().width());
        QLineEdit *const input = field;
        connect(calendar, &QToolButton::clicked, this, [this, input] { _pickDate(input); });
        row->addWidget(field);
        row->addWidget(calendar);
        box->addLayout(row);
        line->addLayout(box);
    };
    dateInput(_start, _startCalendar, "startDate", "Data inicial");
    auto *until = label("· a");
    line->addWidget(until, 0, Qt::AlignBottom);
    dateInput(_end, _endCalendar, "endDate", "Data final");
    // textEdited reports typing but not setText, so when _refresh writes the controller's text
    // into the input it does not come back here as a new edit.
    connect(_start, &QLineEdit::textEdited, _controller, &DebtReceiptController::setStartDate);
    connect(_end, &QLineEdit::textEdited, _controller, &DebtReceiptController::setEndDate);
    auto *viewBox = new QVBoxLayout;
    viewBox->addWidget(label("Ver"));
    _view = new QComboBox(this);
    _view->setObjectName(QStringLiteral("listKind"));
    _view->setFixedWidth(160);
    viewBox->addWidget(_view);
    line->addLayout(viewBox);
    // activated fires for the user's choice, not for setCurrentIndex. That is why _refreshChoices
    // can restore the current kind without starting another change of view.
    connect(_view, &QComboBox::activated, this, [this](int at) {
        TaskStarter::start(this, _controller->changeView(_view->itemData(at).toString()));
    });
    auto *currencyBox = new QVBoxLayout;
    currencyBox->addWidget(label("Moeda"));
    _currency = new QComboBox(this);
    _currency->setObjectName(QStringLiteral("currency"));
    _currency->setFixedWidth(130);
    currencyBox->addWidget(_currency);
    line->addLayout(currencyBox);
    connect(_currency, &QComboBox::activated, this,
            [this](int at) { _controller->setCurrency(_currency->itemData(at).toString()); });
    line->addStretch(1);
    first->addLayout(line);
    first->addStretch(1);

    // Second half: customer, search and print, address, the amounts.
    _secondHalf = new QWidget(card);
    auto *second = new QVBoxLayout(_secondHalf);
    second->setContentsMargins(0, 0, 0, 0);
    auto *customer = new QHBoxLayout;
    // Created without entries: the customers arrive through _refreshChoices once the controller
    // has them.
    _entity = new BvValueList({}, {}, _secondHalf);
    _entity->setObjectName(QStringLiteral("entity"));
    _entity->setOnChanged(
        [this](const QVariant &value) { TaskStarter::start(this, _controller->chooseEntity(value.toString())); });
    customer->addWidget(_entity);
    _search = new QPushButton(this);
    _search->setObjectName(QStringLiteral("search"));
    _print = new QPushButton(this);
    _print->setObjectName(QStringLiteral("print"));
    _search->setStyleSheet(BvLook::buttonSheet());
    _print->setStyleSheet(BvLook::buttonSheet(true));
    // The sheets pad only sideways: the height is the shared buttons'.
    for (QPushButton *button : {_search, _print})
        button->setFixedHeight(BvLook::Space::buttonHeight);
    connect(_search, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->search()); });
    connect(_print, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->printStatement()); });
    customer->addWidget(_search, 0, Qt::AlignBottom);
    customer->addWidget(_print, 0, Qt::AlignBottom);
    customer->addStretch(1);
    second->addLayout(customer);
    second->addWidget(label("Morada"));
    _address = new QComboBox(this);
    _address->setObjectName(QStringLiteral("address"));
    _address->setFixedWidth(480);
    connect(_address, &QComboBox::activated, this,
            [this](int at) { _controller->setAddress(_address->itemData(at).toString()); });
    second->addWidget(_address);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    second->addWidget(rule);
    auto *amounts = new QGridLayout;
    amounts->addWidget(label("VALOR A DISTRIBUIR"), 0, 0);
    _spread = new QLineEdit(this);
    _spread->setObjectName(QStringLiteral("amountToSpread"));
    _spread->setFixedWidth(180);
    _spread->setAlignment(Qt::AlignRight);
    connect(_spread, &QLineEdit::textEdited, _controller, &DebtReceiptController::setAmountToSpread);
    amounts->addWidget(_spread, 1, 0);
    _allocate = new QPushButton(this);
    _allocate->setObjectName(QStringLiteral("allocate"));
    _allocate->setStyleSheet(BvLook::buttonSheet(true));
    _allocate->setFixedHeight(BvLook::Space::buttonHeight);
    connect(_allocate, &QPushButton::clicked, _controller, &DebtReceiptController::allocate);
    amounts->addWidget(_allocate, 1, 1);
    amounts->addWidget(label("PAGAR/RECEBER"), 0, 2);
    _payTotal = new QLabel(this);
    _payTotal->setObjectName(QStringLiteral("payTotal"));
    _payTotal->setFixedWidth(180);
    _payTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _payTotal->setStyleSheet(QStringLiteral("border: 1px solid %1; padding: 4px; font-weight: bold;")
                                 .arg(BvLook::css(BvLook::Colour::cardBorder)));
    amounts->addWidget(_payTotal, 1, 2);
    _process = new QPushButton(this);
    _process->setObjectName(QStringLiteral("process"));
    _process->setStyleSheet(BvLook::buttonSheet());
    _process->setFixedHeight(BvLook::Space::buttonHeight);
    connect(_process, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->process()); });
    amounts->addWidget(_process, 1, 3);
    amounts->setColumnStretch(4, 1);
    second->addLayout(amounts);

    _progress = new QProgressBar(card);
    // Equal limits of 0 turn the bar into a busy indicator, since the length of a load is not
    // known.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);
    _message = new QLabel(card);
    _message->setObjectName(QStringLiteral("message"));
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    layout->addWidget(_message);
    // The two halves enter the grid in _arrange and nowhere else, so without this call the card
    // would have no filters in its layout.
    _arrange();
    return card;
}

QWidget *DebtReceiptView::_buildResults()
{
    QFrame *card = _panel(this);
    auto *layout = new QVBoxLayout(card);
    _tiles = new QGridLayout;
    _tiles->setSpacing(16);
    // All tiles start on one line and _arrange moves them later. It reaches a tile as the parent
    // of its amount label, so the label must stay a direct child of the tile.
    for (int i = 0; i < _tileNames.size(); ++i) {
        auto *tile = new QFrame(card);
        tile->setObjectName(QStringLiteral("tile"));
        tile->setStyleSheet(QStringLiteral("QFrame#tile { background: %1; border-radius: 8px; }")
                                .arg(BvLook::css(BvLook::Colour::seedTint)));
        auto *inner = new QVBoxLayout(tile);
        QLabel *name = _tileText(tile, "font-size: 11px;");
        QLabel *amount = _tileText(tile, "font-size: 22px; font-weight: bold;");
        amount->setObjectName(QStringLiteral("tile%1").arg(i));
        inner->addWidget(name);
        inner->addWidget(amount);
        _tileLabels.append(name);
        _tileValues.append(amount);
        _tiles->addWidget(tile, 0, i);
    }
    layout->addLayout(_tiles);
    _grid = new DebtDocumentGrid(_controller, card);
    _grid->setObjectName(QStringLiteral("grid"));
    _grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; }").arg(BvLook::css(BvLook::Colour::tableHeader)));
    connect(_grid, &DebtDocumentGrid::documentRequested, this, [this](const Row &row) {
        // The print function may be empty, and calling an empty std::function throws, so the
        // request is dropped in that case.
        if (_controller->printRow())
            TaskStarter::start(this, _controller->printRow()(row));
    });
    connect(_grid, &DebtDocumentGrid::classRequested, this, &DebtReceiptView::showClass);
    layout->addWidget(_grid, 1);
    _hint = new QLabel(card);
    _hint->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
    layout->addWidget(_hint);
    return card;
}

void DebtReceiptView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange();
}

void DebtReceiptView::_arrange()
{
    // Side by side only where both halves fit at their least width: a page
    // never makes the window wider than the screen.
    ensurePolished();
    // Measured at the wide size whatever the present arrangement is. If the narrow 280 were
    // measured instead, the sum could come out smaller while stacked, and at some widths the
    // halves would switch places on every call.
    _entity->setFixedWidth(380);
    const QWidget *card = _filterHalves->parentWidget();
    const QMargins margins = card->layout()->contentsMargins() + card->contentsMargins() + layout()->contentsMargins();
    // With halves of 700 and 560, a gap of 24 and margins of 54 in total, they stand side by side
    // from a width of 1338. The hint comes from each half's layout, so the Ignored policy set
    // below does not distort the next measurement.
    const int both = _firstHalf->minimumSizeHint().width() + _secondHalf->minimumSizeHint().width()
        + _filterHalves->horizontalSpacing() + margins.left() + margins.right();
    const bool wide = width() >= both;
    // A widget's cell is given when it is added, so moving one means taking it out and adding it
    // again. The second half goes to row 0, column 1 when wide and to row 1, column 0 when
    // stacked.
    _filterHalves->removeWidget(_firstHalf);
    _filterHalves->removeWidget(_secondHalf);
    _filterHalves->addWidget(_firstHalf, 0, 0);
    _filterHalves->addWidget(_secondHalf, wide ? 0 : 1, wide ? 1 : 0);
    // Side by side the second half asks for no width of its own: texts that
    // widen it later never widen the window, they arrange the halves again.
    QSizePolicy policy = _secondHalf->sizePolicy();
    policy.setHorizontalPolicy(wide ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    _secondHalf->setSizePolicy(policy);
    // The measuring width is replaced by the real one: stacked, the customer input gives up 100 so
    // that the page can become narrower.
    _entity->setFixedWidth(wide ? 380 : 280);
    if (!_tiles)
        return;
    // Four, two or one tiles a line, as many as fit at their least width.
    const int panel = width() - margins.left() - margins.right();
    // Starting at 1 keeps the divisor below above zero.
    int tileWidth = 1;
    for (const QLabel *value : std::as_const(_tileValues))
        tileWidth = qMax(tileWidth, value->parentWidget()->minimumSizeHint().width());
    // n tiles need n widths and n - 1 gaps, so one gap is added to both sides of the division.
    // Tiles of 200 with gaps of 16 in a panel of 900 give 916 / 216, so 4. A panel of 700 gives 3,
    // which becomes 2 a line so that the four tiles fill two even rows.
    const int fitting = (panel + _tiles->horizontalSpacing()) / (tileWidth + _tiles->horizontalSpacing());
    const int perLine = fitting >= 4 ? 4 : fitting >= 2 ? 2 : 1;
    for (int i = 0; i < _tileValues.size(); ++i) {
        QWidget *tile = _tileValues[i]->parentWidget();
        _tiles->removeWidget(tile);
        _tiles->addWidget(tile, i / perLine, i % perLine);
    }
}

void DebtReceiptView::_pickDate(QLineEdit *field)
{
    const QPointer<QLineEdit> input = field;
    const bool start = field == _start;
    // The lambda has no captures and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone once
    // this statement ends and the picker is still open.
    TaskStarter::start(this, [](QPointer<DebtReceiptView> self, QPointer<QLineEdit> input,
                                bool start) -> QCoro::Task<> {
        const std::optional<QDate> picked = co_await whileAlive(self, pickDate(self, input ? input->text() : QString()));
        // Closing the picker without a date leaves the filter, and with it the results, as they
        // were.
        if (!picked)
            co_return;
        // The text goes to the controller and not to the input. The input gets it from _refresh,
        // just as it would a typed date.
        const QString text = picked->toString(QStringLiteral("yyyy-MM-dd"));
        if (start)
            self->_controller->setStartDate(text);
        else
            self->_controller->setEndDate(text);
    }(this, input, start));
}

void DebtReceiptView::_retranslate()
{
    for (QLabel *label : _labels)
        label->setText(FervText::tr(label->objectName()));
    _startCalendar->setToolTip(
        FervText::format(QStringLiteral("Escolher {p0}"), {FervText::tr(QStringLiteral("Data inicial"))}));
    _endCalendar->setToolTip(
        FervText::format(QStringLiteral("Escolher {p0}"), {FervText::tr(QStringLiteral("Data final"))}));
    {
        // Refilling leaves the first item current. The _refresh at the end of this method chooses
        // the controller's kind again, by the item data, which is the same in every language.
        const QSignalBlocker blocker(_view);
        _view->clear();
        _view->addItem(FervText::tr(QStringLiteral("Documentos")), QStringLiteral("documentos"));
        _view->addItem(FervText::tr(QStringLiteral("Duplicatas")), QStringLiteral("duplicatas"));
        _view->addItem(FervText::tr(QStringLiteral("Vendas")), QStringLiteral("vendas"));
    }
    _entity->setDecoration({FervText::tr(QStringLiteral("Cliente")), {}, {}});
    _search->setText(FervText::tr(QStringLiteral("Pesquisar")));
    _print->setText(FervText::tr(QStringLiteral("Imprimir")));
    _allocate->setText(FervText::tr(QStringLiteral("Selecionar mais antigos")));
    _process->setText(FervText::tr(QStringLiteral("Processar")));
    for (int i = 0; i < _tileLabels.size(); ++i)
        _tileLabels[i]->setText(FervText::tr(_tileNames[i]));
    _grid->retranslate();
    _hint->setText(
        FervText::tr(QStringLiteral("O valor em dívida pode ser reduzido quando é positivo ou aumentado quando é negativo.")));
    // The tiles' amounts are written in the language's form, and "Todas"
    // in the language.
    _tilesSerial = ~quint64(0);
    // A new language replaces none of the controller's lists, so the sharing test alone would keep
    // the old drop-downs. This flag forces all three to be built once more.
    _choicesStale = true;
    _refresh();
}

// The drop-downs are built again only when the controller replaced a list:
// a list kept unchanged still shares the copy taken here.
void DebtReceiptView::_refreshChoices()
{
    _view->setCurrentIndex(_view->findData(_controller->listKind()));
    // isSharedWith compares the storage and not the rows, so it costs the same for thousands of
    // them. The kept copy must only be read: a write would detach it, and the list would then be
    // rebuilt on every refresh.
    if (_choicesStale || !_shownCurrencies.isSharedWith(_controller->currencyRows())) {
        _shownCurrencies = _controller->currencyRows();
        _fillCombo(_currency,
                   _items(_shownCurrencies, {u"Moeda", u"Codigo", u"Code"}, {u"Descricao", u"Description", u"Nome"}));
    }
    // Done on each refresh, not only after a rebuild, because the controller can change the chosen
    // code while the list stays the same.
    _choose(_currency, _controller->currency());
    if (_choicesStale || !_shownAddresses.isSharedWith(_controller->addressRows())) {
        _shownAddresses = _controller->addressRows();
        auto addresses = _items(_shownAddresses, {u"Codigo_Morada", u"Codigo"}, {u"Morada1", u"Morada", u"Descricao"});
        // The "%" entry is added by hand because it is the controller's starting address and not a
        // row. It is there even while no customer's addresses are loaded.
        addresses.prepend({QStringLiteral("%"), FervText::tr(QStringLiteral("Todas"))});
        _fillCombo(_address, addresses);
    }
    _choose(_address, _controller->address());
    if (_choicesStale || !_shownEntities.isSharedWith(_controller->entityRows())) {
        _shownEntities = _controller->entityRows();
        QList<BvValueListEntry> entities;
        const auto items = _items(_shownEntities, {u"Entidade", u"Codigo"}, {u"Nome", u"Descricao"});
        entities.reserve(items.size());
        for (const auto &[code, name] : items)
            entities.append({code, name});
        _entity->setEntries(std::move(entities));
    }
    _choicesStale = false;
    if (_entity->value().toString() != _controller->entity())
        _entity->setInitialValue(_controller->entity());
}

void DebtReceiptView::_refresh()
{
    const bool loading = _controller->loading();
    _header->setHtml(_controller->companyHeader());
    _refreshChoices();
    // Written only when it differs: setText moves the cursor to the end, which would disturb
    // someone typing in the middle, since their own edit comes back through here.
    if (_start->text() != _controller->startDate())
        _start->setText(_controller->startDate());
    if (_end->text() != _controller->endDate())
        _end->setText(_controller->endDate());
    if (_spread->text() != _controller->amountToSpread())
        _spread->setText(_controller->amountToSpread());
    // Only a running load locks the inputs. While just the addresses are loading they stay usable,
    // and canSearch holds back the search button alone.
    for (QWidget *input : std::initializer_list<QWidget *>{_start, _end, _spread, _view, _currency, _entity, _address})
        input->setEnabled(!loading);
    _search->setEnabled(_controller->canSearch());
    _print->setEnabled(_controller->canPrint());
    _allocate->setEnabled(_controller->canAllocate());
    _process->setEnabled(_controller->canProcess());
    _payTotal->setText(bvFormatCents(_controller->selection().total()));
    _progress->setVisible(loading || _controller->loadingAddresses());
    _message->setText(_controller->message().value_or(QString()));
    _message->setVisible(_controller->message().has_value());
    // The selected amount follows the ticks and typed amounts, which change without a new result
    // set, so it is written on each refresh and not in _refreshTiles.
    _tileValues[3]->setText(bvFormatCents(_controller->selection().total()));
    _refreshTiles();
    // New texts can widen the halves or the tiles.
    _arrange();
}

// The first three tiles follow the rows alone: once per result set.
void DebtReceiptView::_refreshTiles()
{
    // The controller's serial starts at 0 and moves on when the rows are replaced, so ticking
    // lines costs no new sums here. _retranslate stores the highest possible value, which differs
    // from it and forces a rewrite.
    if (_tilesSerial == _controller->resultSerial())
        return;
    _tilesSerial = _controller->resultSerial();
    // The overdue sum is taken against the time of this call and then stays on screen until the
    // next result set or change of language.
    const QList<qint64> tiles{_controller->documentsValue(), _controller->totalDebt(), _controller->overdue()};
    for (int i = 0; i < tiles.size(); ++i)
        _tileValues[i]->setText(bvFormatCents(tiles[i]));
}

void DebtReceiptView::showClass(int index)
{
    // An index outside the list gives an empty row, so the dialog would open with no current
    // class.
    const Row row = _controller->selection().rows().value(index);
    const QPointer<DebtReceiptView> self(this);
    // The current class and the index are passed by value and survive the wait for the dialog; as
    // in _pickDate, nothing is captured.
    TaskStarter::start(this, [](QPointer<DebtReceiptView> self, int index, QString current) -> QCoro::Task<> {
        if (!self)
            co_return;
        DebtReceiptController *controller = self->_controller;
        // The dialog saves through this callback: an empty result means the change was saved, and
        // a text is the reason it was not.
        auto *dialog = new DebtClassDialog(
            current, [controller, index](QString code) { return controller->saveClass(index, std::move(code)); },
            self);
        const QPointer<DebtClassDialog> shown = dialog;
        const int result = co_await openDialog(dialog);
        if (shown)
            shown->deleteLater();
        // The view may have been closed during the wait, so it is checked again before use. The
        // follow-up, which repeats the search, runs only after an accepted dialog, so cancelling
        // leaves the ticks and typed amounts alone.
        if (self && result == QDialog::Accepted)
            co_await self->_controller->afterClassChange();
    }(self, index, row.value(u"Classe", QString())));
}
