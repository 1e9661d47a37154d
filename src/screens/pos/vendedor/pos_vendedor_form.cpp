// The customer form: its fields and lists, a new customer, the save and the
// chosen customer's delivery addresses.
#include "screens/pos/vendedor/pos_vendedor_controller.h"

#include "pos/services/transport/pos_error.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/vendedor/pos_vendor_service.h"
#include "pos/services/vendedor/vendor_replies.h"
#include "services/settings/config_service.h"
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

QList<VendorLookup> _lookups(const std::optional<RowList> &rows, const QStringList &codes,
                             std::optional<int> maxItems = VendorReplies::maxLookups)
{
    if (!rows)
        return {};
    return VendorReplies::parseLookups(*rows, codes, VendorReplies::lookupDescriptionNames(), maxItems);
}

// A lookup that fails leaves its rows absent; the other still goes out.
QCoro::Task<std::optional<RowList>> _lookupRows(GlobalData session, QString action, QString query,
                                                std::optional<QString> state, bool includeVersion)
{
    try {
        RowList rows = co_await PosVendorService::readVendorLookup(std::move(session), action, query, state, includeVersion);
        co_return rows;
    } catch (...) {
        co_return std::nullopt;
    }
}

// A state or city list read (none when its read failed) into the form: the
// current entry is found by its code, else by its description, and takes
// the entry's code and description; not found, the code goes blank.
void _applyLookup(const std::optional<QList<VendorLookup>> &list, QList<VendorLookup> &entries, QString &code,
                  QString &description)
{
    if (!list) {
        entries.clear();
        code.clear();
        return;
    }
    const std::optional<VendorLookup> found =
        VendorReplies::byValue(*list, code.trimmed().isEmpty() ? description : code);
    entries = *list;
    code = found ? found->code : QString();
    if (found)
        description = found->description;
}

QString _stateQuery(const PosVendedorController::State &state)
{
    return state.stateCode.trimmed().isEmpty() ? state.stateText.trimmed() : state.stateCode;
}

} // namespace

void PosVendedorController::setField(Field which, const QString &text)
{
    if (_state.fields[size_t(which)] == text)
        return;
    _state.fields[size_t(which)] = text;
    Q_EMIT changed();
    if (which == Field::taxId)
        onVatEdited();
}

QString PosVendedorController::companyCountry() const
{
    const QString country = _session.pais().trimmed().toUpper();
    return country.isEmpty() ? QStringLiteral("PT") : country;
}

void PosVendedorController::newClient()
{
    _choices.invalidate(); // a choice still loading must not fill the new form
    _addressReads.invalidate();
    _state.customerCode = QStringLiteral("0");
    _state.customerName.clear();
    _state.searchText.clear();
    for (QString &field : _state.fields)
        field.clear();
    _state.stateText.clear();
    _state.cityText.clear();
    _state.stateCode.clear();
    _state.cityCode.clear();
    _state.states.clear();
    _state.cities.clear();
    _state.country = companyCountry();
    _state.activity = QStringLiteral("00");
    _state.color = QStringLiteral("Green");
    _state.addressCode.reset();
    _state.results.clear();
    _state.addresses.clear();
    _clearOrder();
    _state.closeSummary.reset();
    _setNotice(QStringLiteral("Nova entidade."));
    _state.section = Section::criarEntidade;
    Q_EMIT changed();
    onVatEdited(true);
    TaskStarter::start(this, loadStates());
}

void PosVendedorController::cancelForm()
{
    showSection(Section::menu);
}

void PosVendedorController::chooseCountry(const QString &code)
{
    _state.country = code;
    _state.stateCode.clear();
    _state.cityCode.clear();
    _state.stateText.clear();
    _state.cityText.clear();
    _state.states.clear();
    _state.cities.clear();
    Q_EMIT changed();
    onVatEdited(true);
    TaskStarter::start(this, validateVat());
    TaskStarter::start(this, loadStates());
}

void PosVendedorController::chooseActivity(const QString &code)
{
    _state.activity = code;
    Q_EMIT changed();
}

void PosVendedorController::chooseState(const QString &code)
{
    _state.stateCode = code;
    const std::optional<VendorLookup> entry = VendorReplies::byCode(_state.states, code);
    _state.stateText = entry ? entry->description : code;
    _state.cityCode.clear();
    _state.cityText.clear();
    _state.cities.clear();
    Q_EMIT changed();
    TaskStarter::start(this, loadCities());
}

void PosVendedorController::chooseCity(const QString &code)
{
    _state.cityCode = code;
    const std::optional<VendorLookup> entry = VendorReplies::byCode(_state.cities, code);
    _state.cityText = entry ? entry->description : code;
    Q_EMIT changed();
}

void PosVendedorController::chooseColor(const QString &code)
{
    _state.color = code;
    Q_EMIT changed();
}

void PosVendedorController::chooseAddress(const QString &code)
{
    _state.addressCode = code;
    Q_EMIT changed();
}

bool PosVendedorController::saveEnabled() const
{
    return !_state.busy && !_state.checking
        && !(_state.taxResult && _state.taxResult->status == EntityTaxIdStatus::invalid);
}

QCoro::Task<QString> PosVendedorController::lookupLanguage()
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

QCoro::Task<> PosVendedorController::loadLookups()
{
    if (!canUse())
        co_return;
    QPointer<PosVendedorController> self(this);
    if (_state.country.trimmed().isEmpty())
        _state.country = companyCountry();
    _state.lookupsLoading = true;
    Q_EMIT changed();
    const GlobalData session = _session;
    const QString language = co_await lookupLanguage();
    const std::optional<RowList> countries =
        co_await _lookupRows(session, QStringLiteral("ReadCountry"), language, std::nullopt, false);
    const std::optional<RowList> activities =
        co_await _lookupRows(session, QStringLiteral("ReadActivity"), language, std::nullopt, false);
    if (!self)
        co_return;
    QList<VendorLookup> countryList = _lookups(countries, _countryCodes);
    QList<VendorLookup> activityList = _lookups(activities, _activityCodes);
    if (!_state.countriesRefreshed) {
        // At start only the form's own country, until a refresh brings them all.
        const QString own = _state.country.trimmed().toUpper();
        countryList.removeIf([&own](const VendorLookup &entry) { return entry.code.trimmed().toUpper() != own; });
    }
    _state.countries = VendorReplies::withCurrent(countryList, _state.country);
    activityList = VendorReplies::withCurrent(activityList, _state.activity);
    std::stable_sort(activityList.begin(), activityList.end(), [](const VendorLookup &a, const VendorLookup &b) {
        return a.code.toLower() < b.code.toLower();
    });
    _state.activities = activityList;
    _state.lookupsLoading = false;
    Q_EMIT changed();
    co_await loadStates();
}

QCoro::Task<> PosVendedorController::refreshCountries()
{
    if (_state.lookupsLoading)
        co_return;
    QPointer<PosVendedorController> self(this);
    _state.lookupsLoading = true;
    Q_EMIT changed();
    const PosText text = PosText::current();
    const QString label = text.ui(QStringLiteral("country")) + QStringLiteral(": ");
    try {
        const QString language = co_await lookupLanguage();
        const RowList rows =
            co_await PosVendorService::readVendorLookup(_session, QStringLiteral("ReadCountry"), language, std::nullopt, false);
        if (!self)
            co_return;
        const QList<VendorLookup> list = _lookups(rows, _countryCodes);
        _state.countriesRefreshed = !list.isEmpty();
        _state.countries = VendorReplies::withCurrent(list, _state.country);
        _state.lookupsLoading = false;
        Q_EMIT changed();
        Q_EMIT message(label + (list.isEmpty() ? text.ui(QStringLiteral("retry")) : QString::number(list.size())));
    } catch (...) {
        if (self) {
            _state.lookupsLoading = false;
            Q_EMIT changed();
            Q_EMIT message(label + text.ui(QStringLiteral("retry")));
        }
    }
}

QCoro::Task<> PosVendedorController::loadStates()
{
    QPointer<PosVendedorController> self(this);
    const QString country = _state.country.trimmed();
    if (country.isEmpty()) {
        _state.states.clear();
        _state.cities.clear();
        _state.statesLoading = false;
        _state.citiesLoading = false;
        Q_EMIT changed();
        co_return;
    }
    _state.statesLoading = true;
    _state.states.clear();
    _state.cities.clear();
    _state.citiesLoading = false;
    Q_EMIT changed();
    std::optional<QList<VendorLookup>> list;
    try {
        const RowList rows = co_await PosVendorService::readVendorLookup(_session, QStringLiteral("ReadState"), country);
        if (!self || _state.country.trimmed() != country)
            co_return; // the country changed meanwhile: its own load follows
        list = _lookups(rows, _stateCodes);
    } catch (...) {
        if (!self || _state.country.trimmed() != country)
            co_return;
    }
    _applyLookup(list, _state.states, _state.stateCode, _state.stateText);
    _state.statesLoading = false;
    Q_EMIT changed();
    if (!_state.stateText.trimmed().isEmpty())
        co_await loadCities();
}

QCoro::Task<> PosVendedorController::loadCities()
{
    QPointer<PosVendedorController> self(this);
    const QString country = _state.country.trimmed();
    const QString stateQuery = _stateQuery(_state);
    if (country.isEmpty() || stateQuery.isEmpty()) {
        _state.cities.clear();
        _state.cityCode.clear();
        _state.citiesLoading = false;
        Q_EMIT changed();
        co_return;
    }
    _state.citiesLoading = true;
    _state.cities.clear();
    Q_EMIT changed();
    std::optional<QList<VendorLookup>> list;
    try {
        const RowList rows = co_await PosVendorService::readVendorLookup(_session, QStringLiteral("ReadCity"), country,
                                                                   stateQuery, false);
        if (!self || _state.country.trimmed() != country || _stateQuery(_state) != stateQuery)
            co_return;
        list = _lookups(rows, _cityCodes, std::nullopt);
    } catch (...) {
        if (!self || _state.country.trimmed() != country || _stateQuery(_state) != stateQuery)
            co_return;
    }
    _applyLookup(list, _state.cities, _state.cityCode, _state.cityText);
    _state.citiesLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> PosVendedorController::loadAddresses()
{
    if (!_state.customerChosen())
        co_return;
    QPointer<PosVendedorController> self(this);
    // A read overtaken by another, or by another customer on the form, is
    // dropped: an order must never go to one customer at another's address.
    const LatestRequest::Ticket ticket = _addressReads.next();
    const QString customer = _state.customerCode;
    // No catch here: the choice that runs it handles the failure.
    const RowList rows = co_await PosCustomerService::readEntityAddresses(_session, customer);
    if (!self || !_addressReads.isCurrent(ticket) || _state.customerCode != customer)
        co_return;
    _state.addresses = VendorReplies::parseAddresses(rows);
    _state.addressCode =
        _state.addresses.isEmpty() ? std::nullopt : std::optional<QString>(_state.addresses.first().code);
    Q_EMIT changed();
}

QCoro::Task<> PosVendedorController::saveClient()
{
    if (_state.busy)
        co_return;
    QPointer<PosVendedorController> self(this);
    const PosText text = PosText::current();
    const bool acceptable = co_await validateVat(true);
    if (!self)
        co_return;
    if (!acceptable) {
        _state.notice = text.ui(QStringLiteral("taxIdInvalid"));
        Q_EMIT changed();
        co_return;
    }
    const QString name = _state.field(Field::name).trimmed();
    if (name.isEmpty()) {
        _state.notice = text.ui(QStringLiteral("enterCustomerName"));
        Q_EMIT changed();
        co_return;
    }
    _state.busy = true;
    _state.notice = text.ui(QStringLiteral("savingCustomer"));
    Q_EMIT changed();

    const bool isNew = !_state.customerChosen();
    PosEntityFields fields;
    fields.code = _state.customerCode;
    fields.country = _state.country;
    fields.name = _state.field(Field::name);
    fields.alias = _state.field(Field::alias);
    fields.activity = _state.activity;
    fields.vatNumber = _state.field(Field::taxId);
    fields.address = _state.field(Field::address);
    fields.number = _state.field(Field::doorNumber);
    fields.district = _state.field(Field::locality);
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
    const QString tax = fields.vatNumber.trimmed();
    const QString query = tax.isEmpty() ? name : tax;
    bool failed = false;
    try {
        std::optional<QString> saved; // the code the server gave back; none when no reply came
        std::exception_ptr error;
        try {
            saved = co_await PosVendorService::saveEntity(_session, fields);
        } catch (const PosRequestError &) {
            error = std::current_exception();
        }
        // Not sent, or refused by the server: nothing was written.
        const bool refused = error && PosRequestError::outcomeOf(error) != WriteOutcome::unknown;
        if (!self)
            co_return;
        if (!saved && !refused && isNew) {
            // The customer may exist now: a second save could make it twice.
            // The search by its number (else name) shows whether it does.
            _state.busy = false;
            Q_EMIT changed();
            const bool searched = co_await searchClients(query);
            if (!self)
                co_return;
            if (!searched) {
                _setNotice(QStringLiteral("Sem resposta ao gravar: não se sabe se o cliente foi gravado. Confirme "
                                          "na pesquisa antes de gravar de novo."));
            } else if (_state.results.isEmpty()) {
                _setNotice(QStringLiteral(
                    "Sem resposta ao gravar, e a pesquisa não encontrou o cliente: pode gravar de novo."));
            } else {
                const VendorEntity &found = _state.results.first();
                _setNotice(QStringLiteral("Sem resposta ao gravar, mas a pesquisa encontrou {p0}: o cliente já "
                                          "existe, escolha-o na pesquisa em vez de gravar de novo."),
                           found.name + QStringLiteral(" (") + found.code + u')');
            }
            _state.searchText = query;
            Q_EMIT changed();
            co_return;
        }
        if (!saved && !refused) {
            // An existing customer's save may be repeated safely; it is not said to have failed.
            _state.busy = false;
            _setNotice(QStringLiteral("Sem resposta ao gravar: não se sabe se as alterações foram gravadas. "
                                      "Gravar de novo não as duplica."));
            Q_EMIT changed();
            co_return;
        }
        if (refused) {
            _state.busy = false;
            _state.notice = text.ui(QStringLiteral("customerSaveFailed"));
            const QString words = VendorReplies::failureWords(error);
            if (!words.isEmpty())
                _state.notice += u' ' + words;
            Q_EMIT changed();
            co_return;
        }
        const QString code = *saved;
        _state.busy = false;
        _state.notice = text.ui(QStringLiteral("customerSaved"));
        if (!code.isEmpty())
            _state.customerCode = code;
        if (_state.customerChosen())
            _state.customerName = name;
        Q_EMIT changed();
        co_await searchClients(query);
        if (self && _state.notice.isEmpty()) {
            // The search clears the notice as it starts; the save's outcome stays said.
            _state.notice = text.ui(QStringLiteral("customerSaved"));
            Q_EMIT changed();
        }
    } catch (...) {
        failed = true;
    }
    if (failed && self) {
        _state.busy = false;
        _state.notice = text.ui(QStringLiteral("customerSaveFailed"));
        Q_EMIT changed();
    }
}

void PosVendedorController::startRequest()
{
    if (!_state.customerChosen())
        return;
    _state.closeSummary.reset();
    _state.notice.clear();
    _state.section = Section::encomenda;
    Q_EMIT changed();
}
