#include "services/supplier_import/supplier_import_values.h"

#include "support/format_exception.h"
#include "support/json_support.h"
#include "support/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SupplierImportValues {

std::optional<QString> textForm(const QJsonValue &value)
{
    if (value.isDouble()) {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return numberText(value.toDouble());
    }
    return JsonSupport::text(value);
}

QString text(const QJsonObject &object, const QStringList &keys)
{
    for (const QString &key : keys) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Names of other lengths never match, whatever their case.
            if (it.key().size() != key.size() || it.key().compare(key, Qt::CaseInsensitive) != 0)
                continue;
            const std::optional<QString> form = textForm(it.value());
            if (form && !form->isEmpty())
                return *form;
        }
    }
    return {};
}

QString text(const Row &row, const QStringList &keys)
{
    for (const QString &key : keys) {
        for (const auto &[name, value] : row) {
            if (!value.isEmpty() && name.compare(key, Qt::CaseInsensitive) == 0)
                return value;
        }
    }
    return {};
}

std::optional<double> readNumber(QString text)
{
    return NumberText::readCommaAsPoint(text);
}

double number(const QJsonValue &value)
{
    // A JSON number's text form reads back as the number itself.
    if (value.isDouble())
        return value.toDouble();
    const std::optional<QString> form = textForm(value);
    return form ? readNumber(*form).value_or(0) : 0;
}

double cents(double value)
{
    return std::floor((value + 2.220446049250313e-16) * 100 + 0.5) / 100;
}

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0.0");
    const double magnitude = std::abs(value);
    if (magnitude >= 1e21 || magnitude < 1e-6) {
        // Qt writes at least two exponent digits ("1e-07"); drop the padding.
        const QString written = QString::number(value, 'e', QLocale::FloatingPointShortest);
        const qsizetype e = written.indexOf(u'e');
        QString exponent = written.mid(e + 2);
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        return written.left(e + 2) + exponent;
    }
    QString written = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!written.contains(u'.'))
        written += QStringLiteral(".0");
    return written;
}

QByteArray jsonNumber(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

bool _blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool _endsScalar(char c)
{
    return _blank(c) || c == ',' || c == ']' || c == '}' || c == ':';
}

constexpr double _exactLimit = 9007199254740992.0; // 2^53

// Whether the double read from a JSON number is the value written. A whole
// value is compared digit by digit with the double's own decimal, so 1e20
// or 9007199254740994.0 pass and 9007199254740993 does not; a fraction
// passes below 2^53, past which a double holds whole values only.
bool _carriedExactly(QByteArrayView token, double value)
{
    if (!std::isfinite(value))
        return false;
    const qsizetype size = token.size();
    qsizetype at = token.startsWith('-') ? 1 : 0;
    // The significant digits, from the first that is not 0 to the last
    // that is not 0, and where they stand against the point.
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype written = 0; // digits from the first significant one on
    qsizetype lastAt = 0; // of the last significant one, among those
    qint64 fractionDigits = 0;
    bool point = false;
    for (; at < size; ++at) {
        const char c = token[at];
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (first >= 0 || c != '0') {
                if (first < 0)
                    first = at;
                ++written;
                if (c != '0') {
                    last = at;
                    lastAt = written;
                }
            }
            if (point)
                ++fractionDigits;
        } else {
            break;
        }
    }
    qint64 shift = -fractionDigits;
    if (at < size) {
        ++at; // the exponent's letter
        const bool negative = at < size && token[at] == '-';
        if (at < size && (token[at] == '-' || token[at] == '+'))
            ++at;
        qint64 exponent = 0;
        for (; at < size; ++at)
            exponent = std::min<qint64>(exponent * 10 + (token[at] - '0'), 1'000'000'000);
        shift += negative ? -exponent : exponent;
    }
    if (first < 0)
        return value == 0;
    // The zeros after the last significant digit move the point.
    const qsizetype count = lastAt;
    shift += written - lastAt;
    if (shift < 0)
        return std::abs(value) < _exactLimit;
    // Every whole number below 10^15 is held; past 10^309 none is.
    if (count + shift <= 15)
        return true;
    if (count + shift > 309)
        return false;
    QByteArray digits;
    digits.reserve(count);
    for (qsizetype i = first; i <= last; ++i) {
        if (token[i] != '.')
            digits += token[i];
    }
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.0f", std::abs(value));
    QByteArrayView held(exact);
    const qsizetype zeros = held.size() - digits.size();
    return zeros == shift && held.startsWith(digits)
           && std::all_of(held.begin() + digits.size(), held.end(), [](char c) { return c == '0'; });
}

bool _digit(char c)
{
    return c >= '0' && c <= '9';
}

// The number Qt's JSON reader reads from the whole token: an optional
// minus, a 0 or digits (or none, before a point), a point and digits, an
// exponent, and a text its number reader takes; none for anything else,
// which is left as written, so that the copy fails to read exactly where
// the text does.
std::optional<double> _jsonNumber(QByteArrayView token)
{
    const qsizetype size = token.size();
    qsizetype at = 0;
    if (at < size && token[at] == '-')
        ++at;
    if (at < size && token[at] == '0') {
        ++at;
    } else {
        while (at < size && _digit(token[at]))
            ++at;
    }
    if (at < size && token[at] == '.') {
        ++at;
        while (at < size && _digit(token[at]))
            ++at;
    }
    if (at < size && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < size && (token[at] == '-' || token[at] == '+'))
            ++at;
        while (at < size && _digit(token[at]))
            ++at;
    }
    if (at != size)
        return std::nullopt;
    bool ok = false;
    const double value = token.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Whether the reader keeps the integer token as written: digits a qint64
// holds, no "-0" (no leading 0 reaches here: the reader refuses it).
bool _keptAsWritten(QByteArrayView integer)
{
    const QByteArrayView digits = integer.startsWith('-') ? integer.sliced(1) : integer;
    if (integer == "-0")
        return false;
    if (digits.size() < 19)
        return true;
    bool ok = false;
    const qlonglong whole = integer.toLongLong(&ok);
    return ok && QByteArray::number(whole) == integer;
}

// Where the scan goes on after the text whose opening quote is at `at`:
// past its closing quote, one that no backslash escapes.
qsizetype _afterText(const char *data, qsizetype size, qsizetype at)
{
    ++at;
    while (at < size) {
        const auto *quote = static_cast<const char *>(std::memchr(data + at, '"', size_t(size - at)));
        if (!quote)
            return size;
        const qsizetype closing = quote - data;
        qsizetype escapes = closing;
        while (escapes > at && data[escapes - 1] == '\\')
            --escapes;
        if ((closing - escapes) % 2 == 0)
            return closing + 1;
        at = closing + 1;
    }
    return size;
}

// A number with nothing to look at: the reader keeps it as written and a
// double holds it. Digits without a leading 0, not "-0", alone or with a
// fraction that is not all zeros, no exponent, 15 digits at most in all
// (so a whole one stays below 2^53 and a fraction never reads as a whole
// double). Anything else goes the long way.
bool _plainNumber(const char *token, qsizetype size)
{
    qsizetype at = token[0] == '-' ? 1 : 0;
    const qsizetype first = at;
    while (at < size && _digit(token[at]))
        ++at;
    const qsizetype whole = at - first;
    if (whole > 1 && token[first] == '0')
        return false;
    if (at == size)
        return whole <= 15 && (whole > 1 || (whole == 1 && (first == 0 || token[first] != '0')));
    // The point is the one character that is not a digit.
    if (token[at] != '.' || size - first > 16)
        return false;
    bool fraction = false;
    for (++at; at < size; ++at) {
        if (!_digit(token[at]))
            return false;
        fraction = fraction || token[at] != '0';
    }
    return fraction;
}

// Whether the first character after `at` that is not blank is a colon.
bool _nameFollows(const QByteArray &json, qsizetype at)
{
    while (at < json.size() && _blank(json[at]))
        ++at;
    return at < json.size() && json[at] == ':';
}

// Whether a whole double's shortest decimal, padded with zeros, is its
// exact value (the sign aside: -0.0 is 0).
bool _shortestIsExact(double value)
{
    const double magnitude = std::abs(value);
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.0f", magnitude);
    return QByteArray::number(magnitude, 'f', QLocale::FloatingPointShortest) == QByteArrayView(exact);
}

} // namespace

std::optional<QByteArray> spelledNumbers(const QByteArray &json)
{
    QByteArray out;
    bool changed = false;
    const char *const data = json.constData();
    const qsizetype size = json.size();
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < size) {
        const char c = data[at];
        if (c == '"') {
            at = _afterText(data, size, at);
            continue;
        }
        // The reader takes a number that starts with its point too (".050").
        if (c != '-' && c != '.' && !_digit(c)) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < size && !_endsScalar(data[end]))
            ++end;
        if (_plainNumber(data + at, end - at)) {
            at = end;
            continue;
        }
        const QByteArrayView token(data + at, end - at);
        const std::optional<double> value = _jsonNumber(token);
        // A member name is a text: a number there ({1e2:1}) is left for the
        // reader to refuse, never made a name.
        if (!value || _nameFollows(json, end)) {
            at = end;
            continue;
        }
        std::optional<QString> form;
        // A number a double cannot hold as written (9007199254740993,
        // 1e40, a fraction past 2^53) is refused rather than changed,
        // whatever its spelling.
        if (!_carriedExactly(token, *value))
            throw FormatException(QStringLiteral("a number of the analysis cannot be carried exactly"));
        if (token.contains('.') || token.contains('e') || token.contains('E')) {
            if (*value == std::trunc(*value)) {
                // Shown and written again in its shortest form, which must
                // be the number itself: 45003599627370496.0 would become
                // 45003599627370500.
                if (!_shortestIsExact(*value))
                    throw FormatException(QStringLiteral("a number of the analysis cannot be carried exactly"));
                form = numberText(*value);
            }
        } else if (!_keptAsWritten(token)) {
            form = QString::fromLatin1(token);
        }
        if (form) {
            if (!changed)
                out.reserve(size + 16);
            changed = true;
            out += QByteArrayView(json).sliced(copied, at - copied);
            out += '"' + form->toLatin1() + '"';
            copied = end;
        }
        at = end;
    }
    if (!changed)
        return std::nullopt;
    out += QByteArrayView(json).sliced(copied);
    return out;
}

QByteArray writeJson(const QByteArray &json, bool indented)
{
    QByteArray out;
    out.reserve(json.size());
    int depth = 0;
    const auto newLine = [&] {
        if (indented) {
            out += '\n';
            out.append(depth * 2, ' ');
        }
    };
    const qsizetype size = json.size();
    qsizetype at = 0;
    while (at < size) {
        const char c = json[at];
        if (_blank(c)) {
            ++at;
        } else if (c == '{' || c == '[') {
            out += c;
            qsizetype next = at + 1;
            while (next < size && _blank(json[next]))
                ++next;
            if (next < size && (json[next] == '}' || json[next] == ']')) {
                out += json[next];
                at = next + 1;
            } else {
                ++depth;
                newLine();
                at = next;
            }
        } else if (c == '}' || c == ']') {
            --depth;
            newLine();
            out += c;
            ++at;
        } else if (c == ',') {
            out += c;
            newLine();
            ++at;
        } else if (c == ':') {
            out += indented ? QByteArrayView(": ") : QByteArrayView(":");
            ++at;
        } else if (c == '"') {
            qsizetype end = at + 1;
            bool escaped = false;
            while (end < size && json[end] != '"') {
                if (json[end] == '\\') {
                    escaped = true;
                    ++end;
                }
                ++end;
            }
            const QByteArray token = json.mid(at, end + 1 - at);
            if (escaped) {
                // Written again by the JSON writer: the escapes it needs, nothing more.
                const QJsonArray decoded = QJsonDocument::fromJson('[' + token + ']').array();
                out += JsonSupport::encode(decoded.at(0));
            } else {
                out += token;
            }
            at = end + 1;
        } else {
            qsizetype end = at;
            while (end < size && !_endsScalar(json[end]))
                ++end;
            const QByteArray token = json.mid(at, end - at);
            const bool word = c == 't' || c == 'f' || c == 'n';
            const bool whole = !token.contains('.') && !token.contains('e') && !token.contains('E');
            const double value = word || whole ? 0 : token.toDouble();
            // A number too large for a double stays as written.
            out += word || whole || !std::isfinite(value) ? token : jsonNumber(value);
            at = end;
        }
    }
    return out;
}

} // namespace SupplierImportValues
