/*
 * Reads one text into nested QVariants by recursive descent. parse() sets a reader on the text;
 * _value() looks at one character and hands over to _object(), _list(), _string() or _scalar(),
 * and the first two call _value() again for what they hold. They share one cursor, which a
 * finished method leaves just past what it consumed, and one depth count. Every refusal goes
 * through _fail(), which throws with the cursor as the offset, so a caller gets a whole value or
 * an exception.
 */
#include "services/kanban/kanban_literal.h"

namespace {

bool _isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits are left out here, so an unquoted key cannot begin with one; _key() accepts them from the
// second character on.
bool _keyStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
}

// 'c' gives 99 - 97 + 10 = 12. The -1 for anything else must be tested before the digit is used,
// as _string() does.
int _hexDigit(QChar c)
{
    if (_isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QVariant KanbanLiteral::parse(const QString &text)
{
    // The reader keeps a reference to the text, so it must not outlive this call.
    KanbanLiteral reader(text);
    QVariant value = reader._value();
    reader._skipSpace();
    // Only space may follow the value: "[1] x" is refused at offset 4.
    if (!reader._atEnd())
        reader._fail();
    return value;
}

void KanbanLiteral::_fail() const
{
    throw KanbanFormatException(QStringLiteral("Dados Kanban inválidos"), _text, _at);
}

void KanbanLiteral::_skipSpace()
{
    // Control characters count as space along with the blank; a no-break space (160) does not, and
    // is refused where a value should start.
    while (_at < _text.size() && _text.at(_at).unicode() <= 32)
        ++_at;
}

QVariant KanbanLiteral::_value()
{
    _skipSpace();
    // The count covers scalars as well as containers: 40 nested lists pass when the innermost is
    // empty, but a number inside that one is value 41 and fails.
    if (++_depth > maximumDepth)
        _fail();
    // _peek() reads at the cursor without a check of its own, so the end must be ruled out first.
    // An empty text fails here.
    if (_atEnd())
        _fail();
    QVariant value;
    const QChar c = _peek();
    if (c == u'{')
        value = _object();
    else if (c == u'[')
        value = _list();
    else if (c == u'"' || c == u'\'')
        value = _string();
    else
        value = _scalar();
    // Given back on the way out, so that siblings do not add up and only nesting counts.
    --_depth;
    return value;
}

QVariantMap KanbanLiteral::_object()
{
    ++_at; // {
    QVariantMap object;
    for (;;) {
        _skipSpace();
        if (_atEnd())
            _fail();
        // Tested at the start of each turn, which admits both "{}" and the trailing comma of
        // "{a:1,}". "{,}" still fails, in _key().
        if (_peek() == u'}') {
            ++_at;
            return object;
        }
        const QString key = _key();
        _skipSpace();
        if (_atEnd() || _peek() != u':')
            _fail();
        ++_at;
        // A repeated key keeps its last value, and the map sorts by key, so the order of the text
        // is lost.
        object.insert(key, _value());
        _skipSpace();
        if (_atEnd())
            _fail();
        if (_peek() == u'}') {
            ++_at;
            return object;
        }
        if (_peek() != u',')
            _fail();
        ++_at;
    }
}

QString KanbanLiteral::_key()
{
    // The caller has already ruled out the end of the text.
    const QChar c = _peek();
    if (c == u'"' || c == u'\'')
        return _string();
    if (!_keyStart(c))
        _fail();
    const qsizetype start = _at;
    while (_at < _text.size() && (_keyStart(_text.at(_at)) || _isDigit(_text.at(_at))))
        ++_at;
    return _text.mid(start, _at - start);
}

QVariantList KanbanLiteral::_list()
{
    ++_at; // [
    QVariantList list;
    for (;;) {
        _skipSpace();
        if (_atEnd())
            _fail();
        // As in _object(): "[1,]" is a list of one, while "[,]" fails in _scalar().
        if (_peek() == u']') {
            ++_at;
            return list;
        }
        list.append(_value());
        _skipSpace();
        if (_atEnd())
            _fail();
        if (_peek() == u']') {
            ++_at;
            return list;
        }
        if (_peek() != u',')
            _fail();
        ++_at;
    }
}

QString KanbanLiteral::_string()
{
    const QChar quote = _peek();
    ++_at;
    // Most strings hold no escape: take them in one piece.
    qsizetype end = _at;
    while (end < _text.size() && _text.at(end) != quote && _text.at(end) != u'\\')
        ++end;
    if (end < _text.size() && _text.at(end) == quote) {
        QString plain = _text.mid(_at, end - _at);
        _at = end + 1;
        return plain;
    }
    // An escape or the end of the text stopped the scan: keep what was passed and go on one
    // character at a time.
    QString out = _text.mid(_at, end - _at);
    _at = end;
    for (;;) {
        if (_atEnd())
            _fail();
        const QChar c = _peek();
        ++_at;
        // Only the quote that opened the string closes it; the other kind is plain text.
        if (c == quote)
            return out;
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        if (_atEnd())
            _fail();
        const QChar escaped = _peek();
        ++_at;
        switch (escaped.unicode()) {
        case u'n':
            out.append(u'\n');
            break;
        case u'r':
            out.append(u'\r');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'b':
            out.append(u'\b');
            break;
        case u'f':
            out.append(u'\f');
            break;
        case u'u': {
            // All four digits must be there before any is read. "0041" gives 4 * 16 + 1 = 65, the
            // letter A.
            if (_text.size() - _at < 4)
                _fail();
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = _hexDigit(_text.at(_at + i));
                if (digit < 0)
                    _fail();
                unit = char16_t(unit * 16 + digit);
            }
            _at += 4;
            // One escape is one UTF-16 unit, so a character beyond 16 bits arrives as two escapes
            // whose units end up side by side.
            out.append(QChar(unit));
            break;
        }
        // Any other character stands for itself, which covers the escaped quotes, backslash and
        // slash.
        default:
            out.append(escaped);
        }
    }
}

QVariant KanbanLiteral::_scalar()
{
    const QStringView rest = QStringView(_text).mid(_at);
    qsizetype end = 0;
    if (end < rest.size() && rest.at(end) == u'-')
        ++end;
    const qsizetype digitsStart = end;
    while (end < rest.size() && _isDigit(rest.at(end)))
        ++end;
    // A lone "-" has no digits and falls through to _fail() at the end.
    if (end > digitsStart) {
        bool integer = true;
        if (end < rest.size() && rest.at(end) == u'.') {
            integer = false;
            ++end;
            while (end < rest.size() && _isDigit(rest.at(end)))
                ++end;
        }
        if (end < rest.size() && (rest.at(end) == u'e' || rest.at(end) == u'E')) {
            // The exponent is scanned ahead and taken only if it has digits: "1e" reads as 1 and
            // leaves the "e" for the caller to refuse.
            qsizetype exponent = end + 1;
            if (exponent < rest.size() && (rest.at(exponent) == u'+' || rest.at(exponent) == u'-'))
                ++exponent;
            const qsizetype expDigits = exponent;
            while (exponent < rest.size() && _isDigit(rest.at(exponent)))
                ++exponent;
            if (exponent > expDigits) {
                integer = false;
                end = exponent;
            }
        }
        const QStringView number = rest.first(end);
        _at += end;
        if (integer) {
            bool ok = false;
            const qint64 whole = number.toLongLong(&ok);
            if (ok)
                return QVariant::fromValue(whole);
        }
        // Beyond 64 bits a whole number is kept as a floating one.
        return QVariant::fromValue(number.toDouble());
    }
    // Only the start is compared: "truex" yields true here, and the "x" left over is refused by
    // whichever method reads on.
    if (rest.startsWith(u"true")) {
        _at += 4;
        return QVariant(true);
    }
    if (rest.startsWith(u"false")) {
        _at += 5;
        return QVariant(false);
    }
    if (rest.startsWith(u"null")) {
        _at += 4;
        return QVariant::fromValue(nullptr);
    }
    _fail();
}
