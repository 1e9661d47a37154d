#pragma once

#include <QString>
#include <QStringView>

// A yes/no flag of a record as lists and editors read it: "1", "true" or
// "sim" in any case, blanks around ignored, is set; a blank or missing text
// takes the default the record kind gives; any other text is not set.
bool readRecordFlag(QStringView text, bool whenBlank);

// A flag as the back end takes it: "1" or "0".
inline QString recordFlagText(bool set)
{
    return set ? QStringLiteral("1") : QStringLiteral("0");
}
