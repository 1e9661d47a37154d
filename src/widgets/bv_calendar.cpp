/*
 * Wraps a QCalendarWidget whose own navigation bar and headers are off, and puts a bar and weekday
 * labels in their place. The grid holds the shown month and year: the arrows, the month menu and
 * the year box only ask it to change page. Its currentPageChanged signal then leads to
 * _showPage(), which copies the page back into the bar. _retranslate() renames the menu entries
 * and heads and ends in _showPage() too.
 */
#include "widgets/bv_calendar.h"

#include "texts/ferv_text.h"
#include "widgets/calendar_names.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

BvCalendar::BvCalendar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *bar = new QHBoxLayout;
    _previous = new QToolButton(this);
    _previous->setObjectName(QStringLiteral("previousMonth"));
    _previous->setArrowType(Qt::LeftArrow);
    _month = new QToolButton(this);
    _month->setObjectName(QStringLiteral("month"));
    _month->setPopupMode(QToolButton::InstantPopup);
    _months = new QMenu(_month);
    _month->setMenu(_months);
    _year = new QSpinBox(this);
    _year->setObjectName(QStringLiteral("year"));
    _next = new QToolButton(this);
    _next->setObjectName(QStringLiteral("nextMonth"));
    _next->setArrowType(Qt::RightArrow);
    bar->addWidget(_previous);
    bar->addStretch();
    bar->addWidget(_month);
    bar->addWidget(_year);
    bar->addStretch();
    bar->addWidget(_next);
    layout->addLayout(bar);

    auto *heads = new QHBoxLayout;
    heads->setSpacing(0);
    for (int column = 0; column < 7; ++column) {
        auto *head = new QLabel(this);
        head->setAlignment(Qt::AlignCenter);
        head->setTextFormat(Qt::PlainText);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        // Equal stretch and no spacing keep the seven heads over the grid's seven columns, which
        // is also why the week number column is switched off below.
        heads->addWidget(head, 1);
        _heads.append(head);
    }
    layout->addLayout(heads);

    _grid = new QCalendarWidget(this);
    _grid->setObjectName(QStringLiteral("calendar"));
    _grid->setNavigationBarVisible(false);
    _grid->setHorizontalHeaderFormat(QCalendarWidget::NoHorizontalHeader);
    _grid->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(_grid, 1);

    // The entries are added in month order, as _retranslate() and _showPage() find them by
    // position; their names come later.
    for (int month = 1; month <= 12; ++month) {
        QAction *action = _months->addAction(QString());
        connect(action, &QAction::triggered, this, [this, month] { _grid->setCurrentPage(_grid->yearShown(), month); });
    }
    connect(_previous, &QToolButton::clicked, _grid, &QCalendarWidget::showPreviousMonth);
    connect(_next, &QToolButton::clicked, _grid, &QCalendarWidget::showNextMonth);
    connect(_year, &QSpinBox::valueChanged, this,
            [this](int year) { _grid->setCurrentPage(year, _grid->monthShown()); });
    connect(_grid, &QCalendarWidget::currentPageChanged, this, &BvCalendar::_showPage);
    // _retranslate() uses the menu entries, the heads and the grid, so it is registered once they
    // all exist.
    FervText::build(this, [this] { _retranslate(); });
}

void BvCalendar::setDateRange(const QDate &first, const QDate &last)
{
    _grid->setDateRange(first, last);
    // A new range can leave the page where it was, with no currentPageChanged, yet the year box
    // still needs its new limits.
    _showPage();
}

void BvCalendar::setSelectedDate(const QDate &date)
{
    _grid->setSelectedDate(date);
    _showPage();
}

QString BvCalendar::monthText() const
{
    return _month->text();
}

QStringList BvCalendar::weekdayHeads() const
{
    QStringList texts;
    for (const QLabel *head : _heads)
        texts.append(head->text());
    return texts;
}

void BvCalendar::_retranslate()
{
    _previous->setToolTip(FervText::tr(QStringLiteral("Previous month")));
    _next->setToolTip(FervText::tr(QStringLiteral("Next month")));
    const CalendarNames names = CalendarNames::current();
    const QList<QAction *> months = _months->actions();
    for (int month = 1; month <= months.size(); ++month)
        months[month - 1]->setText(names.month(month));
    const int first = int(_grid->firstDayOfWeek());
    for (int column = 0; column < _heads.size(); ++column) {
        // Qt counts weekdays from 1 for Monday to 7 for Sunday. With a week starting on Sunday,
        // first is 7: column 0 gives 6 % 7 + 1 = 7 and column 1 gives 7 % 7 + 1 = 1, Monday.
        const int weekday = (first - 1 + column) % 7 + 1;
        _heads[column]->setText(names.weekdayHead(weekday));
        _heads[column]->setToolTip(names.weekday(weekday));
    }
    // The month button shows a copy of its entry's text, so it is refreshed after the entries are
    // renamed.
    _showPage();
}

void BvCalendar::_showPage()
{
    _month->setText(_months->actions().value(_grid->monthShown() - 1)->text());
    // Without the blocker, a year clamped by setRange() would emit valueChanged and send the grid
    // to another page.
    const QSignalBlocker quiet(_year);
    // The range goes first because a spin box clamps its value: with the default limits of 0 to
    // 99, setting 2025 would leave 99.
    _year->setRange(_grid->minimumDate().year(), _grid->maximumDate().year());
    _year->setValue(_grid->yearShown());
}
