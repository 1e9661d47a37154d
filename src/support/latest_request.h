#pragma once

#include <QtGlobal>

// Numbers the requests of one kind so that only the newest reply is applied:
// take a ticket before sending, and once the reply arrives apply it only
// while the ticket is still current. A newer request, or invalidate() (a
// clear, a close), makes every earlier ticket stale.
class LatestRequest {
public:
    using Ticket = quint64;

    Ticket next() { return ++_latest; }
    bool isCurrent(Ticket ticket) const { return ticket == _latest; }
    void invalidate() { ++_latest; }
    Ticket latest() const { return _latest; }

private:
    Ticket _latest = 0;
};
