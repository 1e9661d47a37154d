/*
 * Shows the current-account screen: a filter card, a progress bar and a stack with an error, an
 * empty message or the grid. Input goes to the WorkspaceCurrentAccount, and nothing is kept here:
 * the workspace, its filters, the account and the printer each signal a change, and _refresh
 * writes their whole state back into the widgets. That write must not count as user input, so the
 * fields and combo boxes listen to signals that fire for user actions alone. A status press in the
 * grid opens the cancel dialog, and a cancelled document leads to a new search.
 */
#include "screens/finance/current_account_view.h"

#include "screens/finance/current_account_cancel_dialog.h"
#include "screens/finance/current_account_grid.h"
#include "screens/finance/finance_document_printer.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/finance/workspace_current_account.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/document_search_company_header.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A date input with its calendar button, and the gap between the two.
constexpr int _dateInputWidth = 150;
constexpr int _dateButtonGap = 2;

QFrame *_card(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    // The object name in the selector keeps the border off the frames and labels placed inside the
    // card.
    card->setStyleSheet(QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::paperBorder)));
    return card;
}

void _fill(QComboBox *combo, const QList<LookupEntry> &values, const QString &current, const QString &fallback,
           std::optional<std::pair<QString, QString>> first = std::nullopt)
{
    // Clearing and refilling moves the current index several times; blocking the signals keeps
    // those steps from anyone listening to the box.
    const QSignalBlocker blocker(combo);
    combo->clear();
    if (first)
        combo->addItem(first->second, first->first);
    for (const LookupEntry &value : values)
        combo->addItem(value.description, value.code);
    // Matches codes, not labels, ignoring spaces around the current one: " USD " finds "USD". An
    // unknown code falls back to the given one, and without a match the index is -1 and nothing is
    // chosen.
    int at = combo->findData(current.trimmed());
    if (at < 0 && !fallback.isEmpty())
        at = combo->findData(fallback);
    combo->setCurrentIndex(at);
}

// The mark in front of a field: what it chooses.
QLabel *_fieldIcon(const QString &name, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(name + QStringLiteral("Icon"));
    icon->setPixmap(ShippedIcon::icon(name).pixmap(QSize(20, 20)));
    return icon;
}

} // namespace

CurrentAccountView::CurrentAccountView(WorkspaceController *workspace, WorkspaceCurrentAccount *account,
                                       FinanceDocumentPrinter *printer, QWidget *parent)
    : QWidget(parent), _workspace(workspace), _account(account), _printer(printer)
{
    setObjectName(QStringLiteral("currentAccountView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(10);
    outer->addWidget(_buildFilters());
    _progress = new QProgressBar(this);
    // A range of 0 to 0 makes the bar show activity without a percentage.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    outer->addWidget(_progress);

    _result = new QStackedWidget(this);
    _errorCard = _card(_result);
    auto *errorLayout = new QVBoxLayout(_errorCard);
    _errorText = new QLabel(_errorCard);
    _errorText->setObjectName(QStringLiteral("message"));
    // Error texts are shown literally, whatever characters they hold.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _retry = new QPushButton(_errorCard);
    _retry->setStyleSheet(BvLook::buttonSheet(true));
    _retry->setFixedHeight(BvLook::Space::buttonHeight);
    // Repeats the workspace's load directly, whereas the search button goes through the account's
    // search().
    connect(_retry, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _workspace->load()); });
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(_retry, 0, Qt::AlignLeft);
    errorLayout->addStretch(1);
    _empty = new QLabel(_result);
    _empty->setAlignment(Qt::AlignCenter);
    _listCard = new QWidget(_result);
    auto *listLayout = new QVBoxLayout(_listCard);
    listLayout->setContentsMargins(0, 0, 0, 0);
    _count = new QLabel(_listCard);
    _count->setObjectName(QStringLiteral("count"));
    listLayout->addWidget(_count);
    _grid = new CurrentAccountGrid(_workspace, _printer, _listCard);
    _grid->setObjectName(QStringLiteral("grid"));
    // The grid reports a row number; showStatus looks the row up in the workspace.
    connect(_grid, &CurrentAccountGrid::statusRequested, this, &CurrentAccountView::showStatus);
    listLayout->addWidget(_grid, 1);
    _result->addWidget(_errorCard);
    _result->addWidget(_empty);
    _result->addWidget(_listCard);
    outer->addWidget(_result, 1);

    // The grid's model connected to this signal when the grid was built above, and slots run in
    // the order of connection: by the time _refresh brings up the list, the model has taken in the
    // new rows.
    connect(_workspace, &WorkspaceController::changed, this, &CurrentAccountView::_refresh);
    connect(&_workspace->filters(), &WorkspaceFilters::changed, this, &CurrentAccountView::_refresh);
    connect(_account, &WorkspaceCurrentAccount::changed, this, &CurrentAccountView::_refresh);
    // The printer may be null; then there are no print changes to follow.
    if (_printer)
        connect(_printer, &FinanceDocumentPrinter::printingChanged, this, &CurrentAccountView::_refresh);
    // Comes after the widgets are built, since _retranslate and the _refresh it ends with write to
    // them.
    FervText::build(this, [this] { _retranslate(); });
}

QWidget *CurrentAccountView::_buildFilters()
{
    QFrame *card = _card(this);
    _halves = new QGridLayout(card);
    _halves->setHorizontalSpacing(24);
    // The two halves are created here but not placed in the grid: resizeEvent does that, side by
    // side or one under the other, and Qt delivers one before the view is first shown.
    _left = new QWidget(card);
    auto *left = new QVBoxLayout(_left);
    left->setContentsMargins(0, 0, 0, 0);
    _header = new DocumentSearchCompanyHeader(_left);
    left->addWidget(_header);
    auto *line = new QGridLayout;
    // Builds one date field and stores its widgets in the members passed by reference. The
    // handlers inside capture start by value, because they outlive this call.
    const auto dateField = [this, line](QLabel *&label, QLineEdit *&field, QToolButton *&calendar, int column,
                                        bool start) {
        label = new QLabel(this);
        field = new QLineEdit(this);
        field->setObjectName(start ? QStringLiteral("startDate") : QStringLiteral("endDate"));
        field->setInputMethodHints(Qt::ImhDate);
        calendar = new QToolButton(this);
        calendar->setObjectName(start ? QStringLiteral("startDateCalendar") : QStringLiteral("endDateCalendar"));
        calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
        // The input and its calendar button are 150 wide together.
        field->setFixedWidth(_dateInputWidth - _dateButtonGap - calendar->sizeHint().width());
        connect(calendar, &QToolButton::clicked, this, [this, start] { _pickDate(start); });
        // textEdited fires for typing but not for setText, so the text that _refresh writes does
        // not come back as an edit.
        connect(field, &QLineEdit::textEdited, this, [this, start](const QString &text) {
            if (start)
                _account->setStartDate(text);
            else
                _account->setEndDate(text);
        });
        auto *box = new QHBoxLayout;
        box->setSpacing(_dateButtonGap);
        box->addWidget(field);
        box->addWidget(calendar);
        line->addWidget(label, 0, column);
        line->addLayout(box, 1, column);
    };
    dateField(_startLabel, _start, _startCalendar, 0, true);
    dateField(_endLabel, _end, _endCalendar, 1, false);
    _currencyLabel = new QLabel(this);
    _currency = new QComboBox(this);
    _currency->setObjectName(QStringLiteral("currency"));
    _currency->setFixedWidth(160);
    // activated fires when the user chooses, not when _fill sets the index, so a refresh does not
    // change the filter. The address box below relies on the same.
    connect(_currency, &QComboBox::activated, this,
            [this](int at) { _account->changeCurrency(_currency->itemData(at).toString()); });
    _currencyBusy = new BusyIndicator(BvLook::seed, 18, this);
    _currencyBusy->setObjectName(QStringLiteral("currencyBusy"));
    auto *currencyBox = new QHBoxLayout;
    currencyBox->setSpacing(4);
    currencyBox->addWidget(_currency);
    currencyBox->addWidget(_currencyBusy);
    line->addWidget(_currencyLabel, 0, 2);
    line->addLayout(currencyBox, 1, 2);
    line->setColumnStretch(3, 1);
    left->addLayout(line);

    _right = new QWidget(card);
    auto *right = new QVBoxLayout(_right);
    right->setContentsMargins(0, 0, 0, 0);
    // The customer list with its spinner or refresh button, then the two
    // buttons: beside it from 520 wide, under it below that.
    _customerLine = new QGridLayout;
    auto *customer = new QHBoxLayout;
    _entity = new BvValueList({}, {}, _right);
    _entity->setObjectName(QStringLiteral("entity"));
    _entity->setFixedWidth(300);
    _entity->setOnChanged(
        [this](const QVariant &value) { TaskStarter::start(this, _account->changeEntity(value.toString())); });
    _refreshEntities = new QToolButton(this);
    _refreshEntities->setObjectName(QStringLiteral("refreshEntities"));
    _refreshEntities->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    // Loads the customers again through the account's prepare(); the button is hidden while they
    // load.
    connect(_refreshEntities, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _account->prepare()); });
    _search = new QPushButton(this);
    _search->setObjectName(QStringLiteral("search"));
    _search->setStyleSheet(BvLook::buttonSheet());
    _search->setFixedHeight(36);
    connect(_search, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _account->search()); });
    _print = new QPushButton(this);
    _print->setObjectName(QStringLiteral("print"));
    _print->setStyleSheet(BvLook::buttonSheet(true));
    _print->setFixedHeight(36);
    connect(_print, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _account->printAccount()); });
    // While the customers load, a spinner stands where the refresh button is.
    _entitiesBusy = new BusyIndicator(BvLook::seed, 18, this);
    _entitiesBusy->setObjectName(QStringLiteral("entitiesBusy"));
    customer->addWidget(_fieldIcon(QStringLiteral("person-search"), _right), 0, Qt::AlignBottom);
    customer->addWidget(_entity);
    customer->addWidget(_entitiesBusy, 0, Qt::AlignBottom);
    customer->addWidget(_refreshEntities, 0, Qt::AlignBottom);
    _buttons = new QWidget(_right);
    auto *buttons = new QHBoxLayout(_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(_search);
    buttons->addWidget(_print);
    _customerLine->addLayout(customer, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    _customerLine->addWidget(_buttons, 0, 1, Qt::AlignBottom | Qt::AlignLeft);
    // An empty third column takes the spare width and keeps the customer list and the buttons
    // together on the left.
    _customerLine->setColumnStretch(2, 1);
    right->addLayout(_customerLine);
    // The place of the two buttons depends on the width of this half, not of the view, so its own
    // resizes are watched.
    _right->installEventFilter(this);
    _addressLabel = new QLabel(this);
    right->addWidget(_addressLabel);
    _address = new QComboBox(this);
    _address->setObjectName(QStringLiteral("address"));
    connect(_address, &QComboBox::activated, this,
            [this](int at) { _account->changeAddress(_address->itemData(at).toString()); });
    _addressBusy = new BusyIndicator(BvLook::seed, 18, this);
    _addressBusy->setObjectName(QStringLiteral("addressBusy"));
    auto *addressLine = new QHBoxLayout;
    addressLine->setSpacing(4);
    addressLine->addWidget(_fieldIcon(QStringLiteral("location"), _right));
    addressLine->addWidget(_address, 1);
    addressLine->addWidget(_addressBusy);
    right->addLayout(addressLine);
    return card;
}

bool CurrentAccountView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _right && event->type() == QEvent::Resize) {
        // At 520 the buttons go to row 0, column 1, beside the customer list; at 519 they go to
        // row 1, column 0, under it. They are taken out of the layout before being placed again.
        const bool oneLine = _right->width() >= 520;
        _customerLine->removeWidget(_buttons);
        _customerLine->addWidget(_buttons, oneLine ? 0 : 1, oneLine ? 1 : 0, Qt::AlignBottom | Qt::AlignLeft);
    }
    // The event is passed on, so the half still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void CurrentAccountView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // 32 is the outer layout's left and right margin of 16 each: the filter card has 1000 to
    // itself once the view is 1032 wide, and from there the halves stand side by side.
    const bool wide = width() - 32 >= 1000;
    _halves->removeWidget(_left);
    _halves->removeWidget(_right);
    _halves->addWidget(_left, 0, 0);
    _halves->addWidget(_right, wide ? 0 : 1, wide ? 1 : 0);
}

void CurrentAccountView::_pickDate(bool start)
{
    const auto &filters = _workspace->filters().accountFilters();
    // The lambda captures nothing and takes what it needs as parameters: these are copied into the
    // coroutine and live across the await, while captures would go with the temporary lambda. The
    // guarded pointer keeps track of whether the view still exists.
    TaskStarter::start(this, [](QPointer<CurrentAccountView> self, QString current, bool start) -> QCoro::Task<> {
        // The use of self further down has no check of its own and relies on whileAlive.
        const std::optional<QDate> picked = co_await whileAlive(self, pickDate(self, current));
        // No date picked leaves the filter as it was.
        if (!picked)
            co_return;
        // Goes to the account by the same setters as typed text; the field itself is updated by
        // _refresh.
        const QString text = picked->toString(QStringLiteral("yyyy-MM-dd"));
        if (start)
            self->_account->setStartDate(text);
        else
            self->_account->setEndDate(text);
    }(this, start ? filters.startDate : filters.endDate, start));
}

void CurrentAccountView::_retranslate()
{
    _startLabel->setText(FervText::tr(QStringLiteral("Data inicial")));
    _endLabel->setText(FervText::tr(QStringLiteral("Data final")));
    _currencyLabel->setText(FervText::tr(QStringLiteral("Moeda")));
    _addressLabel->setText(FervText::tr(QStringLiteral("Morada")));
    for (QToolButton *calendar : {_startCalendar, _endCalendar})
        calendar->setToolTip(FervText::tr(QStringLiteral("Escolher data")));
    _entity->setDecoration({FervText::tr(QStringLiteral("Cliente")), FervText::tr(QStringLiteral("Selecione uma entidade")), {}});
    _refreshEntities->setToolTip(FervText::tr(QStringLiteral("Atualizar entidades")));
    _address->setPlaceholderText(FervText::tr(QStringLiteral("Selecione uma morada")));
    _search->setText(FervText::tr(QStringLiteral("Pesquisar")));
    _print->setText(FervText::tr(QStringLiteral("Imprimir")));
    _retry->setText(FervText::tr(QStringLiteral("Tentar novamente")));
    _empty->setText(FervText::tr(QStringLiteral("Sem resultados para esta consulta.")));
    _grid->retranslate();
    // Needed for the texts that are set there: the "Todas" entry of the addresses and the line
    // with the number of results.
    _refresh();
}

void CurrentAccountView::_refresh()
{
    const auto &filters = _workspace->filters().accountFilters();
    const bool loading = _workspace->loading();
    _header->setHtml(_account->companyHeader());
    // Written only when different: setText moves the cursor to the end, and typing itself comes
    // back here through the filters' change, so an unconditional write would disturb an edit in
    // the middle of the text.
    if (_start->text() != filters.startDate)
        _start->setText(filters.startDate);
    if (_end->text() != filters.endDate)
        _end->setText(filters.endDate);
    // A filter currency that is not in the list shows as EUR if the list has it.
    _fill(_currency, _account->currencies(), filters.currency, QStringLiteral("EUR"));
    _currency->setEnabled(!_account->currenciesLoading());
    _currencyBusy->setVisible(_account->currenciesLoading());
    QList<BvValueListEntry> entities;
    for (const LookupEntry &entity : _account->entities())
        entities.append({entity.code, entity.description});
    if (entities.size() != _entity->entries().size())
        _entity->setEntries(entities);
    // The filter's customer is shown only if the loaded list has its code; until then the list
    // shows none chosen, and the filter keeps its value.
    bool known = false;
    for (const LookupEntry &entity : _account->entities())
        known = known || entity.code == filters.entityCode.trimmed();
    const QString shownEntity = known ? filters.entityCode.trimmed() : QString();
    if (_entity->value().toString() != shownEntity)
        _entity->setInitialValue(shownEntity);
    _entity->setEnabled(!_account->entitiesLoading());
    // Spinner and refresh button exclude each other, so one of the two stands beside the list.
    _entitiesBusy->setVisible(_account->entitiesLoading());
    _refreshEntities->setVisible(!_account->entitiesLoading());
    // "%" is the code of the first entry, "Todas", which is there even with no addresses loaded.
    // There is no fallback here, so an address that is not in the list leaves the placeholder
    // showing.
    _fill(_address, _account->addresses(), filters.address, {},
          std::pair<QString, QString>{QStringLiteral("%"), FervText::tr(QStringLiteral("Todas"))});
    // An address can be chosen once a customer is set and the addresses are not being loaded.
    _address->setEnabled(!filters.entityCode.trimmed().isEmpty() && !_account->addressesLoading());
    _addressBusy->setVisible(_account->addressesLoading());
    _search->setEnabled(_account->canSearch());
    _print->setEnabled(_account->canPrint());
    _progress->setVisible(loading);

    // The order decides: an error hides rows that may still be there, and the empty message waits
    // for the load to end. While loading without rows the list is shown, so "no results" does not
    // appear too early.
    if (_workspace->error()) {
        _errorText->setText(*_workspace->error());
        _result->setCurrentWidget(_errorCard);
    } else if (!loading && _workspace->rows().isEmpty()) {
        _result->setCurrentWidget(_empty);
    } else {
        _result->setCurrentWidget(_listCard);
        // The first number is the rows held now, the second the total the workspace reports, as in
        // "50 de 320 resultados".
        _count->setText(FervText::format(QStringLiteral("{p0} de {p1} resultados"),
                                         {QString::number(_workspace->rows().size()),
                                          QString::number(_workspace->total())}));
    }
}

void CurrentAccountView::showStatus(int line)
{
    // A copy, taken now: the dialog stays open for a while, and another search could replace the
    // rows and change what the line number means.
    const Row row = _workspace->rows().value(line);
    TaskStarter::start(this, [](QPointer<CurrentAccountView> self, Row row) -> QCoro::Task<> {
        if (!self)
            co_return;
        // The view is the dialog's parent, so the dialog goes with it if the view is destroyed
        // while it is open; the guarded pointer below notices that.
        auto *dialog = new CurrentAccountCancelDialog(self->_account->service(), row, self);
        const QPointer<CurrentAccountCancelDialog> shown = dialog;
        co_await openDialog(dialog);
        // Read before the dialog is given up for deletion. After the await either the dialog or
        // the view may be gone, so both are tested.
        const bool changed = shown && shown->changed();
        if (shown)
            shown->deleteLater();
        // Searches again only when the document was cancelled; closing the dialog without that
        // leaves the rows as they are.
        if (changed && self)
            co_await self->_account->search();
    }(this, row));
}
