/*
 * Tests the condition, then sleeps until a poke or the end of the time left, and repeats.
 */
#include "platform/wakeup.h"

#include <QCoroSignal>
#include <QElapsedTimer>

QCoro::Task<bool> Wakeup::until(std::function<bool()> condition, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // With a limit of 500 ms and 200 ms gone, the next wait gets 300, so pokes never extend
        // the limit.
        const auto left = limit - std::chrono::milliseconds(clock.elapsed());
        if (left <= std::chrono::milliseconds(0))
            co_return false;
        co_await qCoro(this, &Wakeup::poke, left);
    }
    co_return true;
}
