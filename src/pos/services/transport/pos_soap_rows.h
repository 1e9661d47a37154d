#pragma once

#include "models/row.h"

#include <QString>

// The rows of a point-of-sale reply, each a map from element name (without
// prefix) to its trimmed text, in document order. A row is an element whose
// leaf children include Referencia, Talao, Tipo_Documento or
// Numero_Documento. XML documents carried inside the reply are read too, up
// to PosReplyReader::maxDepth levels down:
// - a text that begins with "&lt;" is escaped XML, unescaped and read;
// - the texts of the leaves named XML_... are joined and read as one
//   document, before the other rows (and never become row keys);
// - a leaf named ...Result, "string" or "return" whose text begins with "<"
//   or "&lt;" is read where it stands.
// Throws FormatException "Resposta SOAP demasiado aninhada." (too deep),
// "Sessão terminada. Volte a entrar no POS." (a SOAP fault whose text holds
// POS_SESSION_EXPIRED) or "O servidor devolveu um erro SOAP." (any other
// fault, at any level), "Não foi possível ler a resposta do servidor. Tente
// novamente." for a web page in place of the reply (PosReplyReader::isPage),
// and XmlParseException for text that is not XML.
RowList readPosSoapRows(const QString &response);
