#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;

// The calendar of the date pickers: Qt's month grid under a bar and a row
// of weekday heads of our own, so that the month and weekday names are
// those of CalendarNames, in the interface language.
class BvCalendar : public QWidget {
    Q_OBJECT
public:
    explicit BvCalendar(QWidget *parent = nullptr);

    QCalendarWidget *grid() const { return _grid; }
    void setDateRange(const QDate &first, const QDate &last);
    void setSelectedDate(const QDate &date);
    // What the bar and the heads show, left to right.
    QString monthText() const;
    QStringList weekdayHeads() const;

private:
    void _retranslate();
    void _showPage();

    QCalendarWidget *_grid;
    QToolButton *_previous;
    QToolButton *_month;
    QMenu *_months;
    QSpinBox *_year;
    QToolButton *_next;
    QList<QLabel *> _heads;
};
