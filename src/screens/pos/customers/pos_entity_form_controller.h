#pragma once

#include "services/entities/entity_tax_id_service.h"
#include "models/row.h"
#include "services/values/lookup_values.h"
#include "widgets/bv_column.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

class PosEntitySearchController;

// The point-of-sale customer card: the record's 32 fields, flags and type;
// the value lists with the country, state and municipality cascade; the
// check of a new customer's tax number (offline, then the EU VAT service,
// only the latest check applied); the five sub-record tabs read once each;
// and the save with the field map the server gets. It reaches the back end
// only through the four callbacks of the search screen.
class PosEntityFormController : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<QCoro::Task<RowList>(QString name, QString query)> lookup;
        std::function<QCoro::Task<RowList>(QString name, QString query, Row fields)> execute;
        std::function<void()> close;
        std::function<QCoro::Task<>(Row fields, QStringList cleared)> save;
    };
    // The search controller's requests.
    static Callbacks callbacksOf(PosEntitySearchController *search);

    // `vatEndpoint` none: the EU service. Starts reading the value lists.
    PosEntityFormController(Row record, bool isNew, Callbacks callbacks, QObject *parent = nullptr,
                            std::optional<QUrl> vatEndpoint = std::nullopt);
    ~PosEntityFormController() override;

    // The record keys in their order, and the required ones.
    static const QStringList &recordKeys();
    static const QStringList &requiredKeys();
    // The starting text of a key: the row's own value when not empty, else
    // the first alias present (even empty), else empty ("Green" for Cor).
    static QString initialValue(const Row &record, const QString &key);
    // A flag of the raw record: "1", "true", "sim" in any case; missing or
    // empty gives the fallback.
    static bool boolValue(const Row &record, const QString &key, bool fallback = false);

    const Row &record() const { return _record; }
    bool isNew() const { return _isNew; }

    QString field(const QString &key) const { return _fields.value(key, QStringLiteral("")); }
    // A change typed by the user. Programmatic changes the card must show
    // come back through fieldChanged().
    void setField(const QString &key, const QString &text);
    // The tax-number field lost the focus (a new customer is checked then).
    void taxIdFocusLost();

    bool active() const { return _active; }
    bool isPrivate() const { return _private; }
    const QString &type() const { return _type; }
    void setActive(bool active);
    // Ticking it shows a notice.
    void setPrivate(bool isPrivate);
    void setType(const QString &type);

    // Lists.
    enum class List { countries, activities, states, cities, entityTypes, priceTypes, paymentTerms, vatCodes };
    const QList<LookupEntry> &list(List which) const;
    // A choice in a value list (empty: none); a country empties state and
    // municipality and reads the states again, a state the municipalities.
    void choose(const QString &key, const QString &code);
    bool lookupsLoading() const { return _lookupsLoading; }
    QCoro::Task<> loadLookups();
    QCoro::Task<> loadStates();
    QCoro::Task<> loadCities();
    // The country code for "BR"-only fields.
    QString countryCode() const;

    // Tax number.
    bool taxIdChecking() const { return _taxIdChecking; }
    const std::optional<QString> &taxIdError() const { return _taxIdError; }
    int taxIdRequest() const { return int(_taxIdChecks.latest()); }
    QCoro::Task<> checkTaxId();
    // The help line under the tax number: the name, for an existing
    // Portuguese customer that had none.
    QString taxIdHelp() const;
    static QString viesNote(const QString &countryCode, const QString &number);
    void clearViesObservation();

    // Save.
    bool saving() const { return _saving; }
    // Required fields blank now.
    QStringList missingRequired() const;
    // Set once a save found a required field blank: the card shows the
    // "Obrigatório" checks from then on.
    bool showRequired() const { return _showRequired; }
    // Why the save was refused, for the top of the card, while a required
    // field it found blank still is; empty otherwise.
    QString saveRefusal() const;
    // A save refused for blank required fields emits saveRefused with the
    // first of them, for the card to take the user there.
    QCoro::Task<> save();
    // The field map: record keys, their English twins, Type, Tipo_Entidade,
    // Activo and Privado.
    Row values() const;
    // For an update, the keys of values() that held text when the card
    // opened and are blank now; none for a new customer.
    QStringList clearedKeys() const;
    void close();
    QString entityCode() const;

    // Tabs 0 (the record), 1 contacts, 2 addresses, 3 brand and model,
    // 8 prices, 9 map points.
    static const QList<int> &tabs();
    int tabIndex() const { return _tabIndex; }
    // Another number selects 0; a new customer stays on 0.
    void selectTab(int tab);
    bool tabEnabled(int tab) const { return tab == 0 || !_isNew; }
    bool tabLoading() const { return _tabLoading; }
    const std::optional<QString> &tabError() const { return _tabError; }
    // None while the tab was not read.
    std::optional<RowList> tabRows(int tab) const;
    QCoro::Task<> loadTab(int tab);
    // After a confirmed write in the tab's dialog: read it again.
    QCoro::Task<> reloadTab(int tab);
    static QString tabAction(int tab);
    static QString tabLabelKey(int tab);
    static QString tabWriteKind(int tab);
    static QString newButtonKey(int tab); // empty: no button
    static QList<BvColumn> tableColumns(int tab);
    // Rows of tabs 1, 2 and 9 open the sub-record dialog.
    static bool tabOpensDialog(int tab) { return tab == 1 || tab == 2 || tab == 9; }
    Row tabDialogFields(int tab, const Row &row) const;
    QCoro::Task<QHash<QString, QList<LookupEntry>>> tabDialogLookups(int tab, Row fields);
    static bool canDelete(const Row &row) { return !row.isEmpty() && row.value(u"Sistema") != u"1"; }
    // "Soap_Bv.<operation>_<kind>" with the entity code. Throws the
    // callback's failure.
    QCoro::Task<> executeTab(int tab, QString operation, Row fields);

    // The card's own texts, then the point-of-sale texts; else the key.
    static QString bvText(const QString &key);
    static QString first(const Row &row, const QStringList &keys) { return row.firstNonBlank(keys); }
    static QList<LookupEntry> parseLookup(const RowList &rows, const QStringList &codeKeys,
                                          const QStringList &descriptionKeys);
    // Case is ignored: a current code already listed adds nothing.
    static QList<LookupEntry> withCurrent(const QList<LookupEntry> &list, const QString &current);

    // The text a failure shows on the card.
    static QString errorText(std::exception_ptr error);

Q_SIGNALS:
    void changed();
    // A field's text changed by the card itself (split, note, EU name...).
    void fieldChanged(const QString &key);
    void notice(const QString &text);
    void saveRefused(const QString &firstMissingKey);

private:
    void _write(const QString &key, const QString &text);
    void _splitPostalOverflow();
    void _dropTaxCheck();
    QCoro::Task<RowList> _read(QString name, QString query);
    static Row _valuesOf(const Row &fields, const QString &type, bool active, bool isPrivate);

    Row _record;
    bool _isNew;
    Callbacks _callbacks;
    Row _fields;
    Row _initialValues; // values() as the record came, for clearedKeys()
    bool _saving = false;
    bool _lookupsLoading = false;
    bool _active = true;
    bool _private = false;
    QString _type;
    std::array<QList<LookupEntry>, 8> _lists;
    int _tabIndex = 0;
    bool _tabLoading = false;
    bool _postalSplitting = false;
    EntityTaxIdService _taxIdChecker;
    bool _taxIdChecking = false;
    LatestRequest _taxIdChecks;
    std::optional<QString> _taxIdError;
    std::optional<QString> _tabError;
    QHash<int, RowList> _tabRows;
    bool _showRequired = false;
};
