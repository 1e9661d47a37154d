#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QString>

// The repair receipt handed to the customer with the device: company,
// customer, fault, expected delivery and the employee's signature line, on
// roll paper 80 mm wide, in 9-point Liberation Sans from the system's fonts.
// A receipt longer than one 297 mm page goes on over further pages of the
// same size.
namespace FervRepairPdf {

// The company header as plain lines: each line-break tag becomes a line
// break, every other tag goes, "&nbsp;" becomes a blank and "&amp;" an
// ampersand; other entities stay as written.
QString headerText(const QString &html);

// The value of the first name whose value is not blank, as stored
// (untrimmed); empty when none is.
QString field(const Row &row, std::initializer_list<QStringView> names);

// Loads the two font files once. Throws BrevantException naming the
// missing font.
void loadFonts();

} // namespace FervRepairPdf

// The receipt of one Repair.Receipt.Read row. Needs a QGuiApplication;
// throws BrevantException when the fonts cannot be read or the PDF cannot
// be written.
QByteArray fervRepairReceiptPdf(const Row &row);
