#include "support/json_support.h"

#include "support/format_exception.h"

#include <QFile>
#include <QJsonArray>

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
    return text.mid(1, text.size() - 2);
}

} // namespace JsonSupport
