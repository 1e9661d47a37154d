#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QWidget;

// A calendar in a dialog, opened on the date `current` holds as yyyy-MM-dd
// (today when it holds none, or one outside the range); nothing when the
// user closes it without a date.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, QString current, QDate first = QDate(1900, 1, 1),
                                           QDate last = QDate(2100, 1, 1));
