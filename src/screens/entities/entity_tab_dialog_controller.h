#pragma once

#include "models/row.h"
#include "services/values/lookup_values.h"
#include "support/guarded_operation.h"
#include "widgets/row_search_dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;
class QWidget;

// What the opener of a sub-record dialog hands it. The dialog reaches the back
// end only through these functions.
struct EntityTabDialogSetup {
    using ListLoader = std::function<QCoro::Task<QList<LookupEntry>>(QString)>;
    using CityLoader = std::function<QCoro::Task<QList<LookupEntry>>(QString, QString)>;
    using TextsLoader = std::function<QCoro::Task<QStringList>(QString)>;
    using Search = std::function<QCoro::Task<RowList>(QString)>;

    QString title; // the record kind; picks its width, required keys and checks
    Row initialValues; // every key is sent back; their order is the fields' order
    QHash<QString, QList<LookupEntry>> lookups; // a key with an entry gets a pick list
    QSet<QString> hiddenKeys;
    ListLoader statesLoader; // country
    CityLoader citiesLoader; // country, state
    ListLoader modelsLoader; // brand
    TextsLoader variableValuesLoader; // variable code
    Search relatedSearch;
    Search referenceSearch;
    bool canDelete = false;
    bool viewOnly = false;
    std::function<QCoro::Task<>(Row)> onSave;
    std::function<QCoro::Task<>()> onDelete;
};

// The data side of the dialog that creates, changes or deletes one
// sub-record of an entity: its values, pick lists and the lists that depend
// on a choice, the article and related-entity pickers, the checks by record
// kind, and the save and delete. No widgets: the dialog binds to it.
class EntityTabDialogController : public QObject {
    Q_OBJECT
public:
    enum class Editor { text, list, file, relatedSearch, referenceSearch };

    explicit EntityTabDialogController(EntityTabDialogSetup setup, QObject *parent = nullptr);
    ~EntityTabDialogController() override;

    const EntityTabDialogSetup &setup() const { return _setup; }
    const QString &title() const { return _setup.title; }
    // 900 for variables, accesses and prices, else 520.
    int preferredWidth() const;
    // Keys that must not be blank on save, by record kind.
    static QStringList requiredKeys(const QString &title);
    // The keys shown, in order.
    QStringList shownKeys() const;
    // The label of a key (Portuguese, translated where shown).
    static QString label(const QString &key);

    Editor editor(const QString &key) const;
    // Locked: never changed in this dialog.
    bool locked(const QString &key) const;
    // Read-only now (locked, or a save or delete runs).
    bool readOnly(const QString &key) const;
    bool multiLine(const QString &key) const { return key == u"Observacoes"; }
    bool obscured(const QString &key) const { return key == u"Password" || key == u"ConfirmPassword"; }
    bool numeric(const QString &key) const;
    // Whether the note on access levels shows.
    bool showsLevelNote() const { return _setup.title == u"Acesso" && _setup.viewOnly; }

    QString value(const QString &key) const { return _values.value(key, QString("")); }
    Row values() const { return _values; }
    // Typing in a text field.
    void setValue(const QString &key, const QString &text);
    // The entries a pick list offers: its list with the current code kept.
    QList<LookupEntry> offered(const QString &key) const;
    bool hasList(const QString &key) const { return _lookups.contains(key); }
    // A choice in a pick list, with the lists that depend on it reloaded.
    void choose(const QString &key, const QString &code);
    const QStringList &variableValues() const { return _variableValues; }
    // A value chip: into "Valor".
    void useVariableValue(const QString &text);

    bool busy() const { return _busy; }
    // The text shown in red under the fields.
    const std::optional<QString> &error() const { return _error; }

    // The article and related-entity search boxes: typing clears the chosen
    // code and searches 300 ms after the last change, from 3 characters.
    const QString &referenceText() const { return _referenceText; }
    void setReferenceText(const QString &text);
    const QString &relatedText() const { return _relatedText; }
    void setRelatedText(const QString &text);
    bool pickingReference() const { return _pickingReference; }
    bool pickingRelated() const { return _pickingRelated; }
    // How the pickers are shown (a search-and-pick dialog on screen).
    void setPicker(RowPicker picker) { _picker = std::move(picker); }
    // The window the confirmations stand over.
    void setDialogParent(QWidget *parent) { _dialogParent = parent; }
    QCoro::Task<> pickReference();
    QCoro::Task<> pickRelated();

    // Picks the file of a file record, read whole within the size limit.
    QCoro::Task<> chooseFile();

    // Checks the values by record kind and saves them; true once saved. A
    // failure stays in error().
    QCoro::Task<bool> save();
    // Asks for confirmation and deletes; true once deleted. A failure shows
    // as a notice.
    QCoro::Task<bool> remove();

Q_SIGNALS:
    void changed();
    void notice(const QString &text);

private:
    enum class Picker { reference, related };

    void _set(const QString &key, const QString &text);
    void _startLoad(QCoro::Task<> &&task);
    void _schedule(Picker picker);
    QCoro::Task<> _pick(Picker picker);
    QCoro::Task<> _loadStates(QString country);
    QCoro::Task<> _loadCities(QString country, QString state);
    QCoro::Task<> _loadModels(QString brand);
    QCoro::Task<> _loadVariableValues();
    void _fail(const QString &text);
    // The first check by record kind the values fail, as its message.
    std::optional<QString> _refusal() const;

    EntityTabDialogSetup _setup;
    Row _values;
    QHash<QString, QList<LookupEntry>> _lookups;
    bool _busy = false;
    std::optional<QString> _error;
    // `_error` is a check's refusal, kept up to date with the values.
    bool _checkRefused = false;
    QString _referenceText;
    QString _relatedText;
    QTimer *_referenceTimer;
    QTimer *_relatedTimer;
    bool _pickingReference = false;
    bool _pickingRelated = false;
    QStringList _variableValues;
    RowPicker _picker;
    QPointer<QWidget> _dialogParent;
    // The save: busy while it runs, its failure shown under the fields.
    GuardedOperation _save;
    // The removal: busy while it runs, its failure said as a notice.
    GuardedOperation _delete;
};
