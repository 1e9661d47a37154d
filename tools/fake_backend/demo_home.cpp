/*
 * Works out the dashboard rows and the monthly figures behind them, keeping no state of its own. A
 * read asks for the session's language, then _home gathers the signed sales, the debts, the
 * repairs and the customers and turns them into indicator rows followed by chart rows. The chart
 * lists run oldest first, so a value found by going back from this month is stored at the last
 * index less that many months. The company is looked up again at each request and may be absent,
 * which leaves sales and debtors at zero.
 */
#include "demo_home.h"

#include "demo_company.h"
#include "demo_finance.h"
#include "demo_pos_customers.h"
#include "demo_repairs.h"
#include "demo_shop_profile.h"
#include "demo_sign_in.h"
#include "fake_backend.h"

#include "support/money_text.h"

#include <QDate>
#include <algorithm>

namespace {

bool _english(const QString &language)
{
    // Codes are compared in capitals, so "en-gb" becomes "EN-GB" and counts as English; any other
    // code, the empty one included, gets Portuguese.
    const QString code = language.trimmed().toUpper();
    return code == u"GB" || code == u"US" || code.startsWith(u"EN");
}

QString _month(int month, bool english)
{
    static const QStringList portuguese{"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                        "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    static const QStringList inEnglish{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Months count from 1 and the lists from 0; value() gives an empty text for a number outside 1
    // to 12, where indexing would assert.
    return (english ? inEnglish : portuguese).value(month - 1);
}

// The month's first day, `back` months before this one.
QDate _monthStart(const QDate &today, int back)
{
    // Starting from day 1 keeps addMonths from shortening a date such as the 31st. A back of -1
    // gives the start of next month, which _home uses as an upper bound.
    return QDate(today.year(), today.month(), 1).addMonths(-back);
}

// Signed sales of each document of the company, by the day it was issued:
// its finalised invoices, simplified invoices, invoice-receipts and cash
// sales, whichever part issued them, less its credit notes.
QList<std::pair<QDate, qint64>> _sales(const FakeBackend &backend)
{
    const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend);
    return company ? company->sales() : QList<std::pair<QDate, qint64>>();
}

QString _euros(qint64 cents)
{
    return MoneyText::formatCentsWithPoint(cents);
}

} // namespace

QList<int> demoNewCustomers(const FakeBackend &backend)
{
    QList<int> counts(3, 0);
    const RowList listed = demoCustomerList(backend);
    const QHash<QString, int> recent = demoShopProfile(backend).newCustomers;
    for (auto it = recent.cbegin(); it != recent.cend(); ++it) {
        const bool known = std::any_of(listed.cbegin(), listed.cend(),
                                       [&it](const Row &row) { return row.value(u"Entidade") == it.key(); });
        // A customer new 0 months ago lands at index 2 and one new 2 months ago at index 0; older
        // ones, and those not in the customer list, are left out.
        if (known && it.value() >= 0 && it.value() < 3)
            ++counts[2 - it.value()];
    }
    counts[2] += demoCreatedCustomerCount(backend);
    return counts;
}

namespace {

RowList _home(const FakeBackend &backend, const QString &language)
{
    const bool english = _english(language);
    const QDate today = QDate::currentDate();
    // Six months from five back, so index 5, the last, is the current month.
    const QList<qint64> months = demoMonthlySales(backend, _monthStart(today, 5), 6);
    qint64 day = 0;
    for (const auto &[date, cents] : _sales(backend)) {
        if (date == today)
            day += cents;
    }
    const qint64 month = months.last();
    // The documents still owed on, by the month they were issued.
    QList<int> debtors(3, 0);
    if (const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend)) {
        for (const DemoCompany::Document &document : company->documents()) {
            const QDate date = document.date.date();
            if (company->owedCents(document) == 0)
                continue;
            // A month runs from its first day up to, but not including, the first day of the next,
            // so a document counts once at most. One issued last month matches at back 1 and adds
            // to index 1.
            for (int back = 0; back < 3; ++back) {
                if (date >= _monthStart(today, back) && date < _monthStart(today, back - 1))
                    ++debtors[2 - back];
            }
        }
    }
    const auto caption = [english](const char *portuguese, const char *inEnglish) {
        return QString::fromUtf8(english ? inEnglish : portuguese);
    };
    RowList rows{
        Row{{"Tipo", "Indicador"}, {"Codigo", "VendasHoje"}, {"Descricao", caption("Vendas de hoje", "Today's sales")},
            {"Valor", _euros(day)}, {"Unidade", "EUR"}, {"Grupo", "sales"}},
        Row{{"Tipo", "Indicador"}, {"Codigo", "VendasMes"}, {"Descricao", caption("Vendas do mês", "Sales this month")},
            {"Valor", _euros(month)}, {"Unidade", "EUR"}, {"Grupo", "sales"}},
        Row{{"Tipo", "Indicador"}, {"Codigo", "Dividas"}, {"Descricao", caption("Dívidas de clientes", "Customer debts")},
            {"Valor", _euros(demoOpenDebtCents(backend))}, {"Unidade", "EUR"}, {"Grupo", "debt"}},
        Row{{"Tipo", "Indicador"}, {"Codigo", "Reparacoes"}, {"Descricao", caption("Reparações abertas", "Open repairs")},
            {"Valor", QString::number(demoOpenRepairCount(backend))}, {"Grupo", "work"}},
        Row{{"Tipo", "Indicador"}, {"Codigo", "StockBaixo"},
            {"Descricao", caption("Artigos com stock baixo", "Articles low in stock")}, {"Valor", "12"}, {"Grupo", "warn"}},
    };
    // The chart takes whole euros: the integer division turns 12399 cents into 123. With back at 5
    // the index is 0, so the points run from the oldest month to this one.
    for (int back = 5; back >= 0; --back)
        rows.append(Row{{"Tipo", "Grafico"}, {"Codigo", "VendasMensaisData"},
                        {"Valor", QString::number(months[5 - back] / 100)},
                        {"Etiqueta", _month(_monthStart(today, back).month(), english)}});
    const QList<int> newCustomers = demoNewCustomers(backend);
    for (int back = 2; back >= 0; --back) {
        const QString label = _month(_monthStart(today, back).month(), english);
        rows.append(Row{{"Tipo", "Grafico"}, {"Codigo", "DividasMensaisData"},
                        {"Valor", QString::number(debtors[2 - back])}, {"Etiqueta", label}});
        rows.append(Row{{"Tipo", "Grafico"}, {"Codigo", "ClientesNovosData"},
                        {"Valor", QString::number(newCustomers[2 - back])}, {"Etiqueta", label}});
    }
    return rows;
}

} // namespace

QList<qint64> demoMonthlySales(const FakeBackend &backend, const QDate &first, int months)
{
    const QDate start(first.year(), first.month(), 1);
    QList<qint64> totals(std::max(0, months), 0);
    for (const auto &[date, cents] : _sales(backend)) {
        // Months from the start, across years: from November to the next January is 12 + 1 - 11 =
        // 2. Sales before the start give a negative index and are skipped.
        const int month = (date.year() - start.year()) * 12 + date.month() - start.month();
        if (date.isValid() && month >= 0 && month < totals.size())
            totals[month] += cents;
    }
    return totals;
}

void installDemoHome(FakeBackend &backend)
{
    FakeBackend *server = &backend;
    backend.setResponder(QStringLiteral("Home.Read"), [server](const FakeBackend::Request &request) {
        return FakeBackend::ok(FakeBackend::rows(_home(*server, demoSessionLanguage(*server, request.session))));
    });
}
