#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

// Small pieces the readers and writers of the shipped and stored JSON share.
namespace JsonSupport {

// The file's bytes; FormatException naming the file when it cannot be read.
QByteArray readFile(const QString &path);
// The decoded document; FormatException naming `name` when it is malformed.
QJsonDocument parse(const QByteArray &json, const QString &name);
// Any value as compact JSON text, scalars and texts included ("\"a\"", 1).
QByteArray encode(const QJsonValue &value);

} // namespace JsonSupport
