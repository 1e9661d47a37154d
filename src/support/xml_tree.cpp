/*
 * Builds a tree of elements from an XML text in a single pass. parse owns the stream reader, and
 * _read steps it through XmlReading::next while keeping a stack of the open elements. Malformed
 * input, a DTD and too deep nesting all end as an error on the reader, which stops the loop and
 * supplies the message parse hands out.
 */
#include "support/xml_tree.h"

#include "support/xml_reading.h"

#include <QXmlStreamReader>

namespace XmlTree {

QString localName(QStringView qualifiedName)
{
    // "a:b:c" gives "b:c", and ":a" stays whole.
    const qsizetype colon = qualifiedName.indexOf(u':');
    return (colon > 0 ? qualifiedName.mid(colon + 1) : qualifiedName).toString();
}

QString tooDeepMessage()
{
    return QStringLiteral("Elements nested more than %1 deep.").arg(maxDepth);
}

namespace {

// The root element, or nothing when the reader stops on an error.
std::optional<XmlElement> _read(QXmlStreamReader &reader)
{
    reader.setNamespaceProcessing(false);
    std::optional<XmlElement> root;
    // The open elements, innermost last; each lives in its parent's list,
    // which only grows at its end while the element is open.
    QList<XmlElement *> open;
    while (!reader.atEnd()) {
        switch (XmlReading::next(reader)) {
        case QXmlStreamReader::StartElement: {
            // With maxDepth elements open, one more start tag is refused before it is stored; the
            // raised error makes atEnd() true and ends the loop.
            if (open.size() >= maxDepth) {
                reader.raiseError(tooDeepMessage());
                break;
            }
            XmlElement element;
            element.name = localName(reader.qualifiedName());
            if (open.isEmpty()) {
                root = std::move(element);
                open.append(&*root);
            } else {
                XmlElement *parent = open.last();
                parent->children.append(std::move(element));
                open.append(&parent->children.last());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Text goes to each open element, not just the innermost: in <a>x<b>y</b></a>, b gets
            // "y" and a gets "xy".
            for (XmlElement *element : open)
                element->text += reader.text();
            break;
        default:
            break;
        }
    }
    // An error can come after part of the tree is built, so the partial root is dropped.
    if (reader.hasError())
        return std::nullopt;
    return root;
}

} // namespace

std::optional<XmlElement> parse(const QString &text, QString *error)
{
    QXmlStreamReader reader(text);
    std::optional<XmlElement> root = _read(reader);
    // The caller's string is written only on failure and keeps its old content on success.
    if (!root && error)
        *error = reader.hasError() ? reader.errorString() : QStringLiteral("no root element");
    return root;
}

} // namespace XmlTree
