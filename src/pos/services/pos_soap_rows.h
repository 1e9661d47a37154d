#pragma once

#include "services/row.h"

#include <QString>
#include <QStringView>
#include <functional>

// The rows of a point-of-sale reply, each a map from element name (without
// prefix) to its trimmed text, in document order. A row is an element whose
// leaf children include Referencia, Talao, Tipo_Documento or
// Numero_Documento. XML documents carried inside the reply are read too, up
// to PosSoapXml::maxDepth levels down:
// - a text that begins with "&lt;" is escaped XML, unescaped and read;
// - the texts of the leaves named XML_... are joined and read as one
//   document, before the other rows (and never become row keys);
// - a leaf named ...Result, "string" or "return" whose text begins with "<"
//   or "&lt;" is read where it stands.
// Throws FormatException "Resposta SOAP demasiado aninhada." (too deep),
// "Sessão terminada. Volte a entrar no POS." (a SOAP fault whose text holds
// POS_SESSION_EXPIRED) or "O servidor devolveu um erro SOAP." (any other
// fault, at any level), and XmlParseException for text that is not XML.
RowList readPosSoapRows(const QString &response);

// The rules above, shared with the other readers of point-of-sale replies.
namespace PosSoapXml {

inline constexpr int maxDepth = 8;

// After leading whitespace, the text begins with "&lt;".
bool isEscaped(QStringView text);
// The characters of an escaped XML text, its entities turned back.
// Throws XmlParseException.
QString unescape(const QString &escaped);
// A leaf whose joined text is one embedded document: its name begins
// with "XML_".
bool isXmlPart(QStringView localName);
// A leaf named ...Result, "string" or "return" whose trimmed text begins
// with "<" or "&lt;".
bool carriesXml(QStringView localName, QStringView text);

// What a walk over a reply sees, element names without their prefix.
struct Walker {
    // The start of each document read, the reply's own first.
    std::function<void()> document = [] {};
    std::function<void(QStringView name)> start = [](QStringView) {};
    std::function<void(QStringView text)> text = [](QStringView) {};
    // True ends the whole walk there.
    std::function<bool(QStringView name)> end = [](QStringView) { return false; };
    // Each element without children, with its trimmed text; `plain` is
    // false for an "XML_" part and for a carried document.
    std::function<void(QStringView name, const QString &value, bool plain)> leaf =
        [](QStringView, const QString &, bool) {};
    // Whether a leaf's trimmed text is a document to walk as well.
    std::function<bool(QStringView name, const QString &value)> carries = [](QStringView name,
                                                                             const QString &value) {
        return carriesXml(name, value);
    };
};

enum class WalkEnd {
    read,
    stopped, // Walker::end asked to stop
    notXml, // the reply itself (or its unescaped text) does not read
};

// Walks an XML text, escaped or not, and then the documents it carries (the
// "XML_" parts joined, then each carried leaf in order), at most maxDepth
// levels down; a carried document that does not read is passed over.
WalkEnd walk(const QString &text, const Walker &walker, int depth = 0);

} // namespace PosSoapXml
