#pragma once

#include <QString>
#include <QXmlStreamReader>

// The least any reader of a reply does, for benchmarks to measure against.
namespace BareXml {

// Walks every token; counts the elements.
inline qsizetype walk(QXmlStreamReader &reader)
{
    qsizetype elements = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    return elements;
}

// The text of a point-of-sale reply's MobResult, read in one pass.
template<typename Input> QString mobResult(const Input &reply)
{
    QXmlStreamReader outer(reply);
    outer.setNamespaceProcessing(false);
    QString result;
    while (!outer.atEnd()) {
        if (outer.readNext() == QXmlStreamReader::StartElement && outer.name() == u"MobResult")
            result = outer.readElementText();
    }
    return result;
}

} // namespace BareXml
