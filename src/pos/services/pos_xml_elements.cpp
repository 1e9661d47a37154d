/*
 * Flattens a reply into a list of elements linked by index over one shared character buffer. parse
 * keeps a stack of open elements and stores each text run once; an element only notes where the
 * buffer stood at its start and end. Its text, descendants included, is therefore a slice that
 * _textView cuts out and the other queries copy or compare.
 */
#include "pos/services/pos_xml_elements.h"

#include "services/reply_document.h"
#include "support/format_exception.h"

#include <QXmlStreamReader>

PosXmlElements PosXmlElements::parse(const QString &text)
{
    PosXmlElements document;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    QList<qsizetype> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            Element element;
            element.name = ReplyDocument::localName(reader.qualifiedName()).trimmed().toString();
            element.parent = open.isEmpty() ? -1 : open.last();
            element.textStart = document._characters.size();
            const qsizetype index = document._elements.size();
            // The parent learns the index before the element is appended, which is the place the
            // element then takes.
            if (element.parent >= 0)
                document._elements[element.parent].children.append(index);
            document._elements.append(std::move(element));
            open.append(index);
            break;
        }
        case QXmlStreamReader::Characters:
            document._characters += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // With element a holding x and then a child b holding y, the buffer is xy: b covers 1
            // to 2 and a covers 0 to 2.
            document._elements[open.takeLast()].textEnd = document._characters.size();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw FormatException(reader.errorString());
    return document;
}

QStringView PosXmlElements::_textView(qsizetype index) const
{
    const Element &element = _elements[index];
    return QStringView(_characters).mid(element.textStart, element.textEnd - element.textStart).trimmed();
}

QString PosXmlElements::text(qsizetype index) const
{
    return _textView(index).toString();
}

bool PosXmlElements::holdsDocument(qsizetype index) const
{
    const QStringView text = _textView(index);
    return text.startsWith(u'<') && text.contains(u'>');
}

bool PosXmlElements::holdsOwnDocument(qsizetype index) const
{
    if (!holdsDocument(index))
        return false;
    const QStringView text = _textView(index);
    for (qsizetype child : _elements[index].children) {
        // Equal text means the child carries the same document, so the parent leaves it to the
        // child.
        if (_textView(child) == text)
            return false;
    }
    return true;
}
