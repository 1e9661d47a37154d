/*
 * Builds a small dialog around a time field and suspends the coroutine until it closes. The field
 * is read only after an accepted close, and the dialog is then queued for deletion.
 */
#include "widgets/time_picker.h"

#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime start)
{
    auto *dialog = new QDialog(parent);
    // A parent destroyed during the wait takes the dialog and the clock with it. This pointer then
    // turns null, and it must be tested before either is touched.
    const QPointer<QDialog> shown = dialog;
    auto *layout = new QVBoxLayout(dialog);
    auto *clock = new QTimeEdit(dialog);
    clock->setObjectName(QStringLiteral("clock"));
    clock->setDisplayFormat(QStringLiteral("HH:mm"));
    // Seconds are dropped here and again on reading: 14:35:50 opens as 14:35.
    clock->setTime(QTime(start.hour(), start.minute()));
    layout->addWidget(clock);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(FervText::tr(QStringLiteral("Cancelar")), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *accept = new QPushButton(FervText::tr(QStringLiteral("OK")), dialog);
    accept->setObjectName(QStringLiteral("accept"));
    accept->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await openDialog(dialog);
    std::optional<QTime> picked;
    if (shown && result == QDialog::Accepted)
        picked = QTime(clock->time().hour(), clock->time().minute());
    if (shown)
        shown->deleteLater();
    co_return picked;
}
