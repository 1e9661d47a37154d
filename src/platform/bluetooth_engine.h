#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QIODevice;
class QObject;

// Qt Bluetooth, reached only through this interface: it lives in a module
// of its own, opened the first time a Bluetooth printer is used, so the
// program starts without loading it. The module uses Qt alone.
class BluetoothEngine {
public:
    virtual ~BluetoothEngine() = default;

    virtual bool hasAdapter() = 0;
    virtual bool isPoweredOn() = 0;

    // Looks for classic devices; `finished` runs once the search ends or
    // fails. The search belongs to the caller.
    virtual QObject *startDiscovery(std::function<void()> finished) = 0;
    // Stops the search; the paired devices it found, as name and address.
    virtual QList<std::pair<QString, QString>> pairedFound(QObject *discovery) = 0;

    // A serial (RFCOMM) socket, owned by the caller; connectSerial reaches
    // the device's serial port service. `changed` runs on each state change
    // and on an error (`failed` true), while `context` lives.
    virtual QIODevice *newSerialSocket() = 0;
    virtual void connectSerial(QIODevice *socket, const QString &address) = 0;
    virtual void watch(QIODevice *socket, QObject *context, std::function<void(bool failed)> changed) = 0;
    virtual bool isConnected(const QIODevice *socket) const = 0;
    virtual void abort(QIODevice *socket) = 0;

    // The module's engine, opened on the first call; null (with a warning)
    // when the module cannot be opened.
    static BluetoothEngine *instance();
};
