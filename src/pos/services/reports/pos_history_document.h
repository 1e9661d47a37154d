#pragma once

#include "models/row.h"

#include <QList>
#include <QString>

// One past document of the history list, with the texts the list shows for
// it. Every value is the server's text; empty when the reply has none.
struct PosHistoryDocument {
    QString ticket; // the ticket the document was issued from
    QString documentType;
    QString series;
    QString number;
    QString date;
    QString total;
    QString customerName;
    QString customerVat;
    QString table;
    Row raw; // the whole reply row

    // "FS A/12"; the unique identifier when series or number is missing;
    // "FS Talao 345"; "Talao 345"; "Documento" when nothing is known.
    QString displayNumber() const;
    // The customer's name, else the tax number, else "Consumidor final".
    QString displayCustomer() const;

    // The document of one history reply row, each value picked by alias.
    static PosHistoryDocument fromRow(const Row &row);
    // The documents of the history reply, in its order: rows without ticket,
    // number, type and total are skipped, and a row repeating an earlier
    // ticket, type, series, number and date is dropped.
    static QList<PosHistoryDocument> listFromRows(const RowList &rows);

    bool operator==(const PosHistoryDocument &other) const = default;
};
