#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class GlobalData;

// The lists the payment step reads from the back office through the point
// of sale's entity road: the series of a document type, the sellers and the
// warehouses. Each read gives the reply rows (ClassicPosRepository::rows),
// or none when no reply came (a reply that does not read, a fault or a
// refusal gives no rows); the readers turn rows into
// the lists the screen offers.
namespace ClassicPaymentLookups {

// "Lookup.DocumentSeries" with the trimmed type as query.
QCoro::Task<std::optional<RowList>> readSeries(GlobalData session, QString documentType);
// "Lookup.Seller".
QCoro::Task<std::optional<RowList>> readSellers(GlobalData session);
// "Lookup.Warehouse".
QCoro::Task<std::optional<RowList>> readWarehouses(GlobalData session);

// Serie, else Codigo, trimmed; blanks and repeats dropped, reply order kept.
QStringList series(const RowList &rows);
// Valor, else Utilizador, else Codigo, trimmed; blanks and repeats dropped,
// in ascending order.
QStringList sellers(const RowList &rows);
// Code (Codigo, else Armazem) and label (Descricao, else the code), in reply
// order; a later row of the same code gives the label and keeps the place.
QList<std::pair<QString, QString>> warehouses(const RowList &rows);

// A seller as shown: the part before the first "@".
QString sellerLabel(const QString &seller);

} // namespace ClassicPaymentLookups
