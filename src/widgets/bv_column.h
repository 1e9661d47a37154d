#pragma once

#include "models/row.h"

#include <QString>
#include <QStringList>

// A column of a result table: its title (translated where shown) and the
// keys it reads, the first whose text is not blank giving its value.
struct BvColumn {
    QString title;
    QStringList keys;

    // The first non-blank value of the keys, trimmed; empty when none.
    QString value(const Row &row) const
    {
        for (const QString &key : keys) {
            const QString text = row.value(key).trimmed();
            if (!text.isEmpty())
                return text;
        }
        return {};
    }
};
