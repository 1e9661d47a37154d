#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QPainter;
class QTableWidget;
class QToolButton;

// A data cell as a number: numbers as they are; texts trimmed, the
// Portuguese grouped form (1.234,56) without its points, commas as decimal
// points; anything unreadable is 0.
double chartNumber(const QJsonValue &cell);

// Draws one answer chart: lines, bars, or a pie, doughnut or polar area of
// the first series. Numbers are converted once, when it is made.
class ChartPainter {
public:
    ChartPainter(QString type, QStringList labels, QList<QList<double>> values);

    const QString &type() const { return _type; }
    const QStringList &labels() const { return *_labels; }
    const QList<QList<double>> &values() const { return *_values; }

    // The value range of the cartesian scale: low is at most 0, high at least 1.
    struct Scale {
        double low = 0;
        double high = 1;
    };
    Scale scale() const;
    // The labels of the five grid lines, from the bottom: low + i × span / 4,
    // each with one decimal and a point, so no line reads as another value.
    QStringList gridLabels() const;

    void paint(QPainter &painter, const QSizeF &size) const;
    // False only for the same type over the very same data.
    bool shouldRepaint(const ChartPainter &previous) const;

    // Series (or slice) i takes colour i modulo 10.
    static QColor colour(qsizetype index);
    // The size of every label's type.
    static constexpr int labelPixels = 10;
    // A label as painted: its text, cut to its room, and that room.
    struct PlacedLabel {
        QString text;
        QRectF box;
    };
    // The labels painted on a canvas of that size in that font: the grid's
    // five (bottom first), then one per category (cartesian), or one per
    // named slice (circular).
    QList<PlacedLabel> placedLabels(const QSizeF &size, const QFont &font) const;

private:
    // The cartesian plot area and scale.
    struct Plot {
        double left = 48;
        double top = 12;
        double right = 0;
        double bottom = 0;
        double low = 0;
        double span = 1;
        double slot = 0; // the width of one category
        bool valid = false;
        double y(double value) const;
    };
    struct Slice {
        double start; // degrees, clockwise from three o'clock
        double sweep;
        double radius;
    };
    // The circular chart's centre and slices; none when nothing is positive.
    struct Circle {
        QPointF centre;
        double radius = 0;
        QList<Slice> slices;
    };
    // The labels as drawn for one canvas size and font.
    struct LaidOutLabels {
        QSizeF size;
        QFont font;
        QList<std::pair<QPointF, QStaticText>> texts;
    };
    bool _circular() const;
    Plot _plot(const QSizeF &size) const;
    Circle _circle(const QSizeF &size) const;
    void _paintCartesian(QPainter &painter, const QSizeF &size) const;
    void _paintCircular(QPainter &painter, const QSizeF &size) const;

    QString _type;
    std::shared_ptr<const QStringList> _labels;
    std::shared_ptr<const QList<QList<double>>> _values;
    mutable std::shared_ptr<const LaidOutLabels> _laidOut;
};

// The chart an assistant answer describes, with its legend and a collapsible
// "Dados" table of the raw cells. Without data or series it takes no space.
class BvAiChart : public QWidget {
    Q_OBJECT
public:
    explicit BvAiChart(const QJsonObject &definition, QWidget *parent = nullptr);

    bool isEmpty() const { return !_painter; }
    const ChartPainter *chartPainter() const { return _painter.get(); }
    QStringList seriesNames() const { return _names; }
    QTableWidget *table() const { return _table; }
    QToolButton *dataToggle() const { return _toggle; }

private:
    void _retranslate();

    std::unique_ptr<ChartPainter> _painter;
    QStringList _names;
    QTableWidget *_table = nullptr;
    QToolButton *_toggle = nullptr;
};
