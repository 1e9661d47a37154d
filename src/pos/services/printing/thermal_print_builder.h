#pragma once

#include "models/app_config.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/printing/escpos_generator.h"
#include "texts/pos_document_language.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

// The ESC/POS bytes of a thermal ticket, built whole in memory before any
// printer is reached: the 80 mm invoice (a layout of its own), the 58 mm
// invoice (the 32-column text, line by line) and the plain text ticket of
// reports. Every ticket starts with a reset and the profile's character
// table and ends with a feed and a cut.
namespace ThermalPrintBuilder {

QByteArray buildInvoice(const PosInvoice &invoice, PrinterPaperSize paper, PosDocumentLanguage language,
                              const EscPosProfile &profile = EscPosProfile::defaultProfile());
// The body of a 58 mm invoice, after the reset.
void buildInvoice58(EscPosGenerator &generator, const PosInvoice &invoice, PosDocumentLanguage language);
// Lines as text, 48 characters a line on 80 mm paper and 42 otherwise; when
// a line holds characters the table cannot print even approximately (other
// scripts), the lines go as raster images, 32 lines an image.
QByteArray buildText(const QStringList &lines, PrinterPaperSize paper,
                           const EscPosProfile &profile = EscPosProfile::defaultProfile());
// The lines drawn in black monospace on white, `width` dots wide (right to
// left for Hebrew and Arabic script). Needs a QGuiApplication for fonts.
QImage reportRaster(const QStringList &lines, int width);

} // namespace ThermalPrintBuilder
