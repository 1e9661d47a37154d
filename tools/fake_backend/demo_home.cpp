#include "demo_home.h"

#include "demo_document_search.h"
#include "demo_finance.h"
#include "demo_repairs.h"
#include "demo_sign_in.h"
#include "fake_backend.h"

#include "support/money_text.h"

#include <QDate>

namespace {

bool _english(const QString &language)
{
    const QString code = language.trimmed().toUpper();
    return code == u"GB" || code == u"US" || code.startsWith(u"EN");
}

QString _month(int month, bool english)
{
    static const QStringList portuguese{"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                        "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    static const QStringList inEnglish{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return (english ? inEnglish : portuguese).value(month - 1);
}

// The month's first day, `back` months before this one.
QDate _monthStart(const QDate &today, int back)
{
    return QDate(today.year(), today.month(), 1).addMonths(-back);
}

// Signed sales of each document, by the day it was issued.
QList<std::pair<QDate, qint64>> _sales(const FakeBackend &backend, const DemoPos *pos)
{
    QList<std::pair<QDate, qint64>> sales;
    for (const Row &row : demoSearchDocuments(backend)) {
        const QString type = row.value(u"Tipo_Documento");
        if (row.value(u"Anulado") == u"1" || type == u"GR")
            continue;
        const qint64 cents = MoneyText::readCents(row.value(u"Valor_Total")).value_or(0);
        sales.append({QDate::fromString(row.value(u"Data_Documento"), Qt::ISODate), type == u"NC" ? -cents : cents});
    }
    if (pos) {
        for (const DemoPos::Document &document : pos->documents())
            sales.append({document.date.date(), document.type == u"NC" ? -document.totalCents()
                                                                        : document.totalCents()});
    }
    return sales;
}

QString _euros(qint64 cents)
{
    return MoneyText::formatCentsWithPoint(cents);
}

RowList _home(const FakeBackend &backend, const DemoPos *pos, const QString &language)
{
    const bool english = _english(language);
    const QDate today = QDate::currentDate();
    const QList<std::pair<QDate, qint64>> sales = _sales(backend, pos);
    qint64 day = 0;
    qint64 month = 0;
    QList<qint64> months(6, 0);
    QList<int> debtors(3, 0);
    for (const auto &[date, cents] : sales) {
        if (date == today)
            day += cents;
        for (int back = 0; back < 6; ++back) {
            if (date >= _monthStart(today, back) && date < _monthStart(today, back - 1))
                months[5 - back] += cents;
        }
    }
    month = months.last();
    for (const Row &row : demoSearchDocuments(backend)) {
        const QDate date = QDate::fromString(row.value(u"Data_Documento"), Qt::ISODate);
        if (MoneyText::readCents(row.value(u"Valor_Divida")).value_or(0) == 0)
            continue;
        for (int back = 0; back < 3; ++back) {
            if (date >= _monthStart(today, back) && date < _monthStart(today, back - 1))
                ++debtors[2 - back];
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
    for (int back = 5; back >= 0; --back)
        rows.append(Row{{"Tipo", "Grafico"}, {"Codigo", "VendasMensaisData"},
                        {"Valor", QString::number(months[5 - back] / 100)},
                        {"Etiqueta", _month(_monthStart(today, back).month(), english)}});
    static const int newCustomers[] = {4, 6, 3};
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

void installDemoHome(FakeBackend &backend, std::shared_ptr<const DemoPos> pos)
{
    FakeBackend *server = &backend;
    backend.setResponder(QStringLiteral("Home.Read"), [server, pos](const FakeBackend::Request &request) {
        return FakeBackend::ok(
            FakeBackend::rows(_home(*server, pos.get(), demoSessionLanguage(*server, request.session))));
    });
}
