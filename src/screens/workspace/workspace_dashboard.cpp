/*
 * Builds a dashboard from reply rows: a grid of key-figure cards above three bar charts, shaped by
 * the width last given. The functions in WorkspaceDashboardData pick the rows, turn their texts
 * into numbers and decide colours and column counts; _card and _chart make widgets from the
 * results, and FitLabel and Bars paint text and bars so that they fit narrow columns. New rows, a
 * width that changes the shape and a FervText notification all end in _rebuild, which makes the
 * widgets anew from _rows and _width. Both must therefore be set before it runs, and nothing worth
 * keeping may live in a card or chart.
 */
#include "screens/workspace/workspace_dashboard.h"

#include "support/number_text.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/panel_rebuild.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace {

namespace Colour = BvLook::Colour;

constexpr int _cardHeight = 110;
constexpr int _gridSpacing = 12;
constexpr int _chartHeight = 250;
constexpr int _chartSpacing = 14;
// Height of the bar with the largest absolute value; barHeight scales the others against it.
// _chartHeight less the margins leaves 250 - 32 = 218 for the title, the spacing, the bar and its
// two lines of text, so a change to one of the two constants needs a look at the other.
constexpr double _tallestBar = 130;

// Text that yields no number counts as 0, so a chart keeps the point and its label instead of
// losing a place in the row.
double _read(const QString &text)
{
    return NumberText::readWithPoint(text).value_or(0);
}

// One line of text scaled down, never up, to the width of the area.
void _drawShrunk(QPainter &painter, const QRectF &area, Qt::Alignment alignment, const QString &text)
{
    // Measured with the painter's current font, so the caller must set the font first. Text 200
    // wide in an area of 100 gives a factor of 0.5; an area without width keeps 1.0, which avoids
    // a division by zero below.
    const double advance = QFontMetricsF(painter.font()).horizontalAdvance(text);
    const double factor = advance > area.width() && area.width() > 0 ? area.width() / advance : 1.0;
    painter.save();
    painter.translate(area.topLeft());
    painter.scale(factor, factor);
    // The rectangle is divided by the factor because the painter multiplies it again: at 0.5 an
    // area of 100 by 20 is passed as 200 by 40 and lands on its real size, so alignment still
    // works against the true edges.
    painter.drawText(QRectF(0, 0, area.width() / factor, area.height() / factor), int(alignment) | Qt::TextSingleLine,
                     text);
    painter.restore();
}

// One line of text that never asks for more width than it gets: it either
// shrinks its font or cuts itself with an ellipsis to fit.
class FitLabel : public QLabel {
public:
    // Figures use shrink, since a number with digits cut off would read as another number;
    // captions use elide.
    enum Fit { shrink, elide };

    FitLabel(const QString &text, Fit fit, QWidget *parent = nullptr) : QLabel(text, parent), _fit(fit)
    {
        // The Ignored policy together with the zero minimum width below lets grid columns become
        // narrower than the text. Without them a long figure would widen its column and the whole
        // dashboard.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setTextFormat(Qt::PlainText);
    }

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // QLabel's own painting is replaced, so the colour has to come from the palette; _card
        // sets the WindowText colour there for this reason.
        painter.setPen(palette().color(foregroundRole()));
        const QRectF area = contentsRect();
        const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), this->alignment());
        if (_fit == shrink)
            _drawShrunk(painter, area, alignment, text());
        else
            painter.drawText(area, int(alignment) | Qt::TextSingleLine,
                             fontMetrics().elidedText(text(), Qt::ElideRight, int(area.width())));
    }

private:
    Fit _fit;
};

// The bars of one chart, side by side and standing on a common base line.
class Bars : public QWidget {
public:
    Bars(QList<WorkspaceDashboardData::ChartPoint> points, QColor color, QWidget *parent = nullptr)
        : QWidget(parent), _points(std::move(points)), _color(std::move(color)),
          _largest(WorkspaceDashboardData::largestValue(_points))
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        setMinimumHeight(170);
        QStringList summary;
        for (const auto &point : _points)
            summary << point.label + QLatin1Char(' ') + point.valueText;
        // The bars are only painted, so this text is what assistive tools can read of the chart:
        // label and value of each point, parted by semicolons.
        setAccessibleDescription(summary.join(QStringLiteral("; ")));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = contentsRect();
        // _chart creates this widget only when there are points, so the count is at least 1. Each
        // point gets an equal share of the width.
        const double slot = area.width() / _points.size();
        const QFont valueFont = BvLook::scaled(font(), BvLook::FontSize::hint, true);
        const QFont labelFont = BvLook::scaled(font(), BvLook::FontSize::hint);
        const QFontMetricsF labelMetrics(labelFont);
        const double labelHeight = labelMetrics.height();

        for (qsizetype i = 0; i < _points.size(); ++i) {
            const auto &point = _points[i];
            // Right-to-left layouts start from the right edge: with three slots of 100 in a width
            // of 300, the first point begins at 200 instead of 0.
            const double slotLeft = layoutDirection() == Qt::RightToLeft ? area.right() - (i + 1) * slot
                                                                         : area.left() + i * slot;
            const double left = slotLeft + 4;
            // Four pixels stay free on each side, so a slot of 40 holds a bar of 32. With many
            // points the width stops at 1 rather than turning negative.
            const double width = qMax(1.0, slot - 8);
            // Positions are worked out from the bottom up: label, gap of 6, bar, gap of 6, value.
            // With the bottom at 180, a label height of 14 and a bar of 65, the label starts at
            // 166, the bar spans 95 to 160 and the value ends at 89. The bar's foot does not
            // depend on its height, which gives all bars one base line.
            const double labelTop = area.bottom() - labelHeight;
            const double height = WorkspaceDashboardData::barHeight(point.value, _largest);
            const double barTop = labelTop - 6 - height;

            painter.setPen(palette().color(QPalette::WindowText));
            painter.setFont(labelFont);
            painter.drawText(QRectF(left, labelTop, width, labelHeight), Qt::AlignHCenter | Qt::AlignTop,
                             labelMetrics.elidedText(point.label, Qt::ElideRight, width));

            // Rounded at the top only.
            const double radius = qMin(4.0, qMin(width, height) / 2);
            const double right = left + width;
            const double bottom = barTop + height;
            QPainterPath bar;
            bar.moveTo(left, bottom);
            bar.lineTo(left, barTop + radius);
            // Angles count counter-clockwise from three o'clock, so 180 with a sweep of -90 runs
            // clockwise from the left side to the top. The radius is at most half the shorter
            // side: a bar 2 high gets 1, and the two corners cannot overlap.
            bar.arcTo(QRectF(left, barTop, 2 * radius, 2 * radius), 180, -90);
            bar.lineTo(right - radius, barTop);
            bar.arcTo(QRectF(right - 2 * radius, barTop, 2 * radius, 2 * radius), 90, -90);
            bar.lineTo(right, bottom);
            bar.closeSubpath();
            painter.fillPath(bar, _color);

            const double valueHeight = QFontMetricsF(valueFont).height();
            painter.setFont(valueFont);
            painter.setPen(palette().color(QPalette::WindowText));
            _drawShrunk(painter, QRectF(left, barTop - 6 - valueHeight, width, valueHeight),
                        Qt::AlignHCenter | Qt::AlignBottom, point.valueText);
        }
    }

private:
    QList<WorkspaceDashboardData::ChartPoint> _points;
    QColor _color;
    // Must stay declared after _points: members are initialised in declaration order, and the
    // constructor computes this from _points once the list has been moved there.
    double _largest;
};

// Returns the card without a parent; it gets one when _rebuild adds the grid to the content
// widget's layout. The object name is what the style sheet set in the WorkspaceDashboard
// constructor matches, so renaming it loses background and border. The margin of 1 keeps the
// coloured strip inside that border.
QWidget *_card(const Row &row)
{
    const QColor color = WorkspaceDashboardData::color(row.value(u"Grupo"));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("dashboardCard"));
    card->setFixedHeight(_cardHeight);
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *bar = new QFrame;
    bar->setFixedHeight(5);
    bar->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 9px; border-top-right-radius: 9px;")
                           .arg(BvLook::css(color)));
    column->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 10);
    body->setSpacing(2);
    auto *value = new FitLabel(WorkspaceDashboardData::value(row), FitLabel::shrink);
    value->setObjectName(QStringLiteral("dashboardValue"));
    QFont big = value->font();
    big.setPointSizeF(BvLook::FontSize::figurePoints);
    big.setBold(true);
    value->setFont(big);
    QPalette valuePalette = value->palette();
    valuePalette.setColor(QPalette::WindowText, color);
    value->setPalette(valuePalette);
    body->addWidget(value);

    auto *caption = new FitLabel(row.value(u"Descricao").toUpper(), FitLabel::elide);
    caption->setObjectName(QStringLiteral("dashboardCaption"));
    // The caption may be cut with an ellipsis, so the tooltip carries the whole description, in
    // its original case.
    caption->setToolTip(BvLook::plainToolTip(row.value(u"Descricao")));
    caption->setFont(BvLook::scaled(caption->font(), BvLook::FontSize::small, true));
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, Colour::labelText);
    caption->setPalette(captionPalette);
    body->addWidget(caption);
    body->addStretch();
    column->addLayout(body, 1);
    return card;
}

// Takes the full row list and picks out its own points by the chart's code. A chart without points
// keeps its frame and title and shows a message, so the arrangement of the charts does not depend
// on the data.
QWidget *_chart(const RowList &rows, const WorkspaceDashboardData::Chart &chart)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("dashboardChart"));
    card->setProperty("chartCode", chart.code);
    card->setFixedHeight(_chartHeight);
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *title = new QLabel(FervText::tr(chart.title));
    title->setObjectName(QStringLiteral("chartTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(Colour::title)));
    column->addWidget(title);

    const auto points = WorkspaceDashboardData::chartPoints(rows, chart.code);
    if (points.isEmpty()) {
        auto *empty = new QLabel(FervText::tr(QStringLiteral("Sem dados")));
        empty->setObjectName(QStringLiteral("noData"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    } else {
        auto *bars = new Bars(points, chart.color);
        bars->setObjectName(QStringLiteral("chartBars"));
        column->addWidget(bars, 1);
    }
    return card;
}

} // namespace

namespace WorkspaceDashboardData {

const QList<Chart> &charts()
{
    // Titles are stored untranslated and go through FervText::tr in _chart, so this table, built
    // once on the first call, can serve every rebuild.
    static const QList<Chart> table{
        {QStringLiteral("VendasMensaisData"), QStringLiteral("Vendas mensais"), Colour::title},
        {QStringLiteral("DividasMensaisData"), QStringLiteral("Facturas em dívida"), Colour::figureDebt},
        {QStringLiteral("ClientesNovosData"), QStringLiteral("Entidades novas"), Colour::figureSales},
    };
    return table;
}

// Tests Tipo alone, while chartPoints tests Codigo alone. A "Grafico" row whose code matches no
// entry of charts() therefore appears nowhere.
RowList keyFigures(const RowList &rows)
{
    RowList figures;
    for (const Row &row : rows) {
        if (row.value(u"Tipo") != u"Grafico")
            figures << row;
    }
    return figures;
}

// Points keep the order of the rows, which becomes their order on screen. Each carries the number
// for the bar's height and, apart from it, the formatted text written above the bar.
QList<ChartPoint> chartPoints(const RowList &rows, const QString &code)
{
    QList<ChartPoint> points;
    for (const Row &row : rows) {
        if (row.value(u"Codigo") == code)
            points << ChartPoint{_read(row.value(u"Valor")), value(row), row.value(u"Etiqueta", QString())};
    }
    return points;
}

// Works on absolute values, matching barHeight; an empty list or only zeros give 0.
double largestValue(const QList<ChartPoint> &points)
{
    double largest = 0;
    for (const auto &point : points)
        largest = qMax(largest, std::abs(point.value));
    return largest;
}

// Negative values rise from the base line like positive ones: -50 against a largest of 200 gives
// 50 * 130 / 200 = 32.5. When all values are zero each bar is a stub of 2, which also avoids
// dividing by zero.
double barHeight(double value, double largest)
{
    if (largest == 0)
        return 2;
    return std::abs(value) * _tallestBar / largest;
}

// Only an empty amount shows the dash; text that is not a number shows as a formatted 0. Trimming
// removes the space left over when there is no unit.
QString value(const Row &row)
{
    const QString amount = row.value(u"Valor");
    if (amount.isEmpty())
        return QStringLiteral("—");
    const QString unit = row.value(u"Unidade");
    return (number(amount, !unit.isEmpty()) + QLatin1Char(' ') + unit).trimmed();
}

QString number(const QString &text, bool hasUnit)
{
    return bvFormatNumber(_read(text), hasUnit ? 2 : 0);
}

// An empty or unknown group falls through to the title colour.
QColor color(const QString &group)
{
    if (group == u"debt" || group == u"credit" || group == u"debtChart")
        return Colour::figureDebt;
    if (group == u"sales" || group == u"entitiesChart")
        return Colour::figureSales;
    if (group == u"warn")
        return Colour::figureWarning;
    if (group == u"work")
        return Colour::figureWork;
    return Colour::title;
}

// Each limit belongs to the wider shape: 850 gives 5 columns, 849 gives 3. The result is never
// below 1, which _rebuild relies on when it divides by it.
int columnsFor(int width)
{
    if (width >= 850)
        return 5;
    if (width >= 580)
        return 3;
    if (width >= 330)
        return 2;
    return 1;
}

// Independent of the card columns: at 820 the cards stand in 3 columns with the charts side by
// side, while at exactly 800 the charts are stacked.
bool sideBySide(int width)
{
    return width > 800;
}

} // namespace WorkspaceDashboardData

WorkspaceDashboard::WorkspaceDashboard(RowList rows, int width, QWidget *parent)
    : QWidget(parent), _rows(std::move(rows)), _width(width), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QFrame#dashboardCard, QFrame#dashboardChart { background: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }")
                      .arg(BvLook::css(Colour::base), BvLook::css(Colour::cardBorder))
                      .arg(BvLook::Radius::card));
    _rebuild();
    // Texts are translated while the widgets are built, so showing them in another language takes
    // a rebuild.
    FervText::observe(this, [this] { _rebuild(); });
}

void WorkspaceDashboard::setRows(RowList rows)
{
    _rows = std::move(rows);
    _rebuild();
}

void WorkspaceDashboard::setWidth(int width)
{
    using namespace WorkspaceDashboardData;
    // Compared before _width is overwritten, or the shapes would always match. From 600 to 780
    // nothing is rebuilt and the layouts stretch the cards; from 780 to 820 the charts move side
    // by side, so it is.
    const bool sameShape = columnsFor(width) == columnsFor(_width) && sideBySide(width) == sideBySide(_width);
    _width = width;
    // Resizing the window calls this often; only a change of shape rebuilds.
    if (!sameShape)
        _rebuild();
}

// Everything hangs from one content widget, so a rebuild exchanges that widget alone and leaves
// the outer layout and the style sheet in place.
void WorkspaceDashboard::_rebuild()
{
    using namespace WorkspaceDashboardData;
    PanelRebuild::retire(_content);
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const RowList figures = keyFigures(_rows);
    if (!figures.isEmpty()) {
        const int columns = columnsFor(_width);
        auto *grid = new QGridLayout;
        grid->setSpacing(_gridSpacing);
        for (int i = 0; i < columns; ++i)
            grid->setColumnStretch(i, 1);
        for (qsizetype i = 0; i < figures.size(); ++i)
            grid->addWidget(_card(figures[i]), int(i / columns), int(i % columns));
        // An unfilled last row keeps the cards at the width of the others.
        for (qsizetype i = figures.size(); i % columns != 0; ++i) {
            // With 7 figures in 5 columns, i runs over 7, 8 and 9 and fills columns 2 to 4 of row
            // 1; with 5 figures the loop does not run.
            auto *filler = new QWidget;
            filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            grid->addWidget(filler, int(i / columns), int(i % columns));
        }
        column->addLayout(grid);
    }
    column->addSpacing(16);

    if (sideBySide(_width)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(_chartSpacing);
        for (const Chart &chart : charts())
            row->addWidget(_chart(_rows, chart), 1, Qt::AlignTop);
        column->addLayout(row);
    } else {
        for (const Chart &chart : charts()) {
            column->addWidget(_chart(_rows, chart));
            column->addSpacing(_chartSpacing);
        }
    }
    _layout->addWidget(_content);
}
