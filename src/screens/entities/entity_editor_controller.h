#pragma once

#include "models/row.h"
#include "screens/entities/entity_tab_dialog_controller.h"
#include "services/entities/entity_files.h"
#include "services/entities/entity_service.h"
#include "services/values/lookup_values.h"
#include "support/guarded_operation.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The data side of the workspace's customer and supplier editor: the
// record's fields and value lists, the save, the tabs of sub-records with
// their dialogs, the entity's files, the contact methods of a contact and the
// address the map shows. It reaches the back end only through the entity
// service it is given, so tests drive it without a window.
class EntityEditorController : public QObject {
    Q_OBJECT
public:
    // Shows a sub-record dialog and gives true after a completed save or
    // delete.
    using DialogPresenter = std::function<QCoro::Task<bool>(EntityTabDialogSetup)>;

    using List = EntityList;

    // Starts loading the value lists.
    EntityEditorController(Row record, bool isNew, EntityService service, QObject *parent = nullptr);
    ~EntityEditorController() override;

    const Row &record() const { return _record; }
    bool isNew() const { return _isNew; }

    // The 37 keys of the record's fields, in order.
    static const QStringList &recordKeys();
    // The keys the Ficha refuses blank.
    static const QStringList &requiredKeys();
    // A field's starting text: the record's text, else its first alias key
    // present (even empty), else empty; "Cor" is "Green" under no name.
    static QString startValue(const Row &record, const QString &key);
    // A flag of the record: 1, true or sim (any case); missing or empty gives
    // the fallback.
    static bool flag(const Row &record, const QString &key, bool fallback = false);

    QString field(const QString &key) const { return _fields.value(key, QString("")); }
    void setField(const QString &key, const QString &text);
    const QString &type() const { return _type; }
    // None chosen is "C".
    void setType(const QString &code);
    bool active() const { return _active; }
    void setActive(bool active);
    bool isPrivate() const { return _private; }
    void setPrivate(bool isPrivate);
    // The trimmed "Entidade" field, else the record's "Codigo" or "Entidade".
    QString entityCode() const;
    // The Brazilian registration fields show for the country BR.
    bool showsStateRegistration() const;

    // The Ficha's value lists.
    const QList<LookupEntry> &list(List which) const;
    bool lookupsLoading() const { return _lookupsLoading; }
    QCoro::Task<> loadLookups();
    QCoro::Task<> loadStates();
    QCoro::Task<> loadCities();
    // A choice in a lookup field. A new country clears the state and the
    // municipality and reads the country's states; a new state clears the
    // municipality and reads its municipalities. Each list keeps its entries
    // until its new reply replaces it; replies for an earlier choice are
    // ignored.
    void chooseLookup(const QString &key, const QString &code);

    // The record as the save hands it on: every field, the English twins,
    // type and flags (59 keys).
    Row values() const;
    // What is sent: for an update, a field blank now and blank when the record
    // was read is left out (with its twin), so only a field the user emptied
    // goes as an empty element.
    Row valuesToSend() const;
    bool saving() const { return _saving; }
    // Required Ficha fields left blank; only while the Ficha is shown.
    QStringList blankRequiredFields() const;
    // A tax number its country's rule refuses ("NIF/DNI/VAT inválido."), typed for a
    // new record or changed from the one read; a number read with the
    // record is left as it is.
    bool taxIdRefused() const;
    // The tax-number field lost the focus: its check shows until the
    // number is changed again.
    void taxIdLeft();
    // "Obrigatório" under a required field left blank, after a save was
    // refused for it; "NIF/DNI/VAT inválido." under the tax number once it was left
    // or a save was tried. Each goes as soon as the field is put right.
    std::optional<QString> fieldError(const QString &key) const;
    // Validates and saves; true once the record is saved, and saved() said
    // so when the back end accepted it at once. A refusal keeps
    // everything typed and gives its reason in saveError(); a blank
    // required field also asks the view to show that field. A reply lost
    // after the request left reads the data again and says what it found,
    // keeping everything typed; a new record found made by this save (one
    // the search of its tax number, else its name, did not list as it went,
    // holding every field sent) is edited from then on, so a repeat never
    // creates it twice.
    QCoro::Task<bool> save();
    // Why the last save was refused: every required field still blank and
    // a refused tax number, kept up to date as they are put right
    // ("Campos obrigatórios por preencher: Morada, Localidade."), or the
    // server's message; none after a save that went through.
    std::optional<QString> saveError() const;
    // "Voltar": back to the list (closeRequested), unless a save runs.
    void close();

    // Tabs: 0 the Ficha, 1 to 8 sub-records, 9 the map.
    int tabIndex() const { return _tabIndex; }
    // A new entity has only its Ficha.
    bool tabEnabled(int tab) const;
    void selectTab(int tab);
    bool tabLoading() const { return _tabLoading; }
    const std::optional<QString> &tabError() const { return _tabError; }
    // The rows read for a tab; none while it is not read.
    std::optional<RowList> tabRows(int tab) const;
    // Reads a tab's rows unless they are read already. Never throws.
    QCoro::Task<> loadTab(int tab);

    // Sub-record dialogs: how they are shown, and the window that their
    // confirmations stand over.
    void setDialogPresenter(DialogPresenter presenter) { _presenter = std::move(presenter); }
    void setDialogParent(QWidget *parent) { _dialogParent = parent; }
    // Opens a sub-record of tab 1 to 5, 7 or 8 (an empty row: a new one) and
    // reads the tab again after a save or delete. Never throws.
    QCoro::Task<> openTabDialog(int tab, Row row = {});

    // Files.
    const QString &fileDescription() const { return _fileDescription; }
    void setFileDescription(const QString &text);
    const std::optional<EntityFiles::ChosenFile> &chosenFile() const { return _chosenFile; }
    bool uploading() const { return _uploading; }
    QCoro::Task<> chooseFile();
    QCoro::Task<> uploadFile();
    void openFile(const Row &row);
    QCoro::Task<> deleteFile(Row row);

    // Contact methods of the contact chosen in the contacts table.
    const std::optional<Row> &selectedContact() const { return _selectedContact; }
    const RowList &contactMethods() const { return _contactMethods; }
    bool contactMethodsLoading() const { return _contactMethodsLoading; }
    QString contactMethodsHeading() const;
    QCoro::Task<> selectContact(Row contact);
    QCoro::Task<> openContactMethod(Row row = {});

    // The address the map tab shows, from the fields as typed.
    QString mapAddress() const;

Q_SIGNALS:
    void changed();
    void notice(const QString &text);
    // A save stopped at this field: the view scrolls to it and focuses it.
    void showField(const QString &key);
    // The value lists that open the editor are in, states and municipalities
    // included.
    void lookupsLoaded();
    // The back end accepted the save (a create when `isNew`).
    void saved(bool isNew);
    void closeRequested();

private:
    void _setTabError(std::optional<QString> text);
    // The chosen file sent, then the files read again.
    QCoro::Task<> _upload(QString code, Row fields);
    // A create whose reply was lost, found by the re-read: edit that record.
    void _adopt(const Row &found);
    static QString _requiredLabel(const QString &key);
    QCoro::Task<bool> _present(EntityTabDialogSetup setup);

    Row _record;
    bool _isNew;
    EntityService _service;
    Row _fields;
    // values() as the record was read (or last found saved): what an update
    // changes, and what its re-read tells a write not applied by.
    Row _opened;
    QString _type;
    bool _active = true;
    bool _private = false;
    bool _saving = false;
    bool _validationShown = false;
    bool _taxIdShown = false;

    bool _lookupsLoading = false;
    QMap<List, QList<LookupEntry>> _lists;
    LatestRequest _statesRequest;
    LatestRequest _citiesRequest;

    int _tabIndex = 0;
    bool _tabLoading = false;
    std::optional<QString> _tabError;
    std::optional<QString> _saveError;
    QHash<int, RowList> _tabRows;
    DialogPresenter _presenter;
    QPointer<QWidget> _dialogParent;

    QString _fileDescription;
    std::optional<EntityFiles::ChosenFile> _chosenFile;
    bool _uploading = false;

    std::optional<Row> _selectedContact;
    LatestRequest _contactSelection;
    RowList _contactMethods;
    bool _contactMethodsLoading = false;
    // The file upload: uploading while it runs.
    GuardedOperation _uploads;
};
