#pragma once

#include "pos/models/pos_iva_summary.h"

#include <QList>
#include <QString>

// Reads the VAT rows of a closed document from the reply of its VAT summary,
// with the rows as plain elements or inside escaped documents (two levels
// deep). Element names are matched loosely.
class PosIvaParser {
public:
    // The rows with some value, in the order found. Throws XmlParseException
    // (a FormatException with the XML reader's error) when the reply itself
    // is not well-formed;
    // a blank reply gives no rows.
    static QList<PosIvaSummary> parse(const QString &reply);
};
