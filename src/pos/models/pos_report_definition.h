#pragma once

#include <QList>
#include <QString>

class PosText;

// One report the user can choose.
struct PosReportDefinition {
    QString id;
    QString title; // already translated

    // The four sales summaries: by document "1", payment "2", category "3"
    // and product "4".
    static QList<PosReportDefinition> standard(const PosText &texts);

    bool operator==(const PosReportDefinition &other) const = default;
};
