#pragma once

#include "models/row.h"

#include <QString>

// The entity rows of a point-of-sale entity or supplier search (or record
// read) reply, in document order. Each row is its element's child elements,
// in order and with repeats kept: name without prefix, and all the text
// inside the child, untrimmed. Rows are
// - every element named exactly "Table" (no prefix), whatever it holds;
// - else every element named exactly "Empresa" with a child entidade or
//   entity and a child nome, name, contribuinte, vatnumber or nif (names
//   without prefix, any case);
// - else the rows of the first XML document carried as the text of an
//   element without child elements (trimmed, beginning with "<" and holding
//   "<Table" or "<Empresa") that gives any, three such levels deep at most.
//   A carried text that is not well-formed is passed over.
// Throws XmlParseException when the reply itself is not well-formed XML or
// nests deeper than XmlTree::maxDepth.
RowList entitySearchRows(const QString &reply);
// The same, but every Empresa element with a child element is a row: the
// rows of lookup lists, addresses and documents.
RowList tableOrEmpresaRows(const QString &reply);
