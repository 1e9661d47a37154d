// The customer search and the choice of a customer, which fills the form.
#include "screens/pos/vendedor/pos_vendedor_search.h"

#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"
#include "support/guarded_operation.h"
#include "support/pause.h"
#include "support/task_starter.h"

#include <QPointer>

// The pause and the connection both hang on the owner, while the lambda runs on this part's raw
// pointer, so the part has to live as long as its controller. The text is read from the state only
// when the pause elapses, so a burst of keystrokes gives one search, for the last text.
PosVendedorSearch::PosVendedorSearch(PosVendedorController &owner)
    : _owner(owner),
      _state(owner._state),
      _session(owner._session),
      _searchPause(new Pause(std::chrono::milliseconds(PosVendedorController::searchDelayMs), &owner))
{
    QObject::connect(_searchPause, &Pause::elapsed, &owner,
                     [this] { TaskStarter::start(&_owner, searchClients(_state.searchText)); });
}

PosVendedorSearch::~PosVendedorSearch() = default;

void PosVendedorSearch::setClock(ManualClock *clock)
{
    _searchPause->setClock(clock);
}

// Runs on every change of the field. `searchBusy` is left as it is: the search dropped here
// returns without touching it, and the one that follows the pause sets or clears it.
void PosVendedorSearch::setSearchText(const QString &text)
{
    _state.searchText = text;
    // The search in flight will no longer deliver, so its query must not make `submitSearch` take
    // the same text for one already under way.
    _state.searchInFlight.reset();
    _state.nothingFound.reset();
    _searchPause->stop();
    _searches.invalidate(); // a search in flight no longer matches the field
    _searchPause->start();
    Q_EMIT _owner.changed();
}

void PosVendedorSearch::submitSearch(const QString &text)
{
    _searchPause->stop();
    // Both sides are trimmed and in lower case, so submitting " Ana " while "ana" is being
    // searched lets that search finish instead of starting it again.
    if (_state.searchInFlight && *_state.searchInFlight == text.trimmed().toLower())
        return;
    TaskStarter::start(&_owner, searchClients(text));
}

QCoro::Task<bool> PosVendedorSearch::searchClients(QString text)
{
    // The ticket is taken before the length check, so even a text too short to search overtakes an
    // earlier search, whose late reply would otherwise refill the emptied list.
    const LatestRequest::Ticket ticket = _searches.next();
    // A newer search, or a new text in the field, stops this one's request.
    const RequestAbort::Handle abort = _searches.abortHandle();
    const QString query = text.trimmed();
    _state.nothingFound.reset();
    // One character or none asks the server nothing. The busy flag has to be cleared here because
    // the search just overtaken will leave it alone.
    if (query.size() < 2) {
        _state.searchInFlight.reset();
        _state.searchBusy = false;
        _state.results.clear();
        Q_EMIT _owner.changed();
        co_return false;
    }
    _state.searchInFlight = query.toLower();
    _state.searchBusy = true;
    _state.notice.clear();
    Q_EMIT _owner.changed();
    try {
        // No reply, or a refusal, is a failed search, not a search that found nobody.
        const RowList rows =
            co_await whileAlive(&_owner, PosCustomerService::searchEntities(_session, query, entitySearchRows, abort));
        // An overtaken search leaves the state untouched: the busy flag and the results now belong
        // to the newer search or to the edit that replaced it.
        if (!_searches.isCurrent(ticket))
            co_return false;
        _state.results = VendedorReplies::parseEntities(rows);
        if (_state.results.isEmpty())
            _state.nothingFound = query;
        _state.searchBusy = false;
        _state.searchInFlight.reset();
        Q_EMIT _owner.changed();
        co_return true;
    } catch (...) {
        // The owner is tested first because the tickets and the state go with it; nothing of this
        // object may be read once it is gone.
        if (isOwnerGone(std::current_exception()) || !_searches.isCurrent(ticket))
            co_return false;
    }
    // Only a failure of the current search gets here. The old results are emptied so that they do
    // not stand under the failure notice as if they answered the new query.
    _state.results.clear();
    _state.searchBusy = false;
    _state.searchInFlight.reset();
    _owner._setNotice(QStringLiteral("Não foi possível pesquisar clientes."));
    Q_EMIT _owner.changed();
    co_return false;
}

// Works in stages: read the customer's full record, merge it into the tapped entry, fill the form,
// restart the tax-number state, then load states and addresses. A failed or empty read stops
// before the form is touched.
QCoro::Task<> PosVendedorSearch::selectClient(VendedorEntity tapped)
{
    const QPointer<const QObject> self(&_owner);
    // The last tap wins: a choice overtaken by another is dropped, so the
    // order never goes to a customer the user did not tap last.
    const LatestRequest::Ticket ticket = _choices.next();
    _state.searchBusy = true;
    _owner._setNotice(QStringLiteral("A carregar os dados completos de {p0}..."), tapped.name);
    Q_EMIT _owner.changed();
    std::optional<VendedorEntity> detail;
    std::optional<Row> record; // the detail's own row
    bool failed = false;
    bool empty = false;
    try {
        const RowList rows = co_await whileAlive(self, PosCustomerService::readEntityDetail(_session, tapped.code));
        if (!_choices.isCurrent(ticket))
            co_return;
        const QList<VendedorEntity> found = VendedorReplies::parseEntities(rows);
        // The reply may hold several rows, so the exact code wins over their order: with C2 and
        // C10 returned for a tap on C10, C10 is taken although it comes second.
        for (const VendedorEntity &entity : found) {
            if (entity.code == tapped.code) {
                detail = entity;
                break;
            }
        }
        if (!detail && !found.isEmpty())
            detail = found.first();
        empty = found.isEmpty();
        // The parsed entities do not give back the raw row, so it is looked up again by code under
        // either of two keys. `record` stays empty when no row carries the chosen code.
        for (const Row &row : rows) {
            const QString code = VendedorReplies::first(row, {QStringLiteral("Entidade"), QStringLiteral("Entity")});
            if (detail && code == detail->code) {
                record = row;
                break;
            }
        }
    } catch (...) {
        if (isOwnerGone(std::current_exception()) || !_choices.isCurrent(ticket))
            co_return;
        failed = true;
    }
    if (failed || empty) {
        _state.searchBusy = false;
        _owner._setNotice(failed ? QStringLiteral("Não foi possível carregar os dados completos do cliente.")
                          : QStringLiteral("O servidor não devolveu os dados completos do cliente."));
        Q_EMIT _owner.changed();
        co_return;
    }
    // `detail` has a value here: a reply with at least one entity sets it, and the failed and
    // empty cases have returned.
    const VendedorEntity merged = tapped.mergedWith(*detail);
    // A record without a country is judged by the country the form already has, which decides
    // whether the fixed tax number below applies.
    const QString country = merged.country.trimmed().isEmpty() ? _state.country : merged.country;
    const bool portuguese = EntityTaxIdService::countryCode(country) == u"PT";
    const bool noNumber = merged.taxNumber.trimmed().isEmpty();
    const QString taxNumber = noNumber && portuguese ? QStringLiteral("999999990") : merged.taxNumber;
    _owner.form().fill(merged, taxNumber);
    _state.openedRecord = record;
    // True forces the reset even when the number's text is the same as the last customer's, since
    // the country or the customer may differ.
    _owner.taxId().onVatEdited(true);
    // Has to follow `onVatEdited`, which clears `foundName`; set earlier, the name would be lost
    // before `vatNote` could show it.
    if (noNumber && portuguese && !merged.name.trimmed().isEmpty()) {
        _state.foundName = merged.name.trimmed();
        Q_EMIT _owner.changed();
    }
    try {
        co_await whileAlive(self, _owner.form().loadStates());
        // A newer tap, or `dropChoice`, during the load of the states ends this choice before it
        // asks for addresses.
        if (!_choices.isCurrent(ticket))
            co_return;
        co_await _owner.form().loadAddresses();
    } catch (...) {
        // The addresses stay as they were (or their owner went).
    }
}
