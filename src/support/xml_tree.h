#pragma once

#include <QList>
#include <QString>
#include <optional>

// A small XML document read whole, for replies whose readers look at an
// element's children and at all the text inside it (rows found by a child's
// name, escaped documents carried as text). Names are local names: the part
// after the first colon, unless the colon comes first. Namespaces are not
// resolved, so undeclared prefixes read like declared ones.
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
// The same, throwing XmlParseException (a FormatException with the reader's
// message and position) when the text is not well-formed.
XmlElement parseOrThrow(const QString &text);

// The part of a qualified name after its first colon, unless the colon
// comes first.
QString localName(QStringView qualifiedName);

// Whether the element's trimmed text reads as an XML document of its own
// (it begins with '<' and holds '>') and no child element holds that very
// text: an escaped document is read once, where it stands, not again at
// every element around it.
bool carriesDocument(const XmlElement &element);

// Calls visit(element) for the element and each descendant, in document
// order.
template<typename Visit> void walk(const XmlElement &element, Visit &&visit)
{
    visit(element);
    for (const XmlElement &child : element.children)
        walk(child, visit);
}

// As walk, and where an element carries a document (carriesDocument), the
// elements of that document too, right after it, as long as `level` stays
// below `deepest`; calls visit(element, level). A carried text that is not
// well-formed is only text.
template<typename Visit> void walkCarried(const XmlElement &root, int deepest, Visit &&visit, int level = 0)
{
    walk(root, [&](const XmlElement &element) {
        visit(element, level);
        if (level < deepest && carriesDocument(element)) {
            if (const auto inner = parse(element.text.trimmed()))
                walkCarried(*inner, deepest, visit, level + 1);
        }
    });
}

} // namespace XmlTree
