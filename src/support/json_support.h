#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Small pieces the readers and writers of the shipped and stored JSON share.
namespace JsonSupport {

// The file's bytes; FormatException naming the file when it cannot be read.
QByteArray readFile(const QString &path);
// The decoded document; FormatException naming `name` when it is malformed.
QJsonDocument parse(const QByteArray &json, const QString &name);
// Any value as compact JSON text, scalars and texts included ("\"a\"", 1).
QByteArray encode(const QJsonValue &value);
// A value's text form, the way stored and shipped documents are read: none
// for null or absent; a text as it is; true/false; an integer without a
// fraction, any other number in its shortest form ("5.0" for a whole number
// written with a fraction); arrays and objects as compact JSON.
std::optional<QString> text(const QJsonValue &value);
// The keys of the document's top-level object in the order the text writes
// them, each once (QJsonObject keeps its keys sorted). Empty when the text
// is not a well-formed object.
QStringList objectKeysInOrder(const QByteArray &json);

} // namespace JsonSupport
