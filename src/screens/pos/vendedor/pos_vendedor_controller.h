#pragma once

#include "pos/models/global_data.h"
#include "pos/models/produto_pos.h"
#include "pos/services/vendedor/vendor_records.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/latest_request.h"
#include "support/pause.h"
#include "support/shared_task.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <exception>
#include <optional>

// The salesperson terminal without its window: the whole state of the screen
// and every flow (customer search and choice, the customer form with its
// lookups and tax-number check, the order lines and the close). Each change
// emits changed(); replies that arrive after the controller is gone, or
// after a newer request of the same kind, are dropped.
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
        QString country = QStringLiteral("PT");
        QString activity = QStringLiteral("00");
        QString color = QStringLiteral("Green");
        QString stateCode;
        QString cityCode;
        QString stateText; // the chosen state's description, not shown as a field
        QString cityText;
        std::optional<QString> addressCode;
        std::array<QString, fieldCount> fields;

        QList<VendorLookup> countries;
        QList<VendorLookup> activities;
        QList<VendorLookup> states;
        QList<VendorLookup> cities;
        bool lookupsLoading = false; // countries and activities
        bool statesLoading = false;
        bool citiesLoading = false;
        bool countriesRefreshed = false; // a refresh brought at least one country

        QString searchText;
        QList<VendorEntity> results;
        bool searchBusy = false; // search and choice
        std::optional<QString> searchInFlight; // lower case
        QList<VendorAddress> addresses;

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
        QList<VendorLine> lines;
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

    // ---- Sections --------------------------------------------------------
    void showSection(Section section);
    // From the order to the form, from anywhere else to the menu; the notice
    // goes.
    void goBack();
    // "Sair": asks the host to close.
    void exit();

    // ---- Customer form (pos_vendedor_form.cpp) ---------------------------
    void setField(Field which, const QString &text);
    // The company's country: the session's, upper case, "PT" when blank.
    QString companyCountry() const;
    void newClient();
    void cancelForm();
    void chooseCountry(const QString &code);
    void chooseActivity(const QString &code);
    void chooseState(const QString &code);
    void chooseCity(const QString &code);
    void chooseColor(const QString &code);
    void chooseAddress(const QString &code);
    bool saveEnabled() const;
    QCoro::Task<> loadLookups();
    QCoro::Task<> refreshCountries();
    QCoro::Task<> loadStates();
    QCoro::Task<> loadCities();
    QCoro::Task<> loadAddresses();
    QCoro::Task<> saveClient();
    void startRequest();
    // The language of the lookup lists: the configured speech locale, else
    // the session's language, as the back end's code.
    QCoro::Task<QString> lookupLanguage();

    // ---- Tax number (pos_vendedor_tax_id.cpp) ----------------------------
    void onVatEdited(bool countryChanged = false);
    void vatFocusChanged(bool hasFocus);
    // Whether the number may be saved; a pending check is shared unless forced.
    QCoro::Task<bool> validateVat(bool force = false);
    // The line under the field, the error text, and whether to offer a retry.
    QString vatNote() const;
    QString vatError() const;
    bool vatRetryOffered() const;

    // ---- Customer search (pos_vendedor_search.cpp) -----------------------
    void setSearchText(const QString &text);
    void submitSearch(const QString &text);
    // True when its outcome was applied (not dropped, not failed).
    QCoro::Task<bool> searchClients(QString text);
    QCoro::Task<> selectClient(VendorEntity tapped);

    // ---- Order (pos_vendedor_order.cpp) ----------------------------------
    void setArticleSearch(const QString &text);
    void submitArticleSearch();
    void setQuantity(const QString &text);
    void setPrice(const QString &text);
    void setDiscount(const QString &text);
    void setUnit(const QString &text); // no changed(): the field shows it already
    bool closeEnabled() const;
    QCoro::Task<> searchProducts(QString text);
    QCoro::Task<> prepareAndSendProduct(ProdutoPos product);
    QCoro::Task<> sendProduct(ProdutoPos product);
    QCoro::Task<> closeRequest();

Q_SIGNALS:
    void changed();
    void exitRequested();
    // A passing message (the country refresh).
    void message(const QString &text);

private:
    static bool _acceptable(const std::optional<EntityTaxIdResult> &result);
    QString _vatKey() const;
    QCoro::Task<bool> _runVatValidation(QString key, quint64 edit);
    QCoro::Task<> _lookupVatEntity(QString text);
    void _setNotice(const QString &portuguese, const QString &value = {});
    // The failure's words, then why it was not sent or what the server said.
    void _setFailure(const QString &portuguese, const std::exception_ptr &error);
    bool _unconfirmedLine(const QString &reference) const;
    // The lines and what is known of their writes.
    void _clearOrder();
    void _fillForm(const VendorEntity &merged, const QString &taxNumber);

    GlobalData _session;
    EntityTaxIdService _taxIdService;
    State _state;

    Pause *_searchPause;
    Pause *_articlePause;
    Pause *_taxLookupPause;
    LatestRequest _searches;
    LatestRequest _choices;
    LatestRequest _addressReads;
    LatestRequest _articleSearches;
    LatestRequest _taxLookups;
    quint64 _edits = 0;
    QString _lastVatText;
    std::optional<SharedTask<bool>> _pendingCheck;
};
