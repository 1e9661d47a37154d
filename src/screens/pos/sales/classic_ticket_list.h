#pragma once

#include "pos/models/classic_ticket_panel.h"

#include <QScrollArea>
#include <optional>

// The scrolling list of the sales screen's ticket panel: one row per line,
// numbered from 1, its description wrapped, with the notes under it and the
// quantity and amount on the right; a tap highlights a row. Sizes are design points
// of the canvas it lies on.
class ClassicTicketList : public QScrollArea {
    Q_OBJECT
public:
    explicit ClassicTicketList(QWidget *parent = nullptr);

    // Keeps the scroll position; the highlight stays on its row number.
    void setLines(const QList<ClassicTicketLine> &lines);
    const QList<ClassicTicketLine> &lines() const { return _lines; }
    // The highlighted row number (from 1), or none.
    std::optional<int> selected() const { return _selected; }
    void setSelected(std::optional<int> row);
    // The design-point height of a row.
    double rowHeight(int row) const;
    // A row's rectangle in the list's content, in pixels.
    QRect rowRect(int row) const;

Q_SIGNALS:
    void rowTapped(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ClassicTicketRows;
    void _relayout();
    // The rows' width in design points.
    double _designWidth() const;

    QList<ClassicTicketLine> _lines;
    std::optional<int> _selected;
};
