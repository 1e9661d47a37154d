/*
 * Sends bytes to a paired Bluetooth printer. send() runs _road(), which checks adapter, permission
 * and power, drops any old connection, finds the printer among the paired devices, connects and
 * writes; send() then disconnects whether or not that worked. The facility answers each step with
 * a bool, and the road turns a false into a PrinterException with a text for the user. The Qt
 * facility keeps one socket from connectTo() through write() to disconnect(), while the memory
 * facility gives preset answers and records the calls made.
 */
#include "platform/bluetooth_printer_link.h"

#include "platform/bluetooth_engine.h"
#include "platform/platform_slot.h"
#include "platform/wakeup.h"

#include <QCoroTimer>
#include <QIODevice>
#include <QRegularExpression>
#include <exception>

namespace {

QString _missingText()
{
    return QStringLiteral("Plugin de impressao Bluetooth nao carregado. Feche a aplicacao, desinstale-a deste "
                          "equipamento, volte a compilar e a iniciar a aplicacao.");
}

} // namespace

std::shared_ptr<BluetoothPrinterFacility> BluetoothPrinterFacility::instance()
{
    return PlatformSlot<BluetoothPrinterFacility, QtBluetoothPrinterFacility>::get();
}

void BluetoothPrinterFacility::setInstance(std::shared_ptr<BluetoothPrinterFacility> facility)
{
    PlatformSlot<BluetoothPrinterFacility, QtBluetoothPrinterFacility>::set(std::move(facility));
}

// --- Qt Bluetooth ---------------------------------------------------------

struct QtBluetoothPrinterFacility::State {
    // Null until connectTo() and again after disconnect(); write() and isConnected() answer false
    // then.
    std::unique_ptr<QIODevice> socket;
};

QtBluetoothPrinterFacility::QtBluetoothPrinterFacility() : _state(std::make_unique<State>())
{ }

// Defined here because State must be a complete type where it is destroyed.
QtBluetoothPrinterFacility::~QtBluetoothPrinterFacility() = default;

namespace {

// Qt Bluetooth's module, or BluetoothFacilityMissing when there is none.
BluetoothEngine &_engine()
{
    BluetoothEngine *engine = BluetoothEngine::instance();
    if (!engine)
        throw BluetoothFacilityMissing(_missingText());
    return *engine;
}

} // namespace

bool QtBluetoothPrinterFacility::hasAdapter()
{
    return _engine().hasAdapter();
}

// Desktop systems grant Bluetooth to every program.
QCoro::Task<bool> QtBluetoothPrinterFacility::isPermitted()
{
    // Called only for its exception: without the module the caller gets BluetoothFacilityMissing
    // instead of a yes.
    _engine();
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::scanPermissionGranted()
{
    _engine();
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::requestPermissions()
{
    _engine();
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::isEnabled()
{
    co_return _engine().isPoweredOn();
}

QCoro::Task<QList<BluetoothPrinterDevice>> QtBluetoothPrinterFacility::pairedDevices()
{
    BluetoothEngine &engine = _engine();
    Wakeup wakeup;
    bool done = false;
    // The callback refers to locals of this coroutine. The search is declared after them and so
    // destroyed first, which ends its callbacks while they still exist.
    const std::unique_ptr<QObject> discovery(engine.startDiscovery([&] {
        done = true;
        emit wakeup.poke();
    }));
    // Known devices come first; a long inquiry is not needed for paired ones.
    co_await wakeup.until([&] { return done; }, std::chrono::seconds(5));
    QList<BluetoothPrinterDevice> devices;
    for (const auto &[name, address] : engine.pairedFound(discovery.get()))
        devices.append({name, address});
    co_return devices;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::connectTo(QString address)
{
    BluetoothEngine &engine = _engine();
    // Replaces and deletes the socket of an earlier connection, if one is left.
    _state->socket.reset(engine.newSerialSocket());
    QIODevice *socket = _state->socket.get();
    Wakeup wakeup;
    bool failed = false;
    // Watching starts before connecting, so no early change is missed. The wakeup is the context,
    // so these callbacks end with this call although the socket lives on.
    engine.watch(socket, &wakeup, [&](bool error) {
        // Once set, the failure stays: an error followed by a plain state change (true, then
        // false) still counts as failed.
        failed = failed || error;
        emit wakeup.poke();
    });
    engine.connectSerial(socket, address);
    co_await wakeup.until([&] { return failed || engine.isConnected(socket); }, std::chrono::seconds(10));
    // Asked again because the wait also ends on an error or after ten seconds.
    co_return !failed && engine.isConnected(socket);
}

QCoro::Task<bool> QtBluetoothPrinterFacility::isConnected()
{
    BluetoothEngine &engine = _engine();
    co_return _state->socket && engine.isConnected(_state->socket.get());
}

QCoro::Task<bool> QtBluetoothPrinterFacility::write(QByteArray bytes)
{
    BluetoothEngine &engine = _engine();
    QIODevice *socket = _state->socket.get();
    // Fails at once without a socket, or when the socket accepts fewer bytes than given, for
    // example 100 of 120.
    if (!socket || socket->write(bytes) != bytes.size())
        co_return false;
    Wakeup wakeup;
    bool failed = false;
    QObject::connect(socket, &QIODevice::bytesWritten, &wakeup, &Wakeup::poke);
    engine.watch(socket, &wakeup, [&](bool error) {
        failed = failed || error;
        emit wakeup.poke();
    });
    // write() only fills the socket's buffer, so this waits for it to drain. An error or a lost
    // connection ends the wait early, rather than after the full eight seconds.
    const bool flushed = co_await wakeup.until(
        [&] { return failed || socket->bytesToWrite() == 0 || !engine.isConnected(socket); }, std::chrono::seconds(8));
    co_return flushed && !failed && socket->bytesToWrite() == 0;
}

QCoro::Task<> QtBluetoothPrinterFacility::disconnect()
{
    BluetoothEngine &engine = _engine();
    // Moving the socket out leaves the member null, so a second call has nothing to abort. The
    // socket itself is deleted at the end of this if.
    if (auto socket = std::move(_state->socket))
        engine.abort(socket.get());
    co_return;
}

// --- scripted facility ----------------------------------------------------

void MemoryBluetoothPrinterFacility::_check(const QString &call)
{
    // Recorded before the throw, so a call that fails for the missing facility is listed too.
    calls.append(call);
    if (missing)
        throw BluetoothFacilityMissing(_missingText());
}

QCoro::Task<bool> MemoryBluetoothPrinterFacility::isPermitted()
{
    _check(QStringLiteral("permitted"));
    co_return permitted;
}

QCoro::Task<bool> MemoryBluetoothPrinterFacility::scanPermissionGranted()
{
    _check(QStringLiteral("scan permission"));
    co_return scanGranted;
}

QCoro::Task<bool> MemoryBluetoothPrinterFacility::requestPermissions()
{
    _check(QStringLiteral("request permissions"));
    if (grantOnRequest) {
        permitted = true;
        scanGranted = true;
    }
    co_return grantOnRequest;
}

QCoro::Task<bool> MemoryBluetoothPrinterFacility::isEnabled()
{
    _check(QStringLiteral("enabled"));
    co_return enabled;
}

QCoro::Task<QList<BluetoothPrinterDevice>> MemoryBluetoothPrinterFacility::pairedDevices()
{
    _check(QStringLiteral("paired"));
    co_return paired;
}

QCoro::Task<bool> MemoryBluetoothPrinterFacility::connectTo(QString address)
{
    _check(QStringLiteral("connect ") + address);
    // The two flags allow a connection that opens but does not last: with connectSucceeds true and
    // staysConnected false, this returns true and isConnected() then false, which leads the road
    // to its "nao ficou ativa" error.
    _connected = connectSucceeds && staysConnected;
    co_return connectSucceeds;
}

QCoro::Task<bool> MemoryBluetoothPrinterFacility::isConnected()
{
    _check(QStringLiteral("connected"));
    co_return _connected;
}

QCoro::Task<bool> MemoryBluetoothPrinterFacility::write(QByteArray bytes)
{
    _check(QStringLiteral("write %1").arg(bytes.size()));
    // Bytes are kept only when the call also reports success; after disconnect() nothing more is
    // added.
    if (writeSucceeds && _connected)
        written.append(bytes);
    co_return writeSucceeds &&_connected;
}

QCoro::Task<> MemoryBluetoothPrinterFacility::disconnect()
{
    _check(QStringLiteral("disconnect"));
    _connected = false;
    co_return;
}

// --- the road -------------------------------------------------------------

BluetoothPrinterLink::BluetoothPrinterLink(std::shared_ptr<BluetoothPrinterFacility> facility)
    : _facility(std::move(facility))
{ }

// Makes differently written addresses comparable: " aa:bb-0c " becomes "AABB0C". Only colons,
// hyphens and outer spaces are dropped.
QString BluetoothPrinterLink::normalizeMac(const QString &mac)
{
    QString out = mac.trimmed().toUpper();
    out.remove(u':');
    out.remove(u'-');
    return out;
}

QCoro::Task<bool> BluetoothPrinterLink::_ensurePermission()
{
    const bool permitted = co_await _facility->isPermitted();
    const bool scan = co_await _facility->scanPermissionGranted();
    // The user is asked only when one of the two permissions is lacking.
    if (permitted && scan)
        co_return true;
    const bool granted = co_await _facility->requestPermissions();
    if (!granted)
        co_return false;
    // A granted request is not taken at its word; the permission is read once more.
    co_return co_await _facility->isPermitted();
}

QCoro::Task<QString> BluetoothPrinterLink::_findPairedPrinterMac(QString mac)
{
    const QList<BluetoothPrinterDevice> paired = co_await _facility->pairedDevices();
    const QString wanted = normalizeMac(mac);
    QStringList described;
    for (const BluetoothPrinterDevice &device : paired) {
        // Returns the address as the system spells it, not as configured, and that spelling goes
        // to connectTo().
        if (normalizeMac(device.address) == wanted)
            co_return device.address;
        // Collected for the error text in case nothing matches: "POS (AA:BB)" for a named device,
        // the address alone for a blank name.
        described.append(device.name.trimmed().isEmpty()
                             ? device.address
                             : device.name.trimmed() + QStringLiteral(" (") + device.address + u')');
    }
    throw PrinterException(QStringLiteral("Impressora configurada (") + mac
                           + QStringLiteral(") nao encontrada nos dispositivos pareados. Pareados: ")
                           + (described.isEmpty() ? QStringLiteral("nenhum") : described.join(QStringLiteral(", ")))
                           + u'.');
}

QCoro::Task<> BluetoothPrinterLink::_road(QString mac, QString name, QByteArray bytes)
{
    // The steps run from the most basic condition to the most specific, so the user is told the
    // first thing that stands in the way. Each throw leaves the cleanup to send().
    if (!_facility->hasAdapter())
        throw PrinterException(QStringLiteral("Este computador não tem adaptador Bluetooth. Ligue um adaptador ou "
                                              "configure uma impressora de rede."));
    const bool permitted = co_await _ensurePermission();
    if (!permitted)
        throw PrinterException(QStringLiteral("Permissao Bluetooth nao autorizada. Autorize a permissao do app nas "
                                              "configuracoes do Android."));
    const bool enabled = co_await _facility->isEnabled();
    if (!enabled)
        throw PrinterException(QStringLiteral("Bluetooth desligado. Ative o Bluetooth e tente novamente."));
    // Drops a connection left from an earlier job before a new one is opened, with a pause between
    // the two.
    co_await _facility->disconnect();
    co_await QCoro::sleepFor(pauseAfterDisconnect);
    const QString address = co_await _findPairedPrinterMac(mac);
    const bool connected = co_await _facility->connectTo(address);
    if (!connected)
        throw PrinterException(QStringLiteral("Nao foi possivel conectar na impressora ") + name + QStringLiteral(" (")
                               + address
                               + QStringLiteral("). Verifique se ela esta ligada, pareada e sem outro app conectado."));
    // A successful connect is not enough: the link may have dropped since, and the user then gets
    // a message of its own.
    const bool active = co_await _facility->isConnected();
    if (!active)
        throw PrinterException(QStringLiteral("A conexao Bluetooth nao ficou ativa apos conectar."));
    const bool written = co_await _facility->write(bytes);
    if (!written)
        throw PrinterException(QStringLiteral("A conexao abriu, mas o envio dos bytes ESC/POS falhou."));
    // send() aborts the socket right after this returns, so the pause keeps the link open a little
    // longer once the buffer is empty.
    co_await QCoro::sleepFor(pauseAfterWrite);
}

QCoro::Task<> BluetoothPrinterLink::send(QString mac, QString name, QByteArray bytes)
{
    // A co_await is not allowed inside a catch handler, so the failure is stored here, the
    // connection dropped below, and the failure thrown afterwards.
    std::exception_ptr failure;
    try {
        co_await _road(mac, name, bytes);
    } catch (const BluetoothFacilityMissing &) {
        // Made anew, so the user reads this file's text whatever message the facility's own
        // exception carried.
        failure = std::make_exception_ptr(BluetoothFacilityMissing(_missingText()));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await _facility->disconnect();
    } catch (const BluetoothFacilityMissing &) {
        // Nothing to drop on a platform without the facility.
    }
    if (failure)
        std::rethrow_exception(failure);
}
