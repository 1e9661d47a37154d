/*
 * Builds the request text step by step on one XmlRequestWriter. The constructor writes Session and
 * leaves job and xml open; operations then add elements in call order, and text() closes what the
 * constructor opened. A counter of the caller's own open elements keeps end() from closing those
 * two, and an unbalanced envelope yields a null text.
 */
#include "pos/services/transport/pos_service_envelope.h"

#include "pos/models/global_data.h"
#include "support/brevant_config.h"

PosServiceEnvelope::PosServiceEnvelope(const GlobalData &session, QStringView comId, QStringView action, Form form)
    : PosServiceEnvelope(session.sessao(), comId, action, form)
{ }

PosServiceEnvelope::PosServiceEnvelope(QStringView sessionId, QStringView comId, QStringView action, Form form)
    : _form(form)
{
    // These starts go straight to the writer, so _opened stays 0 and end() cannot reach them.
    _writer.element(u"Session", sessionId).start(u"job").start(u"xml", {{u"ComId", comId}}).element(u"Action", action);
}

PosServiceEnvelope &PosServiceEnvelope::element(QStringView name, QStringView text)
{
    _writer.element(name, text);
    return *this;
}

PosServiceEnvelope &PosServiceEnvelope::start(QStringView name,
                                              std::initializer_list<XmlRequestWriter::Attribute> attributes)
{
    _writer.start(name, attributes);
    ++_opened;
    return *this;
}

PosServiceEnvelope &PosServiceEnvelope::end()
{
    // Never past the operation's own elements into xml and job.
    if (_opened == 0) {
        _valid = false;
        return *this;
    }
    --_opened;
    _writer.end();
    return *this;
}

bool PosServiceEnvelope::isValid() const
{
    return _valid && _opened == 0 && !text().isNull();
}

QString PosServiceEnvelope::text() const
{
    if (!_valid || _opened != 0)
        return {};
    // Closing a copy leaves the envelope open, so text() can be called repeatedly and elements
    // added afterwards.
    XmlRequestWriter closed = _writer;
    closed.end().end();
    const bool full = _form == Form::full;
    return XmlRequestWriter::soapEnvelopeText(bodyElement, BrevantConfig::serviceNamespace(), closed,
                                              {.declaration = full, .schemaNamespaces = full});
}

QString PosServiceEnvelope::soapAction()
{
    return BrevantConfig::serviceNamespace() + bodyElement.toString();
}
