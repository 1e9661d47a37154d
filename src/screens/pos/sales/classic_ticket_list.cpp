#include "screens/pos/sales/classic_ticket_list.h"

#include "screens/pos/shared/classic_canvas.h"
#include "support/money_text.h"
#include "widgets/bv_look.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr double quantityWidth = 35;
constexpr double amountWidth = 63;
constexpr double detailIndent = 10;

QFont _font(double points, double scale)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(std::lround(points * scale))));
    return font;
}

} // namespace

// The painted rows inside the scroll area.
class ClassicTicketRows : public QWidget {
public:
    explicit ClassicTicketRows(ClassicTicketList *list) : QWidget(list), _list(list) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const double s = ClassicCanvas::scaleOf(_list);
        const QFont main = _font(12, s);
        const QFont detail = _font(10, s);
        const QColor text = BvLook::Colour::classicText;
        for (int row = 0; row < _list->_lines.size(); ++row) {
            const ClassicTicketLine &line = _list->_lines[row];
            const QRect r = _list->rowRect(row);
            if (_list->_selected == row + 1)
                p.fillRect(r, BvLook::Colour::classicLineSelected);
            const QRectF inner = QRectF(r).adjusted(0, 2 * s, 0, -2 * s);
            const double rightWidth = (quantityWidth + amountWidth) * s;
            const QRectF description(inner.left() + 2 * s, inner.top(), inner.width() - rightWidth - 4 * s,
                                     18 * s - 4 * s);
            p.setFont(main);
            p.setPen(text);
            const QFontMetricsF metrics(main);
            const QString title = QString::number(row + 1) + QStringLiteral(". ") + line.description;
            p.drawText(description, Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(title, Qt::ElideRight, description.width()));
            const QRectF quantity(inner.right() - rightWidth, inner.top(), quantityWidth * s, description.height());
            const QRectF amount(inner.right() - amountWidth * s, inner.top(), amountWidth * s - 2 * s,
                                description.height());
            p.drawText(quantity, Qt::AlignRight | Qt::AlignVCenter, line.quantity);
            p.drawText(amount, Qt::AlignRight | Qt::AlignVCenter, MoneyText::formatCents(line.totalCents));
            if (!line.details.trimmed().isEmpty()) {
                p.setFont(detail);
                p.setPen(BvLook::Colour::classicButtonBorder);
                const QFontMetricsF small(detail);
                double top = description.bottom();
                for (const QString &note : line.details.split(u'\n')) {
                    const QRectF area(description.left() + detailIndent * s, top,
                                      inner.width() - detailIndent * s - 4 * s, small.height());
                    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                               small.elidedText(note, Qt::ElideRight, area.width()));
                    top += small.height();
                }
            }
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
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
    setWidgetResizable(false);
    setWidget(new ClassicTicketRows(this));
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { "
                                 "background: transparent; }"));
    viewport()->setAutoFillBackground(false);
}

void ClassicTicketList::setLines(const QList<ClassicTicketLine> &lines)
{
    _lines = lines;
    if (_selected && *_selected > _lines.size())
        _selected.reset();
    _relayout();
}

void ClassicTicketList::setSelected(std::optional<int> row)
{
    _selected = row;
    widget()->update();
}

double ClassicTicketList::rowHeight(int row) const
{
    const ClassicTicketLine &line = _lines.at(row);
    double height = 18;
    if (!line.details.trimmed().isEmpty()) {
        const QFontMetricsF small(_font(10, 1));
        height += small.height() * (line.details.count(u'\n') + 1);
    }
    return height;
}

QRect ClassicTicketList::rowRect(int row) const
{
    const double s = ClassicCanvas::scaleOf(this);
    double top = 0;
    for (int i = 0; i < row; ++i)
        top += rowHeight(i) * s;
    return QRectF(0, top, widget()->width(), rowHeight(row) * s).toAlignedRect();
}

void ClassicTicketList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _relayout();
}

void ClassicTicketList::_relayout()
{
    const double s = ClassicCanvas::scaleOf(this);
    double height = 0;
    for (int row = 0; row < _lines.size(); ++row)
        height += rowHeight(row) * s;
    const int width = viewport()->width();
    widget()->resize(width, std::max(1, int(std::ceil(height))));
    widget()->update();
}
