#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// How the supplier-document import reads the converter's analysis and the
// server's rows, and how it writes amounts back.
namespace SupplierImportValues {

// A JSON value's text form: a whole number written without point or
// exponent as its digits, any other number as numberText, a truth value as
// true/false, a text as it is. Null or absent: none.
std::optional<QString> textForm(const QJsonValue &value);

// The first entry, in key order, whose name equals a key without regard to
// case and whose text form is not empty; the empty text when none. Nothing
// is trimmed.
QString text(const QJsonObject &object, const QStringList &keys);
QString text(const Row &row, const QStringList &keys);

// NumberText::readCommaAsPoint: a decimal comma or point, surrounding blanks
// and exponents accepted, "1.234,5" none; none when the text does not read
// as a finite number.
std::optional<double> readNumber(QString text);
// readNumber of a value's text form; a missing or unreadable value is 0.
double number(const QJsonValue &value);

// Rounded to cents: half up, after adding 2^-52 so that 1.005 goes up.
double cents(double value);
// The shortest decimal that reads back the same, with a point; a whole
// number keeps one decimal ("23.0"); exponent form from 1e21 and below 1e-6.
QString numberText(double value);

// Qt's JSON reader keeps 10.0 and 1e1 as the integer 10, so their text form
// would lose how the converter wrote them. This gives well-formed JSON text
// with each number whose spelling the reader loses (a whole value written
// with a point or an exponent, digits past qint64, "-0") turned into a JSON
// text holding its text form; none when there is no such number.
// FormatException for a number, however written, whose value a double
// would change (9007199254740993, 1e40, a fraction past 2^53); a whole
// number it holds exactly (1e20) is read, unless written with a point or an
// exponent whose shortest form is another number (45003599627370496.0).
// A number where a member name stands is left for the reader to refuse.
std::optional<QByteArray> spelledNumbers(const QByteArray &json);

// Well-formed JSON text written again with its members in their order:
// compact, or indented by two spaces. Texts keep characters outside ASCII
// as they are; numbers take their shortest form.
QByteArray writeJson(const QByteArray &json, bool indented);
// One JSON number, as writeJson writes it.
QByteArray jsonNumber(double value);

} // namespace SupplierImportValues
