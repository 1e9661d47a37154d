/*
 * Keeps the state behind the debt receipt view and runs its requests: filters lead to a search,
 * its rows become a selection, and ticks and typed amounts on that selection lead to a prepared
 * receipt. The selection, the amount texts and the set of refused lines share the same row index,
 * so clear and showResults replace them together and raise the result serial. Searches, address
 * lists and view changes hold a ticket across their wait, and a reply whose ticket is no longer
 * current is dropped. Listeners learn of new state through changed; edits to lines emit
 * linesChanged first, with the range touched. Printing and processing run through one guarded
 * operation, which drives the busy flag and turns failures into the message.
 */
#include "screens/finance/debt_receipt_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/format_exception.h"
#include "support/money_text.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QPointer>
#include <QSet>

namespace {

const QString _dateFormat = QStringLiteral("yyyy-MM-dd");
const QString _documents = QStringLiteral("documentos");
const QString _sales = QStringLiteral("vendas");

// A date, with or without a time, as ISO 8601 writes it.
std::optional<QDateTime> _readDate(const QString &text)
{
    // Text that reads neither way gives nullopt: search then refuses to run, and OverdueCheck
    // counts the line as not overdue. A date alone stands for the start of that day in local time.
    const QString trimmed = text.trimmed();
    const QDateTime withTime = QDateTime::fromString(trimmed, Qt::ISODate);
    if (withTime.isValid())
        return withTime;
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (date.isValid())
        return date.startOfDay();
    return std::nullopt;
}

// The first value that is not blank among the names, as the server wrote it.
QString _firstSet(const Row &row, std::initializer_list<QStringView> names)
{
    // The test trims but the result does not, so callers that compare it see the blanks the server
    // sent. With a first field of two spaces and a second of "C10", the result is "C10"; with no
    // usable field it is an empty string.
    for (QStringView name : names) {
        const QString value = row.value(name);
        if (!value.trimmed().isEmpty())
            return value;
    }
    return {};
}

QString _entityCode(const Row &row)
{
    return _firstSet(row, {u"Entidade", u"Codigo"});
}

} // namespace

DebtReceiptController::DebtReceiptController(DebtReceiptService service, PrintRow printRow, QObject *parent)
    : QObject(parent), _service(std::move(service)), _printRow(std::move(printRow)),
      _operation(this, {.setBusy =
                            [this](bool busy) {
                                // The operation shares _loading with the searches, so the can...
                                // methods refuse printing, spreading and processing while either
                                // is running.
                                _loading = busy;
                                Q_EMIT changed();
                            },
                        .failed = [this](std::exception_ptr failure) { _setMessage(failure); }})
{
    const QDate today = QDate::currentDate();
    // The period starts as the last 90 days up to today, in the format that _readDate reads back
    // in search.
    _startDate = today.addDays(-90).toString(_dateFormat);
    _endDate = today.toString(_dateFormat);
    TaskStarter::start(this, prepare());
}

// ---- filters ---------------------------------------------------------------

void DebtReceiptController::setStartDate(const QString &text)
{
    // Going through _setFilter drops the results even when the text is the same as before.
    _setFilter(_startDate, text);
}

void DebtReceiptController::setEndDate(const QString &text)
{
    _setFilter(_endDate, text);
}

void DebtReceiptController::setAmountToSpread(const QString &text)
{
    // The amount to spread is no search filter, so the results stay. Its text is not read here;
    // allocate reports one that does not parse.
    _amountToSpread = text;
    Q_EMIT changed();
}

void DebtReceiptController::setAddress(const QString &code)
{
    _setFilter(_address, code);
}

void DebtReceiptController::setCurrency(const QString &code)
{
    _setFilter(_currency, code);
}

// A filter changed: the results no longer fit.
void DebtReceiptController::_setFilter(QString &filter, const QString &value)
{
    filter = value;
    clear();
}

void DebtReceiptController::clear()
{
    // Moving the generation on makes a search or an opening balance request still in flight drop
    // its reply. Such a request returns without touching _loading, which is why the flag is
    // lowered here. The chosen customer, the filters and the amount to spread are kept.
    _searchGeneration.invalidate();
    _amountTexts.clear();
    _invalidRows.clear();
    _selection = DebtSelection();
    // The serial tells a reader that the whole result set was replaced, even if the new one has as
    // many lines as the old.
    ++_resultSerial;
    _message.reset();
    _loading = false;
    Q_EMIT changed();
}

// ---- requests --------------------------------------------------------------

void DebtReceiptController::_setMessage(std::exception_ptr failure)
{
    _message = BrevantErrorText::forDisplay(failure);
}

QCoro::Task<> DebtReceiptController::prepare()
{
    const QPointer<DebtReceiptController> self(this);
    _message.reset();
    _loading = true;
    Q_EMIT changed();
    // The three at the same time; each is awaited, whatever the others do.
    // Every request of the module carries the chosen customer as its Query.
    QCoro::Task<RowList> entityTask = _service.customers(_listKind, _entity);
    // QCoro tasks start running when they are created, so creating all three before the first
    // co_await lets the requests overlap.
    QCoro::Task<RowList> currencyTask = _service.currencies(_entity);
    QCoro::Task<QString> headerTask = _service.companyHeader(_entity);
    // Until the check of self below, the code after each wait uses only locals, because the
    // controller may be destroyed during any of the three. The first failure in the order
    // customers, currencies, header is the one shown: if the last two both fail, the message is
    // about the currencies.
    std::exception_ptr failure;
    RowList entities, currencies;
    QString header;
    try {
        entities = co_await std::move(entityTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        currencies = co_await std::move(currencyTask);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    try {
        header = co_await std::move(headerTask);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    if (!self)
        co_return;
    // All or nothing: one failed request leaves the earlier customers, currencies and header in
    // place, even when the other two succeeded.
    if (failure) {
        _setMessage(failure);
    } else {
        _entityRows = entities;
        _currencyRows = currencies;
        _companyHeader = header;
    }
    _loading = false;
    Q_EMIT changed();
}

// The code is taken by value because a coroutine outlives its caller's arguments once it suspends;
// a reference could dangle after the first wait.
QCoro::Task<> DebtReceiptController::chooseEntity(QString code)
{
    const QPointer<DebtReceiptController> self(this);
    clear();
    _entity = code;
    _addressRows.clear();
    // An address belongs to one customer, so the choice made for the previous one cannot be kept.
    _address = QStringLiteral("%");
    _loadingAddresses = true;
    // A new ticket outdates the address request of an earlier choice. If customer B is picked
    // while the addresses of A are loading, A's reply returns early and leaves _loadingAddresses
    // raised, since B's request is the one that lowers it.
    const LatestRequest::Ticket ticket = _addressGeneration.next();
    Q_EMIT changed();
    try {
        QCoro::Task<RowList> replyTask = _service.addresses(code);
        const RowList reply = co_await whileAlive(self, std::move(replyTask));
        if (!_addressGeneration.isCurrent(ticket))
            co_return;
        _addressRows = reply;
    } catch (const std::exception &error) {
        // The failure may be that the controller is gone, so self is tested before any member is
        // read.
        if (!self || !_addressGeneration.isCurrent(ticket))
            co_return;
        QString reason = BrevantErrorText::forDisplay(error);
        _message = BrevantErrorText::localize(QStringLiteral("Não foi possível carregar as moradas: ") + reason);
    }
    _loadingAddresses = false;
    Q_EMIT changed();
}

QCoro::Task<> DebtReceiptController::changeView(QString kind)
{
    const QPointer<DebtReceiptController> self(this);
    // Each change of view outdates the one before it, so that with quick switching only the last
    // kind's customers are shown.
    const LatestRequest::Ticket ticket = _viewGeneration.next();
    clear();
    _listKind = kind;
    _entityRows.clear();
    _loading = true;
    Q_EMIT changed();
    try {
        QCoro::Task<RowList> replyTask = _service.customers(kind, _entity);
        const RowList reply = co_await whileAlive(self, std::move(replyTask));
        if (!_viewGeneration.isCurrent(ticket))
            co_return;
        _entityRows = reply;
        // The customer survives the change of view only if the new list still has its code,
        // compared exactly as the server wrote it. Otherwise the addresses go with it.
        bool offered = false;
        for (const Row &row : reply)
            offered = offered || _entityCode(row) == _entity;
        if (!offered) {
            _entity.clear();
            _addressRows.clear();
            _address = QStringLiteral("%");
            // An address request for the dropped customer may still be running. Its reply is
            // outdated here, and as it will then return without lowering _loadingAddresses, that
            // is done for it.
            _addressGeneration.invalidate();
            _loadingAddresses = false;
        }
    } catch (...) {
        if (!self || !_viewGeneration.isCurrent(ticket))
            co_return;
        _entity.clear();
        _addressRows.clear();
        _address = QStringLiteral("%");
        _setMessage(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> DebtReceiptController::search()
{
    const QPointer<DebtReceiptController> self(this);
    const auto start = _readDate(_startDate);
    const auto end = _readDate(_endDate);
    // Refused before clear, so the results already on screen stay when the input is incomplete.
    if (_entity.isEmpty() || !start || !end) {
        _message = BrevantErrorText::localize(QStringLiteral("Selecione o cliente e indique datas válidas."),
                                              BrevantException::invalidRequest);
        Q_EMIT changed();
        co_return;
    }
    // Dates in reverse order are exchanged in the filters themselves: 2024-03-31 to 2024-01-01
    // becomes 2024-01-01 to 2024-03-31. This must come before _filters is called, so that the
    // request and later uses of the period see the same order.
    if (*start > *end)
        std::swap(_startDate, _endDate);
    clear();
    _loading = true;
    // The ticket is read after clear, which has just moved the generation on; one taken earlier
    // would be outdated at once and the reply dropped.
    const LatestRequest::Ticket ticket = _searchGeneration.latest();
    Q_EMIT changed();
    try {
        QCoro::Task<RowList> replyTask = _service.debts(_filters());
        const RowList reply = co_await whileAlive(self, std::move(replyTask));
        if (!_searchGeneration.isCurrent(ticket))
            co_return;
        // An exception from building the selection lands in the catch below like a failed request,
        // leaving the grid empty as clear left it. On success showResults lowers _loading and
        // emits changed itself.
        showResults(reply);
        co_return;
    } catch (...) {
        if (!self || !_searchGeneration.isCurrent(ticket))
            co_return;
        _setMessage(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

void DebtReceiptController::showResults(RowList rows)
{
    // An amount that does not read fails the whole search here.
    DebtSelection selection(std::move(rows));
    // Each line starts with its full limit as the amount text. The texts are built aside and moved
    // in with the selection, so there is one text for each line and a failure before that point
    // changes nothing.
    QStringList texts;
    texts.reserve(selection.size());
    for (int i = 0; i < selection.size(); ++i)
        texts.append(MoneyText::formatCentsGrouped(selection.limit(i)));
    _selection = std::move(selection);
    _amountTexts = std::move(texts);
    _invalidRows.clear();
    ++_resultSerial;
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> DebtReceiptController::refresh()
{
    // Does nothing while a request runs. Without a customer there is nothing to search for, so the
    // lists of the view are loaded again instead.
    if (_loading || _loadingAddresses)
        co_return;
    if (_entity.isEmpty())
        co_await prepare();
    else
        co_await search();
}

DebtFilters DebtReceiptController::_filters() const
{
    // The search, the statement, the class change and the opening balance request all start from
    // this copy, so they describe the same customer and period at the time of the call.
    return DebtFilters{.customer = _entity,
                       .address = _address,
                       .currency = _currency,
                       .kind = _listKind,
                       .start = _startDate,
                       .end = _endDate};
}

QCoro::Task<> DebtReceiptController::printStatement()
{
    // The _loading test also keeps a second print from starting while the first runs, as the
    // operation raises that flag.
    if (_entity.isEmpty() || _loading)
        co_return;
    co_await _operation.run([this]() -> QCoro::Task<> {
        const Row printRow = co_await whileAlive(this, _service.statementRow(_filters()));
        // The print callback is optional; without one the statement row is fetched and nothing is
        // printed.
        if (_statementPrint)
            co_await whileAlive(this, _statementPrint(printRow));
    });
}

QCoro::Task<> DebtReceiptController::process()
{
    // Refused amounts stop processing even on lines that are not ticked, because _invalidRows
    // covers the whole grid.
    if (!_invalidRows.isEmpty()) {
        _message = BrevantErrorText::localize(QStringLiteral("Corrija os valores assinalados antes de processar."),
                                              BrevantException::invalidRequest);
        Q_EMIT changed();
        co_return;
    }
    // Ticked lines can cancel out, such as 5000 and -5000 cents, so the total is tested as well as
    // the number of ticks. A negative total goes on; _process passes its magnitude.
    if (_selection.selected().empty() || _selection.total() == 0) {
        _message = FervText::tr(QStringLiteral("Selecione pelo menos um documento com valor maior que zero."));
        Q_EMIT changed();
        co_return;
    }
    co_await _operation.run([this] { return _process(); });
}

QCoro::Task<> DebtReceiptController::_process()
{
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, _service.prepareReceipt(_entity, _listKind, _selection.paymentRows()));
    } catch (...) {
        failure = std::current_exception();
    }
    // An owner that is gone is tested first, since the branch writes to _message. Returning
    // normally, rather than rethrowing, keeps this text from being replaced by the operation's
    // failure handler.
    if (failure && !isOwnerGone(failure) && WriteOutcomes::ofFailure(failure) == WriteOutcome::unknown) {
        // Nothing reads a preparation back. It only names the documents the
        // receipt dialog settles: no receipt exists until that dialog.
        _message = FervText::tr(
            QStringLiteral("O servidor não deu uma resposta clara: a preparação dos documentos pode ter sido feita. "
                           "Nenhum recibo foi criado; confirme a seleção antes de processar de novo."));
        co_return;
    }
    // Every other failure goes back to the operation, whose handler puts it in the message.
    if (failure)
        std::rethrow_exception(failure);
    // The preparation is finished, so the busy state ends before the receipt dialog opens rather
    // than lasting as long as the dialog does.
    _loading = false;
    Q_EMIT changed();
    const qint64 total = _selection.total();
    // The receipt request carries an amount without sign: a total of -2500 cents is passed as
    // 2500.
    const ReceiptRequest request{_entity, _currency, _listKind, total < 0 ? -total : total};
    bool created = false;
    if (_openReceipt)
        created = co_await whileAlive(this, _openReceipt(request));
    if (created)
        co_await whileAlive(this, search());
}

// ---- the grid --------------------------------------------------------------
// The sums below cannot leave the qint64 range: a selection is built only
// from rows whose amounts' magnitudes add up within it (checkDebtRowAmounts).

QList<qint64> DebtReceiptController::subtotals() const
{
    return debtSubtotals(_selection.rows());
}

qint64 DebtReceiptController::documentsValue() const
{
    // A document in instalments has a row for each, every one carrying the
    // whole document's value: that value counts once.
    qint64 sum = 0;
    QSet<QString> counted;
    counted.reserve(_selection.size());
    for (const Row &row : _selection.rows()) {
        const QString document = row.value(u"Documento").trimmed();
        // Only rows with a total field, a document number and a Sistema other than 1 are counted
        // once per document; the others add their value each time. Two instalments of document F1
        // that both carry 30000 cents add 30000, not 60000.
        if (row.contains(u"Valor_Total") && !document.isEmpty() && row.value(u"Sistema").trimmed() != u"1") {
            if (counted.contains(document))
                continue;
            counted.insert(document);
        }
        sum += debtDocumentValue(row);
    }
    return sum;
}

qint64 DebtReceiptController::totalDebt() const
{
    // Sums the limits of all lines, ticked or not, and ignores typed amounts.
    qint64 sum = 0;
    for (int i = 0; i < _selection.size(); ++i)
        sum += _selection.limit(i);
    return sum;
}

bool DebtReceiptController::overdueDate(const QString &text, const QDateTime &now)
{
    // Serves a single text. For many lines, one OverdueCheck kept across them, as in overdue,
    // reuses its cached answers.
    return OverdueCheck(now)(text);
}

DebtReceiptController::OverdueCheck::OverdueCheck(QDateTime now) : _now(std::move(now)), _today(_now.date())
{ }

bool DebtReceiptController::OverdueCheck::operator()(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Ten characters can be a plain date, which is compared by day without building a date and
    // time. Other text, and ten characters that are no date, take the slower path below.
    const QDate day = trimmed.size() == 10 ? QDate::fromString(trimmed, Qt::ISODate) : QDate();
    if (day.isValid()) {
        // A day's start lies before the start of every later day.
        if (day != _today)
            return day < _today;
        // A line due today counts from the day's start: at 09:00 it is already overdue, at exactly
        // midnight not yet. The answer is the same for every such line, so it is worked out once.
        if (!_todayStarted)
            _todayStarted = _today.startOfDay() < _now;
        return *_todayStarted;
    }
    // Lines often repeat the same due text, so each distinct one is parsed once. Unreadable texts
    // are remembered too, as not overdue.
    const auto known = _withTime.constFind(trimmed);
    if (known != _withTime.constEnd())
        return *known;
    const auto due = _readDate(trimmed);
    const bool overdue = due && *due < _now;
    _withTime.insert(trimmed, overdue);
    return overdue;
}

qint64 DebtReceiptController::overdue(const QDateTime &now) const
{
    qint64 sum = 0;
    // One check serves all lines, so every line is judged against the same moment.
    OverdueCheck overdue(now);
    for (int i = 0; i < _selection.size(); ++i) {
        const Row &row = _selection.rows()[i];
        if (row.value(u"Sistema") != u"1" && overdue(row.value(u"Data_Vencimento")))
            sum += _selection.limit(i);
    }
    return sum;
}

bool DebtReceiptController::canPrint() const
{
    return !_loading && _selection.size() > 0 && _listKind == _documents;
}

bool DebtReceiptController::canAllocate() const
{
    return !_loading && _selection.size() > 0 && _listKind != _sales;
}

bool DebtReceiptController::canProcess() const
{
    // A ticked selection whose total is zero still enables processing; process then answers with a
    // message.
    return !_loading && _listKind != _sales && _invalidRows.isEmpty() && !_selection.selected().empty();
}

bool DebtReceiptController::canTick(int index) const
{
    if (_loading || _listKind == _sales || index < 0 || index >= _selection.size())
        return false;
    // An opening balance line can be ticked in the documents view even when it is not selectable,
    // because the tick loads the documents behind it.
    return _selection.selectable(index)
        || (_listKind == _documents && debtOpeningBalance(_selection.rows()[index]));
}

bool DebtReceiptController::editsAmount(int index) const
{
    // Unlike canTick this ignores _loading, so a line does not lose its editable amount while a
    // request runs.
    return _listKind != _sales && index >= 0 && index < _selection.size() && _selection.selectable(index);
}

QCoro::Task<> DebtReceiptController::selectRow(int index, bool ticked)
{
    if (index < 0 || index >= _selection.size())
        co_return;
    if (!ticked) {
        // Only the tick goes. A loaded opening block stays in the selection, so ticking the line
        // again needs no request.
        _selection.selected().erase(index);
        Q_EMIT linesChanged(index, index);
        Q_EMIT changed();
        co_return;
    }
    if (!debtOpeningBalance(_selection.rows()[index])) {
        _selection.selected().insert(index);
        Q_EMIT linesChanged(index, index);
        Q_EMIT changed();
        co_return;
    }
    // Outside the documents view an opening balance line cannot be broken down into documents, so
    // the tick is ignored without a message.
    if (_listKind != _documents)
        co_return;
    co_await _loadOpening(index);
}

QCoro::Task<> DebtReceiptController::_loadOpening(int index)
{
    const QPointer<DebtReceiptController> self(this);
    // Every replacement of the selection moves the generation on, so the
    // generation also stands for the selection's identity.
    const LatestRequest::Ticket ticket = _searchGeneration.latest();
    _loading = true;
    Q_EMIT changed();
    try {
        // The block is fetched once per line and result set; later ticks go straight to the insert
        // below.
        if (!_selection.openingBlocks().contains(index)) {
            DebtFilters before = _filters();
            before.kind = _documents;
            before.start = QStringLiteral("1753-01-01");
            // The request covers the time before the searched period: its end is derived from the
            // period's start date, while customer, address and currency stay those of the search.
            before.end = debtOpeningPeriodEnd(_startDate);
            QCoro::Task<RowList> replyTask = _service.debts(before);
            const RowList reply = co_await whileAlive(self, std::move(replyTask));
            if (!_searchGeneration.isCurrent(ticket))
                co_return;
            _selection.openingBlocks().insert(index,
                                              debtOpeningDocuments(_selection.rows()[index], reply, _startDate));
        }
        // The tick is set only once the block is there, so a failed request leaves the line
        // unticked.
        _selection.selected().insert(index);
        Q_EMIT linesChanged(index, index);
    } catch (...) {
        if (!self || !_searchGeneration.isCurrent(ticket))
            co_return;
        _setMessage(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

void DebtReceiptController::setAmountText(int index, const QString &text)
{
    if (index < 0 || index >= _amountTexts.size())
        return;
    // The text is stored before it is read, so a refused amount stays visible as typed and can be
    // corrected.
    _amountTexts[index] = text;
    try {
        _selection.setAmount(index, text);
        _invalidRows.remove(index);
        _message.reset();
    } catch (const FormatException &error) {
        _invalidRows.insert(index);
        _message = BrevantErrorText::forDisplay(error);
    }
    Q_EMIT linesChanged(index, index);
    Q_EMIT changed();
}

void DebtReceiptController::finishAmount(int index)
{
    // A refused text is left alone, because formatting the selection's amount over it would hide
    // what has to be corrected.
    if (index < 0 || index >= _amountTexts.size() || _invalidRows.contains(index))
        return;
    // Replaces the typed text with the grouped form of the amount that was read from it, once
    // typing is over rather than at each change.
    _amountTexts[index] = MoneyText::formatCentsGrouped(_selection.amount(index));
    Q_EMIT linesChanged(index, index);
    Q_EMIT changed();
}

void DebtReceiptController::allocate()
{
    try {
        // An amount that does not parse leaves the texts and the refused marks untouched and only
        // sets the message.
        _selection.distribute(_amountToSpread);
    } catch (const FormatException &error) {
        _message = BrevantErrorText::forDisplay(error);
        Q_EMIT changed();
        return;
    }
    // Spreading sets amounts across the grid, so every text is rewritten from the selection.
    // Refused texts are overwritten as well, which is why their marks can be cleared.
    for (int i = 0; i < _amountTexts.size(); ++i)
        _amountTexts[i] = MoneyText::formatCentsGrouped(_selection.amount(i));
    _invalidRows.clear();
    _message.reset();
    // An empty grid would give the range 0 to -1, so no line signal is sent.
    if (!_amountTexts.isEmpty())
        Q_EMIT linesChanged(0, int(_amountTexts.size()) - 1);
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> DebtReceiptController::saveClass(int index, QString code)
{
    // The row and the filters are copied before the wait: a new search may replace the selection
    // meanwhile, and the read back must look for the row that was written.
    const Row row = _selection.rows().value(index);
    const DebtFilters filters = _filters();
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, _service.saveClass(filters, row, code));
        co_return std::nullopt;
    } catch (...) {
        // The failure is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and settling it has to wait for a request.
        failure = std::current_exception();
    }
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    // Unknown: the rows of the search read again show the class or not.
    const auto readBack = [service = _service, filters, row, code] { return service.rereadClass(filters, row, code); };
    const WriteOutcomes::Settlement settled =
        co_await whileAlive(this, WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure), {}, readBack));
    // A text returned to the caller means the change did not go through. When the settlement finds
    // it done, its text is kept for afterClassChange and the caller gets nullopt, as for a plain
    // success.
    if (!settled.done())
        co_return settled.text;
    _classNote = settled.text;
    co_return std::nullopt;
}

QCoro::Task<> DebtReceiptController::afterClassChange()
{
    // The note is taken out so that it is shown once. It has to wait for the search, which resets
    // the message, and it gives way to a message the search itself leaves.
    const std::optional<QString> note = std::exchange(_classNote, std::nullopt);
    co_await whileAlive(this, search());
    if (note && !_message) {
        _message = note;
        Q_EMIT changed();
    }
}
