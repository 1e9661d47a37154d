/*
 * Fills a shop's day by playing a fixed list of sales through DemoPos: for each one the clock is
 * moved, the lines are put on a free table, the ticket this opened gets its customer and payments,
 * and then it is closed. The issued ticket of the second sale is kept, so that the credit note at
 * the end can name it as its original. The clock is handed back last.
 */
#include "demo_pos_reports.h"

#include "demo_pos.h"

#include <QList>

namespace {

struct Sale {
    QList<std::pair<int, qint64>> lines; // article (its index times 13, wrapped), quantity
    QString type; // empty: the shop's own
    int customer = -1; // of the shop's customers; -1: none named
    QList<std::pair<QString, qint64>> payments; // type, cents; empty: one part of `payment` for all
    QString payment = QStringLiteral("N");
};

QString _freeTable(const DemoPos &pos, int preferred)
{
    // Starts at the table after `preferred` and wraps past 40: 0 tries table 1 first, 39 tries
    // table 40 and then table 1.
    for (int i = 0; i < 40; ++i) {
        const QString table = QString::number((preferred + i) % 40 + 1);
        if (!pos.openTicket(table))
            return table;
    }
    return QStringLiteral("99");
}

} // namespace

void seedDemoPosDay(DemoPos &pos, const QDateTime &now)
{
    const QList<DemoPos::Article> &articles = pos.articles();
    if (articles.isEmpty())
        return;
    const QList<Sale> sales{
        {{{0, 2}, {6, 2}}, {}, -1, {}, "N"},
        {{{1, 1}, {7, 1}}, {}, -1, {}, "M"},
        {{{9, 2}, {4, 2}}, "FR", 1, {}, "V"},
        {{{0, 1}}, {}, -1, {}, "N"},
        {{{11, 1}, {5, 1}, {6, 1}}, {}, -1, {}, "M"},
        {{{2, 3}, {8, 3}}, {}, -1, {}, "N"},
        {{{10, 4}, {9, 4}, {12, 4}}, "FT", 2, {}, "M"},
        {{{3, 2}}, {}, -1, {}, "V"},
        {{{6, 6}}, {}, -1, {}, "N"},
        {{{0, 2}, {7, 2}}, {}, 0, {{"N", 200}, {"M", -1}}, "N"},
        {{{5, 2}, {11, 2}}, {}, -1, {}, "M"},
        {{{1, 1}}, {}, -1, {}, "N"},
        {{{9, 1}, {10, 1}, {4, 1}}, "FR", 0, {}, "N"},
        {{{12, 2}}, {}, -1, {}, "V"},
    };
    const QDateTime midnight(now.date(), QTime(0, 0));
    const int count = int(sales.size()) + 1; // and the credit note
    // The steps lie 19 minutes apart with the credit note last: of 15, index 0 is 285 minutes
    // before now and index 14 is 19. Where that falls before midnight, the step takes minute index
    // + 1 of the day instead, or now if even that is still to come.
    auto stampAt = [&](int index) {
        const QDateTime spread = now.addSecs(-qint64(count - index) * 19 * 60);
        const QDateTime earliest = midnight.addSecs(qint64(index + 1) * 60);
        return spread < earliest ? std::min(earliest, now) : spread;
    };

    QString refunded;
    for (qsizetype i = 0; i < sales.size(); ++i) {
        const Sale &sale = sales.at(i);
        const QDateTime at = stampAt(int(i));
        pos.setClock([at] { return at; });
        const QString table = _freeTable(pos, int(i));
        // The remainder keeps each index within the catalogue, whatever its size: with 20
        // articles, index 7 picks 91 % 20 = 11.
        for (const auto &[index, quantity] : sale.lines)
            pos.insert(QStringLiteral("I"), table, articles.at((index * 13) % articles.size()).reference, quantity,
                       QStringLiteral("0"), QStringLiteral("0"));
        const DemoPos::Ticket *open = pos.openTicket(table);
        if (!open)
            continue;
        const QString ticket = open->number;
        if (sale.customer >= 0 && sale.customer < pos.customers().size())
            pos.setCustomer(ticket, {}, pos.customers().at(sale.customer).value(u"Contribuinte"));
        // A split payment: the first parts as given, the last (-1) the rest.
        qint64 left = open->totalCents();
        // With 950 cents to pay, the parts 200 and -1 become 200 and 750; with 150 to pay they
        // become 150 and 0, so the parts do not exceed the total.
        for (const auto &[type, cents] : sale.payments) {
            const qint64 part = cents < 0 ? left : std::min(cents, left);
            left -= part;
            pos.addPayment(ticket, {type, type, part});
        }
        DemoPos::CloseRequest request;
        request.documentType = sale.type;
        request.paymentType = sale.payment;
        const DemoPos::CloseResult closed = pos.closeTicket(ticket, request);
        if (i == 1 && closed.document)
            refunded = closed.issuedTicket;
    }

    // The credit note: the croissant of the second sale given back.
    if (const DemoPos::Document *source = pos.document(refunded)) {
        const QDateTime at = stampAt(count - 1);
        pos.setClock([at] { return at; });
        const QString table = _freeTable(pos, 20);
        const DemoPos::Line &line = source->lines.last();
        pos.insert(QStringLiteral("I"), table, line.reference, 1, QStringLiteral("0"), QStringLiteral("0"));
        if (const DemoPos::Ticket *open = pos.openTicket(table)) {
            DemoPos::CloseRequest request;
            request.documentType = QStringLiteral("NC");
            request.paymentType = QStringLiteral("N");
            request.originalDocument = source->type + u' ' + source->series + u'/' + source->number;
            request.reason = QStringLiteral("Artigo devolvido pelo cliente");
            pos.closeTicket(open->number, request);
        }
    }
    pos.setClock({});
}
