#pragma once

#include "services/client/write_outcome.h"
#include "services/finance/finance_service.h"

#include <QStringList>

// The filters of an e-invoice search.
struct FiscalFilters {
    QString customer; // "0": all
    QString start;
    QString end;
};

// The e-invoice view: the submissions of a period, the print and the
// e-mail of the ticked ones, and a submission's print.
class FiscalService : public FinanceService {
public:
    using FinanceService::FinanceService;

    // One row per customer code ("Entidade", "Nome"), "0" and blank codes
    // left out; a later row of a code replaces its data and keeps its place.
    QCoro::Task<RowList> customers() const;
    QCoro::Task<RowList> submissions(FiscalFilters filters) const;
    // Prepares the print of the documents ("12,10"): the print row, which
    // names them in `Documentos`. BrevantException when no row comes.
    QCoro::Task<Row> preparePrint(QString documents) const;
    // Marks the documents for e-mail. BrevantException when no row comes.
    QCoro::Task<> selectForEmail(QString documents) const;
    // The print row of a submission's document. BrevantException when no
    // row comes.
    QCoro::Task<Row> printRow(Row submission) const;
    // The reads of a submission's print preview: its document's print query
    // with the document as field and Query, any other read plainly.
    PrintQuery fiscalPrintQuery() const;

    // What the submissions read again after an e-mail whose outcome is
    // unknown say of it: shown when every document sent now carries the
    // mail mark and one did not before; not shown when none was newly
    // marked; unclear otherwise, also when all were marked before.
    static WriteOutcomes::Reread mailMarksReread(const QStringList &documents, const RowList &before,
                                                 const RowList &after);

private:
    QCoro::Task<RowList> _documentPrint(QString document) const;
};
