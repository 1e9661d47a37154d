#include "widgets/date_picker.h"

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
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(first, last);
    const QDate given = QDate::fromString(current.trimmed(), QStringLiteral("yyyy-MM-dd"));
    const bool inRange = given.isValid() && given >= first && given <= last;
    calendar->setSelectedDate(inRange ? given : QDate::currentDate());
    layout->addWidget(calendar);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QObject::connect(calendar, &QCalendarWidget::clicked, dialog, &QDialog::accept);
    const int result = co_await openDialog(dialog);
    std::optional<QDate> picked;
    if (shown && result == QDialog::Accepted)
        picked = calendar->selectedDate();
    if (shown)
        shown->deleteLater();
    co_return picked;
}
