#include "screens/pos/customers/pos_entity_form_controller.h"

#include "models/entity_record_schema.h"
#include "models/registered_address.h"
#include "screens/entities/entity_sub_records.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "services/client/brevant_error_text.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <QSet>
#include <utility>

namespace {

const QString _viesPrefix = QStringLiteral("IVA intracomunitário (VIES):");

const QSet<QString> &_euCountries()
{
    static const QSet<QString> codes{"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR",
                                     "DE", "GR", "EL", "HU", "IE", "IT", "LV", "LT", "LU", "MT",
                                     "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "XI"};
    return codes;
}

// The card's own texts: key, then pt es gl ca eu fr it nl de ga en.
const QHash<QString, QStringList> &_cardTexts()
{
    static const QHash<QString, QStringList> texts{
        {"record",
         {"Ficha", "Ficha", "Ficha", "Fitxa", "Fitxa", "Fiche", "Scheda", "Fiche", "Details", "Sonraí", "Details"}},
        {"contacts",
         {"Contactos", "Contactos", "Contactos", "Contactes", "Kontaktuak", "Contacts", "Contatti", "Contacten",
          "Kontakte", "Teagmhálacha", "Contacts"}},
        {"addresses",
         {"Moradas", "Direcciones", "Enderezos", "Adreces", "Helbideak", "Adresses", "Indirizzi", "Adressen",
          "Adressen", "Seoltaí", "Addresses"}},
        {"brandModel",
         {"Marca / Modelo", "Marca / Modelo", "Marca / Modelo", "Marca / Model", "Marka / Modeloa", "Marque / Modèle",
          "Marca / Modello", "Merk / Model", "Marke / Modell", "Branda / Samhail", "Brand / Model"}},
        {"prices",
         {"Preços", "Precios", "Prezos", "Preus", "Prezioak", "Prix", "Prezzi", "Prijzen", "Preise", "Praghsanna",
          "Prices"}},
        {"maps",
         {"Mapas", "Mapas", "Mapas", "Mapes", "Mapak", "Cartes", "Mappe", "Kaarten", "Karten", "Léarscáileanna",
          "Maps"}},
        {"newContact",
         {"Novo contacto", "Nuevo contacto", "Novo contacto", "Nou contacte", "Kontaktu berria", "Nouveau contact",
          "Nuovo contatto", "Nieuw contact", "Neuer Kontakt", "Teagmháil nua", "New contact"}},
        {"newAddress",
         {"Nova morada", "Nueva dirección", "Novo enderezo", "Nova adreça", "Helbide berria", "Nouvelle adresse",
          "Nuovo indirizzo", "Nieuw adres", "Neue Adresse", "Seoladh nua", "New address"}},
        {"editMaps",
         {"Editar mapas", "Editar mapas", "Editar mapas", "Editar mapes", "Mapak editatu", "Modifier les cartes",
          "Modifica mappe", "Kaarten bewerken", "Karten bearbeiten", "Cuir léarscáileanna in eagar", "Edit maps"}},
    };
    return texts;
}

const QStringList &_cardLanguages()
{
    static const QStringList languages{"pt", "es", "gl", "ca", "eu", "fr", "it", "nl", "de", "ga", "en"};
    return languages;
}

const QSet<QString> &_posTextKeys()
{
    static const QSet<QString> keys{"entity",
                                    "active",
                                    "private",
                                    "type",
                                    "customer",
                                    "supplier",
                                    "name",
                                    "shortName",
                                    "color",
                                    "country",
                                    "activity",
                                    "contact",
                                    "phone",
                                    "mobile",
                                    "address",
                                    "number",
                                    "addressComplement",
                                    "locality",
                                    "state",
                                    "city",
                                    "zipCode",
                                    "zipDescription",
                                    "priceType",
                                    "discount1",
                                    "discount2",
                                    "paymentTerm",
                                    "creditLimit",
                                    "notes",
                                    "back",
                                    "createEntity",
                                    "editEntity",
                                    "createCustomer",
                                    "editCustomer"};
    return keys;
}

// The tabs: read action, strip label, write kind and new-row button.
struct TabInfo {
    int number;
    const char *action;
    const char *label;
    const char *writeKind;
    const char *newButton;
};

TabInfo _tab(int number)
{
    static const TabInfo tabs[] = {
        {1, "Soap_Bv.Ver_Contactos", "contacts", "Contacto", "newContact"},
        {2, "Soap_Bv.Ver_Moradas", "addresses", "Morada", "newAddress"},
        {3, "Soap_Bv.Ver_Marca_Modelo", "brandModel", "", ""},
        {8, "Soap_Bv.Ver_Precos", "prices", "", ""},
        {9, "Soap_Bv.Ver_Maps", "maps", "Maps", "editMaps"},
    };
    for (const TabInfo &tab : tabs) {
        if (tab.number == number)
            return tab;
    }
    return {0, "", "record", "", ""};
}

const QStringList _descriptionKeys{"Descricao", "Description", "Nome", "Name"};

bool _isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

PosEntityFormController::Callbacks PosEntityFormController::callbacksOf(PosEntitySearchController *search)
{
    // The card lives under the search controller, so the pointer outlives it.
    Callbacks callbacks;
    callbacks.lookup = [search](QString name, QString query) { return search->lookup(name, query); };
    callbacks.execute = [search](QString name, QString query, Row fields) {
        return search->execute(name, query, fields);
    };
    callbacks.close = [search] { search->closeRecord(); };
    callbacks.save = [search](Row fields, QStringList cleared) { return search->save(fields, cleared); };
    return callbacks;
}

PosEntityFormController::PosEntityFormController(Row record, bool isNew, Callbacks callbacks, QObject *parent,
                                                 std::optional<QUrl> vatEndpoint)
    : QObject(parent), _record(std::move(record)), _isNew(isNew), _callbacks(std::move(callbacks)),
      _taxIdChecker(EntityTaxIdService::defaultTimeout, std::move(vatEndpoint))
{
    for (const QString &key : recordKeys())
        _fields.append(key, initialValue(_record, key));
    const QString rowType = initialValue(_record, QStringLiteral("Tipo_Entidade"));
    _type = (_isNew || rowType.isEmpty()) ? QStringLiteral("C") : rowType;
    _active = boolValue(_record, QStringLiteral("Activo"), true);
    _private = boolValue(_record, QStringLiteral("Privado"));
    _initialValues = _valuesOf(_fields, _type, _active, _private);
    // An existing Portuguese customer without a tax number is the final consumer.
    if (!_isNew && field(QStringLiteral("Contribuinte")).trimmed().isEmpty() && countryCode() == u"PT")
        _fields.insert(QStringLiteral("Contribuinte"), QStringLiteral("999999990"));
    TaskStarter::start(this, loadLookups());
}

PosEntityFormController::~PosEntityFormController() = default;

const QStringList &PosEntityFormController::recordKeys()
{
    return EntityRecordSchema::posKeys();
}

const QStringList &PosEntityFormController::requiredKeys()
{
    return EntityRecordSchema::requiredKeys();
}

QString PosEntityFormController::initialValue(const Row &record, const QString &key)
{
    return EntityRecordSchema::startValue(record, key);
}

bool PosEntityFormController::boolValue(const Row &record, const QString &key, bool fallback)
{
    return EntityRecordSchema::flag(record, key, fallback);
}

void PosEntityFormController::_write(const QString &key, const QString &text)
{
    if (_fields.value(key) == text)
        return;
    _fields.insert(key, text);
    Q_EMIT fieldChanged(key);
}

void PosEntityFormController::setField(const QString &key, const QString &text)
{
    if (!_fields.contains(key) || _fields.value(key) == text)
        return;
    _fields.insert(key, text);
    if (_isNew && key == u"Codigo_Postal")
        _splitPostalOverflow();
    if (_isNew && key == u"Contribuinte") {
        clearViesObservation();
        _dropTaxCheck();
    }
    Q_EMIT changed();
}

void PosEntityFormController::_dropTaxCheck()
{
    _taxIdChecks.invalidate();
    _taxIdChecking = false;
    _taxIdError.reset();
}

void PosEntityFormController::_splitPostalOverflow()
{
    if (_postalSplitting)
        return;
    const QString code = field(QStringLiteral("Codigo_Postal"));
    int digits = 0;
    qsizetype at = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (_isDigit(code[i]) && ++digits == 11) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    _postalSplitting = true;
    QString kept = code.left(at);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    QStringList description{code.mid(at).trimmed(), field(QStringLiteral("Descricao_Postal")).trimmed()};
    description.removeAll(QString());
    _write(QStringLiteral("Codigo_Postal"), kept);
    _write(QStringLiteral("Descricao_Postal"), description.join(u' '));
    _postalSplitting = false;
}

void PosEntityFormController::taxIdFocusLost()
{
    if (_isNew)
        TaskStarter::start(this, checkTaxId());
}

void PosEntityFormController::setActive(bool active)
{
    if (_saving || _isNew) // only an existing customer can be made inactive
        return;
    _active = active;
    Q_EMIT changed();
}

void PosEntityFormController::setPrivate(bool isPrivate)
{
    if (_saving)
        return;
    _private = isPrivate;
    Q_EMIT changed();
    if (isPrivate)
        Q_EMIT notice(PosText::current().ui(QStringLiteral("originalButtonPending")));
}

void PosEntityFormController::setType(const QString &type)
{
    if (_saving || _isNew)
        return;
    _type = type.isEmpty() ? QStringLiteral("C") : type;
    Q_EMIT changed();
}

const QList<LookupEntry> &PosEntityFormController::list(List which) const
{
    return _lists[std::size_t(which)];
}

QString PosEntityFormController::countryCode() const
{
    return EntityTaxIdService::countryCode(field(QStringLiteral("Pais")));
}

void PosEntityFormController::choose(const QString &key, const QString &code)
{
    if (_saving)
        return;
    _write(key, code);
    if (key == u"Pais") {
        _write(QStringLiteral("Estado"), QStringLiteral(""));
        _write(QStringLiteral("Municipio"), QStringLiteral(""));
        if (_isNew)
            clearViesObservation();
        _lists[std::size_t(List::states)].clear();
        _lists[std::size_t(List::cities)].clear();
        _dropTaxCheck();
        Q_EMIT changed();
        TaskStarter::start(this, loadStates());
    } else if (key == u"Estado") {
        _write(QStringLiteral("Municipio"), QStringLiteral(""));
        _lists[std::size_t(List::cities)].clear();
        Q_EMIT changed();
        TaskStarter::start(this, loadCities());
    } else {
        Q_EMIT changed();
    }
}

QCoro::Task<RowList> PosEntityFormController::_read(QString name, QString query)
{
    try {
        RowList rows = co_await _callbacks.lookup(name, query);
        co_return rows;
    } catch (...) {
        co_return RowList(); // a list that cannot be read stays empty
    }
}

QCoro::Task<> PosEntityFormController::loadLookups()
{
    QPointer<PosEntityFormController> self(this);
    _lookupsLoading = true;
    Q_EMIT changed();
    const RowList countries = co_await _read(QStringLiteral("Soap_Bv.Ver_Paises"), QStringLiteral("PT"));
    if (!self)
        co_return;
    const RowList activities = co_await _read(QStringLiteral("Soap_Bv.Ver_Actividades"), QStringLiteral("PT"));
    if (!self)
        co_return;
    const RowList entityTypes = co_await _read(QStringLiteral("Soap_Bv.Ver_Tipos_Entidade"), QStringLiteral("PT"));
    if (!self)
        co_return;
    const RowList priceTypes = co_await _read(QStringLiteral("Soap_Bv.Ver_Tipos_Preco"), QString());
    if (!self)
        co_return;
    const RowList paymentTerms = co_await _read(QStringLiteral("Soap_Bv.Ver_Prazos_Pagamento"), QString());
    if (!self)
        co_return;
    const RowList vatCodes = co_await _read(QStringLiteral("Soap_Bv.Ver_Ivas_Empresa"), QString());
    if (!self)
        co_return;

    auto set = [this](List which, const RowList &rows, const QStringList &codeKeys, const QStringList &descriptions,
                      const QString &current) {
        _lists[std::size_t(which)] = withCurrent(parseLookup(rows, codeKeys, descriptions), current);
    };
    set(List::countries, countries, {"Pais", "PAIS", "Country", "Codigo", "Code"}, _descriptionKeys,
        field(QStringLiteral("Pais")));
    set(List::activities, activities, {"Actividade", bvText(QStringLiteral("activity")), "Activity", "Codigo", "Code"},
        _descriptionKeys, field(QStringLiteral("Actividade")));
    const QList<LookupEntry> parsedTypes = parseLookup(entityTypes, {"Tipo_Entidade", "Tipo", "Codigo", "Code"},
                                                  _descriptionKeys);
    _lists[std::size_t(List::entityTypes)] = withCurrent(parsedTypes, _type);
    set(List::priceTypes, priceTypes, {"Tipo_Preco", "Codigo", "Code"}, _descriptionKeys,
        field(QStringLiteral("Tipo_Preco")));
    set(List::paymentTerms, paymentTerms, {"Prazo_Pagamento", "Codigo", "Code"}, _descriptionKeys,
        field(QStringLiteral("Prazo_Pagamento")));
    set(List::vatCodes, vatCodes, {"Codigo_Iva_Empresa", "Codigo", "Code"}, {"Descricao", "Description", "Iva", "Taxa"},
        field(QStringLiteral("Codigo_Iva_Empresa")));
    if (_type.isEmpty() && !parsedTypes.isEmpty())
        _type = parsedTypes.first().code;
    _lookupsLoading = false;
    Q_EMIT changed();
    co_await loadStates();
}

QCoro::Task<> PosEntityFormController::loadStates()
{
    const QString country = field(QStringLiteral("Pais")).trimmed();
    if (country.isEmpty())
        co_return;
    QPointer<PosEntityFormController> self(this);
    const RowList rows = co_await _read(QStringLiteral("Soap_Bv.Ver_Estados"), country);
    if (!self || field(QStringLiteral("Pais")).trimmed() != country)
        co_return; // the country changed meanwhile
    _lists[std::size_t(List::states)] = withCurrent(
        parseLookup(rows, {"Estado", "State", "Codigo", "Code"}, _descriptionKeys), field(QStringLiteral("Estado")));
    Q_EMIT changed();
}

QCoro::Task<> PosEntityFormController::loadCities()
{
    const QString country = field(QStringLiteral("Pais")).trimmed();
    const QString state = field(QStringLiteral("Estado")).trimmed();
    if (country.isEmpty() || state.isEmpty())
        co_return;
    QPointer<PosEntityFormController> self(this);
    const RowList rows = co_await _read(QStringLiteral("Soap_Bv.Ver_Municipios"), country + u'|' + state);
    if (!self || field(QStringLiteral("Pais")).trimmed() != country
        || field(QStringLiteral("Estado")).trimmed() != state)
        co_return;
    _lists[std::size_t(List::cities)] = withCurrent(
        parseLookup(rows, {"Municipio", "Cidade", "City", "Codigo", "Code"}, _descriptionKeys),
        field(QStringLiteral("Municipio")));
    Q_EMIT changed();
}

QString PosEntityFormController::viesNote(const QString &countryCode, const QString &number)
{
    return _viesPrefix + u' ' + countryCode + number;
}

void PosEntityFormController::clearViesObservation()
{
    QStringList kept;
    for (const QString &line : field(QStringLiteral("Observacoes")).split(u'\n')) {
        if (!line.trimmed().startsWith(_viesPrefix))
            kept.append(line);
    }
    _write(QStringLiteral("Observacoes"), kept.join(u'\n').trimmed());
}

QCoro::Task<> PosEntityFormController::checkTaxId()
{
    if (!_isNew)
        co_return;
    const QString country = field(QStringLiteral("Pais")).trimmed();
    const QString number = field(QStringLiteral("Contribuinte")).trimmed();
    const LatestRequest::Ticket check = _taxIdChecks.next();
    if (number.isEmpty()) {
        _taxIdChecking = false;
        _taxIdError.reset();
        Q_EMIT changed();
        co_return;
    }
    if (EntityTaxIdService::locallyValid(country, number) == false) {
        _taxIdChecking = false;
        _taxIdError = PosText::current().ui(QStringLiteral("taxIdInvalid"));
        Q_EMIT changed();
        co_return;
    }
    _taxIdChecking = true;
    _taxIdError.reset();
    Q_EMIT changed();

    QPointer<PosEntityFormController> self(this);
    const EntityTaxIdResult result = co_await _taxIdChecker.validate(country, number);
    if (!self || !_taxIdChecks.isCurrent(check) || field(QStringLiteral("Pais")).trimmed() != country
        || field(QStringLiteral("Contribuinte")).trimmed() != number)
        co_return; // a newer check, or the number or country changed

    _taxIdChecking = false;
    const QString code = EntityTaxIdService::countryCode(country);
    if (result.status == EntityTaxIdStatus::invalid) {
        _taxIdError = PosText::current().ui(QStringLiteral("taxIdInvalid"));
    } else if (result.status == EntityTaxIdStatus::checked && _euCountries().contains(code) && number != u"999999990"
               && number != u"999999999") {
        const QString note = viesNote(code, EntityTaxIdService::normalize(country, number));
        const QString notes = field(QStringLiteral("Observacoes"));
        if (!notes.contains(note))
            _write(QStringLiteral("Observacoes"), notes.trimmed().isEmpty() ? note : notes.trimmed() + u'\n' + note);
        if (field(QStringLiteral("Nome")).trimmed().isEmpty() && !result.name.isEmpty())
            _write(QStringLiteral("Nome"), result.name);
        // The register gives the address as lines; each part goes to its field.
        const RegisteredAddress address = RegisteredAddress::split(result.address);
        const QList<std::pair<QString, QString>> parts{{QStringLiteral("Morada1"), address.street},
                                                       {QStringLiteral("Codigo_Postal"), address.postalCode},
                                                       {QStringLiteral("Localidade"), address.locality},
                                                       {QStringLiteral("Descricao_Postal"), address.locality}};
        for (const auto &[key, text] : parts) {
            if (field(key).trimmed().isEmpty() && !text.isEmpty())
                _write(key, text);
        }
    }
    Q_EMIT changed();
    if (result.status == EntityTaxIdStatus::notRegistered)
        Q_EMIT notice(FervText::tr(QStringLiteral("Não registado no VIES; o NIF nacional pode continuar válido.")));
}

QString PosEntityFormController::taxIdHelp() const
{
    const QString name = field(QStringLiteral("Nome")).trimmed();
    if (_isNew || !initialValue(_record, QStringLiteral("Contribuinte")).trimmed().isEmpty() || countryCode() != u"PT")
        return {};
    return name;
}

QStringList PosEntityFormController::missingRequired() const
{
    QStringList missing;
    for (const QString &key : requiredKeys()) {
        if (field(key).trimmed().isEmpty())
            missing.append(key);
    }
    return missing;
}

QString PosEntityFormController::saveRefusal() const
{
    if (!_showRequired || missingRequired().isEmpty())
        return QString();
    return FervText::tr(QStringLiteral("Preencha os campos obrigatórios assinalados."));
}

QCoro::Task<> PosEntityFormController::save()
{
    if (_saving)
        co_return;
    QPointer<PosEntityFormController> self(this);
    if (_isNew) {
        co_await checkTaxId();
        if (!self || _taxIdError)
            co_return; // nothing is sent; the error stays under the field
    }
    if (const QStringList missing = missingRequired(); !missing.isEmpty()) {
        _showRequired = true;
        Q_EMIT changed();
        Q_EMIT saveRefused(missing.first());
        co_return;
    }
    _saving = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _callbacks.save(values(), clearedKeys());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        Q_EMIT notice(errorText(failure));
    _saving = false;
    Q_EMIT changed();
}

Row PosEntityFormController::_valuesOf(const Row &fields, const QString &type, bool active, bool isPrivate)
{
    return EntityRecordSchema::savedValues(fields, type, active, isPrivate);
}

Row PosEntityFormController::values() const
{
    return _valuesOf(_fields, _isNew ? QStringLiteral("C") : _type, _active, _private);
}

QStringList PosEntityFormController::clearedKeys() const
{
    if (_isNew)
        return {};
    QStringList cleared;
    const Row now = values();
    for (const auto &[key, value] : now) {
        if (value.trimmed().isEmpty() && !_initialValues.value(key).trimmed().isEmpty())
            cleared.append(key);
    }
    return cleared;
}

void PosEntityFormController::close()
{
    if (_callbacks.close)
        _callbacks.close();
}

QString PosEntityFormController::entityCode() const
{
    const QString own = field(QStringLiteral("Entidade"));
    if (!own.trimmed().isEmpty())
        return own.trimmed();
    return _record.firstPresent({u"Codigo", u"Entidade"}, QStringLiteral("")).trimmed();
}

const QList<int> &PosEntityFormController::tabs()
{
    static const QList<int> numbers{0, 1, 2, 3, 8, 9};
    return numbers;
}

void PosEntityFormController::selectTab(int tab)
{
    if (!tabs().contains(tab))
        tab = 0;
    if (!tabEnabled(tab))
        return;
    _tabIndex = tab;
    Q_EMIT changed();
    if (tab > 0)
        TaskStarter::start(this, loadTab(tab));
}

std::optional<RowList> PosEntityFormController::tabRows(int tab) const
{
    const auto found = _tabRows.constFind(tab);
    if (found == _tabRows.constEnd())
        return std::nullopt;
    return *found;
}

QString PosEntityFormController::tabAction(int tab)
{
    return _tab(tab).action;
}

QString PosEntityFormController::tabLabelKey(int tab)
{
    return _tab(tab).label;
}

QString PosEntityFormController::tabWriteKind(int tab)
{
    return _tab(tab).writeKind;
}

QString PosEntityFormController::newButtonKey(int tab)
{
    return _tab(tab).newButton;
}

QList<BvColumn> PosEntityFormController::tableColumns(int tab)
{
    return EntitySubRecords::cardColumns(tab);
}

QCoro::Task<> PosEntityFormController::loadTab(int tab)
{
    const QString code = entityCode();
    if (_isNew || code.isEmpty() || _tabRows.contains(tab) || tabAction(tab).isEmpty())
        co_return;
    QPointer<PosEntityFormController> self(this);
    _tabLoading = true;
    _tabError.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    RowList rows;
    try {
        rows = co_await _callbacks.lookup(tabAction(tab), code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _tabError = errorText(failure); // not stored: the next selection reads again
    else
        _tabRows.insert(tab, rows);
    _tabLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> PosEntityFormController::reloadTab(int tab)
{
    _tabRows.remove(tab);
    Q_EMIT changed();
    co_await loadTab(tab);
}

Row PosEntityFormController::tabDialogFields(int tab, const Row &row) const
{
    Row fields{{QStringLiteral("Entidade"), entityCode()}};
    auto add = [&](const QString &key, const QStringList &keys) {
        QString value = QStringLiteral("");
        for (const QString &candidate : keys) {
            if (!row.value(candidate).trimmed().isEmpty()) {
                value = row.value(candidate);
                break;
            }
        }
        fields.insert(key, value);
    };
    const bool existing = !row.isEmpty();
    if (tab == 1) {
        if (existing)
            add("Contacto", {"Contacto", "Codigo_Contacto", "Codigo"});
        add("Nome", {"Nome", "Nome_Contacto"});
        add("Observacoes", {"Observacoes", "Nota"});
        add("Sistema", {"Sistema"});
        add("Data", {"Data"});
    } else if (tab == 2) {
        if (existing)
            add("Codigo_Morada", {"Codigo_Morada"});
        add("Morada", {"Morada", "Morada1"});
        add("Numero", {"Numero", "N"});
        for (const char *key : {"Morada2", "Localidade", "Pais", "Estado", "Municipio"})
            add(key, {key});
        add("Codigo_Postal", {"Codigo_Postal", "CP"});
        for (const char *key : {"Descricao_Postal", "Vendedor", "Sistema"})
            add(key, {key});
    } else if (tab == 9) {
        add("Morada", {"Morada"});
    }
    return fields;
}

QCoro::Task<QHash<QString, QList<LookupEntry>>> PosEntityFormController::tabDialogLookups(int tab, Row fields)
{
    QHash<QString, QList<LookupEntry>> lookups;
    if (tab != 2)
        co_return lookups;
    QPointer<PosEntityFormController> self(this);
    lookups.insert(QStringLiteral("Pais"), withCurrent(list(List::countries), fields.value(u"Pais")));
    const QString country = fields.value(u"Pais");
    const QString state = fields.value(u"Estado");
    const RowList states = co_await _read(QStringLiteral("Soap_Bv.Ver_Estados"), country);
    if (!self)
        co_return lookups;
    lookups.insert(QStringLiteral("Estado"),
                   withCurrent(parseLookup(states, {"Estado", "State", "Codigo", "Code"}, _descriptionKeys), state));
    const RowList cities = co_await _read(QStringLiteral("Soap_Bv.Ver_Municipios"), country + u'|' + state);
    if (!self)
        co_return lookups;
    lookups.insert(QStringLiteral("Municipio"),
                   withCurrent(parseLookup(cities, {"Municipio", "Cidade", "City", "Codigo", "Code"}, _descriptionKeys),
                               fields.value(u"Municipio")));
    const RowList sellers = co_await _read(QStringLiteral("Soap_Bv.Ver_Vendedores"), QString());
    if (!self)
        co_return lookups;
    lookups.insert(QStringLiteral("Vendedor"),
                   withCurrent(parseLookup(sellers, {"Utilizador", "User", "Codigo", "Code"}, _descriptionKeys),
                               fields.value(u"Vendedor")));
    co_return lookups;
}

QCoro::Task<> PosEntityFormController::executeTab(int tab, QString operation, Row fields)
{
    const QString action = QStringLiteral("Soap_Bv.") + operation + u'_' + tabWriteKind(tab);
    co_await _callbacks.execute(action, entityCode(), fields);
}

QString PosEntityFormController::bvText(const QString &key)
{
    const PosText texts = PosText::current();
    const auto own = _cardTexts().constFind(key);
    if (own != _cardTexts().constEnd()) {
        const QString portuguese = own->first();
        if (BvTranslations::contains(portuguese))
            return BvTranslations::translate(portuguese);
        const qsizetype column = _cardLanguages().indexOf(texts.translationCode().section(u'-', 0, 0).toLower());
        return own->value(column >= 0 ? column : _cardLanguages().size() - 1);
    }
    if (key == u"companyVat")
        return texts.ui(QStringLiteral("vat"));
    if (key == u"none")
        return texts.ui(QStringLiteral("noResults"));
    if (_posTextKeys().contains(key))
        return texts.ui(key);
    return key;
}

QList<LookupEntry> PosEntityFormController::parseLookup(const RowList &rows, const QStringList &codeKeys,
                                                   const QStringList &descriptionKeys)
{
    QList<LookupEntry> values;
    for (const Row &row : rows) {
        const QString code = first(row, codeKeys);
        if (code.isEmpty())
            continue;
        const QString description = first(row, descriptionKeys);
        values.append({code, description.isEmpty() ? code : description});
    }
    return values;
}

QList<LookupEntry> PosEntityFormController::withCurrent(const QList<LookupEntry> &list, const QString &current)
{
    const QString code = current.trimmed();
    if (code.isEmpty())
        return list;
    for (const LookupEntry &value : list) {
        if (value.code.compare(code, Qt::CaseInsensitive) == 0)
            return list;
    }
    QList<LookupEntry> withIt{{code, code}};
    withIt += list;
    return withIt;
}

QString PosEntityFormController::errorText(std::exception_ptr error)
{
    static const BrevantErrorText::FailureArea area{
        [](const std::exception &failure) -> std::optional<QString> {
            if (const auto *action = dynamic_cast<const PosEntityActionError *>(&failure))
                return action->userText();
            return BrevantErrorText::pointOfSale().own(failure);
        },
        BrevantErrorText::pointOfSale().unexpected};
    return BrevantErrorText::forDisplay(error, area);
}
