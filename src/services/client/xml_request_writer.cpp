/*
 * Builds a request's XML by appending to _out: start() pushes the element name on _open and end()
 * pops it, so a closing tag repeats the name of its opening one. A refusal does not break the
 * chain of calls. It clears _valid, which nothing here sets again, and the caller learns of it
 * from isValid(). Base64 pieces stay out of _out and wait in _base64 with their positions until
 * content() or soapEnvelope() merges them. Both envelope functions return nothing for a writer
 * that refused something or still has open tags, so each start() needs its end() first.
 */
#include "services/client/xml_request_writer.h"

#include <QList>
#include <algorithm>

namespace {

// A character XML 1.0 allows in a document (surrogate pairs are checked by
// the caller): tab, line feed, carriage return, and the rest from U+0020 up
// but for the surrogates, U+FFFE and U+FFFF.
bool _isXmlChar(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// XML 1.0 NameStartChar, without the colon: names here carry no prefix.
bool _isNameStart(char32_t c)
{
    // The gaps are deliberate: 0xD7 and 0xF7 are the multiplication and division signs, 0x37E the
    // Greek question mark.
    return (c >= U'A' && c <= U'Z') || c == U'_' || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// XML 1.0 NameChar, without the colon.
bool _isNameChar(char32_t c)
{
    return _isNameStart(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

QString XmlRequestWriter::escape(QStringView text)
{
    QString out;
    // The spare 8 units cover the growth from one or two entities ("&amp;" adds 4); a text with
    // more makes the string grow as usual.
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Both halves are taken together, because the surrogate test below would drop each one
        // alone. The bound on i + 1 keeps a high surrogate at the end from reading past the text;
        // it then counts as lone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        // One control character or lone surrogate would make the whole
        // request ill-formed.
        if (c.isSurrogate() || !_isXmlChar(c.unicode()))
            continue;
        // Each input character is replaced once, in a single pass, so the "&" of an entity just
        // written is not escaped again: "a<b&c" gives "a&lt;b&amp;c".
        switch (c.unicode()) {
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

qsizetype XmlRequestWriter::firstUncarriable(QStringView text)
{
    // These tests must stay the same as in escape(). If this loop accepted a character that
    // escape() drops, the text would go out silently changed. The result counts UTF-16 units, so a
    // pair before the bad character counts as two.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !_isXmlChar(c.unicode()))
            return i;
    }
    return -1;
}

QString XmlRequestWriter::uncarriableMessage(QStringView field)
{
    return QStringLiteral("O campo {field} contém caracteres que não podem ser enviados. Apague-os e tente novamente.")
        .replace(QLatin1String("{field}"), field.toString());
}

bool XmlRequestWriter::_carries(QStringView text, QStringView field)
{
    if (firstUncarriable(text) < 0)
        return true;
    // Later refusals keep the first name. A refusal outside any element has an empty name and
    // leaves the place free for the next one.
    if (_refusedField.isEmpty())
        _refusedField = field.toString();
    _valid = false;
    return false;
}

bool XmlRequestWriter::isValidName(QStringView name)
{
    if (name.isEmpty())
        return false;
    bool first = true;
    // Walks code points, not UTF-16 units: a pair is joined into one value, and the extra step
    // passes its low half. "a2" is a name, while "2a" fails at its first character and "a:b" at
    // the colon.
    for (auto it = name.begin(); it != name.end(); ++it) {
        char32_t cp = it->unicode();
        if (it->isHighSurrogate() && it + 1 != name.end() && (it + 1)->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        } else if (it->isSurrogate()) {
            return false;
        }
        // Both the XML 1.0 name rules and ours: letters or "_" first, then
        // letters, digits, marks, ".", "-" or "_".
        const bool letter = QChar::isLetter(cp) || cp == U'_';
        // Neither test covers the other: the Roman numeral U+2160 lies in the XML range but is no
        // letter to Qt, and "ª" is the reverse case.
        if (first) {
            if (!letter || !_isNameStart(cp))
                return false;
            first = false;
            continue;
        }
        // Also narrower than XML alone: the middle dot 0xB7 passes _isNameChar() but is
        // punctuation by category, so it is refused.
        const auto category = QChar::category(cp);
        const bool nameChar = letter || QChar::isDigit(cp) || cp == U'.' || cp == U'-'
            || category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining;
        if (!nameChar || !_isNameChar(cp))
            return false;
    }
    return true;
}

XmlRequestWriter &XmlRequestWriter::start(QStringView name, std::initializer_list<Attribute> attributes)
{
    // Nothing is written or pushed for a refused name. The caller's matching end() then closes the
    // parent or finds nothing open, which no longer matters to the envelope functions, since
    // _valid is already false.
    if (!isValidName(name)) {
        _valid = false;
        return *this;
    }
    _out += u'<';
    _out += name;
    for (const auto &[key, value] : attributes) {
        // "xmlns" is the one attribute name with a meaning we rely on.
        if (!isValidName(key)) {
            _valid = false;
            continue;
        }
        // A refused attribute is left out, but the tag is still written and pushed, so the end()
        // calls that follow stay in step.
        if (!_carries(value, name))
            continue;
        _out += u' ';
        _out += key;
        _out += QLatin1String("=\"");
        _out += escape(value);
        _out += u'"';
    }
    _out += u'>';
    // The stack needs its own copy, as a view does not keep the caller's characters alive until
    // end().
    _open.append(name.toString());
    return *this;
}

XmlRequestWriter &XmlRequestWriter::emptyElement(QStringView name, std::initializer_list<Attribute> attributes)
{
    // start() does not report a refusal directly, so the stack size tells. Without this check
    // removeLast() would take the parent's name, or fail on an empty stack.
    const qsizetype open = _open.size();
    start(name, attributes);
    if (_open.size() == open)
        return *this; // the name was refused
    _open.removeLast();
    _out.chop(1); // the '>' of start()
    _out += QLatin1String("/>");
    return *this;
}

XmlRequestWriter &XmlRequestWriter::end()
{
    if (_open.isEmpty()) {
        _valid = false;
        return *this;
    }
    _out += QLatin1String("</");
    _out += _open.takeLast();
    _out += u'>';
    return *this;
}

XmlRequestWriter &XmlRequestWriter::text(QStringView text)
{
    // The innermost open element gives its name to a refusal.
    if (!_carries(text, _open.isEmpty() ? QStringView() : QStringView(_open.last())))
        return *this;
    _out += escape(text);
    return *this;
}

XmlRequestWriter &XmlRequestWriter::element(QStringView name, QStringView text)
{
    // Checked before start(), because after a refused start() the text would land in the parent
    // and end() would close it.
    if (!isValidName(name)) {
        _valid = false;
        return *this;
    }
    start(name);
    this->text(text);
    return end();
}

bool XmlRequestWriter::isBase64(const QByteArray &bytes)
{
    if (bytes.size() % 4 != 0)
        return false;
    qsizetype end = bytes.size();
    // At most two "=" are taken off, and one left over fails the alphabet test: "AB==" passes,
    // "A===" does not. Line breaks fail too, and empty input passes.
    for (int padding = 0; padding < 2 && end > 0 && bytes[end - 1] == '='; ++padding)
        --end;
    return std::all_of(bytes.cbegin(), bytes.cbegin() + end, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    });
}

XmlRequestWriter &XmlRequestWriter::base64Element(QStringView name, QByteArray base64)
{
    // Not the user's text: nothing to name in a refusal.
    if (!isValidName(name) || !isBase64(base64)) {
        _valid = false;
        return *this;
    }
    // The position is taken between the two tags: in an empty writer "<f>" gives 3, and _out ends
    // as "<f></f>". Since _out grows from call to call, the pieces lie in ascending order, which
    // content() and soapEnvelope() rely on.
    start(name);
    if (!base64.isEmpty())
        _base64.append({_out.size(), std::move(base64)});
    return end();
}

QString XmlRequestWriter::content() const
{
    if (_base64.isEmpty())
        return _out;
    // Inserting into a copy leaves _out and the stored positions valid for further calls. Base64
    // is ASCII, so reading it as Latin-1 is exact.
    QString out = _out;
    // From the last, so that the positions before stay where they were.
    for (auto piece = _base64.crbegin(); piece != _base64.crend(); ++piece)
        out.insert(piece->at, QLatin1String(piece->bytes));
    return out;
}

QByteArray XmlRequestWriter::soapEnvelope(QStringView bodyElement, QStringView serviceNamespace,
                                          const XmlRequestWriter &body)
{
    if (!isValidName(bodyElement) || !body.isValid())
        return {};
    const auto [head, tail] = _envelopeEnds(bodyElement, serviceNamespace, EnvelopeForm{});
    // The text between the Base64 pieces as UTF-8 first, so that the
    // envelope is allocated once, at its size, and nothing big is copied
    // twice.
    QList<QByteArray> texts;
    // Head, tail and one more text than there are pieces: a single piece gives head, before, after
    // and tail, 4 in all.
    texts.reserve(body._base64.size() + 3);
    texts.append(head.toUtf8());
    qsizetype size = texts.constLast().size();
    // Positions count UTF-16 units of _out, so the cut comes before the conversion, while size
    // adds up UTF-8 bytes. A cut falls just behind the ">" of a start tag and cannot split a
    // surrogate pair.
    qsizetype from = 0;
    for (const Base64Piece &piece : body._base64) {
        texts.append(QStringView(body._out).sliced(from, piece.at - from).toUtf8());
        size += texts.constLast().size() + piece.bytes.size();
        from = piece.at;
    }
    texts.append(QStringView(body._out).sliced(from).toUtf8());
    size += texts.constLast().size();
    texts.append(tail.toUtf8());
    size += texts.constLast().size();

    QByteArray out;
    out.reserve(size);
    out += texts.constFirst();
    // Index 0 is the head, so the text before piece i stands at i + 1; the last two entries are
    // the rest of the content and the tail.
    for (qsizetype i = 0; i < body._base64.size(); ++i) {
        out += texts.at(i + 1);
        out += body._base64.at(i).bytes;
    }
    out += texts.at(texts.size() - 2);
    out += texts.constLast();
    return out;
}

QString XmlRequestWriter::soapEnvelopeText(QStringView bodyElement, QStringView serviceNamespace,
                                           const XmlRequestWriter &body, EnvelopeForm form)
{
    if (!isValidName(bodyElement) || !body.isValid())
        return {};
    const auto [head, tail] = _envelopeEnds(bodyElement, serviceNamespace, form);
    return head + body.content() + tail;
}

std::pair<QString, QString> XmlRequestWriter::_envelopeEnds(QStringView bodyElement, QStringView serviceNamespace,
                                                            EnvelopeForm form)
{
    QString out;
    out.reserve(320);
    if (form.declaration)
        out += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    out += QLatin1String("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"");
    if (form.schemaNamespaces)
        out += QLatin1String(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                             " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"");
    out += QLatin1String("><soap:Body><");
    // Written unescaped, so callers must have passed the name through isValidName(), as both do.
    // The default namespace set here also covers the content's elements, which carry no prefix.
    out += bodyElement;
    out += QLatin1String(" xmlns=\"");
    out += escape(serviceNamespace);
    out += QLatin1String("\">");
    QString tail = QLatin1String("</");
    tail += bodyElement;
    tail += QLatin1String("></soap:Body></soap:Envelope>");
    return {out, tail};
}
