/*
 * Routes each ticket by its target's kind to the network or the Bluetooth writer, and gives tests
 * a link that records tickets instead of sending them.
 */
#include "platform/printer_link.h"

#include "platform/bluetooth_printer_link.h"
#include "platform/platform_slot.h"
#include "platform/pos_network_printer.h"

std::shared_ptr<PrinterLink> PrinterLink::instance()
{
    return PlatformSlot<PrinterLink, SystemPrinterLink>::get();
}

void PrinterLink::setInstance(std::shared_ptr<PrinterLink> link)
{
    PlatformSlot<PrinterLink, SystemPrinterLink>::set(std::move(link));
}

QCoro::Task<> SystemPrinterLink::send(PrinterTarget target, QByteArray bytes)
{
    if (target.kind == PrinterTarget::Kind::network)
        co_await PosNetworkPrinter::write(target.address, bytes);
    else
        co_await BluetoothPrinterLink().send(target.address, target.name, bytes);
}

QCoro::Task<> MemoryPrinterLink::send(PrinterTarget target, QByteArray bytes)
{
    // Checked before recording, so a send told to fail leaves nothing in the list of sent tickets.
    if (!failure.isEmpty())
        throw PrinterException(failure);
    sent.append({std::move(target), std::move(bytes)});
    co_return;
}
