#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

// Milliseconds a test moves by hand. Pauses put on it end when it passes
// their end, never on their own, so a test of a debounced search advances
// time instead of sleeping through it, and a busy machine cannot fire a
// pause early or late.
class ManualClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    qint64 now() const { return _now; }
    void advance(std::chrono::milliseconds by);

Q_SIGNALS:
    void moved();

private:
    qint64 _now = 0;
};

// A single-shot wait that starts afresh at each start(): the rest after a
// keystroke before a search or a lookup is sent. It runs on Qt's timers
// unless a test puts it on a ManualClock.
class Pause : public QObject {
    Q_OBJECT
public:
    explicit Pause(std::chrono::milliseconds length, QObject *parent = nullptr);

    void setClock(ManualClock *clock);
    void start();
    void stop();
    bool isActive() const;

Q_SIGNALS:
    void elapsed();

private:
    void _clockMoved();

    std::chrono::milliseconds _length;
    QTimer _timer;
    QPointer<ManualClock> _clock;
    QMetaObject::Connection _moved;
    qint64 _end = -1; // on the manual clock; -1 when not running
};
