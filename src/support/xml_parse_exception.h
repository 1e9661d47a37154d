#pragma once

#include "support/format_exception.h"

#include <QXmlStreamReader>

// A text that is not well-formed XML, with the XML reader's own message.
// A kind of format error, so whoever shows format errors shows this one.
class XmlParseException : public FormatException {
public:
    explicit XmlParseException(const QXmlStreamReader &reader)
        : FormatException(reader.errorString()), _line(reader.lineNumber()), _column(reader.columnNumber())
    { }

    qint64 line() const { return _line; }
    qint64 column() const { return _column; }

private:
    qint64 _line = 0;
    qint64 _column = 0;
};
