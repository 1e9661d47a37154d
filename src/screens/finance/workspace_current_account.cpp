/*
 * Fills the filter lists of the current-account panel and checks a search or a print before it
 * goes out. Preparing fetches the company header, the currencies and the customers in turn;
 * choosing a customer then fetches its addresses. The filter values live in the workspace's
 * filters: a change copies them, edits the copy and sets it back, and changed() tells listeners to
 * read again. The requests are coroutines, so what happens after a wait depends on this object and
 * the workspace still being there.
 */
#include "screens/finance/workspace_current_account.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

namespace {

const QString _euro = QStringLiteral("EUR");

bool _readsAsDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    return QDateTime::fromString(trimmed, Qt::ISODate).isValid() || QDate::fromString(trimmed, Qt::ISODate).isValid();
}

// Expects text that _readsAsDate accepted. A bare date counts as midnight, so a date and a date
// with time can be compared: 2024-05-01 comes before 2024-05-01T08:00.
QDateTime _date(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QDateTime withTime = QDateTime::fromString(trimmed, Qt::ISODate);
    return withTime.isValid() ? withTime : QDate::fromString(trimmed, Qt::ISODate).startOfDay();
}

// Compares codes exactly, case included, so callers trim the filter value where blanks may
// surround it.
bool _has(const QList<LookupEntry> &values, const QString &code)
{
    for (const LookupEntry &value : values) {
        if (value.code == code)
            return true;
    }
    return false;
}

} // namespace

// Without a workspace the service is default-built, and the loading, searching and printing
// methods return before they use it. The print guard reports both its start and its end through
// changed(), so listeners can read statementPrinting() again; a failed print ends up as the
// workspace's error.
WorkspaceCurrentAccount::WorkspaceCurrentAccount(WorkspaceController *workspace, QObject *parent)
    : QObject(parent), _workspace(workspace),
      _service(workspace ? CurrentAccountService(workspace->service(), workspace->session()) : CurrentAccountService()),
      _printing(this, {.setBusy = [this](bool) { Q_EMIT changed(); },
                       .failed =
                           [this](std::exception_ptr failure) {
                               if (_workspace)
                                   _workspace->showError(BrevantErrorText::forDisplay(failure));
                           }})
{
}

bool WorkspaceCurrentAccount::_current() const
{
    return _workspace && _workspace->module().panel == WorkspacePanel::currentAccount;
}

bool WorkspaceCurrentAccount::addressesLoading() const
{
    return _workspace && _workspace->filters().accountFilters().addressesLoading;
}

// Dereferences the workspace without a test, so callers check it first, and again after a wait.
void WorkspaceCurrentAccount::_setAddressesLoading(bool loading)
{
    auto filters = _workspace->filters().accountFilters();
    filters.addressesLoading = loading;
    _workspace->filters().setAccountFilters(filters);
}

bool WorkspaceCurrentAccount::canSearch() const
{
    return _workspace && !_workspace->loading();
}

bool WorkspaceCurrentAccount::canPrint() const
{
    return _workspace && !_workspace->loading() && !_printing.isBusy()
        && _workspace->filters().accountSearchFields().has_value();
}

QCoro::Task<> WorkspaceCurrentAccount::prepare()
{
    const QPointer<WorkspaceCurrentAccount> self(this);
    if (!_workspace)
        co_return;
    try {
        QCoro::Task<QString> headerTask = _service.companyHeader();
        // The member access that follows has no lifetime test of its own; it relies on whileAlive
        // not resuming here once this object is gone.
        const QString header = co_await whileAlive(self, std::move(headerTask));
        // The user may have moved to another module during the wait. Preparing then stops
        // altogether: the header is dropped and neither currencies nor customers are requested.
        if (!_current())
            co_return;
        _companyHeader = header;
        Q_EMIT changed();
    } catch (const std::exception &error) {
        if (!self || !_workspace)
            co_return;
        // A failed header does not end preparing. Its message is shown and the lists below still
        // load.
        _workspace->showError(BrevantErrorText::forDisplay(error));
    }
    // A finished load leaves at least the euro in the list, even after a failure, so later visits
    // skip this request.
    if (_currencies.isEmpty())
        co_await whileAlive(self, loadCurrencies());
    co_await loadEntities();
    if (self && _workspace)
        resetResults();
}

// A call made while another load runs returns at once and does not wait for that load's result.
QCoro::Task<> WorkspaceCurrentAccount::loadCurrencies()
{
    if (_currenciesLoading || !_workspace)
        co_return;
    const QPointer<WorkspaceCurrentAccount> self(this);
    _currenciesLoading = true;
    Q_EMIT changed();
    try {
        QCoro::Task<RowList> task = _service.currencies();
        const RowList reply = co_await whileAlive(self, _workspace, std::move(task));
        QList<LookupEntry> pairs = WorkspaceCells::lookupRows(
            reply, {"Moeda", "Codigo", "Code"}, {"Descricao", "Nome", "Description", "Name"});
        // Puts the euro first and keeps the server's order for the rest. Codes usd, EUR, eur, gbp
        // become EUR, USD, GBP: the second euro is dropped, while other duplicates stay. A reply
        // without a euro gets one added.
        std::optional<LookupEntry> euro;
        QList<LookupEntry> others;
        for (LookupEntry &pair : pairs) {
            pair.code = pair.code.toUpper();
            if (pair.code != _euro)
                others.append(pair);
            else if (!euro)
                euro = pair;
        }
        _currencies = QList<LookupEntry>{euro.value_or(LookupEntry{_euro, QStringLiteral("Euro")})} + others;
    } catch (...) {
        // self is tested first because _workspace is a member and must not be read once this
        // object is gone.
        if (!self || !_workspace)
            co_return;
        // No message is shown for this failure; the euro alone keeps the filter usable.
        _currencies = {LookupEntry{_euro, QStringLiteral("Euro")}};
    }
    auto filters = _workspace->filters().accountFilters();
    // The filter must name a listed currency. The listed codes are upper case and the comparison
    // is exact, so a stored "usd" also falls back to EUR.
    if (!_has(_currencies, filters.currency.trimmed())) {
        filters.currency = _euro;
        _workspace->filters().setAccountFilters(filters);
    }
    _currenciesLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceCurrentAccount::loadEntities()
{
    if (_entitiesLoading || !_workspace)
        co_return;
    const QPointer<WorkspaceCurrentAccount> self(this);
    _entitiesLoading = true;
    Q_EMIT changed();
    try {
        QCoro::Task<RowList> task = _service.customers();
        const RowList reply = co_await whileAlive(self, _workspace, std::move(task));
        QList<LookupEntry> entities;
        QSet<QString> seen;
        for (const Row &row : reply) {
            const QString code = row.firstNonBlank({u"Entidade", u"Codigo", u"Code"});
            // Rows without a code are skipped and codes that differ only in case count as one
            // customer: of C001 and c001 the first row stays, with its own spelling and name.
            if (code.isEmpty() || seen.contains(code.toLower()))
                continue;
            seen.insert(code.toLower());
            const QString name = row.firstNonBlank({u"Nome", u"Descricao", u"Description", u"Name"});
            entities.append({code, name.isEmpty() ? FervText::tr(QStringLiteral("Sem descrição")) : name});
        }
        _entities = entities;
        auto filters = _workspace->filters().accountFilters();
        // A chosen customer that is no longer listed is deselected together with its addresses, as
        // these belonged to it.
        if (!filters.entityCode.trimmed().isEmpty() && !_has(_entities, filters.entityCode.trimmed())) {
            filters.entityCode.clear();
            filters.address = QStringLiteral("%");
            _addresses.clear();
            _workspace->filters().setAccountFilters(filters);
        }
    } catch (...) {
        if (!self || !_workspace)
            co_return;
        _entities.clear();
        _workspace->showError(BrevantErrorText::localize(QStringLiteral("Não foi possível carregar os clientes: ")
                                                         + BrevantErrorText::ownText(std::current_exception())));
    }
    _entitiesLoading = false;
    Q_EMIT changed();
}

// The code has to arrive trimmed: the reply is matched against the trimmed filter value, and a
// code with blanks around it would not match.
QCoro::Task<> WorkspaceCurrentAccount::loadAddresses(QString code)
{
    if (code.trimmed().isEmpty() || !_workspace)
        co_return;
    const QPointer<WorkspaceCurrentAccount> self(this);
    const LatestRequest::Ticket ticket = _addressRequest.next();
    _setAddressesLoading(true);
    Q_EMIT changed();
    // A reply counts only if no later address request was started and the same customer is still
    // selected. When the user goes from customer A to B, A's late reply fails this test, so it
    // cannot fill B's list or show an error. self comes first, since the other tests read members.
    const auto applies = [this, self, ticket, code] {
        return self && _workspace && _addressRequest.isCurrent(ticket)
            && code == _workspace->filters().accountFilters().entityCode.trimmed();
    };
    try {
        QCoro::Task<RowList> task = _service.addresses(code);
        const RowList reply = co_await std::move(task);
        if (!applies())
            co_return;
        _addresses = WorkspaceCells::lookupRows(reply, {"Codigo_Morada", "Codigo", "Code"},
                                                {"Morada1", "Morada", "Descricao", "Description", "Name"});
        auto filters = _workspace->filters().accountFilters();
        // "%" is kept without being in the list. Any other address must be listed, so the empty
        // one left by changeEntity normally turns into "%" here.
        if (filters.address != u"%" && !_has(_addresses, filters.address)) {
            filters.address = QStringLiteral("%");
            _workspace->filters().setAccountFilters(filters);
        }
    } catch (...) {
        if (!applies())
            co_return;
        _addresses.clear();
        auto filters = _workspace->filters().accountFilters();
        // Left empty rather than "%", so that search() refuses with "Selecione a morada." until an
        // address is chosen.
        filters.address.clear();
        _workspace->filters().setAccountFilters(filters);
        _workspace->showError(BrevantErrorText::localize(QStringLiteral("Não foi possível carregar as moradas: ")
                                                         + BrevantErrorText::ownText(std::current_exception())));
    }
    _setAddressesLoading(false);
    Q_EMIT changed();
}

void WorkspaceCurrentAccount::resetResults()
{
    if (!_workspace)
        return;
    // The results go, the message stays until the next load: a header or a
    // customer list that failed to load keeps saying so after preparing.
    const std::optional<QString> message = _workspace->error();
    _workspace->resetList();
    if (message)
        _workspace->showError(*message);
    Q_EMIT changed();
}

// The address stays empty while the new customer's list loads, which keeps search() from running
// with the old one. The filter keeps the code as given and the request gets it trimmed;
// loadAddresses trims the filter value before comparing, so both still match.
QCoro::Task<> WorkspaceCurrentAccount::changeEntity(QString code)
{
    if (!_workspace)
        co_return;
    resetResults();
    auto filters = _workspace->filters().accountFilters();
    filters.entityCode = code;
    filters.address.clear();
    _addresses.clear();
    _workspace->filters().setAccountFilters(filters);
    co_await loadAddresses(code.trimmed());
}

// Shared path of the simple filter setters. The new value is stored before the results are reset,
// so listeners of changed() already read it.
void WorkspaceCurrentAccount::_changeFilters(const std::function<void(WorkspaceFilters::AccountFilters &)> &change)
{
    auto filters = _workspace->filters().accountFilters();
    change(filters);
    _workspace->filters().setAccountFilters(filters);
    resetResults();
}

void WorkspaceCurrentAccount::changeAddress(const QString &code)
{
    _changeFilters([&code](auto &filters) { filters.address = code; });
}

void WorkspaceCurrentAccount::changeCurrency(const QString &code)
{
    _changeFilters([&code](auto &filters) { filters.currency = code; });
}

void WorkspaceCurrentAccount::setStartDate(const QString &text)
{
    _changeFilters([&text](auto &filters) { filters.startDate = text; });
}

void WorkspaceCurrentAccount::setEndDate(const QString &text)
{
    _changeFilters([&text](auto &filters) { filters.endDate = text; });
}

QCoro::Task<> WorkspaceCurrentAccount::search()
{
    if (!_workspace)
        co_return;
    auto filters = _workspace->filters().accountFilters();
    QString refusal;
    // The first failing check decides the message: customer, address, dates. An address list still
    // loading counts as no address, because its reply may yet replace the selected one.
    if (filters.entityCode.trimmed().isEmpty())
        refusal = QStringLiteral("Selecione a entidade.");
    else if (filters.address.trimmed().isEmpty() || filters.addressesLoading)
        refusal = QStringLiteral("Selecione a morada.");
    else if (!_readsAsDate(filters.startDate) || !_readsAsDate(filters.endDate))
        refusal = QStringLiteral("Indique as datas inicial e final.");
    if (!refusal.isEmpty()) {
        _workspace->showError(BrevantErrorText::localize(refusal, BrevantException::invalidRequest));
        co_return;
    }
    // Both dates are known to be readable here. Reversed dates are exchanged instead of refused:
    // 2024-05-31 to 2024-05-01 becomes 2024-05-01 to 2024-05-31, stored before the load starts.
    // Equal dates stay as they are.
    if (_date(filters.startDate) > _date(filters.endDate)) {
        std::swap(filters.startDate, filters.endDate);
        _workspace->filters().setAccountFilters(filters);
    }
    co_await _workspace->load();
}

QCoro::Task<> WorkspaceCurrentAccount::printAccount()
{
    if (!canPrint())
        co_return;
    co_await _printing.run([this]() -> QCoro::Task<> {
        // canPrint() has made sure that the search fields hold a value, which this dereference
        // needs. The statement is built from them and not from the filter card.
        const Row fields = *_workspace->filters().accountSearchFields();
        const Row printRow = co_await whileAlive(this, _service.statementRow(fields));
        // The workspace may have gone during the request, and calling an opener that was never set
        // would throw.
        if (_workspace && _openStatement)
            co_await whileAlive(this, _openStatement(printRow));
    });
}
