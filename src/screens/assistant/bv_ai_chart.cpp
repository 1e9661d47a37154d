#include "screens/assistant/bv_ai_chart.h"

#include "support/number_text.h"
#include "texts/ferv_text.h"
#include "widgets/flow_layout.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Narrower than this, a category label shows next to nothing of its text.
constexpr double _minimumLabelWidth = 40;
// A point's dot is 6 px across.
constexpr double _minimumDotSpacing = 8;
} // namespace

namespace {

constexpr int chartHeight = 280;

const QColor axisColour{0xB7, 0xC5, 0xD3};
const QColor gridColour{0xE3, 0xE9, 0xEF};
const QColor labelColour{0x66, 0x78, 0x8A};

// The text of a cell for the table and the labels.
QString _cellText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

struct Series {
    QString field;
    QString name;
};

// The canvas: paints its painter, and repaints only when Qt asks.
class ChartCanvas : public QWidget {
public:
    ChartCanvas(const ChartPainter *painter, QWidget *parent) : QWidget(parent), _painter(painter)
    {
        setFixedHeight(chartHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _painter->paint(painter, size());
    }

private:
    const ChartPainter *_painter;
};

} // namespace

double chartNumber(const QJsonValue &cell)
{
    if (cell.isDouble())
        return cell.toDouble();
    const QString text = cell.isString() ? cell.toString() : _cellText(cell);
    return NumberText::readGrouped(text).value_or(0);
}

ChartPainter::ChartPainter(QString type, QStringList labels, QList<QList<double>> values)
    : _type(std::move(type)), _labels(std::make_shared<const QStringList>(std::move(labels))),
      _values(std::make_shared<const QList<QList<double>>>(std::move(values)))
{
}

QColor ChartPainter::colour(qsizetype index)
{
    static const QColor palette[] = {QColor(0x1F, 0x77, 0xB4), QColor(0xFF, 0x7F, 0x0E), QColor(0x2C, 0xA0, 0x2C),
                                     QColor(0xD6, 0x27, 0x28), QColor(0x94, 0x67, 0xBD), QColor(0x8C, 0x56, 0x4B),
                                     QColor(0xE3, 0x77, 0xC2), QColor(0x7F, 0x7F, 0x7F), QColor(0xBC, 0xBD, 0x22),
                                     QColor(0x17, 0xBE, 0xCF)};
    return palette[index % 10];
}

bool ChartPainter::shouldRepaint(const ChartPainter &previous) const
{
    return _type != previous._type || _labels != previous._labels || _values != previous._values;
}

ChartPainter::Scale ChartPainter::scale() const
{
    Scale scale;
    for (const QList<double> &series : *_values) {
        for (const double value : series) {
            scale.low = std::min(scale.low, value);
            scale.high = std::max(scale.high, value);
        }
    }
    return scale;
}

QStringList ChartPainter::gridLabels() const
{
    const Scale range = scale();
    const double span = range.high - range.low;
    QStringList labels;
    for (int i = 0; i <= 4; ++i)
        labels.append(QString::number(range.low + i * span / 4, 'f', 1));
    return labels;
}

void ChartPainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (_labels->isEmpty() || _values->isEmpty())
        return;
    const QString kind = _type.toLower();
    if (kind == u"pie" || kind == u"doughnut" || kind == u"polararea")
        _paintCircular(painter, size);
    else
        _paintCartesian(painter, size);
}

void ChartPainter::_label(QPainter &painter, const QString &text, QPointF topCentre, double width)
{
    width = std::max(width, 12.0);
    QFont font = painter.font();
    font.setPointSizeF(10);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    painter.setPen(labelColour);
    painter.drawText(QRectF(topCentre.x() - width / 2, topCentre.y(), width, metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void ChartPainter::_paintCartesian(QPainter &painter, const QSizeF &size) const
{
    const double left = 48, top = 12, right = size.width() - 15, bottom = size.height() - 35;
    const double plotWidth = right - left, plotHeight = bottom - top;
    if (plotWidth <= 0 || plotHeight <= 0)
        return;
    const Scale range = scale();
    const double span = range.high - range.low;
    const auto y = [&](double value) { return bottom - (value - range.low) / span * plotHeight; };

    painter.save();
    painter.setPen(QPen(axisColour, 1));
    painter.drawLine(QPointF(left, top), QPointF(left, bottom));
    painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
    const QStringList gridTexts = gridLabels();
    for (int i = 0; i <= 4; ++i) {
        const double value = range.low + i * span / 4;
        painter.setPen(QPen(gridColour, 0));
        painter.drawLine(QPointF(left, y(value)), QPointF(right, y(value)));
        _label(painter, gridTexts.at(i), QPointF(25, y(value) - 7), 42);
    }
    const qsizetype count = _labels->size();
    const double slot = plotWidth / double(count);
    // Where slots are narrower than a readable label, only every step-th
    // category is named, in the room of the slots it stands for.
    const qsizetype step = std::max<qsizetype>(1, qsizetype(std::ceil(_minimumLabelWidth / slot)));
    for (qsizetype j = 0; j < count; j += step)
        _label(painter, _labels->at(j), QPointF(left + (j + 0.5) * slot, bottom + 6), slot * double(step) - 4);

    const bool bars = _type.toLower() == u"bar";
    const qsizetype seriesCount = _values->size();
    for (qsizetype i = 0; i < seriesCount; ++i) {
        const QList<double> &series = _values->at(i);
        const QColor colour = ChartPainter::colour(i);
        const qsizetype rows = std::min(count, series.size());
        if (bars) {
            const double width = std::max(2.0, 0.75 * slot / double(seriesCount));
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (qsizetype j = 0; j < rows; ++j) {
                const double x = left + (j + 0.125) * slot + i * width;
                const double y0 = y(0), yv = y(series[j]);
                painter.drawRect(QRectF(x, std::min(y0, yv), width - 1, std::abs(y0 - yv)));
            }
            continue;
        }
        // Segments rather than one polyline: the stroker joins a polyline
        // as one outline, thirty times slower with thousands of points; round
        // caps close the joints.
        QList<QLineF> segments;
        segments.reserve(rows);
        QPointF previous;
        for (qsizetype j = 0; j < rows; ++j) {
            const QPointF point(left + (j + 0.5) * slot, y(series[j]));
            if (j > 0)
                segments.append(QLineF(previous, point));
            previous = point;
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLines(segments);
        // Dots closer than their own size would only blot the line.
        if (slot < _minimumDotSpacing)
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (qsizetype j = 0; j < rows; ++j)
            painter.drawEllipse(QPointF(left + (j + 0.5) * slot, y(series[j])), 3, 3);
    }
    painter.restore();
}

void ChartPainter::_paintCircular(QPainter &painter, const QSizeF &size) const
{
    QList<double> values;
    for (const double value : _values->first())
        values.append(std::max(0.0, value));
    double total = 0, largest = 0;
    for (const double value : values) {
        total += value;
        largest = std::max(largest, value);
    }
    if (total <= 0)
        return;
    const QString kind = _type.toLower();
    const QPointF centre(size.width() / 2, size.height() / 2 - 8);
    const double radius = std::min(size.width() / 3, size.height() / 2 - 28);
    if (radius <= 0)
        return;
    painter.save();
    double start = -90; // degrees, clockwise from the top
    for (qsizetype k = 0; k < values.size(); ++k) {
        const double sweep = values[k] / total * 360;
        const double r = kind == u"polararea" ? radius * std::sqrt(values[k] / largest) : radius;
        // Qt counts angles anticlockwise from three o'clock.
        QPainterPath slice(centre);
        slice.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -start, -sweep);
        slice.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(k));
        painter.drawPath(slice);
        if (k < _labels->size() && !_labels->at(k).isEmpty()) {
            const double middle = (start + sweep / 2) * M_PI / 180;
            const QPointF at(centre.x() + (radius + 15) * std::cos(middle), centre.y() + (radius + 15) * std::sin(middle));
            _label(painter, _labels->at(k), at, 70);
        }
        start += sweep;
    }
    if (kind == u"doughnut") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 0.53 * radius, 0.53 * radius);
    }
    painter.restore();
}

BvAiChart::BvAiChart(const QJsonObject &definition, QWidget *parent) : QWidget(parent)
{
    QList<QJsonObject> rows;
    for (const QJsonValue &row : definition.value(u"data").toArray()) {
        if (row.isObject())
            rows.append(row.toObject());
    }
    QList<Series> series;
    for (const QJsonValue &entry : definition.value(u"series").toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        QString field = _cellText(object.value(u"field"));
        QString name = _cellText(object.value(u"name"));
        if (!object.contains(u"field"))
            field = name;
        if (!object.contains(u"name"))
            name = field;
        series.append({field, name});
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (rows.isEmpty() || series.isEmpty()) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setFixedHeight(0);
        hide();
        return;
    }
    const QString xField = definition.contains(u"x_field") ? _cellText(definition.value(u"x_field"))
                                                     : _cellText(definition.value(u"xField"));
    QStringList labels;
    for (const QJsonObject &row : rows)
        labels.append(_cellText(row.value(xField)));
    QList<QList<double>> values;
    for (const Series &one : series) {
        QList<double> numbers;
        numbers.reserve(rows.size());
        for (const QJsonObject &row : rows)
            numbers.append(chartNumber(row.value(one.field)));
        values.append(numbers);
        _names.append(one.name);
    }
    const QString type = definition.contains(u"type") ? _cellText(definition.value(u"type")) : QStringLiteral("line");
    _painter = std::make_unique<ChartPainter>(type, labels, values);

    layout->addWidget(new ChartCanvas(_painter.get(), this));
    auto *legend = new QWidget(this);
    auto *flow = new FlowLayout(legend, 12, 4);
    for (qsizetype i = 0; i < _names.size(); ++i) {
        auto *entry = new QWidget(legend);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *square = new QLabel(entry);
        square->setFixedSize(13, 13);
        square->setStyleSheet(QStringLiteral("background:%1;").arg(ChartPainter::colour(i).name()));
        auto *name = new QLabel(_names[i], entry);
        name->setTextFormat(Qt::PlainText);
        row->addWidget(square);
        row->addWidget(name);
        flow->addWidget(entry);
    }
    layout->addWidget(legend);

    _toggle = new QToolButton(this);
    _toggle->setCheckable(true);
    _toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _toggle->setArrowType(Qt::RightArrow);
    _toggle->setAutoRaise(true);
    layout->addWidget(_toggle);
    _table = new QTableWidget(int(rows.size()), int(series.size()) + 1, this);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _table->verticalHeader()->hide();
    QStringList headers{xField};
    headers += _names;
    _table->setHorizontalHeaderLabels(headers);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        _table->setItem(int(r), 0, new QTableWidgetItem(labels[r]));
        for (qsizetype c = 0; c < series.size(); ++c)
            _table->setItem(int(r), int(c) + 1, new QTableWidgetItem(_cellText(rows[r].value(series[c].field))));
    }
    _table->setMaximumHeight(220);
    _table->hide();
    layout->addWidget(_table);
    connect(_toggle, &QToolButton::toggled, this, [this](bool open) {
        _table->setVisible(open);
        _toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    FervText::build(this, [this] { _retranslate(); });
}

void BvAiChart::_retranslate()
{
    if (_toggle)
        _toggle->setText(FervText::tr(QStringLiteral("Dados")));
}
