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
            if (it.key().compare(key, Qt::CaseInsensitive) != 0)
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

bool unreadable(const QJsonValue &value)
{
    if (value.isDouble() || value.isNull() || value.isUndefined())
        return false;
    const std::optional<QString> form = textForm(value);
    return form && !form->trimmed().isEmpty() && !readNumber(*form);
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
    QByteArray digits;
    qint64 shift = 0;
    bool point = false;
    for (; at < size; ++at) {
        const char c = token[at];
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (!digits.isEmpty() || c != '0')
                digits += c;
            if (point)
                --shift;
        } else {
            break;
        }
    }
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
    if (digits.isEmpty())
        return value == 0;
    while (digits.endsWith('0')) {
        digits.chop(1);
        ++shift;
    }
    if (shift < 0)
        return std::abs(value) < _exactLimit;
    // Every whole number below 10^15 is held; past 10^309 none is.
    if (digits.size() + shift <= 15)
        return true;
    if (digits.size() + shift > 309)
        return false;
    char exact[400];
    std::snprintf(exact, sizeof exact, "%.0f", std::abs(value));
    QByteArrayView held(exact);
    const qsizetype zeros = held.size() - digits.size();
    return zeros == shift && held.startsWith(digits)
           && std::all_of(held.begin() + digits.size(), held.end(), [](char c) { return c == '0'; });
}

} // namespace

std::optional<QByteArray> spelledNumbers(const QByteArray &json)
{
    QByteArray out;
    bool changed = false;
    const qsizetype size = json.size();
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < size) {
        const char c = json[at];
        if (c == '"') {
            ++at;
            while (at < size && json[at] != '"')
                at += json[at] == '\\' ? 2 : 1;
            ++at;
            continue;
        }
        // The reader takes a number that starts with its point too (".050").
        if (c != '-' && c != '.' && (c < '0' || c > '9')) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < size && !_endsScalar(json[end]))
            ++end;
        const QByteArray token = json.mid(at, end - at);
        std::optional<QString> form;
        // A number a double cannot hold as written (9007199254740993,
        // 1e40, a fraction past 2^53) is refused rather than changed,
        // whatever its spelling.
        if (!_carriedExactly(token, token.toDouble()))
            throw FormatException(QStringLiteral("a number of the analysis cannot be carried exactly"));
        if (token.contains('.') || token.contains('e') || token.contains('E')) {
            const double value = token.toDouble();
            if (value == std::trunc(value))
                form = numberText(value);
        } else {
            bool ok = false;
            const qlonglong value = token.toLongLong(&ok);
            if (!ok || QByteArray::number(value) != token)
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
