/*
 * Keeps an entity being edited as text fields plus a type and two flags, fills the value lists
 * around them and sends the result through the entity service. Construction copies the record into
 * the fields, takes a snapshot of the values in _opened and starts loading the lists. The snapshot
 * later decides which blanks an update leaves out and whether a tax number is judged. Replies for
 * states and municipalities are stored only while the choice they were asked for still stands. A
 * save passes the local checks first, then settles as confirmed, found done by a re-read, or not
 * done.
 */
#include "screens/entities/entity_editor_controller.h"

#include "models/entity_map_address.h"
#include "models/entity_record_schema.h"
#include "screens/entities/entity_sub_records.h"
#include "services/client/brevant_error_text.h"
#include "services/client/write_outcome.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <algorithm>

namespace {

using List = EntityEditorController::List;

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
    // Serves only a value outside the enumeration, as each listed case returns by itself.
    return QString();
}

} // namespace

EntityEditorController::EntityEditorController(Row record, bool isNew, EntityService service, QObject *parent)
    : QObject(parent), _record(std::move(record)), _isNew(isNew), _service(std::move(service)),
      _uploads(this, {.setBusy =
                          [this](bool busy) {
                              // A new upload clears the last error, and _setTabError emits
                              // changed() itself. The end of an upload leaves the error alone, so
                              // a failure reported for it stays visible.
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
    // Only an empty type becomes "C" here; one made of spaces is kept until loadLookups() replaces
    // it.
    const QString type = startValue(_record, QStringLiteral("Tipo_Entidade"));
    _type = type.isEmpty() ? QStringLiteral("C") : type;
    _active = flag(_record, QStringLiteral("Activo"), true);
    _private = flag(_record, QStringLiteral("Privado"));
    // Taken once fields, type and flags are all set, since values() reads them; an earlier
    // snapshot would make untouched data look changed.
    _opened = values();
    // The coroutine runs up to its first wait inside this call, so everything it reads must be set
    // by now.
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
    // Unknown keys are dropped, and an equal text emits nothing, so a view that writes back what
    // it was just given starts no new round of changed().
    if (!_fields.contains(key) || field(key) == text)
        return;
    _fields.insert(key, text);
    // A number being typed is judged again when the field is left.
    if (key == u"Contribuinte")
        _taxIdShown = false;
    Q_EMIT changed();
}

void EntityEditorController::setType(const QString &code)
{
    // Refused while a save runs, because _adopt() takes the current type and flags for the ones
    // that were sent.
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
    // Presence decides here, not content: a record with a blank "Codigo" gives an empty code even
    // if its "Entidade" is filled.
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
    // Gives callers a valid reference for a list that has not been loaded yet.
    static const QList<LookupEntry> none;
    const auto found = _lists.constFind(which);
    return found == _lists.cend() ? none : *found;
}

QCoro::Task<> EntityEditorController::loadLookups()
{
    QPointer<EntityEditorController> self = this;
    // A copy held by the coroutine, so the service outlasts an editor closed during a request.
    const EntityService service = _service;
    _lookupsLoading = true;
    Q_EMIT changed();
    // Replies are gathered first and stored together, so the lists appear with one changed() and
    // are matched with the fields as they stand after the last wait, including a choice made
    // meanwhile.
    QList<QList<LookupEntry>> replies;
    for (const List which : EntityService::openingLists()) {
        QList<LookupEntry> values;
        try {
            values = co_await service.list(which);
        } catch (...) {
            // A list that cannot be read stays empty; the editor still opens.
        }
        // A closed editor asks for no more lists.
        if (!self)
            co_return;
        // A failed list adds an empty reply too; without it the index below would pair later
        // replies with the wrong list.
        replies.append(values);
    }
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const List which = EntityService::openingLists()[i];
        // The entity type is kept in _type, so _currentKey() has no field to name for it.
        const QString current = which == List::entityTypes ? _type : field(_currentKey(which));
        _lists.insert(which, LookupValues::withCurrent(replies[i], current));
    }
    const QList<LookupEntry> &types = list(List::entityTypes);
    // An empty type has already become "C", so this takes effect only for a type made of spaces.
    if (_type.trimmed().isEmpty() && !types.isEmpty())
        _type = types.first().code;
    _lookupsLoading = false;
    Q_EMIT changed();
    // States come before municipalities, and lookupsLoaded() waits until both have finished or had
    // nothing to ask for.
    co_await whileAlive(this, loadStates());
    co_await whileAlive(this, loadCities());
    Q_EMIT lookupsLoaded();
}

QCoro::Task<> EntityEditorController::loadStates()
{
    const QString country = field(QStringLiteral("Pais")).trimmed();
    if (country.isEmpty())
        co_return;
    QPointer<EntityEditorController> self = this;
    const EntityService service = _service;
    // The ticket and the country are both compared after the wait. Going from PT to ES and back to
    // PT makes the country match again, but the first PT request is out of date by its ticket; a
    // country changed through setField() takes no ticket and is caught by the comparison.
    const LatestRequest::Ticket request = _statesRequest.next();
    QList<LookupEntry> states;
    try {
        states = co_await service.states(country);
    } catch (...) {
        states.clear();
    }
    // A reply for a country the user has left is ignored.
    if (!self || !_statesRequest.isCurrent(request) || field(QStringLiteral("Pais")).trimmed() != country)
        co_return;
    // Stored after a failure as well, so the states of the previous country do not stay on offer.
    _lists.insert(List::states, LookupValues::withCurrent(states, field(QStringLiteral("Estado"))));
    Q_EMIT changed();
}

QCoro::Task<> EntityEditorController::loadCities()
{
    const QString country = field(QStringLiteral("Pais")).trimmed();
    const QString state = field(QStringLiteral("Estado")).trimmed();
    // Without a country and a state nothing is asked, and the list stays as it was.
    if (country.isEmpty() || state.isEmpty())
        co_return;
    QPointer<EntityEditorController> self = this;
    const EntityService service = _service;
    const LatestRequest::Ticket request = _citiesRequest.next();
    QList<LookupEntry> cities;
    try {
        cities = co_await service.cities(country, state);
    } catch (...) {
        cities.clear();
    }
    // Both codes were part of the question, so a change of either makes the reply useless.
    if (!self || !_citiesRequest.isCurrent(request) || field(QStringLiteral("Pais")).trimmed() != country
        || field(QStringLiteral("Estado")).trimmed() != state)
        co_return;
    _lists.insert(List::cities, LookupValues::withCurrent(cities, field(QStringLiteral("Municipio"))));
    Q_EMIT changed();
}

void EntityEditorController::chooseLookup(const QString &key, const QString &code)
{
    // Refused during a save for the same reason as the type, and for keys the record does not
    // have.
    if (_saving || !_fields.contains(key))
        return;
    _fields.insert(key, code);
    // The lists stay as they are until the new country's states, or the new
    // state's municipalities, arrive; replies still on their way for the old
    // choice are ignored.
    if (key == u"Pais") {
        // The old state and municipality belong to the old country; cleared before the load, they
        // cannot be carried into the new list as its current code.
        _fields.insert(QStringLiteral("Estado"), QString(""));
        _fields.insert(QStringLiteral("Municipio"), QString(""));
        // Needed besides the new ticket: with a blank country loadStates() returns before taking
        // one, and no municipality request follows a change of country at all.
        _statesRequest.invalidate();
        _citiesRequest.invalidate();
        TaskStarter::start(this, loadStates());
    } else if (key == u"Estado") {
        _fields.insert(QStringLiteral("Municipio"), QString(""));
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
    // A new record has nothing stored to compare with, so its blanks are sent too.
    if (_isNew)
        return values;
    // Blank both then and now. A Morada2 that was "" and still is "" is left out; one that was
    // "Rua A" and is now "" is sent, which empties it on the server.
    auto untouchedBlank = [this](const QString &source) {
        return field(source).trimmed().isEmpty() && _opened.value(source).trimmed().isEmpty();
    };
    for (const QString &key : recordKeys()) {
        // The type is held in _type and its entry in _fields is not kept up to date, so a blank
        // there says nothing about the type to send.
        if (key != u"Tipo_Entidade" && untouchedBlank(key))
            values.remove(key);
    }
    // The twin follows its source field, so the two are sent or left out together.
    for (const auto &[twin, source] : EntityRecordSchema::twins()) {
        if (untouchedBlank(source))
            values.remove(twin);
    }
    return values;
}

QStringList EntityEditorController::blankRequiredFields() const
{
    QStringList blank;
    // On another tab the list is empty, so blank Ficha fields do not stop a save made from there.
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
    // A required key without an entry here is shown under its own name.
    return FervText::tr(labels.value(key, key));
}

bool EntityEditorController::taxIdRefused() const
{
    const QString number = field(QStringLiteral("Contribuinte"));
    // A blank number is never refused; the tax number is optional as far as this check goes.
    if (number.trimmed().isEmpty())
        return false;
    const QString country = field(QStringLiteral("Pais"));
    // A number stored before is not judged: the record stays editable.
    if (!_isNew
        && EntityTaxIdService::normalize(country, number)
            == EntityTaxIdService::normalize(country, _opened.value(u"Contribuinte")))
        return false;
    return EntityTaxIdService::locallyValid(country, number) == false;
}

void EntityEditorController::taxIdLeft()
{
    // Nothing more to do until setField() changes the number and lowers the flag again.
    if (_taxIdShown)
        return;
    _taxIdShown = true;
    // A number that passes alters nothing on screen, so no redraw is asked for.
    if (taxIdRefused())
        Q_EMIT changed();
}

std::optional<QString> EntityEditorController::fieldError(const QString &key) const
{
    if (key == u"Contribuinte")
        return _taxIdShown && taxIdRefused() ? std::optional(FervText::tr(QStringLiteral("NIF/DNI/VAT inválido.")))
                                             : std::nullopt;
    // Worked out from the text as it is now, so the mark goes as soon as something is typed,
    // without any state to reset.
    if (!_validationShown || !requiredKeys().contains(key) || !field(key).trimmed().isEmpty())
        return std::nullopt;
    return FervText::tr(QStringLiteral("Obrigatório"));
}

// Puts the message together at each call from the current fields, so a reason disappears once its
// field is put right. Only when no such reason is left does the stored text of the last save show.
std::optional<QString> EntityEditorController::saveError() const
{
    QStringList reasons;
    if (_validationShown) {
        QStringList blank;
        for (const QString &key : requiredKeys()) {
            if (field(key).trimmed().isEmpty())
                blank << _requiredLabel(key);
        }
        if (!blank.isEmpty())
            reasons << FervText::format(QStringLiteral("Campos obrigatórios por preencher: {p0}."),
                                        {blank.join(QStringLiteral(", "))});
    }
    if (const std::optional<QString> taxId = fieldError(QStringLiteral("Contribuinte")))
        reasons << *taxId;
    if (!reasons.isEmpty())
        return reasons.join(u' ');
    return _saveError;
}

QCoro::Task<bool> EntityEditorController::save()
{
    if (_saving)
        co_return false;
    // A save from another tab switches the blank-field marks off, in step with
    // blankRequiredFields(), which reports nothing there.
    _validationShown = _tabIndex == EntitySubRecords::ficha;
    _taxIdShown = true;
    QStringList stops = blankRequiredFields();
    // Only the first stop is shown below. With Nome blank the number goes in at index 1 and the
    // first blank field is shown; otherwise it goes in at index 0 and is shown itself.
    if (taxIdRefused()) {
        // Checked from every tab: the Ficha comes back to show the number.
        stops.insert(stops.contains(u"Nome") ? 1 : 0, QStringLiteral("Contribuinte"));
        if (_tabIndex != EntitySubRecords::ficha)
            selectTab(EntitySubRecords::ficha);
    }
    if (!stops.isEmpty()) {
        // The fields' own marks may be out of sight: the reasons go on top
        // too, every one of them, and the view moves to the first field.
        _saveError.reset();
        Q_EMIT changed();
        Q_EMIT showField(stops.first());
        co_return false;
    }
    _saveError.reset();
    QPointer<EntityEditorController> self = this;
    const EntityService service = _service;
    // Kept as locals, so the steps after the wait work with what was sent and not with what the
    // fields hold by then.
    const Row values = valuesToSend();
    const bool isNew = _isNew;
    // Set before the wait, so a second save returns false and the type, flags and lookup choices
    // stay fixed meanwhile.
    _saving = true;
    Q_EMIT changed();
    // A reply lost after the request left: the data is read again before
    // the user can send it twice, and the editor says so meanwhile.
    const auto announce = [self](const QString &text) {
        if (!self)
            return;
        self->_saveError = text;
        Q_EMIT self->changed();
    };
    const WriteOutcomes::CreateSettlement settled =
        co_await whileAlive(this, service.save(values, isNew, _opened, announce));
    if (settled.outcome == WriteOutcome::confirmed) {
        // The workspace closes the editor and reloads its list.
        Q_EMIT saved(isNew);
        // A slot of saved() may delete this editor, so no member is touched before this check; the
        // save counts as done either way.
        if (!self)
            co_return true;
        _saving = false;
        _saveError.reset();
        Q_EMIT changed();
        co_return true;
    }
    // Found created: this editor is now that record's, so a repeat updates
    // it; found updated, what was sent is what the record holds. Anything
    // else keeps what was typed, for the user to judge.
    if (settled.done() && isNew)
        _adopt(settled.created);
    else if (settled.done())
        _opened = values;
    _saving = false;
    // saved() is not emitted on this path, so the editor stays open; the text remains above the
    // fields and also goes out as a notice.
    _saveError = settled.text;
    Q_EMIT changed();
    Q_EMIT notice(settled.text);
    // True also when the re-read found the write done, although its reply was lost.
    co_return settled.done();
}

void EntityEditorController::_adopt(const Row &found)
{
    const QString code = found.firstNonBlank({u"Codigo", u"Entidade"}).trimmed();
    // From here the next save is an update and the sub-record tabs can be opened.
    _isNew = false;
    _record.insert(QStringLiteral("Codigo"), code);
    // Record and field get the same code, so entityCode() finds it even if the field is emptied
    // later. The snapshot below comes last in order to include it.
    _record.insert(QStringLiteral("Entidade"), code);
    _fields.insert(QStringLiteral("Entidade"), code);
    // What was sent is what the server holds now.
    _opened = values();
}

void EntityEditorController::close()
{
    // A running save still has its outcome to report here, so the request to close is ignored.
    if (!_saving)
        Q_EMIT closeRequested();
}

bool EntityEditorController::tabEnabled(int tab) const
{
    // For a stored record, an index below 0 or from tabCount upwards is refused, so selectTab()
    // never leaves the known tabs.
    return tab == EntitySubRecords::ficha || (!_isNew && tab > 0 && tab < EntitySubRecords::tabCount);
}

void EntityEditorController::selectTab(int tab)
{
    if (!tabEnabled(tab))
        return;
    _tabIndex = tab;
    _tabError.reset();
    // A load for the tab just left no longer touches this flag, as loadTab() stops once the tab
    // differs, so it is lowered here.
    _tabLoading = false;
    Q_EMIT changed();
    // Returns at once when the rows are held already. A failed read stored none, so choosing the
    // tab again tries it again.
    if (EntitySubRecords::isSubRecordTab(tab))
        TaskStarter::start(this, loadTab(tab));
}

std::optional<RowList> EntityEditorController::tabRows(int tab) const
{
    const auto found = _tabRows.constFind(tab);
    // None means not read; an empty list means read and without rows.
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
    // Sub-records hang on the entity's code, so a new or codeless record has none to ask for.
    if (_isNew || code.isEmpty() || _tabRows.contains(tab) || !EntitySubRecords::isSubRecordTab(tab))
        co_return;
    QPointer<EntityEditorController> self = this;
    const EntityService service = _service;
    _tabLoading = true;
    _tabError.reset();
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        const RowList rows = co_await service.subRecords(EntitySubRecords::subRecord(tab), code);
        if (self) {
            // Stored even if the user has moved to another tab, so coming back needs no second
            // request.
            _tabRows.insert(tab, rows);
            Q_EMIT changed();
        }
    } catch (...) {
        failure = BrevantErrorText::forDisplay(std::current_exception());
    }
    // The error and the loading flag describe the tab on screen; a late reply for another tab must
    // not change them.
    if (!self || _tabIndex != tab)
        co_return;
    if (failure)
        _tabError = failure;
    _tabLoading = false;
    Q_EMIT changed();
}

// Municipality, state and country are held as codes, so their descriptions come from the loaded
// lists, and the address can change when those lists arrive. The other parts are used as typed.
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
