#pragma once

#include <QCoroTask>
#include <QTime>
#include <optional>

class QWidget;

// A clock in a dialog, opened on `start` (hours and minutes); nothing when
// the user closes it without a time.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime start);
