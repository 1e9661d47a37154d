#pragma once

#include "models/row.h"
#include "pos/models/global_data.h"
#include "pos/models/produto_pos.h"
#include "pos/services/vendedor/vendedor_records.h"
#include "services/entities/entity_tax_id_service.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

class ManualClock;
class PosVendedorForm;
class PosVendedorOrder;
class PosVendedorSearch;
class PosVendedorTaxId;

// The salesperson terminal without its window: the whole state of the screen
// and the sections it moves between. Each flow lives in the part of its
// section (the customer form, its tax number, the customer search, the
// order), all on this one state. Each change emits changed(); replies that
// arrive after the controller is gone, or after a newer request of the same
// kind, are dropped.
class PosVendedorController : public QObject {
    Q_OBJECT
public:
    enum class Section { menu, criarEntidade, pesquisarEntidade, encomenda, historico };
    // The customer form's text fields.
    enum class Field {
        name,
        alias,
        taxId,
        address,
        doorNumber,
        locality,
        postalCode,
        postalDescription,
        contact,
        phone,
        mobile,
        email,
        notes,
        stateRegistration,
        municipalRegistration,
    };
    static constexpr int fieldCount = int(Field::municipalRegistration) + 1;

    static constexpr int searchDelayMs = 350;
    static constexpr int taxLookupDelayMs = 450;
    static constexpr std::chrono::milliseconds taxCheckTimeout{10000};

    struct State {
        Section section = Section::menu;
        QString notice;
        bool busy = false; // saving, sending a line or closing

        QString customerCode = QStringLiteral("0"); // "0": none chosen
        QString customerName;
        // The chosen customer's record as it was read when chosen: what an
        // update whose outcome is unknown is told from.
        std::optional<Row> openedRecord;
        QString country = QStringLiteral("PT");
        QString activity = QStringLiteral("00");
        QString color = QStringLiteral("Green");
        QString stateCode;
        QString cityCode;
        QString stateText; // the chosen state's description, not shown as a field
        QString cityText;
        std::optional<QString> addressCode;
        std::array<QString, fieldCount> fields;

        QList<VendedorLookup> countries;
        QList<VendedorLookup> countriesRead; // the last read, whole
        QList<VendedorLookup> activities;
        QList<VendedorLookup> states;
        QList<VendedorLookup> cities;
        bool lookupsLoading = false; // countries and activities
        bool statesLoading = false;
        bool citiesLoading = false;
        bool countriesRefreshed = false; // a refresh brought at least one country
        // Why the last read of each list failed; empty when it did not.
        QString countriesFailure;
        QString activitiesFailure;
        QString statesFailure;
        QString citiesFailure;

        QString searchText;
        QList<VendedorEntity> results;
        bool searchBusy = false; // search and choice
        std::optional<QString> searchInFlight; // lower case
        // The text of the last search that found no customer, until the next
        // search or keystroke: the page says so rather than show nothing.
        std::optional<QString> nothingFound;
        QList<VendedorAddress> addresses;

        std::optional<EntityTaxIdResult> taxResult;
        std::optional<QString> taxKey; // country ":" number of the last check
        bool checking = false;
        bool taxLookupBusy = false;
        std::optional<QString> foundName; // the customer the number belongs to

        QString articleSearch;
        QString quantity = QStringLiteral("1");
        QString price = QStringLiteral("0");
        QString discount = QStringLiteral("0");
        QString unit = QStringLiteral("Un");
        QList<ProdutoPos> articles;
        bool articlesBusy = false;
        QList<VendedorLine> lines;
        std::optional<QString> closeSummary;
        // Writes of the order the server never confirmed: each is repeated
        // only when asked for a second time.
        std::optional<QString> repeatWarned; // the article whose repeat was warned about
        bool closeUnconfirmed = false;
        bool closeRepeatWarned = false;

        const QString &field(Field which) const { return fields[size_t(which)]; }
        bool customerChosen() const { return customerCode != u"0"; }
    };

    // `vatEndpoint`: the EU VAT-number service (tests point it elsewhere).
    explicit PosVendedorController(GlobalData session, QObject *parent = nullptr,
                                   std::optional<QUrl> vatEndpoint = std::nullopt);
    ~PosVendedorController() override;

    // The search and lookup pauses run on this clock (tests).
    void setClock(ManualClock *clock);

    const GlobalData &session() const { return _session; }
    const State &state() const { return _state; }

    // Point-of-sale flag off and level 0 or 1, or level 2 with the
    // salesperson flag on.
    static bool canUseVendedor(const GlobalData &session);
    bool canUse() const { return canUseVendedor(_session); }
    // The session's country as the form's, then the lists; nothing when the
    // user may not use the screen.
    void start();

    void showSection(Section section);
    // From the order to the form, from anywhere else to the menu; the notice
    // goes.
    void goBack();
    // "Sair": asks the host to close.
    void exit();

    // The sections' flows.
    PosVendedorForm &form() { return *_form; }
    PosVendedorTaxId &taxId() { return *_taxId; }
    PosVendedorSearch &search() { return *_search; }
    PosVendedorOrder &order() { return *_order; }

Q_SIGNALS:
    void changed();
    void exitRequested();
    // A passing message (the country refresh).
    void message(const QString &text);

private:
    // The parts write the one state and say what happened through the notice.
    friend class PosVendedorForm;
    friend class PosVendedorOrder;
    friend class PosVendedorSearch;
    friend class PosVendedorTaxId;

    void _setNotice(const QString &portuguese, const QString &value = {});

    GlobalData _session;
    State _state;
    std::unique_ptr<PosVendedorTaxId> _taxId;
    std::unique_ptr<PosVendedorForm> _form;
    std::unique_ptr<PosVendedorSearch> _search;
    std::unique_ptr<PosVendedorOrder> _order;
};
