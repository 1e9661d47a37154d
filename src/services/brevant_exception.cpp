#include "services/brevant_exception.h"

BrevantException::BrevantException(QString rawMessage, std::optional<QString> code, bool fromServer)
    : _rawMessage(std::move(rawMessage)), _code(std::move(code)), _fromServer(fromServer)
{
}

QString BrevantException::message() const
{
    // Localized texts arrive with the error-text catalogue; until then the
    // raw text is what users see.
    return _rawMessage;
}

const char *BrevantException::what() const noexcept
{
    _what = message().toUtf8();
    return _what.constData();
}
