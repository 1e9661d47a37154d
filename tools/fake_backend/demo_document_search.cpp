/*
 * Fills the demo company with sample documents and answers the document search from them. The
 * installer seeds a company once, adding the documents first and settling them together
 * afterwards, then registers responders that share ownership of the company. A search reads the
 * company's documents afresh: it filters them by the request's fields, sorts pointers to them,
 * cuts out one page and only then turns documents into rows. The type and customer lists are
 * worked out from the same documents, so they follow whatever has been issued since.
 */
#include "demo_document_search.h"

#include "demo_company.h"
#include "demo_company_print.h"
#include "demo_shop_profile.h"
#include "fake_backend.h"
#include "support/money_text.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Document = DemoCompany::Document;

constexpr int _pageSize = 50;
// The search's samples carry keys of their own, from this one on.
constexpr int _firstKey = 3001;

const QStringList _types{"FT", "FS", "FR", "NC", "GR"};

// ISO order makes the text sort as the date does, which lets _search compare a period's bounds as
// plain strings.
QString _day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The customers of the customer list who buy most.
QList<Row> _customersOf(const FakeBackend &backend, const DemoCompany &company)
{
    QList<Row> customers;
    for (const QString &code : demoShopProfile(backend).searchCustomers) {
        const Row row = company.customer(code);
        if (!row.isEmpty())
            customers.append(row);
    }
    // The list may not come out empty: _seed takes a remainder by its size.
    if (customers.isEmpty())
        customers.append(Row{{"Entidade", "2"}, {"Nome", "Café Avenida"}, {"Contribuinte", "501234560"}});
    return customers;
}

// `count` documents spread over the last 365 days, each paid (or refunded)
// when it was issued; a few of the last month still open, some cancelled.
// Numbered when the company settles, by date among its other documents.
void _seed(DemoCompany &company, const QList<Row> &customers, int count)
{
    const QDate today = QDate::currentDate();
    for (int i = 0; i < count; ++i) {
        // Whole days back, rounded towards zero: of 300 documents, number 0 is dated today, number
        // 1 goes back 1 day and number 299 goes back 363.
        const QDate date = today.addDays(-(i * 365) / count);
        const Row &customer = customers[(i * 5) % customers.size()];
        Document document;
        document.origin = QStringLiteral("search");
        // Steps of 7 through five types give FT, FR, GR, FS, NC and then FT again.
        document.type = _types[(i * 7) % _types.size()];
        document.series = QStringLiteral("A");
        // Between 00:30 and 01:29, but no later than now, so that a document of today is not dated
        // ahead.
        document.date = std::min(QDateTime(date, QTime(0, 30).addSecs((i % 60) * 60)), QDateTime::currentDateTime());
        document.due = date.addDays(30);
        document.customer = {customer.value(u"Entidade"), customer.value(u"Contribuinte"), customer.value(u"Nome")};
        document.currency = i % 29 == 3 ? QStringLiteral("USD") : QStringLiteral("EUR");
        document.lines = company.sampleLines(1250 + (qint64(i) * 3791) % 98000, quint32(i * 13 + 5), 1 + i % 3);
        document.cancelled = i % 23 == 7;
        if (document.cancelled)
            document.cancelReason = QStringLiteral("Emitido por engano");
        // With 300 documents, numbers 0, 3, 6 and so on up to 24 stay open: 24 is 29 days old, 27
        // is already 32.
        document.closed = !(i % 3 == 0 && date > today.addDays(-30));
        // The payment is the whole total, so the lines must be in place before it.
        if (document.closed && (document.type == u"FT" || document.type == u"NC"))
            document.payments = {{QStringLiteral("NU"), QStringLiteral("Numerário"), document.totalCents()}};
        company.add(std::move(document), _firstKey + i);
    }
    company.settle();
}

// An empty filter or "%" lets any value through. Otherwise the whole value must be equal, ignoring
// case: the text is no pattern, so "F%" does not find "FT".
bool _matches(const QString &wanted, const QString &value)
{
    return wanted.isEmpty() || wanted == u"%" || wanted.compare(value, Qt::CaseInsensitive) == 0;
}

Row _row(const DemoCompany &company, const Document &document)
{
    const DemoCompany::Customer customer = company.namedCustomer(document);
    // Can be below zero; the row shows its size without the sign.
    const qint64 owed = company.owedCents(document);
    return Row{{"Documento", document.internalId},
               {"Tipo_Documento", document.type},
               {"Descricao_Tipo_Documento", company.typeName(document.type)},
               {"Serie", document.series},
               // The number alone: the grid puts the type and series
               // before it and sorts the column by it as a number.
               {"Numero_Documento", document.number},
               {"Numero_Visivel", document.number},
               {"Data_Documento", _day(document.date.date())},
               {"Data_Vencimento", _day(document.due.isValid() ? document.due : document.date.date())},
               {"Entidade", customer.entity},
               {"Nome_Entidade", customer.name},
               {"Moeda", document.currency},
               {"Valor_Total", MoneyText::formatCents(document.totalCents())},
               {"Valor_Divida", MoneyText::formatCents(owed < 0 ? -owed : owed)},
               {"Anulado", document.cancelled ? "1" : "0"},
               {"Fechado", document.closed ? "1" : "0"},
               {"Interno", "0"},
               {"Sistema", "Brevant"}};
}

// The company's documents of the period, newest first, 50 a page, the
// first row of each page carrying Total.
FakeBackend::Reply _search(const DemoCompany &company, const Request &request)
{
    const Row fields = request.children(QStringLiteral("xml"));
    const QString start = fields.value(u"Inicio", "1900-01-01");
    const QString end = fields.value(u"Fim", "2099-12-31");
    const QString number = fields.value(u"Numero_Documento", "%").trimmed();
    QList<const Document *> found;
    for (const Document &document : company.documents()) {
        const QString date = _day(document.date.date());
        const QString customer = company.namedCustomer(document).entity;
        // Both ends of the period count. A document without a number is left out, whatever the
        // filters.
        if (date < start || date > end || document.number.isEmpty() || !_matches(fields.value(u"Entidade"), customer)
            || !_matches(fields.value(u"Tipo_Documento"), document.type)
            || !_matches(fields.value(u"Moeda"), document.currency))
            continue;
        // The number alone finds that number in any type and series; the full text, with type and
        // series, narrows it to one of them.
        if (number != u"%" && !number.isEmpty() && document.number != number
            && document.numberText().compare(number, Qt::CaseInsensitive) != 0)
            continue;
        found.append(&document);
    }
    std::stable_sort(found.begin(), found.end(), [](const Document *a, const Document *b) {
        // Compared as numbers: as text, key 999 would come ahead of key 3001.
        return a->date != b->date ? a->date > b->date : a->internalId.toInt() > b->internalId.toInt();
    });
    // Pages count from 0; a missing, unreadable or negative one gives the first.
    const int page = qMax(0, request.elementText(QStringLiteral("Page")).toInt());
    RowList rows;
    // Page 2 is rows 100 to 149; a page past the end comes out empty.
    for (const Document *document : found.mid(qsizetype(page) * _pageSize, _pageSize))
        rows.append(_row(company, *document));
    // Counts what was found over all pages; a page without rows has nowhere to carry it.
    if (!rows.isEmpty())
        rows.first().insert(QStringLiteral("Total"), QString::number(found.size()));
    return FakeBackend::ok(FakeBackend::rows(rows));
}

} // namespace

void installDemoDocumentSearch(FakeBackend &backend)
{
    const std::shared_ptr<DemoCompany> company = DemoCompany::on(backend);
    // The origin marks the samples as already there, so installing twice does not add them twice.
    if (!company->holdsOrigin(QStringLiteral("search")))
        _seed(*company, _customersOf(backend, *company), std::max(1, demoShopProfile(backend).searchDocuments));
    backend.setResponder(QStringLiteral("Document.Search"),
                         [company](const Request &request) { return _search(*company, request); });
    // A row's PDF shows that document.
    addDemoCompanyPrints(backend, company);
    backend.setReply(
        QStringLiteral("Document.Search.Lookup.Currency"),
        FakeBackend::ok(FakeBackend::rows({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}, {"Predefinida", "1"}},
                                           Row{{"Moeda", "USD"}, {"Descricao", "Dólar americano"}}})));
    // The types and customers the company's documents have.
    backend.setResponder(QStringLiteral("Document.Search.Lookup.DocumentType"), [company](const Request &) {
        QSet<QString> used;
        for (const Document &document : company->documents())
            used.insert(document.type);
        // Listed in the series book's order, and only types the book knows.
        RowList types;
        for (const DemoSeriesBook::Type &type : company->seriesBook()->types()) {
            if (used.contains(type.code))
                types << Row{{"Tipo_Documento", type.code}, {"Descricao", type.description}};
        }
        return FakeBackend::ok(FakeBackend::rows(types));
    });
    backend.setResponder(QStringLiteral("Document.Search.Entity.Query"), [company](const Request &) {
        QSet<QString> held;
        for (const Document &document : company->documents())
            held.insert(company->namedCustomer(document).entity);
        RowList customers;
        for (const Row &customer : company->customers()) {
            if (held.contains(customer.value(u"Entidade")))
                customers << Row{{"Entidade", customer.value(u"Entidade")}, {"Nome", customer.value(u"Nome")}};
        }
        return FakeBackend::ok(FakeBackend::rows(customers));
    });
}
