/*
 * Turns the JSON definition of an assistant's chart into a drawn chart, a legend and a table of
 * the cells. The BvAiChart constructor reads rows and series, converts cells to numbers once
 * through chartNumber and hands them to a ChartPainter, which ChartCanvas calls on each paint
 * event. Shapes and labels take their geometry from the same helpers, _plot for lines and bars,
 * _circle for the round kinds, so they agree. A painter's data is fixed once built; only its cache
 * of laid-out labels is replaced, when canvas size or font changes.
 */
#include "screens/assistant/bv_ai_chart.h"

#include "support/number_text.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStaticText>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The margins in _plot and _circle are subtracted from this height: 280 leaves a plot 233 high (12
// to 245) or a circle of radius 112 at most.
constexpr int chartHeight = 280;


// The text of a cell for the table and the labels.
QString _cellText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Fifteen significant digits keep 1234567 from turning into 1.23457e+06 and still hide binary
    // noise, so 0.1 reads as 0.1.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays, objects and keys missing from a row all end here as an empty text.
    return {};
}

// One series of the definition: the key its cells have in each row, and the name shown in the
// legend and the table header.
struct Series {
    QString field;
    QString name;
};

// The canvas: paints its painter, and repaints only when Qt asks.
class ChartCanvas : public QWidget {
public:
    // The painter is borrowed and must outlive every paint. BvAiChart owns it and frees it before
    // its child widgets are destroyed, so the canvas must not use it while being destroyed.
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
    // Booleans, null and nested values go through the same text reader as strings. The fallback to
    // 0 gives each row a number, which keeps a series aligned with the labels.
    const QString text = cell.isString() ? cell.toString() : _cellText(cell);
    return NumberText::readGrouped(text).value_or(0);
}

// The lists sit behind shared pointers to const, so a copy of the painter shares them and
// shouldRepaint can compare addresses instead of contents.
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
    // Index 12 takes colour 2, the same as index 2. The index must not be negative.
    return palette[index % 10];
}

bool ChartPainter::shouldRepaint(const ChartPainter &previous) const
{
    // The lists are compared by pointer: two painters built separately from equal lists count as
    // different, a copy and its source as the same.
    return _type != previous._type || _labels != previous._labels || _values != previous._values;
}

ChartPainter::Scale ChartPainter::scale() const
{
    // Starting from 0 to 1 keeps zero inside the scale and the span at 1 or more, so Plot::y never
    // divides by zero. Values 5 and 20 give 0 to 20; values -3 and 0.5 give -3 to 1.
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
    // A scale of 0 to 20 gives 0.0, 5.0, 10.0, 15.0 and 20.0. The positions are computed with the
    // same formula in placedLabels and _paintCartesian, so a change here must be made there too.
    for (int i = 0; i <= 4; ++i)
        labels.append(QString::number(range.low + i * span / 4, 'f', 1));
    return labels;
}

bool ChartPainter::_circular() const
{
    // Case does not matter, and any type not listed here is drawn on axes: "bar" as bars,
    // everything else as lines.
    const QString kind = _type.toLower();
    return kind == u"pie" || kind == u"doughnut" || kind == u"polararea";
}

// Needs at least one label, because the width is divided by their number; both callers are reached
// only after that check. A canvas of 600 × 280 with 6 labels gives right 585, bottom 245 and a
// slot of (585 - 48) / 6 = 89.5.
ChartPainter::Plot ChartPainter::_plot(const QSizeF &size) const
{
    Plot plot;
    plot.right = size.width() - 15;
    plot.bottom = size.height() - 35;
    const Scale range = scale();
    plot.low = range.low;
    plot.span = range.high - range.low;
    plot.slot = (plot.right - plot.left) / double(_labels->size());
    // Margins can use up a small canvas; callers draw nothing on axes in that case.
    plot.valid = plot.right - plot.left > 0 && plot.bottom - plot.top > 0;
    return plot;
}

double ChartPainter::Plot::y(double value) const
{
    // Screen y grows downwards, so the value is subtracted from the bottom. On a scale of 0 to 20
    // between bottom 245 and top 12, the value 10 lies at 245 - 0.5 × 233 = 128.5.
    return bottom - (value - low) / span * (bottom - top);
}

// Reads the first series only, so there must be one; paint and placedLabels check that first.
ChartPainter::Circle ChartPainter::_circle(const QSizeF &size) const
{
    Circle circle;
    QList<double> values;
    double total = 0, largest = 0;
    for (const double value : _values->first()) {
        // Negative values become 0 rather than being dropped, so slice k still belongs to label k
        // and colour k.
        values.append(std::max(0.0, value));
        total += values.last();
        largest = std::max(largest, values.last());
    }
    // The circle sits 8 above the middle because label boxes hang down from their points. At 600 ×
    // 280 the radius is min(200, 112) = 112 and the circle spans 20 to 244, with label points
    // between 5 and 259.
    circle.centre = QPointF(size.width() / 2, size.height() / 2 - 8);
    circle.radius = std::min(size.width() / 3, size.height() / 2 - 28);
    // Leaving here without slices also protects the divisions below: a positive total means a
    // positive largest value.
    if (total <= 0 || circle.radius <= 0)
        return circle;
    const bool polar = _type.toLower() == u"polararea";
    double start = -90; // degrees, clockwise from the top
    for (const double value : values) {
        const double sweep = value / total * 360;
        // In a polar area the radius varies as well as the sweep: values 1 and 4 sweep 72 and 288
        // degrees, with half and full radius.
        circle.slices.append({start, sweep, polar ? circle.radius * std::sqrt(value / largest) : circle.radius});
        start += sweep;
    }
    return circle;
}

QList<ChartPainter::PlacedLabel> ChartPainter::placedLabels(const QSizeF &size, const QFont &font) const
{
    QList<PlacedLabel> placed;
    if (_labels->isEmpty() || _values->isEmpty())
        return placed;
    QFont type = font;
    type.setPixelSize(labelPixels);
    const QFontMetricsF metrics(type);
    // One line cut with "…", laid out at the given width but never narrower
    // than 12, centred on the point with its top there.
    const auto place = [&placed, &metrics](const QString &text, QPointF topCentre, double width) {
        // The floor applies before the text is cut, so text and box use the same width.
        width = std::max(width, 12.0);
        placed.append({metrics.elidedText(text, Qt::ElideRight, width),
                       QRectF(topCentre.x() - width / 2, topCentre.y(), width, metrics.height())});
    };
    if (_circular()) {
        const Circle circle = _circle(size);
        // Both bounds are needed, since the constructor accepts a first series and a label list of
        // different lengths.
        for (qsizetype k = 0; k < circle.slices.size() && k < _labels->size(); ++k) {
            if (_labels->at(k).isEmpty())
                continue;
            const Slice &slice = circle.slices[k];
            // Angles grow clockwise because screen y points down. A first slice of 90 degrees runs
            // from -90 to 0, so its middle is -45, to the upper right of the centre.
            const double middle = (slice.start + slice.sweep / 2) * M_PI / 180;
            // The full radius is used even for shorter polar slices, which puts the names on one
            // ring outside the circle.
            const double distance = circle.radius + 15;
            place(_labels->at(k),
                  QPointF(circle.centre.x() + distance * std::cos(middle), circle.centre.y() + distance * std::sin(middle)),
                  70);
        }
        return placed;
    }
    const Plot plot = _plot(size);
    if (!plot.valid)
        return placed;
    const QStringList gridTexts = gridLabels();
    // A box 42 wide centred on 25 spans 4 to 46, just left of the axis at 48. Lifting it by 7
    // roughly centres the small type on its grid line.
    for (int i = 0; i <= 4; ++i)
        place(gridTexts.at(i), QPointF(25, plot.y(plot.low + i * plot.span / 4) - 7), 42);
    // Empty labels are kept here, unlike in the circular case, so entry 5 + j belongs to category
    // j. Taking 4 off the slot leaves a gap between neighbours.
    for (qsizetype j = 0; j < _labels->size(); ++j)
        place(_labels->at(j), QPointF(plot.left + (j + 0.5) * plot.slot, plot.bottom + 6), plot.slot - 4);
    return placed;
}

void ChartPainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (_labels->isEmpty() || _values->isEmpty())
        return;
    // Pen, brush, font and render state are put back at the end, so the caller's painter is
    // unchanged.
    painter.save();
    if (_circular())
        _paintCircular(painter, size);
    else
        _paintCartesian(painter, size);
    QFont font = painter.font();
    font.setPixelSize(labelPixels);
    // The labels are laid out once for a size: a chart of thousands of
    // categories is painted again at every scroll.
    if (!_laidOut || _laidOut->size != size || _laidOut->font != font) {
        auto laidOut = std::make_shared<LaidOutLabels>();
        laidOut->size = size;
        laidOut->font = font;
        for (const PlacedLabel &label : placedLabels(size, font)) {
            QStaticText text(label.text);
            // The default format guesses, and would render a label containing tags as rich text.
            text.setTextFormat(Qt::PlainText);
            text.setPerformanceHint(QStaticText::AggressiveCaching);
            // Must come before size() is read below: the width used for centring is only right
            // once the text is laid out in this font.
            text.prepare(QTransform(), font);
            const QPointF at(label.box.center().x() - text.size().width() / 2, label.box.top());
            laidOut->texts.append({at, text});
        }
        _laidOut = std::move(laidOut);
    }
    // This must be the font the texts were prepared with, otherwise Qt lays each of them out again
    // on drawing.
    painter.setFont(font);
    painter.setPen(BvLook::Colour::chartLabel);
    for (const auto &[at, text] : std::as_const(_laidOut->texts))
        painter.drawStaticText(at, text);
    painter.restore();
}

void ChartPainter::_paintCartesian(QPainter &painter, const QSizeF &size) const
{
    const Plot plot = _plot(size);
    if (!plot.valid)
        return;
    painter.setPen(QPen(BvLook::Colour::chartAxis, 1));
    painter.drawLine(QPointF(plot.left, plot.top), QPointF(plot.left, plot.bottom));
    painter.drawLine(QPointF(plot.left, plot.bottom), QPointF(plot.right, plot.bottom));
    // Width 0 is a cosmetic pen, one pixel wide under any transform.
    painter.setPen(QPen(BvLook::Colour::chartGrid, 0));
    for (int i = 0; i <= 4; ++i) {
        const double at = plot.y(plot.low + i * plot.span / 4);
        painter.drawLine(QPointF(plot.left, at), QPointF(plot.right, at));
    }

    const qsizetype count = _labels->size();
    const double slot = plot.slot;
    const bool bars = _type.toLower() == u"bar";
    const qsizetype seriesCount = _values->size();
    for (qsizetype i = 0; i < seriesCount; ++i) {
        const QList<double> &series = _values->at(i);
        const QColor colour = ChartPainter::colour(i);
        // A series may be longer or shorter than the label list; the surplus on either side is not
        // drawn.
        const qsizetype rows = std::min(count, series.size());
        if (bars) {
            // The bars of a category share 75% of its slot, leaving an eighth free at each side.
            // With a slot of 89.5 and two series each gets about 33.6, and the first bar starts at
            // 48 + 11.2 = 59.2.
            const double width = std::max(2.0, 0.75 * slot / double(seriesCount));
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (qsizetype j = 0; j < rows; ++j) {
                const double x = plot.left + (j + 0.125) * slot + i * width;
                // Bars grow from the zero line, which the scale always includes. The minimum and
                // the absolute difference give a valid rectangle for negative values too, which
                // hang below that line.
                const double y0 = plot.y(0), yv = plot.y(series[j]);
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
            // The middle of the slot, the same x at which placedLabels centres the category's
            // label.
            const QPointF point(plot.left + (j + 0.5) * slot, plot.y(series[j]));
            // A series with a single row has no segment and shows only its dot.
            if (j > 0)
                segments.append(QLineF(previous, point));
            previous = point;
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLines(segments);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (qsizetype j = 0; j < rows; ++j)
            painter.drawEllipse(QPointF(plot.left + (j + 0.5) * slot, plot.y(series[j])), 3, 3);
    }
}

void ChartPainter::_paintCircular(QPainter &painter, const QSizeF &size) const
{
    const Circle circle = _circle(size);
    if (circle.slices.isEmpty())
        return;
    const QPointF centre = circle.centre;
    painter.setPen(Qt::NoPen);
    for (qsizetype k = 0; k < circle.slices.size(); ++k) {
        const Slice &part = circle.slices[k];
        const double r = part.radius;
        // Qt counts angles anticlockwise from three o'clock.
        QPainterPath slice(centre);
        // The path starts at the centre, so arcTo adds the first straight edge and closeSubpath
        // the second. A start of -90 with a sweep of 120 is passed as 90 and -120: from the top,
        // clockwise.
        slice.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -part.start, -part.sweep);
        slice.closeSubpath();
        painter.setBrush(colour(k));
        painter.drawPath(slice);
    }
    // The hole is a disc in the base colour painted over the slices, so it must come after them.
    // At radius 112 it measures about 59.
    if (_type.toLower() == u"doughnut") {
        painter.setBrush(BvLook::Colour::base);
        painter.drawEllipse(centre, 0.53 * circle.radius, 0.53 * circle.radius);
    }
}

BvAiChart::BvAiChart(const QJsonObject &definition, QWidget *parent) : QWidget(parent)
{
    // Entries that are not objects are dropped, and every later row index counts only the rows
    // kept.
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
        // Field and name stand in for each other when one key is absent. Presence decides, not
        // content: a name given as null stays empty.
        if (!object.contains(u"field"))
            field = name;
        if (!object.contains(u"name"))
            name = field;
        series.append({field, name});
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Nothing is created past this point in an empty chart, so the painter, table and toggle stay
    // null and isEmpty() is true. Users of table() and dataToggle() must allow for that.
    if (rows.isEmpty() || series.isEmpty()) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setFixedHeight(0);
        hide();
        return;
    }
    const QString xField = definition.contains(u"x_field") ? _cellText(definition.value(u"x_field"))
                                                     : _cellText(definition.value(u"xField"));
    QStringList labels;
    // One label per row, empty when the row lacks the key, so labels and values keep equal
    // lengths.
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
    // Must exist before the canvas, which is given the raw pointer.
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
        // The index is the series' own, as in _paintCartesian, so the square matches its line or
        // bars.
        square->setStyleSheet(QStringLiteral("background:%1;").arg(ChartPainter::colour(i).name()));
        auto *name = new QLabel(_names[i], entry);
        // Names come from the definition, and QLabel would otherwise guess whether they are rich
        // text.
        name->setTextFormat(Qt::PlainText);
        row->addWidget(square);
        row->addWidget(name);
        flow->addWidget(entry);
    }
    layout->addWidget(legend);

    _toggle = new QToolButton(this);
    _toggle->setCheckable(true);
    _toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _toggle->setIcon(ShippedIcon::icon(QStringLiteral("chevron-right")));
    _toggle->setAutoRaise(true);
    layout->addWidget(_toggle);
    // The extra first column holds the category.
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
        // Cells show the text as received, while the chart plots the converted number: "1.234,56"
        // stays so here and is drawn as 1234.56.
        for (qsizetype c = 0; c < series.size(); ++c)
            _table->setItem(int(r), int(c) + 1, new QTableWidgetItem(_cellText(rows[r].value(series[c].field))));
    }
    _table->setMaximumHeight(220);
    _table->hide();
    layout->addWidget(_table);
    connect(_toggle, &QToolButton::toggled, this, [this](bool open) {
        _table->setVisible(open);
        _toggle->setIcon(ShippedIcon::icon(open ? QStringLiteral("chevron-down") : QStringLiteral("chevron-right")));
    });
    // The toggle gets its text only in _retranslate, so this follows its creation.
    FervText::build(this, [this] { _retranslate(); });
}

void BvAiChart::_retranslate()
{
    if (_toggle)
        _toggle->setText(FervText::tr(QStringLiteral("Dados")));
}
