#pragma once

#include "models/row.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// One table that has an open ticket of the point-of-sale document type.
// Having one is what makes the table occupied, whatever its total says.
struct ClassicTableStatus {
    // The ticket's total in cents; none when the server's text is not an
    // amount.
    std::optional<qint64> totalCents;

    bool operator==(const ClassicTableStatus &other) const = default;
};

// The highest table number a request can carry.
inline constexpr qint64 classicMaxTable = 999999;

// The tables of a POS.Tables reply: the Mesa values that are decimal digits
// above 0 (and up to classicMaxTable), written without leading zeros,
// without duplicates, in ascending order. "0" is not among them. Throws
// ClassicPosException on a SOAP fault, XmlParseException on text that is
// not XML.
QStringList classicTableNumbers(const QString &reply);
// The same, of the reply's rows.
QStringList classicTableNumbers(const RowList &rows);

// The tables offered when the server lists none: "0" to the table count
// (clamped to 1..999).
QStringList classicDefaultTables(int tableCount);

// The occupied tables of an open-ticket reply (POS.Get "%"), by table
// number without leading zeros ("0" included): each table whose newest open
// ticket is of the document type, with that ticket's total (Total, else
// Valor_Total, Valor_Linha_Total, Valor; "0" when none is there) read with
// the client's money reader. Throws as classicTableNumbers.
QMap<QString, ClassicTableStatus> classicOpenTableStatuses(const QString &reply, const QString &documentType);
// The same, of the reply's rows.
QMap<QString, ClassicTableStatus> classicOpenTableStatuses(const RowList &rows, const QString &documentType);
