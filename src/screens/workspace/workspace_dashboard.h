#pragma once

#include "models/row.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// What the home dashboard shows, worked out from the rows of its reply.
namespace WorkspaceDashboardData {

struct Chart {
    QString code;
    QString title; // Portuguese, shown translated
    QColor color;
};

struct ChartPoint {
    double value = 0; // as read; the bar is its absolute value
    QString valueText;
    QString label;
};

// The three monthly charts, in the order shown.
const QList<Chart> &charts();
// Rows that are not chart points ("Tipo" other than "Grafico"), in order.
RowList keyFigures(const RowList &rows);
// The rows whose "Codigo" is the chart's, whatever their "Tipo", in order.
QList<ChartPoint> chartPoints(const RowList &rows, const QString &code);
// The largest absolute value among the points; 0 for none.
double largestValue(const QList<ChartPoint> &points);
// The bar of a value in pixels: 130 for the largest, 2 when everything is 0.
double barHeight(double value, double largest);

// The number of a row and its unit, or an em dash when it has no value.
QString value(const Row &row);
// A decimal text with a point, 0 when it does not read, in the interface
// language's number style: 2 decimals with a unit, none without.
QString number(const QString &text, bool hasUnit);
QColor color(const QString &group);
// Key-figure columns for a width: 5, 3, 2 or 1.
int columnsFor(int width);
// Whether the charts stand in one row rather than stacked.
bool sideBySide(int width);

} // namespace WorkspaceDashboardData

// The home module: a grid of key-figure cards and three bar charts. It lays
// itself out for the width it is given and follows the interface language.
class WorkspaceDashboard : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceDashboard(RowList rows = {}, int width = 0, QWidget *parent = nullptr);

    void setRows(RowList rows);
    void setWidth(int width);
    int layoutWidth() const { return _width; }
    const RowList &rows() const { return _rows; }

private:
    void _rebuild();

    RowList _rows;
    int _width;
    QWidget *_content = nullptr;
    QVBoxLayout *_layout;
};
