#pragma once

#include "models/app_config.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/printing/escpos_generator.h"
#include "texts/pos_document_language.h"

#include <QCoroTask>
#include <QStringList>

// The one entry point of thermal printing: reads the device's printer
// settings, has the ticket built whole and sends it to the network or
// Bluetooth printer through PrinterLink. Keeps nothing between prints.
// Every failure throws with a Portuguese user message (PrinterException,
// or FormatException for a network address that is not IP or IP:port), and
// nothing counts as printed unless the call completes.
class ThermalPrinterService {
public:
    explicit ThermalPrinterService(EscPosProfile profile = EscPosProfile::defaultProfile());

    // The fiscal check first (even with no printer configured), then the
    // settings, the bytes and the link.
    QCoro::Task<> printInvoice(PosInvoice invoice, PosDocumentLanguage language);
    QCoro::Task<> printTextLines(QStringList lines);
    // Characters per line for plain text: 48 on 80 mm paper, else 42. Fails
    // like a print when no printer is configured.
    QCoro::Task<int> configuredTextLineWidth();

    // The printer settings of one print.
    struct PrinterConfig {
        QString printerIp;
        PrinterType printerType = PrinterType::bluetooth;
        QString bluetoothPrinterName;
        QString bluetoothPrinterMac;
        PrinterPaperSize printerPaperSize = PrinterPaperSize::mm58;
    };
    // Throws PrinterException "Configure a impressora antes de imprimir."
    // without settings, without a server or without a printer address.
    static QCoro::Task<PrinterConfig> loadPrinterConfig();

private:
    static QCoro::Task<> _connectAndWrite(QByteArray bytes, PrinterConfig printer);

    EscPosProfile _profile;
};
