/*
 * Builds the report choices afresh on each call with titles looked up from the given texts, so an
 * earlier list keeps its old wording.
 */
#include "pos/models/pos_report_definition.h"

#include "texts/pos_text.h"

QList<PosReportDefinition> PosReportDefinition::standard(const PosText &texts)
{
    return {
        {QStringLiteral("1"), texts.ui(QStringLiteral("reportDocument"))},
        {QStringLiteral("2"), texts.ui(QStringLiteral("reportPayment"))},
        {QStringLiteral("3"), texts.ui(QStringLiteral("reportCategory"))},
        {QStringLiteral("4"), texts.ui(QStringLiteral("reportProduct"))},
    };
}
