#pragma once

#include "models/row.h"

#include <QString>
#include <QStringList>

namespace TestSupport {

// Each row as "name=value" pairs joined by the separator, for compact
// expectations in tests.
inline QStringList rowTexts(const RowList &rows, QChar separator = u'|')
{
    QStringList out;
    for (const Row &row : rows) {
        QStringList pairs;
        for (const auto &[name, value] : row)
            pairs << name + u'=' + value;
        out << pairs.join(separator);
    }
    return out;
}

} // namespace TestSupport
