#pragma once

#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/transport/pos_service.h"

#include <QCoroTask>
#include <QString>

// The point of sale's customer and supplier reads.
// Each sends one request in the full form and completes with what the
// reply says: the rows (read by the caller's rule where callers differ),
// the confirmed write or the value it carries. PosRequestError, as
// _answer with `unfailed`, when there is no usable reply, a fault, an
// error element or a refusing Status; PosSessionExpiredException passes
// through.
class PosCustomerService : public PosService {
public:
    //
    // Each sends one request in the full form and completes with what the
    // reply says: the rows (read by the caller's rule where callers differ),
    // the confirmed write or the value it carries. PosRequestError, as
    // _answer with `unfailed`, when there is no usable reply, a fault, an
    // error element or a refusing Status; PosSessionExpiredException passes
    // through.

    // ReadEntity 2.0 / ReadSupplier 2.0 with the trimmed text as Query;
    // `abort` stops it once nobody waits for it.
    static QCoro::Task<RowList> searchEntities(GlobalData session, QString search, RowRule rows = entitySearchRows,
                                               std::shared_ptr<RequestAbort> abort = {});
    static QCoro::Task<RowList> searchSuppliers(GlobalData session, QString search, RowRule rows = entitySearchRows);
    // The customers with this tax number: ReadEntity 2.0 of the number
    // normalized for `country`, its rows kept by
    // EntityTaxIdService::customersWithTaxId. Nothing is sent for a number
    // that normalizes to nothing (no rows).
    static QCoro::Task<RowList> customersWithTaxId(GlobalData session, QString country, QString taxId,
                                                   std::shared_ptr<RequestAbort> abort = {});
    static QCoro::Task<RowList> searchParties(GlobalData session, QString action, QString search,
                                              RowRule rows = entitySearchRows,
                                              std::shared_ptr<RequestAbort> abort = {});
    // ReadEntity 1.0: one customer's full record.
    static QCoro::Task<RowList> readEntityDetail(GlobalData session, QString customerCode,
                                                 RowRule rows = entitySearchRows);
    // ReadAddress 2.0: the customer's delivery addresses (tableOrEmpresaRows).
    static QCoro::Task<RowList> readEntityAddresses(GlobalData session, QString customerCode);
};
