#include "demo_document_search.h"

#include "demo_pos_customers.h"
#include "demo_report_page.h"
#include "demo_shop_profile.h"
#include "demo_store.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <memory>

namespace {

using Request = FakeBackend::Request;

// The search's documents, as the dashboard finds them.
struct SearchTag;

constexpr int _pageSize = 50;

// The customers of the customer list who buy most.
QList<std::pair<QString, QString>> _customersOf(const FakeBackend &backend)
{
    QList<std::pair<QString, QString>> customers =
        demoNamedCustomers(backend, demoShopProfile(backend).searchCustomers);
    if (customers.isEmpty())
        customers.append({QStringLiteral("C0002"), QStringLiteral("Café Avenida")});
    return customers;
}

const QList<std::pair<QString, QString>> _types{{"FT", "Fatura"},
                                                {"FS", "Fatura simplificada"},
                                                {"FR", "Fatura-recibo"},
                                                {"NC", "Nota de crédito"},
                                                {"GR", "Guia de remessa"}};

QString _money(qint64 cents)
{
    return QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

qint64 _cents(const QString &text)
{
    return text.section(u',', 0, 0).toLongLong() * 100 + text.section(u',', 1, 1).toLongLong();
}

// `count` spread over the last 365 days, newest first; each reserved in
// series A of the shop's book, which numbers them by date among the
// company's other documents.
std::shared_ptr<RowList> _documents(const QList<std::pair<QString, QString>> &customers, DemoSeriesBook &book,
                                    int count)
{
    auto rows = std::make_shared<RowList>();
    const QDate today = QDate::currentDate();
    for (int i = 0; i < count; ++i) {
        const QDate date = today.addDays(-(i * 365) / count);
        const auto &[type, description] = _types[(i * 7) % _types.size()];
        const auto &[code, name] = customers[(i * 5) % customers.size()];
        const int number = count - i;
        const qint64 total = 1250 + (qint64(i) * 3791) % 98000;
        const bool cancelled = i % 23 == 7;
        const bool closed = !cancelled && i % 3 != 0;
        const qint64 debt = closed || cancelled ? 0 : total / (1 + i % 2);
        rows->append(Row{{"Documento", QString::number(3000 + number)},
                         {"Tipo_Documento", type},
                         {"Descricao_Tipo_Documento", description},
                         {"Serie", QStringLiteral("A")},
                         {"Data_Documento", date.toString(QStringLiteral("yyyy-MM-dd"))},
                         {"Data_Vencimento", date.addDays(30).toString(QStringLiteral("yyyy-MM-dd"))},
                         {"Entidade", code},
                         {"Nome_Entidade", name},
                         {"Moeda", i % 29 == 3 ? QStringLiteral("USD") : QStringLiteral("EUR")},
                         {"Valor_Total", _money(total)},
                         {"Valor_Divida", _money(debt)},
                         {"Anulado", cancelled ? "1" : "0"},
                         {"Fechado", closed ? "1" : "0"},
                         {"Interno", "0"},
                         {"Sistema", "Brevant"}});
        book.reserve(type, QStringLiteral("A"), QDateTime(date, QTime(0, 0)), [rows, i](int inSeries) {
            Row &row = (*rows)[i];
            row.insert(QStringLiteral("Numero_Documento"), QString::number(inSeries));
            // The number alone: the grid puts the type and series before it
            // and sorts the column by it as a number.
            row.insert(QStringLiteral("Numero_Visivel"), QString::number(inSeries));
        });
    }
    book.settle();
    return rows;
}

bool _matches(const QString &wanted, const QString &value)
{
    return wanted.isEmpty() || wanted == u"%" || wanted.compare(value, Qt::CaseInsensitive) == 0;
}

FakeBackend::Reply _search(const RowList &documents, const Request &request)
{
    const Row fields = request.children(QStringLiteral("xml"));
    const QString start = fields.value(u"Inicio", "1900-01-01");
    const QString end = fields.value(u"Fim", "2099-12-31");
    RowList found;
    for (const Row &row : documents) {
        const QString date = row.value(u"Data_Documento");
        if (date < start || date > end || !_matches(fields.value(u"Entidade"), row.value(u"Entidade"))
            || !_matches(fields.value(u"Tipo_Documento"), row.value(u"Tipo_Documento"))
            || !_matches(fields.value(u"Moeda"), row.value(u"Moeda")))
            continue;
        const QString number = fields.value(u"Numero_Documento", "%").trimmed();
        if (number != u"%" && !number.isEmpty() && row.value(u"Numero_Documento") != number
            && row.value(u"Numero_Visivel").compare(number, Qt::CaseInsensitive) != 0)
            continue;
        found << row;
    }
    const int page = qMax(0, request.elementText(QStringLiteral("Page")).toInt());
    RowList rows = found.mid(qsizetype(page) * _pageSize, _pageSize);
    if (!rows.isEmpty())
        rows.first().insert(QStringLiteral("Total"), QString::number(found.size()));
    return FakeBackend::ok(FakeBackend::rows(rows));
}

} // namespace

RowList demoSearchDocuments(const FakeBackend &backend)
{
    const std::shared_ptr<const RowList> documents = DemoStore<const RowList, SearchTag>::of(backend);
    return documents ? *documents : RowList();
}

void installDemoDocumentSearch(FakeBackend &backend, std::shared_ptr<DemoSeriesBook> book)
{
    const QList<std::pair<QString, QString>> customersOf = _customersOf(backend);
    if (!book)
        book = std::make_shared<DemoSeriesBook>();
    const std::shared_ptr<const RowList> documents =
        _documents(customersOf, *book, std::max(1, demoShopProfile(backend).searchDocuments));
    DemoStore<const RowList, SearchTag>::keep(backend, documents);
    backend.setResponder(QStringLiteral("Document.Search"),
                         [documents](const Request &request) { return _search(*documents, request); });
    // A row's PDF shows that document.
    DemoReportPage::addDocuments(backend, [documents](const QString &key) -> std::optional<DemoPrintedDocument> {
        for (const Row &row : *documents) {
            if (row.value(u"Documento") != key)
                continue;
            DemoPrintedDocument printed;
            printed.type = row.value(u"Tipo_Documento");
            printed.title = QStringLiteral("%1 %2 %3/%4")
                                .arg(row.value(u"Descricao_Tipo_Documento"), row.value(u"Tipo_Documento"),
                                     row.value(u"Serie"), row.value(u"Numero_Visivel"));
            printed.entity = row.value(u"Entidade");
            printed.customer = row.value(u"Nome_Entidade");
            printed.date = row.value(u"Data_Documento");
            // The search keeps a document's total alone: one line of goods at
            // the normal rate.
            printed.lines.append(DemoPrintedDocument::totalLine(printed.type == u"NC"
                                                                    ? QStringLiteral("Devolução de mercadorias")
                                                                    : QStringLiteral("Fornecimento de mercadorias"),
                                                                _cents(row.value(u"Valor_Total")), 23));
            if (row.value(u"Anulado") == u"1")
                printed.notes.append(QStringLiteral("ANULADO"));
            return printed;
        }
        return std::nullopt;
    });
    backend.setReply(
        QStringLiteral("Document.Search.Lookup.Currency"),
        FakeBackend::ok(FakeBackend::rows({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}, {"Predefinida", "1"}},
                                           Row{{"Moeda", "USD"}, {"Descricao", "Dólar americano"}}})));
    RowList types;
    for (const auto &[code, description] : _types)
        types << Row{{"Tipo_Documento", code}, {"Descricao", description}};
    backend.setReply(QStringLiteral("Document.Search.Lookup.DocumentType"), FakeBackend::ok(FakeBackend::rows(types)));
    RowList customers;
    for (const auto &[code, name] : customersOf)
        customers << Row{{"Entidade", code}, {"Nome", name}};
    backend.setReply(QStringLiteral("Document.Search.Entity.Query"), FakeBackend::ok(FakeBackend::rows(customers)));
}
