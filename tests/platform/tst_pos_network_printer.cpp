// The TCP link to network receipt printers, against real sockets on
// loopback: addresses, a whole ticket delivered, and printers that refuse,
// drop or stall the connection.
#include "loopback_printer.h"
#include "platform/pos_network_printer.h"
#include "platform/printer_link.h"
#include "support/format_exception.h"
#include "task_runner.h"

#include <QTest>

using namespace std::chrono_literals;

class TestPosNetworkPrinter : public QObject {
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void deliversTheWholeTicket();
    void refusedConnection();
    void droppedConnection();
    void stalledPrinter();
    void printerThatStopsReading_data();
    void printerThatStopsReading();
    void printerThatKeepsTheConnectionOpen_data();
    void printerThatKeepsTheConnectionOpen();
};

void TestPosNetworkPrinter::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::newRow("IPv4 alone") << " 192.168.1.50 "
                                << "192.168.1.50" << 9100;
    QTest::newRow("with a port") << "192.168.1.50:9101"
                                 << "192.168.1.50" << 9101;
    QTest::newRow("a name") << "printer.local"
                            << "printer.local" << 9100;
    QTest::newRow("a path") << "192.168.1.50/print"
                            << "" << 0;
    QTest::newRow("a query") << "192.168.1.50?x=1"
                             << "" << 0;
    QTest::newRow("user information") << "user@192.168.1.50"
                                      << "" << 0;
    QTest::newRow("port 0") << "192.168.1.50:0"
                            << "" << 0;
    QTest::newRow("port 70000") << "192.168.1.50:70000"
                                << "" << 0;
    QTest::newRow("empty") << "  "
                           << "" << 0;
    QTest::newRow("spaces inside") << "192.168 .1.50"
                                   << "" << 0;
}

void TestPosNetworkPrinter::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    if (host.isEmpty()) {
        const auto error = TestSupport::failure<FormatException>(PosNetworkPrinter::write(address, "x"));
        QCOMPARE(error.message(), "Endereço da impressora inválido. Use IP ou IP:porta.");
        return;
    }
    const PosNetworkPrinter::Endpoint endpoint = PosNetworkPrinter::parseAddress(address);
    QCOMPARE(endpoint.host, host);
    QCOMPARE(int(endpoint.port), port);
}

void TestPosNetworkPrinter::deliversTheWholeTicket()
{
    LoopbackPrinter printer;
    QByteArray ticket(300000, '\0');
    for (qsizetype i = 0; i < ticket.size(); ++i)
        ticket[i] = char(i * 7);
    const auto outcome = TestSupport::run(PosNetworkPrinter::write(printer.address(), ticket));
    QVERIFY(outcome.ok());
    QTRY_COMPARE(printer.tickets().size(), 1);
    QCOMPARE(printer.tickets().first(), ticket);
}

void TestPosNetworkPrinter::refusedConnection()
{
    quint16 closedPort = 0;
    {
        LoopbackPrinter gone;
        closedPort = gone.port();
    }
    // In the user's words, naming the printer (port 9100 when none is given),
    // not the socket's English.
    const auto error = TestSupport::failure<PrinterException>(
        PosNetworkPrinter::write(QStringLiteral(" 127.0.0.1:%1 ").arg(closedPort), "ticket"));
    QCOMPARE(error.message(),
             QStringLiteral("A impressora 127.0.0.1:%1 recusou a ligação. Verifique se está ligada e "
                            "se a porta está certa.")
                 .arg(closedPort));
}

// The printer takes the connection and drops it while the ticket is still
// on its way: a failure, never a print.
void TestPosNetworkPrinter::droppedConnection()
{
    LoopbackPrinter printer(LoopbackPrinter::Mode::dropAtFirstBytes);
    const QByteArray ticket(64 * 1024 * 1024, 'x');
    const auto outcome = TestSupport::run(PosNetworkPrinter::write(printer.address(), ticket));
    QVERIFY(outcome.finished);
    const auto error = outcome.errorAs<PrinterException>();
    QVERIFY(error);
    QVERIFY2(!error->message().isEmpty(), qPrintable(error->message()));
    QCOMPARE(printer.connections(), 1);
}

void TestPosNetworkPrinter::stalledPrinter()
{
    LoopbackPrinter printer(LoopbackPrinter::Mode::neverRead);
    const QByteArray ticket(64 * 1024 * 1024, 'x');
    const auto error = TestSupport::failure<PrinterException>(
        PosNetworkPrinter::write(printer.address(), ticket, {8000ms, 300ms, 300ms}));
    QCOMPARE(error.message(), "A impressora não recebeu o talão a tempo.");
}

// A ticket counts as printed only once the printer has taken every byte: one
// that stops reading or resets part-way fails with a message, whatever its
// kernel buffers held.
void TestPosNetworkPrinter::printerThatStopsReading_data()
{
    QTest::addColumn<LoopbackPrinter::Mode>("mode");
    QTest::addColumn<qsizetype>("resetAfter");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QStringList>("messages"); // any of them
    const QString notTaken = QStringLiteral("A impressora não recebeu o talão a tempo.");
    const QString cutShort = QStringLiteral("A impressora fechou a ligação antes de receber o talão todo.");
    using Mode = LoopbackPrinter::Mode;
    // Far more than any kernel buffer holds for a reader that reads nothing.
    QTest::newRow("never reads 64 MB") << Mode::neverRead << qsizetype(0) << qsizetype(64 << 20)
                                       << QStringList{notTaken};
    QTest::newRow("reads 20 KB of 2 MB, resets")
        << Mode::resetAfterFirstBytes << qsizetype(20 * 1024) << qsizetype(2 << 20) << QStringList{cutShort};
    QTest::newRow("reads 1 KB of 4 KB, resets")
        << Mode::resetAfterFirstBytes << qsizetype(1024) << qsizetype(4096) << QStringList{cutShort};
}

void TestPosNetworkPrinter::printerThatStopsReading()
{
    QFETCH(LoopbackPrinter::Mode, mode);
    QFETCH(qsizetype, resetAfter);
    QFETCH(qsizetype, size);
    QFETCH(QStringList, messages);
    LoopbackPrinter printer(mode, resetAfter);
    const auto outcome = TestSupport::run(
        PosNetworkPrinter::write(printer.address(), QByteArray(size, 'x'), {8000ms, 1500ms, 1500ms}));
    QVERIFY(outcome.finished);
    const auto error = outcome.errorAs<PrinterException>();
    QVERIFY2(error, "counted as printed");
    QVERIFY2(messages.contains(error->message()), qPrintable(error->message()));
}

// A printer that has acknowledged every byte and then keeps the connection
// open past the close limit has the ticket: it is printed, not a failure.
// (One whose kernel took a small ticket it never reads looks the same from
// here.)
void TestPosNetworkPrinter::printerThatKeepsTheConnectionOpen_data()
{
    QTest::addColumn<LoopbackPrinter::Mode>("mode");
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("reads all, never closes") << LoopbackPrinter::Mode::neverClose << qsizetype(4096);
    QTest::newRow("its kernel takes 2 KB, never reads") << LoopbackPrinter::Mode::neverRead << qsizetype(2048);
}

void TestPosNetworkPrinter::printerThatKeepsTheConnectionOpen()
{
    QFETCH(LoopbackPrinter::Mode, mode);
    QFETCH(qsizetype, size);
    LoopbackPrinter printer(mode);
    const QByteArray ticket(size, 'x');
    const auto outcome =
        TestSupport::run(PosNetworkPrinter::write(printer.address(), ticket, {8000ms, 1500ms, 300ms}));
    QVERIFY(outcome.finished);
    const auto error = outcome.errorAs<PrinterException>();
    QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
    QVERIFY(outcome.ok());
    if (mode == LoopbackPrinter::Mode::neverClose) {
        QTRY_COMPARE(printer.tickets().size(), 1);
        QCOMPARE(printer.tickets().first(), ticket);
    }
}

QTEST_GUILESS_MAIN(TestPosNetworkPrinter)
#include "tst_pos_network_printer.moc"
