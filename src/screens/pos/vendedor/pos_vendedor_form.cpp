// The customer form: its fields and lists, a new customer, the save and the
// chosen customer's delivery addresses.
#include "screens/pos/vendedor/pos_vendedor_form.h"

#include "pos/services/transport/pos_error.h"
#include "services/client/write_outcome.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"
#include "services/settings/config_service.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <algorithm>

namespace {

const QStringList _countryCodes{"Pais", "PAIS", "Country", "Codigo", "Code"};
const QStringList _activityCodes{"Actividade", "Atividade", "Activity", "Codigo", "Code"};
const QStringList _stateCodes{"Estado", "State", "Codigo", "Code"};
const QStringList _cityCodes{"Cidade", "City", "Municipio", "Codigo", "Code"};

// A failed read (no rows) and a read without entries both give an empty list, so the caller must
// keep the failure text apart. The city read passes nullopt in place of the default maxLookups.
QList<VendedorLookup> _lookups(const std::optional<RowList> &rows, const QStringList &codes,
                             std::optional<int> maxItems = VendedorReplies::maxLookups)
{
    if (!rows)
        return {};
    return VendedorReplies::parseLookups(*rows, codes, VendedorReplies::lookupDescriptionNames(), maxItems);
}

// A list's read: its rows, or why it failed.
struct LookupRead {
    // Absent when the read failed, and then failure holds the reason; present, even if empty, when
    // it succeeded.
    std::optional<RowList> rows;
    QString failure;
};

// A lookup that fails leaves its rows absent and says why; the other still
// goes out.
QCoro::Task<LookupRead> _lookupRows(GlobalData session, QString action, QString query,
                                    std::optional<QString> state, bool includeVersion)
{
    try {
        RowList rows = co_await PosVendedorService::readVendedorLookup(std::move(session), action, query, state, includeVersion);
        co_return LookupRead{std::move(rows), {}};
    } catch (...) {
        co_return LookupRead{std::nullopt, VendedorReplies::readFailureText(std::current_exception())};
    }
}

// A state or city list read (none when its read failed) into the form: the
// current entry is found by its code, else by its description, and takes
// the entry's code and description; not found, the code goes blank.
void _applyLookup(const std::optional<QList<VendedorLookup>> &list, QList<VendedorLookup> &entries, QString &code,
                  QString &description)
{
    // A failed read drops the code but keeps the description. With code "11" and description
    // "Lisboa", the form is left with "Lisboa" alone, which a later read can still match and
    // _stateQuery can still send.
    if (!list) {
        entries.clear();
        code.clear();
        return;
    }
    // The code decides when there is one; the description is looked up only when the code is
    // blank, as it is after fill().
    const std::optional<VendedorLookup> found =
        VendedorReplies::byValue(*list, code.trimmed().isEmpty() ? description : code);
    entries = *list;
    code = found ? found->code : QString();
    if (found)
        description = found->description;
}

// What the city read is asked for: the state's code, or its trimmed description when the code is
// blank. loadCities() also compares it before and after its read to notice that the state has
// changed.
QString _stateQuery(const PosVendedorController::State &state)
{
    return state.stateCode.trimmed().isEmpty() ? state.stateText.trimmed() : state.stateCode;
}

QString _customerCode(const Row &row)
{
    return VendedorReplies::first(row, {QStringLiteral("Entidade"), QStringLiteral("Entity")});
}

// The customers a search of the new one's number (else name) finds as its
// save starts; none when they could not be read.
QCoro::Task<std::optional<RowList>> _customersBefore(GlobalData session, QString query)
{
    // An expired session is passed on, which ends the save before anything is sent. Other failures
    // give no list, and an unanswered save of a new customer then ends as unclear.
    try {
        RowList rows = co_await PosCustomerService::searchEntities(std::move(session), std::move(query));
        co_return rows;
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (...) {
        // The save still goes; should its outcome be unknown, it cannot be told.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Row>> _customerRecord(GlobalData session, QString code)
{
    const RowList rows = co_await PosCustomerService::readEntityDetail(std::move(session), code);
    for (const Row &row : rows) {
        // The reply is searched for the row with exactly this code, so a row of another customer
        // is not taken for it. No match gives none, not an error.
        if (_customerCode(row) == code)
            co_return row;
    }
    co_return std::nullopt;
}

// The chosen customer's record read again, against the record as it was
// chosen.
QCoro::Task<WriteOutcomes::Reread> _findUpdated(GlobalData session, QString code, Row opened,
                                                WriteOutcomes::Sent sent)
{
    const std::optional<Row> stored = co_await _customerRecord(std::move(session), code);
    co_return WriteOutcomes::changed(opened, stored, sent);
}

// The same search again: a customer it finds that was not there before and
// whose record holds every field sent is the one the save made.
QCoro::Task<WriteOutcomes::Created> _findCreated(GlobalData session, QString query, WriteOutcomes::Sent sent,
                                                 RowList before)
{
    // The query must be the one used before the save: with another one, a customer that was there
    // all along could look new by missing from the first list.
    const RowList after = co_await PosCustomerService::searchEntities(session, query);
    // The reader holds its own copy of the session, so its reads do not depend on the form still
    // being there.
    const WriteOutcomes::RecordReader readRecord = [session](Row listed) {
        return _customerRecord(session, _customerCode(listed));
    };
    const WriteOutcomes::Created created =
        co_await WriteOutcomes::findCreated(std::move(before), after, _customerCode, std::move(sent), readRecord);
    co_return created;
}

} // namespace

// Keeps references into the controller, not copies, so the form must not outlive its owner. The
// controller owns it through a unique_ptr.
PosVendedorForm::PosVendedorForm(PosVendedorController &owner)
    : _owner(owner), _state(owner._state), _session(owner._session)
{ }

void PosVendedorForm::setField(Field which, const QString &text)
{
    // Setting the same text again does nothing, so a page that writes the state back into its
    // fields neither emits changed() again nor counts as an edit of the tax number.
    if (_state.fields[size_t(which)] == text)
        return;
    _state.fields[size_t(which)] = text;
    Q_EMIT _owner.changed();
    if (which == Field::taxId)
        _owner.taxId().onVatEdited();
}

// The session's country trimmed and in upper case, " pt " giving "PT"; a blank one also gives
// "PT".
QString PosVendedorForm::companyCountry() const
{
    const QString country = _session.pais().trimmed().toUpper();
    return country.isEmpty() ? QStringLiteral("PT") : country;
}

void PosVendedorForm::newClient()
{
    _owner.search().dropChoice(); // a choice still loading must not fill the new form
    // An address read still on its way for the former customer now holds an old ticket, and
    // loadAddresses() drops its reply.
    _addressReads.invalidate();
    // "0" means that no customer is chosen, which is what makes the next saveClient() create one
    // instead of updating.
    _state.customerCode = QStringLiteral("0");
    _state.customerName.clear();
    _state.openedRecord.reset();
    _state.searchText.clear();
    for (QString &field : _state.fields)
        field.clear();
    _state.stateText.clear();
    _state.cityText.clear();
    _state.stateCode.clear();
    _state.cityCode.clear();
    _state.states.clear();
    _state.cities.clear();
    // Set before _showCountries(), which filters the list by the form's country.
    _state.country = companyCountry();
    _showCountries();
    _state.activity = QStringLiteral("00");
    _state.color = QStringLiteral("Green");
    _state.addressCode.reset();
    _state.results.clear();
    _state.nothingFound.reset();
    _state.addresses.clear();
    _owner.order().clearLines();
    _state.closeSummary.reset();
    _owner._setNotice(QStringLiteral("Nova entidade."));
    _state.section = PosVendedorController::Section::criarEntidade;
    Q_EMIT _owner.changed();
    // Comes after the fields and country are reset, so the tax part finds the blank number and the
    // company's country rather than the former customer's.
    _owner.taxId().onVatEdited(true);
    TaskStarter::start(&_owner, loadStates());
}

void PosVendedorForm::cancelForm()
{
    _owner.showSection(PosVendedorController::Section::menu);
}

void PosVendedorForm::chooseCountry(const QString &code)
{
    _state.country = code;
    // State and city belong to the former country. Their descriptions go as well as their codes,
    // since loadStates() would otherwise look the old description up in the new country's list.
    // The new country also makes state and city reads still running for the old one drop their
    // replies.
    _state.stateCode.clear();
    _state.cityCode.clear();
    _state.stateText.clear();
    _state.cityText.clear();
    _state.states.clear();
    _state.cities.clear();
    Q_EMIT _owner.changed();
    _owner.taxId().onVatEdited(true);
    TaskStarter::start(&_owner, _owner.taxId().validateVat());
    TaskStarter::start(&_owner, loadStates());
}

void PosVendedorForm::chooseActivity(const QString &code)
{
    _state.activity = code;
    Q_EMIT _owner.changed();
}

void PosVendedorForm::chooseState(const QString &code)
{
    _state.stateCode = code;
    const std::optional<VendedorLookup> entry = VendedorReplies::byCode(_state.states, code);
    // A code that is not in the list stands as its own description, so the text is not blank and
    // the city read has something to ask for.
    _state.stateText = entry ? entry->description : code;
    _state.cityCode.clear();
    _state.cityText.clear();
    // The cities listed are those of the former state; loadCities() brings the new ones after the
    // page has shown the empty list.
    _state.cities.clear();
    Q_EMIT _owner.changed();
    TaskStarter::start(&_owner, loadCities());
}

void PosVendedorForm::chooseCity(const QString &code)
{
    _state.cityCode = code;
    const std::optional<VendedorLookup> entry = VendedorReplies::byCode(_state.cities, code);
    _state.cityText = entry ? entry->description : code;
    Q_EMIT _owner.changed();
}

void PosVendedorForm::chooseColor(const QString &code)
{
    _state.color = code;
    Q_EMIT _owner.changed();
}

void PosVendedorForm::chooseAddress(const QString &code)
{
    _state.addressCode = code;
    Q_EMIT _owner.changed();
}

// A number that has not been checked does not block the save, since saveClient() checks it itself.
// What blocks it is a check still running, a result that says invalid, or a save or order write in
// progress.
bool PosVendedorForm::saveEnabled() const
{
    return !_state.busy && !_state.checking
        && !(_state.taxResult && _state.taxResult->status == EntityTaxIdStatus::invalid);
}

// The configured speech locale goes before the session's language; a blank or unreadable one
// leaves the session's. The session's code is copied before the wait and no member is touched
// after it, so loadLookups() can await this without a guard.
QCoro::Task<QString> PosVendedorForm::lookupLanguage()
{
    QString code = _session.codigoLingua();
    try {
        const std::optional<AppConfig> config = co_await ConfigService().load();
        if (config && !config->speechLocale.trimmed().isEmpty())
            code = config->speechLocale;
    } catch (...) {
        // The session's language stands.
    }
    co_return PosLocaleCatalog::normalizeLookupLanguageCode(code);
}

QCoro::Task<> PosVendedorForm::loadLookups()
{
    if (!_owner.canUse())
        co_return;
    const QPointer<const QObject> self(&_owner);
    if (_state.country.trimmed().isEmpty())
        _state.country = companyCountry();
    _state.lookupsLoading = true;
    Q_EMIT _owner.changed();
    // The first two awaits below are not guarded, so they work on this copy. The guarded third one
    // throws if the owner has gone, before _state is touched again.
    const GlobalData session = _session;
    const QString language = co_await lookupLanguage();
    // _lookupRows() turns a failure into a LookupRead instead of throwing, so a failed country
    // read does not keep the activities from being read.
    const LookupRead countries =
        co_await _lookupRows(session, QStringLiteral("ReadCountry"), language, std::nullopt, false);
    const LookupRead activities =
        co_await whileAlive(self, _lookupRows(session, QStringLiteral("ReadActivity"), language, std::nullopt, false));
    // The list is kept whole here, and _showCountries() narrows it for display. That way it can be
    // narrowed again for another country without a new read.
    _state.countriesRead = _lookups(countries.rows, _countryCodes);
    _state.countriesFailure = countries.failure;
    _state.activitiesFailure = activities.failure;
    _showCountries();
    QList<VendedorLookup> activityList = _lookups(activities.rows, _activityCodes);
    // Done before the sort, so that an entry it adds for the form's activity takes its place in
    // the order.
    activityList = VendedorReplies::withCurrent(activityList, _state.activity);
    // Codes are compared as text in lower case: "10" comes before "2", and "a1" and "A1" count as
    // equal and keep the order in which they came.
    std::stable_sort(activityList.begin(), activityList.end(), [](const VendedorLookup &a, const VendedorLookup &b) {
        return a.code.toLower() < b.code.toLower();
    });
    _state.activities = activityList;
    _state.lookupsLoading = false;
    Q_EMIT _owner.changed();
    // Starts once the country is settled and the first lists are shown. It goes on to the cities
    // when a state is known, so one call fills the whole chain.
    co_await loadStates();
}

// Rebuilds the shown list from countriesRead, so it must run after each change of the country or
// of the list read that should show. Before a refresh, a read of PT, ES and FR with the form on
// "pt" shows PT alone.
void PosVendedorForm::_showCountries()
{
    QList<VendedorLookup> list = _state.countriesRead;
    if (!_state.countriesRefreshed) {
        // Until a refresh brings them all, only the form's own country.
        const QString own = _state.country.trimmed().toUpper();
        list.removeIf([&own](const VendedorLookup &entry) { return entry.code.trimmed().toUpper() != own; });
    }
    _state.countries = VendedorReplies::withCurrent(list, _state.country);
}

QCoro::Task<> PosVendedorForm::refreshCountries()
{
    // The flag is shared with loadLookups(), so a refresh asked for during the first load, or
    // during another refresh, is ignored.
    if (_state.lookupsLoading)
        co_return;
    const QPointer<const QObject> self(&_owner);
    _state.lookupsLoading = true;
    Q_EMIT _owner.changed();
    const PosText text = PosText::current();
    const QString label = text.ui(QStringLiteral("country")) + QStringLiteral(": ");
    try {
        // The session is read after the language: the owner must still be there.
        const QString language = co_await whileAlive(self, lookupLanguage());
        const RowList rows = co_await whileAlive(
            self, PosVendedorService::readVendedorLookup(_session, QStringLiteral("ReadCountry"), language, std::nullopt, false));
        const QList<VendedorLookup> list = _lookups(rows, _countryCodes);
        // An empty reply turns the flag off again, so the list goes back to the form's own
        // country. The message then ends with the retry text instead of the count.
        _state.countriesRefreshed = !list.isEmpty();
        _state.countriesRead = list;
        _state.countriesFailure.clear();
        _showCountries();
        _state.lookupsLoading = false;
        Q_EMIT _owner.changed();
        Q_EMIT _owner.message(label + (list.isEmpty() ? text.ui(QStringLiteral("retry")) : QString::number(list.size())));
    } catch (...) {
        if (self) { // else only OwnerGone: nothing left to tell
            // The list keeps what it had; the failure says why.
            _state.countriesFailure = VendedorReplies::readFailureText(std::current_exception());
            _state.lookupsLoading = false;
            Q_EMIT _owner.changed();
            Q_EMIT _owner.message(label + _state.countriesFailure + u' ' + text.ui(QStringLiteral("retry")));
        }
    }
}

// Reads the states of the form's country, matches the current state against them and goes on to
// its cities. The country is noted before the read and compared after it, so a late reply for
// another country changes nothing.
QCoro::Task<> PosVendedorForm::loadStates()
{
    const QPointer<const QObject> self(&_owner);
    const QString country = _state.country.trimmed();
    // Without a country there is nothing to ask for, so the lists, failures and loading flags are
    // cleared and no read is sent.
    if (country.isEmpty()) {
        _state.states.clear();
        _state.cities.clear();
        _state.statesFailure.clear();
        _state.citiesFailure.clear();
        _state.statesLoading = false;
        _state.citiesLoading = false;
        Q_EMIT _owner.changed();
        co_return;
    }
    _state.statesLoading = true;
    // The cities go with the states, so that the page does not offer cities of a state not yet
    // confirmed.
    _state.states.clear();
    _state.cities.clear();
    _state.statesFailure.clear();
    _state.citiesFailure.clear();
    _state.citiesLoading = false;
    Q_EMIT _owner.changed();
    std::optional<QList<VendedorLookup>> list;
    try {
        const RowList rows = co_await whileAlive(
            self, PosVendedorService::readVendedorLookup(_session, QStringLiteral("ReadState"), country));
        // Returns with statesLoading untouched: the flag now belongs to the load for the new
        // country, which may still be running.
        if (_state.country.trimmed() != country)
            co_return; // the country changed meanwhile: its own load follows
        list = _lookups(rows, _stateCodes);
    } catch (...) {
        // The owner is tested first because _state may be read only while it exists; the short
        // circuit keeps the comparison from running once it has gone.
        if (isOwnerGone(std::current_exception()) || _state.country.trimmed() != country)
            co_return;
        _state.statesFailure = VendedorReplies::readFailureText(std::current_exception());
    }
    // After a failed read the list is still absent, so the entries and the code are cleared while
    // the description stays.
    _applyLookup(list, _state.states, _state.stateCode, _state.stateText);
    _state.statesLoading = false;
    Q_EMIT _owner.changed();
    // The description is tested, not the code: a customer's state missing from the list, or a
    // failed state read, still gets its cities by the state's text.
    if (!_state.stateText.trimmed().isEmpty())
        co_await loadCities();
}

// Reads the cities of the form's country and state. Both are noted before the read and must still
// be the same after it, as a new state within the same country makes the reply just as stale as a
// new country.
QCoro::Task<> PosVendedorForm::loadCities()
{
    const QPointer<const QObject> self(&_owner);
    const QString country = _state.country.trimmed();
    const QString stateQuery = _stateQuery(_state);
    // Without a state the city's code goes but its description stays, so a later read can still
    // find the city by it.
    if (country.isEmpty() || stateQuery.isEmpty()) {
        _state.cities.clear();
        _state.citiesFailure.clear();
        _state.cityCode.clear();
        _state.citiesLoading = false;
        Q_EMIT _owner.changed();
        co_return;
    }
    _state.citiesLoading = true;
    _state.cities.clear();
    _state.citiesFailure.clear();
    Q_EMIT _owner.changed();
    std::optional<QList<VendedorLookup>> list;
    try {
        const RowList rows = co_await whileAlive(self, PosVendedorService::readVendedorLookup(
                                                           _session, QStringLiteral("ReadCity"), country, stateQuery,
                                                           false));
        if (_state.country.trimmed() != country || _stateQuery(_state) != stateQuery)
            co_return;
        // The limit is lifted for cities by passing nullopt, unlike the other lists, which keep
        // the default of _lookups().
        list = _lookups(rows, _cityCodes, std::nullopt);
    } catch (...) {
        // As in loadStates(), the owner is tested before _state is read. A failure for a country
        // or state no longer on the form is dropped, so it is not shown against the new one.
        if (isOwnerGone(std::current_exception()) || _state.country.trimmed() != country
            || _stateQuery(_state) != stateQuery)
            co_return;
        _state.citiesFailure = VendedorReplies::readFailureText(std::current_exception());
    }
    _applyLookup(list, _state.cities, _state.cityCode, _state.cityText);
    _state.citiesLoading = false;
    Q_EMIT _owner.changed();
}

QCoro::Task<> PosVendedorForm::loadAddresses()
{
    if (!_state.customerChosen())
        co_return;
    const QPointer<const QObject> self(&_owner);
    // A read overtaken by another, or by another customer on the form, is
    // dropped: an order must never go to one customer at another's address.
    const LatestRequest::Ticket ticket = _addressReads.next();
    const QString customer = _state.customerCode;
    // No catch here: the choice that runs it handles the failure.
    const RowList rows = co_await whileAlive(self, PosCustomerService::readEntityAddresses(_session, customer));
    // The ticket catches a newer read and the invalidations in newClient() and fill(); the code
    // catches a customer that changed without either, as _saved() can do.
    if (!_addressReads.isCurrent(ticket) || _state.customerCode != customer)
        co_return;
    _state.addresses = VendedorReplies::parseAddresses(rows);
    // The first address is chosen beforehand; a customer without addresses has none chosen, rather
    // than the former customer's code.
    _state.addressCode =
        _state.addresses.isEmpty() ? std::nullopt : std::optional<QString>(_state.addresses.first().code);
    Q_EMIT _owner.changed();
}

// Puts a chosen customer on the form in one go and emits changed() once, at the end. It sends no
// reads itself: the states, cities and addresses are left empty for the loads that follow.
void PosVendedorForm::fill(const VendedorEntity &merged, const QString &taxNumber)
{
    // Writes the field directly and not through setField(), which would emit changed() on each one
    // and report the tax number as an edit while the form is half filled.
    auto set = [this](Field field, const QString &value) { _state.fields[size_t(field)] = value; };
    _state.customerCode = merged.code;
    _state.customerName = merged.name;
    set(Field::name, merged.name);
    set(Field::alias, merged.alias);
    set(Field::taxId, taxNumber);
    // A customer without a country keeps the one on the form, so the state read still has a
    // country to ask for.
    if (!merged.country.trimmed().isEmpty())
        _state.country = merged.country;
    _showCountries();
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
    // The customer's state and city are taken as descriptions and the codes are left blank, which
    // makes _applyLookup() find the codes by description once the lists arrive.
    _state.stateText = merged.state;
    _state.cityText = merged.city;
    _state.stateCode.clear();
    _state.cityCode.clear();
    _state.states.clear();
    _state.cities.clear();
    set(Field::stateRegistration, {});
    set(Field::municipalRegistration, {});
    _state.results.clear();
    _state.nothingFound.reset();
    _state.articles.clear();
    // The order's lines were entered for the customer before, and must not pass to this one.
    _owner.order().clearLines();
    _state.articleSearch.clear();
    _state.closeSummary.reset();
    // The addresses belong to the customer before: none until this one's arrive.
    _addressReads.invalidate();
    _state.addresses.clear();
    _state.addressCode.reset();
    _state.searchBusy = false;
    _owner._setNotice(QStringLiteral("Pode alterar os dados do cliente."));
    _state.section = PosVendedorController::Section::criarEntidade;
    Q_EMIT _owner.changed();
}

// Copies the form as it stands, so that typing during the save does not alter what is sent. For a
// new customer the code is "0".
PosVendedorService::CustomerFields PosVendedorForm::_fieldsToSave() const
{
    PosCustomerFields fields;
    fields.code = _state.customerCode;
    fields.country = _state.country;
    fields.name = _state.field(Field::name);
    fields.alias = _state.field(Field::alias);
    fields.activity = _state.activity;
    fields.vatNumber = _state.field(Field::taxId);
    fields.address = _state.field(Field::address);
    fields.number = _state.field(Field::doorNumber);
    fields.district = _state.field(Field::locality);
    // The code goes when there is one, else the description: a blank code with "Lisboa" as text
    // sends "Lisboa". The city follows the same rule, so a failed list read does not lose either.
    fields.state = _state.stateCode.trimmed().isEmpty() ? _state.stateText : _state.stateCode;
    fields.city = _state.cityCode.trimmed().isEmpty() ? _state.cityText : _state.cityCode;
    fields.zipCode = _state.field(Field::postalCode);
    fields.zip = _state.field(Field::postalDescription);
    fields.contact = _state.field(Field::contact);
    fields.phone = _state.field(Field::phone);
    fields.mobile = _state.field(Field::mobile);
    fields.email = _state.field(Field::email);
    fields.note = _state.field(Field::notes);
    fields.stateRegistration = _state.field(Field::stateRegistration);
    fields.municipalRegistration = _state.field(Field::municipalRegistration);
    fields.color = _state.color;
    return fields;
}

// Checks the tax number and the name, sends the fields, and ends in one of three ways: refused,
// answered, or without a known outcome. The last goes to _settleUnanswered(), which reads the
// customer back instead of sending it again.
QCoro::Task<> PosVendedorForm::saveClient()
{
    if (_state.busy)
        co_return;
    const QPointer<const QObject> self(&_owner);
    const PosText text = PosText::current();
    const bool acceptable = co_await whileAlive(self, _owner.taxId().validateVat(true));
    if (!acceptable) {
        _state.notice = text.ui(QStringLiteral("taxIdInvalid"));
        Q_EMIT _owner.changed();
        co_return;
    }
    const QString name = _state.field(Field::name).trimmed();
    if (name.isEmpty()) {
        _state.notice = text.ui(QStringLiteral("enterCustomerName"));
        Q_EMIT _owner.changed();
        co_return;
    }
    // Set once the checks have passed, so the early returns above have nothing to undo. From here
    // each ending must clear it, or saveEnabled() stays false.
    _state.busy = true;
    _state.notice = text.ui(QStringLiteral("savingCustomer"));
    Q_EMIT _owner.changed();

    // Noted before the waits, because it decides both whether the customers are read beforehand
    // and how an unanswered save is told.
    const bool isNew = !_state.customerChosen();
    const PosCustomerFields fields = _fieldsToSave();
    const QString tax = fields.vatNumber.trimmed();
    // The tax number singles out a customer better than a name, so it is used when present. With
    // number " 123456789 " and name "Ana" the query is "123456789"; with a blank number it is
    // "Ana".
    const QString query = tax.isEmpty() ? name : tax;
    bool failed = false;
    try {
        // A new customer is told from those the same search finds before it is sent.
        std::optional<RowList> before;
        if (isNew)
            before = co_await whileAlive(self, _customersBefore(_session, query));
        std::optional<QString> saved; // the code the server gave back; none when no reply came
        std::exception_ptr error;
        try {
            // A request error is held back so that its outcome can be examined below. Other
            // exceptions, such as that of an owner gone, pass to the outer handler.
            saved = co_await whileAlive(self, PosVendedorService::saveEntity(_session, fields));
        } catch (const PosRequestError &) {
            error = std::current_exception();
        }
        // An error of unknown outcome skips this branch and, having left saved empty, falls to the
        // next one. The server may have written the customer, so it must not be reported as a
        // plain failure.
        if (error && PosRequestError::outcomeOf(error) != WriteOutcome::unknown) {
            // Not sent, or refused by the server: nothing was written.
            _state.busy = false;
            _state.notice = text.ui(QStringLiteral("customerSaveFailed"));
            const QString words = VendedorReplies::failureWords(error);
            if (!words.isEmpty())
                _state.notice += u' ' + words;
            Q_EMIT _owner.changed();
        } else if (!saved) {
            co_await _settleUnanswered(isNew, fields, query, std::move(before));
        } else {
            co_await _saved(*saved, name, query);
        }
    } catch (...) {
        // The owner may be what has gone, so nothing is written here; self is tested below before
        // _state is touched.
        failed = true;
    }
    if (failed && self) {
        _state.busy = false;
        _state.notice = text.ui(QStringLiteral("customerSaveFailed"));
        Q_EMIT _owner.changed();
    }
}

// Takes its arguments by value because it reads them after its waits. The fields are those that
// were sent, not what the form may hold by now.
QCoro::Task<> PosVendedorForm::_settleUnanswered(bool isNew, PosCustomerFields fields, QString query,
                                                 std::optional<RowList> before)
{
    // Read again, the customer shows the save only as this save's own
    // trace: a new customer not there before whose record holds every field
    // sent, or the chosen one's record holding them all. Anything else is
    // never taken for it, nor offered for the order.
    _state.notice = WriteOutcomes::unknownText();
    Q_EMIT _owner.changed();
    const WriteOutcomes::Sent sent = PosVendedorService::savedEntity(fields);
    // Without a read from before the save, a new customer cannot be told.
    WriteOutcomes::Created found{.reread = WriteOutcomes::Reread::unclear};
    try {
        // An existing customer is compared with the record read when it was chosen; with no such
        // record, an empty row stands in for it.
        if (!isNew)
            found.reread = co_await whileAlive(
                &_owner, _findUpdated(_session, fields.code.trimmed(), _state.openedRecord.value_or(Row()), sent));
        else if (before)
            found = co_await whileAlive(&_owner, _findCreated(_session, query, sent, *before));
    } catch (...) {
        // Rethrown so that nothing below writes to a state that no longer exists; saveClient()
        // then finds its pointer null. Other errors mean that the reading back failed, which says
        // nothing about the save.
        if (isOwnerGone(std::current_exception()))
            throw;
        found = WriteOutcomes::Created{.reread = WriteOutcomes::Reread::failed};
    }
    const QString said = WriteOutcomes::rereadText(found.reread);
    if (found.reread == WriteOutcomes::Reread::shown) {
        // A new customer's code is known only from the record found, since no reply brought it; an
        // existing one keeps the code that was sent.
        co_await _saved(isNew ? _customerCode(found.row) : fields.code, fields.name.trimmed(), query);
        // Written after _saved(), which puts its own notice and starts a search that clears it;
        // set earlier, this text would be lost.
        _state.notice = said;
        Q_EMIT _owner.changed();
        co_return;
    }
    // The form keeps what was typed, and the customer chosen stays so.
    _state.busy = false;
    _state.notice = said;
    Q_EMIT _owner.changed();
}

QCoro::Task<> PosVendedorForm::_saved(QString code, QString name, QString query)
{
    const PosText text = PosText::current();
    // Cleared before the search below, so the form is usable again without waiting for the
    // results.
    _state.busy = false;
    _state.notice = text.ui(QStringLiteral("customerSaved"));
    // An empty code in the reply leaves the current one. A new customer then stays at "0", and the
    // test below keeps its name from being shown as chosen; with a code such as "152", both code
    // and name are taken.
    if (!code.isEmpty())
        _state.customerCode = code;
    if (_state.customerChosen())
        _state.customerName = name;
    Q_EMIT _owner.changed();
    // The search that shows the saved customer clears the notice as it starts.
    co_await whileAlive(&_owner, _owner.search().searchClients(query));
}
