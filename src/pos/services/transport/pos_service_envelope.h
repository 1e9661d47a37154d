#pragma once

#include "services/client/xml_request_writer.h"

#include <QString>
#include <QStringView>
#include <initializer_list>

class GlobalData;

// The Mob request of the point of sale, written through the one request
// writer, so every value is escaped and every element name checked:
//
//   soap:Envelope / soap:Body / Mob (default namespace: serviceNamespace)
//     Session      the session identifier
//     job / xml ComId="..."
//       Action     the operation
//       ...        then, in the order the operation gives them: Version,
//                  Query and its further elements
//
// Full form: with the XML declaration, and soap:Envelope binding xsi and
// xsd too. Compact form: no declaration, only the soap prefix bound. Both
// are written without whitespace between tags, which is what the transport
// sends of any envelope once it has compacted it.
//
//   const QString text = PosServiceEnvelope(session, comId, u"POS.Get")
//                            .version(u"2.0").query(ticket).element(u"Mesa", table).text();
class PosServiceEnvelope {
public:
    enum class Form { full, compact };

    PosServiceEnvelope(const GlobalData &session, QStringView comId, QStringView action, Form form = Form::full);
    PosServiceEnvelope(QStringView sessionId, QStringView comId, QStringView action, Form form = Form::full);

    PosServiceEnvelope &version(QStringView version) { return element(u"Version", version); }
    PosServiceEnvelope &query(QStringView query) { return element(u"Query", query); }
    // <name>escaped text</name>, inside the open element.
    PosServiceEnvelope &element(QStringView name, QStringView text);
    // Nested elements: start one, fill it, end it.
    PosServiceEnvelope &start(QStringView name, std::initializer_list<XmlRequestWriter::Attribute> attributes = {});
    PosServiceEnvelope &end();

    // The caller's word that the request changes nothing on the server (a
    // read): the transport may send it once more on a fresh connection when
    // the one opened ahead closed before any answer. Unmarked, a request is
    // a write, never sent twice.
    PosServiceEnvelope &readOnly()
    {
        _readOnly = true;
        return *this;
    }
    bool isReadOnly() const { return _readOnly; }

    Form form() const { return _form; }
    // False once a name was refused or more elements were ended than started.
    bool isValid() const;
    // The whole envelope; a null text when it is not valid.
    QString text() const;

    static constexpr QStringView bodyElement = u"Mob";
    // serviceNamespace followed by "Mob", without quotes.
    static QString soapAction();

private:
    XmlRequestWriter _writer;
    Form _form;
    int _opened = 0; // elements started after Action and not yet ended
    bool _valid = true;
    bool _readOnly = false;
};
