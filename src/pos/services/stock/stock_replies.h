#pragma once

#include "pos/models/pos_entity_search_result.h"
#include "pos/models/produto_pos.h"
#include "models/row.h"

#include <QList>
#include <QString>
#include <optional>

// How the stock terminal reads its replies and the numbers its users type.
namespace StockReplies {

inline constexpr int maxProducts = 80;

// The articles of an article search reply, in reply order (with the
// quantity on hand, Existencias, where the row gives it): rows without a
// reference and a description are skipped; with `stockOnly` only articles
// with the stock flag are kept; the list stops at 80. Throws
// XmlParseException when the reply is not XML.
QList<ProdutoPos> products(const QString &reply, bool stockOnly);
// The same of rows read already (VendedorReplies::rows).
QList<ProdutoPos> products(const RowList &rows, bool stockOnly);

// The suppliers of a supplier search reply: rows whose Entidade is a whole
// number of 1 or more, one per code at the position where the code first
// appeared, with the data of its last row. Nothing when there is no reply,
// a blank one, one that is not XML, or one the reply judge finds failed.
std::optional<QList<PosEntitySearchResult>> suppliers(const std::optional<QString> &reply);
// The suppliers of rows read already (entitySearchRows).
QList<PosEntitySearchResult> suppliers(const RowList &rows);

// The one article of `found` with the reference (trimmed, any case).
std::optional<ProdutoPos> withReference(const QList<ProdutoPos> &found, const QString &reference);
// The stock document a SaveStock reply names, as the server numbered it
// ("INV A/3"); empty when the reply names none or does not read.
QString savedDocument(const QString &reply);

// A quantity the server can read: trimmed, its comma a point; nothing when
// it is not a number. A blank text gives `blank` when one is given.
std::optional<QString> quantity(const QString &text, std::optional<QString> blank = std::nullopt);
// The value of a quantity text as `quantity` reads it; 0 when it does not read.
double value(const QString &text);

// The quantity a scan carries: the typed text with its comma a point, "1"
// when it does not read or reads 0 or less; a whole number without decimals
// ("2,0" gives "2").
QString scanQuantity(const QString &text);

} // namespace StockReplies
