/*
 * Builds request XML as one growing string and wraps it in a SOAP envelope. A stack of open names
 * lets end() close the innermost element without being told which. Misuse never throws: a bad name
 * or a surplus end() marks the writer invalid and the chain goes on, and soapEnvelopeText answers
 * an invalid body with an empty string.
 */
#include "services/xml_request_writer.h"

#include <QList>

// Covers both quote characters as well, so the result fits element text and quoted attribute
// values alike. Callers pass raw text: an ampersand that already starts an entity is escaped
// again.
QString XmlRequestWriter::escape(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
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

// A letter or underscore must come first, so "a1" passes and "1a" fails. A colon is refused
// everywhere, which rules out prefixed names such as "a:b".
bool XmlRequestWriter::isValidName(QStringView name)
{
    if (name.isEmpty())
        return false;
    bool first = true;
    for (auto it = name.begin(); it != name.end(); ++it) {
        char32_t cp = it->unicode();
        // A character beyond 16 bits takes two units; they are joined so that it is classified as
        // one code point, and the extra step skips the second half. A lone half is refused.
        if (it->isHighSurrogate() && it + 1 != name.end() && (it + 1)->isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        } else if (it->isSurrogate()) {
            return false;
        }
        const bool letter = QChar::isLetter(cp) || cp == U'_';
        if (first) {
            if (!letter)
                return false;
            first = false;
            continue;
        }
        const auto category = QChar::category(cp);
        const bool nameChar = letter || QChar::isDigit(cp) || cp == U'.' || cp == U'-'
            || category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining;
        if (!nameChar)
            return false;
    }
    return true;
}

XmlRequestWriter &XmlRequestWriter::start(QStringView name, std::initializer_list<Attribute> attributes)
{
    // Checked before anything is written or pushed. The caller's matching end() will then close
    // the parent instead, but by that time the writer is marked invalid.
    if (!isValidName(name)) {
        _valid = false;
        return *this;
    }
    _out += u'<';
    _out += name;
    for (const auto &[key, value] : attributes) {
        // "xmlns" is the one attribute name with a meaning we rely on.
        if (!isValidName(key)) {
            // The attribute is left out but the element still opens, so a later end() stays paired
            // with it.
            _valid = false;
            continue;
        }
        _out += u' ';
        _out += key;
        _out += QLatin1String("=\"");
        _out += escape(value);
        _out += u'"';
    }
    _out += u'>';
    // A copy is kept because the caller's view may be gone by the time end() needs the name.
    _open.append(name.toString());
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
    _out += escape(text);
    return *this;
}

XmlRequestWriter &XmlRequestWriter::element(QStringView name, QStringView text)
{
    // Checked here although start() checks too: after a refusal there, the text would land in the
    // parent element and end() would close that parent.
    if (!isValidName(name)) {
        _valid = false;
        return *this;
    }
    start(name);
    this->text(text);
    return end();
}

QByteArray XmlRequestWriter::soapEnvelope(QStringView bodyElement, QStringView serviceNamespace,
                                          const XmlRequestWriter &body)
{
    // UTF-8 matches the encoding the XML declaration names. A refused envelope comes out as an
    // empty array.
    return soapEnvelopeText(bodyElement, serviceNamespace, body, EnvelopeForm{}).toUtf8();
}

QString XmlRequestWriter::soapEnvelopeText(QStringView bodyElement, QStringView serviceNamespace,
                                           const XmlRequestWriter &body, EnvelopeForm form)
{
    if (!isValidName(bodyElement) || !body.isValid())
        return {};
    const QString &content = body.content();
    QString out;
    out.reserve(content.size() + 320);
    if (form.declaration)
        out += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    out += QLatin1String("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"");
    if (form.schemaNamespaces)
        out += QLatin1String(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                             " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"");
    out += QLatin1String("><soap:Body><");
    out += bodyElement;
    // Declared as the default namespace, so the unprefixed elements of the content inherit it.
    out += QLatin1String(" xmlns=\"");
    out += escape(serviceNamespace);
    out += QLatin1String("\">");
    // Pasted as it is: the writer escaped its texts already, and escaping here would turn its tags
    // into text.
    out += content;
    out += QLatin1String("</");
    out += bodyElement;
    out += QLatin1String("></soap:Body></soap:Envelope>");
    return out;
}
