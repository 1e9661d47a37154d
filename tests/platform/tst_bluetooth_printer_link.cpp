// The Bluetooth road of a print, on a scripted facility: the order of its
// steps, the message of each failure, and the disconnect that always ends it.
#include "platform/bluetooth_printer_link.h"
#include "task_runner.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Each scripted test builds a facility in memory with _facility, runs one print through _send, and
// then reads the calls and bytes the facility recorded. The failures table changes one condition
// per row and checks the message thrown. This printer is the paired device that the sends are
// meant to find, and its address is written differently from the configured one. The last test
// uses the real Qt facility instead and is skipped where it cannot apply.
const BluetoothPrinterDevice _printer{"MPT-II", "66:22:B3:01:02:03"};

// Every test gets its own facility, so no flag or recorded call carries over. The printer is put
// last in the paired list, and the "unpaired" case relies on that place to remove it.
std::shared_ptr<MemoryBluetoothPrinterFacility> _facility()
{
    auto facility = std::make_shared<MemoryBluetoothPrinterFacility>();
    facility->paired = {{"Headset", "00:11:22:33:44:55"}, _printer};
    return facility;
}

// The default address has dashes and small letters while the paired one has colons and capitals,
// so a print succeeds only if both are normalized before they are compared. The pauses are set to
// zero to keep the tests from waiting.
TestSupport::Outcome<void> _send(const std::shared_ptr<MemoryBluetoothPrinterFacility> &facility,
                                 const QString &mac = QStringLiteral("66-22-b3-01-02-03"))
{
    BluetoothPrinterLink link(facility);
    link.pauseAfterDisconnect = 0ms;
    link.pauseAfterWrite = 0ms;
    return TestSupport::run(link.send(mac, QStringLiteral("Balcão"), QByteArray("ticket")));
}

} // namespace

class TestBluetoothPrinterLink : public QObject {
    Q_OBJECT

private slots:
    void printsOnThePairedPrinter();
    void failures_data();
    void failures();
    void permissionAskedWhenMissing();
    void machineWithoutAdapter();
};

void TestBluetoothPrinterLink::printsOnThePairedPrinter()
{
    const auto facility = _facility();
    const auto outcome = _send(facility);
    QVERIFY(outcome.ok());
    // The order is part of the contract: an old connection is dropped before the paired devices
    // are read, and the connection uses the address as the paired device spells it. "write 6"
    // counts the bytes of "ticket".
    QCOMPARE(facility->calls,
             (QStringList{"permitted", "scan permission", "enabled", "disconnect", "paired",
                          "connect 66:22:B3:01:02:03", "connected", "write 6", "disconnect"}));
    QCOMPARE(facility->written, "ticket");
}

void TestBluetoothPrinterLink::failures_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("message");
    QTest::newRow("no adapter") << "adapter"
                                << "Este computador não tem adaptador Bluetooth. Ligue um adaptador ou "
                                   "configure uma impressora de rede.";
    QTest::newRow("permission refused") << "permission"
                                        << "Permissao Bluetooth nao autorizada. Autorize a permissao do app nas "
                                           "configuracoes do Android.";
    QTest::newRow("switched off") << "off"
                                  << "Bluetooth desligado. Ative o Bluetooth e tente novamente.";
    // The configured address is quoted as it was given, with dashes, while the paired devices are
    // listed with their own spelling.
    QTest::newRow("not paired")
        << "unpaired"
        << "Impressora configurada (66-22-b3-01-02-03) nao encontrada nos dispositivos pareados. Pareados: Headset "
           "(00:11:22:33:44:55).";
    QTest::newRow("nothing paired") << "none paired"
                                    << "Impressora configurada (66-22-b3-01-02-03) nao encontrada nos dispositivos "
                                       "pareados. Pareados: nenhum.";
    // The name comes from the caller, "Balcão", and not from the paired device, which is called
    // MPT-II.
    QTest::newRow("connect refused") << "connect"
                                     << "Nao foi possivel conectar na impressora Balcão (66:22:B3:01:02:03). Verifique "
                                        "se ela esta ligada, pareada e sem outro app conectado.";
    QTest::newRow("not active after connecting") << "inactive"
                                                 << "A conexao Bluetooth nao ficou ativa apos conectar.";
    QTest::newRow("write refused") << "write"
                                   << "A conexao abriu, mas o envio dos bytes ESC/POS falhou.";
    QTest::newRow("facility missing") << "missing"
                                      << "Plugin de impressao Bluetooth nao carregado.";
}

void TestBluetoothPrinterLink::failures()
{
    QFETCH(QString, condition);
    QFETCH(QString, message);
    const auto facility = _facility();
    facility->adapter = condition != "adapter";
    // Both flags are needed for a refusal: with grantOnRequest left on, asking for the permission
    // could still grant it.
    facility->permitted = condition != "permission";
    facility->grantOnRequest = condition != "permission";
    facility->enabled = condition != "off";
    // Only the headset stays paired, which is the device the expected message lists.
    if (condition == "unpaired")
        facility->paired.removeLast();
    if (condition == "none paired")
        facility->paired.clear();
    facility->connectSucceeds = condition != "connect";
    facility->staysConnected = condition != "inactive";
    facility->writeSucceeds = condition != "write";
    facility->missing = condition == "missing";

    const auto outcome = _send(facility);
    const auto error = outcome.errorAs<PrinterException>();
    // Stops here when the send succeeded or failed with another type, before the error is
    // dereferenced.
    QVERIFY(error);
    // Only the start is compared, so a message may carry further detail after it; the full text is
    // shown on failure.
    QVERIFY2(error->message().startsWith(message), qPrintable(error->message()));
    QVERIFY(facility->written.isEmpty());
    // Every road ends by dropping the connection.
    QCOMPARE(facility->calls.last(), "disconnect");
}

void TestBluetoothPrinterLink::permissionAskedWhenMissing()
{
    const auto facility = _facility();
    facility->scanGranted = false;
    QVERIFY(_send(facility).ok());
    // A missing scan permission alone is enough to trigger the request, and the permission is then
    // checked again instead of being assumed. Only these first four calls matter here, since the
    // rest follows the normal print.
    QCOMPARE(facility->calls.mid(0, 4),
             (QStringList{"permitted", "scan permission", "request permissions", "permitted"}));
    // Spaces and both separators are dropped and letters become capitals. Six digits pass through,
    // so the length is not checked here.
    QCOMPARE(BluetoothPrinterLink::normalizeMac(" aa:bb-cc "), "AABBCC");
}

// The real facility on a machine without Bluetooth says so plainly.
void TestBluetoothPrinterLink::machineWithoutAdapter()
{
    auto facility = std::make_shared<QtBluetoothPrinterFacility>();
    try {
        // With an adapter present the send could go on to a real device, so the test is skipped.
        if (facility->hasAdapter())
            QSKIP("This machine has a Bluetooth adapter.");
    } catch (const BluetoothFacilityMissing &) {
        QSKIP("Built without Qt Bluetooth.");
    }
    // The temporary link lives until the end of this full expression, so it outlasts the send that
    // failure runs.
    const auto error = TestSupport::failure<PrinterException>(
        BluetoothPrinterLink(facility).send("66:22:B3:01:02:03", "MPT", "ticket"));
    QVERIFY(error.message().startsWith("Este computador não tem adaptador Bluetooth."));
}

QTEST_GUILESS_MAIN(TestBluetoothPrinterLink)
#include "tst_bluetooth_printer_link.moc"
