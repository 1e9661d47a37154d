/*
 * Asks the server for a report's figures or the latest documents through the inherited request
 * helpers and hands back the parsed rows.
 */
#include "pos/services/reports/pos_report_service.h"

#include "pos/models/global_data.h"
#include "pos/services/reports/pos_report_format.h"
#include "pos/services/transport/pos_error.h"

QCoro::Task<QList<PosReportRow>> PosReportService::getPosReport(GlobalData session, QString reportId)
{
    const QString reply = co_await _answer(
        session, _request(session, u"Pos.Report").readOnly().version(u"1.0").query(reportId), Confirm::unfailed);
    try {
        co_return PosReportFormat::parseRows(reply);
    } catch (const std::exception &) {
    }
    // Reached only when parsing threw, so callers get a PosRequestError instead of an XML
    // exception.
    throw PosRequestError::unreadable();
}

QCoro::Task<RowList> PosReportService::lastDocuments(GlobalData session)
{
    return _rows(session, _request(session, u"POS.Get").readOnly().version(u"0.2").query(u"%"), readPosSoapRows);
}
