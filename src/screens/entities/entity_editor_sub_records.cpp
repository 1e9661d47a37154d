// The editor's sub-record tabs: their dialogs and writes, the entity's files
// and the contact methods of a contact.
#include "screens/entities/entity_editor_controller.h"

#include "platform/file_chooser.h"
#include "screens/entities/entity_sub_records.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/print/document_print.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

namespace {

using namespace EntitySubRecords;
using Lookup = EntityEditorController::Lookup;
using Execute = EntityEditorController::Execute;
using Lookups = QHash<QString, QList<LookupEntry>>;

const QStringList _defaultCodes{"Codigo", "Code"};
const QStringList _sellerCodes{"Utilizador", "User", "Codigo", "Code"};
const QStringList _brandCodes{"Marca", "Codigo", "Code"};
const QStringList _brandDescriptions{"Descricao", "Marca", "Nome"};
const QStringList _modelCodes{"Codigo_MM", "Codigo", "Code"};
const QStringList _modelDescriptions{"Modelo", "Descricao", "Description"};
const QStringList _variableCodes{"Variavel", "Variável", "Codigo", "Code"};

bool _confirmed(const RowList &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) { return row.value(u"Confirmado") == u"1"; });
}

QCoro::Task<QList<LookupEntry>> _listOf(Lookup lookup, QString action, QString query, QStringList codeKeys,
                                        QStringList descriptionKeys)
{
    const RowList rows = co_await lookup(action, query);
    co_return LookupValues::parse(rows, codeKeys, descriptionKeys);
}

// The states of a country; empty on any failure.
QCoro::Task<QList<LookupEntry>> _addressStates(Lookup lookup, QString country)
{
    QList<LookupEntry> states;
    try {
        states = co_await _listOf(lookup, QStringLiteral("Lookup.State"), country, LookupValues::stateCodeKeys(),
                                  LookupValues::stateDescriptionKeys());
    } catch (...) {
        states.clear();
    }
    co_return states;
}

// The municipalities of a state; empty on any failure.
QCoro::Task<QList<LookupEntry>> _addressCities(Lookup lookup, QString country, QString state)
{
    QList<LookupEntry> cities;
    try {
        cities = co_await _listOf(lookup, QStringLiteral("Lookup.City"), country + u'|' + state,
                                  LookupValues::cityCodeKeys(), LookupValues::cityDescriptionKeys());
    } catch (...) {
        cities.clear();
    }
    co_return cities;
}

// The models of a brand; a failure reaches the caller.
QCoro::Task<QList<LookupEntry>> _brandModels(Lookup lookup, QString brand)
{
    return _listOf(std::move(lookup), QStringLiteral("Lookup.Model"), std::move(brand), _modelCodes,
                   _modelDescriptions);
}

// The values a variable is known to take.
QCoro::Task<QStringList> _variableValues(Lookup lookup, QString variable)
{
    const RowList rows = co_await lookup(QStringLiteral("Lookup.EntityVariableValue"), variable);
    QStringList texts;
    for (const Row &row : rows) {
        const QString text = row.value(u"Descricao");
        if (!text.trimmed().isEmpty())
            texts << text;
    }
    co_return texts;
}

// The pick lists of a sub-record dialog; any failure reaches the caller.
QCoro::Task<Lookups> _tabDialogLookups(Lookup lookup, int tab, Row initial, Row row, QList<LookupEntry> countries,
                                       QString entityCode)
{
    Lookups lookups;
    const QString country = initial.value(u"Pais").trimmed();
    const QString state = initial.value(u"Estado").trimmed();
    switch (tab) {
    case addresses: {
        lookups.insert(QStringLiteral("Pais"), LookupValues::withCurrent(countries, initial.value(u"Pais")));
        QList<LookupEntry> states;
        if (!country.isEmpty())
            states = co_await _listOf(lookup, QStringLiteral("Lookup.State"), country, LookupValues::stateCodeKeys(),
                                      LookupValues::stateDescriptionKeys());
        lookups.insert(QStringLiteral("Estado"),
                       LookupValues::withCurrent(states, initial.value(u"Estado"),
                                                 firstGiven(row, LookupValues::stateDescriptionKeys())));
        QList<LookupEntry> cities;
        if (!country.isEmpty() && !state.isEmpty())
            cities = co_await _listOf(lookup, QStringLiteral("Lookup.City"), country + u'|' + state,
                                      LookupValues::cityCodeKeys(), LookupValues::cityDescriptionKeys());
        lookups.insert(QStringLiteral("Municipio"),
                       LookupValues::withCurrent(cities, initial.value(u"Municipio"),
                                                 firstGiven(row, LookupValues::cityDescriptionKeys())));
        const QList<LookupEntry> sellers = co_await _listOf(lookup, QStringLiteral("Lookup.Seller"), QString(),
                                                            _sellerCodes, LookupValues::plainDescriptionKeys());
        lookups.insert(QStringLiteral("Vendedor"), LookupValues::withCurrent(sellers, initial.value(u"Vendedor")));
        break;
    }
    case brandModels: {
        const QList<LookupEntry> brands = co_await _listOf(lookup, QStringLiteral("Lookup.Brand"), QString(),
                                                           _brandCodes, _brandDescriptions);
        lookups.insert(QStringLiteral("Marca"), LookupValues::withCurrent(brands, initial.value(u"Marca")));
        QList<LookupEntry> models;
        const QString brand = initial.value(u"Marca").trimmed();
        if (!brand.isEmpty())
            models = co_await _brandModels(lookup, brand);
        lookups.insert(QStringLiteral("Codigo_MM"),
                       LookupValues::withCurrent(models, initial.value(u"Codigo_MM"),
                                                 modelDescriptionOf(row.value(u"Marca", QString("")))));
        break;
    }
    case variables: {
        const QList<LookupEntry> variables = co_await _listOf(lookup, QStringLiteral("Lookup.Variable"), entityCode,
                                                              _variableCodes, LookupValues::plainDescriptionKeys());
        lookups.insert(
            QStringLiteral("Variavel"),
            LookupValues::withCurrent(variables, initial.value(u"Variavel"), row.value(u"Descricao", QString(""))));
        break;
    }
    case accesses: {
        const QList<LookupEntry> levels{{"8", "8"}, {"7", "7"}};
        lookups.insert(QStringLiteral("Nivel"), levels);
        break;
    }
    default:
        break;
    }
    co_return lookups;
}

// One sub-record write; kinds other than contacts and addresses must be
// confirmed by the reply.
QCoro::Task<> _executeTab(Execute execute, int tab, QString entityCode, QString operation, Row values)
{
    const RowList rows = co_await execute(writeAction(tab, operation), entityCode, values);
    if (writeNeedsConfirmation(tab) && !_confirmed(rows))
        throw BrevantException(
            QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."),
            BrevantException::unconfirmed);
}

WriteOutcomes::Change _changeOf(const QString &operation)
{
    using Change = WriteOutcomes::Change;
    if (operation == u"Criar" || operation == u"Create")
        return Change::added;
    if (operation == u"Eliminar" || operation == u"Delete")
        return Change::removed;
    return Change::changed;
}

QCoro::Task<WriteOutcomes::Reread> _rereadRows(std::function<QCoro::Task<RowList>()> reread, RowList before,
                                               WriteOutcomes::Change change)
{
    const RowList after = co_await reread();
    co_return WriteOutcomes::compare(change, before, after);
}

// A write from a sub-record dialog. One whose outcome is unknown reads its
// list again while the dialog waits: shown there, it counts as done (the
// dialog closes, `settled` says so); else the dialog keeps the re-read's words.
QCoro::Task<> _settledWrite(std::function<QCoro::Task<>()> write, std::function<QCoro::Task<RowList>()> reread,
                            RowList before, WriteOutcomes::Change change, std::shared_ptr<QString> settled)
{
    std::exception_ptr failure;
    try {
        co_await write();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const auto readBack = [reread, before, change] { return _rereadRows(reread, before, change); };
    const WriteOutcomes::Settlement settlement =
        co_await WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure), {}, readBack);
    if (settlement.done()) {
        *settled = settlement.text;
        co_return;
    }
    if (settlement.outcome != WriteOutcome::unknown)
        std::rethrow_exception(failure);
    // Already in the interface language: shown as it is.
    throw BrevantException(settlement.text, BrevantException::serviceError, true);
}

QCoro::Task<> _writeTab(Execute execute, Lookup lookup, int tab, QString entityCode, QString operation, Row values,
                        RowList before, std::shared_ptr<QString> settled)
{
    const QString query = queryAction(tab);
    const auto write = [execute, tab, entityCode, operation, values] {
        return _executeTab(execute, tab, entityCode, operation, values);
    };
    const auto readBack = [lookup, query, entityCode] { return lookup(query, entityCode); };
    co_await _settledWrite(write, readBack, std::move(before), _changeOf(operation), std::move(settled));
}

QCoro::Task<> _writeContactMethod(Execute execute, QString operation, QString entityCode, Row values)
{
    const RowList rows = co_await execute(QStringLiteral("Entity.ContactMethod.") + operation, entityCode, values);
    if (!_confirmed(rows))
        throw BrevantException(QStringLiteral("O servidor não confirmou a forma de contacto."),
                               BrevantException::unconfirmed);
}

QCoro::Task<> _writeContactMethodSettled(Execute execute, Lookup lookup, QString operation, QString entityCode,
                                         QString contact, Row values, RowList before, std::shared_ptr<QString> settled)
{
    const QString query = entityCode + u'|' + contact;
    const auto write = [execute, operation, entityCode, values] {
        return _writeContactMethod(execute, operation, entityCode, values);
    };
    const auto readBack = [lookup, query] { return lookup(QStringLiteral("Entity.ContactMethod.Query"), query); };
    co_await _settledWrite(write, readBack, std::move(before), _changeOf(operation), std::move(settled));
}

} // namespace

QCoro::Task<bool> EntityEditorController::_present(EntityTabDialogSetup setup)
{
    const DialogPresenter presenter = _presenter;
    if (!presenter)
        co_return false;
    const bool done = co_await presenter(std::move(setup));
    co_return done;
}

QCoro::Task<> EntityEditorController::openTabDialog(int tab, Row row)
{
    if (!isSubRecordTab(tab) || tab == files || _isNew)
        co_return;
    QPointer<EntityEditorController> self = this;
    const Lookup lookup = _callbacks.lookup;
    const Execute execute = _callbacks.execute;
    const QString code = entityCode();
    const Row initial = dialogFields(tab, row, code);

    Lookups lookups;
    try {
        lookups = co_await _tabDialogLookups(lookup, tab, initial, row, list(List::countries), code);
    } catch (...) {
        if (self)
            _setTabError(
                FervText::tr(QStringLiteral("Não foi possível carregar as listas de valores. Tente novamente.")));
        co_return;
    }
    if (!self)
        co_return;
    _setTabError(std::nullopt);

    EntityTabDialogSetup setup;
    setup.title = dialogTitle(tab);
    setup.initialValues = initial;
    setup.lookups = lookups;
    setup.hiddenKeys = hiddenKeys(tab);
    if (tab == addresses) {
        setup.statesLoader = [lookup](QString country) { return _addressStates(lookup, std::move(country)); };
        setup.citiesLoader = [lookup](QString country, QString state) {
            return _addressCities(lookup, std::move(country), std::move(state));
        };
    }
    if (tab == brandModels)
        setup.modelsLoader = [lookup](QString brand) { return _brandModels(lookup, std::move(brand)); };
    if (tab == variables)
        setup.variableValuesLoader = [lookup](QString variable) {
            return _variableValues(lookup, std::move(variable));
        };
    if (tab == related)
        setup.relatedSearch = [lookup](QString text) {
            return lookup(QStringLiteral("Entity.Query"), std::move(text));
        };
    if (tab == prices)
        setup.referenceSearch = [lookup](QString text) {
            return lookup(QStringLiteral("Catalog.Query"), std::move(text));
        };
    setup.canDelete = canDelete(row);
    setup.viewOnly = tab == accesses && !row.isEmpty();
    const QString operation = row.isEmpty() ? QStringLiteral("Criar") : QStringLiteral("Alterar");
    const RowList before = _tabRows.value(tab);
    const auto settled = std::make_shared<QString>();
    setup.onSave = [execute, lookup, tab, code, operation, before, settled](Row values) {
        return _writeTab(execute, lookup, tab, code, operation, std::move(values), before, settled);
    };
    setup.onDelete = [execute, lookup, tab, code, initial, before, settled]() {
        return _writeTab(execute, lookup, tab, code, QStringLiteral("Eliminar"), initial, before, settled);
    };

    const bool done = co_await _present(std::move(setup));
    if (!self || !done)
        co_return;
    _tabRows.remove(tab);
    Q_EMIT changed();
    if (!settled->isEmpty())
        Q_EMIT notice(*settled);
    co_await loadTab(tab);
    if (!self || tab != contacts)
        co_return;
    _selectedContact.reset();
    _contactSelection.invalidate();
    _contactMethods.clear();
    _contactMethodsLoading = false;
    Q_EMIT changed();
}

void EntityEditorController::setFileDescription(const QString &text)
{
    if (_uploading || _fileDescription == text)
        return;
    _fileDescription = text;
    Q_EMIT changed();
}

QCoro::Task<> EntityEditorController::chooseFile()
{
    if (_uploading)
        co_return;
    QPointer<EntityEditorController> self = this;
    const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
    try {
        const std::optional<QString> path = co_await chooser->openFile(QStringList());
        if (!self || !path)
            co_return;
        // The size is checked before the file is read.
        _chosenFile = EntityFiles::read(*path);
        _setTabError(std::nullopt);
    } catch (...) {
        if (self)
            _setTabError(BrevantErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> EntityEditorController::uploadFile()
{
    if (!_chosenFile || _uploading)
        co_return;
    const QString code = entityCode();
    const Row fields = EntityFiles::uploadFields(code, *_chosenFile, _fileDescription);
    const auto upload = [this, code, fields] { return _upload(code, fields); };
    co_await _uploads.run(upload);
}

QCoro::Task<> EntityEditorController::_upload(QString code, Row fields)
{
    const Execute execute = _callbacks.execute;
    std::exception_ptr failure;
    try {
        const RowList rows = co_await whileAlive(this, execute(QStringLiteral("Entity.File.Upload"), code, fields));
        if (!_confirmed(rows))
            throw BrevantException(QStringLiteral("O servidor não confirmou o ficheiro. Atualize antes de repetir."),
                                   BrevantException::unconfirmed);
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<QString> said;
    if (failure) {
        if (isOwnerGone(failure))
            std::rethrow_exception(failure);
        const Lookup lookup = _callbacks.lookup;
        const RowList before = _tabRows.value(files);
        const auto readBack = [lookup, code, before] {
            return _rereadRows([lookup, code] { return lookup(queryAction(files), code); }, before,
                               WriteOutcomes::Change::added);
        };
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure),
                                        [this](const QString &text) { _setTabError(text); }, readBack));
        said = settled.text;
        if (!settled.done()) {
            _setTabError(said);
            co_return;
        }
    }
    _chosenFile.reset();
    _fileDescription.clear();
    _tabRows.remove(files);
    Q_EMIT changed();
    co_await whileAlive(this, loadTab(files));
    if (said)
        _tabError = said;
}

void EntityEditorController::openFile(const Row &row)
{
    const std::optional<QUrl> url = EntityFiles::link(row);
    if (!url) {
        _setTabError(FervText::tr(QStringLiteral("O servidor não devolveu uma ligação HTTPS válida para o ficheiro.")));
        return;
    }
    // One rule for every address handed to the browser.
    try {
        openPrintUri(*url);
    } catch (const std::exception &error) {
        _setTabError(BrevantErrorText::forDisplay(error));
    }
}

QCoro::Task<> EntityEditorController::deleteFile(Row row)
{
    if (row.value(u"Sistema") == u"1")
        co_return;
    QPointer<EntityEditorController> self = this;
    const Execute execute = _callbacks.execute;
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool confirmed = co_await dialogs->confirm(_dialogParent, FervText::tr(QStringLiteral("Eliminar ficheiro")),
                                                     FervText::tr(QStringLiteral("Eliminar registo?")),
                                                     FervText::tr(QStringLiteral("Eliminar")),
                                                     FervText::tr(QStringLiteral("Cancelar")));
    if (!self || !confirmed)
        co_return;
    const QString code = entityCode();
    const auto settled = std::make_shared<QString>();
    try {
        co_await _writeTab(execute, _callbacks.lookup, files, code, QStringLiteral("Eliminar"),
                           dialogFields(files, row, code), _tabRows.value(files), settled);
        if (!self)
            co_return;
        if (!settled->isEmpty())
            Q_EMIT notice(*settled);
        _tabRows.remove(files);
        Q_EMIT changed();
        co_await loadTab(files);
    } catch (...) {
        if (self)
            Q_EMIT notice(BrevantErrorText::forDisplay(std::current_exception()));
    }
}

QString EntityEditorController::contactMethodsHeading() const
{
    if (!_selectedContact)
        return FervText::tr(QStringLiteral("Formas de contacto — selecione um contacto"));
    const QString name = _selectedContact->contains(u"Nome") ? _selectedContact->value(u"Nome")
                                                             : _selectedContact->value(u"Nome_Contacto", QString(""));
    return FervText::format(QStringLiteral("Formas de contacto — {p0}"), {name});
}

QCoro::Task<> EntityEditorController::selectContact(Row contact)
{
    QPointer<EntityEditorController> self = this;
    const Lookup lookup = _callbacks.lookup;
    const LatestRequest::Ticket selection = _contactSelection.next();
    _selectedContact = contact;
    _contactMethods.clear();
    _contactMethodsLoading = true;
    Q_EMIT changed();
    const QString query = entityCode() + u'|' + contactCode(contact);
    try {
        const RowList rows = co_await lookup(QStringLiteral("Entity.ContactMethod.Query"), query);
        // The methods of a contact that is no longer selected are dropped.
        if (self && _contactSelection.isCurrent(selection))
            _contactMethods = rows;
    } catch (...) {
        if (self)
            _tabError = BrevantErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    if (_contactSelection.isCurrent(selection))
        _contactMethodsLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> EntityEditorController::openContactMethod(Row row)
{
    if (!_selectedContact || _isNew)
        co_return;
    QPointer<EntityEditorController> self = this;
    const Lookup lookup = _callbacks.lookup;
    const Execute execute = _callbacks.execute;
    const Row contact = *_selectedContact;
    const QString code = entityCode();
    try {
        const RowList rows = co_await lookup(QStringLiteral("Lookup.EntityContactType"), QString());
        if (!self)
            co_return;
        QList<LookupEntry> types = LookupValues::parse(rows, {"Tipo_Contacto"}, {"Descricao"});
        types = LookupValues::withCurrent(types, row.value(u"Tipo_Contacto", QString("")),
                                          row.value(u"Descricao", QString("")));
        const Row initial = contactMethodFields(code, contact, row);
        EntityTabDialogSetup setup;
        setup.title = QStringLiteral("Forma de contacto");
        setup.initialValues = initial;
        setup.lookups.insert(QStringLiteral("Tipo_Contacto"), types);
        setup.hiddenKeys = {"Entidade", "Contacto", "Data"};
        setup.canDelete = canDelete(row);
        const QString operation = row.isEmpty() ? QStringLiteral("Create") : QStringLiteral("Update");
        const QString contactKey = contactCode(contact);
        const RowList before = _contactMethods;
        const auto settled = std::make_shared<QString>();
        setup.onSave = [execute, lookup, operation, code, contactKey, before, settled](Row values) {
            return _writeContactMethodSettled(execute, lookup, operation, code, contactKey, std::move(values), before,
                                              settled);
        };
        setup.onDelete = [execute, lookup, code, contactKey, initial, before, settled]() {
            return _writeContactMethodSettled(execute, lookup, QStringLiteral("Delete"), code, contactKey, initial,
                                              before, settled);
        };
        const bool done = co_await _present(std::move(setup));
        if (!self || !done)
            co_return;
        if (!settled->isEmpty())
            Q_EMIT notice(*settled);
        co_await selectContact(contact);
    } catch (...) {
        if (self)
            _setTabError(BrevantErrorText::forDisplay(std::current_exception()));
    }
}
