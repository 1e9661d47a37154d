// The module behind BluetoothEngine: Qt Bluetooth, built as a library of
// its own that uses nothing of the program but the interface.
#include "platform/bluetooth_engine.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>

namespace {

// Keeps no state of its own: searches and sockets go to the caller as base pointers, and the
// methods cast them back unchecked, so each must be given only what this engine created.
class QtBluetoothEngine : public BluetoothEngine {
public:
    bool hasAdapter() override { return !QBluetoothLocalDevice::allDevices().isEmpty(); }

    bool isPoweredOn() override
    {
        QBluetoothLocalDevice local;
        // A machine without an adapter gives an invalid device, which counts as off.
        return local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    }

    QObject *startDiscovery(std::function<void()> finished) override
    {
        auto *agent = new QBluetoothDeviceDiscoveryAgent;
        // Connected before start(), so an early failure is reported too. The agent is sender and
        // context at once: deleting it ends the callbacks.
        QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, agent, finished);
        QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, agent, finished);
        agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
        return agent;
    }

    QList<std::pair<QString, QString>> pairedFound(QObject *discovery) override
    {
        auto *agent = static_cast<QBluetoothDeviceDiscoveryAgent *>(discovery);
        agent->stop();
        QBluetoothLocalDevice local;
        QList<std::pair<QString, QString>> devices;
        for (const QBluetoothDeviceInfo &info : agent->discoveredDevices()) {
            // Anything but Unpaired passes, so devices that are paired and also authorized are
            // kept.
            if (local.pairingStatus(info.address()) != QBluetoothLocalDevice::Unpaired)
                devices.append({info.name(), info.address().toString()});
        }
        return devices;
    }

    QIODevice *newSerialSocket() override { return new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol); }

    void connectSerial(QIODevice *socket, const QString &address) override
    {
        // Returns before the link is up; the outcome shows through watch() and isConnected().
        static_cast<QBluetoothSocket *>(socket)->connectToService(
            QBluetoothAddress(address), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    }

    void watch(QIODevice *socket, QObject *context, std::function<void(bool failed)> changed) override
    {
        auto *bluetooth = static_cast<QBluetoothSocket *>(socket);
        // A lost link also arrives here with false, so the callback has to ask isConnected() for
        // the state.
        QObject::connect(bluetooth, &QBluetoothSocket::stateChanged, context, [changed] { changed(false); });
        QObject::connect(bluetooth, &QBluetoothSocket::errorOccurred, context, [changed] { changed(true); });
    }

    bool isConnected(const QIODevice *socket) const override
    {
        return static_cast<const QBluetoothSocket *>(socket)->state() == QBluetoothSocket::SocketState::ConnectedState;
    }

    void abort(QIODevice *socket) override { static_cast<QBluetoothSocket *>(socket)->abort(); }
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by the text
// BluetoothEngine::instance() passes.
extern "C" Q_DECL_EXPORT BluetoothEngine *brevantBluetoothEngine()
{
    // The engine lives in static storage, so callers must not delete it.
    static QtBluetoothEngine engine;
    return &engine;
}
