#pragma once

#include "platform/printer_link.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>

// A paired Bluetooth device.
struct BluetoothPrinterDevice {
    QString name;
    QString address; // MAC address as the platform writes it

    bool operator==(const BluetoothPrinterDevice &other) const = default;
};

// Thrown by a facility when the platform has no Bluetooth printing at all.
class BluetoothFacilityMissing : public PrinterException {
public:
    using PrinterException::PrinterException;
};

// What printing needs of the platform's Bluetooth: permission, adapter and
// power state, the paired devices and one serial (RFCOMM) connection at a
// time. A platform error in connect, status, write or disconnect answers
// false rather than throwing.
class BluetoothPrinterFacility {
public:
    virtual ~BluetoothPrinterFacility() = default;

    virtual bool hasAdapter() = 0;
    virtual QCoro::Task<bool> isPermitted() = 0;
    virtual QCoro::Task<bool> scanPermissionGranted() = 0;
    // Asks for the connect and scan permissions together; true when both
    // are granted.
    virtual QCoro::Task<bool> requestPermissions() = 0;
    virtual QCoro::Task<bool> isEnabled() = 0;
    virtual QCoro::Task<QList<BluetoothPrinterDevice>> pairedDevices() = 0;
    virtual QCoro::Task<bool> connectTo(QString address) = 0;
    virtual QCoro::Task<bool> isConnected() = 0;
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
    virtual QCoro::Task<> disconnect() = 0;

    static std::shared_ptr<BluetoothPrinterFacility> instance();
    static void setInstance(std::shared_ptr<BluetoothPrinterFacility> facility);
};

// Qt Bluetooth (BlueZ on Linux). Built without Qt Bluetooth, every call
// throws BluetoothFacilityMissing.
class QtBluetoothPrinterFacility : public BluetoothPrinterFacility {
public:
    QtBluetoothPrinterFacility();
    ~QtBluetoothPrinterFacility() override;

    bool hasAdapter() override;
    QCoro::Task<bool> isPermitted() override;
    QCoro::Task<bool> scanPermissionGranted() override;
    QCoro::Task<bool> requestPermissions() override;
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<QList<BluetoothPrinterDevice>> pairedDevices() override;
    QCoro::Task<bool> connectTo(QString address) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<> disconnect() override;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// A scripted facility for tests: answers from its fields and records the
// calls in order.
class MemoryBluetoothPrinterFacility : public BluetoothPrinterFacility {
public:
    bool hasAdapter() override { return adapter; }
    QCoro::Task<bool> isPermitted() override;
    QCoro::Task<bool> scanPermissionGranted() override;
    QCoro::Task<bool> requestPermissions() override;
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<QList<BluetoothPrinterDevice>> pairedDevices() override;
    QCoro::Task<bool> connectTo(QString address) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<> disconnect() override;

    bool missing = false; // every call throws BluetoothFacilityMissing
    bool adapter = true;
    bool permitted = true;
    bool scanGranted = true;
    bool grantOnRequest = true;
    bool enabled = true;
    QList<BluetoothPrinterDevice> paired;
    bool connectSucceeds = true;
    bool staysConnected = true;
    bool writeSucceeds = true;

    QStringList calls; // "connect AA:BB...", "write 120", "disconnect" ...
    QByteArray written;

private:
    void _check(const QString &call);
    bool _connected = false;
};

// The Bluetooth road of a print: permission, adapter on, any earlier
// connection dropped, the configured printer found among the paired
// devices, connect, write, a pause for the printer to take the bytes, and
// always a disconnect at the end.
class BluetoothPrinterLink {
public:
    explicit BluetoothPrinterLink(
        std::shared_ptr<BluetoothPrinterFacility> facility = BluetoothPrinterFacility::instance());

    QCoro::Task<> send(QString mac, QString name, QByteArray bytes);

    // "aa:bb-cc" -> "AABBCC".
    static QString normalizeMac(const QString &mac);

    std::chrono::milliseconds pauseAfterDisconnect{500};
    std::chrono::milliseconds pauseAfterWrite{1200};

private:
    QCoro::Task<bool> _ensurePermission();
    QCoro::Task<QString> _findPairedPrinterMac(QString mac);
    QCoro::Task<> _road(QString mac, QString name, QByteArray bytes);

    std::shared_ptr<BluetoothPrinterFacility> _facility;
};
