// The ticket the sales screen works on, driven without any window: what a
// read, a table change, a close and an entry commit leave of it.
#include "pos/services/tickets/pos_ticket_read.h"
#include "pos/services/tickets/pos_ticket_session.h"

#include <QTest>

namespace {

const QDateTime _now(QDate(2026, 3, 2), QTime(12, 0));

LinhaPos _line(const QString &number, const QString &reference, const QString &total)
{
    return LinhaPos{.Numero_Linha = number,
                    .Referencia = reference,
                    .Descricao = reference,
                    .Quantidade = "1",
                    .Valor = total,
                    .Valor_Linha_Total = total};
}

// A read of ticket `ticket` with one line of 1,50 and, when given, the
// customer the ticket row names.
PosTicketRead _read(const QString &ticket, const Row &customer = {}, std::optional<QDateTime> opened = std::nullopt)
{
    PosTicketRead read;
    Row row = customer;
    row.insert(QStringLiteral("Talao"), ticket);
    read.ticketRow = row;
    read.lines.ticket = ticket;
    read.lines.lines = {_line("1", "CAF01", "1,50")};
    read.lines.subtotalCents = 122;
    read.lines.taxCents = 28;
    read.lines.totalCents = 150;
    read.opened = opened;
    return read;
}

const PosEntitySearchResult _chosen{.entityCode = "77", .name = "Ana Lopes", .taxId = "501234560", .email = "a@b.pt"};

} // namespace

class TestPosTicketSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aReadBecomesTheTicket()
    {
        PosTicketSession session;
        session.setTable(QStringLiteral("5"));
        session.applyRead(_read("41"), "PT", _now);
        QCOMPARE(session.ticket(), QStringLiteral("41"));
        QCOMPARE(session.lines().size(), 1);
        QCOMPARE(session.panel().lines.size(), 1);
        QCOMPARE(session.panel().lines.first().totalCents, 150);
        QCOMPARE(session.subtotalCents(), std::optional<qint64>(122));
        QCOMPARE(session.taxCents(), std::optional<qint64>(28));
        QCOMPARE(session.totalCents(), std::optional<qint64>(150));
        // The table, the ticket, the total, then each line as number, reference, quantity, price and total.
        QCOMPARE(session.snapshot("5"),
                 QStringLiteral("[\"5\",\"41\",1.5,[\"[\\\"1\\\",\\\"CAF01\\\",\\\"1\\\",\\\"1,50\\\",\\\"1,50\\\"]\"]]"));
    }

    // A customer chosen on this terminal stays while the ticket names none,
    // and goes when the server's ticket is another one or names its own.
    void theCustomerOfARead_data()
    {
        QTest::addColumn<QString>("ticket"); // the ticket read (the held one is "41")
        QTest::addColumn<Row>("named"); // what the ticket row names
        QTest::addColumn<QString>("entity"); // the customer's code after the read, "-" for none
        QTest::addColumn<QString>("vat");
        QTest::newRow("same ticket, names none") << "41" << Row{} << "77"
                                                 << "501234560";
        QTest::newRow("same ticket, final consumer") << "41" << Row{{"Entidade", "99999990"}} << "77"
                                                     << "501234560";
        QTest::newRow("same ticket, code 0") << "41" << Row{{"Entidade", "0"}} << "77"
                                             << "501234560";
        QTest::newRow("same ticket, its own customer")
            << "41" << Row{{"Entidade", "12"}, {"Nome", "Rui"}, {"Contribuinte", "123456789"}} << "12"
            << "123456789";
        QTest::newRow("another ticket, names none") << "42" << Row{} << "-"
                                                    << "";
        QTest::newRow("another ticket, a tax number only") << "42" << Row{{"Contribuinte", "123456789"}} << "-"
                                                           << "123456789";
    }

    void theCustomerOfARead()
    {
        QFETCH(QString, ticket);
        QFETCH(Row, named);
        QFETCH(QString, entity);
        QFETCH(QString, vat);
        PosTicketSession session;
        session.setTable(QStringLiteral("5"));
        session.applyRead(_read("41"), "PT", _now);
        session.setCustomer(_chosen, _chosen.taxId);
        session.applyRead(_read(ticket, named), "PT", _now);
        QCOMPARE(session.customer() ? session.customer()->entityCode : QStringLiteral("-"), entity);
        QCOMPARE(session.vat(), vat);
        QCOMPARE(session.ticketVat(), named.value(u"Contribuinte"));
    }

    // The waiting time starts when the ticket was opened: the server's
    // time when it says, else the first read that saw lines.
    void theOpeningTime()
    {
        PosTicketSession session;
        session.applyRead(_read("41"), "PT", _now);
        QCOMPARE(session.openedAt(), std::optional<QDateTime>(_now));
        session.applyRead(_read("41"), "PT", _now.addSecs(60));
        QCOMPARE(session.openedAt(), std::optional<QDateTime>(_now));
        const QDateTime server = _now.addSecs(-600);
        session.applyRead(_read("41", {}, server), "PT", _now);
        QCOMPARE(session.openedAt(), std::optional<QDateTime>(server));
        PosTicketRead empty = _read("41", {}, server);
        empty.lines.lines.clear();
        session.applyRead(empty, "PT", _now);
        QCOMPARE(session.openedAt(), std::nullopt);
        QVERIFY(!session.hasPanelLines());
    }

    // What each change of ticket leaves: another table nothing of the old
    // one; a close nothing, with zero totals; an entry commit the customer
    // for the next entry, with only the total known.
    void whatAChangeLeaves_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("customerStays");
        QTest::addColumn<std::optional<qint64>>("subtotal");
        QTest::newRow("another table") << "table" << false << std::optional<qint64>(0);
        QTest::newRow("closed") << "close" << false << std::optional<qint64>(0);
        QTest::newRow("entry committed") << "entry" << true << std::optional<qint64>();
    }

    void whatAChangeLeaves()
    {
        QFETCH(QString, change);
        QFETCH(bool, customerStays);
        QFETCH(std::optional<qint64>, subtotal);
        PosTicketSession session;
        session.setTable(QStringLiteral("5"));
        session.applyRead(_read("41"), "PT", _now);
        session.setCustomer(_chosen, _chosen.taxId);
        session.setLineMode(QStringLiteral("E"));
        if (change == u"table")
            session.switchTable(QStringLiteral("7"));
        else if (change == u"close")
            session.clearAfterClose();
        else
            session.clearAfterEntry();
        QCOMPARE(session.table(), change == u"table" ? QStringLiteral("7") : QStringLiteral("5"));
        QVERIFY(session.ticket().isEmpty());
        QVERIFY(session.lines().isEmpty());
        QVERIFY(!session.hasPanelLines());
        QCOMPARE(session.totalCents(), std::optional<qint64>(0));
        QCOMPARE(session.subtotalCents(), subtotal);
        QCOMPARE(session.taxCents(), subtotal);
        QCOMPARE(session.openedAt(), std::nullopt);
        QCOMPARE(session.customer().has_value(), customerStays);
        QCOMPARE(session.vat().isEmpty(), !customerStays);
        // A close keeps the mode the user chose; a new ticket starts inserting.
        QCOMPARE(session.lineMode(), change == u"close" ? QStringLiteral("E") : QStringLiteral("I"));
    }

    // An entry's lines arrive unsorted and without totals of their own.
    void entryLinesAreSortedAndSummed()
    {
        PosTicketSession session;
        session.applyEntryLines({_line("2", "B", "0,80"), _line("1", "A", "1,15")}, _now);
        QCOMPARE(session.lines().first().Referencia, QStringLiteral("A"));
        QCOMPARE(session.totalCents(), std::optional<qint64>(195));
        QCOMPARE(session.subtotalCents(), std::nullopt);
        QCOMPARE(session.openedAt(), std::optional<QDateTime>(_now));
    }
};

QTEST_GUILESS_MAIN(TestPosTicketSession)
#include "tst_pos_ticket_session.moc"
