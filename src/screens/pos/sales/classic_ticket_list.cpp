/*
 * Measures, paints and hit-tests the ticket's rows in a scroll area. New lines or a new size lead
 * to _relayout, which gives the content widget the viewport's width and the sum of the row
 * heights; painting and taps then find each row through rowRect. No height is stored: rowHeight
 * and paintEvent each measure the text, so their fonts, column widths and padding have to stay
 * equal or texts run into the next row.
 */
#include "screens/pos/sales/classic_ticket_list.h"

#include "screens/pos/shared/classic_canvas.h"
#include "screens/pos/shared/classic_line_text.h"
#include "support/money_text.h"
#include "widgets/bv_look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr double quantityWidth = 35;
constexpr double amountWidth = 63;
constexpr double detailIndent = 10;
constexpr double rowMinimum = 18;
constexpr double padding = 2; // above and below a row's texts
// 18 - 2 * 2 = 14, so a one-line title with its padding fills exactly the minimum row.
constexpr double titleLine = rowMinimum - 2 * padding;

// Fonts and lengths are design points: the rows are painted at the canvas's
// scale, so a description wraps where its height was measured.
QFont _font(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(int(points));
    return font;
}

// In the sales screen's lines, 1.15 times the size high.
ClassicLineText::Options _set(Qt::Alignment alignment, bool wrap = true)
{
    return {.lineHeight = ClassicLineText::salesScreenLineHeight, .alignment = alignment, .wrap = wrap};
}

// The floor of 1 keeps the wrap width positive when the list is narrower than its fixed columns.
double _wrappedHeight(const QFont &font, double width, const QString &text)
{
    return ClassicLineText::size(text, font, std::max(1.0, width), _set(Qt::AlignLeft)).height();
}

QString _title(int row, const ClassicTicketLine &line)
{
    return QString::number(row + 1) + QStringLiteral(". ") + line.description;
}

} // namespace

// The painted rows inside the scroll area.
class ClassicTicketRows : public QWidget {
public:
    // The list is kept in a pointer of its own because setWidget moves this widget under the
    // viewport, after which parent() is no longer the list.
    explicit ClassicTicketRows(ClassicTicketList *list) : QWidget(list), _list(list) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const double s = ClassicCanvas::scaleOf(_list);
        const QFont main = _font(12);
        const QFont detail = _font(10);
        const QColor text = BvLook::Colour::classicText;
        const double width = _list->_designWidth();
        for (int row = 0; row < _list->_lines.size(); ++row) {
            const ClassicTicketLine &line = _list->_lines[row];
            const QRect r = _list->rowRect(row);
            // Filled before the painter is scaled, since rowRect is already in pixels. With no
            // selection the comparison is false for every row.
            if (_list->_selected == row + 1)
                p.fillRect(r, BvLook::Colour::classicLineSelected);
            p.save();
            p.translate(r.topLeft());
            p.scale(s, s);
            const double top = padding;
            // The same width as in rowHeight: 250 design points leave 250 - 35 - 63 - 4 = 148 for
            // the description.
            const double descriptionWidth = width - quantityWidth - amountWidth - 4;
            // The description wraps onto as many lines as it needs; the
            // quantity and amount stand beside its first line.
            const double titleHeight =
                std::max(titleLine, _wrappedHeight(main, descriptionWidth, _title(row, line)));
            const QRectF description(2, top, descriptionWidth, titleHeight);
            p.setFont(main);
            p.setPen(text);
            ClassicLineText::draw(p, description, _title(row, line), _set(Qt::AlignLeft | Qt::AlignVCenter));
            const QRectF quantity(width - quantityWidth - amountWidth, top, quantityWidth, titleLine);
            const QRectF amount(width - amountWidth, top, amountWidth - 2, titleLine);
            const ClassicLineText::Options figure = _set(Qt::AlignRight | Qt::AlignVCenter, false);
            ClassicLineText::draw(p, quantity, line.quantity, figure);
            ClassicLineText::draw(p, amount, MoneyText::formatCents(line.totalCents), figure);
            if (!line.details.trimmed().isEmpty()) {
                p.setFont(detail);
                p.setPen(BvLook::Colour::classicButtonBorder);
                const double detailWidth = width - 2 - detailIndent - 4;
                double at = description.bottom();
                // split keeps empty parts, so a blank line between two notes is measured and drawn
                // as a note too.
                for (const QString &note : line.details.split(u'\n')) {
                    const double height = _wrappedHeight(detail, detailWidth, note);
                    ClassicLineText::draw(p, QRectF(2 + detailIndent, at, detailWidth, height), note,
                                          _set(Qt::AlignLeft));
                    at += height;
                }
            }
            p.restore();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Rectangles are rounded outwards, so neighbours can share a pixel: at scale 1.25 two rows
        // of 18 meet at 22.5 and both hold pixel 22. The search runs from the top, so the upper
        // row gets it.
        for (int row = 0; row < _list->_lines.size(); ++row) {
            if (_list->rowRect(row).contains(event->position().toPoint())) {
                Q_EMIT _list->rowTapped(row + 1);
                return;
            }
        }
    }

private:
    ClassicTicketList *_list;
};

ClassicTicketList::ClassicTicketList(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size the content itself; _relayout does.
    setWidgetResizable(false);
    setWidget(new ClassicTicketRows(this));
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { "
                                 "background: transparent; }"));
    viewport()->setAutoFillBackground(false);
}

void ClassicTicketList::setLines(const QList<ClassicTicketLine> &lines)
{
    _lines = lines;
    // Row numbers start at 1, so with three lines a selection of 3 stays and 4 is dropped. No
    // signal tells of the drop.
    if (_selected && *_selected > _lines.size())
        _selected.reset();
    _relayout();
}

void ClassicTicketList::setSelected(std::optional<int> row)
{
    _selected = row;
    widget()->update();
}

double ClassicTicketList::_designWidth() const
{
    const double s = ClassicCanvas::scaleOf(this);
    // 375 pixels at scale 1.5 are 250 design points; the fixed 250 avoids a division by zero while
    // there is no scale.
    return s > 0 ? widget()->width() / s : 250;
}

double ClassicTicketList::rowHeight(int row) const
{
    const ClassicTicketLine &line = _lines.at(row);
    const double width = _designWidth();
    double height = std::max(titleLine, _wrappedHeight(_font(12), width - quantityWidth - amountWidth - 4,
                                                         _title(row, line)));
    if (!line.details.trimmed().isEmpty()) {
        for (const QString &note : line.details.split(u'\n'))
            height += _wrappedHeight(_font(10), width - 2 - detailIndent - 4, note);
    }
    // A title measured at 28 with one note at 12 gives 28 + 12 + 4 = 44.
    return std::max(rowMinimum, height + 2 * padding);
}

QRect ClassicTicketList::rowRect(int row) const
{
    const double s = ClassicCanvas::scaleOf(this);
    double top = 0;
    // Sums the unrounded heights, so rounding errors do not add up down the list.
    for (int i = 0; i < row; ++i)
        top += rowHeight(i) * s;
    return QRectF(0, top, widget()->width(), rowHeight(row) * s).toAlignedRect();
}

// Qt also calls this when the viewport alone changes, so a scroll bar that appears or goes wraps
// the rows anew.
void ClassicTicketList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _relayout();
}

void ClassicTicketList::_relayout()
{
    const double s = ClassicCanvas::scaleOf(this);
    // The width first: the rows' heights follow from it.
    widget()->resize(viewport()->width(), std::max(1, widget()->height()));
    double height = 0;
    for (int row = 0; row < _lines.size(); ++row)
        height += rowHeight(row) * s;
    // Rounded up so that the last row keeps its final part of a pixel; an empty list still gets a
    // height of 1.
    widget()->resize(viewport()->width(), std::max(1, int(std::ceil(height))));
    widget()->update();
}
