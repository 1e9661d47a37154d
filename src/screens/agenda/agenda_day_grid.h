#pragma once

#include "models/row.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

// The month grid and the week row, drawn as one widget: a month of a
// thousand bookings is 42 cells and 84 chips, which as widgets of their own
// took several frames to lay out and paint. Each cell shows its date, the
// day's first bookings as tinted chips (names on at most two lines, cut with
// an ellipsis) and "+N" for the rest. A tap on a chip asks for that booking,
// elsewhere in a cell for that day; Tab walks the cells and chips, Enter or
// Space opens what has the focus.
class AgendaDayGrid : public QWidget {
    Q_OBJECT
public:
    struct Day {
        QDate date;
        QString title;
        bool today = false;
        RowList bookings; // every booking of the day, in reply order
    };

    // Month: cells at least 95 high with two chips; week: 180 high with five.
    explicit AgendaDayGrid(bool month, QWidget *parent = nullptr);

    bool isMonth() const { return _month; }
    int chipCap() const { return _month ? 2 : 5; }
    // Whole rows of seven days.
    void setDays(QList<Day> days);
    qsizetype dayCount() const { return _days.size(); }
    QDate dayAt(qsizetype index) const { return _days.at(index).date; }
    // What a day's cell draws, at the current width.
    QString titleOf(QDate day) const;
    qsizetype chipCount(QDate day) const;
    QStringList chipLines(QDate day, qsizetype chip) const;
    QString moreText(QDate day) const;
    QRect cellRect(QDate day) const;
    QRect chipRect(QDate day, qsizetype chip) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void bookingClicked(const Row &booking);
    void dayClicked(QDate day);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Chip {
        QStringList lines;
        QRect rect;
    };
    struct Cell {
        QRect rect;
        QString title; // elided to the cell
        QList<Chip> chips;
        QRect more;
    };
    // Where everything of a cell goes at a width, each row as tall as its
    // tallest cell; kept for the last width asked.
    QList<Cell> _natural(int width, int *total = nullptr) const;
    void _relayout();
    qsizetype _indexOf(QDate day) const;
    // The focus: a cell (chip -1) or one of its chips.
    void _setFocus(qsizetype cell, qsizetype chip);
    void _activate(qsizetype cell, qsizetype chip);

    bool _month;
    QList<Day> _days;
    QList<Cell> _cells;
    // The layouts of the last few widths asked: a layout pass asks the
    // size hint's width and the real one in turn, and each layout wraps
    // every shown booking's name.
    struct Laid {
        int width = 0;
        int height = 0;
        QList<Cell> cells;
    };
    mutable QList<Laid> _laid;
    qsizetype _focusCell = 0;
    qsizetype _focusChip = -1;
};
