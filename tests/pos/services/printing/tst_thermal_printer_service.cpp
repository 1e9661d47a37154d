// Printing through the device settings: refusals before anything is built,
// the exact golden bytes delivered to a printer on loopback, and printers
// that refuse or drop the connection.
#include "loopback_printer.h"
#include "platform/preference_store.h"
#include "platform/printer_link.h"
#include "pos/services/printing/thermal_printer_service.h"
#include "sample_receipts.h"
#include "services/settings/config_service.h"
#include "task_runner.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

namespace {

// Fills just the address field that belongs to the printer type, so a test can't pass by way of
// the other type's address.
AppConfig _settings(PrinterType type, const QString &address, PrinterPaperSize paper = PrinterPaperSize::mm80)
{
    AppConfig config;
    config.apiConfigurations = {ApiConfiguration{"api_1", "Loja", "pos.example", true}};
    config.activeApiId = QStringLiteral("api_1");
    config.printerType = type;
    config.printerPaperSize = paper;
    if (type == PrinterType::ip)
        config.printerIp = address;
    else
        config.bluetoothPrinterMac = address;
    return config;
}

// Saves the settings as JSON text under the service's own key, so the service has to read and
// parse them itself. Each call installs a new store, dropping what an earlier call saved; without
// a config the store stays empty, which stands for a device that was never set up.
void _store(const std::optional<AppConfig> &config)
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    if (config)
        store->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config->toJsonText()));
    PreferenceStore::setInstance(store);
}

// Needs BREVANT_SOURCE_DIR to be set; there is no fallback path. A missing file stops the whole
// run through qFatal, because QFAIL returns without a value and can't be used in a function that
// returns one.
QByteArray _golden(const QString &name)
{
    QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tests/pos/services/golden/") + name
               + QStringLiteral(".bin"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("golden file %s missing", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace

// Runs the printing service from stored settings to the link that carries the bytes. Each test
// saves its settings with _store() before it calls the service, since both the store and the link
// are process-wide instances. Most refusals and the Bluetooth target are checked on the memory
// link, which records what was sent; the network tests take that link away and open real sockets
// on loopback.
class TestThermalPrinterService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusedWithoutAPrinter_data();
    void refusedWithoutAPrinter();
    void fiscalCheckComesFirst();
    void lineWidth();
    void goldenBytesReachTheNetworkPrinter();
    void printerThatRefuses();
    void bluetoothPrinterTarget();

private:
    // Shared with PrinterLink, so a test can look at what the service sent through the installed
    // instance.
    std::shared_ptr<MemoryPrinterLink> _link;
};

// Qt Test calls this before each test function and each data row, so every one starts with an
// empty record of sent tickets.
void TestThermalPrinterService::init()
{
    _link = std::make_shared<MemoryPrinterLink>();
    PrinterLink::setInstance(_link);
}

// Runs after a failed test too, so neither its settings nor its link reach the next one.
void TestThermalPrinterService::cleanup()
{
    PrinterLink::setInstance(nullptr);
    PreferenceStore::setInstance(nullptr);
}

void TestThermalPrinterService::refusedWithoutAPrinter_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");
    // The type and address of this row are not used: with stored false, no settings are saved at
    // all.
    QTest::newRow("no settings") << false << int(PrinterType::ip) << "10.0.0.9";
    // Two spaces count as no address, the same as an empty string.
    QTest::newRow("Bluetooth, blank MAC") << true << int(PrinterType::bluetooth) << "  ";
    QTest::newRow("network, blank IP") << true << int(PrinterType::ip) << "";
}

void TestThermalPrinterService::refusedWithoutAPrinter()
{
    QFETCH(bool, stored);
    QFETCH(int, type);
    QFETCH(QString, address);
    _store(stored ? std::optional<AppConfig>(_settings(PrinterType(type), address)) : std::nullopt);
    ThermalPrinterService service;
    const QString message = QStringLiteral("Configure a impressora antes de imprimir.");
    QCOMPARE(TestSupport::failure<PrinterException>(
                 service.printInvoice(SampleReceipts::simpleSale(), PosDocumentLanguage::none))
                 .message(),
             message);
    QCOMPARE(TestSupport::failure<PrinterException>(service.printTextLines({"a"})).message(), message);
    // Asking for the line width fails as well; there is no default width for a device without a
    // printer.
    QCOMPARE(TestSupport::failure<PrinterException>(service.configuredTextLineWidth()).message(), message);
    QVERIFY(_link->sent.isEmpty());
}

void TestThermalPrinterService::fiscalCheckComesFirst()
{
    // Both reasons to refuse are present, no settings and no unique id. The message names the
    // missing id, which shows that the invoice is checked before the settings are.
    _store(std::nullopt);
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.uniqueId.clear();
    const auto error = TestSupport::failure<PrinterException>(
        ThermalPrinterService().printInvoice(invoice, PosDocumentLanguage::none));
    QVERIFY(error.message().startsWith("Impressao fiscal bloqueada: faltam uNike."));
    QVERIFY(_link->sent.isEmpty());
}

void TestThermalPrinterService::lineWidth()
{
    _store(_settings(PrinterType::ip, "10.0.0.9", PrinterPaperSize::mm80));
    QCOMPARE(*TestSupport::run(ThermalPrinterService().configuredTextLineWidth()).value, 48);
    _store(_settings(PrinterType::ip, "10.0.0.9", PrinterPaperSize::mm58));
    // The two widths belong to different fonts: 48 is font a on 80 mm paper, while 42 is font b on
    // 58 mm, where font a would give 32.
    QCOMPARE(*TestSupport::run(ThermalPrinterService().configuredTextLineWidth()).value, 42);
}

// Through the real link: a socket listening on loopback receives exactly
// the golden bytes, once.
void TestThermalPrinterService::goldenBytesReachTheNetworkPrinter()
{
    // Removes the memory link that init() installed; otherwise nothing would reach the socket.
    PrinterLink::setInstance(nullptr);
    for (const SampleReceipts::Golden &golden : SampleReceipts::goldens()) {
        // _settings() names no profile, so a receipt whose golden file was made with another one
        // would be printed with different bytes.
        if (golden.profile != EscPosProfile::defaultProfile())
            continue;
        LoopbackPrinter printer;
        _store(_settings(PrinterType::ip, printer.address(), golden.paper));
        const auto outcome = TestSupport::run(ThermalPrinterService().printInvoice(golden.invoice, golden.language));
        QVERIFY2(outcome.ok(), qPrintable(golden.name));
        // The print can finish before the listener has read the socket, so this keeps the event
        // loop running until the ticket is in. It also has to come before first(), which needs a
        // list that is not empty.
        QTRY_COMPARE(printer.tickets().size(), 1);
        QVERIFY2(printer.tickets().first() == _golden(golden.name), qPrintable(golden.name));
    }
}

// Nothing counts as printed: the print fails saying which printer refused,
// in the user's words. (A
// printer that drops the connection midway is tested on the link itself,
// with a ticket larger than the sockets' buffers.)
void TestThermalPrinterService::printerThatRefuses()
{
    PrinterLink::setInstance(nullptr);
    QString address;
    {
        // The listener lives just long enough to supply an address. Once the block ends nothing
        // accepts connections there, so the print is refused at once and needs no unreachable host
        // or timeout.
        LoopbackPrinter gone;
        address = gone.address();
    }
    _store(_settings(PrinterType::ip, address, PrinterPaperSize::mm58));
    const auto error = TestSupport::failure<PrinterException>(
        ThermalPrinterService().printInvoice(SampleReceipts::simpleSale(), PosDocumentLanguage::none));
    QCOMPARE(error.message(),
             QStringLiteral("A impressora %1 recusou a ligação. Verifique se está ligada e se a "
                            "porta está certa.")
                 .arg(address));
}

void TestThermalPrinterService::bluetoothPrinterTarget()
{
    // No printer name is set, so the target gets the name "Bluetooth", and the MAC loses the
    // spaces around it.
    AppConfig config = _settings(PrinterType::bluetooth, " 66:22:B3:01:02:03 ", PrinterPaperSize::mm58);
    _store(config);
    QVERIFY(TestSupport::run(ThermalPrinterService().printTextLines({"a"})).ok());
    QCOMPARE(_link->sent.size(), 1);
    QCOMPARE(_link->sent.first().target, PrinterTarget::bluetooth("66:22:B3:01:02:03", "Bluetooth"));
    config.bluetoothPrinterName = QStringLiteral(" Balcão ");
    _store(config);
    QVERIFY(TestSupport::run(ThermalPrinterService().printTextLines({"a"})).ok());
    // A stored name replaces the default and is trimmed as well. The link now holds two tickets,
    // so the last one is the one to check.
    QCOMPARE(_link->sent.last().target.name, "Balcão");
}

QTEST_MAIN(TestThermalPrinterService)
#include "tst_thermal_printer_service.moc"
