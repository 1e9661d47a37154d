/*
 * A blank text is settled before the comparisons, so the default never applies to an unknown word.
 */
#include "services/values/record_flag.h"

bool readRecordFlag(QStringView text, bool whenBlank)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return whenBlank;
    return trimmed.compare(u"1") == 0 || trimmed.compare(u"true", Qt::CaseInsensitive) == 0
        || trimmed.compare(u"sim", Qt::CaseInsensitive) == 0;
}
