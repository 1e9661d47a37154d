/*
 * Turns an invoice or a list of text lines into printer bytes and sends them in one go. Each
 * public call awaits loadPrinterConfig again, so changed settings count from the next call on. The
 * bytes are complete before _connectAndWrite chooses the target, so a failure while building sends
 * nothing. The profile given to the constructor goes to both builders.
 */
#include "pos/services/printing/thermal_printer_service.h"

#include "platform/printer_link.h"
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "pos/services/printing/thermal_print_builder.h"
#include "services/settings/config_service.h"

ThermalPrinterService::ThermalPrinterService(EscPosProfile profile) : _profile(std::move(profile))
{ }

QCoro::Task<ThermalPrinterService::PrinterConfig> ThermalPrinterService::loadPrinterConfig()
{
    const std::optional<AppConfig> settings = co_await ConfigService().load();
    if (!settings || !settings->isComplete() || !settings->isPrinterConfigured())
        throw PrinterException(QStringLiteral("Configure a impressora antes de imprimir."));
    PrinterConfig config;
    config.printerIp = settings->printerIp.value_or(QString()).trimmed();
    config.printerType = settings->printerType;
    // The default name is for a missing value only; a stored name made of blanks is trimmed to an
    // empty one and kept.
    config.bluetoothPrinterName = settings->bluetoothPrinterName ? settings->bluetoothPrinterName->trimmed()
                                                                 : QStringLiteral("Bluetooth");
    config.bluetoothPrinterMac = settings->bluetoothPrinterMac.value_or(QString()).trimmed();
    config.printerPaperSize = settings->printerPaperSize;
    co_return config;
}

QCoro::Task<> ThermalPrinterService::_connectAndWrite(QByteArray bytes, PrinterConfig printer)
{
    // Any type other than ip takes the Bluetooth branch.
    const PrinterTarget target = printer.printerType == PrinterType::ip
        ? PrinterTarget::network(printer.printerIp)
        : PrinterTarget::bluetooth(printer.bluetoothPrinterMac, printer.bluetoothPrinterName);
    co_await PrinterLink::instance()->send(target, bytes);
}

QCoro::Task<> ThermalPrinterService::printInvoice(PosInvoice invoice, PosDocumentLanguage language)
{
    PosInvoicePortugalTextFormatter::validateFiscalPrint(invoice);
    const PrinterConfig printer = co_await loadPrinterConfig();
    const QByteArray bytes = ThermalPrintBuilder::buildInvoice(invoice, printer.printerPaperSize, language,
                                                                      _profile);
    co_await _connectAndWrite(bytes, printer);
}

QCoro::Task<> ThermalPrinterService::printTextLines(QStringList lines)
{
    const PrinterConfig printer = co_await loadPrinterConfig();
    const QByteArray bytes = ThermalPrintBuilder::buildText(lines, printer.printerPaperSize, _profile);
    co_await _connectAndWrite(bytes, printer);
}

QCoro::Task<int> ThermalPrinterService::configuredTextLineWidth()
{
    const PrinterConfig printer = co_await loadPrinterConfig();
    // Must agree with the line lengths of ThermalPrintBuilder::buildText, so that text laid out to
    // this width fits the ticket printed by printTextLines.
    co_return printer.printerPaperSize == PrinterPaperSize::mm80 ? 48 : 42;
}
