/*
 * Keeps the raw message with its code and origin, and localizes it on each read.
 */
#include "services/brevant_exception.h"

#include "services/brevant_error_text.h"

BrevantException::BrevantException(QString rawMessage, std::optional<QString> code, bool fromServer)
    : _rawMessage(std::move(rawMessage)), _code(std::move(code)), _fromServer(fromServer)
{ }

QString BrevantException::message() const
{
    return BrevantErrorText::localize(_rawMessage, _code, _fromServer);
}

const char *BrevantException::what() const noexcept
{
    // Stored in the object, so the returned pointer outlives this call.
    _what = message().toUtf8();
    return _what.constData();
}
