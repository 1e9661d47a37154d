#pragma once

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>

// Lets a coroutine wait for a condition on objects that signal changes
// (a socket's state, its bytes written, an error): connect those signals
// to poke(), then await until().
class Wakeup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the condition held within the limit. Checked at once and again
    // after every poke.
    QCoro::Task<bool> until(std::function<bool()> condition, std::chrono::milliseconds limit);

signals:
    void poke();
};
