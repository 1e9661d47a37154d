#pragma once

#include "pos/models/pos_report_row.h"
#include "pos/services/transport/pos_service.h"

#include <QCoroTask>
#include <QString>

// The point of sale's reports and latest documents.
// Each sends one request in the full form and completes with what the
// reply says: the rows (read by the caller's rule where callers differ),
// the confirmed write or the value it carries. PosRequestError, as
// _answer with `unfailed`, when there is no usable reply, a fault, an
// error element or a refusing Status; PosSessionExpiredException passes
// through.
class PosReportService : public PosService {
public:
    // Pos.Report 1.0 of a report ("1" to "4"), read by PosReportFormat.
    static QCoro::Task<QList<PosReportRow>> getPosReport(GlobalData session, QString reportId);
    // POS.Get 0.2 "%": the rows of the company's latest documents
    // (readPosSoapRows).
    static QCoro::Task<RowList> lastDocuments(GlobalData session);
};
