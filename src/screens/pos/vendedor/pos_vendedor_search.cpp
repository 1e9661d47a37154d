// The customer search and the choice of a customer, which fills the form.
#include "screens/pos/vendedor/pos_vendedor_controller.h"

#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/vendedor/vendor_replies.h"
#include "support/task_starter.h"

#include <QPointer>

void PosVendedorController::setSearchText(const QString &text)
{
    _state.searchText = text;
    _state.searchInFlight.reset();
    _searchPause->stop();
    _searches.invalidate(); // a search in flight no longer matches the field
    _searchPause->start();
    Q_EMIT changed();
}

void PosVendedorController::submitSearch(const QString &text)
{
    _searchPause->stop();
    if (_state.searchInFlight && *_state.searchInFlight == text.trimmed().toLower())
        return;
    TaskStarter::start(this, searchClients(text));
}

QCoro::Task<bool> PosVendedorController::searchClients(QString text)
{
    QPointer<PosVendedorController> self(this);
    const LatestRequest::Ticket ticket = _searches.next();
    // A newer search, or a new text in the field, stops this one's request.
    const RequestAbort::Handle abort = _searches.abortHandle();
    const QString query = text.trimmed();
    if (query.size() < 2) {
        _state.searchInFlight.reset();
        _state.searchBusy = false;
        _state.results.clear();
        Q_EMIT changed();
        co_return false;
    }
    _state.searchInFlight = query.toLower();
    _state.searchBusy = true;
    _state.notice.clear();
    Q_EMIT changed();
    try {
        // No reply, or a refusal, is a failed search, not a search that found nobody.
        const RowList rows = co_await PosCustomerService::searchEntities(_session, query, entitySearchRows, abort);
        if (!self || !_searches.isCurrent(ticket))
            co_return false;
        _state.results = VendorReplies::parseEntities(rows);
        _state.searchBusy = false;
        _state.searchInFlight.reset();
        Q_EMIT changed();
        co_return true;
    } catch (...) {
        if (!self || !_searches.isCurrent(ticket))
            co_return false;
    }
    _state.results.clear();
    _state.searchBusy = false;
    _state.searchInFlight.reset();
    _setNotice(QStringLiteral("Não foi possível pesquisar clientes."));
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<> PosVendedorController::selectClient(VendorEntity tapped)
{
    QPointer<PosVendedorController> self(this);
    // The last tap wins: a choice overtaken by another is dropped, so the
    // order never goes to a customer the user did not tap last.
    const LatestRequest::Ticket ticket = _choices.next();
    _state.searchBusy = true;
    _setNotice(QStringLiteral("A carregar os dados completos de {p0}..."), tapped.name);
    Q_EMIT changed();
    std::optional<VendorEntity> detail;
    bool failed = false;
    bool empty = false;
    try {
        const RowList rows = co_await PosCustomerService::readEntityDetail(_session, tapped.code);
        if (!self || !_choices.isCurrent(ticket))
            co_return;
        const QList<VendorEntity> found = VendorReplies::parseEntities(rows);
        for (const VendorEntity &entity : found) {
            if (entity.code == tapped.code) {
                detail = entity;
                break;
            }
        }
        if (!detail && !found.isEmpty())
            detail = found.first();
        empty = found.isEmpty();
    } catch (...) {
        if (!self || !_choices.isCurrent(ticket))
            co_return;
        failed = true;
    }
    if (failed || empty) {
        _state.searchBusy = false;
        _setNotice(failed ? QStringLiteral("Não foi possível carregar os dados completos do cliente.")
                          : QStringLiteral("O servidor não devolveu os dados completos do cliente."));
        Q_EMIT changed();
        co_return;
    }
    const VendorEntity merged = tapped.mergedWith(*detail);
    const QString country = merged.country.trimmed().isEmpty() ? _state.country : merged.country;
    const bool portuguese = EntityTaxIdService::countryCode(country) == u"PT";
    const bool noNumber = merged.taxNumber.trimmed().isEmpty();
    const QString taxNumber = noNumber && portuguese ? QStringLiteral("999999990") : merged.taxNumber;
    _fillForm(merged, taxNumber);
    onVatEdited(true);
    if (noNumber && portuguese && !merged.name.trimmed().isEmpty()) {
        _state.foundName = merged.name.trimmed();
        Q_EMIT changed();
    }
    try {
        co_await loadStates();
        if (!self || !_choices.isCurrent(ticket))
            co_return;
        co_await loadAddresses();
    } catch (...) {
        // The addresses stay as they were.
    }
}

void PosVendedorController::_fillForm(const VendorEntity &merged, const QString &taxNumber)
{
    auto set = [this](Field field, const QString &value) { _state.fields[size_t(field)] = value; };
    _state.customerCode = merged.code;
    _state.customerName = merged.name;
    set(Field::name, merged.name);
    set(Field::alias, merged.alias);
    set(Field::taxId, taxNumber);
    if (!merged.country.trimmed().isEmpty())
        _state.country = merged.country;
    if (!merged.activity.trimmed().isEmpty())
        _state.activity = merged.activity;
    _state.color = merged.color;
    set(Field::address, merged.address);
    set(Field::doorNumber, merged.doorNumber);
    set(Field::locality, merged.locality);
    set(Field::postalCode, merged.postalCode);
    set(Field::postalDescription, merged.postalDescription);
    set(Field::contact, merged.contact);
    set(Field::phone, merged.phone);
    set(Field::mobile, merged.mobile);
    set(Field::email, merged.email);
    set(Field::notes, merged.notes);
    _state.stateText = merged.state;
    _state.cityText = merged.city;
    _state.stateCode.clear();
    _state.cityCode.clear();
    _state.states.clear();
    _state.cities.clear();
    set(Field::stateRegistration, {});
    set(Field::municipalRegistration, {});
    _state.results.clear();
    _state.articles.clear();
    _clearOrder();
    _state.articleSearch.clear();
    _state.closeSummary.reset();
    // The addresses belong to the customer before: none until this one's arrive.
    _addressReads.invalidate();
    _state.addresses.clear();
    _state.addressCode.reset();
    _state.searchBusy = false;
    _setNotice(QStringLiteral("Pode alterar os dados do cliente."));
    _state.section = Section::criarEntidade;
    Q_EMIT changed();
}
