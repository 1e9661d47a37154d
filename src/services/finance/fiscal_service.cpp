/*
 * Runs the e-invoice requests on top of FinanceService: it lists customers and submissions,
 * prepares prints, selects documents for e-mail and judges from two readings whether an e-mail
 * went through. Operations that need an answer treat a reply without rows as a failure. The
 * document list is passed on as comma-separated text, and preparePrint writes it back into the row
 * it returns.
 */
#include "services/finance/fiscal_service.h"

#include "services/client/brevant_exception.h"
#include "services/finance/fiscal_rows.h"

#include <QHash>
#include <QSet>

namespace {

const QString _documentPrintQuery = QStringLiteral("Fiscal.Document.Print.Query");

BrevantException _noAnswer()
{
    return BrevantException(QStringLiteral("O servidor não respondeu."), BrevantException::serviceError);
}

} // namespace

QCoro::Task<RowList> FiscalService::customers() const
{
    const RowList rows = co_await _read(QStringLiteral("Fiscal.Entity.Query"));
    RowList options;
    // Maps a code to its index in `options`, which stays valid because rows are only appended or
    // overwritten. Codes 5, 7, 5 give two rows: the second 5 in first place, then 7.
    QHash<QString, qsizetype> placeOf;
    for (const Row &row : rows) {
        const QString code = row.value(u"Entidade").trimmed();
        if (code.isEmpty() || code == u"0")
            continue;
        if (const auto at = placeOf.constFind(code); at != placeOf.constEnd()) {
            options[*at] = row;
        } else {
            placeOf.insert(code, options.size());
            options.append(row);
        }
    }
    co_return options;
}

QCoro::Task<RowList> FiscalService::submissions(FiscalFilters filters) const
{
    return _read(QStringLiteral("Fiscal.Query"),
                 Row{{QStringLiteral("Entidade"), filters.customer},
                     {QStringLiteral("Inicio"), filters.start},
                     {QStringLiteral("Fim"), filters.end}});
}

QCoro::Task<Row> FiscalService::preparePrint(QString documents) const
{
    // Named first: gcc cannot keep a braced list alive across the suspension.
    const Row fields{{QStringLiteral("Documentos"), documents}};
    const RowList rows = co_await _execute(QStringLiteral("Fiscal.Print.Prepare"), fields);
    if (rows.isEmpty())
        throw _noAnswer();
    Row printRow = rows.first();
    // Set from the argument, replacing whatever the reply held, so that loadFiscalEmailRecipients
    // later reads exactly the documents that were asked for.
    printRow.insert(QStringLiteral("Documentos"), documents);
    co_return printRow;
}

QCoro::Task<> FiscalService::selectForEmail(QString documents) const
{
    const Row fields{{QStringLiteral("Documentos"), documents}};
    const RowList rows = co_await _execute(QStringLiteral("Fiscal.Email.Select"), fields);
    // The row's content is not examined; its presence is the confirmation.
    if (rows.isEmpty())
        throw _noAnswer();
}

QCoro::Task<RowList> FiscalService::_documentPrint(QString document) const
{
    return _read(_documentPrintQuery, Row{{QStringLiteral("Documento"), document}}, document);
}

QCoro::Task<Row> FiscalService::printRow(Row submission) const
{
    const QString document = submission.value(u"Documento", QString(""));
    const RowList rows = co_await _documentPrint(document);
    if (rows.isEmpty())
        throw _noAnswer();
    co_return rows.first();
}

PrintQuery FiscalService::fiscalPrintQuery() const
{
    // Captures a copy of the service so the preview can outlive this object. The print query is
    // singled out because it must carry the document as a field too, which a plain _query does not
    // add.
    return [service = *this](QString action, QString key) -> QCoro::Task<RowList> {
        if (action == _documentPrintQuery)
            return service._documentPrint(std::move(key));
        return service._query(std::move(action), std::move(key));
    };
}

// Compares the sets of marked documents before and after. With 12 and 10 sent and 12 marked
// before, finding both marked now is shown, and finding 12 alone is not shown. With three sent and
// none marked before, one new mark is unclear.
WriteOutcomes::Reread FiscalService::mailMarksReread(const QStringList &documents, const RowList &before,
                                                     const RowList &after)
{
    // Collects distinct documents, and the set's size is later compared with the list's, so
    // `documents` must hold trimmed names without repeats. An empty list comes out as unclear.
    const auto marked = [&documents](const RowList &rows) {
        QSet<QString> found;
        for (const Row &row : rows) {
            if (documents.contains(fiscalDocument(row)) && fiscalMailMark(row))
                found.insert(fiscalDocument(row));
        }
        return found;
    };
    const QSet<QString> then = marked(before);
    const QSet<QString> now = marked(after);
    // Marked already before: the marks cannot tell.
    if (then.size() == documents.size())
        return WriteOutcomes::Reread::unclear;
    if (now == then)
        return WriteOutcomes::Reread::notShown;
    if (now.size() == documents.size())
        return WriteOutcomes::Reread::shown;
    return WriteOutcomes::Reread::unclear;
}
