// The editor's sub-record tabs: their dialogs and writes, the entity's files
// and the contact methods of a contact.
#include "screens/entities/entity_editor_controller.h"

#include "platform/file_chooser.h"
#include "screens/entities/entity_sub_records.h"
#include "services/client/brevant_error_text.h"
#include "services/entities/entity_service.h"
#include "services/print/document_print.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

namespace {

using namespace EntitySubRecords;
using Lookups = QHash<QString, QList<LookupEntry>>;

// The states of a country; empty on any failure.
QCoro::Task<QList<LookupEntry>> _addressStates(EntityService service, QString country)
{
    // Declared outside the try, because co_return after the handler needs it. A failed request
    // thus gives the address dialog an empty list instead of an exception.
    QList<LookupEntry> states;
    try {
        states = co_await service.states(country);
    } catch (...) {
        states.clear();
    }
    co_return states;
}

// The municipalities of a state; empty on any failure.
QCoro::Task<QList<LookupEntry>> _addressCities(EntityService service, QString country, QString state)
{
    QList<LookupEntry> cities;
    try {
        cities = co_await service.cities(country, state);
    } catch (...) {
        cities.clear();
    }
    co_return cities;
}

// The pick lists of a sub-record dialog; any failure reaches the caller.
QCoro::Task<Lookups> _tabDialogLookups(EntityService service, int tab, Row initial, Row row,
                                       QList<LookupEntry> countries, QString entityCode)
{
    // Filled one request at a time. When one of them throws, the rest are not asked and the lists
    // gathered so far are lost with this frame.
    Lookups lookups;
    // The lists are asked with the values as the row holds them, blank ones
    // too: a new address asks for the states of no country.
    const QString country = initial.value(u"Pais");
    const QString state = initial.value(u"Estado");
    switch (tab) {
    case addresses: {
        // The countries come in from the caller's list, so they cost no request here. The row's
        // own value goes along with the list, as it does for the other server lists below.
        lookups.insert(QStringLiteral("Pais"), LookupValues::withCurrent(countries, initial.value(u"Pais")));
        const QList<LookupEntry> states = co_await service.states(country);
        lookups.insert(QStringLiteral("Estado"),
                       LookupValues::withCurrent(states, initial.value(u"Estado"),
                                                 firstGiven(row, LookupValues::stateDescriptionKeys())));
        const QList<LookupEntry> cities = co_await service.cities(country, state);
        lookups.insert(QStringLiteral("Municipio"),
                       LookupValues::withCurrent(cities, initial.value(u"Municipio"),
                                                 firstGiven(row, LookupValues::cityDescriptionKeys())));
        const QList<LookupEntry> sellers = co_await service.sellers();
        lookups.insert(QStringLiteral("Vendedor"), LookupValues::withCurrent(sellers, initial.value(u"Vendedor")));
        break;
    }
    case brandModels: {
        const QList<LookupEntry> brands = co_await service.brands();
        lookups.insert(QStringLiteral("Marca"), LookupValues::withCurrent(brands, initial.value(u"Marca")));
        const QList<LookupEntry> models = co_await service.models(initial.value(u"Marca"));
        // The current code comes from the dialog's initial values, but its description is taken
        // out of the Marca text of the row as it was handed in.
        lookups.insert(QStringLiteral("Codigo_MM"),
                       LookupValues::withCurrent(models, initial.value(u"Codigo_MM"),
                                                 modelDescriptionOf(row.value(u"Marca", QString("")))));
        break;
    }
    case variables: {
        const QList<LookupEntry> variables = co_await service.variables(entityCode);
        lookups.insert(
            QStringLiteral("Variavel"),
            LookupValues::withCurrent(variables, initial.value(u"Variavel"), row.value(u"Descricao", QString(""))));
        break;
    }
    case accesses: {
        // A fixed list that needs no request: 8 comes first, then 7, and each entry has the same
        // text in both its parts.
        const QList<LookupEntry> levels{{"8", "8"}, {"7", "7"}};
        lookups.insert(QStringLiteral("Nivel"), levels);
        break;
    }
    // The other tabs have no pick lists. Their dialog gets an empty map, which is not a failure.
    default:
        break;
    }
    co_return lookups;
}

// A sub-record write from a dialog (`opened`: the values it opened with);
// the words of one that the re-read found done go to `settled`.
QCoro::Task<> _writeTab(EntityService service, int tab, QString entityCode, EntityWrite write, Row values, Row opened,
                        std::shared_ptr<QString> settled)
{
    // An exception from the service passes through to whoever awaits the write, and `settled`
    // stays as it was. An empty text leaves it alone too, so the opener can tell by isEmpty()
    // whether there is anything to announce.
    const QString text = co_await service.writeSubRecord(subRecord(tab), write, entityCode, values, opened);
    if (!text.isEmpty())
        *settled = text;
}

// The counterpart of _writeTab for a contact's methods, with the contact's code as a further key.
// The arguments are taken by value so that they live in the coroutine's frame; references into the
// calling closure could dangle once the write is suspended.
QCoro::Task<> _writeContactMethod(EntityService service, EntityWrite write, QString entityCode, QString contact,
                                  Row values, Row opened, std::shared_ptr<QString> settled)
{
    const QString text = co_await service.writeContactMethod(write, entityCode, contact, values, opened);
    if (!text.isEmpty())
        *settled = text;
}

} // namespace

// Shows the dialog through the presenter that the view installed. With no presenter the answer is
// false, which the callers read as "nothing was written": they return without a notice or a
// reload.
QCoro::Task<bool> EntityEditorController::_present(EntityTabDialogSetup setup)
{
    // A local copy, so that the callable outlives the wait even if the member is replaced or the
    // controller goes away while the dialog is open.
    const DialogPresenter presenter = _presenter;
    if (!presenter)
        co_return false;
    const bool done = co_await presenter(std::move(setup));
    co_return done;
}

// Opens the dialog of a sub-record, for a new one when `row` is empty and for an existing one
// otherwise. The lists are loaded first, then the dialog runs its own saves and deletions through
// the closures set here, and the tab is read again only when the dialog reports that it is done.
QCoro::Task<> EntityEditorController::openTabDialog(int tab, Row row)
{
    // Files are handled by chooseFile, uploadFile and deleteFile instead, and an entity still
    // being created gets no sub-record dialog.
    if (!isSubRecordTab(tab) || tab == files || _isNew)
        co_return;
    // The service, the code and the initial values are copied into locals because the closures
    // below capture them. None of those closures captures the controller, so they can still run
    // after it is gone.
    const EntityService service = _service;
    const QString code = entityCode();
    const Row initial = dialogFields(tab, row, code);

    Lookups lookups;
    try {
        lookups = co_await whileAlive(this, _tabDialogLookups(service, tab, initial, row, list(List::countries), code));
    } catch (...) {
        // When the controller has been destroyed during the wait, the exception says so and no
        // member may be touched. The error is set only for real failures, and in both cases no
        // dialog opens.
        if (!isOwnerGone(std::current_exception()))
            _setTabError(
                FervText::tr(QStringLiteral("Não foi possível carregar as listas de valores. Tente novamente.")));
        co_return;
    }
    // An earlier error is cleared only now that the lists have arrived.
    _setTabError(std::nullopt);

    EntityTabDialogSetup setup;
    setup.title = dialogTitle(tab);
    setup.initialValues = initial;
    setup.lookups = lookups;
    setup.hiddenKeys = hiddenKeys(tab);
    if (tab == addresses) {
        // These two go through the helpers that turn a failure into an empty list, so that
        // changing the country or the state never ends in an exception for the dialog.
        setup.statesLoader = [service](QString country) { return _addressStates(service, std::move(country)); };
        setup.citiesLoader = [service](QString country, QString state) {
            return _addressCities(service, std::move(country), std::move(state));
        };
    }
    // A failure of these reaches the dialog.
    if (tab == brandModels)
        setup.modelsLoader = [service](QString brand) { return service.models(std::move(brand)); };
    if (tab == variables)
        setup.variableValuesLoader = [service](QString variable) {
            return service.variableValues(std::move(variable));
        };
    if (tab == related)
        setup.relatedSearch = [service](QString text) { return service.search(std::move(text)); };
    if (tab == prices)
        setup.referenceSearch = [service](QString text) { return service.articles(std::move(text)); };
    setup.canDelete = canDelete(row);
    // An existing access can only be looked at, while a new one, opened with an empty row, can be
    // filled in.
    setup.viewOnly = tab == accesses && !row.isEmpty();
    const EntityWrite write = row.isEmpty() ? EntityWrite::create : EntityWrite::update;
    // Shared between this coroutine and both closures: the write puts its words here while the
    // dialog is open, and they are read below once it has closed. Shared ownership also covers a
    // write that is still running after this frame has ended.
    const auto settled = std::make_shared<QString>();
    // `values` is what the user leaves in the dialog. `initial` goes along unchanged as the state
    // the dialog opened with, so both must come from the same row.
    setup.onSave = [service, tab, code, write, initial, settled](Row values) {
        return _writeTab(service, tab, code, write, std::move(values), initial, settled);
    };
    // A removal has no edited values, so the opening ones serve as both arguments.
    setup.onDelete = [service, tab, code, initial, settled]() {
        return _writeTab(service, tab, code, EntityWrite::remove, initial, initial, settled);
    };

    // This wait stands outside the try above, so an exception from here leaves through the
    // returned task and nothing below runs.
    const bool done = co_await whileAlive(this, _present(std::move(setup)));
    if (!done)
        co_return;
    // The old rows go before changed() is sent, so that a listener redrawing at once does not find
    // the rows from before the write. loadTab then fills the tab again.
    _tabRows.remove(tab);
    Q_EMIT changed();
    if (!settled->isEmpty())
        Q_EMIT notice(*settled);
    co_await whileAlive(this, loadTab(tab));
    if (tab != contacts)
        co_return;
    // The selected contact may be the one just edited or removed, so neither it nor its methods
    // are kept.
    _selectedContact.reset();
    // Makes the ticket of a selectContact that is still waiting stale, so that its rows cannot
    // fill the list cleared here.
    _contactSelection.invalidate();
    _contactMethods.clear();
    // Has to be reset by hand: a selectContact whose ticket was made stale leaves this flag alone.
    _contactMethodsLoading = false;
    Q_EMIT changed();
}

void EntityEditorController::setFileDescription(const QString &text)
{
    // The text is frozen during an upload, since a successful one clears it at the end. An equal
    // text sends no signal, so a field that writes back what it was just given causes no endless
    // round.
    if (_uploading || _fileDescription == text)
        return;
    _fileDescription = text;
    Q_EMIT changed();
}

QCoro::Task<> EntityEditorController::chooseFile()
{
    if (_uploading)
        co_return;
    const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
    try {
        const std::optional<QString> path = co_await whileAlive(this, chooser->openFile(QStringList()));
        // Cancelled: the file chosen earlier, if there was one, stays chosen.
        if (!path)
            co_return;
        // The size is checked before the file is read.
        _chosenFile = EntityFiles::read(*path);
        _setTabError(std::nullopt);
    } catch (...) {
        // If reading the file threw, the assignment never took place, so the previously chosen
        // file is still there beside the error.
        if (!isOwnerGone(std::current_exception()))
            _setTabError(BrevantErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> EntityEditorController::uploadFile()
{
    if (!_chosenFile || _uploading)
        co_return;
    const QString code = entityCode();
    // The fields are put together before the upload starts, so what is sent does not depend on
    // later changes to the chosen file or its description.
    const Row fields = EntityFiles::uploadFields(code, *_chosenFile, _fileDescription);
    // Kept in a named local so that the closure lives in this frame until the run is over.
    const auto upload = [this, code, fields] { return _upload(code, fields); };
    co_await _uploads.run(upload);
}

QCoro::Task<> EntityEditorController::_upload(QString code, Row fields)
{
    const EntityService service = _service;
    // A failure, the re-read's words when the outcome is unknown, stays on
    // the tab with the file and its description, for the user to judge.
    const QString said = co_await whileAlive(this, service.uploadFile(code, fields));
    // Reached only when the upload did not throw. With the file gone, uploadFile returns at once
    // until another one is chosen.
    _chosenFile.reset();
    _fileDescription.clear();
    _tabRows.remove(files);
    Q_EMIT changed();
    if (!said.isEmpty())
        Q_EMIT notice(said);
    co_await whileAlive(this, loadTab(files));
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
    // A row whose Sistema is "1" is left alone without a question; one with "0" goes on to the
    // confirmation.
    if (row.value(u"Sistema") == u"1")
        co_return;
    const EntityService service = _service;
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool confirmed = co_await whileAlive(
        this, dialogs->confirm(_dialogParent, FervText::tr(QStringLiteral("Eliminar ficheiro")),
                               FervText::tr(QStringLiteral("Eliminar registo?")),
                               FervText::tr(QStringLiteral("Eliminar")), FervText::tr(QStringLiteral("Cancelar"))));
    if (!confirmed)
        co_return;
    const QString code = entityCode();
    const auto settled = std::make_shared<QString>();
    try {
        // The row is turned into the same kind of fields a dialog would hold, so the removal can
        // share _writeTab with the other tabs.
        const Row fields = dialogFields(files, row, code);
        co_await whileAlive(this, _writeTab(service, files, code, EntityWrite::remove, fields, fields, settled));
        if (!settled->isEmpty())
            Q_EMIT notice(*settled);
        _tabRows.remove(files);
        Q_EMIT changed();
        co_await whileAlive(this, loadTab(files));
    } catch (...) {
        // Failures of the removal and of the reload after it are both shown as a notice here, not
        // as the tab's error.
        if (!isOwnerGone(std::current_exception()))
            Q_EMIT notice(BrevantErrorText::forDisplay(std::current_exception()));
    }
}

QString EntityEditorController::contactMethodsHeading() const
{
    if (!_selectedContact)
        return FervText::tr(QStringLiteral("Formas de contacto — selecione um contacto"));
    // The test is for the key, not for an empty text: a Nome that is present but blank is used as
    // it is. A contact with only Nome_Contacto "Balcão" gives "Formas de contacto — Balcão".
    const QString name = _selectedContact->contains(u"Nome") ? _selectedContact->value(u"Nome")
                                                             : _selectedContact->value(u"Nome_Contacto", QString(""));
    return FervText::format(QStringLiteral("Formas de contacto — {p0}"), {name});
}

QCoro::Task<> EntityEditorController::selectContact(Row contact)
{
    const EntityService service = _service;
    // Each selection takes a new ticket. Select A, then B before A's answer: A's ticket is no
    // longer current, so its late rows are dropped and the loading flag stays up until B's answer.
    const LatestRequest::Ticket selection = _contactSelection.next();
    // The selection, the empty list and the loading flag are set before the request, so the old
    // contact's methods never stand under the new heading.
    _selectedContact = contact;
    _contactMethods.clear();
    _contactMethodsLoading = true;
    Q_EMIT changed();
    try {
        const RowList rows = co_await whileAlive(this, service.contactMethods(entityCode(), contactCode(contact)));
        // The methods of a contact that is no longer selected are dropped.
        if (_contactSelection.isCurrent(selection))
            _contactMethods = rows;
    } catch (...) {
        // Must leave before the lines below, which touch members of a controller that no longer
        // exists.
        if (isOwnerGone(std::current_exception()))
            co_return;
        // Written straight to the member, since the changed() at the end announces it together
        // with the flag.
        _tabError = BrevantErrorText::forDisplay(std::current_exception());
    }
    if (_contactSelection.isCurrent(selection))
        _contactMethodsLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> EntityEditorController::openContactMethod(Row row)
{
    if (!_selectedContact || _isNew)
        co_return;
    const EntityService service = _service;
    // A copy, because the selection may change while the dialog is open. The write and the reload
    // below stay with the contact the dialog was opened for.
    const Row contact = *_selectedContact;
    const QString code = entityCode();
    try {
        QList<LookupEntry> types = co_await whileAlive(this, service.contactTypes());
        // The row's own type and its description go along with the list; for a new method both are
        // empty texts.
        types = LookupValues::withCurrent(types, row.value(u"Tipo_Contacto", QString("")),
                                          row.value(u"Descricao", QString("")));
        const Row initial = contactMethodFields(code, contact, row);
        EntityTabDialogSetup setup;
        setup.title = QStringLiteral("Forma de contacto");
        setup.initialValues = initial;
        setup.lookups.insert(QStringLiteral("Tipo_Contacto"), types);
        setup.hiddenKeys = {"Entidade", "Contacto", "Data"};
        setup.canDelete = canDelete(row);
        const EntityWrite write = row.isEmpty() ? EntityWrite::create : EntityWrite::update;
        const QString contactKey = contactCode(contact);
        const auto settled = std::make_shared<QString>();
        setup.onSave = [service, write, code, contactKey, initial, settled](Row values) {
            return _writeContactMethod(service, write, code, contactKey, std::move(values), initial, settled);
        };
        setup.onDelete = [service, code, contactKey, initial, settled]() {
            return _writeContactMethod(service, EntityWrite::remove, code, contactKey, initial, initial, settled);
        };
        const bool done = co_await whileAlive(this, _present(std::move(setup)));
        if (!done)
            co_return;
        if (!settled->isEmpty())
            Q_EMIT notice(*settled);
        // Selecting the contact again takes a fresh ticket and asks for its methods anew, which
        // brings in the change just written.
        co_await whileAlive(this, selectContact(contact));
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            _setTabError(BrevantErrorText::forDisplay(std::current_exception()));
    }
}
