#pragma once

#include "pos/services/transport/pos_service.h"

#include <QCoroTask>
#include <QString>

// The stock terminal's write.
// Each sends one request in the full form and completes with what the
// reply says: the rows (read by the caller's rule where callers differ),
// the confirmed write or the value it carries. PosRequestError, as
// _answer with `unfailed`, when there is no usable reply, a fault, an
// error element or a refusing Status; PosSessionExpiredException passes
// through.
class PosStockService : public PosService {
public:
    // SaveStock 2.0: a stock entry (operation "Entrance") or a count
    // ("Stock"). Quantities are sent with every "," made "."; a blank
    // supplier is "0", a blank unit "Un". Completes with the stock document
    // the reply names ("INV A/3"), empty when it names none.
    static QCoro::Task<QString> saveStock(GlobalData session, QString supplierCode, QString grossQuantity, QString quantity,
                                   QString operation, QString product, QString unit);
};
