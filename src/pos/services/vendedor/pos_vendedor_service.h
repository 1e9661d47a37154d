#pragma once

#include "pos/services/transport/pos_service.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QString>

// A customer as the salesperson screen saves it; every text is sent
// trimmed.
struct PosCustomerFields {
    QString code; // empty for a new customer
    QString country;
    QString name;
    QString alias;
    QString activity;
    QString vatNumber;
    QString address;
    QString number;
    QString district;
    QString state;
    QString city;
    QString zipCode;
    QString zip; // the locality that goes with the postal code
    QString contact;
    QString phone;
    QString mobile;
    QString email;
    QString note;
    QString stateRegistration;
    QString municipalRegistration;
    QString color;
};

// The salesperson terminal's lookups, customer save and order.
// Each sends one request in the full form and completes with what the
// reply says: the rows (read by the caller's rule where callers differ),
// the confirmed write or the value it carries. PosRequestError, as
// _answer with `unfailed`, when there is no usable reply, a fault, an
// error element or a refusing Status; PosSessionExpiredException passes
// through.
class PosVendedorService : public PosService {
public:
    // A salesperson lookup ("ReadCountry", "ReadActivity", "ReadState",
    // "ReadCity"): Version "1.0" unless includeVersion is false (then no
    // Version element at all); State only when a state is given. The rows
    // as tableOrEmpresaRows reads them.
    static QCoro::Task<RowList> readVendedorLookup(GlobalData session, QString action, QString query,
                                                 std::optional<QString> state = std::nullopt,
                                                 bool includeVersion = true);

    using CustomerFields = PosCustomerFields;
    // SaveEntity 2.0: Query the code ("0" for a new customer), then its 27
    // elements (type "C"; both registrations and the colour twice, under
    // both names). Completes with the customer's code as the reply gives it
    // (its first Entidade, Entity or Numero), empty when it gives none.
    static QCoro::Task<QString> saveEntity(GlobalData session, CustomerFields fields);
    // What that save sends, as a customer read back holds it: each field
    // once, under its record key or the names the record may give it (the
    // date the server fills in, and a new customer's code, aside).
    static WriteOutcomes::Sent savedEntity(const CustomerFields &fields);
    // SaveRequest 2.0 "Encomenda": one line of the customer's order; amounts
    // with "," made "."; a blank unit is "Un".
    static QCoro::Task<> saveRequest(GlobalData session, QString addressCode, QString discount, QString customerCode,
                                     QString price, QString product, QString quantity, QString unit);
    // CloseRequest 2.0 "Encomenda": closes the customer's open order.
    // Completes with the rows of the document made (tableOrEmpresaRows), none
    // when they do not read: the order is closed all the same.
    static QCoro::Task<RowList> closeRequest(GlobalData session, QString addressCode, QString customerCode);
};
