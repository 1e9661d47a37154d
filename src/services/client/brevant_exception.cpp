/*
 * Builds the failure, keeping UTF-8 bytes that what() can point into.
 */
#include "services/client/brevant_exception.h"

BrevantException::BrevantException(QString rawMessage, std::optional<QString> code, bool fromServer)
    : _rawMessage(std::move(rawMessage)), _code(std::move(code)), _fromServer(fromServer), _what(_rawMessage.toUtf8())
{
}
