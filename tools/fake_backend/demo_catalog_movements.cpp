/*
 * Invents an article's stock history anew for each request, from its reference and the current
 * time, and stores none of it. A request is checked, its view selects one of three generators, and
 * the rows are then cut to the date range asked for. The buyers and suppliers are gathered once at
 * installation and shared by all articles.
 */
#include "demo_catalog_movements.h"

#include "demo_shop_profile.h"
#include "fake_backend.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <random>

namespace {

using Request = FakeBackend::Request;
using Reply = FakeBackend::Reply;

// Counted before the date range is applied. Every sixth movement is open, so the open view starts
// from 50.
constexpr int _movementCount = 300;

// `supplier` decides the direction, document type, quantity range, price level and lot of a
// movement.
struct Party {
    QString code;
    QString name;
    bool supplier;
};

// The buyers, customers of the customer list, and the suppliers.
QList<Party> _parties(const FakeBackend &backend)
{
    static const QList<std::pair<QString, QString>> customers{{"1", "Pastelaria Estrela, Lda."},
                                                              {"2", "Café Avenida"},
                                                              {"5", "Restaurante O Farol"},
                                                              {"11", "Mercearia São João"},
                                                              {"12", "Hotel Mar Azul, S.A."}};
    QList<Party> parties;
    for (const auto &[code, name] : demoNamedCustomers(backend, demoShopProfile(backend).movementCustomers, customers))
        parties.append({code, name, false});
    // These are added whatever customers come back, so the list is never empty and the remainder
    // by its size in _movements is always defined.
    parties.append({{"F0001", "Distribuidora Lisboa, Lda", true},
                    {"F0002", "Armazéns do Norte, SA", true},
                    {"F0003", "Cooperativa Agrícola de Évora", true}});
    return parties;
}

QString _decimal(double value, int decimals = 2)
{
    return QLocale::c().toString(value, 'f', decimals);
}

// The article's movements of the last three months up to `now`: one that
// would fall later today took place the day before.
RowList _movements(const QList<Party> &parties, const QString &reference, const QDateTime &now, bool openOnly)
{
    // Seeded by the reference, so asking again for the same article and view repeats the same
    // draws. Adding, removing or reordering a draw below changes all the movements that follow it.
    std::mt19937 random(uint(qHash(reference)));
    RowList rows;
    for (int i = 0; i < _movementCount; ++i) {
        const Party &party = parties.at(int(random() % parties.size()));
        // From 0 to 91 days back, between 08:00:00 and 19:59:59. Only a movement dated today can
        // lie after `now`, so the step back never goes beyond those 91 days.
        QDate day = now.date().addDays(-int(random() % 92));
        const QTime time(8 + int(random() % 12), int(random() % 60), int(random() % 60));
        if (QDateTime(day, time) > now)
            day = day.addDays(-1);
        // Purchases always come in; about one customer movement in ten does too, as a return. The
        // document types follow: "VFA" for a supplier, "NCR" for a return, "FT" for a sale.
        const bool in = party.supplier || random() % 10 == 0;
        // Up to 240 units from a supplier and up to 24 for a customer, never 0.
        const int quantity = 1 + int(random() % (party.supplier ? 240 : 24));
        const bool open = i % 6 == 0;
        if (openOnly && !open)
            continue;
        const QString type = party.supplier ? QStringLiteral("VFA") : in ? QStringLiteral("NCR") : QStringLiteral("FT");
        // Document numbers run from 10000 to 10299 for every article, so they identify a movement
        // only together with the reference. Boxes are twelfths of the quantity: 30 units give
        // "2.500". Every fourth row is in "A2".
        Row row{{"Empresa", "1"},
                {"Documento", QString::number(10000 + i)},
                {"Sistema", "0"},
                {"Entidade", party.code},
                {"Nome", party.name},
                {"Descricao", party.supplier ? QStringLiteral("Compra a fornecedor") : QStringLiteral("Venda")},
                {"Armazem", i % 4 ? "A1" : "A2"},
                {"Data_Documento", day.toString(Qt::ISODate)},
                {"Data_Movimento", day.toString(Qt::ISODate) + u'T' + time.toString(Qt::ISODate) + ".000"},
                {"Entrada", in ? QString::number(quantity) : "0"},
                {"Saida", in ? "0" : QString::number(quantity)},
                {"Entrada_Caixa", in ? _decimal(quantity / 12.0, 3) : "0"},
                {"Saida_Caixa", in ? "0" : _decimal(quantity / 12.0, 3)},
                {"Entrada_Barras", "0"},
                {"Saida_Barras", "0"},
                {"Tipo_Documento", type},
                {"Preco_Linha", _decimal((party.supplier ? 0.55 : 1.0) * (0.8 + (random() % 400) / 100.0))},
                {"Estado", open ? "A" : "F"},
                {"Tipo", in ? "E" : "S"}};
        // Only purchases have the field. The lot is the year and the day of the year in three
        // digits: 1 February 2025 gives "L2025-032".
        if (party.supplier)
            row.insert(QStringLiteral("Lote"), QStringLiteral("L%1-%2").arg(day.year()).arg(day.dayOfYear(), 3, 10, QChar(u'0')));
        rows << row;
    }
    // Newest first. The dates are ISO text of fixed width, so comparing them as text follows time,
    // and equal times keep the order they were made in.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.value(u"Data_Movimento") > b.value(u"Data_Movimento");
    });
    return rows;
}

RowList _monthEnds(const QString &reference, const QDate &today)
{
    RowList rows;
    for (int back = 3; back >= 1; --back) {
        // Goes to the first of a month and one day back, which gives the right last day for any
        // month length. On 15 May 2025 the rows are 28 February, 31 March and 30 April, the first
        // with process "FM202502". The current month has no record yet.
        const QDate first = today.addMonths(-back + 1);
        const QDate end(first.year(), first.month(), 1);
        const QDate last = end.addDays(-1);
        rows << Row{{"Ano", QString::number(last.year())},
                    {"Mes", QString::number(last.month())},
                    {"Dia", QString::number(last.day())},
                    {"Referencia", reference},
                    {"Existencias", _decimal(40 + back * 13.5, 3)},
                    {"Preco_Ultima_Compra", _decimal(0.62 + back * 0.03)},
                    {"Activo", "1"},
                    {"Servico", "0"},
                    {"Data", last.toString(Qt::ISODate) + "T23:59:59"},
                    {"Processo", QStringLiteral("FM%1%2").arg(last.year()).arg(last.month(), 2, 10, QChar(u'0'))}};
    }
    return rows;
}

RowList _counts(const QString &reference, const QDate &today)
{
    RowList rows;
    const QStringList users{"ana", "rui", "marta"};
    for (int i = 0; i < 6; ++i) {
        // Counts lie 3, 17, 31, 45, 59 and 73 days back. Only the latest is still unprocessed, and
        // the figures are the same for every article.
        const QDate day = today.addDays(-14 * i - 3);
        rows << Row{{"Referencia", reference},
                    {"Unidade", "UN"},
                    {"Quantidade", _decimal(30 + i * 4.5, 3)},
                    {"Data", day.toString(Qt::ISODate) + "T19:30:00"},
                    {"Utilizador", users.at(i % users.size())},
                    {"Diferenca", _decimal(i % 3 == 0 ? -1.0 * i : 0.5 * i, 3)},
                    {"Processado", i ? "1" : "0"},
                    {"Eliminado", "0"}};
    }
    return rows;
}

// The rows whose date lies in the range; a range that does not read keeps none.
RowList _inRange(const RowList &rows, const char *key, const QDate &from, const QDate &to)
{
    RowList kept;
    for (const Row &row : rows) {
        // The first ten characters are the date, so this reads both plain dates and those with a
        // time. Both ends of the range are included, and a row whose date does not parse is
        // dropped.
        const QDate day = QDate::fromString(row.value(QString::fromLatin1(key)).left(10), Qt::ISODate);
        if (day.isValid() && day >= from && day <= to)
            kept << row;
    }
    return kept;
}

Reply _query(const QList<Party> &parties, const Request &request)
{
    const QString reference = request.elementText(QStringLiteral("Referencia")).trimmed();
    const QString view = request.elementText(QStringLiteral("Movimento")).trimmed();
    const QDate from = QDate::fromString(request.elementText(QStringLiteral("Inicio")).trimmed(), Qt::ISODate);
    const QDate to = QDate::fromString(request.elementText(QStringLiteral("Fim")).trimmed(), Qt::ISODate);
    if (reference.isEmpty() || !from.isValid() || !to.isValid())
        return FakeBackend::ok(FakeBackend::rows({Row{{"Erro", "1"}, {"Erro_Texto", "Pedido incompleto."}}}));
    // The clock is read once, so `today` and `now` agree even when the request runs across
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    RowList rows;
    // A view that is none of the three names, an empty one included, gets all the movements.
    if (view == u"final_mes")
        rows = _inRange(_monthEnds(reference, today), "Data", from, to);
    else if (view == u"imerla")
        rows = _inRange(_counts(reference, today), "Data", from, to);
    else
        rows = _inRange(_movements(parties, reference, now, view == u"aberto"), "Data_Documento", from, to);
    return FakeBackend::ok(FakeBackend::rows(rows));
}

} // namespace

void installDemoCatalogMovements(FakeBackend &backend)
{
    // The responder owns its copy of the parties, made here, so a request needs neither the
    // backend nor the shop profile.
    backend.setResponder(QStringLiteral("Catalog.CurrentAccount.Query"),
                         [parties = _parties(backend)](const Request &request) { return _query(parties, request); });
}
