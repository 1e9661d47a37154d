#pragma once

#include <QList>
#include <QString>
#include <optional>

// A small XML document read whole, for a reader that looks at an element's
// children and at all the text inside it (a request the program stored
// itself; replies go through the point of sale's reply reader). Names are
// local names: the part after the first colon, unless the colon comes
// first. Namespaces are not resolved, so undeclared prefixes read like
// declared ones.
struct XmlElement {
    QString name;
    // All text inside the element, its descendants' included, in order.
    QString text;
    QList<XmlElement> children;
};

namespace XmlTree {

// Every element keeps all the text inside it, so reading costs the text
// times the nesting. No reply of the service nests nearly this deep; a
// document that does is refused as not well-formed, so a hostile one costs
// at most this many times its length.
inline constexpr int maxDepth = 32;
// The reader's message for such a document.
QString tooDeepMessage();

// The document's root element, or nothing when the text is not well-formed
// XML or nests deeper than maxDepth; `error` then receives the reader's
// message.
std::optional<XmlElement> parse(const QString &text, QString *error = nullptr);

// The part of a qualified name after its first colon, unless the colon
// comes first.
QString localName(QStringView qualifiedName);

// Calls visit(element) for the element and each descendant, in document
// order.
template<typename Visit> void walk(const XmlElement &element, Visit &&visit)
{
    visit(element);
    for (const XmlElement &child : element.children)
        walk(child, visit);
}

} // namespace XmlTree
