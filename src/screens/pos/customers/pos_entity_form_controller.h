#pragma once

#include "models/row.h"
#include "services/values/lookup_values.h"
#include "widgets/bv_column.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class PosEntityFormLists;
class PosEntityFormTabs;
class PosEntityFormTaxId;
class PosEntitySearchController;

// The point-of-sale customer card: the record's 32 fields, flags and type,
// and the save with the field map the server gets. Its parts hold the value
// lists with the country, state and municipality cascade, the check of a new
// customer's tax number, and the five sub-record tabs. It reaches the back
// end only through the four callbacks of the search screen.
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

    bool active() const { return _active; }
    bool isPrivate() const { return _private; }
    const QString &type() const { return _type; }
    void setActive(bool active);
    // Ticking it shows a notice.
    void setPrivate(bool isPrivate);
    void setType(const QString &type);

    // The value lists (lists()).
    enum class List { countries, activities, states, cities, entityTypes, priceTypes, paymentTerms, vatCodes };
    // The country code for "BR"-only fields.
    QString countryCode() const;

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

    // The parts: the value lists, the tax number, the sub-record tabs.
    PosEntityFormLists &lists() { return *_lists; }
    PosEntityFormTaxId &taxId() { return *_taxId; }
    PosEntityFormTabs &tabs() { return *_tabs; }
    // The columns of a sub-record tab's table.
    static QList<BvColumn> tableColumns(int tab);

    // The card's own texts, then the point-of-sale texts; else the key.
    static QString bvText(const QString &key);
    static QString first(const Row &row, const QStringList &keys) { return row.firstNonBlank(keys); }

    // The text a failure shows on the card.
    static QString errorText(std::exception_ptr error);

Q_SIGNALS:
    void changed();
    // A field's text changed by the card itself (split, note, EU name...).
    void fieldChanged(const QString &key);
    void notice(const QString &text);
    void saveRefused(const QString &firstMissingKey);

private:
    // The parts read through the card's callbacks and write its fields.
    friend class PosEntityFormLists;
    friend class PosEntityFormTabs;
    friend class PosEntityFormTaxId;

    void _write(const QString &key, const QString &text);
    void _splitPostalOverflow();
    static Row _valuesOf(const Row &fields, const QString &type, bool active, bool isPrivate);

    Row _record;
    bool _isNew;
    Callbacks _callbacks;
    Row _fields;
    Row _initialValues; // values() as the record came, for clearedKeys()
    bool _saving = false;
    bool _active = true;
    bool _private = false;
    QString _type;
    bool _postalSplitting = false;
    bool _showRequired = false;
    std::unique_ptr<PosEntityFormLists> _lists;
    std::unique_ptr<PosEntityFormTaxId> _taxId;
    std::unique_ptr<PosEntityFormTabs> _tabs;
};
