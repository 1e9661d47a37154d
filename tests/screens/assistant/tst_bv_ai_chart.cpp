// The answer chart: numbers read from cells, the scale, what each chart kind
// paints (sampled from an image), the legend's colours and the data table.
#include "screens/assistant/bv_ai_chart.h"
#include "widgets/bv_look.h"

#include <QApplication>

#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

QJsonObject _chart(const QString &type, const QJsonArray &values, const QJsonArray &series = {})
{
    QJsonArray data;
    for (qsizetype i = 0; i < values.size(); ++i)
        data.append(QJsonObject{{"mes", QStringLiteral("M%1").arg(i)}, {"v", values[i]}});
    QJsonObject definition{{"data", data},
                     {"x_field", "mes"},
                     {"series", series.isEmpty() ? QJsonArray{QJsonObject{{"field", "v"}, {"name", "Vendas"}}} : series}};
    if (!type.isNull())
        definition.insert("type", type);
    return definition;
}

QImage _paint(const ChartPainter &painter, QSize size = QSize(400, 280))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter canvas(&image);
    painter.paint(canvas, size);
    return image;
}

} // namespace

class TestBvAiChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chartNumber_data()
    {
        QTest::addColumn<QJsonValue>("cell");
        QTest::addColumn<double>("number");
        QTest::newRow("grouped with decimals") << QJsonValue("1.234,56") << 1234.56;
        QTest::newRow("comma decimals") << QJsonValue(" 12,5 ") << 12.5;
        QTest::newRow("point decimals") << QJsonValue("1.5") << 1.5;
        QTest::newRow("grouped thousands") << QJsonValue("1.234") << 1234.0;
        QTest::newRow("negative grouped") << QJsonValue("-1.234.567,8") << -1234567.8;
        QTest::newRow("not a number") << QJsonValue("n/d") << 0.0;
        QTest::newRow("number") << QJsonValue(7.25) << 7.25;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
    }

    void chartNumber()
    {
        QFETCH(QJsonValue, cell);
        QFETCH(double, number);
        QCOMPARE(::chartNumber(cell), number);
    }

    void scale_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("positive") << QList<double>{3, 40} << 0.0 << 40.0;
        QTest::newRow("all negative") << QList<double>{-5, -2} << -5.0 << 1.0;
        QTest::newRow("small") << QList<double>{0.2, 0.5} << 0.0 << 1.0;
    }

    void scale()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, low);
        QFETCH(double, high);
        const ChartPainter painter("line", QStringList(values.size(), "x"), {values});
        QCOMPARE(painter.scale().low, low);
        QCOMPARE(painter.scale().high, high);
    }

    // Every grid line is labelled with its own value to one decimal, also
    // where the span is wide: the line at 2.5 never reads "3".
    void gridLabels_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("span 10") << QList<double>{4, 10} << QStringList{"0.0", "2.5", "5.0", "7.5", "10.0"};
        QTest::newRow("span 30") << QList<double>{30} << QStringList{"0.0", "7.5", "15.0", "22.5", "30.0"};
        QTest::newRow("wide, with cents")
            << QList<double>{1234.56} << QStringList{"0.0", "308.6", "617.3", "925.9", "1234.6"};
        QTest::newRow("negative") << QList<double>{-5, -2} << QStringList{"-5.0", "-3.5", "-2.0", "-0.5", "1.0"};
        QTest::newRow("small span") << QList<double>{-1, 0.2} << QStringList{"-1.0", "-0.5", "0.0", "0.5", "1.0"};
    }
    void gridLabels()
    {
        QFETCH(QList<double>, values);
        QFETCH(QStringList, labels);
        const ChartPainter painter("bar", QStringList(values.size(), "x"), {values});
        QCOMPARE(painter.gridLabels(), labels);
    }

    // The program's font: the labels' room is measured in it.
    void initTestCase() { BvLook::applyTheme(qApp); }

    // Every category is named, centred in its slot and at most slot − 4
    // wide (never under 12), however many share the axis.
    void categoryLabelsFillTheirSlots_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("few") << 5;
        QTest::newRow("crowded") << 30;
        QTest::newRow("thousands") << 2000;
    }
    void categoryLabelsFillTheirSlots()
    {
        QFETCH(int, count);
        QStringList labels;
        for (int i = 0; i < count; ++i)
            labels.append(QStringLiteral("Mês %1").arg(i + 1));
        const ChartPainter painter("bar", labels, {QList<double>(count, 5)});
        const QSizeF size(400, 280);
        const QList<ChartPainter::PlacedLabel> placed = painter.placedLabels(size, qApp->font());
        QCOMPARE(placed.size(), 5 + count);
        const double slot = (size.width() - 63) / count;
        for (int j = 0; j < count; ++j) {
            const ChartPainter::PlacedLabel &label = placed.at(5 + j);
            QCOMPARE(label.box.center().x(), 48 + (j + 0.5) * slot);
            QCOMPARE(label.box.width(), std::max(slot - 4, 12.0));
            QCOMPARE(label.box.top(), size.height() - 35 + 6);
            QVERIFY(!label.text.isEmpty());
        }
    }

    // The grid's labels, in the chart's 10-pixel type, show a five-digit
    // total whole in their 42 of room.
    void gridLabelsShowWhole()
    {
        const ChartPainter painter("bar", {"Jan", "Fev"}, {{10912.4, 8000}});
        const QList<ChartPainter::PlacedLabel> placed = painter.placedLabels(QSizeF(400, 280), qApp->font());
        QCOMPARE(placed.at(4).text, QStringLiteral("10912.4"));
        QCOMPARE(placed.at(4).box.width(), 42.0);
    }

    // A line's points each carry a dot of radius 3, also where they stand
    // closer than the dot is wide.
    void everyPointHasItsDot()
    {
        const int count = 100;
        const QImage image = _paint(ChartPainter("line", QStringList(count, "x"), {QList<double>(count, 10)}));
        // Every value is the top of the scale: the line runs at y 12, 2
        // wide; only the dots reach y 14.
        const double slot = (400.0 - 63) / count;
        for (int j = 0; j < count; j += 7) {
            const QColor pixel = image.pixelColor(int(48 + (j + 0.5) * slot), 14);
            QVERIFY2(pixel != QColor(Qt::white), qPrintable(QString::number(j)));
            QVERIFY(std::abs(pixel.blue() - ChartPainter::colour(0).blue()) < 60);
        }
    }

    void kindsPaintWhatTheySay()
    {
        // One row at 10: a bar fills the middle of the plot below the value;
        // a line only marks its point.
        const QColor first = ChartPainter::colour(0);
        const QPoint insideBar(200, 200);
        QCOMPARE(_paint(ChartPainter("BAR", {"a"}, {{10}})).pixelColor(insideBar), first);
        QCOMPARE(_paint(ChartPainter("line", {"a"}, {{10}})).pixelColor(insideBar), QColor(Qt::white));
        QCOMPARE(_paint(ChartPainter("unknown", {"a"}, {{10}})).pixelColor(insideBar), QColor(Qt::white));

        // Pie of 3 and 1: the first slice covers the top right; centre (200, 132), radius 112.
        const QPoint topRight(270, 62), nearCentre(215, 117);
        const QImage pie = _paint(ChartPainter("pie", {"a", "b"}, {{3, 1}}));
        QCOMPARE(pie.pixelColor(topRight), first);
        QCOMPARE(pie.pixelColor(nearCentre), first);
        const QImage doughnut = _paint(ChartPainter("Doughnut", {"a", "b"}, {{3, 1}}));
        QCOMPARE(doughnut.pixelColor(topRight), first);
        QCOMPARE(doughnut.pixelColor(nearCentre), QColor(Qt::white));
        // A polar area of 1 and 4: the small slice has half the radius.
        const QImage polar = _paint(ChartPainter("polarArea", {"a", "b"}, {{1, 4}}));
        QCOMPARE(polar.pixelColor(QPoint(200 + 15, 132 - 90)), QColor(Qt::white));
        QCOMPARE(polar.pixelColor(QPoint(200 + 10, 132 - 30)), first);
        // Nothing positive: no slices.
        const QImage empty = _paint(ChartPainter("pie", {"a", "b"}, {{0, -3}}));
        QCOMPARE(empty.pixelColor(topRight), QColor(Qt::white));
        // Too small a canvas draws nothing, and does not fail.
        QCOMPARE(_paint(ChartPainter("bar", {"a"}, {{10}}), QSize(40, 30)).pixelColor(5, 5), QColor(Qt::white));
    }

    void repaintOnlyForOtherData()
    {
        const ChartPainter painter("bar", {"a"}, {{1}});
        const ChartPainter copy = painter;
        QVERIFY(!copy.shouldRepaint(painter));
        QVERIFY(ChartPainter("bar", {"a"}, {{1}}).shouldRepaint(painter));
    }

    void specificationIsRead()
    {
        // No type draws lines; a series with only a name reads that member.
        const BvAiChart chart(_chart(QString(), {"1.234,5", 2, QJsonValue()},
                                    {QJsonObject{{"name", "v"}}, QJsonObject{{"field", "x"}, {"name", "Custos"}}}));
        QVERIFY(!chart.isEmpty());
        QCOMPARE(chart.chartPainter()->type(), "line");
        QCOMPARE(chart.chartPainter()->labels(), (QStringList{"M0", "M1", "M2"}));
        QCOMPARE(chart.chartPainter()->values(), (QList<QList<double>>{{1234.5, 2, 0}, {0, 0, 0}}));
        QCOMPARE(chart.seriesNames(), (QStringList{"v", "Custos"}));

        QTableWidget *table = chart.table();
        QVERIFY(table->isHidden());
        QCOMPARE(table->horizontalHeaderItem(0)->text(), "mes");
        QCOMPARE(table->horizontalHeaderItem(2)->text(), "Custos");
        QCOMPARE(table->item(0, 1)->text(), "1.234,5");
        QCOMPARE(table->item(2, 1)->text(), "");
        chart.dataToggle()->toggle();
        QVERIFY(!table->isHidden());
        // The program's chevron, not the style's arrow.
        QCOMPARE(chart.dataToggle()->arrowType(), Qt::NoArrow);
        QVERIFY(!chart.dataToggle()->icon().isNull());
    }

    void elevenSeriesWrapTheColours()
    {
        QCOMPARE(ChartPainter::colour(10), ChartPainter::colour(0));
        QCOMPARE(ChartPainter::colour(9), QColor(0x17, 0xBE, 0xCF));
    }

    void nothingToShow_data()
    {
        QTest::addColumn<QJsonObject>("definition");
        QTest::newRow("empty data") << QJsonObject{{"data", QJsonArray{}}, {"series", QJsonArray{QJsonObject{{"field", "v"}}}}};
        QTest::newRow("no series") << QJsonObject{{"data", QJsonArray{QJsonObject{{"v", 1}}}}};
        QTest::newRow("data not a list") << QJsonObject{{"data", "x"}, {"series", QJsonArray{QJsonObject{{"field", "v"}}}}};
        QTest::newRow("rows not objects") << QJsonObject{{"data", QJsonArray{1, 2}}, {"series", QJsonArray{QJsonObject{{"field", "v"}}}}};
    }

    void nothingToShow()
    {
        QFETCH(QJsonObject, definition);
        const BvAiChart chart(definition);
        QVERIFY(chart.isEmpty());
        QCOMPARE(chart.height(), 0);
    }

    void pieWithoutPositiveValuesKeepsLegendAndTable()
    {
        const BvAiChart chart(_chart("pie", {0, -2}));
        QVERIFY(!chart.isEmpty());
        QCOMPARE(chart.seriesNames(), QStringList{"Vendas"});
        QCOMPARE(chart.table()->rowCount(), 2);
    }
};

QTEST_MAIN(TestBvAiChart)
#include "tst_bv_ai_chart.moc"
