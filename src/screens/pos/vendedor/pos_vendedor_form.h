#pragma once

#include "pos/services/vendedor/pos_vendedor_service.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The salesperson terminal's customer form: its fields and lists, a new
// customer, the save and the chosen customer's delivery addresses. A part
// of its controller, on the controller's state.
class PosVendedorForm {
public:
    using Field = PosVendedorController::Field;

    explicit PosVendedorForm(PosVendedorController &owner);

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
    // The language of the lookup lists: the configured speech locale, else
    // the session's language, as the back end's code.
    QCoro::Task<QString> lookupLanguage();
    // The chosen customer on the form, its tax number as it is to be shown.
    void fill(const VendedorEntity &merged, const QString &taxNumber);

private:
    // The countries on offer for the form's country: before a refresh the
    // one of them the last read holds, so that a chosen customer's own
    // country shows by its name.
    void _showCountries();
    PosVendedorService::CustomerFields _fieldsToSave() const;
    // A save the server never answered, judged on what it sent: a new
    // customer against the customers `before` it was sent, an update against
    // the record as it was chosen.
    QCoro::Task<> _settleUnanswered(bool isNew, PosCustomerFields fields, QString query,
                                    std::optional<RowList> before);
    QCoro::Task<> _saved(QString code, QString name, QString query);

    PosVendedorController &_owner;
    PosVendedorController::State &_state; // the owner's
    const GlobalData &_session;
    LatestRequest _addressReads;
};
