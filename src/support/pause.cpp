/*
 * Runs a restartable wait either on a QTimer or, once a clock is set, by comparing an end time
 * with that clock at each of its moves.
 */
#include "support/pause.h"

void ManualClock::advance(std::chrono::milliseconds by)
{
    _now += by.count();
    Q_EMIT moved();
}

Pause::Pause(std::chrono::milliseconds length, QObject *parent) : QObject(parent), _length(length)
{
    _timer.setSingleShot(true);
    _timer.setInterval(_length);
    connect(&_timer, &QTimer::timeout, this, &Pause::elapsed);
}

void Pause::setClock(ManualClock *clock)
{
    // A wait under way is dropped, not carried over to the new clock.
    stop();
    disconnect(_moved);
    _clock = clock;
    if (clock)
        _moved = connect(clock, &ManualClock::moved, this, &Pause::_clockMoved);
}

void Pause::start()
{
    stop();
    if (_clock)
        _end = _clock->now() + _length.count();
    else
        _timer.start();
}

void Pause::stop()
{
    _timer.stop();
    _end = -1;
}

bool Pause::isActive() const
{
    return _timer.isActive() || _end >= 0;
}

void Pause::_clockMoved()
{
    if (_end < 0 || _clock->now() < _end)
        return;
    // Cleared before the signal, so a slot that calls start() keeps the new end it sets.
    _end = -1;
    Q_EMIT elapsed();
}
