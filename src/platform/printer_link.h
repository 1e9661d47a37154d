#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

// A print that failed or was refused; the message is a user text in
// Portuguese, shown as it is (or translated) by the caller.
class PrinterException : public std::runtime_error {
public:
    explicit PrinterException(const QString &message) : std::runtime_error(message.toStdString()), _message(message) { }
    const QString &message() const { return _message; }

private:
    QString _message;
};

// Where a ticket goes: a network printer ("host" or "host:port") or a paired
// Bluetooth printer (its MAC address, and its name for messages).
struct PrinterTarget {
    enum class Kind { network, bluetooth };

    Kind kind = Kind::network;
    QString address;
    QString name;

    static PrinterTarget network(const QString &address) { return {Kind::network, address, QString()}; }
    static PrinterTarget bluetooth(const QString &mac, const QString &name) { return {Kind::bluetooth, mac, name}; }

    bool operator==(const PrinterTarget &other) const = default;
};

// The link to receipt printers: opens a connection, hands over one whole
// ticket and closes it. Completes only when the bytes were written; every
// failure throws (PrinterException, or FormatException for a network
// address that is not "host" or "host:port"), and nothing counts as printed.
class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    virtual QCoro::Task<> send(PrinterTarget target, QByteArray bytes) = 0;

    // The link in use: the real one unless a test put another.
    static std::shared_ptr<PrinterLink> instance();
    static void setInstance(std::shared_ptr<PrinterLink> link);
};

// TCP for network printers, Bluetooth RFCOMM for paired ones.
class SystemPrinterLink : public PrinterLink {
public:
    QCoro::Task<> send(PrinterTarget target, QByteArray bytes) override;
};

// Keeps what was sent, for tests; can be told to fail.
class MemoryPrinterLink : public PrinterLink {
public:
    struct Sent {
        PrinterTarget target;
        QByteArray bytes;
    };

    QCoro::Task<> send(PrinterTarget target, QByteArray bytes) override;

    QList<Sent> sent;
    QString failure; // when set, every send throws PrinterException with it
};
