#include "widgets/date_picker.h"

#include "widgets/bv_calendar.h"
#include "widgets/dialogs.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, QString current, QDate first, QDate last)
{
    auto *dialog = new QDialog(parent);
    const QPointer<QDialog> shown = dialog;
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new BvCalendar(dialog);
    calendar->setObjectName(QStringLiteral("datePicker"));
    calendar->setDateRange(first, last);
    const QDate given = QDate::fromString(current.trimmed(), QStringLiteral("yyyy-MM-dd"));
    const bool inRange = given.isValid() && given >= first && given <= last;
    calendar->setSelectedDate(inRange ? given : QDate::currentDate());
    layout->addWidget(calendar);
    QCalendarWidget *grid = calendar->grid();
    QObject::connect(grid, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QObject::connect(grid, &QCalendarWidget::clicked, dialog, &QDialog::accept);
    const int result = co_await openDialog(dialog);
    std::optional<QDate> picked;
    if (shown && result == QDialog::Accepted)
        picked = grid->selectedDate();
    if (shown)
        shown->deleteLater();
    co_return picked;
}
