/*
 * Sends the shared finance requests through one SessionClient and turns their replies into rows or
 * a header text. The small wrappers hand back the client's task directly, while the methods that
 * must inspect a reply await it first. An empty reply is tolerated for the company header, which
 * has a fallback, but is an error for a print row.
 */
#include "services/finance/finance_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"

FinanceService::FinanceService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _requests(std::move(client), std::move(session))
{ }

QCoro::Task<RowList> FinanceService::_execute(QString action, Row fields, QString query) const
{
    return _requests.execute(std::move(action), std::move(fields), std::move(query));
}

QCoro::Task<RowList> FinanceService::_read(QString action, Row fields, QString query) const
{
    return _requests.read(std::move(action), std::move(fields), std::move(query));
}

QCoro::Task<RowList> FinanceService::_query(QString action, QString search) const
{
    return _requests.query(std::move(action), std::move(search));
}

QString FinanceService::headerOf(const RowList &rows, const BrevantSession &session)
{
    // A missing row and a blank `Cabecalho` are treated alike. The server's header is returned as
    // it came, markup included; the fallback name is escaped because it is placed inside markup
    // here.
    const QString given = rows.isEmpty() ? QString() : rows.first().value(u"Cabecalho");
    if (!given.trimmed().isEmpty())
        return given;
    const QString company = session.descricao.trimmed().isEmpty() ? session.empresa : session.descricao;
    return QStringLiteral("<strong>") + company.toHtmlEscaped() + QStringLiteral("</strong>");
}

QCoro::Task<QString> FinanceService::companyHeader(QString query) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const BrevantSession session = _requests.session();
    const RowList rows = co_await _read(QStringLiteral("Company.Header"), Row(), std::move(query));
    co_return headerOf(rows, session);
}

QCoro::Task<RowList> FinanceService::currencies(QString query) const
{
    return _read(QStringLiteral("Lookup.Currency"), {}, std::move(query));
}

QCoro::Task<RowList> FinanceService::addresses(QString customer) const
{
    // Not a coroutine, so the braced row is complete before the task is handed back and needs no
    // named local, unlike the one in documentPrintRow.
    return _read(QStringLiteral("Entity.Address.Query"), Row{{QStringLiteral("Entidade"), customer}}, customer);
}

Row FinanceService::_statementRow(const RowList &rows)
{
    // Checked before first(), which must not be called on an empty list.
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não confirmou os dados de impressão."),
                               BrevantException::serviceError);
    return rows.first();
}

QCoro::Task<Row> FinanceService::documentPrintRow(QString document) const
{
    // Named first: gcc cannot keep a braced list alive across the suspension.
    const Row fields{{QStringLiteral("Documento"), document}};
    // The document goes out twice, as a field and as the Query, so both must keep naming the same
    // one.
    const RowList rows = co_await _read(QStringLiteral("Document.Print.Query"), fields, document);
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não devolveu o relatório do documento."),
                               BrevantException::serviceError);
    co_return rows.first();
}

PrintQuery FinanceService::printQuery() const
{
    // Captures a copy of the request client, not `this`, so the returned function stays usable
    // after the service is gone.
    return [requests = _requests](QString action, QString search) {
        return requests.query(std::move(action), std::move(search));
    };
}
