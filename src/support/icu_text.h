#pragma once

#include <QString>
#include <unicode/unistr.h>

// ICU's UTF-16 text as a QString.
inline QString icuText(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}
