#pragma once

#include "support/request_abort.h"

#include <QtGlobal>

// Numbers the requests of one kind so that only the newest reply is applied:
// take a ticket before sending, and once the reply arrives apply it only
// while the ticket is still current. A newer request, or invalidate() (a
// clear, a close), makes every earlier ticket stale.
//
// A request sent with abortHandle() is also stopped as soon as its ticket
// goes stale, so a reply nobody will apply is not read.
class LatestRequest {
public:
    using Ticket = quint64;

    Ticket next() { return _advance(); }
    bool isCurrent(Ticket ticket) const { return ticket == _latest; }
    void invalidate() { _advance(); }
    Ticket latest() const { return _latest; }

    // The stop of the current ticket's request, made on first ask; aborted
    // when the ticket goes stale.
    RequestAbort::Handle abortHandle()
    {
        if (!_abort)
            _abort = RequestAbort::create();
        return _abort;
    }

private:
    Ticket _advance()
    {
        ++_latest;
        // Stale first: whatever the abort runs finds its ticket no longer current.
        if (RequestAbort::Handle stale = std::exchange(_abort, {}))
            stale->abort();
        return _latest;
    }

    Ticket _latest = 0;
    RequestAbort::Handle _abort;
};
