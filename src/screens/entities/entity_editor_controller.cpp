#include "screens/entities/entity_editor_controller.h"

#include "models/entity_map_address.h"
#include "models/entity_record_schema.h"
#include "screens/entities/entity_sub_records.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/entity_session_search.h"
#include "services/client/write_outcome.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <algorithm>

namespace {

using List = EntityEditorController::List;
using Lookup = EntityEditorController::Lookup;
using Reread = WriteOutcomes::Reread;

// A new entity whose reply was lost: searched by the tax number typed, else
// by the name; exactly one match is the record created (`found`).
QCoro::Task<Reread> _rereadCreated(Lookup lookup, Row sent, std::shared_ptr<Row> found)
{
    const QString taxNumber = sent.value(u"Contribuinte").trimmed();
    const QString name = sent.value(u"Nome").trimmed();
    const QString search = taxNumber.isEmpty() ? name : taxNumber;
    // Too short a search is answered empty without asking the server.
    if (!hasMinimumEntitySearch(search))
        co_return Reread::unclear;
    const RowList rows = co_await lookup(QStringLiteral("Entity.Query"), search);
    RowList matches;
    for (const Row &row : rows) {
        const QString held = EntityEditorController::startValue(
                                 row, taxNumber.isEmpty() ? QStringLiteral("Nome") : QStringLiteral("Contribuinte"))
                                 .trimmed();
        const bool same = taxNumber.isEmpty() ? held.compare(name, Qt::CaseInsensitive) == 0 : held == taxNumber;
        if (same && !row.firstNonBlank({u"Codigo", u"Entidade"}).trimmed().isEmpty())
            matches.append(row);
    }
    // Two of the same name: which one is new cannot be told.
    if (matches.size() > 1)
        co_return Reread::unclear;
    if (matches.size() == 1)
        *found = matches.first();
    co_return WriteOutcomes::compare(WriteOutcomes::Change::added, {}, matches);
}

// An update whose reply was lost: the record read again holds the fields
// the user changed as they were sent.
QCoro::Task<Reread> _rereadUpdated(Lookup lookup, QString code, Row sent, Row initial)
{
    const RowList rows = co_await lookup(QStringLiteral("Entity.Read"), code);
    const auto record = std::find_if(rows.begin(), rows.end(), [&code](const Row &row) {
        return row.firstNonBlank({u"Codigo", u"Entidade"}).trimmed() == code;
    });
    if (record == rows.end())
        co_return Reread::unclear;
    Row before, after, wanted;
    for (const QString &key : EntityEditorController::recordKeys()) {
        const QString value = sent.value(key).trimmed();
        if (!sent.contains(key) || value == initial.value(key).trimmed())
            continue;
        const QString read = EntityEditorController::startValue(*record, key);
        if (read.isEmpty() && !record->contains(key))
            continue; // not among what the read gives
        before.insert(key, initial.value(key).trimmed());
        after.insert(key, read.trimmed());
        wanted.insert(key, value);
    }
    if (after.isEmpty())
        co_return Reread::unclear;
    if (after != wanted)
        co_return Reread::notShown;
    co_return WriteOutcomes::compare(WriteOutcomes::Change::changed, {before}, {after});
}

struct ListSource {
    List list;
    const char16_t *action;
    QStringList codeKeys;
    QStringList descriptionKeys;
};

// The seven lists read one after another when the editor opens.
const QList<ListSource> &_listSources()
{
    static const QList<ListSource> sources{
        {List::countries,
         u"Lookup.Country",
         {"Pais", "PAIS", "Country", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {List::activities,
         u"Lookup.Activity",
         {"Actividade", "Atividade", "Activity", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {List::entityTypes,
         u"Lookup.EntityType",
         {"Tipo_Entidade", "Tipo", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {List::priceTypes, u"Lookup.PriceType", {"Tipo_Preco", "Codigo", "Code"}, LookupValues::plainDescriptionKeys()},
        {List::paymentTerms,
         u"Lookup.PaymentTerm",
         {"Prazo_Pagamento", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {List::vatCodes,
         u"Lookup.Vat",
         {"Codigo_Iva_Empresa", "Codigo", "Code"},
         {"Descricao", "Descricao_IVA", "Description", "Iva", "Taxa", "Taxa_IVA"}},
        {List::zones, u"Lookup.EntityZone", {"Zona", "Codigo"}, {"Descricao", "Nome"}},
    };
    return sources;
}

// The field whose code a list keeps.
QString _currentKey(List list)
{
    switch (list) {
    case List::countries:
        return QStringLiteral("Pais");
    case List::activities:
        return QStringLiteral("Actividade");
    case List::states:
        return QStringLiteral("Estado");
    case List::cities:
        return QStringLiteral("Municipio");
    case List::entityTypes:
        return QString(); // the type, not a field
    case List::priceTypes:
        return QStringLiteral("Tipo_Preco");
    case List::paymentTerms:
        return QStringLiteral("Prazo_Pagamento");
    case List::vatCodes:
        return QStringLiteral("Codigo_Iva_Empresa");
    case List::zones:
        return QStringLiteral("Zona");
    }
    return QString();
}

} // namespace

EntityEditorController::EntityEditorController(Row record, bool isNew, Callbacks callbacks, QObject *parent)
    : QObject(parent), _record(std::move(record)), _isNew(isNew), _callbacks(std::move(callbacks)),
      _uploads(this, {.setBusy =
                          [this](bool busy) {
                              _uploading = busy;
                              if (busy)
                                  _setTabError(std::nullopt);
                              else
                                  Q_EMIT changed();
                          },
                      .failed =
                          [this](std::exception_ptr failure) {
                              _setTabError(BrevantErrorText::forDisplay(failure));
                          }})
{
    for (const QString &key : recordKeys())
        _fields.append(key, startValue(_record, key));
    _initialFields = _fields;
    const QString type = startValue(_record, QStringLiteral("Tipo_Entidade"));
    _type = type.isEmpty() ? QStringLiteral("C") : type;
    _active = flag(_record, QStringLiteral("Activo"), true);
    _private = flag(_record, QStringLiteral("Privado"));
    TaskStarter::start(this, loadLookups());
}

EntityEditorController::~EntityEditorController() = default;

const QStringList &EntityEditorController::recordKeys()
{
    return EntityRecordSchema::officeKeys();
}

const QStringList &EntityEditorController::requiredKeys()
{
    return EntityRecordSchema::requiredKeys();
}

QString EntityEditorController::startValue(const Row &record, const QString &key)
{
    return EntityRecordSchema::startValue(record, key);
}

bool EntityEditorController::flag(const Row &record, const QString &key, bool fallback)
{
    return EntityRecordSchema::flag(record, key, fallback);
}

void EntityEditorController::setField(const QString &key, const QString &text)
{
    if (!_fields.contains(key) || field(key) == text)
        return;
    _fields.insert(key, text);
    Q_EMIT changed();
}

void EntityEditorController::setType(const QString &code)
{
    if (_saving)
        return;
    _type = code.isEmpty() ? QStringLiteral("C") : code;
    Q_EMIT changed();
}

void EntityEditorController::setActive(bool active)
{
    if (_saving)
        return;
    _active = active;
    Q_EMIT changed();
}

void EntityEditorController::setPrivate(bool isPrivate)
{
    if (_saving)
        return;
    _private = isPrivate;
    Q_EMIT changed();
    if (isPrivate)
        Q_EMIT notice(FervText::tr(QStringLiteral("Permissões da entidade a implementar.")));
}

QString EntityEditorController::entityCode() const
{
    const QString typed = field(QStringLiteral("Entidade")).trimmed();
    if (!typed.isEmpty())
        return typed;
    if (_record.contains(u"Codigo"))
        return _record.value(u"Codigo").trimmed();
    return _record.value(u"Entidade", QString("")).trimmed();
}

bool EntityEditorController::showsStateRegistration() const
{
    return field(QStringLiteral("Pais")).trimmed().toUpper() == u"BR";
}

const QList<LookupEntry> &EntityEditorController::list(List which) const
{
    static const QList<LookupEntry> none;
    const auto found = _lists.constFind(which);
    return found == _lists.cend() ? none : *found;
}

QCoro::Task<> EntityEditorController::loadLookups()
{
    QPointer<EntityEditorController> self = this;
    const Lookup lookup = _callbacks.lookup;
    _lookupsLoading = true;
    Q_EMIT changed();
    QList<RowList> replies;
    for (const ListSource &source : _listSources()) {
        RowList rows;
        try {
            if (lookup)
                rows = co_await lookup(QString::fromUtf16(source.action), QString());
        } catch (...) {
            // A list that cannot be read stays empty; the editor still opens.
        }
        // A closed editor asks for no more lists.
        if (!self)
            co_return;
        replies.append(rows);
    }
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const ListSource &source = _listSources()[i];
        const QString current = source.list == List::entityTypes ? _type : field(_currentKey(source.list));
        _lists.insert(source.list,
                      LookupValues::withCurrent(
                          LookupValues::parse(replies[i], source.codeKeys, source.descriptionKeys), current));
    }
    const QList<LookupEntry> &types = list(List::entityTypes);
    if (_type.trimmed().isEmpty() && !types.isEmpty())
        _type = types.first().code;
    _lookupsLoading = false;
    Q_EMIT changed();
    co_await loadStates();
    if (!self)
        co_return;
    co_await loadCities();
    if (self)
        Q_EMIT lookupsLoaded();
}

QCoro::Task<> EntityEditorController::loadStates()
{
    const QString country = field(QStringLiteral("Pais")).trimmed();
    if (country.isEmpty())
        co_return;
    QPointer<EntityEditorController> self = this;
    const Lookup lookup = _callbacks.lookup;
    const LatestRequest::Ticket request = _statesRequest.next();
    RowList rows;
    try {
        if (lookup)
            rows = co_await lookup(QStringLiteral("Lookup.State"), country);
    } catch (...) {
        rows.clear();
    }
    // A reply for a country the user has left is ignored.
    if (!self || !_statesRequest.isCurrent(request) || field(QStringLiteral("Pais")).trimmed() != country)
        co_return;
    _lists.insert(List::states,
                  LookupValues::withCurrent(
                      LookupValues::parse(rows, LookupValues::stateCodeKeys(), LookupValues::stateDescriptionKeys()),
                      field(QStringLiteral("Estado"))));
    Q_EMIT changed();
}

QCoro::Task<> EntityEditorController::loadCities()
{
    const QString country = field(QStringLiteral("Pais")).trimmed();
    const QString state = field(QStringLiteral("Estado")).trimmed();
    if (country.isEmpty() || state.isEmpty())
        co_return;
    QPointer<EntityEditorController> self = this;
    const Lookup lookup = _callbacks.lookup;
    const LatestRequest::Ticket request = _citiesRequest.next();
    RowList rows;
    try {
        if (lookup)
            rows = co_await lookup(QStringLiteral("Lookup.City"), country + u'|' + state);
    } catch (...) {
        rows.clear();
    }
    if (!self || !_citiesRequest.isCurrent(request) || field(QStringLiteral("Pais")).trimmed() != country
        || field(QStringLiteral("Estado")).trimmed() != state)
        co_return;
    _lists.insert(List::cities,
                  LookupValues::withCurrent(
                      LookupValues::parse(rows, LookupValues::cityCodeKeys(), LookupValues::cityDescriptionKeys()),
                      field(QStringLiteral("Municipio"))));
    Q_EMIT changed();
}

void EntityEditorController::chooseLookup(const QString &key, const QString &code)
{
    if (_saving || !_fields.contains(key))
        return;
    _fields.insert(key, code);
    if (key == u"Pais") {
        // The old country's states and municipalities are no longer offered,
        // and replies still on their way for them are ignored.
        _fields.insert(QStringLiteral("Estado"), QString(""));
        _fields.insert(QStringLiteral("Municipio"), QString(""));
        _lists.remove(List::states);
        _lists.remove(List::cities);
        _statesRequest.invalidate();
        _citiesRequest.invalidate();
        TaskStarter::start(this, loadStates());
    } else if (key == u"Estado") {
        _fields.insert(QStringLiteral("Municipio"), QString(""));
        _lists.remove(List::cities);
        _citiesRequest.invalidate();
        TaskStarter::start(this, loadCities());
    }
    Q_EMIT changed();
}

Row EntityEditorController::values() const
{
    return EntityRecordSchema::savedValues(_fields, _type, _active, _private);
}

Row EntityEditorController::valuesToSend() const
{
    Row values = this->values();
    if (_isNew)
        return values;
    auto untouchedBlank = [this](const QString &source) {
        return field(source).trimmed().isEmpty() && _initialFields.value(source).trimmed().isEmpty();
    };
    for (const QString &key : recordKeys()) {
        if (key != u"Tipo_Entidade" && untouchedBlank(key))
            values.remove(key);
    }
    for (const auto &[twin, source] : EntityRecordSchema::twins()) {
        if (untouchedBlank(source))
            values.remove(twin);
    }
    return values;
}

QStringList EntityEditorController::blankRequiredFields() const
{
    QStringList blank;
    if (_tabIndex != EntitySubRecords::ficha)
        return blank;
    for (const QString &key : requiredKeys()) {
        if (field(key).trimmed().isEmpty())
            blank << key;
    }
    return blank;
}

QString EntityEditorController::_requiredLabel(const QString &key)
{
    // The labels the Ficha shows for the required fields.
    static const QHash<QString, QString> labels{{"Nome", "Nome"},
                                                {"Morada1", "Morada"},
                                                {"Localidade", "Localidade"},
                                                {"Codigo_Postal", "Código Postal"},
                                                {"Descricao_Postal", "Descrição postal"}};
    return FervText::tr(labels.value(key, key));
}

std::optional<QString> EntityEditorController::fieldError(const QString &key) const
{
    if (!_validationShown || !requiredKeys().contains(key) || !field(key).trimmed().isEmpty())
        return std::nullopt;
    return FervText::tr(QStringLiteral("Obrigatório"));
}

QCoro::Task<bool> EntityEditorController::save()
{
    if (_saving)
        co_return false;
    _validationShown = _tabIndex == EntitySubRecords::ficha;
    if (const QStringList blank = blankRequiredFields(); !blank.isEmpty()) {
        // The field's own mark may be out of sight: the reason goes on top
        // too, and the view moves to the first such field.
        _saveError = _requiredLabel(blank.first()) + QStringLiteral(": ") + FervText::tr(QStringLiteral("Obrigatório"));
        Q_EMIT changed();
        Q_EMIT showField(blank.first());
        co_return false;
    }
    _saveError.reset();
    QPointer<EntityEditorController> self = this;
    const Save save = _callbacks.save;
    const Row values = valuesToSend();
    const bool isNew = _isNew;
    _saving = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        if (save)
            co_await save(values, isNew);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    if (!failure) {
        _saving = false;
        _saveError.reset();
        Q_EMIT changed();
        co_return true;
    }
    // A reply lost after the request left: read the record again before the
    // user can send it twice.
    const Lookup lookup = _callbacks.lookup;
    const QString code = entityCode();
    const Row initial = _initialFields;
    auto found = std::make_shared<Row>();
    const auto readBack = [lookup, isNew, code, values, initial, found] {
        return isNew ? _rereadCreated(lookup, values, found) : _rereadUpdated(lookup, code, values, initial);
    };
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure),
                                                                             [this](const QString &text) {
                                                                                 _saveError = text;
                                                                                 Q_EMIT changed();
                                                                             },
                                                                             readBack);
    if (!self)
        co_return settled.done();
    // Found created: this editor is now that record's, so a repeat updates it.
    if (settled.done() && isNew && !found->isEmpty())
        _adopt(*found);
    _saving = false;
    _saveError = settled.text;
    Q_EMIT changed();
    Q_EMIT notice(settled.text);
    co_return settled.done();
}

void EntityEditorController::_adopt(const Row &found)
{
    const QString code = found.firstNonBlank({u"Codigo", u"Entidade"}).trimmed();
    _isNew = false;
    _record.insert(QStringLiteral("Codigo"), code);
    _record.insert(QStringLiteral("Entidade"), code);
    _fields.insert(QStringLiteral("Entidade"), code);
    // What was sent is what the server holds now.
    _initialFields = _fields;
}

void EntityEditorController::close()
{
    if (!_saving && _callbacks.close)
        _callbacks.close();
}

bool EntityEditorController::tabEnabled(int tab) const
{
    return tab == EntitySubRecords::ficha || (!_isNew && tab > 0 && tab < EntitySubRecords::tabCount);
}

void EntityEditorController::selectTab(int tab)
{
    if (!tabEnabled(tab))
        return;
    _tabIndex = tab;
    _tabError.reset();
    _tabLoading = false;
    Q_EMIT changed();
    if (EntitySubRecords::isSubRecordTab(tab))
        TaskStarter::start(this, loadTab(tab));
}

std::optional<RowList> EntityEditorController::tabRows(int tab) const
{
    const auto found = _tabRows.constFind(tab);
    if (found == _tabRows.cend())
        return std::nullopt;
    return *found;
}

void EntityEditorController::_setTabError(std::optional<QString> text)
{
    _tabError = std::move(text);
    Q_EMIT changed();
}

QCoro::Task<> EntityEditorController::loadTab(int tab)
{
    const QString code = entityCode();
    const QString action = EntitySubRecords::queryAction(tab);
    if (_isNew || code.isEmpty() || _tabRows.contains(tab) || action.isEmpty())
        co_return;
    QPointer<EntityEditorController> self = this;
    const Lookup lookup = _callbacks.lookup;
    _tabLoading = true;
    _tabError.reset();
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        const RowList rows = co_await lookup(action, code);
        if (self) {
            _tabRows.insert(tab, rows);
            Q_EMIT changed();
        }
    } catch (...) {
        failure = BrevantErrorText::forDisplay(std::current_exception());
    }
    if (!self || _tabIndex != tab)
        co_return;
    if (failure)
        _tabError = failure;
    _tabLoading = false;
    Q_EMIT changed();
}

QString EntityEditorController::mapAddress() const
{
    return buildEntityPostalMapAddress(
        field(QStringLiteral("Morada1")), field(QStringLiteral("Numero")), field(QStringLiteral("Morada2")),
        field(QStringLiteral("Localidade")), field(QStringLiteral("Codigo_Postal")),
        field(QStringLiteral("Descricao_Postal")),
        LookupValues::description(list(List::cities), field(QStringLiteral("Municipio"))),
        LookupValues::description(list(List::states), field(QStringLiteral("Estado"))),
        LookupValues::description(list(List::countries), field(QStringLiteral("Pais"))));
}
