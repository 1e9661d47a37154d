/*
 * Draws days as cells in rows of seven, with a chip for each booking up to a cap and a "+n" line
 * for the rest, and reports activations by mouse or keyboard as signals. _natural computes the
 * geometry for a width and caches it; _relayout copies the result for the current width into
 * _cells, which painting, hit testing, tooltips and focus all read. Cells share their index with
 * _days, and chips share theirs with the day's bookings, so both must change together. The cache
 * is keyed by width alone, so it has to be cleared before a new layout whenever the days or the
 * font change.
 */
#include "screens/agenda/agenda_day_grid.h"

#include "screens/agenda/agenda_controller.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int _outer = 9; // around the grid
constexpr int _gap = 4; // between cells
constexpr int _pad = 4; // inside a cell
constexpr int _between = 2; // between a cell's lines
constexpr int _chipPadX = 4;
constexpr int _chipPadY = 2;
constexpr int _chipLines = 2;
constexpr int _columns = 7;
constexpr qreal _chipRadius = 4;

} // namespace

AgendaDayGrid::AgendaDayGrid(bool month, QWidget *parent) : QWidget(parent), _month(month)
{
    setObjectName(month ? QStringLiteral("agendaMonth") : QStringLiteral("agendaWeek"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth only when the policy carries this flag; the height depends on how
    // the names wrap at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void AgendaDayGrid::setDays(QList<Day> days)
{
    _days = std::move(days);
    // Focus returns to the first cell itself, since the old position may not exist among the new
    // days. A chip index of -1 means the cell rather than one of its chips.
    _focusCell = 0;
    _focusChip = -1;
    // Must precede _relayout, which would otherwise find the previous days' cells cached under the
    // same width.
    _laid.clear();
    _relayout();
    updateGeometry();
    update();
}

// Computes cells and total height for a width in two passes per row: the first wraps the names and
// finds the tallest cell, the second places the row. It doesn't touch _cells, so layouts can ask
// about widths the widget doesn't have.
QList<AgendaDayGrid::Cell> AgendaDayGrid::_natural(int width, int *total) const
{
    for (const Laid &laid : _laid) {
        if (laid.width == width) {
            if (total)
                *total = laid.height;
            return laid.cells;
        }
    }
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(font());
    const QFontMetrics boldMetrics(bold);
    // Margins and gaps take 42 pixels in total; the floor of one pixel per column keeps very
    // narrow widths from producing empty or negative cells.
    const int available = std::max(_columns, width - 2 * _outer - (_columns - 1) * _gap);
    const int least = _month ? 95 : 180;
    QList<Cell> cells(_days.size());
    int y = _outer;
    for (qsizetype rowStart = 0; rowStart < _days.size(); rowStart += _columns) {
        int rowHeight = least;
        for (qsizetype i = rowStart; i < std::min<qsizetype>(rowStart + _columns, _days.size()); ++i) {
            const int column = int(i - rowStart);
            const int x = _outer + column * _gap + available * column / _columns;
            // Each width is the difference of two rounded-down edges, so the leftover pixels are
            // spread and the columns add up exactly: 703 available pixels give 100, 100, 101, 100,
            // 101, 100 and 101.
            const int cellWidth = available * (column + 1) / _columns - available * column / _columns;
            const int inner = std::max(1, cellWidth - 2 * _pad);
            const Day &day = _days.at(i);
            Cell &cell = cells[i];
            cell.title = boldMetrics.elidedText(day.title, Qt::ElideRight, inner);
            int top = _pad + boldMetrics.height();
            // Chips are built from the front of the bookings without skipping any, which is what
            // lets chip c stand for booking c elsewhere.
            const qsizetype shown = std::min<qsizetype>(day.bookings.size(), chipCap());
            for (qsizetype b = 0; b < shown; ++b) {
                Chip chip;
                chip.lines = ElidedLabel::lines(day.bookings.at(b).value(u"Nome", QString()), font(),
                                                std::max(1, inner - 2 * _chipPadX), _chipLines);
                // A booking without a name may yield no lines but still gets a chip one line high,
                // so it can be seen and clicked.
                const int lineCount = std::max<int>(1, int(chip.lines.size()));
                // The first line takes the font height and further ones the line spacing: with 16
                // and 17 pixels, two lines make 4 + 16 + 17 = 37.
                const int height = 2 * _chipPadY + metrics.height() + (lineCount - 1) * metrics.lineSpacing();
                top += _between;
                chip.rect = QRect(x + _pad, top, inner, height); // y made absolute below
                top += height;
                cell.chips.append(chip);
            }
            if (day.bookings.size() > shown) {
                top += _between;
                // Stays a null rectangle when every booking has a chip; the placing pass and the
                // painting use that as the test for a "+n" line.
                cell.more = QRect(x + _pad, top, inner, metrics.height());
                top += metrics.height();
            }
            rowHeight = std::max(rowHeight, top + _pad);
            cell.rect = QRect(x, 0, cellWidth, 0);
        }
        // The row's height is known only once all its cells are measured, so vertical positions,
        // relative to the cell until now, are made absolute here.
        for (qsizetype i = rowStart; i < std::min<qsizetype>(rowStart + _columns, _days.size()); ++i) {
            Cell &cell = cells[i];
            cell.rect.moveTop(y);
            cell.rect.setHeight(rowHeight);
            for (Chip &chip : cell.chips)
                chip.rect.translate(0, y);
            if (!cell.more.isNull())
                cell.more.translate(0, y);
        }
        y += rowHeight + _gap;
    }
    // After the last row y already includes a gap that nothing follows, so it is taken back before
    // the bottom margin is added. Without days only the two margins remain, 18 pixels.
    const int height = _days.isEmpty() ? 2 * _outer : y - _gap + _outer;
    constexpr qsizetype kept = 4;
    // Up to four widths are kept, newest first, and the one computed longest ago is dropped.
    // Layouts tend to ask for several widths in turn, and wrapping all the names is the costly
    // part.
    if (_laid.size() >= kept)
        _laid.removeLast();
    _laid.prepend(Laid{width, height, cells});
    if (total)
        *total = height;
    return cells;
}

void AgendaDayGrid::_relayout()
{
    int natural = 0;
    _cells = _natural(width(), &natural);
    // The week's one row takes the height it is given, as its cells did.
    if (!_month && _cells.size() == _columns && height() > natural) {
        // The surplus goes to the cells in _cells only, so the cached layout keeps its natural
        // height. With a natural height of 220 and a given 300, a cell of 202 becomes 282; chips
        // stay at the top.
        for (Cell &cell : _cells)
            cell.rect.setHeight(cell.rect.height() + height() - natural);
    }
}

QSize AgendaDayGrid::sizeHint() const
{
    // Columns of 120 pixels make this 882 wide; the minimum below uses 32 and comes to 266.
    const int width = 2 * _outer + (_columns - 1) * _gap + _columns * 120;
    return {width, heightForWidth(width)};
}

QSize AgendaDayGrid::minimumSizeHint() const
{
    const int width = 2 * _outer + (_columns - 1) * _gap + _columns * 32;
    return {width, heightForWidth(width)};
}

int AgendaDayGrid::heightForWidth(int width) const
{
    int height = 0;
    _natural(width, &height);
    return height;
}

qsizetype AgendaDayGrid::_indexOf(QDate day) const
{
    for (qsizetype i = 0; i < _days.size(); ++i) {
        if (_days.at(i).date == day)
            return i;
    }
    return -1;
}

QString AgendaDayGrid::titleOf(QDate day) const
{
    const qsizetype i = _indexOf(day);
    return i < 0 ? QString() : _days.at(i).title;
}

qsizetype AgendaDayGrid::chipCount(QDate day) const
{
    const qsizetype i = _indexOf(day);
    return i < 0 || i >= _cells.size() ? 0 : _cells.at(i).chips.size();
}

QStringList AgendaDayGrid::chipLines(QDate day, qsizetype chip) const
{
    const qsizetype i = _indexOf(day);
    if (i < 0 || i >= _cells.size() || chip < 0 || chip >= _cells.at(i).chips.size())
        return {};
    return _cells.at(i).chips.at(chip).lines;
}

QString AgendaDayGrid::moreText(QDate day) const
{
    const qsizetype i = _indexOf(day);
    if (i < 0)
        return {};
    // Counts against the cap, just as _natural does when it reserves the line: if the cap were 3,
    // five bookings would give "+2".
    const qsizetype rest = _days.at(i).bookings.size() - chipCap();
    return rest > 0 ? QStringLiteral("+%1").arg(rest) : QString();
}

QRect AgendaDayGrid::cellRect(QDate day) const
{
    const qsizetype i = _indexOf(day);
    return i < 0 || i >= _cells.size() ? QRect() : _cells.at(i).rect;
}

QRect AgendaDayGrid::chipRect(QDate day, qsizetype chip) const
{
    const qsizetype i = _indexOf(day);
    if (i < 0 || i >= _cells.size() || chip < 0 || chip >= _cells.at(i).chips.size())
        return {};
    return _cells.at(i).chips.at(chip).rect;
}

void AgendaDayGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(font());
    const int titleHeight = QFontMetrics(bold).height();
    const QColor text = palette().color(QPalette::WindowText);
    for (qsizetype i = 0; i < _cells.size(); ++i) {
        const Cell &cell = _cells.at(i);
        // Cells outside the area to repaint are skipped.
        if (!event->rect().intersects(cell.rect))
            continue;
        const Day &day = _days.at(i);
        painter.setPen(BvLook::Colour::cardBorder);
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel pen on pixel centres, so the antialiased border
        // stays sharp and inside the cell.
        painter.drawRect(QRectF(cell.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setFont(bold);
        painter.setPen(day.today ? AgendaController::defaultColour : text);
        painter.drawText(QRect(cell.rect.x() + _pad, cell.rect.y() + _pad, cell.rect.width() - 2 * _pad, titleHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cell.title);
        painter.setFont(font());
        for (qsizetype c = 0; c < cell.chips.size(); ++c) {
            const Chip &chip = cell.chips.at(c);
            QColor tint = AgendaController::eventColor(day.bookings.at(c));
            tint.setAlphaF(0.15);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(chip.rect, _chipRadius, _chipRadius);
            painter.setPen(text);
            int y = chip.rect.y() + _chipPadY;
            for (const QString &line : chip.lines) {
                painter.drawText(QRect(chip.rect.x() + _chipPadX, y, chip.rect.width() - 2 * _chipPadX, metrics.height()),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
                y += metrics.lineSpacing();
            }
        }
        if (!cell.more.isNull()) {
            painter.setPen(text);
            painter.drawText(cell.more, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, moreText(day.date));
        }
    }
    // Drawn last so that no later cell covers it. The mark surrounds the focused chip, or the
    // whole cell when no chip is focused; the inset of 1 keeps the two-pixel pen inside the
    // rectangle.
    if (hasFocus() && _focusCell < _cells.size()) {
        const Cell &cell = _cells.at(_focusCell);
        const QRect mark = _focusChip >= 0 && _focusChip < cell.chips.size() ? cell.chips.at(_focusChip).rect : cell.rect;
        painter.setPen(QPen(BvLook::Colour::focusMark, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(mark).adjusted(1, 1, -1, -1), _chipRadius, _chipRadius);
    }
}

void AgendaDayGrid::resizeEvent(QResizeEvent *event)
{
    _relayout();
    QWidget::resizeEvent(event);
}

void AgendaDayGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // Cached cells hold text wrapped and measured with the old font, so they go before the new
        // layout, and the parent layout is told that the height may differ.
        _laid.clear();
        _relayout();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

bool AgendaDayGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (qsizetype i = 0; i < _cells.size(); ++i) {
            const Cell &cell = _cells.at(i);
            if (!cell.rect.contains(help->pos()))
                continue;
            QString tip;
            // A chip under the pointer wins and shows the booking's full name; otherwise the day's
            // title appears, but only when the cell had to shorten it.
            for (qsizetype c = 0; c < cell.chips.size() && tip.isEmpty(); ++c) {
                if (cell.chips.at(c).rect.contains(help->pos()))
                    tip = BvLook::plainToolTip(_days.at(i).bookings.at(c).value(u"Nome", QString()));
            }
            if (tip.isEmpty() && cell.title != _days.at(i).title)
                tip = _days.at(i).title;
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, this);
                return true;
            }
            break;
        }
        // Reached when there is nothing to show, so a tip left from another place doesn't linger.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void AgendaDayGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    for (qsizetype i = 0; i < _cells.size(); ++i) {
        const Cell &cell = _cells.at(i);
        if (!cell.rect.contains(at))
            continue;
        for (qsizetype c = 0; c < cell.chips.size(); ++c) {
            if (cell.chips.at(c).rect.contains(at))
                return _activate(i, c);
        }
        // Cell padding and the "+n" line count as the day itself; a release in the gaps between
        // cells or in the margin does nothing.
        return _activate(i, -1);
    }
}

void AgendaDayGrid::_activate(qsizetype cell, qsizetype chip)
{
    if (cell < 0 || cell >= _days.size())
        return;
    // Taken as a copy because a slot may call setDays while the signal is being delivered, which
    // would replace the list a reference points into.
    const Day day = _days.at(cell);
    if (chip >= 0 && chip < std::min<qsizetype>(day.bookings.size(), chipCap()))
        Q_EMIT bookingClicked(day.bookings.at(chip));
    else
        Q_EMIT dayClicked(day.date);
}

void AgendaDayGrid::_setFocus(qsizetype cell, qsizetype chip)
{
    // Out-of-range targets are clamped to the nearest end, so callers may pass -1 or more than the
    // last index. The inner max keeps the upper bound at 0 for an empty grid, as clamp needs
    // ordered bounds.
    _focusCell = std::clamp<qsizetype>(cell, 0, std::max<qsizetype>(0, _cells.size() - 1));
    // A cell without chips gives a limit of -1, which selects the cell itself.
    _focusChip = _focusCell < _cells.size() ? std::min(chip, _cells.at(_focusCell).chips.size() - 1) : -1;
    update();
}

void AgendaDayGrid::focusInEvent(QFocusEvent *event)
{
    // Tab enters at the first cell and Shift+Tab at the last cell's last chip, so the walk runs in
    // full either way. Other reasons, such as a click or the window becoming active, keep the
    // previous position.
    if (event->reason() == Qt::TabFocusReason)
        _setFocus(0, -1);
    else if (event->reason() == Qt::BacktabFocusReason && !_cells.isEmpty())
        _setFocus(_cells.size() - 1, _cells.last().chips.size() - 1);
    QWidget::focusInEvent(event);
}

bool AgendaDayGrid::focusNextPrevChild(bool next)
{
    // Tab walks each cell and then its chips before leaving the grid.
    if (_cells.isEmpty())
        return QWidget::focusNextPrevChild(next);
    // With two chips in the first cell, Tab goes from the cell to chip 0, chip 1 and then the
    // second cell; Shift+Tab runs the same path backwards. At either end the base class moves the
    // focus to another widget.
    qsizetype cell = _focusCell;
    qsizetype chip = _focusChip;
    if (next) {
        if (chip + 1 < _cells.at(cell).chips.size()) {
            ++chip;
        } else if (cell + 1 < _cells.size()) {
            ++cell;
            chip = -1;
        } else {
            return QWidget::focusNextPrevChild(next);
        }
    } else {
        if (chip >= 0) {
            --chip;
        } else if (cell > 0) {
            --cell;
            chip = _cells.at(cell).chips.size() - 1;
        } else {
            return QWidget::focusNextPrevChild(next);
        }
    }
    _setFocus(cell, chip);
    return true;
}

void AgendaDayGrid::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return _activate(_focusCell, _focusChip);
    case Qt::Key_Left:
        // Arrows move between cells and drop any chip selection; chips are reached with Tab. Left
        // and Right run on across row ends.
        return _setFocus(_focusCell - 1, -1);
    case Qt::Key_Right:
        return _setFocus(_focusCell + 1, -1);
    case Qt::Key_Up:
        return _setFocus(_focusCell - _columns, -1);
    case Qt::Key_Down:
        // Down moves one row, and _setFocus clamps the result: in a grid of 35, index 33 goes to
        // 34 rather than 40. Up clamps to the first cell in the same way.
        return _setFocus(_focusCell + _columns, -1);
    default:
        QWidget::keyPressEvent(event);
    }
}
