#pragma once

#include <QString>
#include <QXmlStreamReader>

// How every reader of a server reply steps through it.
namespace XmlReading {

// The next token, as QXmlStreamReader::readNext gives it; a DTD ends the
// reading with an error before any entity it declares can be expanded
// (no reply of the service carries one).
inline QXmlStreamReader::TokenType next(QXmlStreamReader &reader)
{
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token != QXmlStreamReader::DTD)
        return token;
    reader.raiseError(QStringLiteral("A document type declaration is not accepted in a reply."));
    return QXmlStreamReader::Invalid;
}

} // namespace XmlReading
