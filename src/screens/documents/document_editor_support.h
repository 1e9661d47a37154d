#pragma once

#include "services/client/brevant_exception.h"

#include <QString>

// Small rules the document editor's parts share.
namespace DocumentEditorSupport {

// A server flag that is set: "1" or "true" in any case.
inline bool isYes(const QString &text)
{
    const QString lower = text.toLower();
    return lower == u"1" || lower == u"true";
}

// A reply that does not confirm a write.
inline BrevantException serviceError(const char *text)
{
    return BrevantException(QString::fromUtf8(text), BrevantException::serviceError);
}

} // namespace DocumentEditorSupport
