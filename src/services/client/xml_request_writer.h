#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <utility>

// The one writer of outgoing XML requests. Every text goes through `escape`
// and every element or attribute name is checked, so no value can change the
// markup. Output has no whitespace between tags, as the server expects.
class XmlRequestWriter {
public:
    using Attribute = std::pair<QStringView, QStringView>;

    // "&" first, then "<", ">", the double quote and the apostrophe; a
    // carriage return as "&#13;", which a reader would otherwise turn into a
    // line feed. Characters XML 1.0 cannot carry are left out here, so the
    // output is always well formed: the writer refuses such a text before it
    // comes to this.
    static QString escape(QStringView text);
    // The position of the first character XML 1.0 cannot carry (control
    // characters but tab, line feed and carriage return; U+FFFE, U+FFFF;
    // lone surrogates), or -1 when there is none.
    static qsizetype firstUncarriable(QStringView text);
    // The text shown when a field holds such a character, naming the field.
    static QString uncarriableMessage(QStringView field);
    // A name that can stand as an XML element name without a prefix under
    // the XML 1.0 name rules: a letter or "_", then letters, digits, marks,
    // ".", "-" or "_" ("ª", "º" and "µ" are no name characters there).
    static bool isValidName(QStringView name);

    XmlRequestWriter &start(QStringView name, std::initializer_list<Attribute> attributes = {});
    XmlRequestWriter &end();
    XmlRequestWriter &text(QStringView text);
    // <name a="escaped value"/>: an element without content, closed in its
    // own tag.
    XmlRequestWriter &emptyElement(QStringView name, std::initializer_list<Attribute> attributes);
    // <name>escaped text</name>; an empty text gives an empty element.
    XmlRequestWriter &element(QStringView name, QStringView text);
    // <name>Base64</name> with the Base64 kept as the bytes given (shared,
    // not copied) and written into the UTF-8 envelope as they are: a file of
    // megabytes never becomes UTF-16 text and is copied once, into the
    // envelope. Anything but standard Base64 (letters, digits, "+" and "/",
    // "=" padding at the end) is refused, as an invalid name is.
    XmlRequestWriter &base64Element(QStringView name, QByteArray base64);
    static bool isBase64(const QByteArray &bytes);

    // False once any name or text was refused or tags were left open. A text
    // XML cannot carry is refused, never sent as another value.
    bool isValid() const { return _valid && _open.isEmpty(); }
    // The element whose text was refused first (for an attribute, the
    // element it stands on); empty when none was.
    const QString &refusedField() const { return _refusedField; }
    // Everything written, Base64 pieces included.
    QString content() const;

    // How a SOAP envelope starts: with or without the XML declaration, and
    // whether soap:Envelope also binds the xsi and xsd prefixes.
    struct EnvelopeForm {
        bool declaration = true;
        bool schemaNamespaces = false;
    };

    // The one-line SOAP 1.1 envelope around a body element in the given
    // namespace, as UTF-8, made in one allocation of its size. Empty when
    // the body element name or the content is not valid.
    static QByteArray soapEnvelope(QStringView bodyElement, QStringView serviceNamespace,
                                   const XmlRequestWriter &content);
    // The same as text, in the given form; a null text when not valid.
    static QString soapEnvelopeText(QStringView bodyElement, QStringView serviceNamespace,
                                    const XmlRequestWriter &content, EnvelopeForm form);

private:
    // A Base64 piece that stands at `at` in _out.
    struct Base64Piece {
        qsizetype at;
        QByteArray bytes;
    };

    QString _out;
    QList<Base64Piece> _base64;
    QList<QString> _open;
    bool _valid = true;
    QString _refusedField;

    bool _carries(QStringView text, QStringView field);
    // The envelope before and after the body's content.
    static std::pair<QString, QString> _envelopeEnds(QStringView bodyElement, QStringView serviceNamespace,
                                                     EnvelopeForm form);
};
