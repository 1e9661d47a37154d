/*
 * Reads, parses and writes JSON for code that needs more than Qt's classes give directly. File and
 * syntax failures become a FormatException that starts with the name of the source. Key order is
 * the special case: QJsonObject does not keep it, so objectKeysInOrder goes back to the raw bytes,
 * after letting Qt's parser prove them well-formed.
 */
#include "support/json_support.h"

#include "support/format_exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QSet>
#include <QVariant>
#include <cmath>

namespace JsonSupport {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatException(path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

QJsonDocument parse(const QByteArray &json, const QString &name)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(name + QStringLiteral(": ") + error.errorString());
    return document;
}

QByteArray encode(const QJsonValue &value)
{
    // QJsonDocument writes only containers: wrap the value and unwrap it.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the brackets of the wrapping array: 1 is written as [1] and comes back as 1.
    return text.mid(1, text.size() - 2);
}

std::optional<QString> text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        // Tested before the double, which is exact only up to 2^53: 9007199254740993 keeps its
        // last digit this way.
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        const double d = value.toDouble();
        // A whole number held as a double keeps one decimal, so 300000 becomes "300000.0". From
        // 1e21 on, the shortest form is used instead of a long run of digits.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e21)
            return QString::number(d, 'f', 1);
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(encode(value));
    }
    return std::nullopt;
}

QStringList objectKeysInOrder(const QByteArray &json)
{
    QJsonParseError error;
    // The scan below depends on this check: its string loop has no bounds test and relies on each
    // string being closed.
    if (!QJsonDocument::fromJson(json, &error).isObject() || error.error != QJsonParseError::NoError)
        return {};
    // Well-formed: a scan for the strings at depth one that a colon follows
    // finds the keys. Each is decoded by the JSON reader itself.
    QStringList keys;
    QSet<QString> seen;
    int depth = 0;
    // For {"b":1,"a":{"c":2}} this yields b, then a; c sits at depth two and is passed over.
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const qsizetype start = i;
            for (++i; json[i] != '"'; ++i) {
                // Skips the escaped character, so an escaped quote does not end the string.
                if (json[i] == '\\')
                    ++i;
            }
            // Deeper strings are still walked to their closing quote first, so brackets inside
            // them never change the depth.
            if (depth != 1)
                continue;
            qsizetype next = i + 1;
            while (next < json.size() && QChar::isSpace(uchar(json[next])))
                ++next;
            // A string followed by a comma or a closing bracket is a value, not a key.
            if (next < json.size() && json[next] == ':') {
                const QByteArray literal = '[' + json.mid(start, i + 1 - start) + ']';
                const QString key = QJsonDocument::fromJson(literal).array().first().toString();
                // Compared after decoding, so a key spelled once with an escape and once without
                // counts as one and keeps its first place.
                if (!seen.contains(key)) {
                    seen.insert(key);
                    keys.append(key);
                }
            }
        }
    }
    return keys;
}

} // namespace JsonSupport
