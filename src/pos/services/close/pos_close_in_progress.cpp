/*
 * Counts the live Guard objects in one integer; running() tells whether any is left.
 */
#include "pos/services/close/pos_close_in_progress.h"

namespace {

int _running = 0;

} // namespace

PosCloseInProgress::Guard::Guard()
{
    ++_running;
}

PosCloseInProgress::Guard::~Guard()
{
    --_running;
}

bool PosCloseInProgress::running()
{
    return _running > 0;
}
