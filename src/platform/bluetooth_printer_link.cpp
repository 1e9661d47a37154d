#include "platform/bluetooth_printer_link.h"

#include "platform/platform_slot.h"
#include "platform/wakeup.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <exception>

#ifdef BREVANT_HAVE_BLUETOOTH
#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#endif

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

#ifdef BREVANT_HAVE_BLUETOOTH

struct QtBluetoothPrinterFacility::State {
    std::unique_ptr<QBluetoothSocket> socket;
};

QtBluetoothPrinterFacility::QtBluetoothPrinterFacility() : _state(std::make_unique<State>())
{ }

QtBluetoothPrinterFacility::~QtBluetoothPrinterFacility() = default;

bool QtBluetoothPrinterFacility::hasAdapter()
{
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

// Desktop systems grant Bluetooth to every program.
QCoro::Task<bool> QtBluetoothPrinterFacility::isPermitted()
{
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::scanPermissionGranted()
{
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::requestPermissions()
{
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::isEnabled()
{
    QBluetoothLocalDevice local;
    co_return local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

QCoro::Task<QList<BluetoothPrinterDevice>> QtBluetoothPrinterFacility::pairedDevices()
{
    QBluetoothLocalDevice local;
    QBluetoothDeviceDiscoveryAgent agent;
    Wakeup wakeup;
    bool done = false;
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, &wakeup, [&] {
        done = true;
        emit wakeup.poke();
    });
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &wakeup, [&] {
        done = true;
        emit wakeup.poke();
    });
    agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    // Known devices come first; a long inquiry is not needed for paired ones.
    co_await wakeup.until([&] { return done; }, std::chrono::seconds(5));
    agent.stop();
    QList<BluetoothPrinterDevice> devices;
    for (const QBluetoothDeviceInfo &info : agent.discoveredDevices()) {
        if (local.pairingStatus(info.address()) != QBluetoothLocalDevice::Unpaired)
            devices.append({info.name(), info.address().toString()});
    }
    co_return devices;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::connectTo(QString address)
{
    _state->socket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
    QBluetoothSocket *socket = _state->socket.get();
    Wakeup wakeup;
    bool failed = false;
    QObject::connect(socket, &QBluetoothSocket::stateChanged, &wakeup, &Wakeup::poke);
    QObject::connect(socket, &QBluetoothSocket::errorOccurred, &wakeup, [&] {
        failed = true;
        emit wakeup.poke();
    });
    socket->connectToService(QBluetoothAddress(address), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    co_await wakeup.until([&] { return failed || socket->state() == QBluetoothSocket::SocketState::ConnectedState; },
                          std::chrono::seconds(10));
    co_return !failed && socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::isConnected()
{
    co_return _state->socket && _state->socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QCoro::Task<bool> QtBluetoothPrinterFacility::write(QByteArray bytes)
{
    QBluetoothSocket *socket = _state->socket.get();
    if (!socket || socket->write(bytes) != bytes.size())
        co_return false;
    Wakeup wakeup;
    bool failed = false;
    QObject::connect(socket, &QBluetoothSocket::bytesWritten, &wakeup, &Wakeup::poke);
    QObject::connect(socket, &QBluetoothSocket::stateChanged, &wakeup, &Wakeup::poke);
    QObject::connect(socket, &QBluetoothSocket::errorOccurred, &wakeup, [&] {
        failed = true;
        emit wakeup.poke();
    });
    const bool flushed = co_await wakeup.until(
        [&] {
            return failed || socket->bytesToWrite() == 0
                || socket->state() != QBluetoothSocket::SocketState::ConnectedState;
        },
        std::chrono::seconds(8));
    co_return flushed && !failed && socket->bytesToWrite() == 0;
}

QCoro::Task<> QtBluetoothPrinterFacility::disconnect()
{
    if (auto socket = std::move(_state->socket))
        socket->abort();
    co_return;
}

#else

struct QtBluetoothPrinterFacility::State { };

QtBluetoothPrinterFacility::QtBluetoothPrinterFacility() = default;
QtBluetoothPrinterFacility::~QtBluetoothPrinterFacility() = default;

bool QtBluetoothPrinterFacility::hasAdapter()
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<bool> QtBluetoothPrinterFacility::isPermitted()
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<bool> QtBluetoothPrinterFacility::scanPermissionGranted()
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<bool> QtBluetoothPrinterFacility::requestPermissions()
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<bool> QtBluetoothPrinterFacility::isEnabled()
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<QList<BluetoothPrinterDevice>> QtBluetoothPrinterFacility::pairedDevices()
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<bool> QtBluetoothPrinterFacility::connectTo(QString)
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<bool> QtBluetoothPrinterFacility::isConnected()
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<bool> QtBluetoothPrinterFacility::write(QByteArray)
{
    throw BluetoothFacilityMissing(_missingText());
}
QCoro::Task<> QtBluetoothPrinterFacility::disconnect()
{
    throw BluetoothFacilityMissing(_missingText());
}

#endif

// --- scripted facility ----------------------------------------------------

void MemoryBluetoothPrinterFacility::_check(const QString &call)
{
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
    if (permitted && scan)
        co_return true;
    const bool granted = co_await _facility->requestPermissions();
    if (!granted)
        co_return false;
    co_return co_await _facility->isPermitted();
}

QCoro::Task<QString> BluetoothPrinterLink::_findPairedPrinterMac(QString mac)
{
    const QList<BluetoothPrinterDevice> paired = co_await _facility->pairedDevices();
    const QString wanted = normalizeMac(mac);
    QStringList described;
    for (const BluetoothPrinterDevice &device : paired) {
        if (normalizeMac(device.address) == wanted)
            co_return device.address;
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
    co_await _facility->disconnect();
    co_await QCoro::sleepFor(pauseAfterDisconnect);
    const QString address = co_await _findPairedPrinterMac(mac);
    const bool connected = co_await _facility->connectTo(address);
    if (!connected)
        throw PrinterException(QStringLiteral("Nao foi possivel conectar na impressora ") + name + QStringLiteral(" (")
                               + address
                               + QStringLiteral("). Verifique se ela esta ligada, pareada e sem outro app conectado."));
    const bool active = co_await _facility->isConnected();
    if (!active)
        throw PrinterException(QStringLiteral("A conexao Bluetooth nao ficou ativa apos conectar."));
    const bool written = co_await _facility->write(bytes);
    if (!written)
        throw PrinterException(QStringLiteral("A conexao abriu, mas o envio dos bytes ESC/POS falhou."));
    co_await QCoro::sleepFor(pauseAfterWrite);
}

QCoro::Task<> BluetoothPrinterLink::send(QString mac, QString name, QByteArray bytes)
{
    std::exception_ptr failure;
    try {
        co_await _road(mac, name, bytes);
    } catch (const BluetoothFacilityMissing &) {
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
