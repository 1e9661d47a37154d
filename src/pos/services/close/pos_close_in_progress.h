#pragma once

// Whether a close of a ticket is on its way in this process: between the
// first write to the server and the invoice, leaving loses the invoice of a
// document the server may already have issued. The window asks before it
// quits while one runs. Main thread only.
class PosCloseInProgress {
public:
    // Held for as long as one close runs; closes may overlap.
    class Guard {
    public:
        Guard();
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
    };

    static bool running();
};
