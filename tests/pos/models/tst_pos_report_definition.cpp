// The reports the sales report screen offers.
#include "pos/models/pos_report_definition.h"
#include "texts/pos_text.h"

#include <QTest>

// Checks that the English list of reports equals four fixed pairs of code and title, in that
// order.
class TestPosReportDefinition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offersFourReports()
    {
        const QList<PosReportDefinition> reports = PosReportDefinition::standard(PosText::fromCode("en"));
        const QList<PosReportDefinition> expected{{"1", "Summary by document"},
                                                  {"2", "Summary by payment"},
                                                  {"3", "Summary by category"},
                                                  {"4", "Sales by item"}};
        // QCOMPARE takes the lists whole, so a report added, dropped or moved fails as well.
        QCOMPARE(reports, expected);
    }
};

QTEST_GUILESS_MAIN(TestPosReportDefinition)
#include "tst_pos_report_definition.moc"
