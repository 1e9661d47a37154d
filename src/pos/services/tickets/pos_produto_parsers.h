#pragma once

#include "pos/models/produto_pos.h"
#include "models/row.h"

#include <QList>
#include <QString>

// The article of one row of an article search reply: reference and
// description with '_' read as a blank and trimmed, price and unit trimmed,
// the stock flags and quantity as sent; a missing element is empty.
ProdutoPos produtoPosFromRow(const Row &row);
// The articles of the rows, in order, skipping rows with neither a
// reference nor a description.
QList<ProdutoPos> produtosFromRows(const RowList &rows);
// The articles of an article search reply (POS.ReadProduct), read with
// readPosSoapRows, whose errors (a SOAP fault, an expired session, too deep
// a nesting, text that is not XML) pass to the caller.
QList<ProdutoPos> parseProdutosFromXml(const QString &reply);
